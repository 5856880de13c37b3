// Builds the machine's character generator tables at build time: the 8x14
// and 8x8 code page 437 bitmap fonts from the Debian console fonts, and the
// small stroked font from the Hershey Roman Simplex data.
//
//   fontgen CONSOLEFONT_DIR HERSHEY_JHF OUTPUT_CPP
//
// The console fonts are indexed by Unicode, not by code page, and several of
// them carry glyphs of other characters in some places (the 8-line fonts draw
// Γ as ├ and π as ≡, the Uni2 fonts draw double-line boxes with single-line
// glyphs, some have blank or copyright-sign glyphs where ¶ or ⁿ belong). So
// every glyph taken from a font is checked, the line and block characters
// are drawn here on the cell's centre lines, and the few glyphs no font has
// right are drawn here too. The build fails rather than leave a glyph blank.

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/codepage437.h"

namespace {

using Glyph = std::vector<uint8_t>; // one byte per row, bit 7 leftmost

struct ConsoleFont {
    std::string name;
    int height = 0;
    std::vector<Glyph> glyphs;
    std::map<char32_t, int> glyphOf;
};

[[noreturn]] void Fail(const std::string& message) {
    std::fprintf(stderr, "fontgen: %s\n", message.c_str());
    std::exit(1);
}

std::vector<uint8_t> ReadGzip(const std::string& path) {
    gzFile file = gzopen(path.c_str(), "rb");
    if (file == nullptr) Fail("cannot open " + path);
    std::vector<uint8_t> data;
    uint8_t buffer[65536];
    int n;
    while ((n = gzread(file, buffer, sizeof buffer)) > 0)
        data.insert(data.end(), buffer, buffer + n);
    if (n < 0) Fail("cannot decompress " + path);
    gzclose(file);
    return data;
}

uint32_t Le32(const std::vector<uint8_t>& d, size_t at) {
    return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | static_cast<uint32_t>(d[at + 3]) << 24;
}

// PSF1 and PSF2, 8 pixels wide, with their Unicode tables. Only a glyph's
// single code points count; multi-character sequences are not needed here.
ConsoleFont LoadConsoleFont(const std::string& dir, const std::string& name) {
    const std::string path = dir + "/" + name + ".psf.gz";
    const std::vector<uint8_t> d = ReadGzip(path);
    ConsoleFont font;
    font.name = name;
    size_t glyphCount, glyphBytes, offset;
    bool psf2;
    if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) {
        psf2 = false;
        glyphCount = (d[2] & 1) ? 512 : 256;
        if (!(d[2] & 2)) Fail(path + " has no Unicode table");
        font.height = d[3];
        glyphBytes = font.height;
        offset = 4;
    } else if (d.size() >= 32 && Le32(d, 0) == 0x864AB572) {
        psf2 = true;
        offset = Le32(d, 8);
        if (!(Le32(d, 12) & 1)) Fail(path + " has no Unicode table");
        glyphCount = Le32(d, 16);
        glyphBytes = Le32(d, 20);
        font.height = static_cast<int>(Le32(d, 24));
        if (Le32(d, 28) != 8) Fail(path + " is not 8 pixels wide");
    } else {
        Fail(path + " is not a PSF font");
    }
    if (d.size() < offset + glyphCount * glyphBytes) Fail(path + " is cut short");
    for (size_t g = 0; g < glyphCount; ++g) {
        const uint8_t* p = &d[offset + g * glyphBytes];
        font.glyphs.emplace_back(p, p + font.height);
    }
    size_t p = offset + glyphCount * glyphBytes;
    for (size_t g = 0; g < glyphCount && p < d.size(); ++g) {
        bool inSequence = false;
        for (;;) {
            char32_t u;
            if (!psf2) {
                if (p + 2 > d.size()) Fail(path + ": Unicode table cut short");
                u = d[p] | d[p + 1] << 8;
                p += 2;
                if (u == 0xFFFF) break;
                if (u == 0xFFFE) {
                    inSequence = true;
                    continue;
                }
            } else {
                const uint8_t b = d[p++];
                if (b == 0xFF) break;
                if (b == 0xFE) {
                    inSequence = true;
                    continue;
                }
                int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
                u = b & (0x3F >> extra);
                while (extra-- > 0 && p < d.size())
                    u = u << 6 | (d[p++] & 0x3F);
            }
            if (!inSequence) font.glyphOf.emplace(u, static_cast<int>(g));
        }
    }
    return font;
}

bool Blank(const Glyph& g) {
    for (uint8_t row : g)
        if (row) return false;
    return true;
}

