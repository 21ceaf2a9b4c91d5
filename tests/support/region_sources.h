// What the region tests run over: pictures written at every depth, the same stored top row
// first, the hand-made files of the full reading, and a file cut inside its rows; and
// rectangles of them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/bitmap_image.h"
#include "support/bmp_bytes.h"
#include "support/full_reading_files.h"
#include "support/temp_dir.h"
#include "support/test_images.h"

namespace zoro {

struct Rectangle {
    std::int32_t width, height, left, top;
};

struct NamedSource {
    std::string name;
    Bytes bytes;
};

inline std::vector<NamedSource> Sources(const TempDir& dir) {
    std::vector<NamedSource> sources;
    for (std::int32_t depth : {1, 4, 8, 16, 24, 32}) {
        BitmapImage image;
        Paint(image, depth, 13, 5);
        const std::string path = dir.File("painted.bmp");
        EXPECT_TRUE(image.SaveToFile(path.c_str()));
        sources.push_back({"written at " + std::to_string(depth), ReadBytes(path)});
        sources.push_back(
            {"written at " + std::to_string(depth) + ", top-down", TopDown(ReadBytes(path))});
    }
    for (const HandMadeFile& file : HandMadeFullReadingFiles()) {
        sources.push_back({file.name, file.bytes});
    }
    Bytes cut = sources[8].bytes;  // 24 bits, cut inside its third row
    cut.resize(cut.size() - 50);
    sources.push_back({"24 bits, cut", cut});
    return sources;
}

}  // namespace zoro
