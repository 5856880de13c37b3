// The recorder: a thread of the host process that looks at the machine's
// screen every few hundredths of a second and records each change, so
// whatever draws on the machine (a child program included) is in the
// recording, blinking and cursor as the window shows them.
#pragma once

#include <string>

#include "platform/machine/machine.h"

// Starts recording the machine this process runs into path, a GIF, at the
// settings' recordAspect, for at most recordMinutes (at that length the
// recording is completed and a line on standard error says so), its frames
// coming no oftener than recordKilobytesPerMinute pays for. False with a
// message when it cannot start (one recording at a time).
bool StartRecording(const std::string& path, const MachineSettings& settings, std::string& error);
// The same for F11's recording, a new file at path as NewScreenshotPath
// named it: at its end it takes path or the first free name after it,
// never replacing or writing through what has one; StopRecording then says
// which.
bool StartNewRecording(const std::string& path, const MachineSettings& settings,
                       std::string& error);
// The recording as of now is completed and put in place; path gets its
// file. False with a message naming the file when that failed (the file
// there before is kept), and false with no message when none was started.
bool StopRecording(std::string& path, std::string& error);
// A recording is being made now (one that reached its length is not).
bool RecordingNow();