Glyph Mirrored(const Glyph& g) {
    Glyph out = g;
    for (uint8_t& row : out) {
        uint8_t m = 0;
        for (int b = 0; b < 8; ++b)
            if (row & (1 << b)) m |= 0x80 >> b;
        row = m;
    }
    return out;
}

// Glyphs drawn here because no console font has them right, as rows of
// '#' and '.', top first.
struct Drawing {
    int height;
    uint8_t code;
    const char* rows[14];
};

const Drawing drawings[] = {
    // The 8-line fonts' Greek and mathematical block is scrambled.
    {8,
     158,
     {"####....", "##.##...", "##.##...", "####.#..", "##..###.", "##...#..", "##...##.",
      "........"}},
    {8,
     224,
     {"........", "........", ".###.##.", "##.###..", "##..#...", "##.###..", ".###.##.",
      "........"}},
    {8,
     225,
     {"..###...", ".##.##..", ".##.##..", ".####...", ".##.##..", ".##..##.", ".##.##..",
      ".##....."}},
    {8,
     226,
     {"#######.", "##...##.", "##......", "##......", "##......", "##......", "##......",
      "........"}},
    {8,
     227,
     {"........", "#######.", ".##.##..", ".##.##..", ".##.##..", ".##.##..", ".##.##..",
      "........"}},
    {8,
     228,
     {"#######.", "##...##.", ".##.....", "..##....", ".##.....", "##...##.", "#######.",
      "........"}},
    {8,
     229,
     {"........", "........", ".######.", "##.##...", "##.##...", "##.##...", ".###....",
      "........"}},
    {8,
     230,
     {"........", "........", ".##..##.", ".##..##.", ".##..##.", ".##..##.", ".#####..",
      "##......"}},
    {8,
     231,
     {"........", ".###.##.", "##.###..", "...##...", "...##...", "...##...", "...##...",
      "........"}},
    {8,
     232,
     {"######..", "..##....", ".####...", "##..##..", "##..##..", ".####...", "..##....",
      "######.."}},
    {8,
     233,
     {"..###...", ".##.##..", "##...##.", "#######.", "##...##.", ".##.##..", "..###...",
      "........"}},
    {8,
     234,
     {"..###...", ".##.##..", "##...##.", "##...##.", ".##.##..", ".##.##..", "###.###.",
      "........"}},
    {8,
     235,
     {"..####..", ".##.....", "..##....", ".#####..", "##..##..", "##..##..", ".####...",
      "........"}},
    {8,
     236,
     {"........", "........", ".##.##..", "#..#..#.", "#..#..#.", ".##.##..", "........",
      "........"}},
    {8,
     237,
     {"......##", ".....##.", ".######.", "##.##.##", "##.##.##", ".######.", ".##.....",
      "##......"}},
    {8,
     238,
     {"..####..", ".##.....", "##......", "######..", "##......", ".##.....", "..####..",
      "........"}},
    {8,
     239,
     {"........", ".####...", "##..##..", "##..##..", "##..##..", "##..##..", "##..##..",
      "........"}},
    {8,
     240,
     {"........", "######..", "........", "######..", "........", "######..", "........",
      "........"}},
    // The 14-line fonts lack these, and draw ⁿ as a copyright sign.
    {14,
     158,
     {"........", "........", "#####...", "##..##..", "##..##..", "####....", "##..#...",
      "##.####.", "##..#...", "##..#.##", "##...##.", "........", "........", "........"}},
    {14,
     236,
     {"........", "........", "........", "........", "........", "........", ".##.##..",
      "#..#..#.", "#..#..#.", ".##.##..", "........", "........", "........", "........"}},
    {14,
     239,
     {"........", "........", "........", "........", "..###...", ".##.##..", "##...##.",
      "##...##.", "##...##.", "##...##.", "##...##.", "........", "........", "........"}},
    {14,
     240,
     {"........", "........", "........", "#######.", "........", "........", "#######.",
      "........", "........", "#######.", "........", "........", "........", "........"}},
    {14,
     252,
     {"........", "##.##...", ".##.##..", ".##.##..", ".##.##..", ".##.##..", "........",
      "........", "........", "........", "........", "........", "........", "........"}},
};

const Drawing* DrawingOf(int height, int code) {
    for (const Drawing& d : drawings)
        if (d.height == height && d.code == code) return &d;
    return nullptr;
}

Glyph FromDrawing(const Drawing& d) {
    Glyph g(d.height, 0);
    for (int r = 0; r < d.height; ++r)
        for (int b = 0; b < 8; ++b)
            if (d.rows[r][b] == '#') g[r] |= 0x80 >> b;
    return g;
}

