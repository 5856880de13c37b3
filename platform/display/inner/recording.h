// A recording of the screen as an animated GIF: a frame for every change of
// the picture, each standing for the time the picture stood, streamed to a
// file beside its place and put there when the recording is complete.
// Frames come in as whole pictures; only the changed rectangle is stored,
// with the pixels that did not change transparent and a palette of the few
// colours that did (the adapter shows sixteen at a time).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/display/inner/file_beside.h"

struct GifRecording;
// Takes the stream's bytes as they come; false (with failure set) when it
// could not, which ends the recording's frames.
using GifSink = bool (*)(GifRecording& r, const uint8_t* bytes, size_t length);

struct GifRecording {
    std::string path; // as the user named it, for messages; a new file's name once taken
    int width = 0, height = 0;
    bool begun = false;     // frames are taken until it ends
    GifSink sink = nullptr; // where the bytes go; without one, into memory
    std::vector<uint8_t> memory;
    FileBeside file; // the sink's file, natively
    // The picture as the frames so far leave it, the one waiting included.
    std::vector<uint32_t> shown;
    // A frame's delay is the time until the next one, and comes before the
    // frame in the file: each frame is encoded when it comes and written
    // out, its delay before it, only when the next comes (or the end).
    bool pending = false;
    int64_t pendingAtMs = 0;
    int pendingTransparent = -1;       // the palette's index for "as it was", or none
    std::vector<uint8_t> pendingBytes; // the frame encoded, from its descriptor on
    std::vector<uint8_t> indices;      // the frame being made: its pixels' palette indices
    std::vector<uint32_t> palette;     // and its palette, 0xRRGGBB
    uint64_t framesWritten = 0;
    int64_t bytesWritten = 0; // to the sink; with the frame waiting, RecordingBytes
    int writeErrno = 0;       // the first failed write's error
    std::string failure;      // why the recording cannot go on; frames after it are dropped
};

// Starts a recording of width x height pictures into a file beside path.
// False with a message naming the file when it cannot be made; a device or
// a named pipe is refused, as a recording is only put in place once complete.
bool BeginRecording(GifRecording& r, const std::string& path, int width, int height,
                    std::string& error);
// The same for a new file, named as NewScreenshotPath names one: at its end
// the recording takes path or the first free name after it, never replacing
// or writing through what has one, and path then holds the name it took.
bool BeginNewRecording(GifRecording& r, const std::string& path, int width, int height,
                       std::string& error);
// The picture (width x height of 0xRRGGBB) at atMs milliseconds since the
// start, later than the last one; a picture as the last is no frame.
void RecordPicture(GifRecording& r, const uint32_t* pixels, int64_t atMs);
// The bytes of the recording so far, the frame waiting for its delay included.
int64_t RecordingBytes(const GifRecording& r);
// The last frame stands until endMs; the file is completed and put in place.
// False with a message naming the file when anything failed, and then what
// was at the path before is still there.
bool FinishRecording(GifRecording& r, int64_t endMs, std::string& error);

// A recording into r.memory, as the page makes one to hand to the browser:
// the same frames, delays and bytes as a file's. EndGifStream completes it.
void BeginMemoryRecording(GifRecording& r, int width, int height);

// The stream itself, under both: begin (reset, with its sink), its head,
// its bytes to the sink or memory (false once anything failed), and its
// end (the last frame standing until endMs, the trailer).
void BeginGifStream(GifRecording& r, const std::string& path, int width, int height, GifSink sink);
bool WriteGifHead(GifRecording& r);
bool WriteGifBytes(GifRecording& r, const uint8_t* bytes, size_t length);
bool EndGifStream(GifRecording& r, int64_t endMs);
