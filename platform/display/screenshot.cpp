/*
 * Encodes the machine's screen as an RGB PNG and writes it to a path the caller chose or to a
 * fresh stamped name. WriteScreenshot sends a device or pipe the finished bytes directly; other
 * targets go through WriteBeside, which fills a second file and calls PutInPlace only after the
 * stream has closed without error. Failures return false and leave in error a sentence that starts
 * with the path first asked for. NewScreenshotPath makes the stamped names and NextScreenshotPath
 * takes them apart again, so both depend on the same stamp length and numbering.
 */
#include "platform/display/screenshot.h"

#include <png.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/base/write_all.h"
#include "platform/display/inner/file_beside.h"

namespace {

// Writes the picture and closes the stream; false with a message unless
// every byte reached the file.
bool WritePng(std::vector<uint8_t>& rgb, int height, FILE* out, const std::string& failure,
              std::string& error) {
    // The row stride of 0 passed below tells libpng that rows are packed, GraphicsWidth * 3 bytes
    // each. The buffer must therefore hold height such rows, or libpng reads past its end.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = GraphicsWidth;
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    // Cleared so that a zero after a failed write means libpng itself refused the picture; its own
    // message is then used instead of a system error.
    errno = 0;
    const bool written = png_image_write_to_stdio(&image, out, 0, rgb.data(), 0, nullptr) != 0;
    // Saved at once, because the calls that follow can change errno.
    const int writeErrno = errno;
    const std::string message = image.message;
    png_image_free(&image);
    // Buffered bytes may meet a full disk only here, so a successful encode alone doesn't count as
    // written.
    const bool flushed = written && std::fflush(out) == 0 && !std::ferror(out);
    const int flushErrno = errno;
    // Runs after failures too, so the stream and its descriptor are released on each way out.
    const bool closed = std::fclose(out) == 0;
    if (written && flushed && closed) return true;
    // The first step that failed names the cause. In the last case only fclose failed, so errno is
    // still its own.
    const int cause = !written ? writeErrno : !flushed ? flushErrno : errno;
    error = failure + (cause != 0 ? std::strerror(cause) : message.c_str());
    return false;
}

// A device or a pipe takes no byte for this long: it has stopped taking the picture.
constexpr int DevicePatienceMs = 30000;

// Opened without waiting, as a program's end must never wait for a pipe that
// nobody reads; the picture is made whole first and then written out.
bool WriteToDevice(std::vector<uint8_t>& rgb, int height, const std::string& path,
                   const std::string& failure, std::string& error) {
    // With O_NONBLOCK, opening a pipe that has no reader fails at once with ENXIO instead of
    // blocking. O_NOCTTY keeps a terminal named as the target from becoming the controlling one.
    const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error = failure + (errno == ENXIO ? "nothing reads the pipe" : std::strerror(errno));
        return false;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = GraphicsWidth;
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    std::vector<uint8_t> png;
    // Two passes: this one has no buffer and only yields the encoded size, the next one fills a
    // vector of that size.
    bool made = png_image_write_get_memory_size(image, size, 0, rgb.data(), 0, nullptr) != 0;
    if (made) {
        png.resize(size);
        made = png_image_write_to_memory(&image, png.data(), &size, 0, rgb.data(), 0, nullptr) != 0;
    }
    const std::string message = image.message;
    png_image_free(&image);
    errno = 0;
    const bool written = made && WriteAllToReader(fd, reinterpret_cast<const char*>(png.data()),
                                                  size, DevicePatienceMs);
    // Kept before close can overwrite it. EAGAIN is reported as the reader's silence, and that
    // message spells out 30 seconds, so it has to change along with DevicePatienceMs.
    const int writeErrno = errno;
    const bool closed = close(fd) == 0;
    if (written && closed) return true;
    error = failure + (!made      ? message
                       : !written ? (writeErrno == EAGAIN ? "it took nothing for 30 seconds"
                                                          : std::strerror(writeErrno))
                                  : std::strerror(errno));
    return false;
}

} // namespace

namespace {

// Writes the picture into the file beside its place and puts it there;
// path gets the name it took.
bool WriteBeside(std::vector<uint8_t>& rgb, int height, FileBeside& file, std::string& path,
                 const std::string& failure, std::string& error) {
    // Until fdopen succeeds the descriptor still belongs to file, so the failure branch leaves it
    // there for DiscardBeside.
    FILE* out = fdopen(file.fd, "wb");
    if (out == nullptr) {
        error = failure + std::strerror(errno);
        DiscardBeside(file);
        return false;
    }
    // WritePng closes the stream whether it succeeds or not; a number left here could be closed a
    // second time by DiscardBeside.
    file.fd = -1; // the stream closes it
    if (!WritePng(rgb, height, out, failure, error)) {
        DiscardBeside(file);
        return false;
    }
    std::string reason;
    if (!PutInPlace(file, reason)) {
        error = failure + reason;
        return false;
    }
    // Without nextName the caller's path stays as it was.
    if (file.nextName) path = file.target;
    return true;
}

std::string Failure(const std::string& path) {
    return "cannot write the screenshot " + path + ": ";
}

} // namespace

