// Lines and fills: the pen, lines, rectangles, bars and clearing the view.
#include "platform/video/graphics.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/base/wrap16.h"
#include "platform/video/inner/graphics_state.h"

// A line in screen coordinates. It is always stepped from the same end,
// whichever end the caller named first: from the smaller x when it is
// wider than tall, else from the smaller y. A half-way error keeps the
// minor coordinate. So a line and its reverse cover the same pixels, and
// the clip box only decides which of them are shown, never which are on
// the line. Returns the pixels drawn.
int RasterLine(Machine& m, int x1, int y1, int x2, int y2, uint8_t colour) {
    const Box& clip = graphics.clipBox;
    const int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
    const bool wide = dx >= dy;
    if (wide ? x1 > x2 : y1 > y2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const int left = std::min(x1, x2), right = std::max(x1, x2);
    const int top = std::min(y1, y2), bottom = std::max(y1, y2);
    if (right < clip.left || left > clip.right || bottom < clip.top || top > clip.bottom) return 0;
    const bool whole =
        left >= clip.left && right <= clip.right && top >= clip.top && bottom <= clip.bottom;

    const int major = wide ? dx : dy, minor = wide ? dy : dx;
    const int minorStep = wide ? (y2 >= y1 ? 1 : -1) : (x2 >= x1 ? 1 : -1);
    int x = x1, y = y1;
    int error = 2 * minor - major;
    int drawn = 0;
    for (int i = 0; i <= major; ++i) {
        if (whole || Inside(clip, x, y)) {
            m.frame[y][x] = colour;
            ++drawn;
        }
        if (error > 0) {
            if (wide)
                y += minorStep;
            else
                x += minorStep;
            error -= 2 * major;
        }
        error += 2 * minor;
        if (wide)
            ++x;
        else
            ++y;
    }
    return drawn;
}

namespace {

void Line(Machine& m, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    const int drawn =
        RasterLine(m, ScreenX(x1), ScreenY(y1), ScreenX(x2), ScreenY(y2), graphics.drawColour);
    Charge(cost.lineSetUp + cost.linePixel * static_cast<uint64_t>(drawn));
}

// Fills a box of screen coordinates, held to the clip box.
void Fill(Machine& m, Box b, uint8_t colour) {
    const Box& clip = graphics.clipBox;
    b.left = std::max(b.left, clip.left);
    b.top = std::max(b.top, clip.top);
    b.right = std::min(b.right, clip.right);
    b.bottom = std::min(b.bottom, clip.bottom);
    Charge(cost.fillSetUp);
    if (b.left > b.right || b.top > b.bottom) return;
    DropGraphicsText(m.graphicsText, b.left, b.top, b.right, b.bottom);
    const int width = b.right - b.left + 1;
    for (int y = b.top; y <= b.bottom; ++y)
        std::memset(&m.frame[y][b.left], colour, width);
    Charge(cost.fillPixel * static_cast<uint64_t>(width) * (b.bottom - b.top + 1));
}

} // namespace

void MovePen(int16_t x, int16_t y) {
    graphics.penX = x;
    graphics.penY = y;
}

void DrawLineTo(int16_t x, int16_t y) {
    if (Machine* m = Screen()) Line(*m, graphics.penX, graphics.penY, x, y);
    MovePen(x, y);
}

void DrawLineBy(int16_t dx, int16_t dy) {
    DrawLineTo(Wrap16(graphics.penX + dx), Wrap16(graphics.penY + dy));
}

void DrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    if (Machine* m = Screen()) Line(*m, x1, y1, x2, y2);
}

void DrawRectangle(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    Machine* m = Screen();
    if (m == nullptr) return;
    Line(*m, x1, y1, x2, y1);
    Line(*m, x2, y1, x2, y2);
    Line(*m, x2, y2, x1, y2);
    Line(*m, x1, y2, x1, y1);
}

LineBatch::LineBatch() {
    Machine* m = Screen();
    if (m == nullptr) return;
    frame_ = reinterpret_cast<FramePixel*>(&m->frame[0][0]);
    originX_ = graphics.view.left;
    originY_ = graphics.view.top;
    left_ = graphics.clipBox.left;
    top_ = graphics.clipBox.top;
    right_ = graphics.clipBox.right;
    bottom_ = graphics.clipBox.bottom;
    colour_ = static_cast<FramePixel>(graphics.drawColour);
}

void LineBatch::Slanted(int x1, int y1, int x2, int y2) {
    Machine& m = *graphics.machine;
    pixels_ += static_cast<uint32_t>(RasterLine(m, x1, y1, x2, y2, static_cast<uint8_t>(colour_)));
}

void LineBatch::Charge() {
    if (lines_ == 0) return;
    ::Charge(cost.lineSetUp * lines_ + cost.linePixel * static_cast<uint64_t>(pixels_));
    lines_ = 0;
    pixels_ = 0;
}

void SetBarFill(uint16_t pattern, uint16_t n) {
    // Only the empty and the solid fill are built in; asking for a pattern
    // we do not have is refused rather than drawn as something else.
    if (pattern > 1) {
        graphics.error = GraphicsFailed;
        return;
    }
    graphics.fillPattern = pattern;
    graphics.fillColour = ColourNumber(n);
}

void FillBar(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    Machine* m = Screen();
    if (m == nullptr) return;
    // The empty fill paints with colour 0, the background.
    const uint8_t colour = graphics.fillPattern == 0 ? 0 : graphics.fillColour;
    Fill(*m, Normalised(ScreenX(x1), ScreenY(y1), ScreenX(x2), ScreenY(y2)), colour);
}

void ClearViewArea() {
    Machine* m = Screen();
    if (m == nullptr) return;
    const Box clipBox = graphics.clipBox;
    graphics.clipBox = graphics.view;
    Fill(*m, graphics.view, 0);
    graphics.clipBox = clipBox;
    MovePen(0, 0);
}
