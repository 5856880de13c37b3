#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/dos/dos.h"
#include "platform/dos/inner/beneath.h"
#include "platform/dos/inner/dospath.h"
#include "platform/dos/printer.h"
#include "platform/machine/machine.h"
#include "testkit/drives.h"

using namespace testdrives;

namespace {

std::string printerForMachine;

void UseDrivesAndPrinter(MachineSettings& s) {
    UseDrives(s);
    std::snprintf(s.printer, sizeof s.printer, "%s", printerForMachine.c_str());
}

class DosPrinter : public ::testing::Test {
  protected:
    TemporaryDrives drives;
    void StartWithPrinter(const std::string& printer) {
        ClosePrinter();
        printerForMachine = printer;
        diskForMachine = drives.disk.string();
        startForMachine = drives.start.string();
        StartTestMachine(UseDrivesAndPrinter);
    }
    void TearDown() override { ClosePrinter(); }
};

// Whatever ends the program, one CR LF page of the printer.
void PrintPage() {
    PrinterWriteLine();
    PrinterWriteLine("Invoice");
    PrinterWrite("total");
    PrinterWriteChar(':');
    PrinterWriteLine(" 12");
    PrinterWriteChar('\f');
}

TEST_F(DosPrinter, WritesRawBytesWithCrLfToAFileOnDriveC) {
    WriteHostFile(drives.start / "lpt1.prn", "before|");
    StartWithPrinter("LPT1.PRN");
    EXPECT_EQ(PortIn(ParallelPortBase + 1), PrinterStatusReady);
    PrintPage();
    ClosePrinter();
    EXPECT_EQ(ReadHostFile(drives.start / "lpt1.prn"), "before|\r\nInvoice\r\ntotal: 12\r\n\f");
}

TEST_F(DosPrinter, WritesToAnAbsoluteHostPath) {
    const std::string path = (drives.disk / "printed.txt").string();
    StartWithPrinter(path);
    EXPECT_EQ(PortIn(ParallelPortBase + 1), PrinterStatusReady);
    EXPECT_FALSE(std::filesystem::exists(path)); // asking made nothing
    PrintPage();
    PrinterWriteLine("second");
    ClosePrinter();
    EXPECT_EQ(ReadHostFile(path), "\r\nInvoice\r\ntotal: 12\r\n\fsecond\r\n");
}

TEST_F(DosPrinter, APrinterThatIsOffOrCannotBeWrittenSaysSoAndIsDeviceWriteFault160) {
    // A printer file that cannot be made shows as a printer switched off, so
    // a program that asks the port first never prints into nothing.
    for (const std::string& printer :
         {std::string("off"), drives.disk.string(), std::string("NODIR\\LPT1.PRN")}) {
        StartWithPrinter(printer);
        EXPECT_EQ(PortIn(ParallelPortBase + 1), PrinterStatusOff) << printer;
        int code = -1;
        try {
            PrinterWriteLine("lost");
        } catch (const ProgramEnded& ended) {
            code = ended.code;
        }
        EXPECT_EQ(code, 160) << printer;
        EXPECT_NE(ScreenDump().find("Runtime error 160."), std::string::npos) << printer;
    }
}

// The code of one printer write with checking off; 0 when it went through.
uint16_t UncheckedWrite(std::string_view line) {
    SetIoChecking(false);
    PrinterWriteLine(line);
    const uint16_t code = IoResult();
    SetIoChecking(true);
    return code;
}

// A printer file named on drive C: is reached as every file of the drive
// is: through links only as far as they stay on the drive, once with the
// kernel resolving beneath the drive and once walking the path by hand.
TEST_F(DosPrinter, APrinterFileOnDriveCNeverWritesOffTheDriveThroughALink) {
    const std::filesystem::path outside = MakeTempDirectory("outside");
    const std::string up = "../" + outside.filename().string();
    const struct {
        const char* setting;
        const char* link;
        std::string target;
        bool prints; // into a file of its own on C:, the link replaced
    } cases[] = {
        {"LPT1.PRN", "LPT1.PRN", (outside / "SECRET.PRN").string(), true},
        {"LPT1.PRN", "lpt1.prn", up + "/SECRET.PRN", true},
        {"LPT1.PRN", "LPT1.PRN", (outside / "NEW.PRN").string(), true}, // dangling
        {"LPT1.PRN", "LPT1.PRN", up + "/NEW.PRN", true},
        {"LPT1.PRN", "LPT1.PRN", "LPT1.PRN", true}, // a ring
        {"PRDIR\\P.PRN", "PRDIR", outside.string(), false},
        {"PRDIR\\P.PRN", "PRDIR", up, false},
    };
    for (const bool walk : {false, true}) {
        ResolveBeneathByWalking(walk);
        for (const auto& k : cases) {
            const std::string label = k.target + (walk ? " walking" : " by kernel");
            std::filesystem::remove_all(outside);
            std::filesystem::remove_all(drives.start);
            WriteHostFile(outside / "SECRET.PRN", "secret");
            std::filesystem::create_directories(drives.start);
            std::filesystem::create_symlink(k.target, drives.start / k.link);
            StartWithPrinter(k.setting);
            EXPECT_EQ(PortIn(ParallelPortBase + 1) == PrinterStatusReady, k.prints) << label;
            EXPECT_EQ(UncheckedWrite("page"), k.prints ? 0 : DeviceWriteFault) << label;
            ClosePrinter();
            if (k.prints) {
                EXPECT_FALSE(std::filesystem::is_symlink(drives.start / k.link)) << label;
                EXPECT_EQ(ReadHostFile(drives.start / k.link), "page\r\n") << label;
            }
            EXPECT_EQ(ReadHostFile(outside / "SECRET.PRN"), "secret") << label;
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(outside),
                                    std::filesystem::directory_iterator()),
                      1)
                << label;
        }
    }
    ResolveBeneathByWalking(false);
    std::filesystem::remove_all(outside);
}

