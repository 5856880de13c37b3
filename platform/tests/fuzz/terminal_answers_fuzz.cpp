// Whatever a terminal answers, read in whatever pieces, the answer parser
// ends, keeps no more than it was given, and gives sizes a picture can use.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/display/terminal/inner/detect.h"
#include "platform/display/terminal/inner/pixels.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TerminalAnswers answers;
    std::string pending, typed;
    // A byte 1 cuts the input into reads there.
    std::size_t from = 0;
    for (std::size_t i = 0; i <= size; ++i) {
        if (i < size && data[i] != 1) continue;
        ParseTerminalAnswers(std::string_view(reinterpret_cast<const char*>(data) + from, i - from),
                             answers, pending, typed);
        from = i + 1;
    }
    if (typed.size() + pending.size() > size) std::abort();
    int cellWidth = 0, cellHeight = 0;
    CellSizeOf(answers, TerminalSize{80, 25, 0, 0}, cellWidth, cellHeight);
    if (cellWidth < 0 || cellHeight < 0) std::abort();
    const PixelLayout l = PixelLayoutFor(PictureKind::Sixel, 80, 25, cellWidth, cellHeight);
    if (l.width <= 0 || l.height <= 0 || l.left < 0 || l.top < 0) std::abort();
    if (l.width > 80 * LargestCellWidth || l.height > 25 * LargestCellHeight) std::abort();
    return 0;
}
