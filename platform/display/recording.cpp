#include "platform/display/inner/recording.h"

#include <algorithm>
#include <cstring>

#include "platform/display/inner/gif_stream.h"

namespace {

// A GIF delay is a 16-bit count of hundredths of a second.
constexpr int64_t LongestDelayCs = 65535;

// Delays add up to the time of the recording: each is the difference of the
// two times rounded down to hundredths, not the interval rounded alone.
int64_t Centiseconds(int64_t ms) {
    // Frames at 0, 25 and 50 ms get delays of 2 and 3, which add up to 5; each 25 ms interval
    // rounded alone would give 2 and 2, and the recording would run fast.
    return ms / 10;
}

// Encodes a frame of the rectangle's palette indices as the one waiting.
void EncodePending(GifRecording& r, int left, int top, int width, int height,
                   const uint8_t* indices, const std::vector<uint32_t>& palette) {
    r.pendingBytes.clear();
    AppendGifImage(r.pendingBytes, left, top, width, height, indices, palette);
    r.pending = true;
}

// The waiting frame goes to the file behind its delay.
void WritePending(GifRecording& r, int64_t delayCs) {
    if (!r.pending || !r.failure.empty()) return;
    std::vector<uint8_t> control;
    AppendGifControl(control, static_cast<int>(delayCs), r.pendingTransparent);
    if (!WriteGifBytes(r, control.data(), control.size()) ||
        !WriteGifBytes(r, r.pendingBytes.data(), r.pendingBytes.size()))
        return;
    ++r.framesWritten;
    r.pending = false;
}

// The waiting frame goes out with its delay up to atMs; a picture that stood
// longer than a delay can say stands on through frames that change nothing.
void WritePendingUntil(GifRecording& r, int64_t atMs) {
    // At 700000 ms after the waiting frame the delay is 70000: the frame goes out with 65535, and
    // a single transparent pixel carries the remaining 4465.
    int64_t delay = Centiseconds(atMs) - Centiseconds(r.pendingAtMs);
    while (delay > LongestDelayCs && r.failure.empty() && r.pending) {
        WritePending(r, LongestDelayCs);
        delay -= LongestDelayCs;
        const uint8_t transparent = 1;
        r.pendingTransparent = 1;
        // Both palette entries are black, but the one pixel uses index 1, which is the transparent
        // one, so nothing on the screen changes.
        EncodePending(r, 0, 0, 1, 1, &transparent, {0, 0});
    }
    WritePending(r, delay);
}

} // namespace

void BeginGifStream(GifRecording& r, const std::string& path, int width, int height, GifSink sink) {
    r = GifRecording{};
    r.path = path;
    r.width = width;
    r.height = height;
    r.sink = sink;
    r.begun = true;
}

bool WriteGifHead(GifRecording& r) {
    std::vector<uint8_t> head;
    AppendGifHead(head, r.width, r.height);
    return WriteGifBytes(r, head.data(), head.size());
}

void RecordPicture(GifRecording& r, const uint32_t* pixels, int64_t atMs) {
    if (!r.begun || !r.failure.empty()) return;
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
    // The 8 is the extension WritePending puts before the frame, counted as soon as the frame
    // waits.
    return r.bytesWritten + static_cast<int64_t>(r.pendingBytes.size()) + (r.pending ? 8 : 0);
}

bool EndGifStream(GifRecording& r, int64_t endMs) {
    WritePendingUntil(r, std::max(endMs, r.pendingAtMs));
    r.begun = false;
    std::vector<uint8_t> trailer;
    AppendGifTrailer(trailer);
    return r.failure.empty() && WriteGifBytes(r, trailer.data(), trailer.size());
}

bool WriteGifBytes(GifRecording& r, const uint8_t* bytes, size_t length) {
    if (!r.failure.empty()) return false;
    if (r.sink != nullptr && !r.sink(r, bytes, length)) return false;
    if (r.sink == nullptr) r.memory.insert(r.memory.end(), bytes, bytes + length);
    r.bytesWritten += static_cast<int64_t>(length);
    return true;
}

void BeginMemoryRecording(GifRecording& r, int width, int height) {
    BeginGifStream(r, "", width, height, nullptr);
    WriteGifHead(r);
}
