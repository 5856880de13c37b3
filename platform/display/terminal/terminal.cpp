// The terminal front end: one thread that shows the machine's screen in the
// user's terminal and turns the terminal's input into key words.
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/write_all.h"
#include "platform/display/frontend.h"
#include "platform/display/terminal/inner/caps.h"
#include "platform/display/terminal/inner/charset.h"
#include "platform/display/terminal/inner/compose.h"
#include "platform/display/terminal/inner/detect.h"
#include "platform/display/terminal/inner/keys.h"
#include "platform/display/terminal/inner/output.h"
#include "platform/display/terminal/inner/pixels.h"
#include "platform/display/terminal/inner/restore.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/screen_reading.h"

namespace {

using Clock = std::chrono::steady_clock;

// The text screen is looked at about 60 times a second: typing feels
// immediate and an idle screen costs a comparison of 4000 bytes.
constexpr auto FrameInterval = std::chrono::milliseconds(16);
// A screen that has not changed for a second is looked at less often, so a
// program waiting for a key costs next to nothing; a key or a change brings
// the full rate back at once.
constexpr auto IdleFrameInterval = std::chrono::milliseconds(50);
constexpr int FramesBeforeIdle = 60;
// A picture being drawn is sent at most 15 times a second, so a fast
// drawing cannot flood the terminal.
constexpr auto PictureInterval = std::chrono::milliseconds(66);
// A program that draws without waiting for a key is shown after this.
constexpr auto FirstScreenWait = std::chrono::milliseconds(500);
constexpr auto EscapeTimeout = std::chrono::milliseconds(EscapeTimeoutMilliseconds);

struct Presenter {
    TerminalCapabilities caps;
    // How pictures are drawn, and what the terminal said about itself.
    PictureKind pictureKind = PictureKind::HalfBlocks;
    TerminalAnswers answers;
    PixelScreen pixels;
    bool pixelsShown = false; // a picture in pixels is on the screen
    std::string typedAtStart; // keys that came in among the answers
    TerminalWriter writer;
    TerminalFrame frame;
    TerminalSize size;
    uint32_t bellsRung = 0;
    // Nothing is sent before the program's first screen: until the program
    // first waits for a key, or at the latest at firstScreenLatest for one
    // that draws without waiting.
    uint32_t keyReadsAtStart = 0;
    Clock::time_point firstScreenLatest;
    // The picture last composed: an unchanged picture costs one comparison.
    bool pictureKnown = false;
    Clock::time_point pictureTime;
    uint8_t picture[GraphicsHeight][GraphicsWidth] = {};
    uint8_t palette[16] = {};
    GraphicsText pictureText = {};
    // The text screen last composed, for the same reason.
    bool textKnown = false;
    uint8_t textPage[ScreenColumns * ScreenRows * 2] = {};
    TextScreen text;
    std::string out;
};

// What lives beyond one frame: the wake pipe, the presenter, the caught
// standard error and the job-control handlers' predecessors.
struct TerminalSession {
    int wakeRead = -1, wakeWrite = -1;
    Presenter* presenter = nullptr;
    int caughtErrors = -1; // standard error while the terminal is held, or -1
    // The actions the job-control handlers replaced, put back at the close.
    struct sigaction before[5] = {};
    bool handled[5] = {};
};

// The terminal's size is read when it changes, not every frame.
std::atomic<bool> sizeChanged{true};

TerminalSession session;

// A terminal given back part way through a frame gets no more of it.
void WriteFrame(const std::string& text) {
    WriteAll(STDOUT_FILENO, text.data(), text.size(), 0, TerminalHeld);
}

// Takes a consistent copy of the picture when it is time for one and it
// changed; false when the terminal already shows it.
bool TakePicture(Presenter& p, const Machine& m, Clock::time_point now) {
    if (p.pictureKnown && now - p.pictureTime < PictureInterval) return false;
    if (p.pictureKnown && p.writer.shownValid &&
        std::memcmp(p.picture, m.frame, sizeof p.picture) == 0 &&
        std::memcmp(p.palette, m.palette, sizeof p.palette) == 0 &&
        std::memcmp(&p.pictureText, &m.graphicsText, sizeof p.pictureText) == 0)
        return false;
    std::memcpy(p.picture, m.frame, sizeof p.picture);
    std::memcpy(p.palette, m.palette, sizeof p.palette);
    std::memcpy(&p.pictureText, &m.graphicsText, sizeof p.pictureText);
    p.pictureKnown = true;
    p.pictureTime = now;
    return true;
}

// Takes a copy of the text screen; false when the terminal already shows it.
bool TakeTextScreen(Presenter& p, const Machine& m) {
    const int page = m.activePage & 7;
    TextScreen now;
    now.cells = p.textPage;
    now.monochrome = m.displayMode == MonoTextMode;
    now.cursorColumn = m.cursorColumn[page];
    now.cursorRow = m.cursorRow[page];
    now.cursorShape = m.cursorShape;
    const uint8_t* cells = VisibleTextPage(m);
    if (p.textKnown && p.writer.shownValid && now.monochrome == p.text.monochrome &&
        now.cursorColumn == p.text.cursorColumn && now.cursorRow == p.text.cursorRow &&
        now.cursorShape == p.text.cursorShape &&
        std::memcmp(p.textPage, cells, sizeof p.textPage) == 0)
        return false;
    std::memcpy(p.textPage, cells, sizeof p.textPage);
    p.text = now;
    p.textKnown = true;
    return true;
}

// Whether anything was sent.
bool Present(Presenter& p, const Machine& m, Clock::time_point now) {
    if (TakeRepaintRequest()) {
        InvalidateTerminalWriter(p.writer);
        p.textKnown = p.pictureKnown = false;
        sizeChanged.store(true); // it may have been resized while away
    }
    if (sizeChanged.exchange(false)) {
        const TerminalSize size = QueryTerminalSize(STDOUT_FILENO);
        if (!(size == p.size)) {
            p.size = size;
            InvalidateTerminalWriter(p.writer);
        }
    }
    const TerminalSize size = p.size;
    p.out.clear();
    bool graphics;
    {
        const ScreenReading reading; // the machine's screen, looked at while it changes
        graphics = m.displayMode == EgaGraphicsMode;
    }
    const bool inPixels = graphics && IsPixelKind(p.pictureKind);
    if (p.pixelsShown && !inPixels) {
        // Text or the too-small message takes the picture's place: take the
        // picture off and draw every cell afresh, blanks included.
        p.out += PixelPictureRemoval(p.pictureKind);
        InvalidateTerminalWriter(p.writer);
        p.pixelsShown = false;
    }
    if (graphics)
        p.textKnown = false;
    else
        p.pictureKnown = false;
    bool taken;
    {
        // Only the copy is read from the machine; the rest works on the copy.
        const ScreenReading reading;
        taken = graphics ? TakePicture(p, m, now) : TakeTextScreen(p, m);
    }
    if (taken) {
        PrepareTerminalFrame(p.frame, size.columns, size.rows, graphics, p.pictureKind);
        if (graphics && !inPixels) {
            ComposeSymbolScreen(p.picture, p.palette, p.caps.depth, p.pictureKind, p.frame,
                                &p.pictureText);
        } else if (graphics) {
            p.frame.cursorVisible = false; // blank cells under the picture
        } else if (!TerminalFitsTextScreen(size.columns, size.rows)) {
            ComposeTooSmallMessage(p.frame);
        } else {
            ComposeTextScreen(p.text, p.caps.depth, p.frame);
        }
        // A cleared screen has lost the picture too.
        if (!p.writer.shownValid) p.pixels.valid = false;
        WriteFrameChanges(p.writer, p.frame, p.out);
        if (inPixels) {
            int cellWidth, cellHeight;
            CellSizeOf(p.answers, size, cellWidth, cellHeight);
            const PixelLayout layout =
                PixelLayoutFor(p.pictureKind, size.columns, size.rows, cellWidth, cellHeight);
            WritePixelChanges(p.pixels, p.pictureKind, p.picture, p.palette, layout, p.out,
                              &p.pictureText);
            p.pixelsShown = true;
        }
    }
    const uint32_t bells = m.bellCount.load(std::memory_order_relaxed);
    if (bells != p.bellsRung) {
        p.bellsRung = bells;
        p.out += '\a';
    }
    if (p.out.empty()) return false;
    WriteFrame(p.out);
    return true;
}

void Deliver(std::vector<DecodedKey>& keys) {
    for (const DecodedKey& key : keys) {
        if (key.isBreak)
            RequestBreak(); // may end this process
        else
            PushKey(key.keyWord);
    }
    keys.clear();
}

int MillisecondsUntil(Clock::time_point when, Clock::time_point now) {
    if (when <= now) return 0;
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(when - now);
    return static_cast<int>(wait.count());
}

// Whether the program's first screen is there to be sent: the terminal's
// first frame is that, not the blank screen the machine starts with.
bool FirstScreenReady(const Presenter& p, const Machine& m, Clock::time_point now) {
    return m.keyReadsBlocked.load() != p.keyReadsAtStart || now >= p.firstScreenLatest;
}

void RunTerminal(const std::atomic<bool>& stop) {
    Presenter& p = *session.presenter;
    KeyDecoder decoder;
    decoder.charset = p.caps.charset;
    std::vector<DecodedKey> keys;
    bool inputOpen = true;
    bool firstScreen = false;
    Clock::time_point nextFrame = Clock::now();
    Clock::time_point escapeDeadline{};
    int quietFrames = 0;
    for (const char c : p.typedAtStart)
        DecodeKeyByte(decoder, static_cast<uint8_t>(c), keys);
    p.typedAtStart.clear();
    Deliver(keys);
    while (!stop.load()) {
        Clock::time_point now = Clock::now();
        if (now >= nextFrame) {
            const Machine& m = TheMachine();
            firstScreen = firstScreen || FirstScreenReady(p, m, now);
            if (firstScreen) quietFrames = Present(p, m, now) ? 0 : quietFrames + 1;
            nextFrame = now + (quietFrames >= FramesBeforeIdle ? IdleFrameInterval : FrameInterval);
        }
        Clock::time_point wakeAt = nextFrame;
        if (KeyDecoderWaiting(decoder) && escapeDeadline < wakeAt) wakeAt = escapeDeadline;
        // No keys are read while the job is stopped or in the background:
        // the terminal is the shell's then.
        const bool reading = inputOpen && TerminalHeld();
        pollfd fds[3] = {{session.wakeRead, POLLIN, 0},
                         {reading ? STDIN_FILENO : -1, POLLIN, 0},
                         {session.caughtErrors, POLLIN, 0}};
        const int timeout = MillisecondsUntil(wakeAt, now);
        if (poll(fds, 3, timeout) < 0 && errno != EINTR)
            std::this_thread::sleep_for(FrameInterval); // never spin on a failing poll
        if (stop.load()) break;
        if (fds[0].revents & POLLIN) {
            char drain[16];
            [[maybe_unused]] ssize_t ignored = read(session.wakeRead, drain, sizeof drain);
        }
        if (fds[2].revents & POLLIN) DrainStandardError();
        if (reading && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
            uint8_t bytes[256];
            const ssize_t got = read(STDIN_FILENO, bytes, sizeof bytes);
            if (got > 0) {
                for (ssize_t i = 0; i < got; ++i)
                    DecodeKeyByte(decoder, bytes[i], keys);
                escapeDeadline = Clock::now() + EscapeTimeout;
                Deliver(keys);
                if (quietFrames >= FramesBeforeIdle) {
                    quietFrames = 0;
                    nextFrame = Clock::now(); // the key's echo should not wait
                }
            } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
                // The terminal hung up: no key will come again, and polling
                // a hung-up descriptor would return at once forever.
                inputOpen = false;
            }
        }
        if (KeyDecoderWaiting(decoder) && Clock::now() >= escapeDeadline) {
            ExpireKeyDecoder(decoder, keys);
            Deliver(keys);
        }
    }
    // A kitty image outlives the screen it was drawn on unless taken off.
    if (p.pixelsShown) WriteFrame(PixelPictureRemoval(p.pictureKind));
}

