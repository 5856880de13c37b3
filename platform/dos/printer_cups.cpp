// The printer as a CUPS destination: every document one job. The CUPS
// library is loaded the first time a setting asks for the spooler, so a
// program that never prints through it maps none of it; and every call to
// the spooler has a time limit, so a spooler that stops answering is a
// printer that stopped answering, not a program that hangs.
#include <cups/cups.h>
#include <dlfcn.h>
#include <signal.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/dos/inner/printer_backends.h"
#include "platform/machine/machine.h"

namespace {

constexpr const char* CupsLibraryName = "libcups.so.2";

// A question about the spooler's destinations is answered at once by a
// spooler that works; one that takes longer than this is not answering.
constexpr int QuestionMs = 1000;
// How often a question's wait looks at its deadline.
constexpr int QuestionLookMs = 100;

using Clock = std::chrono::steady_clock;

// The part of the CUPS library the printer uses.
struct CupsLibrary {
    decltype(&httpInitialize) initialize;
    decltype(&cupsSetServer) setServer;
    decltype(&cupsServer) server;
    decltype(&ippPort) port;
    decltype(&cupsEncryption) encryption;
    decltype(&httpConnect2) connect;
    decltype(&httpSetTimeout) setTimeout;
    decltype(&httpClose) close;
    decltype(&httpGetStatus) status;
    decltype(&cupsGetNamedDest) getNamedDest;
    decltype(&cupsGetOption) getOption;
    decltype(&cupsFreeDests) freeDests;
    decltype(&cupsCreateJob) createJob;
    decltype(&cupsStartDocument) startDocument;
    decltype(&cupsWriteRequestData) writeRequestData;
    decltype(&cupsFinishDocument) finishDocument;
    decltype(&cupsCancelJob2) cancelJob;
};

CupsLibrary cups{};

// The library, loaded on the first call; nullptr when it cannot be. When
// told to, says why on standard error, once.
const CupsLibrary* LoadedCups(bool sayWhy) {
    static enum { NotTried, Loaded, Missing } state = NotTried;
    static std::string why;
    static bool said = false;
    if (state == NotTried) {
        const struct {
            const char* name;
            void** slot;
        } symbols[] = {
            {"httpInitialize", reinterpret_cast<void**>(&cups.initialize)},
            {"cupsSetServer", reinterpret_cast<void**>(&cups.setServer)},
            {"cupsServer", reinterpret_cast<void**>(&cups.server)},
            {"ippPort", reinterpret_cast<void**>(&cups.port)},
            {"cupsEncryption", reinterpret_cast<void**>(&cups.encryption)},
            {"httpConnect2", reinterpret_cast<void**>(&cups.connect)},
            {"httpSetTimeout", reinterpret_cast<void**>(&cups.setTimeout)},
            {"httpClose", reinterpret_cast<void**>(&cups.close)},
            {"httpGetStatus", reinterpret_cast<void**>(&cups.status)},
            {"cupsGetNamedDest", reinterpret_cast<void**>(&cups.getNamedDest)},
            {"cupsGetOption", reinterpret_cast<void**>(&cups.getOption)},
            {"cupsFreeDests", reinterpret_cast<void**>(&cups.freeDests)},
            {"cupsCreateJob", reinterpret_cast<void**>(&cups.createJob)},
            {"cupsStartDocument", reinterpret_cast<void**>(&cups.startDocument)},
            {"cupsWriteRequestData", reinterpret_cast<void**>(&cups.writeRequestData)},
            {"cupsFinishDocument", reinterpret_cast<void**>(&cups.finishDocument)},
            {"cupsCancelJob2", reinterpret_cast<void**>(&cups.cancelJob)},
        };
        state = Missing;
        if (void* library = dlopen(CupsLibraryName, RTLD_NOW | RTLD_LOCAL)) {
            state = Loaded;
            for (const auto& symbol : symbols)
                if ((*symbol.slot = dlsym(library, symbol.name)) == nullptr) {
                    why = std::string(CupsLibraryName) + " has no " + symbol.name;
                    state = Missing;
                }
            if (state == Loaded) {
                // The library sets SIGPIPE to be ignored when it starts, which
                // would last beyond the printer and pass on to every program
                // started after: it is put back as it was. The printer holds
                // the signal back itself while the spooler works.
                struct sigaction before {};
                sigaction(SIGPIPE, nullptr, &before);
                cups.initialize();
                sigaction(SIGPIPE, &before, nullptr);
            }
        } else {
            const char* error = dlerror();
            why = error != nullptr ? error : std::string(CupsLibraryName) + " cannot be loaded";
        }
    }
    if (state == Loaded) return &cups;
    if (sayWhy && !said) {
        std::fprintf(stderr, "vpc: printing through CUPS needs libcups2: %s\n", why.c_str());
        said = true;
    }
    return nullptr;
}

// The spooler the environment names now (CUPS_SERVER and the client
// files), read afresh for every machine.
void FreshCupsServer() {
    static uint32_t readFor = 0;
    if (readFor == MachineGeneration()) return;
    readFor = MachineGeneration();
    cups.setServer(nullptr);
}

// One conversation with the spooler: a question, or a job from its
// creation to its end. A question has a deadline for all of its waits; a
// job's every wait may take the printer's patience. silent says one ran out.
struct Spooler {
    http_t* http = nullptr;
    Clock::time_point deadline;
    bool silent = false;
};

int RanOut(http_t*, void* conversation) {
    Spooler& spooler = *static_cast<Spooler*>(conversation);
    if (Clock::now() < spooler.deadline) return 1; // wait on
    spooler.silent = true;
    return 0;
}

bool Connect(Spooler& spooler, int connectMs, int waitMs, Clock::time_point deadline) {
    FreshCupsServer();
    spooler.silent = false;
    spooler.deadline = deadline;
    errno = 0;
    spooler.http = cups.connect(cups.server(), cups.port(), nullptr, AF_UNSPEC, cups.encryption(),
                                1, connectMs, nullptr);
    if (spooler.http == nullptr) {
        // Nobody at the address is no spooler; an address that never
        // answers is a spooler that does not.
        spooler.silent = errno == ETIMEDOUT;
        return false;
    }
    cups.setTimeout(spooler.http, waitMs / 1000.0, RanOut, &spooler);
    return true;
}

bool ConnectForQuestion(Spooler& spooler) {
    return Connect(spooler, QuestionMs, QuestionLookMs,
                   Clock::now() + std::chrono::milliseconds(QuestionMs));
}

bool ConnectForJob(Spooler& spooler) {
    return Connect(spooler, PrinterPatienceMs(), PrinterPatienceMs(), Clock::now());
}

void HangUp(Spooler& spooler) {
    if (spooler.http != nullptr) cups.close(spooler.http);
    spooler.http = nullptr;
}

// The destination the setting names: the default one, or cups:NAME.
cups_dest_t* CupsDestination(Spooler& spooler, const char* setting) {
    const char* name = setting[4] == ':' ? setting + 5 : nullptr;
    if (name != nullptr && *name == '\0') return nullptr;
    if (name != nullptr) {
        // A name the spooler does not answer for is looked for again over
        // the library's own connection, which waits a minute for an answer:
        // so the spooler is first asked a question without that second try.
        if (cups_dest_t* any = cups.getNamedDest(spooler.http, nullptr, nullptr))
            cups.freeDests(1, any);
        if (spooler.silent) return nullptr;
    }
    return cups.getNamedDest(spooler.http, name, nullptr);
}

std::string OptionOf(const cups_dest_t* dest, const char* option) {
    const char* value = cups.getOption(option, dest->num_options, dest->options);
    return value != nullptr ? value : "";
}

bool CupsDestinationReady(const cups_dest_t* dest) {
    return OptionOf(dest, "printer-is-accepting-jobs") != "false" &&
           OptionOf(dest, "printer-state") != std::to_string(IPP_PSTATE_STOPPED);
}

struct CupsJob {
    Spooler spooler;
    std::string destination;
    int id = 0;
    bool raw = false;
    bool broken = false; // a part of the document did not reach the spooler
};
CupsJob cupsJob;

bool CupsReady(const char* setting) {
    if (LoadedCups(true) == nullptr) return false;
    Spooler spooler;
    if (!ConnectForQuestion(spooler)) return false;
    cups_dest_t* dest = CupsDestination(spooler, setting);
    const bool ready = dest != nullptr && CupsDestinationReady(dest);
    if (dest != nullptr) cups.freeDests(1, dest);
    HangUp(spooler);
    return ready;
}

bool StartCupsJob(const char* setting) {
    CupsJob& job = cupsJob;
    cups_dest_t* dest = CupsDestination(job.spooler, setting);
    if (dest == nullptr) return false;
    job.destination = dest->name;
    // A queue without a driver passes the bytes on as they are: it gets the
    // programs' own, code page 437 and all. Any other gets plain text.
    job.raw = OptionOf(dest, "printer-make-and-model") == "Local Raw Printer";
    const bool ready = CupsDestinationReady(dest);
    cups.freeDests(1, dest);
    if (!ready) return false;
    http_t* http = job.spooler.http;
    job.id = cups.createJob(http, job.destination.c_str(), "LPT1", 0, nullptr);
    if (job.id <= 0) return false;
    if (cups.startDocument(http, job.destination.c_str(), job.id, "LPT1",
                           job.raw ? CUPS_FORMAT_RAW : CUPS_FORMAT_TEXT,
                           1) != HTTP_STATUS_CONTINUE) {
        if (!job.spooler.silent) cups.cancelJob(http, job.destination.c_str(), job.id, 0);
        job.id = 0;
        return false;
    }
    return true;
}

// A job's every step may take the printer's patience, no more.
bool OpenCups(const char* setting) {
    if (LoadedCups(true) == nullptr) return false;
    HangUp(cupsJob.spooler);
    cupsJob = CupsJob{};
    if (!ConnectForJob(cupsJob.spooler)) return false;
    if (StartCupsJob(setting)) return true;
    HangUp(cupsJob.spooler);
    return false;
}

bool WriteCups(const char* bytes, std::size_t count) {
    CupsJob& job = cupsJob;
    if (job.id <= 0 || job.broken) return false;
    http_status_t status;
    if (job.raw) {
        status = cups.writeRequestData(job.spooler.http, bytes, count);
    } else {
        const std::string text = PrintableUtf8(std::string_view(bytes, count));
        status = cups.writeRequestData(job.spooler.http, text.data(), text.size());
    }
    // The library may drop what it could not send and say nothing: a wait
    // that ran out is a failed write all the same.
    job.broken = status != HTTP_STATUS_CONTINUE || job.spooler.silent;
    return !job.broken;
}

bool CloseCups() {
    CupsJob& job = cupsJob;
    if (job.id <= 0) return false;
    bool printed = false;
    if (!job.broken)
        // With no answer at all the library reports the last answer it had,
        // which was the job's start: only an answer of its own counts.
        printed = cups.finishDocument(job.spooler.http, job.destination.c_str()) <=
                      IPP_STATUS_OK_EVENTS_COMPLETE &&
                  cups.status(job.spooler.http) == HTTP_STATUS_OK;
    else if (!job.spooler.silent)
        // A half document is no job to print; a spooler that does not
        // answer cannot be told so.
        cups.cancelJob(job.spooler.http, job.destination.c_str(), job.id, 0);
    job.id = 0;
    HangUp(job.spooler);
    return printed;
}

const PrinterBackend cupsPrinter{"cups", CupsReady, OpenCups, WriteCups, CloseCups};

bool Never(const char*) {
    return false;
}
bool NothingWritten(const char*, std::size_t) {
    return false;
}
bool NothingToClose() {
    return true;
}

const PrinterBackend silentSpooler{"cups", Never, Never, NothingWritten, NothingToClose};

} // namespace

