// Whatever a document holds, the viewer pages through it and gives back the
// screen it covered, and the printer gets pages of two empty lines and at
// most 60 lines each, a form feed after every page.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/base/keys.h"
#include "platform/dos/dos.h"
#include "platform/dos/printer.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/machine.h"
#include "tessarin/documents.h"
#include "tessarin/tessarin.h"
#include "testkit/testing.h"
#include "tui/window.h"

namespace {

std::string diskDirectory;
std::string printed;

const PrinterBackend Capture{"capture", [](const char*) { return true; },
                             [](const char*) { return true; },
                             [](const char* bytes, std::size_t count) {
                                 printed.append(bytes, count);
                                 return true;
                             },
                             [] { return true; }};

void StartOnce() {
    static bool started = false;
    if (started) return;
    started = true;
    char pattern[] = "/tmp/vpc-docfuzz-XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    diskDirectory = pattern;
    StartTestMachine([](MachineSettings& s) {
        std::snprintf(s.diskDir, sizeof s.diskDir, "%s", diskDirectory.c_str());
        std::snprintf(s.startDir, sizeof s.startDir, "%s", diskDirectory.c_str());
        std::snprintf(s.printer, sizeof s.printer, "on");
    });
    SetPrinterBackend(&Capture);
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(diskDirectory, ignored);
    });
}

std::string Screen() {
    return std::string(reinterpret_cast<const char*>(VisibleTextPage(TheMachine())), 4000);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    StartOnce();
    // The first byte chooses the keys at the prompts: how many pages are
    // turned (by a plain key or an arrow) before Esc. A few are enough to
    // reach every way through the pages, and keep each run short.
    const uint8_t keys = size > 0 ? data[0] : 0;
    if (size > 0) {
        ++data;
        --size;
    }
    {
        std::ofstream doc(diskDirectory + "/FUZZ.DOC", std::ios::binary | std::ios::trunc);
        doc.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    Tessarin.DiskDirectory = "A:\\";
    ResetScreenWindow();
    const std::string before = Screen();

    ClearKeyboard();
    const int turns = keys % 4;
    for (int i = 0; i < turns; ++i)
        PushKey((keys & 0x80) && (i & 1) ? ExtendedKeyWord(ScanDown)
                                         : KeyWordForCharacter(KeySpace));
    PushKey(KeyWordForCharacter(KeyEsc));
    DocumentViewer("A:\\FUZZ.DOC");
    if (Screen() != before) std::abort();

    printed.clear();
    DocumentPrinter("A:\\FUZZ.DOC");
    if (printed.size() < 5 || printed.back() != '\f' || printed.compare(0, 4, "\r\n\r\n") != 0)
        std::abort();
    // The document is read once: every printed line is at most its own
    // bytes and a CR LF, every line but the last took a line end of the
    // file, and each page adds a form feed and two empty lines.
    if (printed.size() > 8 + 3 * (size + 1)) std::abort();
    // Page by page: two empty lines first, at most 62 line ends; a form
    // feed of the document's own goes to the printer as it is.
    const bool ownFormFeeds = std::memchr(data, '\f', size) != nullptr;
    std::size_t start = 0;
    while (!ownFormFeeds && start < printed.size()) {
        const std::size_t end = printed.find('\f', start);
        const std::string page = printed.substr(start, end - start);
        if (page.compare(0, 4, "\r\n\r\n") != 0) std::abort();
        std::size_t lineEnds = 0;
        for (std::size_t at = page.find("\r\n"); at != std::string::npos;
             at = page.find("\r\n", at + 2))
            ++lineEnds;
        if (lineEnds > 62) std::abort();
        start = end + 1;
    }
    if (Screen() != before) std::abort();
    ClearKeyboard();
    return 0;
}
