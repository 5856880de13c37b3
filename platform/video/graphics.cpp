#include "platform/video/graphics.h"

#include "platform/base/adapter_look.h"
#include "platform/base/wrap16.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/fonts/graphics_fonts.h"
#include "platform/machine/governor.h"
#include "platform/machine/machine.h"
#include "platform/video/console.h"

namespace {

// What the operations cost on a period EGA PC drawing through its graphics
// library, in nanoseconds of the machine's virtual clock. A single pixel goes
// through the whole library call and a read-modify-write of four planes; a
// line pays its set-up once and then a few instructions a pixel; fills and
// image copies move eight pixels with every byte the adapter takes.
struct GraphicsCosts {
    uint64_t modeSet;
    uint64_t pixel;
    uint64_t lineSetUp;
    uint64_t linePixel;
    uint64_t fillSetUp;
    uint64_t fillPixel;
    uint64_t imageSetUp;
    uint64_t imagePixel;
    uint64_t paletteEntry;
    uint64_t bitmapCharacter;
};

constexpr GraphicsCosts cost = {
    .modeSet = 30'000'000,
    .pixel = 7'000,
    .lineSetUp = 35'000,
    .linePixel = 2'000,
    .fillSetUp = 20'000,
    .fillPixel = 60,
    .imageSetUp = 20'000,
    .imagePixel = 200,
    .paletteEntry = 10'000,
    .bitmapCharacter = 40'000,
};

// Charges are gathered and handed to the governor a millisecond at a time,
// so that a pixel costs an add and a compare.
constexpr uint64_t ChargeBatch = 1'000'000;

struct Box {
    int left, top, right, bottom; // screen coordinates, inclusive
};

constexpr Box WholeScreen = {0, 0, GraphicsWidth - 1, GraphicsHeight - 1};

// Everything the graphics library of this program remembers.
struct GraphicsState {
    bool open = false;
    Machine* machine = nullptr; // the machine the screen was opened on
    uint32_t generation = 0;    // and which of this process's machines that was
    uint8_t textModeBefore = ColourTextMode;

    Box view = WholeScreen; // coordinates count from its top left
    bool clip = true;
    Box clipBox = WholeScreen; // what drawing is held to: the view area, or the screen
    int16_t penX = 0, penY = 0;

    uint8_t drawColour = 15;
    uint8_t fillColour = 15;
    uint16_t fillPattern = 1;
    uint16_t background = 0;

    int16_t font = DefaultFont;
    int16_t size = 1;
    int16_t alignH = 0, alignV = 2;

    int16_t error = GraphicsOk;
    uint64_t pendingCost = 0;
};

GraphicsState graphics;

} // namespace

PixelPath ThePixelPath;

