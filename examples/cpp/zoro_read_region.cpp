// A C++ host of libzoro: reads a rectangle of a file into a std::vector as RGB bytes, zeros
// outside the picture, and prints its size and its top-left pixel.
//   zoro_read_region SOURCE LEFT TOP WIDTH HEIGHT
// Exits 1 when the library refuses, 2 on bad arguments.
//   c++ -std=c++17 zoro_read_region.cpp -Ic_library -Lbuild/dev -lzoro -o zoro_read_region
#include <charconv>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <new>
#include <vector>

#include "zoro.h"

namespace {

constexpr char kUsage[] = "usage: zoro_read_region SOURCE WIDTH HEIGHT LEFT TOP\n";

// The whole text must be a number that fits: "abc", "12px" and "" are refused.
bool WholeNumber(const char* text, std::int32_t& value) {
    const char* end = text + std::strlen(text);
    const auto [stop, error] = std::from_chars(text, end, value);
    return error == std::errc() && stop == end && stop != text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::cerr << kUsage;
        return 2;
    }
    static const char* const kNames[] = {"WIDTH", "HEIGHT", "LEFT", "TOP"};
    std::int32_t numbers[4];
    for (int i = 0; i < 4; ++i) {
        if (!WholeNumber(argv[2 + i], numbers[i])) {
            std::cerr << "zoro_read_region: " << kNames[i]
                      << " must be a whole number from -2147483648 to 2147483647, not \""
                      << argv[2 + i] << "\"\n"
                      << kUsage;
            return 2;
        }
    }
    const std::int32_t width = numbers[0], height = numbers[1], left = numbers[2], top = numbers[3];

    char reason[512] = "";
    zoro_options options = ZORO_OPTIONS_INIT;
    options.reason = reason;
    options.reason_size = sizeof reason;
    // A size below 1 x 1 is left to the library to refuse, with its reason.
    const std::ptrdiff_t stride = width > 0 ? std::ptrdiff_t{width} * 3 : 0;
    std::vector<std::uint8_t> pixels;
    if (width > 0 && height > 0) {
        const auto rows = static_cast<std::size_t>(height);
        const auto row_bytes = static_cast<std::size_t>(stride);
        try {
            if (rows > pixels.max_size() / row_bytes) {
                throw std::bad_alloc();
            }
            pixels.resize(rows * row_bytes);
        } catch (const std::bad_alloc&) {
            std::cerr << "zoro_read_region: " << zoro_status_text(ZORO_NO_MEMORY) << ": " << width
                      << " x " << height << " pixels\n";
            return 1;
        }
    }
    // The name goes as the command line gives it: the library takes any bytes on POSIX.
    const zoro_status status =
        zoro_read_region(argv[1], width, height, left, top, ZORO_RGB, ZORO_EDGES_ZEROS,
                         pixels.data(), stride, nullptr, nullptr, &options);
    if (status < ZORO_OK) {
        std::cerr << "zoro_read_region: " << (reason[0] != '\0' ? reason : zoro_status_text(status))
                  << '\n';
        return 1;
    }
    if (status > ZORO_OK) {
        // A warning: the pixels were read all the same.
        std::cerr << "zoro_read_region: warning: " << reason << '\n';
    }
    std::cout << width << 'x' << height << ", top-left " << int{pixels[0]} << ' ' << int{pixels[1]}
              << ' ' << int{pixels[2]} << '\n';
    return 0;
}
