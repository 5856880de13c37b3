// Asking the terminal what it can draw and how it sends keys: the kitty
// graphics query, whether it takes 24-bit colours, whether it speaks the
// kitty keyboard protocol, its size in pixels and its cell size, then the
// primary device attributes, which every terminal answers, so their answer
// ends the wait. The answers are parsed by a pure function, so recorded
// answers of real terminals can be checked without them.
#pragma once

#include <string>
#include <string_view>

#include "platform/display/terminal/inner/caps.h"

// Which questions about colours go with the others: whether the terminal
// names the RGB or Tc capability (XTGETTCAP), and whether a 24-bit colour
// set is read back as set (DECRQSS), the pen put back at once, nothing drawn.
enum class ColourQuestions : uint8_t { None, Capability, CapabilityAndReadBack };

// None where the depth is settled already (the setting, COLORTERM) or no
// answer would be true: screen may hand questions to the terminal outside
// it. Through tmux only the capability: tmux answers that for itself, while
// a colour read back would only say what tmux keeps, not what it passes on.
ColourQuestions ColourQuestionsFor(const TerminalCapabilities& caps, const ColourChoice& choice);

// What the questions ask, in this order (the keyboard's first, where asked). Through a multiplexer
// the kitty question is left out: it would not pass, and tmux takes it for a title.
std::string TerminalQuestions(bool kittyQuestion = true,
                              ColourQuestions colours = ColourQuestions::CapabilityAndReadBack,
                              bool keyboardQuestion = false);

// Whether to ask for the keyboard protocol: not under screen, which may hand
// the question to the terminal outside it while the keys it sends on stay
// its own; a terminal that cannot answer is never asked anything.
bool AskKeyboardQuestion(const TerminalCapabilities& caps);

struct TerminalAnswers {
    bool attributes = false;               // the device attributes came: nothing more will
    bool sixel = false;                    // they list sixel graphics (4)
    bool kitty = false;                    // the kitty graphics query was answered OK
    bool directColourNamed = false;        // it names RGB or Tc as capabilities it has
    bool colourReadBack = false;           // the 24-bit colour set came back as set
    bool keyboardProtocol = false;         // it told its keyboard flags (CSI ? flags u)
    int windowWidth = 0, windowHeight = 0; // the text area in pixels
    int cellWidth = 0, cellHeight = 0;     // one cell in pixels
};

// Reads answers from bytes that came from the terminal. Whatever is not an
// answer (keys typed meanwhile) is appended to typed; an answer cut off at
// the end is left in pending for the next call.
void ParseTerminalAnswers(std::string_view bytes, TerminalAnswers& answers, std::string& pending,
                          std::string& typed);

// How long the terminal has to answer before it counts as saying nothing.
constexpr int TerminalAnswerMilliseconds = 250;

// Asks the terminal on outputFd and reads its answers from inputFd (already
// in raw mode) until the device attributes come or timeoutMs pass.
TerminalAnswers AskTerminal(int inputFd, int outputFd, int timeoutMs, bool kittyQuestion,
                            ColourQuestions colours, bool keyboardQuestion, std::string& typed);

// The kind of picture for an automatic choice: pixels where the terminal
// (or the multiplexer between) draws them, else the best symbols its
// charset carries.
PictureKind ChoosePictureKind(const TerminalCapabilities& caps, const TerminalAnswers& answers);

// The colour depth the terminal is written in: the setting's, else 24 bits
// where the environment or the terminal itself says it takes them (through
// a multiplexer only its own word), else what TERM says (256 or 16).
ColourDepth ChooseColourDepth(const TerminalCapabilities& caps, const TerminalAnswers& answers,
                              const ColourChoice& choice);

// The cell size in pixels, from the answers or the window's pixel size; 0 when unknown.
void CellSizeOf(const TerminalAnswers& answers, const TerminalSize& size, int& cellWidth,
                int& cellHeight);
