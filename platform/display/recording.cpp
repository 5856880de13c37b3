#include "platform/display/inner/recording.h"

#include <gif_lib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/base/write_all.h"
#include "platform/display/screenshot.h"

namespace {

// A GIF delay is a 16-bit count of hundredths of a second.
constexpr int64_t LongestDelayCs = 65535;

std::string GifReason(int code) {
    const char* said = GifErrorString(code);
    if (said != nullptr) return said;
    return "the GIF library failed (" + std::to_string(code) + ")";
}

std::string Failure(const GifRecording& r, const std::string& reason) {
    return "cannot write the recording " + r.path + ": " + reason;
}

bool WriteOut(GifRecording& r, const uint8_t* bytes, int length) {
    errno = 0;
    if (!WriteAll(r.file.fd, reinterpret_cast<const char*>(bytes), static_cast<size_t>(length))) {
        if (r.writeErrno == 0) r.writeErrno = errno != 0 ? errno : ENOSPC; // it took nothing
        return false;
    }
    r.bytesWritten += length;
    return true;
}

int WriteToFile(GifFileType* gif, const GifByteType* bytes, int length) {
    GifRecording& r = *static_cast<GifRecording*>(gif->UserData);
    if (r.encodingPending) {
        r.pendingBytes.insert(r.pendingBytes.end(), bytes, bytes + length);
        return length;
    }
    return WriteOut(r, bytes, length) ? length : 0;
}

// What a failed call of the library leaves to say: the write's own error
// where a write failed.
void NoteFailure(GifRecording& r) {
    if (!r.failure.empty()) return;
    r.failure = r.writeErrno != 0 ? std::strerror(r.writeErrno) : GifReason(r.gif->Error);
}

// Delays add up to the time of the recording: each is the difference of the
// two times rounded down to hundredths, not the interval rounded alone.
int64_t Centiseconds(int64_t ms) {
    return ms / 10;
}

// Encodes a frame of the rectangle's palette indices as the one waiting.
void EncodePending(GifRecording& r, int left, int top, int width, int height,
                   const uint8_t* indices, const std::vector<uint32_t>& palette) {
    int bits = 1;
    while ((1 << bits) < static_cast<int>(palette.size()))
        ++bits;
    GifColorType colours[256] = {};
    for (size_t i = 0; i < palette.size(); ++i)
        colours[i] = {static_cast<GifByteType>(palette[i] >> 16),
                      static_cast<GifByteType>(palette[i] >> 8),
                      static_cast<GifByteType>(palette[i])};
    ColorMapObject* map = GifMakeMapObject(1 << bits, colours);
    r.pendingBytes.clear();
    r.encodingPending = true;
    bool ok =
        map != nullptr && EGifPutImageDesc(r.gif, left, top, width, height, false, map) == GIF_OK;
    for (int y = 0; ok && y < height; ++y)
        ok = EGifPutLine(r.gif, const_cast<uint8_t*>(&indices[static_cast<size_t>(y) * width]),
                         width) == GIF_OK;
    r.encodingPending = false;
    GifFreeMapObject(map);
    if (!ok) {
        if (map == nullptr) r.failure = "out of memory";
        NoteFailure(r);
        return;
    }
    r.pending = true;
}

// The waiting frame goes to the file behind its delay.
void WritePending(GifRecording& r, int64_t delayCs) {
    if (!r.pending || !r.failure.empty()) return;
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = static_cast<int>(delayCs);
    control.TransparentColor = r.pendingTransparent;
    uint8_t extension[8] = {0x21, GRAPHICS_EXT_FUNC_CODE, 4};
    EGifGCBToExtension(&control, &extension[3]);
    if (!WriteOut(r, extension, sizeof extension) ||
        !WriteOut(r, r.pendingBytes.data(), static_cast<int>(r.pendingBytes.size()))) {
        NoteFailure(r);
        return;
    }
    ++r.framesWritten;
    r.pending = false;
}

// The waiting frame goes out with its delay up to atMs; a picture that stood
// longer than a delay can say stands on through frames that change nothing.
void WritePendingUntil(GifRecording& r, int64_t atMs) {
    int64_t delay = Centiseconds(atMs) - Centiseconds(r.pendingAtMs);
    while (delay > LongestDelayCs && r.failure.empty() && r.pending) {
        WritePending(r, LongestDelayCs);
        delay -= LongestDelayCs;
        const uint8_t transparent = 1;
        r.pendingTransparent = 1;
        EncodePending(r, 0, 0, 1, 1, &transparent, {0, 0});
    }
    WritePending(r, delay);
}

} // namespace

