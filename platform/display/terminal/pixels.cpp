/*
 * Turns a 16-colour graphics picture into terminal escape text, as sixels or as a Kitty image. The
 * layout comes first: it fixes the picture's pixel size and the cells it covers. Each update then
 * scales the pixels to that size and compares the result with the picture kept in the screen
 * state. Sixel output resends just the changed bands of cell rows, while Kitty output resends the
 * whole picture. The state is replaced at the end of an update, so the next comparison holds only
 * if the text produced has reached the terminal.
 */
#include "platform/display/terminal/inner/pixels.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/base/adapter_look.h"
#include "platform/display/terminal/inner/output.h"

namespace {

// A run of one sixel character, compressed when that is shorter.
void AppendRun(std::string& out, char sixel, int count) {
    // Three equal sixels cost three bytes either way, "!3x" or "xxx"; from four on the counted
    // form is shorter.
    if (count >= 4) {
        out += '!';
        AppendNumber(out, static_cast<unsigned>(count));
        out += sixel;
    } else {
        out.append(static_cast<std::size_t>(count), sixel);
    }
}

constexpr char base64Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Each three bytes become four digits, with '=' in place of the digits that have no source byte:
// the single byte 0x4D gives "TQ==". No bytes give no text.
void AppendBase64(std::string& out, const uint8_t* data, std::size_t length) {
    for (std::size_t i = 0; i < length; i += 3) {
        const uint32_t b0 = data[i];
        const uint32_t b1 = i + 1 < length ? data[i + 1] : 0;
        const uint32_t b2 = i + 2 < length ? data[i + 2] : 0;
        const uint32_t triple = b0 << 16 | b1 << 8 | b2;
        out += base64Digits[(triple >> 18) & 63];
        out += base64Digits[(triple >> 12) & 63];
        out += i + 1 < length ? base64Digits[(triple >> 6) & 63] : '=';
        out += i + 2 < length ? base64Digits[triple & 63] : '=';
    }
}

// Compares rows y0 up to but not including y1. Both pictures must have the width of a, as its
// width gives the offsets into both; the caller ensures this by comparing layouts first.
bool RowsEqual(const ScaledPicture& a, const ScaledPicture& b, int y0, int y1) {
    const std::size_t from = static_cast<std::size_t>(y0) * a.width;
    const std::size_t to = static_cast<std::size_t>(y1) * a.width;
    return std::memcmp(a.numbers.data() + from, b.numbers.data() + from, to - from) == 0;
}

} // namespace

// Fits a 4:3 picture into the terminal and centres it. For Kitty with 80 by 25 cells of 8 by 16
// pixels, and limits that allow them, the area is 640 by 400: the width becomes 533, the height
// 399, covering 67 by 25 cells from column 6.
PixelLayout PixelLayoutFor(PictureKind kind, int columns, int rows, int cellWidth, int cellHeight) {
    PixelLayout l;
    // One unusable measure discards both, so a measured width is never paired with an assumed
    // height.
    const bool known = cellWidth >= 2 && cellHeight >= 2;
    l.cellWidth = known ? std::min(cellWidth, LargestCellWidth) : AssumedCellWidth;
    l.cellHeight = known ? std::min(cellHeight, LargestCellHeight) : AssumedCellHeight;
    const int areaColumns = std::max(1, std::min(columns, ScreenColumns));
    // A sixel picture that reaches the bottom row can make the terminal scroll, so that row is
    // left free.
    const int usableRows = kind == PictureKind::Sixel ? rows - 1 : rows;
    const int areaRows = std::max(1, std::min(usableRows, ScreenRows));
    const int areaWidth = areaColumns * l.cellWidth, areaHeight = areaRows * l.cellHeight;
    l.width = std::max(4, std::min(areaWidth, areaHeight * 4 / 3));
    l.height = std::max(3, l.width * 3 / 4);
    // Rounded up, so a partly covered cell counts as covered.
    l.columns = (l.width + l.cellWidth - 1) / l.cellWidth;
    l.rows = (l.height + l.cellHeight - 1) / l.cellHeight;
    l.left = std::max(0, (columns - l.columns) / 2);
    l.top = std::max(0, (usableRows - l.rows) / 2);
    return l;
}

