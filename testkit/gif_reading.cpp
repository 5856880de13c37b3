/*
 * Decodes a GIF with giflib into frames that each hold the full picture as it stands once that
 * frame is drawn. The file is decoded whole first; its images are then painted in order onto one
 * canvas, copied after each. A failure comes back as text in error, with no frames.
 */
#include "testkit/gif_reading.h"

#include <gif_lib.h>

#include <cstring>

int GifMovie::TotalCs() const {
    int total = 0;
    for (const GifFrame& f : frames)
        total += f.delayCs;
    return total;
}

GifMovie ReadGif(const std::string& path) {
    GifMovie movie;
    int code = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &code);
    if (gif == nullptr) {
        movie.error = path + ": " + GifErrorString(code);
        return movie;
    }
    if (DGifSlurp(gif) != GIF_OK) {
        // Read before the close below, which frees gif.
        movie.error = path + ": " + GifErrorString(gif->Error);
        DGifCloseFile(gif, &code);
        return movie;
    }
    movie.width = gif->SWidth;
    movie.height = gif->SHeight;
    std::vector<uint32_t> shown(static_cast<size_t>(movie.width) * movie.height, 0);
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        for (int e = 0; e < image.ExtensionBlockCount; ++e) {
            const ExtensionBlock& b = image.ExtensionBlocks[e];
            // The repeat count is not looked at: the block's presence alone sets loops.
            if (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11 &&
                std::memcmp(b.Bytes, "NETSCAPE2.0", 11) == 0)
                movie.loops = true;
        }
        // An image without a control block keeps these defaults: delay 0 and a transparent index
        // no pixel matches.
        GraphicsControlBlock control{};
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        DGifSavedExtensionToGCB(gif, i, &control);
        const GifImageDesc& d = image.ImageDesc;
        const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
        GifFrame frame;
        frame.left = d.Left;
        frame.top = d.Top;
        frame.width = d.Width;
        frame.height = d.Height;
        frame.colours = map ? map->ColorCount : 0;
        frame.delayCs = control.DelayTime;
        for (int y = 0; y < d.Height; ++y)
            for (int x = 0; x < d.Width; ++x) {
                const int index = image.RasterBits[y * d.Width + x];
                // A skipped pixel keeps what earlier frames painted there, or the initial 0.
                if (index == control.TransparentColor || map == nullptr || index >= map->ColorCount)
                    continue;
                const GifColorType c = map->Colors[index];
                // On a canvas 100 wide, pixel (2, 1) of a frame at left 10, top 5 lands at 6 * 100
                // + 12 = 612.
                shown[static_cast<size_t>(d.Top + y) * movie.width + d.Left + x] =
                    static_cast<uint32_t>(c.Red) << 16 | c.Green << 8 | c.Blue;
            }
        frame.picture = shown;
        movie.frames.push_back(std::move(frame));
    }
    DGifCloseFile(gif, &code);
    return movie;
}
