// Hand-made files of the layouts only the full reading takes: run-length streams with
// every escape and the ways they go wrong, OS/2 and V5 headers, tables shorter and longer
// than the depth. Each is small, so that every cut of it can be tried.
#pragma once

#include <string>
#include <vector>

#include "support/bmp_bytes.h"

namespace zoro {

struct HandMadeFile {
    std::string name;
    Bytes bytes;
    bool deltas = false;  // holds a delta, which Debian 12's Pillow misreads
    Bytes twin;           // where no peer reads it: a file the contract reads alike
};

// 24-bit rows of `width` x `height` pixels, each byte a value of its own, padded.
inline Bytes Rows24(std::int32_t width, std::int32_t height) {
    Bytes rows;
    const auto stride = static_cast<std::size_t>(PaddedRowBytes(width, 24));
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::size_t i = 0; i < stride; ++i) {
            rows.push_back(static_cast<std::uint8_t>((y * 31 + static_cast<int>(i) * 17) % 251));
        }
    }
    return rows;
}

// The info header of `size` bytes (12, or 16 to 124) for a 24-bit picture, with the
// 40-byte fields as far as it reaches.
inline Bytes InfoHeaderOfSize(std::uint32_t size, std::int32_t width, std::int32_t height,
                              std::uint16_t depth) {
    Bytes info;
    if (size == 12) {
        Put32(info, size);
        Put16(info, static_cast<std::uint32_t>(width));
        Put16(info, static_cast<std::uint32_t>(height));
        Put16(info, 1);
        Put16(info, depth);
        return info;
    }
    BmpHeaders headers;
    headers.width = width;
    headers.height = height;
    headers.bitCount = depth;
    const Bytes whole = headers.ToBytes();
    info.assign(whole.begin() + 18, whole.begin() + 54);
    info.resize(size - 4, 0);
    info.insert(info.begin(), {static_cast<std::uint8_t>(size), 0, 0, 0});
    return info;
}

// A file of the given info header, table and rows, the rows right after the table.
inline Bytes FileOf(const Bytes& info, const Bytes& table, const Bytes& rows) {
    Bytes bytes = {'B', 'M'};
    Put32(bytes, static_cast<std::uint32_t>(14 + info.size() + table.size() + rows.size()));
    Put32(bytes, 0);
    Put32(bytes, static_cast<std::uint32_t>(14 + info.size() + table.size()));
    Append(bytes, info);
    Append(bytes, table);
    Append(bytes, rows);
    return bytes;
}

inline std::vector<HandMadeFile> HandMadeFullReadingFiles() {
    std::vector<HandMadeFile> files;
    const auto add = [&files](std::string name, Bytes bytes, bool deltas = false, Bytes twin = {}) {
        files.push_back({std::move(name), std::move(bytes), deltas, std::move(twin)});
    };
    // RLE8, 8 x 5: a run and stored indices, odd stored indices with their pad, a delta, a
    // full row, an early end.
    add("RLE8 with every escape",
        RunLengthFile(8, 8, 5, {3, 5,  0, 4, 1, 2, 3, 4, 1, 6, 0, 0,  // row 0
                                0, 3,  7, 8, 9, 0, 0, 2, 2, 1,        // row 1, delta
                                2, 10, 0, 0,                          // row 2
                                8, 11, 0, 0,                          // row 3
                                2, 12, 0, 1}),                        // row 4, end
        true);
    // A delta and a run that pass the end of a row go on in the row above; an end of row
    // then goes to the start of the row above the one it was in.
    add("RLE8 past the row end",
        RunLengthFile(8, 8, 4, {2, 3, 0,  2, 10, 0, 3, 4, 0, 0,  // rows 0 and 1
                                2, 5, 12, 7, 0,  0,              // rows 1 and 2
                                1, 9, 0,  1}),
        true);
    add("RLE8 cut inside stored indices", RunLengthFile(8, 8, 3, {4, 3, 0, 0, 0, 5, 1, 2}));
    add("RLE8 cut between a count and its value", RunLengthFile(8, 8, 3, {4, 3, 0, 0, 6}));
    add("RLE8 without an end", RunLengthFile(8, 8, 3, {8, 1, 8, 2}));
    // RLE4, 9 x 3: a run of two alternating halves, five stored halves with their pad, a
    // delta.
    add("RLE4 with every escape",
        RunLengthFile(4, 9, 3, {9, 0x12, 0,    0,                       // row 0
                                0, 5,    0x34, 0x56, 0x70, 0,           // row 1, stored
                                0, 2,    1,    0,    3,    0xAB, 0, 0,  // delta, run
                                0, 1}),
        true);
    add("RLE4 cut inside stored halves", RunLengthFile(4, 9, 3, {9, 0x12, 0, 0, 0, 7, 0x34}));

    // OS/2 1.x at 8 bits: 3-byte table entries.
    Bytes table3;
    for (int i = 0; i < 256; ++i) {
        Append(table3, {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                        static_cast<std::uint8_t>(i * 5)});
    }
    Bytes indices;
    for (int i = 0; i < 8 * 3; ++i) {
        indices.push_back(static_cast<std::uint8_t>(i * 11));
    }
    add("OS/2 1.x, 8 bits", FileOf(InfoHeaderOfSize(12, 7, 3, 8), table3, indices));
    add("OS/2 1.x, 24 bits", FileOf(InfoHeaderOfSize(12, 5, 3, 24), {}, Rows24(5, 3)));
    add("OS/2 2.x, 64-byte header", FileOf(InfoHeaderOfSize(64, 5, 3, 24), {}, Rows24(5, 3)));
    add("OS/2 2.x, 16-byte header", FileOf(InfoHeaderOfSize(16, 5, 3, 24), {}, Rows24(5, 3)), false,
        FileOf(InfoHeaderOfSize(40, 5, 3, 24), {}, Rows24(5, 3)));

    // A 64-byte header with bit fields at 32 bits: masks inside, as in a 56-byte one.
    Bytes fields64 = InfoHeaderOfSize(64, 2, 2, 32);
    fields64[16] = 3;
    for (int i = 0; i < 3; ++i) {
        fields64[static_cast<std::size_t>(40 + 4 * i + 2 - i)] = 0xFF;
    }
    add("OS/2 2.x, 64-byte header, 32-bit bit fields",
        FileOf(fields64, {}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));

    // V5 with a profile of its own between the header and the rows.
    Bytes v5 = InfoHeaderOfSize(124, 5, 3, 24);
    const Bytes type = {'D', 'E', 'B', 'M'};  // "MBED", little-endian
    std::copy(type.begin(), type.end(), v5.begin() + 56);
    v5[112] = 124;  // the profile's offset from the header
    v5[116] = 16;   // and its size
    Bytes profile(16, 0xAB);
    add("V5 with an embedded profile", FileOf(v5, profile, Rows24(5, 3)));

    // 8 bits with a table of 16 entries: the indices past it are grey.
    Bytes shortInfo = InfoHeaderOfSize(40, 7, 3, 8);
    shortInfo[32] = 16;  // biClrUsed
    add("8 bits, a table of 16 entries",
        FileOf(shortInfo, Bytes(table3.begin(), table3.begin() + 64), indices));
    return files;
}

}  // namespace zoro
