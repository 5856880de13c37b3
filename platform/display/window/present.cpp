// Presenting: the machine's screen looked at once a frame, composed, and
// drawn to the window at the scale asked for.
#include <cstring>
#include <string>

#include "platform/display/window/inner/presenter.h"
#include "platform/machine/screen_reading.h"

namespace window_inner {

namespace {

// Sharp's blown-up picture for a viewport, made anew when the size changes;
// null without render targets.
void KeepSharpTexture(Presenter& p, const WindowViewport& v) {
    const SdlFunctions& sdl = Sdl();
    const WindowSize sharp = SharpPrescaleFor(v);
    if (sdl.RenderTargetSupported(p.renderer) &&
        (p.sharp == nullptr || p.sharpWidth != sharp.width || p.sharpHeight != sharp.height)) {
        if (p.sharp) sdl.DestroyTexture(p.sharp);
        p.sharp = sdl.CreateTexture(p.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                    sharp.width, sharp.height);
        if (p.sharp) {
            sdl.SetTextureScaleMode(p.sharp, SDL_ScaleModeLinear);
            sdl.SetTextureBlendMode(p.sharp, SDL_BLENDMODE_NONE);
        }
        p.sharpWidth = sharp.width;
        p.sharpHeight = sharp.height;
    }
}

} // namespace

bool DrawWhole(Presenter& p, const WindowViewport& v) {
    const SdlFunctions& sdl = Sdl();
    const SDL_Rect to{v.x, v.y, v.width, v.height};
    sdl.SetRenderTarget(p.renderer, nullptr);
    sdl.SetRenderDrawColor(p.renderer, 0, 0, 0, 255);
    sdl.RenderClear(p.renderer);
    // Straight smoothing of 350 lines to the window's height would blur
    // every row: the screen is first blown up by whole pixels, and only
    // that is smoothed down to size, so a row blends with the next in one
    // window row at most. Without render targets the rows are repeated
    // instead, as for integer scaling.
    if (p.settings.scale == WindowScale::Sharp) KeepSharpTexture(p, v);
    if (p.settings.scale == WindowScale::Sharp && p.sharp != nullptr &&
        sdl.SetRenderTarget(p.renderer, p.sharp) == 0) {
        sdl.RenderCopy(p.renderer, p.screen, nullptr, nullptr);
        sdl.SetRenderTarget(p.renderer, nullptr);
        sdl.RenderCopy(p.renderer, p.sharp, nullptr, &to);
        return true;
    }
    sdl.RenderCopy(p.renderer, p.screen, nullptr, &to);
    return false;
}

bool DrawBand(Presenter& p, const WindowViewport& v, int first, int last, SDL_Rect& drawn) {
    const SdlFunctions& sdl = Sdl();
    WindowBand band{};
    if (!WindowBandFor(v, p.drawnSharp, {p.sharpWidth, p.sharpHeight}, first, last, band))
        return false;
    drawn = {v.x, v.y + band.windowFirst, v.width, band.windowEnd - band.windowFirst};
    if (!p.drawnSharp) {
        const SDL_Rect from{0, band.screenFirst, GraphicsWidth, band.screenEnd - band.screenFirst};
        return sdl.RenderCopy(p.renderer, p.screen, &from, &drawn) == 0;
    }
    if (sdl.SetRenderTarget(p.renderer, p.sharp) != 0) return false;
    const int whole = p.sharpHeight / GraphicsHeight;
    const SDL_Rect screenRows{0, band.screenFirst, GraphicsWidth,
                              band.screenEnd - band.screenFirst};
    const SDL_Rect sharpRows{0, band.screenFirst * whole, p.sharpWidth,
                             (band.screenEnd - band.screenFirst) * whole};
    sdl.RenderCopy(p.renderer, p.screen, &screenRows, &sharpRows);
    sdl.SetRenderTarget(p.renderer, nullptr);
    const SDL_Rect smoothed{0, band.sharpFirst, p.sharpWidth, band.sharpEnd - band.sharpFirst};
    return sdl.RenderCopy(p.renderer, p.sharp, &smoothed, &drawn) == 0;
}

// Whether a frame went out: a composition that looks as the last one did (a
// cursor blinking in black on black) sends nothing unless the window must be
// drawn again anyway.
bool Present(Presenter& p, bool composeAgain, bool drawAgain) {
    const SdlFunctions& sdl = Sdl();
    if (p.window == nullptr) return false;
    // Only the rows that changed go to the texture: a figure growing
    // changes a few rows a frame.
    int first = 0, last = GraphicsHeight - 1;
    if (composeAgain) {
        ComposeWindowScreen(p.shown, p.phase, p.next.data());
        if (p.textureValid) {
            const auto row = [&p](int y) {
                return std::memcmp(&p.next[y * GraphicsWidth], &p.pixels[y * GraphicsWidth],
                                   GraphicsWidth * 4) != 0;
            };
            while (first < GraphicsHeight && !row(first))
                ++first;
            while (last > first && !row(last))
                --last;
        }
        if (first == GraphicsHeight) {
            if (!drawAgain) return false;
        } else {
            p.pixels.swap(p.next);
            const SDL_Rect rows{0, first, GraphicsWidth, last - first + 1};
            sdl.UpdateTexture(p.screen, &rows, &p.pixels[first * GraphicsWidth], GraphicsWidth * 4);
            p.textureValid = true;
        }
    }
    // The size the renderer draws at now: asked every frame, since a size
    // event may come late or (full screen without a window manager) never.
    int width = 0, height = 0;
    sdl.GetRendererOutputSize(p.renderer, &width, &height);
    p.trace.width = width;
    p.trace.height = height;
    const WindowViewport v = ViewportFor(width, height, p.settings.scale);
    // SDL's software renderer draws into the window's own surface, which
    // keeps what was drawn: a cursor's blink or a digit draws and sends the
    // rows it changed, not the whole window (GL's back buffer keeps
    // nothing from one frame to the next).
    SDL_Rect band{};
    const bool onlyBand = composeAgain && !drawAgain && first != GraphicsHeight &&
                          p.trace.softwareRenderer && p.drawnValid && p.drawnWidth == width &&
                          p.drawnHeight == height && (first > 0 || last < GraphicsHeight - 1) &&
                          DrawBand(p, v, first, last, band);
    if (onlyBand) {
        sdl.RenderFlush(p.renderer);
        if (sdl.UpdateWindowSurfaceRects(p.window, &band, 1) != 0) sdl.RenderPresent(p.renderer);
    } else {
        p.drawnSharp = DrawWhole(p, v);
        sdl.RenderPresent(p.renderer);
        p.drawnValid = true;
        p.drawnWidth = width;
        p.drawnHeight = height;
    }
    ++p.trace.framesPresented;
    return true;
}

// Looks at the machine once per adapter frame; true when the window should
// show something new.
bool LookAtMachine(Presenter& p, uint64_t frameNumber, bool& composeAgain) {
    const Machine& m = TheMachine();
    ++p.trace.looks;
    {
        const ScreenReading reading; // the machine's screen, looked at while it changes
        composeAgain = TakeWindowScreen(m, p.shown) || !p.shownValid;
    }
    if (composeAgain) p.lastChangeFrame = frameNumber;
    p.shownValid = true;
    const AdapterPhase phase = AdapterPhaseAt(frameNumber);
    if ((phase.blinkingShown != p.phase.blinkingShown ||
         phase.cursorShown != p.phase.cursorShown)) {
        p.phase = phase;
        if (ScreenBlinks(p.shown)) composeAgain = true;
    }
    if (std::string program = RunningProgramName(m); !program.empty() && program != p.program) {
        p.program = std::move(program);
        ShowTitle(p);
    }
    const uint32_t bells = m.bellCount.load(std::memory_order_relaxed);
    if (bells != p.bellsRung) {
        p.bellsRung = bells;
        SoundBell(p.bell);
    }
    QuietBell(p.bell);
    return composeAgain;
}

} // namespace window_inner
