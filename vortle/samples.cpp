// Writes the disk's sample setups: a few pictures of our own, each with its
// palette, colour table and numbers, through the program's record layout.
//
//   vortle_samples DISK_DIRECTORY
#include <cstdio>
#include <fstream>
#include <string>

#include "vortle/setups.h"

namespace {

// One setup as plain data, which main copies into a SetupRecord. The table counts from 0 here and
// in the record, while the running program counts its colour table from 1.
struct Sample {
    const char* file;
    VortleSettings settings; // Average, Echo, Straight, VortleCount, StepCount, DelayFactor
    int16_t table[ColorTableSize];
    uint8_t palette[16];
    uint16_t background;
};

// Palette entry 0 carries the background's hardware colour, as the
// background editor leaves it.
const Sample Samples[] = {
    {"AURORA.VTL",
     {2400, 6000, 3, 3, 1, 0},
     {1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 8, 9},
     {0, 16, 18, 26, 2, 10, 11, 27, 58, 59, 51, 50, 19, 3, 62, 63},
     0},
    {"EMBERS.VTL",
     {900, 3000, 2, 4, 2, 0},
     {4, 4, 4, 12, 12, 12, 6, 6, 14, 14, 14, 15, 4, 12, 6},
     {0, 32, 4, 36, 38, 52, 6, 54, 62, 60, 44, 46, 20, 22, 39, 63},
     0},
    {"LAGOON.VTL",
     {3000, 9999, 1, 2, 2, 0},
     {1, 9, 3, 11, 1, 9, 3, 11, 1, 9, 3, 11, 15, 7, 8},
     {1, 8, 9, 25, 27, 11, 3, 59, 57, 1, 17, 19, 51, 43, 41, 63},
     5},
    {"MOSS.VTL",
     {1536, 4999, 5, 1, 1, 0},
     {2, 2, 2, 10, 10, 10, 6, 6, 14, 2, 10, 6, 14, 2, 10},
     {0, 16, 2, 18, 26, 34, 20, 22, 58, 50, 42, 30, 62, 10, 6, 63},
     0},
    {"NEON.VTL",
     {700, 2000, 8, 6, 1, 0},
     {13, 11, 14, 10, 12, 9, 15, 13, 11, 14, 10, 12, 9, 15, 5},
     {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63},
     0},
    {"DOTTED.VTL",
     {5000, 8000, 20, 2, 4, 2},
     {15, 7, 8, 15, 7, 8, 15, 7, 8, 15, 7, 8, 15, 7, 8},
     {7, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 0},
     7},
};

} // namespace

int main(int argc, char** argv) {
    // The exit code is 2 for wrong usage, 1 when a file can't be written and 0 when all are.
    if (argc != 2) {
        std::fprintf(stderr, "usage: vortle_samples DISK_DIRECTORY\n");
        return 2;
    }
    for (const Sample& sample : Samples) {
        SetupRecord record{};
        record.settings = sample.settings;
        for (int i = 0; i < ColorTableSize; ++i)
            record.ColorTable[i] = sample.table[i];
        // All sixteen palette entries of a sample are given, so the count says 16.
        record.Palette.count = 16;
        for (int i = 0; i < 16; ++i)
            record.Palette.colours[i] = sample.palette[i];
        record.BackgroundIndex = sample.background;
        // The same encoder serves Save Set Up, so Load Set Up reads these files like its own.
        const SetupBytes bytes = EncodeSetupRecord(record);
        const std::string path = std::string(argv[1]) + "/" + sample.file;
        // Binary mode matters because the record holds raw bytes: AURORA's palette contains a 10,
        // which a text stream on DOS or Windows would write as 13 and 10, shifting everything
        // after it.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        // Closed before the test below, since buffered bytes may reach the disk only now and a
        // failure then shows in the stream's state.
        out.close();
        if (!out) {
            std::fprintf(stderr, "vortle_samples: cannot write %s\n", path.c_str());
            // Stops at the first failure; samples written before it stay on the disk.
            return 1;
        }
    }
    return 0;
}
