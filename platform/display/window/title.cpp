// The window's title: the running program's name, how it ended while its
// last screen is held, and a note for a while after it.
#include <filesystem>
#include <string>

#include "platform/display/recorder.h"
#include "platform/display/window/inner/presenter.h"

namespace {

using namespace window_inner;

// How long a message stays in the title bar.
constexpr auto TitleMessageTime = std::chrono::seconds(4);

// "screenshot saved as /home/ann/vpc-....png": the whole path, so the file
// can be found from any directory.
std::string WholePath(const std::string& path) {
    std::error_code ignored;
    const std::filesystem::path whole = std::filesystem::absolute(path, ignored);
    return whole.empty() ? path : whole.string();
}

} // namespace

namespace window_inner {

// The title names the program running now (and how it ended, while its last
// screen is held), a note after it for a while.
void ShowTitle(Presenter& p) {
    if (p.window == nullptr) return;
    const std::string named = p.program + p.endNote;
    const std::string title = p.titleNote.empty() ? named : named + " - " + p.titleNote;
    if (title == p.titleShown) return;
    Sdl().SetWindowTitle(p.window, title.c_str());
    p.titleShown = title;
}

void ShowTitleMessage(Presenter& p, const std::string& message) {
    p.titleNote = message;
    p.titleReset = Clock::now() + TitleMessageTime;
    ShowTitle(p);
}

void ShowTitleFileNote(Presenter& p, const std::string& note, const std::string& path) {
    ShowTitleMessage(p, note + " " + WholePath(path));
}

// "recording into PATH (F11 stops)" stands in the title for as long as the
// recording goes on, and comes back after any other note.
void ShowRecordingNote(Presenter& p) {
    ShowTitleMessage(p, "recording into " + WholePath(p.recordingPath) + " (F11 stops)");
    p.titleReset = {};
}

// A recording that ended by itself (its length reached) says where it went.
void NoteRecordingEnd(Presenter& p) {
    if (p.recordingPath.empty() || RecordingNow()) return;
    ShowTitleFileNote(p, "recording saved as", p.recordingPath);
    p.recordingPath.clear();
}

} // namespace window_inner