TEST_F(DosPrinter, ALinkOnDriveCAndADeviceOrPipeNamedOnPurposeStillPrint) {
    WriteHostFile(drives.start / "SUB" / "REAL.PRN", "before|");
    std::filesystem::create_symlink("SUB/REAL.PRN", drives.start / "LPT1.PRN");
    StartWithPrinter("LPT1.PRN");
    EXPECT_EQ(PortIn(ParallelPortBase + 1), PrinterStatusReady);
    EXPECT_EQ(UncheckedWrite("after"), 0);
    ClosePrinter();
    EXPECT_EQ(ReadHostFile(drives.start / "SUB" / "REAL.PRN"), "before|after\r\n");
    EXPECT_TRUE(std::filesystem::is_symlink(drives.start / "LPT1.PRN"));

    StartWithPrinter("/dev/null");
    EXPECT_EQ(PortIn(ParallelPortBase + 1), PrinterStatusReady);
    EXPECT_EQ(UncheckedWrite("gone"), 0);
    ClosePrinter();

    // A pipe on the drive, named by its DOS name.
    ASSERT_EQ(mkfifo((drives.start / "PRN.FIF").c_str(), 0600), 0);
    const int reader = open((drives.start / "PRN.FIF").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    StartWithPrinter("prn.fif");
    EXPECT_EQ(PortIn(ParallelPortBase + 1), PrinterStatusReady);
    EXPECT_EQ(UncheckedWrite("piped"), 0);
    ClosePrinter();
    char got[16] = {};
    EXPECT_EQ(read(reader, got, sizeof got), 7);
    EXPECT_EQ(std::string(got, 7), "piped\r\n");
    close(reader);
}

TEST_F(DosPrinter, APipeWithoutAReaderIsAPrinterThatDoesNotAnswerAndNeverWaits) {
    const std::string fifo = (drives.start / "printer.fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    StartWithPrinter(fifo);
    EXPECT_EQ(PortIn(ParallelPortBase + 1), PrinterStatusOff);
    EXPECT_EQ(UncheckedWrite("lost"), DeviceWriteFault);
}

TEST_F(DosPrinter, APipeWhoseReaderGoesAwayIsAWriteFaultAndNoDeath) {
    const std::string fifo = (drives.start / "printer.fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    StartWithPrinter(fifo);
    EXPECT_EQ(PortIn(ParallelPortBase + 1), PrinterStatusReady);
    EXPECT_EQ(UncheckedWrite("first"), 0);
    char got[16] = {};
    EXPECT_EQ(read(reader, got, sizeof got), 7);
    EXPECT_EQ(std::string(got, 7), "first\r\n");
    close(reader);
    // SIGPIPE keeps its default action here: the write raising it would end the test.
    EXPECT_EQ(UncheckedWrite("second"), DeviceWriteFault);
    ClosePrinter();
    sigset_t pending;
    sigpending(&pending);
    EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
}

TEST_F(DosPrinter, WithoutASettingItPrintsToTheFileWhenCupsHasNoDefaultPrinter) {
    // An address where no spooler listens: CUPS has no default to offer.
    setenv("CUPS_SERVER", (drives.start / "no-cups.sock").c_str(), 1);
    StartWithPrinter("auto");
    EXPECT_EQ(PortIn(ParallelPortBase + 1), PrinterStatusReady);
    PrinterWriteLine("auto");
    ClosePrinter();
    unsetenv("CUPS_SERVER");
    EXPECT_EQ(ReadHostFile(drives.start / "LPT1.PRN"), "auto\r\n");
}

// A spooler that takes the connection and never answers (a listening
// socket nobody reads): the default question goes unanswered, so the
// printer does not answer either, and no document goes to a file instead.
TEST_F(DosPrinter, ASpoolerThatNeverAnswersIsAPrinterThatDoesNotAnswerNotAFile) {
    const std::string address = (drives.start / "silent-cups.sock").string();
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un where{};
    where.sun_family = AF_UNIX;
    ASSERT_LT(address.size(), sizeof where.sun_path);
    std::memcpy(where.sun_path, address.c_str(), address.size());
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&where), sizeof where), 0);
    ASSERT_EQ(listen(listener, 16), 0);
    setenv("CUPS_SERVER", address.c_str(), 1);
    SetPrinterPatience(300);
    for (const char* setting : {"auto", "cups", "cups:lpt"}) {
        StartWithPrinter(setting);
        EXPECT_EQ(PortIn(ParallelPortBase + 1), PrinterStatusOff) << setting;
        EXPECT_EQ(UncheckedWrite("lost"), DeviceWriteFault) << setting;
        ClosePrinter();
    }
    SetPrinterPatience(0);
    unsetenv("CUPS_SERVER");
    close(listener);
    EXPECT_FALSE(std::filesystem::exists(drives.start / "LPT1.PRN"));
    // Asking the spooler leaves the program's SIGPIPE as it was, for the
    // programs it starts too.
    struct sigaction pipe {};
    sigaction(SIGPIPE, nullptr, &pipe);
    EXPECT_EQ(pipe.sa_handler, SIG_DFL);
}

TEST(PrinterText, CodePage437BecomesUtf8AndControlCharactersStay) {
    EXPECT_EQ(PrintableUtf8("a\xC9\xCD\r\n\f\x01"), "a\u2554\u2550\r\n\f\x01");
}

TEST(DosFreeMemory, FollowsTheMachinesMemorySetting) {
    setenv("VPC_MEMORY", "256", 1);
    StartTestMachine();
    const uint32_t small = FreeMemory();
    unsetenv("VPC_MEMORY");
    StartTestMachine();
    EXPECT_LT(small, 190000u);
    EXPECT_GE(FreeMemory(), 190000u);
    StartTestMachine([](MachineSettings& s) { s.memoryKb = 0; });
    EXPECT_EQ(FreeMemory(), 0u);
}

} // namespace
