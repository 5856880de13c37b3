// The bytes of an animated GIF, piece by piece: what a recording writes,
// natively into its file and in the page into memory, from one encoder.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

// "GIF89a", the logical screen (no global palette) and the loop extension
// that makes viewers play the animation again.
void AppendGifHead(std::vector<uint8_t>& out, int width, int height);
// The graphic control block before a frame: its delay in hundredths of a
// second (0..65535), the palette index drawn as "as it was" (or -1), and
// the frame left in place under the next.
void AppendGifControl(std::vector<uint8_t>& out, int delayCs, int transparent);
// A frame's image: the rectangle, its own palette (0xRRGGBB, at most 256,
// padded to a power of two) and its width x height palette indices,
// LZW-coded.
void AppendGifImage(std::vector<uint8_t>& out, int left, int top, int width, int height,
                    const uint8_t* indices, std::span<const uint32_t> palette);
// The trailer that ends the file.
void AppendGifTrailer(std::vector<uint8_t>& out);
