/*
 * Checks FindHeaderProblem and DescribeHeaderProblem under the default reading in two ways. The
 * first is a table of headers, each with the problem expected and a piece of its reason. The
 * second is a sweep over combinations of compression, depth, width and height, in which the
 * reader's success is compared with the checks' verdict. Info builds the 40-byte header that both
 * parts feed to the checks.
 */
#include "bmp/header_checks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>

#include "image/bitmap_image.h"
#include "support/bmp_bytes.h"
#include "support/temp_dir.h"

namespace zoro {
namespace {

InfoHeader Info(std::uint32_t compression, std::uint16_t bitCount, std::int32_t width,
                std::int32_t height) {
    InfoHeader info;
    info.biSize = 40;
    info.biCompression = compression;
    info.biBitCount = bitCount;
    info.biWidth = width;
    info.biHeight = height;
    return info;
}

// Each rule, and which one wins when a header breaks several: the reader's order.
TEST(HeaderChecks, FirstBrokenRuleInTheReadersOrder) {
    using P = HeaderProblem;
    // Rules are tried in the order compression, bit-field depth, depth, width, height: Info(1, 2,
    // 0, -1) breaks the last three as well yet reports RLE8, and Info(3, 2, 0, 0) reports the
    // bit-field depth rather than the unsupported 2; each reason is matched as a substring of the
    // full text.
    const struct {
        InfoHeader info;
        P problem;
        const char* reason;
    } cases[] = {
        {Info(0, 24, 1, 1), P::kNone, ""},
        {Info(3, 16, 1, 1), P::kNone, ""},
        {Info(0, 1, 2147483647, 2147483647), P::kNone, ""},
        {Info(1, 8, 1, 1), P::kRle8, "RLE8 compression is not supported"},
        {Info(1, 2, 0, -1), P::kRle8, "RLE8"},
        {Info(2, 4, 1, 1), P::kRle4, "RLE4 compression is not supported"},
        {Info(4, 24, 1, 1), P::kUnknownCompression, "compression 4 is not supported"},
        {Info(0xFFFFFFFF, 2, 0, 0), P::kUnknownCompression, "compression 4294967295 is not"},
        {Info(3, 24, 1, 1), P::kBitFieldsDepth,
         "bit-field masks are only supported at 16 bits per pixel, not at 24"},
        {Info(3, 32, 1, 1), P::kBitFieldsDepth, "not at 32"},
        {Info(3, 2, 0, 0), P::kBitFieldsDepth, "not at 2"},
        {Info(0, 2, 1, 1), P::kUnsupportedDepth,
         "2 bits per pixel are not supported (only 1, 4, 8, 16, 24 and 32)"},
        {Info(0, 0, 0, 0), P::kUnsupportedDepth, "0 bits per pixel"},
        {Info(0, 65535, 1, 1), P::kUnsupportedDepth, "65535 bits per pixel"},
        {Info(0, 24, 0, 1), P::kWidth, "the width 0 is not positive"},
        {Info(0, 24, -2147483647 - 1, -1), P::kWidth, "the width -2147483648 is not positive"},
        {Info(0, 24, 1, 0), P::kHeight, "the height is 0"},
        {Info(0, 24, 1, -1), P::kHeight, "files stored top row first (negative height)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        EXPECT_EQ(FindHeaderProblem(c.info), c.problem);
        const std::string reason = DescribeHeaderProblem(c.problem, c.info).text;
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
        EXPECT_EQ(reason.empty(), c.problem == P::kNone);
    }
}

// The checks and the reader agree on every combination of the fields they test: a file
// loads exactly when no rule is broken.
TEST(HeaderChecks, AgreeWithTheReader) {
    // The sweep covers 7 × 10 × 4 × 4 = 1120 headers, each written in turn over the same path.
    TempDir dir;
    const std::string path = dir.File("probe.bmp");
    for (std::uint32_t compression : {0u, 1u, 2u, 3u, 4u, 5u, 0x80000000u}) {
        for (std::uint16_t bitCount :
             std::initializer_list<std::uint16_t>{0, 1, 2, 4, 8, 15, 16, 24, 32, 33}) {
            for (std::int32_t width : {-1, 0, 1, 3}) {
                for (std::int32_t height : {-2, 0, 1, 2}) {
                    BmpHeaders headers;
                    headers.compression = compression;
                    headers.bitCount = bitCount;
                    headers.width = width;
                    headers.height = height;
                    // The pixel offset lies 1024 bytes past the headers, room for a palette of 256
                    // four-byte entries, and zero bytes are added for that palette and 64 more for
                    // rows, so that whether a file loads turns on its header rather than on
                    // running out of data.
                    headers.offBits = 54 + 1024;
                    Bytes file = headers.ToBytes();
                    file.resize(file.size() + 1024 + 64, 0);
                    WriteBytes(path, file);
                    BitmapImage image;
                    const InfoHeader info = Info(compression, bitCount, width, height);
                    EXPECT_EQ(image.LoadFromFile(path.c_str()),
                              FindHeaderProblem(info) == HeaderProblem::kNone)
                        << compression << " " << bitCount << " " << width << " " << height;
                }
            }
        }
    }
}

}  // namespace
}  // namespace zoro