namespace {

// The file's head once the file beside its place is open.
bool BeginGif(GifRecording& r, std::string& error) {
    int code = 0;
    r.gif = EGifOpen(&r, WriteToFile, &code);
    if (r.gif == nullptr) {
        error = Failure(r, GifReason(code));
        DiscardBeside(r.file);
        return false;
    }
    EGifSetGifVersion(r.gif, true);
    // No global palette: every frame brings its own. The loop extension
    // makes viewers play it again, as a shared animation is expected to.
    static const GifByteType loop[] = {1, 0, 0};
    const bool ok = EGifPutScreenDesc(r.gif, r.width, r.height, 8, 0, nullptr) == GIF_OK &&
                    EGifPutExtensionLeader(r.gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
                    EGifPutExtensionBlock(r.gif, 11, "NETSCAPE2.0") == GIF_OK &&
                    EGifPutExtensionBlock(r.gif, 3, loop) == GIF_OK &&
                    EGifPutExtensionTrailer(r.gif) == GIF_OK;
    if (!ok) {
        NoteFailure(r);
        error = Failure(r, r.failure);
        EGifCloseFile(r.gif, &code);
        r.gif = nullptr;
        DiscardBeside(r.file);
        return false;
    }
    return true;
}

// A recording of width x height into path, not yet begun.
void ResetRecording(GifRecording& r, const std::string& path, int width, int height) {
    r = GifRecording{};
    r.path = path;
    r.width = width;
    r.height = height;
}

} // namespace

bool BeginRecording(GifRecording& r, const std::string& path, int width, int height,
                    std::string& error) {
    ResetRecording(r, path, width, height);
    if (IsDeviceOrPipe(path)) {
        error = Failure(r, "it is no file (a recording is put in place when it is complete)");
        return false;
    }
    std::string reason;
    if (!OpenBeside(path, r.file, reason)) {
        error = Failure(r, reason);
        return false;
    }
    return BeginGif(r, error);
}

bool BeginNewRecording(GifRecording& r, const std::string& path, int width, int height,
                       std::string& error) {
    ResetRecording(r, path, width, height);
    std::string reason;
    if (!OpenNewBeside(path, NextScreenshotPath, r.file, reason)) {
        error = Failure(r, reason);
        return false;
    }
    return BeginGif(r, error);
}

void RecordPicture(GifRecording& r, const uint32_t* pixels, int64_t atMs) {
    if (r.gif == nullptr || !r.failure.empty()) return;
    const bool first = r.shown.empty();
    int left = 0, top = 0, right = r.width - 1, bottom = r.height - 1;
    if (!first) {
        const auto rowDiffers = [&](int y) {
            const size_t at = static_cast<size_t>(y) * r.width;
            return std::memcmp(&pixels[at], &r.shown[at], static_cast<size_t>(r.width) * 4) != 0;
        };
        while (top < r.height && !rowDiffers(top))
            ++top;
        if (top == r.height) return;
        while (bottom > top && !rowDiffers(bottom))
            --bottom;
        left = r.width;
        right = -1;
        for (int y = top; y <= bottom; ++y) {
            const uint32_t* now = &pixels[static_cast<size_t>(y) * r.width];
            const uint32_t* was = &r.shown[static_cast<size_t>(y) * r.width];
            for (int x = 0; x < left; ++x)
                if (now[x] != was[x]) {
                    left = x;
                    break;
                }
            for (int x = r.width - 1; x > right; --x)
                if (now[x] != was[x]) {
                    right = x;
                    break;
                }
        }
    }
    WritePendingUntil(r, atMs);
    if (!r.failure.empty()) return;

    // A pixel that did not change is transparent: runs of it cost the
    // encoder next to nothing, where the old picture's pixels would not.
    const int width = right - left + 1, height = bottom - top + 1;
    std::vector<uint8_t>& indices = r.indices;
    std::vector<uint32_t>& palette = r.palette;
    indices.resize(static_cast<size_t>(width) * height);
    palette.clear();
    r.pendingTransparent = -1;
    if (!first) {
        palette.push_back(0);
        r.pendingTransparent = 0;
    }
    const size_t base = palette.size();
    size_t lastIndex = base;
    for (int y = top; y <= bottom; ++y) {
        const uint32_t* now = &pixels[static_cast<size_t>(y) * r.width];
        const uint32_t* was = first ? nullptr : &r.shown[static_cast<size_t>(y) * r.width];
        uint8_t* out = &indices[static_cast<size_t>(y - top) * width];
        for (int x = left; x <= right; ++x) {
            if (was != nullptr && now[x] == was[x]) {
                out[x - left] = 0;
                continue;
            }
            const uint32_t colour = now[x] & 0xFFFFFF;
            if (lastIndex >= palette.size() || palette[lastIndex] != colour) {
                const auto found =
                    std::find(palette.begin() + static_cast<long>(base), palette.end(), colour);
                lastIndex = static_cast<size_t>(found - palette.begin());
                if (found == palette.end()) {
                    // The adapter shows sixteen colours; a picture of more
                    // than a GIF frame holds gets its last colour again.
                    if (palette.size() < 256)
                        palette.push_back(colour);
                    else
                        lastIndex = palette.size() - 1;
                }
            }
            out[x - left] = static_cast<uint8_t>(lastIndex);
        }
    }
    r.pendingAtMs = atMs;
    EncodePending(r, left, top, width, height, indices.data(), palette);
    if (first) r.shown.resize(static_cast<size_t>(r.width) * r.height);
    for (int y = top; y <= bottom; ++y)
        std::copy_n(&pixels[static_cast<size_t>(y) * r.width + left], width,
                    &r.shown[static_cast<size_t>(y) * r.width + left]);
}

int64_t RecordingBytes(const GifRecording& r) {
    return r.bytesWritten + static_cast<int64_t>(r.pendingBytes.size()) + (r.pending ? 8 : 0);
}

bool FinishRecording(GifRecording& r, int64_t endMs, std::string& error) {
    if (r.gif == nullptr) {
        error = Failure(r, "it was never started");
        return false;
    }
    WritePendingUntil(r, std::max(endMs, r.pendingAtMs));
    int code = 0;
    const bool closed = EGifCloseFile(r.gif, &code) == GIF_OK; // writes the trailer
    r.gif = nullptr;
    if (!closed && r.failure.empty())
        r.failure = r.writeErrno != 0 ? std::strerror(r.writeErrno) : GifReason(code);
    if (r.failure.empty() && close(r.file.fd) != 0) r.failure = std::strerror(errno);
    r.file.fd = -1;
    std::string reason;
    if (r.failure.empty() && !PutInPlace(r.file, reason)) r.failure = reason;
    if (!r.failure.empty()) {
        DiscardBeside(r.file);
        error = Failure(r, r.failure);
        return false;
    }
    if (r.file.nextName) r.path = r.file.target;
    return true;
}