void AppendSixel(const ScaledPicture& picture, const uint32_t (&colours)[ShownColourCount], int y0,
                 int y1, std::string& out) {
    // P2=1: bits left 0 leave what is there, so the rows of the last band
    // of six that lie beyond y1 are not touched.
    out += "\x1bP0;1;0q\"1;1;";
    AppendNumber(out, static_cast<unsigned>(picture.width));
    out += ';';
    AppendNumber(out, static_cast<unsigned>(y1 - y0));
    bool used[ShownColourCount] = {};
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < picture.width; ++x)
            used[picture.At(x, y)] = true;
    // One colour register per colour shown, not per number: a terminal of
    // the VT340's sixteen registers then has enough for any picture whose
    // text is in colours its palette shows too (the standard palette's).
    int registerOf[ShownColourCount] = {};
    int registers = 0;
    for (int c = 0; c < ShownColourCount; ++c) {
        if (!used[c]) continue;
        int same = 0;
        // Stops at the first used number of the same colour, or at c itself if there is none. With
        // 0, 3 and 5 used and 3 and 5 alike, the registers are 0, 1 and 1.
        while (same < c && !(used[same] && colours[same] == colours[c]))
            ++same;
        if (same < c) {
            registerOf[c] = registerOf[same];
            continue;
        }
        registerOf[c] = registers++;
        const uint32_t rgb = colours[c];
        out += '#';
        AppendNumber(out, static_cast<unsigned>(registerOf[c]));
        out += ";2";
        for (int shift = 16; shift >= 0; shift -= 8) {
            out += ';';
            // Sixel colour parts run from 0 to 100, rounded here to the nearest: 170 becomes 67.
            AppendNumber(out, (((rgb >> shift) & 0xFF) * 100 + 127) / 255);
        }
    }
    // One pass over a band of six rows gives every register's sixels.
    const std::size_t width = static_cast<std::size_t>(picture.width);
    // One byte per register and column, holding the six rows of the current band.
    std::vector<uint8_t> bits(static_cast<std::size_t>(registers) * width);
    for (int top = y0; top < y1; top += 6) {
        const int bottom = std::min(y1, top + 6);
        std::fill(bits.begin(), bits.end(), 0);
        int ends[ShownColourCount] = {}; // one past each register's last column
        for (int y = top; y < bottom; ++y) {
            // The top row of a band is the lowest bit, as sixel characters require.
            const uint8_t bit = static_cast<uint8_t>(1u << (y - top));
            const uint8_t* row = &picture.numbers[static_cast<std::size_t>(y) * width];
            for (std::size_t x = 0; x < width; ++x)
                bits[static_cast<std::size_t>(registerOf[row[x]]) * width + x] |= bit;
        }
        // A register absent from the band keeps 0 and is skipped below; for the others the blank
        // columns after the last pixel are not sent.
        for (int r = 0; r < registers; ++r)
            for (int x = picture.width; x > 0; --x)
                if (bits[r * width + x - 1] != 0) {
                    ends[r] = x;
                    break;
                }
        bool first = true;
        for (int r = 0; r < registers; ++r) {
            if (ends[r] == 0) continue;
            const uint8_t* b = &bits[r * width];
            // '$' returns to the band's left edge, so the next register is drawn over the same six
            // rows.
            if (!first) out += '$';
            first = false;
            out += '#';
            AppendNumber(out, static_cast<unsigned>(r));
            for (int x = 0; x < ends[r];) {
                int run = 1;
                while (x + run < ends[r] && b[x + run] == b[x])
                    ++run;
                // Six bits added to '?' stay within '?' to '~': pixels in the first and third rows
                // give 5, hence 'D'.
                AppendRun(out, static_cast<char>('?' + b[x]), run);
                x += run;
            }
        }
        // Moves down to the next band; left out after the last one, where nothing follows.
        if (bottom < y1) out += '-';
    }
    out += "\x1b\\";
}

