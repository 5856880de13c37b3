// The 640x350 16-colour graphics surface on the machine's frame buffer.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "platform/base/shortstring.h"
#include "platform/machine/memory.h"

struct PaletteRecord {
    uint8_t count;
    uint8_t colours[16]; // hardware colours 0..63
};

// Error codes GraphicsError reports (0 none).
constexpr int16_t GraphicsOk = 0;
constexpr int16_t GraphicsNotInitialised = -1;
constexpr int16_t GraphicsNotDetected = -2;
constexpr int16_t GraphicsInvalidDriver = -4;
constexpr int16_t GraphicsInvalidMode = -10;
constexpr int16_t GraphicsFailed = -11;
constexpr int16_t GraphicsInvalidFont = -13;

constexpr int16_t DetectDriver = 0;
constexpr int16_t EgaDriver = 3;
constexpr int16_t EgaHighMode = 1;

constexpr int16_t DefaultFont = 0;
constexpr int16_t SmallFont = 2;

int16_t RegisterGraphicsDriver();
int16_t RegisterSmallFont();
// driver 3 mode 1 = 640x350x16; driver 0 detects and writes both back.
// On failure GraphicsError says why and the machine stays in text mode.
void OpenGraphics(int16_t& driver, int16_t& mode);
int16_t GraphicsError(); // reading clears it
void ReturnToTextMode(); // the text mode in force before, blank

void DefaultPalette(PaletteRecord& palette);
void SetPalette(const PaletteRecord& palette);
void SetBackgroundColor(uint16_t n);
uint16_t BackgroundColor();
void SetDrawColor(uint16_t n);
uint16_t DrawColor();

// PlotPixel's own path, inline: the pictures are made pixel by pixel, and a
// call into the library for every pixel would cost several times the pixel
// itself. Only graphics.cpp changes it; while no screen is open, or when the
// clock is due its charge, pixelsUntilCharge is 0 and the pixel takes the
// library's full path. With the governor off nothing is counted at all.
//
// The path writes the frame buffer's bytes as a type of their own: a store
// of one cannot change the path's fields, so a run of pixels reads them once
// instead of after every store. Everyone else reads the same bytes as ever.
enum class FramePixel : uint8_t {};
struct PixelPath {
    // The frame's first byte while nothing but the screen's edges holds a
    // pixel back: the view and the clip box are the whole screen and the
    // governor is off. The common case then costs one load and two compares.
    FramePixel* wholeScreen = nullptr;
    FramePixel* origin = nullptr; // the frame byte of the view's (0, 0)
    // The clip box in view coordinates, in one word so that a pixel loads it
    // once: left and top (signed), then width and height less one, 16 bits each.
    uint64_t clip = 0;
    // UnpacedPixels while the governor is off: nothing is counted then.
    uint32_t pixelsUntilCharge = 0;
};
constexpr uint32_t UnpacedPixels = 0xFFFFFFFF;
extern PixelPath ThePixelPath;
void PlotPixelFully(int16_t x, int16_t y, uint16_t n);

inline void PlotPixel(int16_t x, int16_t y, uint16_t n) {
    PixelPath& p = ThePixelPath;
    if (FramePixel* const screen = p.wholeScreen) {
        // One branch for both edges: most pixels are on the screen.
        if ((static_cast<uint16_t>(x) < GraphicsWidth) &
            (static_cast<uint16_t>(y) < GraphicsHeight))
            screen[y * GraphicsWidth + x] = static_cast<FramePixel>(n & 15);
        return;
    }
    const uint32_t budget = p.pixelsUntilCharge;
    if (budget == 0) return PlotPixelFully(x, y, n);
    if (budget != UnpacedPixels) p.pixelsUntilCharge = budget - 1;
    const uint64_t c = p.clip;
    const int32_t left = static_cast<int16_t>(c), top = static_cast<int16_t>(c >> 16);
    const uint32_t width = static_cast<uint16_t>(c >> 32), height = static_cast<uint16_t>(c >> 48);
    if (static_cast<uint32_t>(x - left) <= width && static_cast<uint32_t>(y - top) <= height)
        p.origin[y * GraphicsWidth + x] = static_cast<FramePixel>(n & 15);
}

