// The peer image programs the interoperability tests run as separate processes, and the
// PPM files that carry pictures to them.
#pragma once

#include <cstdlib>
#include <sstream>
#include <string>

#include "image/bitmap_image.h"
#include "support/bmp_bytes.h"
#include "support/temp_dir.h"

namespace zoro {

inline bool RunQuietly(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

inline std::string Quoted(const std::string& text) {
    return "'" + text + "'";
}

inline const char* const kConvert = "convert-im6.q16";

inline bool HaveImageMagick() {
    static const bool found = RunQuietly(std::string(kConvert) + " -version");
    return found;
}

// The first Python that can import Pillow, or empty.
inline const std::string& PillowPython() {
    static const std::string found = [] {
        for (const char* python : {"python3", "/usr/bin/python3"}) {
            if (RunQuietly(std::string(python) + " -c 'import PIL.Image'")) {
                return std::string(python);
            }
        }
        return std::string();
    }();
    return found;
}

inline void WritePpm(const std::string& path, const BitmapImage& image) {
    std::ostringstream out;
    out << "P6\n" << image.Width() << " " << image.Height() << "\n255\n";
    std::string data = out.str();
    for (std::int32_t y = 0; y < image.Height(); ++y) {
        for (std::int32_t x = 0; x < image.Width(); ++x) {
            const Pixel p = image.PixelValue(x, y);
            data.push_back(static_cast<char>(p.red));
            data.push_back(static_cast<char>(p.green));
            data.push_back(static_cast<char>(p.blue));
        }
    }
    WriteBytes(path, Bytes(data.begin(), data.end()));
}

}  // namespace zoro