void AppendKittyImage(const ScaledPicture& picture, const uint32_t (&colours)[ShownColourCount],
                      std::string& out) {
    std::vector<uint8_t> rgb(static_cast<std::size_t>(picture.width) * picture.height * 3);
    for (std::size_t i = 0; i < picture.numbers.size(); ++i) {
        const uint32_t c = colours[picture.numbers[i] % ShownColourCount];
        rgb[3 * i] = static_cast<uint8_t>(c >> 16);
        rgb[3 * i + 1] = static_cast<uint8_t>(c >> 8);
        rgb[3 * i + 2] = static_cast<uint8_t>(c);
    }
    // An upper limit for the buffer at first; compress2 replaces it with the length really used,
    // which is what gets encoded.
    uLongf packedLength = compressBound(static_cast<uLong>(rgb.size()));
    std::vector<uint8_t> packed(packedLength);
    if (compress2(packed.data(), &packedLength, rgb.data(), static_cast<uLong>(rgb.size()), 1) !=
        Z_OK)
        return;
    std::string data;
    AppendBase64(data, packed.data(), packedLength);
    // Sent in chunks of 4096 as the protocol asks; the same image and
    // placement number replace the picture in place. q=2: no replies, C=1:
    // the cursor stays.
    constexpr std::size_t Chunk = 4096;
    // Chunks must be multiples of four digits except the last, which 4096 is. 10000 digits go as
    // 4096, 4096 and 1808, marked m=1, m=1 and m=0; the picture's keys are in the first alone.
    for (std::size_t at = 0; at < data.size() || at == 0; at += Chunk) {
        const bool last = at + Chunk >= data.size();
        out += "\x1b_G";
        if (at == 0) {
            out += "a=T,f=24,o=z,q=2,C=1,i=";
            AppendNumber(out, KittyImageId);
            out += ",p=1,s=";
            AppendNumber(out, static_cast<unsigned>(picture.width));
            out += ",v=";
            AppendNumber(out, static_cast<unsigned>(picture.height));
            out += ',';
        }
        out += last ? "m=0;" : "m=1;";
        out.append(data, at, std::min(Chunk, data.size() - at));
        out += "\x1b\\";
        if (data.empty()) break;
    }
}

void WritePixelChanges(PixelScreen& screen, PictureKind kind,
                       const uint8_t (&pixels)[GraphicsHeight][GraphicsWidth],
                       const uint8_t (&palette)[16], const PixelLayout& layout, std::string& out,
                       const GraphicsText* text) {
    ScaledPicture now;
    if (text != nullptr && AnyGraphicsText(*text)) {
        // The caller's pixels are const, so text is drawn into a copy, one per thread.
        static thread_local uint8_t withText[GraphicsHeight][GraphicsWidth];
        std::memcpy(withText, pixels, sizeof withText);
        PutGraphicsTextInto(*text, withText);
        ScalePicture(withText, layout.width, layout.height, now);
    } else {
        ScalePicture(pixels, layout.width, layout.height, now);
    }
    // The numbers stay the same when only the palette changes, so the palette is compared
    // separately. The layout test also guarantees equal sizes for RowsEqual.
    const bool whole = !screen.valid || !(screen.layout == layout) ||
                       std::memcmp(screen.palette, palette, sizeof screen.palette) != 0;
    if (!whole && now.numbers == screen.shown.numbers) return;
    uint32_t colours[ShownColourCount];
    ShownColours(palette, colours);
    if (kind == PictureKind::Kitty) {
        MoveTo(out, layout.left, layout.top);
        AppendKittyImage(now, colours, out);
    } else {
        // Bands of changed cell rows, each drawn from its first cell.
        for (int row = 0; row < layout.rows;) {
            const int y0 = row * layout.cellHeight;
            const int y1 = std::min(layout.height, y0 + layout.cellHeight);
            if (!whole && RowsEqual(now, screen.shown, y0, y1)) {
                ++row;
                continue;
            }
            // Neighbouring changed rows are joined into one sixel picture: changes in rows 3, 4
            // and 7 give two pictures, 3 to 4 and 7.
            int last = row + 1;
            while (last < layout.rows) {
                const int b0 = last * layout.cellHeight;
                const int b1 = std::min(layout.height, b0 + layout.cellHeight);
                if (!whole && RowsEqual(now, screen.shown, b0, b1)) break;
                ++last;
            }
            MoveTo(out, layout.left, layout.top + row);
            // The last cell row may be only partly covered, so the end is cut to the picture's
            // height.
            AppendSixel(now, colours, y0, std::min(layout.height, last * layout.cellHeight), out);
            row = last;
        }
    }
    screen.valid = true;
    screen.layout = layout;
    screen.shown = std::move(now);
    std::memcpy(screen.palette, palette, sizeof screen.palette);
}

// Kitty images lie apart from the text and need a command to go, which here removes every visible
// placement, not just this picture's. For other kinds there is nothing to send.
std::string PixelPictureRemoval(PictureKind kind) {
    if (kind == PictureKind::Kitty) return "\x1b_Ga=d,d=a,q=2\x1b\\";
    return {};
}
