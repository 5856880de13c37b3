// Whatever a setup file holds, loading it and running the picture that
// follows stays inside the walker table, the echo ring and the screen.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/base/keys.h"
#include "platform/dos/dos.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/machine.h"
#include "platform/video/graphics.h"
#include "testkit/testing.h"
#include "vortle/colours.h"
#include "vortle/engine.h"
#include "vortle/setups.h"
#include "vortle/vortle.h"

namespace {

std::string hostFile;

void UseOwnDrive(MachineSettings& s) {
    char pattern[] = "/tmp/vortle-fuzz-XXXXXX";
    const char* dir = mkdtemp(pattern);
    if (dir == nullptr) std::abort();
    std::strncpy(s.startDir, dir, sizeof s.startDir - 1);
    hostFile = std::string(dir) + "/FUZZ.VTL";
}

void Check(bool holds) {
    if (!holds) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = false;
    if (!started) {
        StartTestMachine(UseOwnDrive);
        ResetVortleState();
        started = true;
    }
    {
        std::ofstream out(hostFile, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const SetupRecord before = CurrentSetup();
    SetupRecord record = before;
    const SetupLoad result = ReadSetupFile("FUZZ.VTL", record);
    Check((result == SetupLoaded) == (size >= SetupRecordBytes));
    if (result != SetupLoaded) {
        Check(std::memcmp(&record, &before, sizeof record) == 0);
        return 0;
    }
    // What was read is what the file holds, and saves back the same.
    const SetupBytes bytes = EncodeSetupRecord(record);
    Check(std::memcmp(bytes.data(), data, SetupRecordBytes) == 0);
    ApplySetup(record);

    // A long delay or thousands of steps a plot are valid but would only
    // slow the search down; the run's bounds do not depend on them.
    VortleSettings& s = Vortle.settings;
    s.DelayFactor = 0;
    if (s.StepCount > 16) s.StepCount = 16;

    // The mode set itself is the same for every input and costs more than
    // all the rest: it is made once, and the screen cleared between runs.
    static bool graphicsOpen = false;
    if (!graphicsOpen) {
        EnterGraphicsScreen();
        graphicsOpen = true;
    }
    ClearViewArea();
    SetPalette(Vortle.CurrentPalette);
    SetBackgroundColor(Vortle.BackgroundIndex);
    // Without walkers no plot is ever counted, and the bounded run waits for
    // a key like any other (AutoCycle never runs it so).
    if (WalkersInRun(s) < 1) PushKey(KeyWordForCharacter(' '));
    RunBounded(40);
    ClearKeyboard();
    // One cycle of the variant GO would choose: a key is already waiting.
    PushKey(KeyWordForCharacter(' '));
    ClearEchoRing();
    ChooseRunVariant();
    RunChosenVariant();
    ClearKeyboard();
    Check(Vortle.EchoIndex >= 1 && Vortle.EchoIndex <= EchoRingSize);
    for (int x = 0; x < GraphicsWidth; ++x)
        Check(TheMachine().frame[175][x] == 0);
    for (int y = 0; y < GraphicsHeight; ++y)
        Check(TheMachine().frame[y][320] == 0);
    return 0;
}
