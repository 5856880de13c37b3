// A recording's file: streamed beside its place, put there once complete.
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/base/write_all.h"
#include "platform/display/inner/recording.h"
#include "platform/display/screenshot.h"

namespace {

// Reads r.path, so BeginGifStream must have set it before a message is made.
std::string Failure(const GifRecording& r, const std::string& reason) {
    return "cannot write the recording " + r.path + ": " + reason;
}

// The sink that BeginGifStream is given. The failure it sets makes WriteGifBytes refuse all later
// bytes, so nothing is appended after a gap.
bool WriteToFile(GifRecording& r, const uint8_t* bytes, size_t length) {
    // Cleared so that an errno left by an earlier call is not taken for this write's reason.
    errno = 0;
    if (!WriteAll(r.file.fd, reinterpret_cast<const char*>(bytes), length)) {
        if (r.writeErrno == 0) r.writeErrno = errno != 0 ? errno : ENOSPC; // it took nothing
        r.failure = std::strerror(r.writeErrno);
        return false;
    }
    return true;
}

// The file's head once the file beside its place is open.
bool BeginGif(GifRecording& r, std::string& error) {
    if (!WriteGifHead(r)) {
        error = Failure(r, r.failure);
        // The message is made first, while r still holds the reason.
        DiscardBeside(r.file);
        r.begun = false;
        return false;
    }
    return true;
}

} // namespace

bool BeginRecording(GifRecording& r, const std::string& path, int width, int height,
                    std::string& error) {
    // This comes first because it resets the whole of r, r.file included, and sets the path that
    // Failure names.
    BeginGifStream(r, path, width, height, WriteToFile);
    if (IsDeviceOrPipe(path)) {
        error = Failure(r, "it is no file (a recording is put in place when it is complete)");
        r.begun = false;
        return false;
    }
    std::string reason;
    if (!OpenBeside(path, r.file, reason)) {
        error = Failure(r, reason);
        r.begun = false;
        return false;
    }
    return BeginGif(r, error);
}

bool BeginNewRecording(GifRecording& r, const std::string& path, int width, int height,
                       std::string& error) {
    BeginGifStream(r, path, width, height, WriteToFile);
    std::string reason;
    // NextScreenshotPath supplies the further names to try when path is taken.
    if (!OpenNewBeside(path, NextScreenshotPath, r.file, reason)) {
        error = Failure(r, reason);
        r.begun = false;
        return false;
    }
    return BeginGif(r, error);
}

bool FinishRecording(GifRecording& r, int64_t endMs, std::string& error) {
    if (!r.begun) {
        error = Failure(r, "it was never started");
        return false;
    }
    // The result can be dropped: a failed write leaves its reason in r.failure, which the steps
    // below test.
    EndGifStream(r, endMs);
    // Closing can be the first to report a write that failed, so it is checked before the file
    // takes its place.
    if (r.failure.empty() && close(r.file.fd) != 0) r.failure = std::strerror(errno);
    r.file.fd = -1;
    std::string reason;
    if (r.failure.empty() && !PutInPlace(r.file, reason)) r.failure = reason;
    if (!r.failure.empty()) {
        DiscardBeside(r.file);
        error = Failure(r, r.failure);
        return false;
    }
    // The name taken may differ from the one asked for, so r.path is brought up to date for
    // whoever reports it.
    if (r.file.nextName) r.path = r.file.target;
    return true;
}