void Wake() {
    if (session.wakeWrite >= 0) {
        [[maybe_unused]] ssize_t ignored = write(session.wakeWrite, "", 1);
    }
}

// Ctrl+Z and the other stops of the job: the terminal goes back to the shell
// for the while, and is taken again when the job continues.
void StopJobOnSignal(int signal) {
    const int savedErrno = errno;
    SuspendTerminal();
    struct sigaction standard {
    }, mine{};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    sigaction(signal, &standard, &mine);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    raise(signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr); // the stop happens here
    sigaction(signal, &mine, nullptr);
    ResumeTerminal();
    Wake();
    errno = savedErrno;
}

void ContinueOnSignal(int) {
    const int savedErrno = errno;
    ResumeTerminal();
    Wake();
    errno = savedErrno;
}

void ResizeOnSignal(int) {
    const int savedErrno = errno;
    sizeChanged.store(true);
    Wake();
    errno = savedErrno;
}

constexpr int JobSignals[5] = {SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT, SIGWINCH};

void InstallJobHandlers() {
    for (int i = 0; i < 5; ++i) {
        const int s = JobSignals[i];
        struct sigaction action {};
        action.sa_handler = s == SIGCONT    ? ContinueOnSignal
                            : s == SIGWINCH ? ResizeOnSignal
                                            : StopJobOnSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        session.handled[i] = false;
        if (sigaction(s, nullptr, &session.before[i]) != 0) continue;
        // A stop that was ignored when the program started (a shell
        // without job control) stays ignored.
        if (session.before[i].sa_handler == SIG_IGN) continue;
        session.handled[i] = sigaction(s, &action, nullptr) == 0;
    }
}

