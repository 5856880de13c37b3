// LPT1 in the page: each printed document is collected and, when the
// program closes the printer (or ends), handed to the page's script as one
// download, a UTF-8 text converted from code page 437 with its form feeds.
#include <emscripten.h>

#include <string>

#include "platform/base/codepage437.h"
#include "platform/dos/dos.h"
#include "platform/dos/printer.h"
#include "platform/machine/machine.h"

namespace {

std::string document;

EM_JS(void, HandDocumentToPage, (const char* text), {
    if (Module.vpcPrinted) Module.vpcPrinted(UTF8ToString(text));
});

} // namespace

std::string PrintableUtf8(std::string_view cp437) {
    std::string out;
    for (const char c : cp437) {
        const auto byte = static_cast<uint8_t>(c);
        // Line ends, tabs and form feeds stay what they are; every other
        // byte is the character the printer's code page gives it.
        if (byte == '\r' || byte == '\n' || byte == '\t' || byte == '\f')
            out += c;
        else
            AppendUtf8(out, UnicodeOfCp437(byte));
    }
    return out;
}

uint8_t PrinterPortStatus() {
    return TheMachine().printerStatus;
}

void PrinterWrite(std::string_view text) {
    document += text;
}

void PrinterWriteChar(char c) {
    document += c;
}

void PrinterWriteLine(std::string_view text) {
    document += text;
    document += "\r\n";
}

void ClosePrinter() {
    if (document.empty()) return;
    HandDocumentToPage(PrintableUtf8(document).c_str());
    document.clear();
}
