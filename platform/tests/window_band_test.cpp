// A frame that changes in a few rows draws only their band over the last
// frame: on SDL's software renderer that band must give the very pixels
// drawing the whole window gives, at every scale and size.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "platform/display/window/inner/presenter.h"

namespace {

using namespace window_inner;

// What the tests draw on: a surface of SDL's own, without a window.
struct Offscreen {
    decltype(&SDL_CreateRGBSurfaceWithFormat) createSurface = nullptr;
    decltype(&SDL_FreeSurface) freeSurface = nullptr;
    decltype(&SDL_CreateSoftwareRenderer) createRenderer = nullptr;
};

bool LoadOffscreen(Offscreen& o, std::string& why) {
    if (!LoadSdl(why)) return false;
    void* library = dlopen(SdlLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return false;
    o.createSurface = reinterpret_cast<decltype(o.createSurface)>(
        dlsym(library, "SDL_CreateRGBSurfaceWithFormat"));
    o.freeSurface = reinterpret_cast<decltype(o.freeSurface)>(dlsym(library, "SDL_FreeSurface"));
    o.createRenderer =
        reinterpret_cast<decltype(o.createRenderer)>(dlsym(library, "SDL_CreateSoftwareRenderer"));
    return o.createSurface && o.freeSurface && o.createRenderer;
}

struct Canvas {
    const Offscreen& o;
    SDL_Surface* surface = nullptr;
    Presenter p;

    Canvas(const Offscreen& off, int width, int height, WindowScale scale) : o(off) {
        const SdlFunctions& sdl = Sdl();
        surface = o.createSurface(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
        p.settings.scale = scale;
        p.renderer = o.createRenderer(surface);
        p.screen = sdl.CreateTexture(p.renderer, SDL_PIXELFORMAT_ARGB8888,
                                     SDL_TEXTUREACCESS_STREAMING, GraphicsWidth, GraphicsHeight);
        sdl.SetTextureScaleMode(p.screen, SDL_ScaleModeNearest);
        sdl.SetTextureBlendMode(p.screen, SDL_BLENDMODE_NONE);
    }
    ~Canvas() {
        const SdlFunctions& sdl = Sdl();
        if (p.sharp) sdl.DestroyTexture(p.sharp);
        sdl.DestroyTexture(p.screen);
        sdl.DestroyRenderer(p.renderer);
        o.freeSurface(surface);
    }
    WindowViewport Viewport() const {
        return ViewportFor(surface->w, surface->h, p.settings.scale);
    }
    void Take(const std::vector<uint32_t>& pixels, int first, int last) {
        const SDL_Rect rows{0, first, GraphicsWidth, last - first + 1};
        Sdl().UpdateTexture(p.screen, &rows, &pixels[first * GraphicsWidth], GraphicsWidth * 4);
    }
    std::vector<uint32_t> Pixels() {
        Sdl().RenderFlush(p.renderer);
        std::vector<uint32_t> out(surface->w * surface->h);
        for (int y = 0; y < surface->h; ++y)
            std::memcpy(&out[y * surface->w],
                        static_cast<uint8_t*>(surface->pixels) + y * surface->pitch,
                        surface->w * 4);
        return out;
    }
};

// Every pixel unlike its neighbours, so a row blended with the wrong one,
// or sampled a row off, shows.
std::vector<uint32_t> Picture(uint32_t seed) {
    std::vector<uint32_t> pixels(GraphicsWidth * GraphicsHeight);
    uint32_t x = seed;
    for (uint32_t& pixel : pixels) {
        x = x * 1664525u + 1013904223u;
        pixel = x >> 8;
    }
    return pixels;
}

struct Case {
    const char* scale;
    WindowScale mode;
    int width, height;
    // Where the scaling steps' ratios are exact the band must be drawn (the
    // first window's 1280x960 among them); elsewhere it may fall back to
    // the whole frame, but a band it draws must still be the whole's.
    bool mustDrawABand;
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.scale << " " << c.width << "x" << c.height;
}

class WindowBandDrawing : public testing::TestWithParam<Case> {};

TEST_P(WindowBandDrawing, ABandOfChangedRowsGivesThePixelsOfTheWholeFrame) {
    Offscreen off;
    std::string why;
    if (!LoadOffscreen(off, why)) GTEST_SKIP() << "no SDL2: " << why;
    const Case c = GetParam();
    const std::vector<uint32_t> before = Picture(1);
    // A cursor's two rows at the top, in the middle, at the bottom; a digit's
    // cell; the first and last rows together.
    const int bands[][2] = {{0, 1}, {12, 13}, {174, 187}, {201, 201}, {348, 349}, {0, 349}};
    for (const auto& rows : bands) {
        std::vector<uint32_t> after = before;
        const std::vector<uint32_t> other = Picture(2);
        std::copy(other.begin() + rows[0] * GraphicsWidth,
                  other.begin() + (rows[1] + 1) * GraphicsWidth,
                  after.begin() + rows[0] * GraphicsWidth);

        Canvas banded(off, c.width, c.height, c.mode);
        banded.Take(before, 0, GraphicsHeight - 1);
        banded.p.drawnSharp = DrawWhole(banded.p, banded.Viewport());
        banded.Take(after, rows[0], rows[1]);
        SDL_Rect drawn{};
        const bool band = DrawBand(banded.p, banded.Viewport(), rows[0], rows[1], drawn);
        if (c.mustDrawABand) {
            EXPECT_TRUE(band) << "rows " << rows[0] << "-" << rows[1];
        }
        if (!band) continue;

        Canvas whole(off, c.width, c.height, c.mode);
        whole.Take(after, 0, GraphicsHeight - 1);
        DrawWhole(whole.p, whole.Viewport());
        EXPECT_EQ(banded.Pixels(), whole.Pixels()) << "rows " << rows[0] << "-" << rows[1];
        EXPECT_LE(drawn.h, c.height);
    }
}

INSTANTIATE_TEST_SUITE_P(Window, WindowBandDrawing,
                         testing::Values(Case{"sharp", WindowScale::Sharp, 1280, 960, true},
                                         Case{"sharp", WindowScale::Sharp, 2560, 1920, true},
                                         Case{"sharp", WindowScale::Sharp, 1366, 768, true},
                                         Case{"sharp", WindowScale::Sharp, 1920, 1080, false},
                                         Case{"sharp", WindowScale::Sharp, 1000, 777, false},
                                         Case{"integer", WindowScale::Integer, 1280, 960, false},
                                         Case{"integer", WindowScale::Integer, 640, 480, false},
                                         Case{"fit", WindowScale::Fit, 1400, 700, false}));

} // namespace
