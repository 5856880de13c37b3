// gfxbench: the graphics surface's speed with the governor off, measured in
// one run against the plain memory-write limit of the same machine (a loop
// storing one byte per pixel into a 640x350 array), so the ratios say what
// the surface's own bookkeeping costs.
//
// With "paced" it measures the same operations at the default speed
// instead, the pace a picture builds at as the user sees it.
//
//   gfxbench [SECONDS_PER_MEASUREMENT] [paced]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "platform/machine/machine.h"
#include "platform/video/graphics.h"
#include "testkit/testing.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsEach = 0.5;

// Runs round after round of work until the time is up; returns items per second.
double Rate(const std::function<uint64_t()>& round) {
    uint64_t items = 0;
    const auto start = Clock::now();
    double elapsed = 0;
    do {
        items += round();
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    } while (elapsed < secondsEach);
    return static_cast<double>(items) / elapsed;
}

uint8_t plain[GraphicsHeight][GraphicsWidth];

// One store per pixel, kept from being merged into wider stores so it is
// the same work a pixel write asks for. The array is handed to the empty
// statement, so the stores count as seen: a compiler that saw the array
// never read would drop every one of them and time an empty loop.
uint64_t PlainRound() {
    static uint8_t round = 0;
    const uint8_t colour = ++round;
    for (int y = 0; y < GraphicsHeight; ++y)
        for (int x = 0; x < GraphicsWidth; ++x) {
            plain[y][x] = static_cast<uint8_t>(colour + x) & 15;
            asm volatile("" : : "r"(plain) : "memory");
        }
    return static_cast<uint64_t>(GraphicsWidth) * GraphicsHeight;
}

uint64_t PlotRound() {
    static uint16_t round = 0;
    const uint16_t colour = ++round;
    for (int16_t y = 0; y < GraphicsHeight; ++y)
        for (int16_t x = 0; x < GraphicsWidth; ++x)
            PlotPixel(x, y, colour + x);
    return static_cast<uint64_t>(GraphicsWidth) * GraphicsHeight;
}

// Short lines of 2 to 8 pixels in every direction, as the crystal growth
// draws them; counted in pixels.
uint64_t ShortLineRound() {
    uint64_t pixels = 0;
    for (int16_t y = 10; y < GraphicsHeight - 10; y += 3)
        for (int16_t x = 10; x < GraphicsWidth - 10; x += 5) {
            const int16_t length = static_cast<int16_t>(1 + (x + y) % 7); // 2..8 pixels
            const int16_t dx = (x / 5) % 3 - 1, dy = (y / 3) % 3 - 1;
            const int16_t ex = static_cast<int16_t>(dx == 0 && dy == 0 ? length : dx * length);
            const int16_t ey = static_cast<int16_t>(dy * length);
            DrawLine(x, y, static_cast<int16_t>(x + ex), static_cast<int16_t>(y + ey));
            pixels += static_cast<uint64_t>(length) + 1;
        }
    return pixels;
}

uint64_t ClearRound() {
    ClearViewArea();
    return 1;
}

bool paced = false;

} // namespace

int main(int argc, char** argv) {
    if (argc > 1) secondsEach = std::atof(argv[1]);
    if (!(secondsEach > 0)) secondsEach = 0.5;
    paced = argc > 2 && std::string(argv[2]) == "paced";
    setenv("VPC_DISPLAY", "headless", 1);
    StartTestMachine([](MachineSettings& s) {
        s.speedMax = !paced;
        s.speed = 1;
    });
    int16_t driver = DetectDriver, mode = 0;
    OpenGraphics(driver, mode);
    if (GraphicsError() != GraphicsOk) {
        std::fprintf(stderr, "gfxbench: the graphics screen did not open\n");
        return 1;
    }
    if (paced) {
        // A period EGA PC's pace: what the governor lets through at speed 1.
        std::printf("at the default speed\n");
        std::printf("PlotPixel               %12.0f /s\n", Rate(PlotRound));
        std::printf("DrawLine, 2..8 px       %12.0f px/s\n", Rate(ShortLineRound));
        std::printf("ClearViewArea (screen)  %12.1f /s\n", Rate(ClearRound));
        return 0;
    }

    const double limit = Rate(PlainRound);
    const double plot = Rate(PlotRound);
    const double lines = Rate(ShortLineRound);
    const double clears = Rate(ClearRound);
    const double screenBytes = static_cast<double>(GraphicsWidth) * GraphicsHeight;

    std::printf("unthrottled, against plain byte stores into a 640x350 array\n");
    std::printf("plain byte stores       %12.0f /s\n", limit);
    std::printf("PlotPixel               %12.0f /s   takes %.2fx a plain store\n", plot,
                limit / plot);
    std::printf("DrawLine, 2..8 px       %12.0f px/s takes %.2fx a plain store per pixel\n", lines,
                limit / lines);
    std::printf("ClearViewArea (screen)  %12.0f /s   takes %.2fx a plain store per pixel\n", clears,
                limit / (clears * screenBytes));
    return 0;
}
