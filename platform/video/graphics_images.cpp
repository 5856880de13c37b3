// Images: a box of the screen saved into a buffer and drawn back.
#include "platform/video/graphics.h"

#include <algorithm>
#include <cstring>

#include "platform/video/inner/graphics_state.h"

namespace {

// Image buffers: four 16-bit words, then one colour number per pixel, row
// by row. Only the part of the box on the screen is kept; the words say
// where it lies in the box (x, y) and how big it is (width, height).
constexpr uint32_t ImageHeaderBytes = 8;

struct ImageHeader {
    uint16_t offsetX, offsetY, width, height;
};

// The on-screen part of a view-relative box, and its place in the box.
ImageHeader ImagePart(int16_t x1, int16_t y1, int16_t x2, int16_t y2, Box& part) {
    const Box box = Normalised(ScreenX(x1), ScreenY(y1), ScreenX(x2), ScreenY(y2));
    part = {std::max(box.left, 0), std::max(box.top, 0), std::min(box.right, GraphicsWidth - 1),
            std::min(box.bottom, GraphicsHeight - 1)};
    if (part.left > part.right || part.top > part.bottom) return {0, 0, 0, 0};
    return {static_cast<uint16_t>(part.left - box.left), static_cast<uint16_t>(part.top - box.top),
            static_cast<uint16_t>(part.right - part.left + 1),
            static_cast<uint16_t>(part.bottom - part.top + 1)};
}

void PutWord(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

uint16_t GetWord(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

} // namespace

uint32_t ImageSize(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    // From the box's size alone, not from where the view puts it: a buffer
    // sized under one view must still hold what a save under another keeps,
    // and the part kept is never larger than the box nor than the screen.
    const Box box = Normalised(x1, y1, x2, y2);
    const uint32_t width = std::min(box.right - box.left + 1, GraphicsWidth);
    const uint32_t height = std::min(box.bottom - box.top + 1, GraphicsHeight);
    return ImageHeaderBytes + width * height;
}

void SaveImage(int16_t x1, int16_t y1, int16_t x2, int16_t y2, void* buffer) {
    Machine* m = Screen();
    if (m == nullptr || buffer == nullptr) return;
    Box part;
    const ImageHeader h = ImagePart(x1, y1, x2, y2, part);
    uint8_t* out = static_cast<uint8_t*>(buffer);
    PutWord(out, h.offsetX);
    PutWord(out + 2, h.offsetY);
    PutWord(out + 4, h.width);
    PutWord(out + 6, h.height);
    out += ImageHeaderBytes;
    for (int y = 0; y < h.height; ++y, out += h.width)
        std::memcpy(out, &m->frame[part.top + y][part.left], h.width);
    Charge(cost.imageSetUp + cost.imagePixel * static_cast<uint64_t>(h.width) * h.height);
}

void DrawImage(int16_t x, int16_t y, const void* buffer, uint16_t mode) {
    Machine* m = Screen();
    if (m == nullptr || buffer == nullptr) return;
    const uint8_t* in = static_cast<const uint8_t*>(buffer);
    const ImageHeader h = {GetWord(in), GetWord(in + 2), GetWord(in + 4), GetWord(in + 6)};
    in += ImageHeaderBytes;
    const int left = ScreenX(x) + h.offsetX, top = ScreenY(y) + h.offsetY;
    const Box& clip = graphics.clipBox;
    DropGraphicsText(m->graphicsText, std::max(left, clip.left), std::max(top, clip.top),
                     std::min(left + h.width - 1, clip.right),
                     std::min(top + h.height - 1, clip.bottom));
    for (int row = 0; row < h.height; ++row) {
        const int sy = top + row;
        if (sy < clip.top || sy > clip.bottom) continue;
        for (int col = 0; col < h.width; ++col) {
            const int sx = left + col;
            if (sx < clip.left || sx > clip.right) continue;
            const uint8_t p = in[row * h.width + col] & 15;
            uint8_t& q = m->frame[sy][sx];
            switch (mode) {
            case 1:
                q = (q ^ p) & 15;
                break; // exclusive or
            case 2:
                q = (q | p) & 15;
                break; // or
            case 3:
                q = q & p;
                break; // and
            case 4:
                q = ~p & 15;
                break; // inverted copy
            default:
                q = p;
                break; // copy
            }
        }
    }
    Charge(cost.imageSetUp + cost.imagePixel * static_cast<uint64_t>(h.width) * h.height);
}