// The nearest equivalent of a character a font lacks; mirrored where the
// character is by definition the mirror image of the other.
struct Equivalent {
    char32_t wanted;
    char32_t instead;
    bool mirror;
};

const Equivalent equivalents[] = {
    {0x25C4, 0x25C0, false}, // black left-pointing pointer as the triangle
    {0x25BA, 0x25B6, false}, // black right-pointing pointer as the triangle
    {0x2310, 0x00AC, true},  // reversed not sign
};

// Box drawing 179..218: the weight of each arm (0 none, 1 single, 2 double),
// up, down, left, right.
const uint8_t boxArms[40][4] = {
    {1, 1, 0, 0}, {1, 1, 1, 0}, {1, 1, 2, 0}, {2, 2, 1, 0}, {0, 2, 1, 0}, // │┤╡╢╖
    {0, 1, 2, 0}, {2, 2, 2, 0}, {2, 2, 0, 0}, {0, 2, 2, 0}, {2, 0, 2, 0}, // ╕╣║╗╝
    {2, 0, 1, 0}, {1, 0, 2, 0}, {0, 1, 1, 0}, {1, 0, 0, 1}, {1, 0, 1, 1}, // ╜╛┐└┴
    {0, 1, 1, 1}, {1, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}, {1, 1, 0, 2}, // ┬├─┼╞
    {2, 2, 0, 1}, {2, 0, 0, 2}, {0, 2, 0, 2}, {2, 0, 2, 2}, {0, 2, 2, 2}, // ╟╚╔╩╦
    {2, 2, 0, 2}, {0, 0, 2, 2}, {2, 2, 2, 2}, {1, 0, 2, 2}, {2, 0, 1, 1}, // ╠═╬╧╨
    {0, 1, 2, 2}, {0, 2, 1, 1}, {2, 0, 0, 1}, {1, 0, 0, 2}, {0, 1, 0, 2}, // ╤╥╙╘╒
    {0, 2, 0, 1}, {2, 2, 1, 1}, {1, 1, 2, 2}, {1, 0, 1, 0}, {0, 1, 0, 1}, // ╓╫╪┘┌
};

// Where a box character's lines lie: along each axis a line sits at one of
// three places, the outer line of a double pair (Near), the centre
// (Centre), or the far line of the pair (Far). Vertical strokes are two
// pixels wide, as in the PC's own fonts; horizontal lines one pixel high.
enum Place { Near, Centre, Far };
constexpr int columnFrom[3] = {1, 3, 5};
constexpr int columnTo[3] = {2, 4, 6};

Glyph DrawBox(int height, const uint8_t arms[4]) {
    Glyph g(height, 0);
    const int c = height / 2;
    const int row[3] = {c - 1, c, c + 1};
    auto span = [&](int y, int x0, int x1) {
        for (int x = x0; x <= x1; ++x)
            g[y] |= 0x80 >> x;
    };
    auto stroke = [&](Place p, int y0, int y1) {
        for (int y = y0; y <= y1; ++y)
            span(y, columnFrom[p], columnTo[p]);
    };
    const int up = arms[0], down = arms[1], left = arms[2], right = arms[3];
    const int vertical = up > down ? up : down;
    const int across = left > right ? left : right;

    // A horizontal arm starts (right arm) or ends (left arm) at a place on
    // the vertical axis, which depends on what it meets there.
    auto horizontal = [&](bool toRight) {
        const bool other = toRight ? left != 0 : right != 0;
        auto draw = [&](int y, Place p) {
            if (toRight)
                span(y, columnFrom[p], 7);
            else
                span(y, 0, columnTo[p]);
        };
        const Place near = toRight ? Near : Far, far = toRight ? Far : Near;
        if (across == 1) {
            if (vertical < 2 || other)
                draw(row[Centre], Centre);
            else if (up && down)
                draw(row[Centre], far);
            else
                draw(row[Centre], near);
        } else {
            if (vertical < 2) {
                draw(row[Near], Centre);
                draw(row[Far], Centre);
            } else {
                draw(row[Near], up ? far : near);
                draw(row[Far], down ? far : near);
            }
        }
    };
    // A vertical arm, the same with the axes swapped.
    auto verticalArm = [&](bool downwards) {
        const bool other = downwards ? up != 0 : down != 0;
        auto draw = [&](Place column, Place p) {
            if (downwards)
                stroke(column, row[p], height - 1);
            else
                stroke(column, 0, row[p]);
        };
        const Place near = downwards ? Near : Far, far = downwards ? Far : Near;
        if (vertical == 1) {
            if (across < 2 || other)
                draw(Centre, Centre);
            else if (left && right)
                draw(Centre, far);
            else
                draw(Centre, near);
        } else {
            if (across < 2) {
                draw(Near, Centre);
                draw(Far, Centre);
            } else {
                draw(Near, left ? far : near);
                draw(Far, right ? far : near);
            }
        }
    };
    if (left) horizontal(false);
    if (right) horizontal(true);
    if (up) verticalArm(false);
    if (down) verticalArm(true);
    return g;
}

