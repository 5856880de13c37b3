// SDL2, loaded only when a window is asked for or chosen: a program in a
// terminal or headless maps none of it (nor the sound servers, codecs, X11
// and Wayland libraries it brings). The window calls SDL through this table.
#pragma once

#include <SDL2/SDL.h>

#include <string>

// Every SDL function the window calls, by its name without SDL_.
#define VPC_SDL_FUNCTIONS(X)                                                                       \
    X(Init)                                                                                        \
    X(InitSubSystem)                                                                               \
    X(Quit)                                                                                        \
    X(GetError)                                                                                    \
    X(SetHint)                                                                                     \
    X(PollEvent)                                                                                   \
    X(WaitEventTimeout)                                                                            \
    X(GetDisplayUsableBounds)                                                                      \
    X(CreateWindow)                                                                                \
    X(DestroyWindow)                                                                               \
    X(ShowWindow)                                                                                  \
    X(HideWindow)                                                                                  \
    X(SetWindowTitle)                                                                              \
    X(SetWindowMinimumSize)                                                                        \
    X(SetWindowSize)                                                                               \
    X(SetWindowPosition)                                                                           \
    X(GetWindowPosition)                                                                           \
    X(GetWindowSize)                                                                               \
    X(SetWindowBordered)                                                                           \
    X(GetWindowBordersSize)                                                                        \
    X(GetWindowDisplayIndex)                                                                       \
    X(GetDisplayBounds)                                                                            \
    X(GetRendererInfo)                                                                             \
    X(GL_GetProcAddress)                                                                           \
    X(SetWindowFullscreen)                                                                         \
    X(GetWindowFlags)                                                                              \
    X(StartTextInput)                                                                              \
    X(GetKeyFromScancode)                                                                          \
    X(CreateRenderer)                                                                              \
    X(DestroyRenderer)                                                                             \
    X(GetRendererOutputSize)                                                                       \
    X(RenderTargetSupported)                                                                       \
    X(SetRenderTarget)                                                                             \
    X(SetRenderDrawColor)                                                                          \
    X(RenderClear)                                                                                 \
    X(RenderCopy)                                                                                  \
    X(RenderFlush)                                                                                 \
    X(UpdateWindowSurfaceRects)                                                                    \
    X(RenderPresent)                                                                               \
    X(CreateTexture)                                                                               \
    X(DestroyTexture)                                                                              \
    X(UpdateTexture)                                                                               \
    X(SetTextureScaleMode)                                                                         \
    X(SetTextureBlendMode)                                                                         \
    X(OpenAudioDevice)                                                                             \
    X(CloseAudioDevice)                                                                            \
    X(PauseAudioDevice)                                                                            \
    X(QueueAudio)                                                                                  \
    X(GetQueuedAudioSize)

// One function pointer for each name in VPC_SDL_FUNCTIONS, so that list is the single place to
// extend: a further SDL function has to be entered there, spelled without SDL_, before a call
// through the table compiles. The order of the list sets the order of the members and nothing
// else. The pointers start as null, and calling through a null one is undefined behaviour, usually
// a crash, so LoadSdl must have succeeded before anything is called through Sdl(). Callers write
// sdl.QueueAudio(...) where they would otherwise write SDL_QueueAudio(...).
struct SdlFunctions {
// The type comes from SDL's own declaration, so arguments and results are checked by the compiler
// as in a direct call. For QueueAudio the field is an int (*)(SDL_AudioDeviceID, const void*,
// Uint32) that starts as nullptr. The operand of decltype is never evaluated, so naming
// SDL_QueueAudio here leaves no reference for the linker to resolve, which is what lets the
// program be linked without SDL2. The prefix is pasted on as it stands: GL_GetProcAddress gives
// SDL_GL_GetProcAddress. An entry has to be a declared function, since something SDL offers only
// as a macro has no address to take.
#define VPC_SDL_FIELD(name) decltype(&SDL_##name) name = nullptr;
    // Runs the field macro over the list, from Init to GetQueuedAudioSize. Each expansion brings
    // its own semicolon, which is why none stands here. Because the list takes the macro to apply
    // as its parameter X, the same names can be passed through a different macro, for instance one
    // that looks up each symbol, without a second list that could drift from this one. The field
    // macro is dropped right after use to keep it out of the files that include this header, while
    // VPC_SDL_FUNCTIONS stays defined for them.
    VPC_SDL_FUNCTIONS(VPC_SDL_FIELD)
#undef VPC_SDL_FIELD
};

// The library's run-time name, which its package installs (the unversioned
// name comes only with the development files).
constexpr const char* SdlLibraryName = "libSDL2-2.0.so.0";

// Loads SDL2 on the first call and keeps it for the process; false, with a
// message of one line, when it cannot be had.
bool LoadSdl(std::string& error);
// The functions, once LoadSdl has succeeded.
const SdlFunctions& Sdl();
