// Recordings read back as any viewer plays them (giflib's own decoder): the
// whole picture after each frame, and how long it stands.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct GifFrame {
    int left = 0, top = 0, width = 0, height = 0; // the rectangle the frame stores
    int colours = 0;                              // its palette's size
    int delayCs = 0;
    std::vector<uint32_t> picture; // the whole picture as it shows, 0xRRGGBB
};

struct GifMovie {
    int width = 0, height = 0;
    bool loops = false; // it asks to be played again
    std::vector<GifFrame> frames;
    std::string error; // why it could not be read
    int TotalCs() const;
};

// Empty of frames, with error set, when path is no GIF it can read.
GifMovie ReadGif(const std::string& path);
