// The renderer the window draws with: SDL's own choice, unless that is GL
// drawn by the CPU, where SDL's software renderer costs less.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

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

// Whether the machine has a device GL could draw with: a render node or
// card of the kernel's DRM, or NVIDIA's own driver's.
bool HasGraphicsDevice() {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ignored)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("renderD") || name.starts_with("card")) return true;
    }
    return std::filesystem::exists("/dev/nvidia0", ignored) ||
           std::filesystem::exists("/dev/nvidiactl", ignored);
}

} // namespace

namespace window_inner {

SDL_Renderer* CreateRenderer(Presenter& p) {
    const SdlFunctions& sdl = Sdl();
    const Uint32 vsync = p.settings.vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
    // A renderer the user named stands.
    const char* named = std::getenv("SDL_RENDER_DRIVER");
    const bool chosen = named != nullptr && *named != '\0';
    // SDL's software renderer draws into the window's surface, and SDL would
    // back that surface with a GL texture of its own: GL's driver (with
    // Mesa's rasteriser, its threads and its code) loaded to copy pixels the
    // server could take as they are.
    if (chosen && std::strcmp(named, "software") == 0)
        sdl.SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Without a device to draw with, GL can only draw on the CPU: asking it
    // would load all of GL only to put it away again.
    SDL_Renderer* renderer = nullptr;
    if (!chosen && !HasGraphicsDevice()) {
        sdl.SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        renderer = sdl.CreateRenderer(p.window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (renderer == nullptr)
        renderer = sdl.CreateRenderer(p.window, -1, SDL_RENDERER_ACCELERATED | vsync);
    if (renderer != nullptr && !chosen && DrawsGlOnTheCpu(renderer)) {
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
