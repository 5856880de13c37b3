// The renderer the window draws with: SDL's own choice, unless that is GL
// drawn by the CPU, where SDL's software renderer costs less.
#include <cstdlib>
#include <cstring>

#include "platform/display/window/inner/presenter.h"

namespace {

using namespace window_inner;

// Whether the renderer is GL drawn by the CPU (Mesa's llvmpipe on a desktop
// without a GPU, or Xvfb): there it costs more than SDL's own software
// renderer for the same picture.
bool DrawsGlOnTheCpu(SDL_Renderer* renderer) {
    const SdlFunctions& sdl = Sdl();
    SDL_RendererInfo info{};
    if (sdl.GetRendererInfo(renderer, &info) != 0 || info.name == nullptr ||
        std::strncmp(info.name, "opengl", 6) != 0)
        return false;
    // The renderer's context is this thread's current one.
    using GetString = const unsigned char* (*)(unsigned int);
    const auto getString = reinterpret_cast<GetString>(sdl.GL_GetProcAddress("glGetString"));
    if (getString == nullptr) return false;
    constexpr unsigned int GlRenderer = 0x1F01;
    return IsSoftwareRasteriser(reinterpret_cast<const char*>(getString(GlRenderer)));
}

} // namespace

namespace window_inner {

SDL_Renderer* CreateRenderer(Presenter& p) {
    const SdlFunctions& sdl = Sdl();
    const Uint32 vsync = p.settings.vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
    SDL_Renderer* renderer = sdl.CreateRenderer(p.window, -1, SDL_RENDERER_ACCELERATED | vsync);
    // A renderer the user named stands.
    const char* named = std::getenv("SDL_RENDER_DRIVER");
    if (renderer != nullptr && (named == nullptr || *named == '\0') && DrawsGlOnTheCpu(renderer)) {
        sdl.DestroyRenderer(renderer);
        // The window's pixels go straight to the server, not through GL
        // again; no vsync, which SDL's software renderer would only
        // imitate by sleeping, while the window keeps the adapter's pace.
        sdl.SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        renderer = sdl.CreateRenderer(p.window, -1, SDL_RENDERER_SOFTWARE);
        if (renderer == nullptr)
            renderer = sdl.CreateRenderer(p.window, -1, SDL_RENDERER_ACCELERATED | vsync);
    }
    if (renderer == nullptr) renderer = sdl.CreateRenderer(p.window, -1, vsync);
    if (renderer == nullptr) renderer = sdl.CreateRenderer(p.window, -1, 0);
    SDL_RendererInfo info{};
    if (renderer != nullptr && sdl.GetRendererInfo(renderer, &info) == 0)
        p.trace.softwareRenderer = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    return renderer;
}

} // namespace window_inner
