#include "tessarin/documents.h"

#include "platform/dos/dos.h"
#include "platform/machine/keyboard.h"
#include "platform/video/console.h"
#include "tessarin/programs.h"
#include "tessarin/tessarin.h"
#include "tui/fields.h"
#include "tui/screen.h"
#include "tui/window.h"

namespace {

constexpr int PageLines = 21;
constexpr std::size_t ShownColumns = 76;
constexpr int PrintedPageLines = 60;
constexpr char FormFeed = 12;

// A document that has been found may still fail to read (a bad sector, a
// file gone away), and a printer may stop half way: Tessarin reports either
// and goes back to its menu instead of ending. So the file and printer work
// runs with checking off (UncheckedIo), and every step looks at the outcome.

ShortString<70> DocumentPath(const ShortString<8>& name) {
    ShortString<70> path = Tessarin.DiskDirectory;
    path.Append(name.View());
    path.Append(".DOC");
    return path;
}

} // namespace

void ShowDocument(const ShortString<8>& name) {
    const ShortString<70> path = DocumentPath(name);
    if (FileExists(path.View()))
        DocumentViewer(path);
    else
        ShowMessage("SORRY Can't find file: ", path.View());
}

void PrintDocument(const ShortString<8>& name) {
    const ShortString<70> path = DocumentPath(name);
    if (FileExists(path.View()))
        DocumentPrinter(path);
    else
        ShowMessage("SORRY Can't find file: ", path.View());
}

void DocumentViewer(const ShortString<70>& path) {
    UncheckedIo io;
    TextFile file;
    OpenTextFile(file, path.View());
    if (io.Failed()) {
        ShowMessage("SORRY Can't read file: ", path.View());
        return;
    }
    PopupWindow window{};
    bool ok = false;
    OpenWindow(1, 2, 80, 24, NoFrame, 1, 6, 14, ok, window);
    if (!ok) {
        CloseTextFile(file);
        return;
    }
    uint8_t lastKey = 65;
    bool ended = false;
    SetTextBackground(7);
    do {
        int count = 0;
        SetTextColor(1);
        ClearWindow();
        do {
            String255 line = ReadTextLine(file);
            ended = TextFileEnded(file);
            if (io.Failed()) break;
            line.Truncate(ShownColumns);
            WriteText(line);
            // A line of full width has moved the cursor on by itself.
            if (line.Length() < ShownColumns) WriteLine();
            ++count;
        } while (count < PageLines && !ended);
        if (io.Failed()) break;
        MoveCursor(22, 22);
        SetTextColor(4);
        WriteText("-> Hit Any Key - <ESC> Quits <-");
        lastKey = ReadKey();
        if (lastKey == 0) lastKey = ReadKey();
    } while (!ended && lastKey != 27);
    HideWindow(window);
    FreeWindow(window);
    CloseTextFile(file);
    if (io.Failed()) ShowMessage("SORRY Can't read file: ", path.View());
}

void DocumentPrinter(const ShortString<70>& path) {
    UncheckedIo io;
    TextFile file;
    OpenTextFile(file, path.View());
    if (io.Failed()) {
        ShowMessage("SORRY Can't read file: ", path.View());
        return;
    }
    bool readFailed = false, printFailed = false;
    // Asked once, before the first line: nothing is asked while printing.
    if (PrinterReady()) {
        PopupWindow window{};
        bool ok = false;
        OpenWindow(31, 12, 18, 3, NoFrame, 1, 6, 14, ok, window);
        if (ok) {
            SetTextBackground(7);
            ClearWindow();
            SetTextColor(129);
            WriteText(" Printing...");
        }
        PrinterWriteLine();
        PrinterWriteLine();
        printFailed = io.Failed();
        int count = 0;
        while (!printFailed) {
            const String255 line = ReadTextLine(file);
            const bool ended = TextFileEnded(file);
            if ((readFailed = io.Failed())) break;
            PrinterWriteLine(line.View());
            if (++count == PrintedPageLines) {
                PrinterWriteChar(FormFeed);
                PrinterWriteLine();
                PrinterWriteLine();
                count = 0;
            }
            if ((printFailed = io.Failed())) break;
            if (ended) {
                PrinterWriteChar(FormFeed);
                printFailed = io.Failed();
                break;
            }
        }
        // One document is one job for a spooler.
        ClosePrinter();
        printFailed = printFailed || io.Failed();
        if (ok) {
            HideWindow(window);
            FreeWindow(window);
        }
    } else {
        ShowMessage("SORRY Printer doesn't answer (LPT1:)");
    }
    CloseTextFile(file);
    if (readFailed)
        ShowMessage("SORRY Can't read file: ", path.View());
    else if (printFailed)
        ShowMessage("SORRY Printer stopped answering (LPT1:)");
}
