// Printing through a real CUPS spooler: the test starts a cupsd of its own
// (its own configuration directory and socket) with a raw queue whose
// device writes what it gets to a file the test reads back.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "fixture.h"
#include "platform/dos/dos.h"
#include "platform/dos/inner/printer_backends.h"
#include "tessarin/documents.h"

// Sends Tessarin's documents through a real cupsd and compares the bytes that reach a queue's
// device with the page layout expected. The fixture's SetUp has OwnCupsd write a private
// configuration tree, start the daemon and point CUPS_SERVER at its socket; a reason returned by
// Start skips the test. Each test then picks a printer setting, puts a document on the disk and
// calls PrintDocument. Delivery goes on in the daemon after that call, so the results are polled
// for from the queue's .prn file.
extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr const char* Cupsd = "/usr/sbin/cupsd";
constexpr const char* CupsHelpers = "/usr/lib/cups/daemon";

// Owns one cupsd child and the CUPS_SERVER variable that leads this process's CUPS calls to it.
// The directory tree belongs to the caller.
class OwnCupsd {
  public:
    explicit OwnCupsd(const fs::path& root) : root_(root) {}
    ~OwnCupsd() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            kill(pid_, SIGCONT); // a stopped daemon ends only once it runs
            int status;
            waitpid(pid_, &status, 0);
        }
        // Later CUPS calls in this process would otherwise still look for the socket of a daemon
        // that has ended.
        unsetenv("CUPS_SERVER");
    }

    // Starts it; the empty string, or why it could not start.
    std::string Start() {
        if (access(Cupsd, X_OK) != 0) return "cupsd is not installed (Debian package cups-daemon)";
        if (!fs::exists(CupsHelpers)) return std::string(CupsHelpers) + " is missing";
        const fs::path r = root_;
        for (const char* dir : {"spool", "cache", "state", "tmp", "log", "bin/backend"})
            fs::create_directories(r / dir);
        // ServerBin is set to our own bin directory so that cupsd finds the capture backend there;
        // its helper programs are looked up under the same directory, hence the link.
        fs::create_directory_symlink(CupsHelpers, r / "bin/daemon");
        // Called without arguments, a backend lists its devices. For a job it gets the file as
        // sixth argument or the data on standard input, and this one appends either to the path
        // after "capture:" in the device URI. With mode 0700, closed to group and others, a cupsd
        // running as root runs the backend as root too, so it can write in the test's directory.
        Write(r / "bin/backend/capture",
              "#!/bin/sh\n"
              "[ $# -eq 0 ] && { echo 'direct capture \"Unknown\" \"Capture\"'; exit 0; }\n"
              "out=${DEVICE_URI#capture:}\n"
              "if [ -n \"$6\" ]; then cat \"$6\" >> \"$out\"; else cat >> \"$out\"; fi\n",
              0700);
        Write(r / "cupsd.conf", "Listen " + Socket() +
                                    "\nLogLevel warn\nWebInterface No\nBrowsing Off\n"
                                    "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n");
        Write(r / "cups-files.conf",
              "ServerRoot " + r.string() + "\nServerBin " + (r / "bin").string() +
                  "\nRequestRoot " + (r / "spool").string() + "\nCacheDir " +
                  (r / "cache").string() + "\nStateDir " + (r / "state").string() + "\nTempDir " +
                  (r / "tmp").string() + "\nErrorLog " + (r / "log/error_log").string() +
                  "\nAccessLog " + (r / "log/access_log").string() + "\nPageLog " +
                  (r / "log/page_log").string() + "\nPrintcap " + (r / "printcap").string() + "\n");
        // lpt is the default destination and takes jobs; refuser is idle but accepts none; stopped
        // accepts jobs but does not process them.
        Write(r / "printers.conf",
              Queue("DefaultPrinter", "lpt", "Idle", "Yes") +
                  Queue("Printer", "refuser", "Idle", "No") +
                  Queue("Printer", "stopped", "Stopped", "Yes"),
              0600);
        const std::string conf = (r / "cupsd.conf").string(),
                          files = (r / "cups-files.conf").string();
        // argv points into these strings, so the vector must be complete before the pointers are
        // taken and must outlive the spawn. With -f cupsd stays in the foreground, which makes
        // pid_ the daemon itself and not a parent that exits at once.
        std::vector<std::string> words = {Cupsd, "-f", "-c", conf, "-s", files};
        std::vector<char*> argv;
        for (std::string& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, Cupsd, nullptr, nullptr, argv.data(), environ) != 0) {
            pid_ = -1;
            return "cupsd could not be started";
        }
        setenv("CUPS_SERVER", Socket().c_str(), 1);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            int status;
            // WNOHANG gives 0 while the child runs. Once it has ended, this call reaps it, and
            // pid_ goes back to -1 so that the destructor signals no process that has since been
            // given the same number.
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return "cupsd ended at its start: " + LastLogLine();
            }
            if (fs::exists(Socket()) && fs::exists(r / "state/cupsd.pid")) return "";
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return "cupsd did not come up: " + LastLogLine();
    }

    // The daemon stops answering (it is stopped) and, continued, answers again.
    void Stop() const { kill(pid_, SIGSTOP); }
    void Continue() const { kill(pid_, SIGCONT); }

    fs::path Output(const std::string& queue) const { return root_ / (queue + ".prn"); }

    // What reached a queue's device once it holds count bytes.
    std::string Printed(const std::string& queue, std::size_t count) const {
        // On a timeout the bytes so far are returned, so the caller's comparison shows what did
        // arrive.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        std::string bytes;
        while ((bytes = testdrives::ReadHostFile(Output(queue))).size() < count &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return bytes;
    }

    // Whether what reached a queue's device comes to end with a text.
    bool PrintedEndsWith(const std::string& queue, const std::string& tail) const {
        // For a file whose earlier content can't be foretold, such as the remains of a broken job.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!testdrives::ReadHostFile(Output(queue)).ends_with(tail)) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

  private:
    // A path starting with a slash means a Unix domain socket both to Listen and to CUPS_SERVER.
    // It must fit in a socket address, 108 bytes on Linux, so the root directory can't be deeply
    // nested.
    std::string Socket() const { return (root_ / "cups.sock").string(); }
    // One section of printers.conf. Queue("Printer", "refuser", "Idle", "No") gives a Printer
    // section named refuser with Accepting No and a device URI ending in refuser.prn, the same
    // file Output("refuser") names.
    std::string Queue(const char* kind, const char* name, const char* state,
                      const char* accepting) const {
        return std::string("<") + kind + " " + name + ">\nState " + state + "\nAccepting " +
               accepting + "\nDeviceURI capture:" + Output(name).string() + "\n</" + kind + ">\n";
    }
    static void Write(const fs::path& path, const std::string& text, fs::perms mode) {
        // The temporary stream closes at the end of this statement, so the text is written out
        // before the mode changes.
        std::ofstream(path) << text;
        fs::permissions(path, mode);
    }
    static void Write(const fs::path& path, const std::string& text, int mode = 0644) {
        // The cast selects the overload above; without it this one would call itself for ever.
        Write(path, text, static_cast<fs::perms>(mode));
    }
    // Error lines in the log begin with "E "; the last one explains a failed start best. A log
    // that doesn't exist yet reads as no lines.
    std::string LastLogLine() const {
        std::ifstream log(root_ / "log/error_log");
        std::string line, last;
        while (std::getline(log, line))
            if (line.rfind("E ", 0) == 0) last = line;
        return last.empty() ? "no error logged" : last;
    }

    fs::path root_;
    // Above 0 only while there is a child still to be reaped.
    pid_t pid_ = -1;
};

// At namespace scope because the lambda in UsePrinter captures nothing.
std::string printerSetting;

class CupsPrintTest : public TessarinTest {
  protected:
    // Must stay declared before cupsd, which is initialised from it.
    fs::path cupsRoot = testdrives::MakeTempDirectory("cups");
    OwnCupsd cupsd{cupsRoot};
    void SetUp() override {
        fs::permissions(cupsRoot, static_cast<fs::perms>(0755));
        if (const std::string why = cupsd.Start(); !why.empty())
            GTEST_SKIP() << "Printing through CUPS is not tested here: " << why;
    }
    void TearDown() override {
        // The error_code overload reports a failed removal here instead of throwing out of
        // TearDown.
        std::error_code ignored;
        fs::remove_all(cupsRoot, ignored);
    }
    void UsePrinter(const std::string& setting) {
        printerSetting = setting;
        StartMachine([](MachineSettings& s) {
            std::snprintf(s.printer, sizeof s.printer, "%s", printerSetting.c_str());
        });
    }
};

// Two empty lines, then the page's lines. The form feed is left to the callers.
std::string PrintedPage(const std::vector<std::string>& lines) {
    std::string page = "\r\n\r\n";
    for (const std::string& line : lines)
        page += line + "\r\n";
    return page;
}

TEST_F(CupsPrintTest, ADocumentArrivesAsOneJobWithItsPagesAndLines) {
    std::vector<std::string> lines;
    for (int i = 1; i <= 61; ++i)
        lines.push_back("line " + std::to_string(i));
    lines[1] = "\xC9\xCD\xBB box corners, as the printer's own characters";
    std::string document;
    for (const std::string& line : lines)
        document += line + "\r\n";
    const std::string expected =
        PrintedPage({lines.begin(), lines.begin() + 60}) + "\f" + PrintedPage({lines[60]}) + "\f";
    // The default destination, named or found by the default setting.
    for (const char* setting : {"cups", "auto", "cups:lpt"}) {
        // The backend appends, so without this the second setting would find the first one's
        // output before its own.
        fs::remove(cupsd.Output("lpt"));
        UsePrinter(setting);
        Put("VORTLE.DOC", document);
        EXPECT_EQ(PortIn(ParallelPortBase + 1), PrinterStatusReady) << setting;
        PrintDocument("Vortle");
        EXPECT_EQ(cupsd.Printed("lpt", expected.size()), expected) << setting;
    }
}

TEST_F(CupsPrintTest, AQueueThatRefusesJobsOrIsStoppedOrMissingDoesNotAnswer) {
    for (const char* setting : {"cups:refuser", "cups:stopped", "cups:nosuch", "cups:"}) {
        UsePrinter(setting);
        Put("VORTLE.DOC", NumberedLines(3));
        KeyScript script;
        script << Look() << Esc;
        const std::vector<Snapshot> seen = script.Run([] { PrintDocument("Vortle"); });
        ASSERT_EQ(seen.size(), 1u);
        std::string text;
        for (int row = 1; row <= 25; ++row)
            text += seen[0].Text(1, row, 80);
        EXPECT_NE(text.find("SORRY Printer doesn't answer (LPT1:)"), std::string::npos) << setting;
    }
    // The backend's append creates the file, so its absence shows that no job got as far as the
    // device.
    EXPECT_FALSE(fs::exists(cupsd.Output("refuser")));
    EXPECT_FALSE(fs::exists(cupsd.Output("stopped")));
}

// The spooler's own printer, with the spooler stopped as soon as the job is
// open: whatever follows meets a spooler that takes no more and says nothing.
const OwnCupsd* stoppedAfterOpening = nullptr;
// The real open must succeed before the daemon is stopped, or the job would fail at its start and
// not in the middle. A daemon halted by SIGSTOP keeps its connections open, so the sender meets
// silence and not an error.
const PrinterBackend StopsMidJob{
    "cups", [](const char* setting) { return CupsPrinter().ready(setting); },
    [](const char* setting) {
        const bool opened = CupsPrinter().open(setting);
        if (opened) stoppedAfterOpening->Stop();
        return opened;
    },
    [](const char* bytes, std::size_t count) { return CupsPrinter().write(bytes, count); },
    [] { return CupsPrinter().close(); }};

TEST_F(CupsPrintTest, ASpoolerThatStopsMidJobIsAPrinterThatStoppedAnswering) {
    UsePrinter("cups:lpt");
    // More than the connection holds, so that the sending itself waits.
    Put("VORTLE.DOC", NumberedLines(60000));
    // Set before printing starts, as the backend's open follows this pointer.
    stoppedAfterOpening = &cupsd;
    SetPrinterBackend(&StopsMidJob);
    SetPrinterPatience(300); // a test's patience; the printer's own is half a minute
    KeyScript script;
    script << Look() << Esc;
    const std::vector<Snapshot> seen = script.Run([] { PrintDocument("Vortle"); });
    // Patience, backend and daemon are put back before the first ASSERT, which leaves the test at
    // once when it fails.
    SetPrinterPatience(0);
    SetPrinterBackend(nullptr);
    cupsd.Continue();
    ASSERT_EQ(seen.size(), 1u);
    std::string text;
    for (int row = 1; row <= 25; ++row)
        text += seen[0].Text(1, row, 80);
    EXPECT_NE(text.find("SORRY Printer stopped answering (LPT1:)"), std::string::npos) << text;
    // Tessarin goes on, and so does the spooler once it answers again.
    Put("VORTLE.DOC", "after\r\n");
    EXPECT_EQ(PortIn(ParallelPortBase + 1), PrinterStatusReady);
    PrintDocument("Vortle");
    // Part of the broken job may have reached the file before this one, so only the end is
    // compared.
    EXPECT_TRUE(cupsd.PrintedEndsWith("lpt", PrintedPage({"after"}) + "\f"));
}

} // namespace
