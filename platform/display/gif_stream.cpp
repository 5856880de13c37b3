#include "platform/display/inner/gif_stream.h"

#include <algorithm>
#include <array>

namespace {

void Append16(std::vector<uint8_t>& out, int value) {
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>(value >> 8 & 0xFF));
}

// Codes go out least significant bit first, packed into sub-blocks of at
// most 255 bytes each behind its length.
struct CodeWriter {
    std::vector<uint8_t>& out;
    uint32_t bits = 0;
    int bitCount = 0;
    std::array<uint8_t, 255> block{};
    int blockLength = 0;

    void Byte(uint8_t b) {
        block[static_cast<size_t>(blockLength++)] = b;
        if (blockLength == 255) Flush();
    }
    void Flush() {
        if (blockLength == 0) return;
        out.push_back(static_cast<uint8_t>(blockLength));
        out.insert(out.end(), block.begin(), block.begin() + blockLength);
        blockLength = 0;
    }
    void Code(int code, int width) {
        bits |= static_cast<uint32_t>(code) << bitCount;
        bitCount += width;
        while (bitCount >= 8) {
            Byte(static_cast<uint8_t>(bits & 0xFF));
            bits >>= 8;
            bitCount -= 8;
        }
    }
    void End() {
        if (bitCount > 0) Byte(static_cast<uint8_t>(bits & 0xFF));
        bits = 0;
        bitCount = 0;
        Flush();
        out.push_back(0); // the block terminator
    }
};

// The string table: a string is a known code followed by one more index.
// Open addressing over a table a little more than twice the codes' count,
// emptied at each clear code (cheaply: by generation, not by filling).
class StringTable {
  public:
    static constexpr int MaxCodes = 4096;

    void Clear() {
        if (++generation_ == 0) {
            slots_.fill({});
            generation_ = 1;
        }
    }
    // The code of the string prefix+index, or -1.
    int Find(int prefix, uint8_t index, size_t& slot) const {
        const uint32_t key = static_cast<uint32_t>(prefix) << 8 | index;
        slot = (key * 2654435761u >> 19) & (Size - 1);
        for (;;) {
            const Slot& s = slots_[slot];
            if (s.generation != generation_) return -1;
            if (s.key == key) return s.code;
            slot = (slot + 1) & (Size - 1);
        }
    }
    void Add(size_t slot, int prefix, uint8_t index, int code) {
        slots_[slot] = {static_cast<uint32_t>(prefix) << 8 | index, static_cast<uint16_t>(code),
                        generation_};
    }

  private:
    static constexpr size_t Size = 8192; // a power of two above twice MaxCodes
    struct Slot {
        uint32_t key = 0;
        uint16_t code = 0;
        uint16_t generation = 0;
    };
    std::array<Slot, Size> slots_{};
    uint16_t generation_ = 0;
};

// GIF's variable-length LZW: codes start one bit wider than the indices
// (at least three bits), widen as the table fills (a code is as wide as the
// decoder's next entry needs), and a clear code starts the table again when
// it would hold a 4096th string.
void CompressIndices(std::vector<uint8_t>& out, int minimumSize, const uint8_t* indices,
                     size_t count) {
    static StringTable table; // 64 KB: not on the stack of every frame
    const int clear = 1 << minimumSize, end = clear + 1;
    CodeWriter writer{out};
    int width = minimumSize + 1, next = end + 1;
    const auto put = [&](int code) {
        writer.Code(code, width);
        if (next >= (1 << width) && code < StringTable::MaxCodes) ++width;
    };
    table.Clear();
    put(clear);
    if (count > 0) {
        int prefix = indices[0];
        for (size_t i = 1; i < count; ++i) {
            const uint8_t index = indices[i];
            size_t slot = 0;
            const int known = table.Find(prefix, index, slot);
            if (known >= 0) {
                prefix = known;
                continue;
            }
            put(prefix);
            if (next >= StringTable::MaxCodes - 1) {
                put(clear);
                table.Clear();
                width = minimumSize + 1;
                next = end + 1;
            } else {
                table.Add(slot, prefix, index, next++);
            }
            prefix = index;
        }
        put(prefix);
    }
    put(end);
    writer.End();
}

} // namespace

void AppendGifHead(std::vector<uint8_t>& out, int width, int height) {
    static const uint8_t signature[] = {'G', 'I', 'F', '8', '9', 'a'};
    out.insert(out.end(), std::begin(signature), std::end(signature));
    Append16(out, width);
    Append16(out, height);
    // No global palette, 8 bits of colour resolution; the size bits as
    // giflib set them, so recordings stay byte for byte what they were.
    out.push_back(0x77);
    out.push_back(0); // background
    out.push_back(0); // square pixels, as far as the file says
    static const uint8_t loop[] = {0x21, 0xFF, 11,  'N', 'E', 'T', 'S', 'C', 'A', 'P',
                                   'E',  '2',  '.', '0', 3,   1,   0,   0,   0};
    out.insert(out.end(), std::begin(loop), std::end(loop));
}

void AppendGifControl(std::vector<uint8_t>& out, int delayCs, int transparent) {
    out.push_back(0x21);
    out.push_back(0xF9);
    out.push_back(4);
    // Disposal 1: the frame stays under the next one.
    out.push_back(static_cast<uint8_t>(1 << 2 | (transparent >= 0 ? 1 : 0)));
    Append16(out, std::clamp(delayCs, 0, 65535));
    out.push_back(static_cast<uint8_t>(transparent)); // none: 0xFF, as giflib writes it
    out.push_back(0);
}

void AppendGifImage(std::vector<uint8_t>& out, int left, int top, int width, int height,
                    const uint8_t* indices, std::span<const uint32_t> palette) {
    int bits = 1;
    while ((1 << bits) < static_cast<int>(palette.size()) && bits < 8)
        ++bits;
    out.push_back(0x2C);
    Append16(out, left);
    Append16(out, top);
    Append16(out, width);
    Append16(out, height);
    out.push_back(static_cast<uint8_t>(0x80 | (bits - 1))); // its own palette, not interlaced
    for (int i = 0; i < 1 << bits; ++i) {
        const uint32_t colour = static_cast<size_t>(i) < palette.size() ? palette[i] : 0;
        out.push_back(static_cast<uint8_t>(colour >> 16));
        out.push_back(static_cast<uint8_t>(colour >> 8));
        out.push_back(static_cast<uint8_t>(colour));
    }
    const int minimumSize = std::max(bits, 2);
    out.push_back(static_cast<uint8_t>(minimumSize));
    CompressIndices(out, minimumSize, indices,
                    static_cast<size_t>(width) * static_cast<size_t>(height));
}

void AppendGifTrailer(std::vector<uint8_t>& out) {
    out.push_back(0x3B);
}