// 219..223: full block, lower half, left half, right half, upper half.
Glyph DrawBlock(int height, int code) {
    Glyph g(height, 0);
    for (int r = 0; r < height; ++r) {
        switch (code) {
        case 219:
            g[r] = 0xFF;
            break;
        case 220:
            g[r] = r >= height / 2 ? 0xFF : 0;
            break;
        case 221:
            g[r] = 0xF0;
            break;
        case 222:
            g[r] = 0x0F;
            break;
        case 223:
            g[r] = r < height / 2 ? 0xFF : 0;
            break;
        }
    }
    return g;
}

bool DrawnHere(int height, int code) {
    return (code >= 179 && code <= 223) || DrawingOf(height, code) != nullptr;
}

// A glyph from a font is trusted when it has ink and is not the very glyph
// the same font gives another character of the code page (other than ones
// drawn here, whose places in the fonts are known to be wrong).
bool Trusted(const ConsoleFont& font, const Glyph& g, int code, int height) {
    if (Blank(g)) return false;
    for (int other = 1; other < 255; ++other) {
        if (other == code || other == 32 || DrawnHere(height, other)) continue;
        auto it = font.glyphOf.find(UnicodeOfCp437(static_cast<uint8_t>(other)));
        if (it != font.glyphOf.end() && font.glyphs[it->second] == g) return false;
    }
    return true;
}

bool FromFonts(const std::vector<ConsoleFont>& fonts, char32_t u, int code, int height, bool mirror,
               Glyph& out, std::string& source) {
    for (const ConsoleFont& font : fonts) {
        auto it = font.glyphOf.find(u);
        if (it == font.glyphOf.end()) continue;
        Glyph g = font.glyphs[it->second];
        if (mirror) g = Mirrored(g);
        if (!Trusted(font, g, code, height)) continue;
        out = g;
        source = font.name;
        return true;
    }
    return false;
}

std::vector<Glyph> BuildBitmapFont(const std::vector<ConsoleFont>& fonts, int height,
                                   bool verbose) {
    std::vector<Glyph> table(256, Glyph(height, 0));
    for (int code = 0; code < 256; ++code) {
        std::string source;
        Glyph& g = table[code];
        if (code == 0 || code == 32 || code == 255) {
            source = "blank";
        } else if (code >= 179 && code <= 218) {
            g = DrawBox(height, boxArms[code - 179]);
            source = "drawn box";
        } else if (code >= 219 && code <= 223) {
            g = DrawBlock(height, code);
            source = "drawn block";
        } else if (const Drawing* d = DrawingOf(height, code)) {
            g = FromDrawing(*d);
            source = "drawn";
        } else {
            const char32_t u = UnicodeOfCp437(static_cast<uint8_t>(code));
            bool found = FromFonts(fonts, u, code, height, false, g, source);
            for (const Equivalent& e : equivalents)
                if (!found && e.wanted == u)
                    found = FromFonts(fonts, e.instead, code, height, e.mirror, g, source);
            if (!found) {
                char message[96];
                std::snprintf(message, sizeof message,
                              "no trustworthy %d-line glyph for code %d (U+%04X)", height, code,
                              static_cast<unsigned>(u));
                Fail(message);
            }
        }
        if (verbose) std::fprintf(stderr, "%2d-line %3d: %s\n", height, code, source.c_str());
    }
    return table;
}

// Hershey's format: a 5-column number, a 3-column vertex count, then pairs
// of characters offset from 'R', the first pair the left and right bounds,
// " R" lifting the pen. A glyph may continue on following lines.
struct StrokeGlyph {
    int left = 0, right = 0;
    std::vector<int8_t> points; // x, y pairs; -128, -128 lifts the pen
};

