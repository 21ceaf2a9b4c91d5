// Writes the test picture as the comparison's inputs: FOLDER/picture-24.bmp, and the same
// picture at 16 bits (5-6-5) and at 8 bits (the standard colour table); and in layouts
// only other writers make: picture-topdown24.bmp, picture-fields32.bmp (32 bits with
// bit fields) and picture-rle8.bmp.
//
//   zoro_make_inputs FOLDER [WIDTH HEIGHT [24]]  (8000 x 6000 when no size is given; with
//                                                24, the 24-bit picture alone, as
//                                                FOLDER/picture-WIDTHxHEIGHT-24.bmp)
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/foreign_inputs.h"
#include "bench/test_picture.h"
#include "image/bitmap_image.h"

namespace {

bool ParseSize(const char* text, std::int32_t& value) {
    char* end = nullptr;
    const long parsed = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || parsed < 1 || parsed > 100000) {
        return false;
    }
    value = static_cast<std::int32_t>(parsed);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::int32_t width = 8000;
    std::int32_t height = 6000;
    if ((argc < 2 || argc == 3 || argc > 5) ||
        (argc >= 4 && (!ParseSize(argv[2], width) || !ParseSize(argv[3], height))) ||
        (argc == 5 && std::string(argv[4]) != "24")) {
        std::fprintf(stderr, "usage: zoro_make_inputs FOLDER [WIDTH HEIGHT [24]]\n");
        return 2;
    }
    if (argc == 5) {
        const std::string path =
            std::string(argv[1]) + "/picture-" + argv[2] + "x" + argv[3] + "-24.bmp";
        return zoro::WriteRows24(path, width, height, false) ? 0 : 1;
    }
    zoro::BitmapImage picture;
    if (!zoro::PaintTestPicture(picture, width, height)) {
        std::fprintf(stderr, "zoro_make_inputs: cannot hold a %d x %d picture\n", width, height);
        return 1;
    }
    if (argc == 5) {
        const std::string path =
            std::string(argv[1]) + "/picture-" + argv[2] + "x" + argv[3] + "-24.bmp";
        return picture.SaveToFile(path.c_str()) ? 0 : 1;
    }
    // Highest depth first: lowering the depth leaves the pixels alone.
    for (std::int32_t depth : {24, 16, 8}) {
        const std::string path =
            std::string(argv[1]) + "/picture-" + std::to_string(depth) + ".bmp";
        if (!picture.ChangeDepth(depth) || !picture.SaveToFile(path.c_str())) {
            std::fprintf(stderr, "zoro_make_inputs: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    const std::string folder = argv[1];
    if (!zoro::WriteRows24(folder + "/picture-topdown24.bmp", width, height, true) ||
        !zoro::WriteBitFields32(folder + "/picture-fields32.bmp", width, height) ||
        !zoro::WriteRunLength8(folder + "/picture-rle8.bmp", width, height)) {
        std::fprintf(stderr, "zoro_make_inputs: cannot write the other writers' layouts\n");
        return 1;
    }
    return 0;
}