namespace {

void Charge(uint64_t nanoseconds) {
    graphics.pendingCost += nanoseconds;
    if (graphics.pendingCost >= ChargeBatch) {
        ChargeTime(graphics.pendingCost);
        graphics.pendingCost = 0;
    }
}

uint8_t ColourNumber(uint16_t n) {
    return static_cast<uint8_t>(n & 15);
}

// How many pixels the inline path plots between charges to the clock.
constexpr uint32_t PixelsPerCharge = 128;

// Follows the open screen, the view and the clip box into PlotPixel's path.
void UpdatePixelPath();

// The frame buffer goes with the machine's mapping; the inline pixel path
// must not keep writing into it.
void ForgetGraphicsScreen() {
    graphics.open = false;
    graphics.machine = nullptr;
    UpdatePixelPath();
}

void UpdatePixelPath() {
    PixelPath& p = ThePixelPath;
    if (!graphics.open || graphics.machine == nullptr) {
        p = PixelPath{};
        return;
    }
    p.origin = reinterpret_cast<FramePixel*>(
        &graphics.machine->frame[graphics.view.top][graphics.view.left]);
    // Every part fits 16 bits: the boxes lie on the screen.
    const int left = graphics.clipBox.left - graphics.view.left;
    const int top = graphics.clipBox.top - graphics.view.top;
    const int width = graphics.clipBox.right - graphics.clipBox.left;
    const int height = graphics.clipBox.bottom - graphics.clipBox.top;
    const bool whole = graphics.view.left == 0 && graphics.view.top == 0 &&
                       graphics.view.right == WholeScreen.right &&
                       graphics.view.bottom == WholeScreen.bottom && left == 0 && top == 0 &&
                       width == WholeScreen.right && height == WholeScreen.bottom;
    p.wholeScreen = whole && !GovernorPaces() ? p.origin : nullptr;
    p.clip = static_cast<uint64_t>(static_cast<uint16_t>(left)) |
             static_cast<uint64_t>(static_cast<uint16_t>(top)) << 16 |
             static_cast<uint64_t>(static_cast<uint16_t>(width)) << 32 |
             static_cast<uint64_t>(static_cast<uint16_t>(height)) << 48;
}

// The machine whose graphics screen is open, or nullptr (and the error set).
// A test may have replaced the machine since the screen was opened.
Machine* Screen() {
    if (graphics.open && HaveMachine() && graphics.generation == MachineGeneration())
        return graphics.machine;
    graphics.open = false;
    graphics.error = GraphicsNotInitialised;
    UpdatePixelPath();
    return nullptr;
}

void ResetDrawingState() {
    graphics.view = WholeScreen;
    graphics.clip = true;
    graphics.clipBox = WholeScreen;
    graphics.penX = graphics.penY = 0;
    graphics.drawColour = 15;
    graphics.fillColour = 15;
    graphics.fillPattern = 1;
    graphics.background = 0;
    graphics.font = DefaultFont;
    graphics.size = 1;
    graphics.alignH = 0;
    graphics.alignV = 2;
}

bool Inside(const Box& b, int x, int y) {
    return x >= b.left && x <= b.right && y >= b.top && y <= b.bottom;
}

// Screen coordinates of a view-relative point; wide enough that no 16-bit
// coordinate wraps back onto the screen.
int ScreenX(int16_t x) {
    return graphics.view.left + x;
}
int ScreenY(int16_t y) {
    return graphics.view.top + y;
}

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

Box Normalised(int x1, int y1, int x2, int y2) {
    return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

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

// ---- Text ----

// The stroked font has the printable ASCII characters only; the rest of the
// code page is drawn as its nearest ASCII look-alike, indexed by code.
constexpr char StrokeLookAlike[257] = " OO*****oOo**??*><|!PS-|^v><L-^v"  // 0..31
                                      " !\"#$%&'()*+,-./0123456789:;<=>?" // 32..63
                                      "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_" // 64..95
                                      "`abcdefghijklmnopqrstuvwxyz{|}~^"  // 96..127
                                      "CueaaaaceeeiiiAAEaAooouuyOUcLYPf"  // 128..159
                                      "aiounNao?--24!<>###|++++++|+++++"  // 160..191
                                      "+++++-+++++++=+++++++++++++#####"  // 192..223
                                      "aBGpSsutFTOd8fen=+><||/~o..vn2# "; // 224..255

// The stroked font's scale: capitals stand 2 pixels high per size step, so
// at size 4 "Q R P" fits the 10-pixel corner the crystal screen leaves it.
int StrokeScaled(int units) {
    const int scaled = units * 2 * graphics.size;
    return (scaled >= 0 ? scaled + 10 : scaled - 10) / 21;
}

const StrokeGlyph& StrokeGlyphOf(char c) {
    char a = StrokeLookAlike[static_cast<uint8_t>(c)];
    if (a < 32 || a > 126) a = ' ';
    return StrokeGlyphs[a - 32];
}

int StrokeUnits(std::string_view text) {
    int units = 0;
    for (char c : text) {
        const StrokeGlyph& g = StrokeGlyphOf(c);
        units += g.right - g.left;
    }
    return units;
}

struct TextBox {
    int width, height; // pixels
};

TextBox BoxOf(std::string_view text) {
    if (graphics.font == SmallFont)
        return {StrokeScaled(StrokeUnits(text)),
                StrokeScaled(StrokeBaseline - StrokeCapitalTop) + 1};
    const int cell = 8 * graphics.size;
    return {cell * static_cast<int>(text.size()), cell};
}

enum Placement { StartsAt, CentredOn, EndsAt };

// The first pixel of a box of this extent placed so against p.
int Anchored(int p, int extent, Placement placement) {
    if (placement == CentredOn) return p - extent / 2;
    if (placement == EndsAt) return p - (extent - 1);
    return p;
}

void DrawBitmapText(Machine& m, int left, int top, std::string_view text) {
    const int s = graphics.size;
    const Box& clip = graphics.clipBox;
    for (size_t i = 0; i < text.size(); ++i) {
        const uint8_t* glyph = Font8x8[static_cast<uint8_t>(text[i])];
        const int x0 = left + static_cast<int>(i) * 8 * s;
        for (int row = 0; row < 8; ++row) {
            for (int bit = 0; bit < 8; ++bit) {
                if (!(glyph[row] & (0x80 >> bit))) continue;
                const Box dot = {std::max(x0 + bit * s, clip.left),
                                 std::max(top + row * s, clip.top),
                                 std::min(x0 + bit * s + s - 1, clip.right),
                                 std::min(top + row * s + s - 1, clip.bottom)};
                for (int y = dot.top; y <= dot.bottom; ++y)
                    for (int x = dot.left; x <= dot.right; ++x)
                        m.frame[y][x] = graphics.drawColour;
            }
        }
        Charge(cost.bitmapCharacter * s * s);
    }
}

void DrawStrokeText(Machine& m, int left, int top, std::string_view text) {
    int units = 0; // the pen along the string, on the font's grid
    for (char c : text) {
        const StrokeGlyph& g = StrokeGlyphOf(c);
        const int8_t* p = &StrokePoints[g.first * 2];
        bool penDown = false;
        int lastX = 0, lastY = 0;
        for (int i = 0; i < g.count; ++i, p += 2) {
            if (p[0] == StrokePenUp) {
                penDown = false;
                continue;
            }
            const int x = left + StrokeScaled(units + p[0] - g.left);
            const int y = top + StrokeScaled(p[1] - StrokeCapitalTop);
            if (penDown) {
                const int drawn = RasterLine(m, lastX, lastY, x, y, graphics.drawColour);
                Charge(cost.lineSetUp + cost.linePixel * static_cast<uint64_t>(drawn));
            }
            lastX = x;
            lastY = y;
            penDown = true;
        }
        units += g.right - g.left;
    }
}

} // namespace

// The driver and the font are linked into every program, so registering
// them cannot fail.
int16_t RegisterGraphicsDriver() {
    return EgaDriver;
}

int16_t RegisterSmallFont() {
    return SmallFont;
}

void OpenGraphics(int16_t& driver, int16_t& mode) {
    if (!HaveMachine()) {
        graphics.error = GraphicsNotInitialised;
        return;
    }
    Machine& m = TheMachine();
    const bool ega = m.settings.adapter == Adapter::Ega;
    if (driver == DetectDriver) {
        if (!ega) {
            graphics.error = GraphicsNotDetected;
            return;
        }
        driver = EgaDriver;
        mode = EgaHighMode;
    } else if (driver != EgaDriver) {
        graphics.error = GraphicsInvalidDriver;
        return;
    } else if (!ega) {
        graphics.error = GraphicsNotDetected;
        return;
    } else if (mode != EgaHighMode) {
        graphics.error = GraphicsInvalidMode;
        return;
    }

    // Opening again while open keeps the text mode to go back to; on a fresh
    // machine its own text mode counts, not what this library remembers.
    const bool reopening = graphics.open && graphics.generation == MachineGeneration() &&
                           m.displayMode == EgaGraphicsMode;
    if (!reopening)
        graphics.textModeBefore = m.displayMode == EgaGraphicsMode ? m.startupMode : m.displayMode;
    // The mode set loses every text page, as on the adapter.
    BlankVideoRam(m);
    std::memset(m.frame, 0, sizeof m.frame);
    std::memcpy(m.palette, StandardPalette, sizeof StandardPalette);
    m.displayMode = EgaGraphicsMode;
    graphics.open = true;
    graphics.machine = &m;
    graphics.generation = MachineGeneration();
    CallWhenMachineGoes(ForgetGraphicsScreen);
    ResetDrawingState();
    UpdatePixelPath();
    graphics.error = GraphicsOk;
    Charge(cost.modeSet);
}

int16_t GraphicsError() {
    const int16_t e = graphics.error;
    graphics.error = GraphicsOk;
    return e;
}

void ReturnToTextMode() {
    if (!graphics.open) return;
    graphics.open = false;
    UpdatePixelPath();
    if (!HaveMachine() || &TheMachine() != graphics.machine) return;
    std::memcpy(graphics.machine->palette, StandardPalette, sizeof StandardPalette);
    SelectTextMode(graphics.textModeBefore);
    Charge(cost.modeSet);
}

void DefaultPalette(PaletteRecord& palette) {
    palette.count = 16;
    std::memcpy(palette.colours, StandardPalette, sizeof StandardPalette);
}

void SetPalette(const PaletteRecord& palette) {
    Machine* m = Screen();
    if (m == nullptr) return;
    const int count = std::min<int>(palette.count, 16);
    for (int i = 0; i < count; ++i)
        if (palette.colours[i] < 128) m->palette[i] = palette.colours[i] & 63;
    if (count > 0 && palette.colours[0] != 255) graphics.background = 0;
    Charge(cost.paletteEntry * count);
}

void SetBackgroundColor(uint16_t n) {
    Machine* m = Screen();
    if (m == nullptr || n > 15) return;
    graphics.background = n;
    m->palette[0] = n == 0 ? 0 : m->palette[n];
    Charge(cost.paletteEntry);
}

uint16_t BackgroundColor() {
    return graphics.background;
}

void SetDrawColor(uint16_t n) {
    graphics.drawColour = ColourNumber(n);
}

uint16_t DrawColor() {
    return graphics.drawColour;
}

void PlotPixelFully(int16_t x, int16_t y, uint16_t n) {
    Machine* m = Screen();
    if (m == nullptr) return;
    // The clock is paid a batch of pixels ahead; the inline path counts
    // them off until the next batch is due. Unpaced, it never comes back.
    if (GovernorPaces()) {
        Charge(cost.pixel * PixelsPerCharge);
        ThePixelPath.pixelsUntilCharge = PixelsPerCharge - 1;
    } else {
        ThePixelPath.pixelsUntilCharge = UnpacedPixels;
    }
    const int sx = ScreenX(x), sy = ScreenY(y);
    if (Inside(graphics.clipBox, sx, sy)) m->frame[sy][sx] = ColourNumber(n);
}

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

void SetViewArea(int16_t x1, int16_t y1, int16_t x2, int16_t y2, bool clip) {
    if (Screen() == nullptr) return;
    if (x1 < 0 || y1 < 0 || x2 >= GraphicsWidth || y2 >= GraphicsHeight || x1 > x2 || y1 > y2) {
        graphics.error = GraphicsFailed;
        return;
    }
    graphics.view = {x1, y1, x2, y2};
    graphics.clip = clip;
    graphics.clipBox = clip ? graphics.view : WholeScreen;
    UpdatePixelPath();
    MovePen(0, 0);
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

void SelectFont(int16_t font, int16_t direction, int16_t size) {
    (void)direction; // text is always drawn horizontally
    if (font != DefaultFont && font != SmallFont) {
        graphics.error = GraphicsInvalidFont;
        return;
    }
    graphics.font = font;
    graphics.size = std::clamp<int16_t>(size, 1, 10);
}

void SetTextAlign(int16_t h, int16_t v) {
    if (h < 0 || h > 2 || v < 0 || v > 2) {
        graphics.error = GraphicsFailed;
        return;
    }
    graphics.alignH = h;
    graphics.alignV = v;
}

uint16_t TextWidth(std::string_view text) {
    return static_cast<uint16_t>(std::min(BoxOf(text).width, 0xFFFF));
}

uint16_t TextHeight(std::string_view text) {
    return static_cast<uint16_t>(BoxOf(text).height);
}

void DrawText(int16_t x, int16_t y, std::string_view text) {
    Machine* m = Screen();
    if (m == nullptr || text.empty()) return;
    const TextBox box = BoxOf(text);
    // h: 0 left, 1 centre, 2 right; v: 0 bottom, 1 centre, 2 top.
    constexpr Placement across[3] = {StartsAt, CentredOn, EndsAt};
    constexpr Placement down[3] = {EndsAt, CentredOn, StartsAt};
    const int left = Anchored(ScreenX(x), box.width, across[graphics.alignH]);
    const int top = Anchored(ScreenY(y), box.height, down[graphics.alignV]);
    if (graphics.font == SmallFont)
        DrawStrokeText(*m, left, top, text);
    else
        DrawBitmapText(*m, left, top, text);
}