std::vector<StrokeGlyph> LoadHershey(const std::string& path) {
    std::ifstream in(path);
    if (!in) Fail("cannot open " + path);
    std::vector<StrokeGlyph> glyphs;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line == "\r") continue;
        if (line.size() < 8) Fail(path + ": short line");
        const int count = std::atoi(line.substr(5, 3).c_str());
        std::string data = line.substr(8);
        while (static_cast<int>(data.size()) < count * 2 && std::getline(in, line))
            data += line;
        while (!data.empty() && (data.back() == '\r' || data.back() == '\n'))
            data.pop_back();
        if (count < 1 || static_cast<int>(data.size()) < count * 2)
            Fail(path + ": glyph cut short");
        StrokeGlyph g;
        g.left = data[0] - 'R';
        g.right = data[1] - 'R';
        for (int i = 1; i < count; ++i) {
            const char a = data[i * 2], b = data[i * 2 + 1];
            if (a == ' ' && b == 'R') {
                g.points.push_back(-128);
                g.points.push_back(-128);
            } else {
                g.points.push_back(static_cast<int8_t>(a - 'R'));
                g.points.push_back(static_cast<int8_t>(b - 'R'));
            }
        }
        glyphs.push_back(std::move(g));
    }
    if (glyphs.size() < 95) Fail(path + ": fewer than the 95 printable ASCII characters");
    glyphs.resize(95);
    return glyphs;
}

void WriteBitmapTable(std::ostream& out, const char* name, const std::vector<Glyph>& table,
                      int height) {
    out << "const uint8_t " << name << "[256][" << height << "] = {\n";
    for (int code = 0; code < 256; ++code) {
        out << "    {";
        for (int r = 0; r < height; ++r) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02X", table[code][r]);
            out << hex << (r + 1 < height ? ", " : "");
        }
        out << "}, // " << code << "\n";
    }
    out << "};\n\n";
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: fontgen CONSOLEFONT_DIR HERSHEY_JHF OUTPUT_CPP [-v]\n");
        return 2;
    }
    const std::string dir = argv[1];
    const bool verbose = argc > 4 && std::string(argv[4]) == "-v";

    // In order of preference: the classic VGA shapes first, then fonts that
    // fill the gaps.
    std::vector<ConsoleFont> fonts14, fonts8;
    for (const char* name : {"Uni2-VGA14", "Lat15-VGA14", "FullGreek-VGA14", "CyrSlav-VGA14"})
        fonts14.push_back(LoadConsoleFont(dir, name));
    for (const char* name : {"Uni2-VGA8", "FullGreek-VGA8", "CyrSlav-VGA8", "Lat15-VGA8"})
        fonts8.push_back(LoadConsoleFont(dir, name));
    for (const ConsoleFont& f : fonts14)
        if (f.height != 14) Fail(f.name + " is not 14 lines high");
    for (const ConsoleFont& f : fonts8)
        if (f.height != 8) Fail(f.name + " is not 8 lines high");

    const std::vector<Glyph> table14 = BuildBitmapFont(fonts14, 14, verbose);
    const std::vector<Glyph> table8 = BuildBitmapFont(fonts8, 8, verbose);
    const std::vector<StrokeGlyph> strokes = LoadHershey(argv[2]);

    std::ostringstream out;
    out << "// Generated by fontgen from the console fonts of console-setup and the\n"
           "// Hershey Roman Simplex font of hershey-fonts-data. Do not edit.\n"
           "#include \"platform/fonts/font8x14.h\"\n"
           "#include \"platform/fonts/graphics_fonts.h\"\n\n";
    WriteBitmapTable(out, "Font8x14", table14, 14);
    WriteBitmapTable(out, "Font8x8", table8, 8);

    out << "const int8_t StrokePoints[] = {\n";
    size_t start = 0;
    std::vector<size_t> starts;
    for (const StrokeGlyph& g : strokes) {
        starts.push_back(start);
        out << "   ";
        for (int8_t v : g.points)
            out << " " << static_cast<int>(v) << ",";
        out << "\n";
        start += g.points.size() / 2;
    }
    out << "};\n\nconst StrokeGlyph StrokeGlyphs[95] = {\n";
    for (size_t i = 0; i < strokes.size(); ++i)
        out << "    {" << strokes[i].left << ", " << strokes[i].right << ", " << starts[i] << ", "
            << strokes[i].points.size() / 2 << "}, // '" << static_cast<char>(32 + i) << "'\n";
    out << "};\n";

    const std::string text = out.str();
    std::ofstream file(argv[3], std::ios::binary | std::ios::trunc);
    file << text;
    file.close();
    if (!file) Fail(std::string("cannot write ") + argv[3]);
    return 0;
}
