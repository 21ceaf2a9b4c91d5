/*
 * Writes the test picture as BMP files in layouts the library's writer does not produce: 24-bit
 * rows in either order, 32-bit bit fields behind a 108-byte header, and RLE8 codes over a 3-3-2
 * colour table. Headers lays out the file and info headers in little-endian order through Put16
 * and Put32, and Output wraps the open file. Each writer stops writing rows at the first failed
 * Put, still closes the file, and succeeds only if every write and the close did.
 */
#include "bench/foreign_inputs.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench/test_picture.h"

namespace zoro {

namespace {

using Bytes = std::vector<std::uint8_t>;

void Put16(Bytes& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void Put32(Bytes& out, std::uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// File header and info header; `infoSize` bytes of header with `masks` (4) inside when
// it is 108.
Bytes Headers(std::int32_t width, std::int32_t height, std::uint16_t depth,
              std::uint32_t compression, std::uint32_t infoSize, std::uint32_t tableBytes,
              std::uint64_t pixelBytes) {
    Bytes out = {'B', 'M'};
    // Whole file size, cut to 32 bits: for a 24-bit 640 x 480 picture, 14 + 40 + 0 + 1920 * 480 =
    // 921654.
    Put32(out, static_cast<std::uint32_t>(14 + infoSize + tableBytes + pixelBytes));
    Put32(out, 0);
    // Pixel data starts right after the headers and the colour table, at 54 when there is no
    // table.
    Put32(out, 14 + infoSize + tableBytes);
    Put32(out, infoSize);
    Put32(out, static_cast<std::uint32_t>(width));
    Put32(out, static_cast<std::uint32_t>(height));
    Put16(out, 1);
    Put16(out, depth);
    Put32(out, compression);
    Put32(out, static_cast<std::uint32_t>(pixelBytes));
    Put32(out, 3780);
    Put32(out, 3780);
    // Colours used: 1024 table bytes give 256, and no table gives 0.
    Put32(out, tableBytes / 4);
    Put32(out, 0);
    if (infoSize == 108) {
        for (std::uint32_t mask : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u}) {
            Put32(out, mask);
        }
        Put32(out, 0x73524742);  // "sRGB"
        // So far 14 + 40 + 16 + 4 = 74 bytes; the zeros up to 122 fill the rest of the 108-byte
        // header.
        out.resize(14 + 108, 0);
    }
    return out;
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

class Output {
  public:
    // A failed open leaves file_ null, so Put and Close then return false.
    explicit Output(const std::string& path) : file_(std::fopen(path.c_str(), "wb")) {}
    bool Put(const Bytes& bytes) {
        return file_ != nullptr &&
               std::fwrite(bytes.data(), 1, bytes.size(), file_.get()) == bytes.size();
    }
    // Releasing first keeps the deleter from closing the file a second time.
    bool Close() { return file_ != nullptr && std::fclose(file_.release()) == 0; }

  private:
    std::unique_ptr<std::FILE, FileCloser> file_;
};

// A fixed hash of the coordinates, so the run lengths come out the same on every run.
std::uint32_t Mix(std::uint32_t x, std::uint32_t y) {
    std::uint32_t h = x * 0x9E3779B1u ^ (y + 0x7F4A7C15u) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    return h ^ (h >> 12);
}

}  // namespace

bool WriteRows24(const std::string& path, std::int32_t width, std::int32_t height, bool topDown) {
    // Rows are padded to a multiple of 4 bytes: a width of 5 gives 15 bytes, padded to 16.
    const std::uint64_t stride = (std::uint64_t{3} * static_cast<std::uint32_t>(width) + 3) / 4 * 4;
    Output out(path);
    // A negative height marks the rows as stored top row first.
    bool ok = out.Put(Headers(width, topDown ? -height : height, 24, 0, 40, 0,
                              stride * static_cast<std::uint32_t>(height)));
    Bytes row(stride, 0);
    for (std::int32_t i = 0; ok && i < height; ++i) {
        // Bottom-up files store the picture's last row first.
        const std::int32_t y = topDown ? i : height - 1 - i;
        for (std::int32_t x = 0; x < width; ++x) {
            const Pixel p = TestPicturePixel(x, y, width, height);
            std::uint8_t* at = &row[3 * static_cast<std::size_t>(x)];
            // Pixels are stored blue, green, red.
            at[0] = p.blue, at[1] = p.green, at[2] = p.red;
        }
        ok = out.Put(row);
    }
    return out.Close() && ok;
}

bool WriteBitFields32(const std::string& path, std::int32_t width, std::int32_t height) {
    // Four bytes a pixel is always a multiple of 4, so the rows need no padding.
    const std::uint64_t stride = 4 * std::uint64_t{static_cast<std::uint32_t>(width)};
    Output out(path);
    bool ok =
        out.Put(Headers(width, height, 32, 3, 108, 0, stride * static_cast<std::uint32_t>(height)));
    Bytes row(stride, 0);
    for (std::int32_t y = height - 1; ok && y >= 0; --y) {
        for (std::int32_t x = 0; x < width; ++x) {
            const Pixel p = TestPicturePixel(x, y, width, height);
            std::uint8_t* at = &row[4 * static_cast<std::size_t>(x)];
            at[0] = p.blue, at[1] = p.green, at[2] = p.red, at[3] = 255;
        }
        ok = out.Put(row);
    }
    return out.Close() && ok;
}

bool WriteRunLength8(const std::string& path, std::int32_t width, std::int32_t height) {
    Bytes table;
    for (std::uint32_t i = 0; i < 256; ++i) {
        // Index bits are 3 red, 3 green and 2 blue: index 255 gives 7 * 255 / 7 = 255 in each
        // channel.
        const std::uint32_t red = (i >> 5) * 255 / 7, green = ((i >> 2) & 7) * 255 / 7;
        Put32(table, red << 16 | green << 8 | (i & 3) * 255 / 3);
    }
    // The codes first, so that the header can give their size.
    Bytes codes;
    for (std::int32_t y = height - 1; y >= 0; --y) {
        for (std::int32_t x = 0; x < width;) {
            const std::uint32_t h =
                Mix(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
            // Runs of 2 to 12 pixels, cut at the row's end: with 3 pixels left, a run of 9 becomes
            // 3.
            const std::int32_t run =
                std::min<std::int32_t>(2 + static_cast<std::int32_t>(h % 11), width - x);
            const Pixel p = TestPicturePixel(x, y, width, height);
            // The top bits of each channel: a red of 200 (0xC8) keeps 0xC0, which the table turns
            // into 6 * 255 / 7 = 218.
            const auto index =
                static_cast<std::uint8_t>((p.red & 0xE0) | (p.green >> 5) << 2 | (p.blue >> 6));
            codes.push_back(static_cast<std::uint8_t>(run));
            codes.push_back(index);
            x += run;
        }
        // 0, 0 ends a row.
        codes.insert(codes.end(), {0, 0});
    }
    // 0, 1 ends the bitmap.
    codes.insert(codes.end(), {0, 1});
    Output out(path);
    // Compression 1 (RLE8) with a 1024-byte table, and the size of the codes as the pixel bytes.
    const bool ok = out.Put(Headers(width, height, 8, 1, 40, 1024, codes.size())) &&
                    out.Put(table) && out.Put(codes);
    return out.Close() && ok;
}

}  // namespace zoro
