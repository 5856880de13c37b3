// DOS text files, read line by line.
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/inner/host_stream.h"
#include "platform/dos/inner/runtime.h"

namespace {

// DOS ends a text file at the first Ctrl+Z, as editors of its day wrote them.
constexpr int EndOfFileMark = 0x1A;

int PeekByte(std::FILE* stream) {
    const int c = std::getc(stream);
    if (c != EOF) std::ungetc(c, stream);
    return c;
}

// Skips the rest of a line that is longer than a line can hold, up to its
// end, without reading what a page never shows byte by byte: the file is
// scanned in blocks, and the holes of a sparse file (nothing but zero
// bytes, so no line end) are stepped over unread.
//
// The scan reads beneath the stream, which keeps its own idea of where the
// descriptor stands: asking for the holes moves the descriptor, so it is put
// back where the stream left it before the stream is moved on, by a seek
// of its own, to the line's end. Otherwise the stream's next read would
// start wherever the scan stopped, before the long line as often as not,
// and the file would be read again from there.
void SkipRestOfLine(std::FILE* stream) {
    const off_t start = ftello(stream);
    const int fd = fileno(stream);
    if (start < 0) return;
    const off_t streamLeft = lseek(fd, 0, SEEK_CUR);
    if (streamLeft < 0) return;
    static constexpr std::size_t BlockBytes = 1 << 16;
    std::vector<char> block(BlockBytes);
    off_t at = start;
    for (;;) {
        const off_t data = lseek(fd, at, SEEK_DATA);
        // A file system that keeps no map of holes refuses the question:
        // everything is read there.
        if (data < 0 && errno != EINVAL) {
            if (errno == ENXIO) at = lseek(fd, 0, SEEK_END); // only a hole is left
            break;
        }
        if (data >= 0) at = data;
        const ssize_t n = pread(fd, block.data(), block.size(), at);
        if (n <= 0) break;
        const char* begin = block.data();
        const char* end = begin + n;
        const char* stop = std::find_if(begin, end, [](char c) {
            return c == '\n' || c == '\r' || c == static_cast<char>(EndOfFileMark);
        });
        at += stop - begin;
        if (stop != end) break;
    }
    lseek(fd, streamLeft, SEEK_SET);
    if (at > start) fseeko(stream, at, SEEK_SET);
}

} // namespace

// --- Text files ------------------------------------------------------------

void OpenTextFile(TextFile& file, std::string_view name) {
    // Opening again must not leak the file opened before.
    if (file.stream != nullptr) CloseTextFile(file);
    file.stream = OpenDosFile(name, O_RDONLY, "rb");
}

String255 ReadTextLine(TextFile& file) {
    String255 line;
    if (file.stream == nullptr) {
        ReportIoError(FileNotOpen);
        return line;
    }
    for (;;) {
        const int c = std::getc(Io(file));
        if (c == EOF) break;
        if (c == EndOfFileMark) {
            std::ungetc(c, Io(file));
            break;
        }
        if (c == '\n') break;
        if (c == '\r') {
            if (PeekByte(Io(file)) == '\n') std::getc(Io(file));
            break;
        }
        line.Append(static_cast<char>(c));
        if (line.Length() == String255::capacity) SkipRestOfLine(Io(file));
    }
    if (std::ferror(Io(file))) {
        std::clearerr(Io(file));
        ReportIoError(DiskReadError);
    }
    return line;
}

bool TextFileEnded(TextFile& file) {
    if (file.stream == nullptr) {
        ReportIoError(FileNotOpen);
        return true;
    }
    const int c = PeekByte(Io(file));
    if (std::ferror(Io(file))) {
        std::clearerr(Io(file));
        ReportIoError(DiskReadError);
        return true;
    }
    return c == EOF || c == EndOfFileMark;
}

void CloseTextFile(TextFile& file) {
    if (file.stream == nullptr) {
        ReportIoError(FileNotOpen);
        return;
    }
    HostStream* stream = file.stream;
    file.stream = nullptr;
    CloseStream(stream);
}
