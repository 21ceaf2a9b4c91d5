// Hand-made BMP files for tests, built and taken apart byte by byte so that the tests do
// not lean on the library's own reader and writer: the header records field by field
// (BmpHeaders), whole files from rows of pixel bytes (BmpLayout), and 24-bit files read
// back (ParseBmp24).
#pragma once

#include <cstdint>
#include <vector>

#include "bmp/header_records.h"
#include "image/pixel.h"

namespace zoro {

using Bytes = std::vector<std::uint8_t>;

inline void Put16(Bytes& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

inline void Put32(Bytes& out, std::uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

inline std::uint32_t Get16(const Bytes& in, std::size_t at) {
    return static_cast<std::uint32_t>(in.at(at) | (in.at(at + 1) << 8));
}

inline std::uint32_t Get32(const Bytes& in, std::size_t at) {
    return Get16(in, at) | (Get16(in, at + 2) << 16);
}

inline void Append(Bytes& out, const Bytes& more) {
    out.insert(out.end(), more.begin(), more.end());
}

// The bytes one stored row of `width` pixels of `depth` bits takes: whole 32-bit words.
constexpr std::int64_t PaddedRowBytes(std::int64_t width, std::int64_t depth) {
    return (width * depth + 31) / 32 * 4;
}

// The sixteen header fields of a BMP file; ToBytes() gives their 54 bytes in file order.
struct BmpHeaders {
    std::uint16_t type = 0x4D42;
    std::uint32_t fileSize = 0;
    std::uint16_t reserved1 = 0;
    std::uint16_t reserved2 = 0;
    std::uint32_t offBits = 54;
    std::uint32_t infoSize = 40;
    std::int32_t width = 1;
    std::int32_t height = 1;
    std::uint16_t planes = 1;
    std::uint16_t bitCount = 24;
    std::uint32_t compression = 0;
    std::uint32_t sizeImage = 0;
    std::int32_t xPelsPerMeter = 2835;
    std::int32_t yPelsPerMeter = 2834;
    std::uint32_t clrUsed = 0;
    std::uint32_t clrImportant = 0;

    Bytes ToBytes() const {
        Bytes out;
        Put16(out, type);
        Put32(out, fileSize);
        Put16(out, reserved1);
        Put16(out, reserved2);
        Put32(out, offBits);
        Put32(out, infoSize);
        Put32(out, static_cast<std::uint32_t>(width));
        Put32(out, static_cast<std::uint32_t>(height));
        Put16(out, planes);
        Put16(out, bitCount);
        Put32(out, compression);
        Put32(out, sizeImage);
        Put32(out, static_cast<std::uint32_t>(xPelsPerMeter));
        Put32(out, static_cast<std::uint32_t>(yPelsPerMeter));
        Put32(out, clrUsed);
        Put32(out, clrImportant);
        return out;
    }
};

// The fields of two header records, for comparing records through their bytes.
inline BmpHeaders FieldsOf(const FileHeader& file, const InfoHeader& info) {
    return BmpHeaders{
        file.bfType,          file.bfSize,          file.bfReserved1,   file.bfReserved2,
        file.bfOffBits,       info.biSize,          info.biWidth,       info.biHeight,
        info.biPlanes,        info.biBitCount,      info.biCompression, info.biSizeImage,
        info.biXPelsPerMeter, info.biYPelsPerMeter, info.biClrUsed,     info.biClrImportant};
}

// A whole file: headers that agree with the table and the rows, then the rows.
struct BmpLayout {
    std::uint16_t depth = 24;
    std::int32_t width = 1;
    std::int32_t height = 1;  // stored as given, so a negative value means top row first
    std::uint32_t compression = 0;
    std::vector<Pixel> palette;        // the colour table, written as it stands
    std::vector<std::uint32_t> masks;  // written after the info header
    std::vector<Bytes> rows;           // the pixel bytes of each row, top row first, unpadded
    std::int32_t pelsPerMeter = 3780;
};

// The rows are stored bottom row first, each padded to whole 32-bit words.
inline Bytes BuildBmp(const BmpLayout& layout) {
    Bytes pixels;
    for (auto row = layout.rows.rbegin(); row != layout.rows.rend(); ++row) {
        const std::size_t start = pixels.size();
        Append(pixels, *row);
        pixels.resize(start + static_cast<std::size_t>(
                                  PaddedRowBytes(static_cast<std::int64_t>(row->size()), 8)));
    }
    BmpHeaders headers;
    headers.offBits =
        static_cast<std::uint32_t>(54 + 4 * layout.palette.size() + 4 * layout.masks.size());
    headers.sizeImage = static_cast<std::uint32_t>(pixels.size());
    headers.fileSize = headers.offBits + headers.sizeImage;
    headers.width = layout.width;
    headers.height = layout.height;
    headers.bitCount = layout.depth;
    headers.compression = layout.compression;
    headers.xPelsPerMeter = layout.pelsPerMeter;
    headers.yPelsPerMeter = layout.pelsPerMeter;
    Bytes bytes = headers.ToBytes();
    for (const Pixel& entry : layout.palette) {
        bytes.insert(bytes.end(), {entry.blue, entry.green, entry.red, entry.alpha});
    }
    for (std::uint32_t mask : layout.masks) {
        Put32(bytes, mask);
    }
    Append(bytes, pixels);
    return bytes;
}

// A 24-bit file of the given pixels, `rows` top row first.
inline Bytes BuildBmp24(const std::vector<std::vector<Pixel>>& rows,
                        std::int32_t pelsPerMeter = 3780) {
    BmpLayout layout;
    layout.width = static_cast<std::int32_t>(rows.front().size());
    layout.height = static_cast<std::int32_t>(rows.size());
    layout.pelsPerMeter = pelsPerMeter;
    for (const std::vector<Pixel>& row : rows) {
        Bytes stored;
        for (const Pixel& pixel : row) {
            stored.insert(stored.end(), {pixel.blue, pixel.green, pixel.red});
        }
        layout.rows.push_back(stored);
    }
    return BuildBmp(layout);
}

// A 24-bit file as the crop writes it, taken apart. `valid` is false unless every header
// field holds what such a file must hold; `pixels` are top row first, alpha 0.
struct Bmp24File {
    bool valid = false;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t xPelsPerMeter = 0;
    std::int32_t yPelsPerMeter = 0;
    std::vector<std::vector<Pixel>> rows;
};

inline bool Bmp24HeadersRight(const Bytes& bytes, const Bmp24File& file, std::size_t stride) {
    const std::size_t pixelBytes = stride * static_cast<std::size_t>(file.height);
    return bytes[0] == 'B' && bytes[1] == 'M' && Get32(bytes, 2) == bytes.size() &&
           Get32(bytes, 6) == 0 && Get32(bytes, 10) == 54 && Get32(bytes, 14) == 40 &&
           Get16(bytes, 26) == 1 && Get16(bytes, 28) == 24 && Get32(bytes, 30) == 0 &&
           Get32(bytes, 34) == pixelBytes && Get32(bytes, 46) == 0 && Get32(bytes, 50) == 0 &&
           bytes.size() == 54 + pixelBytes;
}

inline Bmp24File ParseBmp24(const Bytes& bytes) {
    Bmp24File file;
    if (bytes.size() < 54) {
        return file;
    }
    file.width = static_cast<std::int32_t>(Get32(bytes, 18));
    file.height = static_cast<std::int32_t>(Get32(bytes, 22));
    file.xPelsPerMeter = static_cast<std::int32_t>(Get32(bytes, 38));
    file.yPelsPerMeter = static_cast<std::int32_t>(Get32(bytes, 42));
    if (file.width < 1 || file.height < 1 || file.width > 1 << 16 || file.height > 1 << 16) {
        return file;
    }
    const auto stride = static_cast<std::size_t>(PaddedRowBytes(file.width, 24));
    if (!Bmp24HeadersRight(bytes, file, stride)) {
        return file;
    }
    file.rows.resize(static_cast<std::size_t>(file.height));
    for (std::size_t y = 0; y < file.rows.size(); ++y) {
        const std::size_t start = 54 + (file.rows.size() - 1 - y) * stride;
        for (std::size_t x = 0; x < static_cast<std::size_t>(file.width); ++x) {
            const std::size_t at = start + 3 * x;
            file.rows[y].push_back(Pixel{bytes[at], bytes[at + 1], bytes[at + 2], 0});
        }
        for (std::size_t padding = start + 3 * static_cast<std::size_t>(file.width);
             padding < start + stride; ++padding) {
            if (bytes[padding] != 0) {
                return file;
            }
        }
    }
    file.valid = true;
    return file;
}

// The same picture stored top row first: the rows of a bottom-up file reversed and its
// height negated. Bytes after the pixel rows stay where they are.
inline Bytes TopDown(const Bytes& bottomUp) {
    const std::uint32_t offBits = Get32(bottomUp, 10);
    const auto width = static_cast<std::int32_t>(Get32(bottomUp, 18));
    const auto height = static_cast<std::int32_t>(Get32(bottomUp, 22));
    const auto stride = static_cast<std::size_t>(
        PaddedRowBytes(width, static_cast<std::int64_t>(Get16(bottomUp, 28))));
    Bytes out(bottomUp.begin(), bottomUp.begin() + static_cast<std::ptrdiff_t>(offBits));
    for (std::int32_t row = height - 1; row >= 0; --row) {
        const auto start = bottomUp.begin() + static_cast<std::ptrdiff_t>(
                                                  offBits + stride * static_cast<std::size_t>(row));
        out.insert(out.end(), start, start + static_cast<std::ptrdiff_t>(stride));
    }
    out.insert(out.end(),
               bottomUp.begin() +
                   static_cast<std::ptrdiff_t>(offBits + stride * static_cast<std::size_t>(height)),
               bottomUp.end());
    const auto negated = static_cast<std::uint32_t>(-height);
    for (int i = 0; i < 4; ++i) {
        out[22 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(negated >> (8 * i));
    }
    return out;
}

// A run-length coded file: RLE8 at 8 bits, RLE4 at 4, with `codes` as its pixel data and a
// table of `entries` colours of their own (entry i is red 7i, green 255 - i, blue 3i).
inline Bytes RunLengthFile(std::uint16_t depth, std::int32_t width, std::int32_t height,
                           const Bytes& codes, std::uint32_t entries = 16) {
    BmpHeaders headers;
    headers.width = width;
    headers.height = height;
    headers.bitCount = depth;
    headers.compression = depth == 8 ? 1 : 2;
    headers.clrUsed = entries;
    headers.offBits = 54 + 4 * entries;
    headers.sizeImage = static_cast<std::uint32_t>(codes.size());
    headers.fileSize = headers.offBits + headers.sizeImage;
    Bytes bytes = headers.ToBytes();
    for (std::uint32_t i = 0; i < entries; ++i) {
        Put32(bytes, ((7 * i) & 0xFF) << 16 | ((255 - i) & 0xFF) << 8 | ((3 * i) & 0xFF));
    }
    Append(bytes, codes);
    return bytes;
}

}  // namespace zoro
