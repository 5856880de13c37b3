#include "platform/display/screenshot.h"

#include <png.h>

#include <cerrno>
#include <cstring>

#include "platform/base/adapter_look.h"
#include "platform/fonts/font8x14.h"

namespace {

void RenderText(const Machine& m, std::vector<uint32_t>& pixels) {
    const uint8_t* page = VisibleTextPage(m);
    const bool mono = m.displayMode == MonoTextMode;
    // Text colours are the adapter's sixteen: a text mode always starts
    // from the standard palette.
    for (int row = 0; row < ScreenRows; ++row)
        for (int column = 0; column < ScreenColumns; ++column) {
            const uint8_t* cell = page + (row * ScreenColumns + column) * 2;
            const uint8_t attribute = cell[1];
            uint32_t ink, paper;
            bool underline = false;
            if (mono) {
                const MonoLook look = MonoLookOfAttribute(attribute);
                ink = TextColourRgb(look.ink);
                paper = TextColourRgb(look.paper);
                underline = look.underline;
            } else {
                ink = TextColourRgb(attribute & 15);
                paper = TextColourRgb((attribute >> 4) & 7);
            }
            const uint8_t* glyph = Font8x14[cell[0]];
            for (int y = 0; y < Font8x14Rows; ++y) {
                const uint8_t bits = (underline && y == Font8x14Rows - 1) ? 0xFF : glyph[y];
                uint32_t* out = &pixels[(row * Font8x14Rows + y) * GraphicsWidth + column * 8];
                for (int x = 0; x < 8; ++x)
                    out[x] = (bits & (0x80 >> x)) ? ink : paper;
            }
        }
}

void RenderGraphics(const Machine& m, std::vector<uint32_t>& pixels) {
    uint32_t shown[16];
    for (int i = 0; i < 16; ++i)
        shown[i] = HardwareColourRgb(m.palette[i]);
    for (int y = 0; y < GraphicsHeight; ++y)
        for (int x = 0; x < GraphicsWidth; ++x)
            pixels[y * GraphicsWidth + x] = shown[m.frame[y][x] & 15];
}

} // namespace

std::vector<uint32_t> RenderScreen(const Machine& m) {
    std::vector<uint32_t> pixels(static_cast<size_t>(GraphicsWidth) * GraphicsHeight);
    if (m.displayMode == EgaGraphicsMode)
        RenderGraphics(m, pixels);
    else
        RenderText(m, pixels);
    return pixels;
}

bool WriteScreenshot(const Machine& m, const std::string& path, std::string& error) {
    const std::vector<uint32_t> pixels = RenderScreen(m);
    std::vector<uint8_t> rgb(pixels.size() * 3);
    for (size_t i = 0; i < pixels.size(); ++i) {
        rgb[i * 3] = static_cast<uint8_t>(pixels[i] >> 16);
        rgb[i * 3 + 1] = static_cast<uint8_t>(pixels[i] >> 8);
        rgb[i * 3 + 2] = static_cast<uint8_t>(pixels[i]);
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = GraphicsWidth;
    image.height = GraphicsHeight;
    image.format = PNG_FORMAT_RGB;
    errno = 0;
    if (png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) == 0) {
        error = "cannot write the screenshot " + path + ": " +
                (errno != 0 ? std::strerror(errno) : image.message);
        png_image_free(&image);
        return false;
    }
    return true;
}

bool WriteScreenshot(const std::string& path, std::string& error) {
    if (!HaveMachine()) {
        error = "cannot write the screenshot " + path + ": there is no machine";
        return false;
    }
    return WriteScreenshot(TheMachine(), path, error);
}
