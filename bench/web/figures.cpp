// Frostlin's default figure grown start to finish, unthrottled, in a module
// built as the page's is: the figure frostbench's BM_DefaultFigure grows
// natively, so the two rates compare. Prints "figures per second N".
#include <emscripten.h>

#include <cstdio>
#include <string>

#include "frostlin/flow.h"
#include "frostlin/frostlin.h"
#include "frostlin/growth.h"
#include "platform/host/settings.h"
#include "platform/machine/machine.h"
#include "platform/video/graphics.h"

int main() {
    Settings asked;
    std::string error;
    if (!LoadSettings(asked, error)) {
        std::printf("%s\n", error.c_str());
        return 2;
    }
    asked.machine.speedMax = true;
    CreateMachine(asked.machine);
    Frostlin = FrostlinState{};
    SetDefaultSettings(Frostlin.settings);
    RegisterGraphicsDriver();
    RegisterSmallFont();
    OpenFigureScreen();
    const double start = emscripten_get_now();
    int figures = 0;
    while (emscripten_get_now() - start < 5000) {
        NewFigure();
        while (Frostlin.figure.TipCount != Frostlin.settings.BranchLimit)
            GrowGeneration();
        FinishFigure();
        ReleaseFigure();
        ++figures;
    }
    std::printf("figures per second %.3f\n", figures * 1000 / (emscripten_get_now() - start));
    return 0;
}