void RemoveJobHandlers() {
    for (int i = 0; i < 5; ++i)
        if (session.handled[i]) sigaction(JobSignals[i], &session.before[i], nullptr);
}

// The last text screen stays readable after the end, as it did on the PC:
// the frame last drawn goes out, the terminal's own screen comes back, and
// the text screen's rows are written on it above the shell's prompt.
void LeaveLastScreen(Presenter& p) {
    const Machine& m = TheMachine();
    Present(p, m, Clock::now());
    GiveBackTerminal();
    const ScreenReading reading; // a child that outlived its parent may still draw
    if (m.displayMode == EgaGraphicsMode) return;
    TextScreen text;
    text.cells = VisibleTextPage(m);
    text.monochrome = m.displayMode == MonoTextMode;
    text.cursorShape = 0x2000; // no cursor on a page of the terminal's own
    TerminalFrame lines;
    ClearTerminalFrame(lines, ScreenColumns, ScreenRows);
    ComposeTextScreen(text, p.caps.depth, lines);
    std::string out;
    WriteFrameAsLines(lines, p.caps.depth, TerminalColourOfText(0, p.caps.depth), out,
                      p.caps.charset);
    WriteAll(STDOUT_FILENO, out.data(), out.size());
}

bool OpenTerminal(const FrontEndSettings& settings, std::string& error) {
    if (const std::string why = WhyNoTerminal(); !why.empty()) {
        error = "vpc: the terminal display needs a terminal: " + why + "; use VPC_DISPLAY=headless";
        return false;
    }
    TerminalCapabilities caps = DetectTerminalCapabilities();
    caps.charset = LocaleCharset();
    const PictureChoice choice = settings.terminalGraphics;
    const ColourChoice colourChoice = settings.terminalColours;
    if (!TakeOverTerminal(STDIN_FILENO, STDOUT_FILENO, caps.cursorStyles, error,
                          caps.charset != TerminalCharset::Utf8))
        return false;
    // Asked now, in raw mode, before any frame: the answers come on the
    // input, so nothing else may read it yet.
    TerminalAnswers answers;
    std::string typed;
    const bool askPictures = choice.automatic || IsPixelKind(choice.kind);
    const ColourQuestions colourQuestions = ColourQuestionsFor(caps, colourChoice);
    const bool askKeyboard = AskKeyboardQuestion(caps);
    if (askKeyboard ||
        (caps.mayAnswer && (askPictures || colourQuestions != ColourQuestions::None)))
        answers =
            AskTerminal(STDIN_FILENO, STDOUT_FILENO, TerminalAnswerMilliseconds,
                        askPictures && !caps.multiplexed, colourQuestions, askKeyboard, typed);
    // Where the terminal can tell Esc from a sequence's start, the key
    // needs no wait to be known.
    if (answers.keyboardProtocol) UseKeyboardProtocol();
    caps.depth = ChooseColourDepth(caps, answers, colourChoice);
    // The wake pipe lives as long as the process: the job-control handlers
    // write to it from whatever thread a signal lands on, and one running
    // as the terminal stops must never meet a closed (or reused) descriptor.
    if (session.wakeWrite < 0) {
        int wake[2];
        if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
            GiveBackTerminal();
            error = std::string("vpc: cannot start the terminal display: ") + std::strerror(errno);
            return false;
        }
        session.wakeRead = wake[0];
        session.wakeWrite = wake[1];
    }
    if (session.presenter == nullptr) session.presenter = new Presenter;
    Presenter& p = *session.presenter;
    p = Presenter{};
    p.caps = caps;
    p.answers = answers;
    p.pictureKind = choice.automatic ? ChoosePictureKind(caps, answers)
                                     : PictureKindIn(choice.kind, caps.charset);
    p.typedAtStart = typed;
    p.writer.depth = caps.depth;
    p.writer.cursorStyles = caps.cursorStyles;
    p.writer.charset = caps.charset;
    const Machine& m = TheMachine();
    p.bellsRung = m.bellCount.load();
    // Read before the program runs, which it may as soon as this returns.
    p.keyReadsAtStart = m.keyReadsBlocked.load();
    p.firstScreenLatest = Clock::now() + FirstScreenWait;
    sizeChanged.store(true);
    session.caughtErrors = CaptureStandardError();
    InstallJobHandlers();
    return true;
}

void CloseTerminal() {
    RemoveJobHandlers();
    // A terminal given back already, or the shell's while the job is stopped
    // or in the background, gets no last screen.
    if (TerminalHeld() && HaveMachine()) LeaveLastScreen(*session.presenter);
    GiveBackTerminal();
    ReleaseStandardError();
    session.caughtErrors = -1;
}

void RestoreTerminal() {
    GiveBackTerminal();
    ReleaseStandardError();
}

const FrontEnd terminal{"terminal",    OpenTerminal,    RunTerminal, Wake,
                        CloseTerminal, RestoreTerminal, nullptr};

} // namespace

const FrontEnd& TerminalFrontEnd() {
    return terminal;
}