void MovePen(int16_t x, int16_t y);
void DrawLineTo(int16_t x, int16_t y);
void DrawLineBy(int16_t dx, int16_t dy);
void DrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void DrawRectangle(int16_t x1, int16_t y1, int16_t x2, int16_t y2);

// Many short lines in the draw colour, as a figure's generation draws them.
// The screen, the view, the clip box and the colour are looked up once when
// the batch starts; a line straight across or down is filled here, inline,
// and any other goes the way DrawLine's does. The clock is charged for a
// run of lines at a time and at the end, the same in total as line by line.
// Nothing else may draw or move the view while a batch is open.
class LineBatch {
  public:
    LineBatch();
    ~LineBatch() { Charge(); }
    LineBatch(const LineBatch&) = delete;
    LineBatch& operator=(const LineBatch&) = delete;

    // As DrawLine, in view coordinates; the pen does not move. Forced into
    // the caller's loop, where the batch's fields stay in registers.
    [[gnu::always_inline]] void Line(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
        if (frame_ == nullptr) return;
        const int sx1 = originX_ + x1, sy1 = originY_ + y1;
        const int sx2 = originX_ + x2, sy2 = originY_ + y2;
        const bool across = sy1 == sy2;
        if (across || sx1 == sx2) {
            // Across and down are one loop with a stride of their own: the
            // tips of a figure head every way, so a branch on the direction
            // would be guessed wrong half the time.
            const int from = across ? std::min(sx1, sx2) : std::min(sy1, sy2);
            const int to = across ? std::max(sx1, sx2) : std::max(sy1, sy2);
            const int at = across ? sy1 : sx1;
            const int first = std::max(from, across ? left_ : top_);
            const int last = std::min(to, across ? right_ : bottom_);
            const bool shown = at >= (across ? top_ : left_) && at <= (across ? bottom_ : right_);
            if (shown && first <= last) {
                const int stride = across ? 1 : GraphicsWidth;
                FramePixel* pixel =
                    frame_ + (across ? at * GraphicsWidth + first : first * GraphicsWidth + at);
                for (int i = first; i <= last; ++i, pixel += stride)
                    *pixel = colour_;
                pixels_ += static_cast<uint32_t>(last - first + 1);
            }
        } else {
            Slanted(sx1, sy1, sx2, sy2);
        }
        if (++lines_ == LinesPerCharge) Charge();
    }

  private:
    static constexpr uint32_t LinesPerCharge = 32;
    void Slanted(int x1, int y1, int x2, int y2);
    void Charge();

    FramePixel* frame_ = nullptr; // nullptr while no screen is open
    int originX_ = 0, originY_ = 0;
    int left_ = 0, top_ = 0, right_ = -1, bottom_ = -1; // the clip box
    FramePixel colour_{};
    uint32_t lines_ = 0, pixels_ = 0; // not yet charged
};
void SetBarFill(uint16_t pattern, uint16_t n); // pattern 1 = solid
void FillBar(int16_t x1, int16_t y1, int16_t x2, int16_t y2);

void SetViewArea(int16_t x1, int16_t y1, int16_t x2, int16_t y2, bool clip);
void ClearViewArea();

// Bytes a SaveImage of the box needs.
uint32_t ImageSize(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void SaveImage(int16_t x1, int16_t y1, int16_t x2, int16_t y2, void* buffer);
void DrawImage(int16_t x, int16_t y, const void* buffer, uint16_t mode); // mode 0 = copy

// font 0 = 8x8 bitmap, 2 = small stroked; direction 0 = horizontal.
void SelectFont(int16_t font, int16_t direction, int16_t size);
// h 0 left, 1 centre, 2 right; v 0 bottom, 1 centre, 2 top.
void SetTextAlign(int16_t h, int16_t v);
// The pixel size of the box DrawText anchors, in the current font and size.
uint16_t TextWidth(std::string_view text);
uint16_t TextHeight(std::string_view text);
void DrawText(int16_t x, int16_t y, std::string_view text);
template <std::size_t N> void DrawText(int16_t x, int16_t y, const ShortString<N>& text) {
    DrawText(x, y, text.View());
}
