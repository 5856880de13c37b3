/*
 * Finds out what the terminal can draw by writing it queries and reading the replies from its
 * input. AskTerminal sends the query string, then feeds each read to ParseTerminalAnswers, which
 * sorts replies into a TerminalAnswers and leaves other input in a string of typed bytes. A
 * sequence split between reads waits in a pending buffer shared by successive parse calls.
 * ChoosePictureKind and CellSizeOf then work from the collected answers alone, without touching
 * the terminal.
 */
#include "platform/display/terminal_detect.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <vector>

#include "platform/base/write_all.h"

namespace {

// The kitty query: a 1x1 image that is only checked (a=q), never kept.
constexpr const char* KittyQuery = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";

// Splits at semicolons, keeping empty fields as 0 so positions hold: "6;;8" gives 6, 0, 8. Empty
// text gives no values.
std::vector<int> Numbers(std::string_view text) {
    std::vector<int> values;
    int n = 0;
    bool any = false;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            // Digits stop counting once n reaches 100000, so n stays below 1000000 and a long run
            // cannot overflow the int.
            if (n < 100000) n = n * 10 + (c - '0');
            any = true;
        } else if (c == ';') {
            values.push_back(n);
            n = 0;
            any = true;
        }
    }
    if (any) values.push_back(n);
    return values;
}

void TakeCsi(std::string_view params, char final, TerminalAnswers& a) {
    if (final == 'c' && params.starts_with('?')) {
        a.attributes = true;
        const std::vector<int> v = Numbers(params.substr(1));
        // Starts at 1 because the first value is the terminal's class, not a feature: "?62;4;22"
        // finds its 4 at index 1.
        for (std::size_t i = 1; i < v.size(); ++i)
            if (v[i] == 4) a.sixel = true;
        return;
    }
    if (final == 't') {
        const std::vector<int> v = Numbers(params);
        // Size reports put height before width: "4;600;800" is a window 800 pixels wide, "6;16;8"
        // a cell 8 wide.
        if (v.size() == 3 && v[0] == 4) {
            a.windowHeight = v[1];
            a.windowWidth = v[2];
        } else if (v.size() == 3 && v[0] == 6) {
            a.cellHeight = v[1];
            a.cellWidth = v[2];
        }
    }
}

void TakeString(std::string_view body, TerminalAnswers& a) {
    // "Gi=31;OK" for the query; an error names itself instead of OK.
    if (!body.starts_with('G')) return;
    const std::size_t semicolon = body.find(';');
    if (semicolon == std::string_view::npos) return;
    const std::string_view keys = body.substr(1, semicolon - 1);
    if (keys.find("i=31") != std::string_view::npos && body.substr(semicolon + 1) == "OK")
        a.kitty = true;
}

} // namespace

std::string TerminalQuestions(bool kittyQuestion) {
    // The attributes request goes last: its reply ends the wait in AskTerminal, so the replies to
    // the earlier questions should already be in.
    return std::string(kittyQuestion ? KittyQuery : "") + "\x1b[14t\x1b[16t\x1b[c";
}

// The caller must pass the same pending string each time: "ESC [ 6 ; 1 6" is kept there whole and
// parsed again from its Esc once "; 8 t" arrives.
void ParseTerminalAnswers(std::string_view input, TerminalAnswers& answers, std::string& pending,
                          std::string& typed) {
    std::string bytes = pending;
    bytes.append(input);
    pending.clear();
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (bytes[i] != '\x1b') {
            typed += bytes[i++];
            continue;
        }
        if (i + 1 >= bytes.size()) {
            pending = bytes.substr(i);
            return;
        }
        const char kind = bytes[i + 1];
        if (kind == '[') {
            // Skips parameter and intermediate bytes; the first byte outside 0x20 to 0x3F is taken
            // as the final one.
            std::size_t j = i + 2;
            while (j < bytes.size() && static_cast<unsigned char>(bytes[j]) >= 0x20 &&
                   static_cast<unsigned char>(bytes[j]) <= 0x3F)
                ++j;
            if (j >= bytes.size()) {
                pending = bytes.substr(i);
                return;
            }
            const char final = bytes[j];
            const std::string_view params(bytes.data() + i + 2, j - i - 2);
            if (final == 'c' || final == 't') {
                TakeCsi(params, final, answers);
            } else {
                typed.append(bytes, i, j + 1 - i); // a key: arrows, function keys
            }
            i = j + 1;
            continue;
        }
        if (kind == '_' || kind == 'P') {
            const std::size_t end = bytes.find("\x1b\\", i + 2);
            if (end == std::string::npos) {
                pending = bytes.substr(i);
                return;
            }
            if (kind == '_')
                TakeString(std::string_view(bytes).substr(i + 2, end - i - 2), answers);
            i = end + 2;
            continue;
        }
        // Only the Esc is taken here; the byte after it goes through the loop on its own.
        typed += bytes[i++]; // the Esc key, or Esc and a key
    }
}

TerminalAnswers AskTerminal(int inputFd, int outputFd, int timeoutMs, bool kittyQuestion,
                            std::string& typed) {
    TerminalAnswers answers;
    const std::string questions = TerminalQuestions(kittyQuestion);
    if (!WriteAll(outputFd, questions.data(), questions.size())) return answers;
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string pending;
    while (!answers.attributes) {
        // Recomputed each round so that interrupted or partial reads cannot extend the deadline.
        // Rounding up keeps a last fraction of a millisecond from becoming 0.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) break;
        pollfd p{inputFd, POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        // Silence until the deadline, a poll error or a hang-up without data ends the wait with
        // whatever was learned so far.
        if (ready <= 0 || !(p.revents & POLLIN)) break;
        char buffer[512];
        const ssize_t n = read(inputFd, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) break;
        ParseTerminalAnswers(std::string_view(buffer, static_cast<std::size_t>(n)), answers,
                             pending, typed);
    }
    // An answer cut off by the time limit: its rest arrives later and is
    // dropped by the key decoder; what came of it is no key either.
    return answers;
}

PictureKind ChoosePictureKind(const TerminalCapabilities& caps, const TerminalAnswers& answers) {
    // A multiplexer answers for itself: it says sixel when it passes sixel
    // through; the kitty protocol it does not pass.
    if (answers.kitty && !caps.multiplexed) return PictureKind::Kitty;
    if (answers.sixel) return PictureKind::Sixel;
    return caps.symbols;
}

// Leaves both sizes 0 when nothing usable is known. A reported cell size wins; otherwise the
// window's pixels are divided by its cells: 800 x 600 over 100 x 30 gives 8 x 20.
void CellSizeOf(const TerminalAnswers& answers, const TerminalSize& size, int& cellWidth,
                int& cellHeight) {
    cellWidth = cellHeight = 0;
    if (answers.cellWidth > 0 && answers.cellHeight > 0) {
        cellWidth = answers.cellWidth;
        cellHeight = answers.cellHeight;
        return;
    }
    // The size the kernel keeps follows a resize; the answer is from the start.
    int width = size.pixelWidth, height = size.pixelHeight;
    if (width <= 0 || height <= 0) {
        width = answers.windowWidth;
        height = answers.windowHeight;
    }
    if (width > 0 && height > 0 && size.columns > 0 && size.rows > 0) {
        cellWidth = width / size.columns;
        cellHeight = height / size.rows;
    }
}
