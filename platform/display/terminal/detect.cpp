#include "platform/display/terminal/inner/detect.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <vector>

#include "platform/base/write_all.h"

namespace {

// The kitty query: a 1x1 image that is only checked (a=q), never kept.
constexpr const char* KittyQuery = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
// XTGETTCAP for RGB and for Tc, the names in hex; one each, as xterm stops
// at the first name it lacks in a list.
constexpr const char* CapabilityQuery = "\x1bP+q524742\x1b\\\x1bP+q5463\x1b\\";
// A background of 1,2,3, asked back (DECRQSS of SGR) and reset at once. A
// terminal that only comes near (the 256 colours) says another colour.
constexpr const char* ReadBackQuery = "\x1b[48;2;1;2;3m\x1bP$qm\x1b\\\x1b[0m";
constexpr int ReadBackColour[3] = {1, 2, 3};
// The kitty keyboard protocol's question for its flags: a terminal that
// answers can tell the Esc key from the start of a sequence.
constexpr const char* KeyboardQuery = "\x1b[?u";

std::vector<int> Numbers(std::string_view text) {
    std::vector<int> values;
    int n = 0;
    bool any = false;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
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
        for (std::size_t i = 1; i < v.size(); ++i)
            if (v[i] == 4) a.sixel = true;
        return;
    }
    if (final == 'u' && params.starts_with('?')) {
        a.keyboardProtocol = true;
        return;
    }
    if (final == 't') {
        const std::vector<int> v = Numbers(params);
        if (v.size() == 3 && v[0] == 4) {
            a.windowHeight = v[1];
            a.windowWidth = v[2];
        } else if (v.size() == 3 && v[0] == 6) {
            a.cellHeight = v[1];
            a.cellWidth = v[2];
        }
    }
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Text sent as hex digits, as XTGETTCAP names and values are; empty when
// it is not hex.
std::string FromHex(std::string_view hex) {
    std::string text;
    if (hex.size() % 2 != 0) return {};
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = HexDigit(hex[i]), low = HexDigit(hex[i + 1]);
        if (high < 0 || low < 0) return {};
        text += static_cast<char>(high * 16 + low);
    }
    return text;
}

// The parts of text between separators.
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return parts;
        text.remove_prefix(at + 1);
    }
}

// A number as the answers write it, or -1.
int NumberOf(std::string_view digits) {
    if (digits.empty() || digits.size() > 5) return -1;
    int n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

// "524742=38" (RGB, 8 bits a colour), "5463" (Tc, a flag); a value of -1
// ("2D31") or 0 says the terminal has it not.
void TakeCapabilities(std::string_view list, TerminalAnswers& a) {
    for (std::string_view item : Split(list, ';')) {
        const std::size_t equals = item.find('=');
        const std::string name = FromHex(item.substr(0, equals));
        if (name != "RGB" && name != "Tc") continue;
        if (equals != std::string_view::npos) {
            const std::string value = FromHex(item.substr(equals + 1));
            // RGB may give the bits of each colour as "8/8/8".
            if (value.empty() || value[0] < '1' || value[0] > '9') continue;
        }
        a.directColourNamed = true;
    }
}

// The graphic rendition as the terminal reports it, "0;48:2::1:2:3" or
// "0;48;2;1;2;3": whether it holds the background that was set.
bool HoldsReadBackColour(std::string_view rendition) {
    const std::vector<std::string_view> groups = Split(rendition, ';');
    auto isColour = [](const std::string_view* rgb) {
        for (int k = 0; k < 3; ++k)
            if (NumberOf(rgb[k]) != ReadBackColour[k]) return false;
        return true;
    };
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (groups[i] == "48") {
            if (i + 4 < groups.size() && groups[i + 1] == "2" && isColour(&groups[i + 2]))
                return true;
            continue;
        }
        // With colons the colour space may come first, mostly left empty.
        const std::vector<std::string_view> parts = Split(groups[i], ':');
        if (parts.size() < 5 || parts[0] != "48" || parts[1] != "2") continue;
        if ((parts.size() == 5 && isColour(&parts[2])) ||
            (parts.size() == 6 && isColour(&parts[3])))
            return true;
    }
    return false;
}

// The answers that come as device control strings: "1+r..." to XTGETTCAP,
// "1$r...m" to DECRQSS of SGR; a leading 0 is the terminal's no.
void TakeControlString(std::string_view body, TerminalAnswers& a) {
    if (body.starts_with("1+r")) {
        TakeCapabilities(body.substr(3), a);
    } else if (body.starts_with("1$r") && body.ends_with('m')) {
        if (HoldsReadBackColour(body.substr(3, body.size() - 4))) a.colourReadBack = true;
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

bool AskKeyboardQuestion(const TerminalCapabilities& caps) {
    return caps.mayAnswer && !caps.screen;
}

ColourQuestions ColourQuestionsFor(const TerminalCapabilities& caps, const ColourChoice& choice) {
    if (!choice.automatic || caps.depth == ColourDepth::TrueColour || caps.screen)
        return ColourQuestions::None;
    return caps.multiplexed ? ColourQuestions::Capability : ColourQuestions::CapabilityAndReadBack;
}

std::string TerminalQuestions(bool kittyQuestion, ColourQuestions colours, bool keyboardQuestion) {
    std::string questions = keyboardQuestion ? KeyboardQuery : "";
    if (kittyQuestion) questions += KittyQuery;
    if (colours != ColourQuestions::None) questions += CapabilityQuery;
    if (colours == ColourQuestions::CapabilityAndReadBack) questions += ReadBackQuery;
    return questions + "\x1b[14t\x1b[16t\x1b[c";
}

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
            if (final == 'c' || final == 't' || (final == 'u' && params.starts_with('?'))) {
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
            const std::string_view body = std::string_view(bytes).substr(i + 2, end - i - 2);
            if (kind == '_')
                TakeString(body, answers);
            else
                TakeControlString(body, answers);
            i = end + 2;
            continue;
        }
        typed += bytes[i++]; // the Esc key, or Esc and a key
    }
}

TerminalAnswers AskTerminal(int inputFd, int outputFd, int timeoutMs, bool kittyQuestion,
                            ColourQuestions colours, bool keyboardQuestion, std::string& typed) {
    TerminalAnswers answers;
    const std::string questions = TerminalQuestions(kittyQuestion, colours, keyboardQuestion);
    if (!WriteAll(outputFd, questions.data(), questions.size())) return answers;
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string pending;
    while (!answers.attributes) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) break;
        pollfd p{inputFd, POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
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
    return PictureKindIn(caps.symbols, caps.charset);
}

ColourDepth ChooseColourDepth(const TerminalCapabilities& caps, const TerminalAnswers& answers,
                              const ColourChoice& choice) {
    if (!choice.automatic) return choice.depth;
    if (caps.depth == ColourDepth::TrueColour) return caps.depth;
    // screen may have handed the questions on: whoever answered, it was
    // not screen, which passes on what it takes itself.
    if (caps.screen) return caps.depth;
    if (answers.directColourNamed) return ColourDepth::TrueColour;
    // Read back through tmux, a colour says only what tmux keeps.
    if (answers.colourReadBack && !caps.multiplexed) return ColourDepth::TrueColour;
    return caps.depth;
}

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
