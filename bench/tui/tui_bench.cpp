// What the kit's screen work costs on an unthrottled machine: a row written
// straight into screen memory, a full-screen save and restore, a pull-down
// opened and closed from its recorded image, and a field filled through the
// line editor's one-BIOS-call-per-cell redraw.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/base/keys.h"
#include "platform/machine/keyboard.h"
#include "testkit/testing.h"
#include "tui/lineeditor.h"
#include "tui/menubar.h"
#include "tui/screen.h"
#include "tui/window.h"

namespace {

void KitMachine() {
    StartTestMachine();
    Kit = KitSettings{};
    ResetScreenWindow();
}

void WriteStringAtRow(benchmark::State& state) {
    KitMachine();
    const String255 row(std::string(80, 'x'));
    for (auto _ : state)
        WriteStringAt(row, 1, 12, 0x1E);
    state.SetItemsProcessed(state.iterations() * 80);
}
BENCHMARK(WriteStringAtRow);

void SaveAndRestoreWholeScreen(benchmark::State& state) {
    KitMachine();
    std::vector<ScreenCell> buffer(80 * 25);
    for (auto _ : state) {
        SaveArea(buffer, 1, 1, 80, 25);
        RestoreArea(buffer, 1, 1, 80, 25);
    }
    state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(SaveAndRestoreWholeScreen);

// The File menu of a bar like Vortle's: open it, leave it with Esc.
void OpenAndCloseAPullDown(benchmark::State& state) {
    KitMachine();
    static MenuBar bar;
    InitMenuBar(14, 2, 14, 1, 15, bar);
    int16_t number = 0;
    AddMenu("File", 5, number, bar);
    const char* labels[] = {"AutoCycle",   "GO!",         "List Set Ups",
                            "Save Set Up", "Load Set Up", "QUIT"};
    for (int16_t i = 0; i < 6; ++i)
        AddBarItem(number, labels[i], static_cast<int16_t>(101 + i), bar);
    BuildMenuBar(bar);
    ResetScreenWindow();
    ShowMenuBar(bar);
    for (auto _ : state) {
        PushKey(ExtendedKeyWord(ScanDown));
        PushKey(KeyWordForCharacter(KeyEsc));
        benchmark::DoNotOptimize(RunMenuBar(bar));
    }
}
BENCHMARK(OpenAndCloseAPullDown);

// 41 characters typed into an empty field, each insert redrawing to the end.
void TypeAFullField(benchmark::State& state) {
    KitMachine();
    for (auto _ : state) {
        ShortString<41> text;
        for (int i = 0; i < 41; ++i)
            PushKey(KeyWordForCharacter('a'));
        PushKey(KeyWordForCharacter(KeyEnter));
        EditLine(text, 10, 5, 0x1E, 41, 1, KeyEsc, true, 'X');
        benchmark::DoNotOptimize(text.length);
    }
}
BENCHMARK(TypeAFullField);

} // namespace

BENCHMARK_MAIN();
