// LPT1 in the page: whatever the printer setting names, each printed
// document is collected and, at the stream's close (the document's end or
// the program's), handed to the page's script as one download, a UTF-8
// text converted from code page 437 with its form feeds kept.
#include <emscripten.h>

#include <string>

#include "platform/dos/inner/printer_backends.h"
#include "platform/dos/printer.h"

namespace {

std::string document;

EM_JS(void, HandDocumentToPage, (const char* text, std::size_t length), {
    if (Module.vpcPrinted)
        Module.vpcPrinted(new TextDecoder().decode(HEAPU8.subarray(text, text + length)));
});

bool DownloadReady(const char*) {
    return true;
}

bool OpenDownload(const char*) {
    document.clear();
    return true;
}

bool WriteDownload(const char* bytes, std::size_t count) {
    document.append(bytes, count);
    return true;
}

bool CloseDownload() {
    if (!document.empty()) {
        const std::string text = PrintableUtf8(document);
        HandDocumentToPage(text.data(), text.size());
    }
    document.clear();
    return true;
}

const PrinterBackend download{"download", DownloadReady, OpenDownload, WriteDownload,
                              CloseDownload};

} // namespace

// Every printer the setting could name is the download here.
const PrinterBackend& FilePrinter() {
    return download;
}
const PrinterBackend& ParallelPrinter() {
    return download;
}
const PrinterBackend& CupsPrinter() {
    return download;
}
const PrinterBackend& SilentSpooler() {
    return download;
}
bool IsParallelPrinter(const char*) {
    return false;
}
bool IsCupsSetting(const char*) {
    return false;
}
CupsDefault CupsDefaultDestination() {
    return CupsDefault::Present;
}
void DropAskedPipe() {}