bool IsCupsSetting(const char* setting) {
    return std::strcmp(setting, "cups") == 0 || std::strncmp(setting, "cups:", 5) == 0;
}

const PrinterBackend& CupsPrinter() {
    return cupsPrinter;
}

const PrinterBackend& SilentSpooler() {
    return silentSpooler;
}

CupsDefault CupsDefaultDestination() {
    // Asked once per machine: the answer decides where "auto" prints. A
    // spooler that was silent is asked again at the next print.
    static uint32_t askedFor = 0;
    static CupsDefault answer = CupsDefault::Absent;
    if (askedFor == MachineGeneration()) return answer;
    answer = CupsDefault::Absent;
    Spooler spooler;
    if (LoadedCups(false) == nullptr) {
        answer = CupsDefault::Absent;
    } else if (!ConnectForQuestion(spooler)) {
        answer = spooler.silent ? CupsDefault::Silent : CupsDefault::Absent;
    } else {
        cups_dest_t* dest = cups.getNamedDest(spooler.http, nullptr, nullptr);
        answer = dest != nullptr  ? CupsDefault::Present
                 : spooler.silent ? CupsDefault::Silent
                                  : CupsDefault::Absent;
        if (dest != nullptr) cups.freeDests(1, dest);
        HangUp(spooler);
    }
    if (answer != CupsDefault::Silent) askedFor = MachineGeneration();
    return answer;
}