// The pixel rows and the height both follow from m's screenshot aspect and must agree, since the
// encoder trusts the height when it reads the buffer.
bool WriteScreenshot(const Machine& m, const std::string& path, std::string& error) {
    std::vector<uint8_t> rgb = ScreenRgb(m);
    const int height = PictureHeight(m.settings.screenshotAspect);
    const std::string failure = Failure(path);
    // A device or a pipe the user named gets the picture as it is; it is no
    // file to replace.
    if (IsDeviceOrPipe(path)) return WriteToDevice(rgb, height, path, failure, error);
    FileBeside file;
    std::string reason;
    if (!OpenBeside(path, file, reason)) {
        error = failure + reason;
        return false;
    }
    // WriteBeside wants a path it can change; the caller's is const, so a copy takes any new name.
    std::string named = path;
    return WriteBeside(rgb, height, file, named, failure, error);
}

// Hands NextScreenshotPath to OpenNewBeside as the way from a taken name to the next. The failure
// text is built before path can change, so it names the path first asked for.
bool WriteNewScreenshot(const Machine& m, std::string& path, std::string& error) {
    std::vector<uint8_t> rgb = ScreenRgb(m);
    const std::string failure = Failure(path);
    FileBeside file;
    std::string reason;
    if (!OpenNewBeside(path, NextScreenshotPath, file, reason)) {
        error = failure + reason;
        return false;
    }
    return WriteBeside(rgb, PictureHeight(m.settings.screenshotAspect), file, path, failure, error);
}

bool WriteScreenshot(const std::string& path, std::string& error) {
    if (!HaveMachine()) {
        error = "cannot write the screenshot " + path + ": there is no machine";
        return false;
    }
    return WriteScreenshot(TheMachine(), path, error);
}

namespace {

// vpc-YYYYMMDD-HHMMSS, the part of a picture's name before its number.
constexpr std::size_t StampedLength = 19;
// NextScreenshotPath accepts at most two digits after the hyphen, so a higher limit needs that
// check widened as well.
constexpr int LastNumber = 99;

// The first picture of a second has no number: 1 gives the bare stamp and extension, 2 puts "-2"
// between them.
std::string NumberedName(const std::string& stamped, int number, const std::string& extension) {
    return stamped + (number > 1 ? "-" + std::to_string(number) : "") + extension;
}

} // namespace

// Only looks for a free name and creates nothing, so the name can be taken before it is used;
// WriteNewScreenshot deals with that.
std::string NewScreenshotPath(const std::string& directory, std::time_t when,
                              const std::string& extension) {
    namespace fs = std::filesystem;
    std::tm local{};
    localtime_r(&when, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string stamped = "vpc-" + std::string(stamp);
    const fs::path dir = directory;
    fs::path path = dir / NumberedName(stamped, 1, extension);
    std::error_code ignored;
    // A link is a name taken, whether or not it leads anywhere.
    for (int n = 2; fs::exists(fs::symlink_status(path, ignored)) && n <= LastNumber; ++n)
        path = dir / NumberedName(stamped, n, extension);
    return path.string();
}

// Only the "vpc-" prefix, the length and the number are checked, not the stamp's digits.
// vpc-20240102-030405.png leads to the same name with -2, and -9 leads to -10. An empty result
// means there is no next name.
std::string NextScreenshotPath(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    // The dot is sought in the file name alone, so one in a directory's name can't pass for the
    // extension.
    const std::string name = path.substr(start);
    const std::size_t dot = name.rfind('.');
    if (name.compare(0, 4, "vpc-") != 0 || dot == std::string::npos || dot < StampedLength)
        return "";
    const std::string stamped = name.substr(0, StampedLength);
    const std::string number = name.substr(StampedLength, dot - StampedLength);
    int n = 1;
    if (!number.empty()) {
        // A hyphen and one or two digits, nothing else; this also keeps std::stoi from throwing.
        if (number.size() < 2 || number.size() > 3 || number[0] != '-' ||
            number.find_first_not_of("0123456789", 1) != std::string::npos)
            return "";
        n = std::stoi(number.substr(1));
    }
    if (n >= LastNumber) return "";
    return path.substr(0, start) + NumberedName(stamped, n + 1, name.substr(dot));
}
