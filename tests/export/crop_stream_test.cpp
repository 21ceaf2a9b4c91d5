// The streaming crop against the whole-image crop it replaced: the same bytes for every
// source, every cut of it and every kind of rectangle, read from a file or from a pipe;
// then what only a crop that does not hold its source can do.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "image/bitmap_image.h"
#include "regions/crop_bitmap.h"
#include "support/address_space_limit.h"
#include "support/bmp_bytes.h"
#include "support/full_reading_files.h"
#include "support/reference_crop.h"
#include "support/temp_dir.h"
#include "support/test_images.h"

namespace zoro {
namespace {

struct Rectangle {
    std::int32_t width, height, left, top;
};

// For a 13 x 5 source: inside, hanging off each side, larger on all sides, wholly outside,
// a single pixel, a single column, spans that start and end inside a byte of packed pixels,
// extreme corners and sizes below 1 x 1.
constexpr Rectangle kRectangles[] = {
    {4, 3, 3, 1},
    {6, 4, -3, -2},
    {6, 4, 10, 3},
    {20, 9, -4, -2},
    {3, 2, 20, 9},
    {3, 2, -9, -9},
    {1, 1, 7, 2},
    {1, 5, 12, 0},
    {9, 2, 3, 0},
    {3, 3, 1, 2},
    {2, 2, INT32_MIN, INT32_MAX},
    {0, 3, 1, 1},
    {-2, -2, 0, 0},
};

struct Source {
    std::string name;
    Bytes bytes;
    bool rejected = false;  // decided by the headers: cuts past them show nothing new
};

Bytes Saved(BitmapImage& image, const TempDir& dir) {
    const std::string path = dir.File("made.bmp");
    EXPECT_TRUE(image.SaveToFile(path.c_str()));
    return ReadBytes(path);
}

Bytes Painted(std::int32_t depth, const TempDir& dir) {
    BitmapImage image;
    Paint(image, depth, 13, 5);
    return Saved(image, dir);
}

// Rows of `rowBytes` bytes after `prefix`, each byte a value of its own.
Bytes WithRows(Bytes prefix, std::size_t rowBytes, std::size_t rows, unsigned seed) {
    for (std::size_t i = 0; i < rowBytes * rows; ++i) {
        prefix.push_back(static_cast<std::uint8_t>((i * 7 + seed) * 13 % 251));
    }
    return prefix;
}

// Every depth as the writer stores it, and the layouts only other writers make: short
// colour tables, gaps, 5-5-5 words, a longer info header; and files the reader turns away.
// The full reading adds what only it takes: each depth stored top row first, run-length
// streams, OS/2 and V5 headers.
std::vector<Source> Sources(const TempDir& dir, Reading reading) {
    std::vector<Source> sources;
    for (std::int32_t depth : {1, 4, 8, 16, 24, 32}) {
        sources.push_back({"written at " + std::to_string(depth), Painted(depth, dir)});
    }
    BmpHeaders headers;
    headers.width = 13;
    headers.height = 5;

    headers.bitCount = 8;
    headers.offBits = 54 + 16 * 4;  // a table of 16 entries; indices beyond it are white
    sources.push_back(
        {"8 bits, 16 entries", WithRows(WithRows(headers.ToBytes(), 64, 1, 1), 16, 5, 2)});
    headers.bitCount = 4;
    headers.offBits = 128;  // a full table and 10 bytes of gap
    sources.push_back(
        {"4 bits with a gap", WithRows(WithRows(headers.ToBytes(), 74, 1, 3), 8, 5, 4)});
    headers.bitCount = 16;
    headers.offBits = 60;  // 5-5-5 words after 6 bytes of gap; rows padded by 2 bytes
    sources.push_back({"16 bits 5-5-5", WithRows(WithRows(headers.ToBytes(), 6, 1, 5), 28, 5, 6)});
    headers.width = 6;
    headers.bitCount = 24;
    headers.infoSize = 108;
    headers.offBits = 122;
    sources.push_back(
        {"24 bits, 108-byte header", WithRows(WithRows(headers.ToBytes(), 68, 1, 7), 20, 5, 8)});

    const bool contract = reading == Reading::kContract;
    Bytes rle = sources[2].bytes;  // the written 8-bit file, declared RLE8
    rle[30] = 1;
    sources.push_back({"RLE8", rle, contract});
    Bytes topDown = sources[4].bytes;  // the written 24-bit file, stored top row first
    topDown[22] = 0xFB, topDown[23] = 0xFF, topDown[24] = 0xFF, topDown[25] = 0xFF;
    sources.push_back({"top-down", topDown, contract});
    Bytes notBitmap = sources[4].bytes;
    notBitmap[0] = 'X';
    sources.push_back({"not a bitmap", notBitmap, true});
    if (!contract) {
        for (std::size_t i = 0; i < 6; ++i) {
            sources.push_back({sources[i].name + ", top-down", TopDown(sources[i].bytes)});
        }
        for (const HandMadeFile& file : HandMadeFullReadingFiles()) {
            sources.push_back({file.name, file.bytes});
        }
    }
    return sources;
}

// Every cut of a small file; in a long colour table, only its two ends; in a file turned
// away, the headers.
std::vector<std::size_t> Cuts(const Source& source) {
    const std::size_t size = source.bytes.size();
    std::vector<std::size_t> cuts;
    for (std::size_t cut = 0; cut <= size; ++cut) {
        if (source.rejected ? cut <= 60 || cut == size
                            : size < 600 || cut < 120 || cut + 120 > size || cut % 97 == 0) {
            cuts.push_back(cut);
        }
    }
    return cuts;
}

void ExpectSameAsReference(const std::string& source, const TempDir& dir, const Rectangle& r,
                           Reading reading) {
    const std::string expected = dir.File("expected.bmp");
    const std::string actual = dir.File("actual.bmp");
    std::filesystem::remove(expected);
    std::filesystem::remove(actual);
    ReferenceCrop(source.c_str(), expected.c_str(), r.width, r.height, r.left, r.top, reading);
    CropBitmapFile(Wide(source).c_str(), Wide(actual).c_str(), r.width, r.height, r.left, r.top,
                   reading);
    ASSERT_EQ(std::filesystem::exists(expected), std::filesystem::exists(actual));
    ASSERT_EQ(ReadBytes(expected), ReadBytes(actual));
}

std::string Describe(const Source& source, std::size_t cut, const Rectangle& r) {
    return source.name + ", cut at " + std::to_string(cut) + " of " +
           std::to_string(source.bytes.size()) + ", " + std::to_string(r.width) + " x " +
           std::to_string(r.height) + " at " + std::to_string(r.left) + ", " +
           std::to_string(r.top);
}

// Each test of the streaming crop against the whole-image one runs by both readings.
class CropStream : public ::testing::TestWithParam<Reading> {};

TEST_P(CropStream, GivesTheWholeImageCropForEveryCutOfEverySource) {
    TempDir dir;
    const std::string path = dir.File("source.bmp");
    for (const Source& source : Sources(dir, GetParam())) {
        for (std::size_t cut : Cuts(source)) {
            WriteBytes(path, Bytes(source.bytes.begin(),
                                   source.bytes.begin() + static_cast<std::ptrdiff_t>(cut)));
            for (const Rectangle& r : kRectangles) {
                SCOPED_TRACE(Describe(source, cut, r));
                ExpectSameAsReference(path, dir, r, GetParam());
                if (HasFatalFailure()) {
                    return;
                }
            }
        }
    }
}

TEST(CropStreamOfNothing, GivesTheWholeImageCropForMissingFoldersAndNullPaths) {
    TempDir dir;
    WriteBytes(dir.File("real.bmp"), Painted(24, dir));
    for (const Rectangle& r : {Rectangle{3, 2, 0, 0}, Rectangle{0, 0, 0, 0}}) {
        ExpectSameAsReference(dir.File("missing.bmp"), dir, r, Reading::kContract);
        ExpectSameAsReference(dir.Path().string(), dir, r, Reading::kContract);  // a folder
    }
    // Null paths name no file: nothing to read gives white, nothing to write gives nothing.
    const std::string out = dir.File("null-source.bmp");
    CropBitmapFile(nullptr, Wide(out).c_str(), 3, 2, 0, 0);
    ReferenceCrop(nullptr, dir.File("null-expected.bmp").c_str(), 3, 2, 0, 0);
    EXPECT_EQ(ReadBytes(out), ReadBytes(dir.File("null-expected.bmp")));
    const std::vector<std::string> before = Listing(dir.Path());
    CropBitmapFile(Wide(dir.File("real.bmp")).c_str(), nullptr, 3, 2, 0, 0);
    EXPECT_EQ(Listing(dir.Path()), before);  // no file, not even a temporary
}

// A destination that is the source gets the crop of the source as it was.
TEST_P(CropStream, ADestinationThatIsTheSourceGetsTheCropOfTheSourceAsItWas) {
    TempDir dir;
    for (const Source& source : Sources(dir, GetParam())) {
        SCOPED_TRACE(source.name);
        const std::string same = dir.File("same.bmp");
        const std::string expected = dir.File("expected.bmp");
        WriteBytes(same, source.bytes);
        WriteBytes(expected, source.bytes);
        ReferenceCrop(expected.c_str(), expected.c_str(), 6, 4, 10, 3, GetParam());
        CropBitmapFile(Wide(same).c_str(), Wide(same).c_str(), 6, 4, 10, 3, GetParam());
        EXPECT_EQ(ReadBytes(same), ReadBytes(expected));
    }
}

// A pipe cannot be seeked in: what the crop passes over is read and dropped, with the same
// result, cut files included. Rows stored top row first are held until the rectangle's
// last has arrived.
TEST_P(CropStream, ASourceReadFromAPipeGivesWhatTheFileGives) {
    ::signal(SIGPIPE, SIG_IGN);  // the crop stops reading once it has its rows
    TempDir dir;
    const std::string pipe = dir.File("pipe.bmp");
    const std::string file = dir.File("file.bmp");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    for (const Source& source : Sources(dir, GetParam())) {
        for (std::size_t cut : {source.bytes.size(), source.bytes.size() - 3, std::size_t{70}}) {
            const Bytes bytes(source.bytes.begin(),
                              source.bytes.begin() + static_cast<std::ptrdiff_t>(cut));
            WriteBytes(file, bytes);
            for (const Rectangle& r : {kRectangles[0], kRectangles[2], kRectangles[7]}) {
                SCOPED_TRACE(Describe(source, cut, r));
                std::thread writer([&] {
                    const int fd = ::open(pipe.c_str(), O_WRONLY);
                    for (std::size_t done = 0; fd >= 0 && done < bytes.size();) {
                        const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
                        if (put <= 0) {
                            break;
                        }
                        done += static_cast<std::size_t>(put);
                    }
                    ::close(fd);
                });
                const std::string fromPipe = dir.File("from-pipe.bmp");
                const std::string fromFile = dir.File("from-file.bmp");
                CropBitmapFile(Wide(pipe).c_str(), Wide(fromPipe).c_str(), r.width, r.height,
                               r.left, r.top, GetParam());
                writer.join();
                CropBitmapFile(Wide(file).c_str(), Wide(fromFile).c_str(), r.width, r.height,
                               r.left, r.top, GetParam());
                ASSERT_EQ(ReadBytes(fromPipe), ReadBytes(fromFile));
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Readings, CropStream,
                         ::testing::Values(Reading::kContract, Reading::kFull),
                         [](const ::testing::TestParamInfo<Reading>& param) {
                             return param.param == Reading::kFull ? "Full" : "Contract";
                         });

// ---- What the whole-image crop could not do ----

Bytes OutputPixels(const std::string& path) {
    BitmapImage image;
    EXPECT_TRUE(image.LoadFromFile(path.c_str()));
    Bytes colours;
    for (std::int32_t y = 0; y < image.Height(); ++y) {
        for (std::int32_t x = 0; x < image.Width(); ++x) {
            const Pixel p = image.PixelValue(x, y);
            colours.insert(colours.end(), {p.blue, p.green, p.red});
        }
    }
    return colours;
}

// A header that declares the largest picture and nothing else: the crop reads no pixel,
// asks for no memory beyond the rectangle's, and gives what a file without pixel data
// gives: white, or at 16 bits the colour of the word 0.
TEST(CropStreamLimits, TheLargestDeclaredPictureIsCroppedAtOnceInLittleMemory) {
    TempDir dir;
    const std::string source = dir.File("largest.bmp");
    const std::string output = dir.File("out.bmp");
    for (std::uint16_t depth : {std::uint16_t{1}, std::uint16_t{4}, std::uint16_t{8},
                                std::uint16_t{16}, std::uint16_t{24}, std::uint16_t{32}}) {
        for (const Rectangle& r : {Rectangle{4, 3, 0, 0}, Rectangle{4, 3, INT32_MAX - 2, 7},
                                   Rectangle{2, 2, 1000000, INT32_MAX}}) {
            SCOPED_TRACE(std::to_string(depth) + " bits, at " + std::to_string(r.left));
            BmpHeaders headers;
            headers.bitCount = depth;
            headers.width = INT32_MAX;
            headers.height = INT32_MAX;
            WriteBytes(source, headers.ToBytes());
            {
                AddressSpaceLimit limit(std::uint64_t{64} << 20);
                CropBitmapFile(Wide(source).c_str(), Wide(output).c_str(), r.width, r.height,
                               r.left, r.top);
            }
            const std::uint8_t level = depth == 16 ? 0 : 255;
            EXPECT_EQ(OutputPixels(output),
                      Bytes(static_cast<std::size_t>(r.width * r.height * 3), level));
        }
    }
}

// A sparse file: the headers, then every pixel black except the ones a test writes.
class SparsePicture {
  public:
    SparsePicture(const std::string& path, std::int32_t width, std::int32_t height)
        : path_(path), width_(width), height_(height) {
        BmpHeaders headers;
        headers.width = width;
        headers.height = height;
        const Bytes bytes = headers.ToBytes();
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
        written_ = fd_ >= 0 && ::write(fd_, bytes.data(), bytes.size()) == 54 &&
                   ::ftruncate(fd_, static_cast<off_t>(Offset(0, 0) + RowBytes())) == 0;
    }
    ~SparsePicture() { ::close(fd_); }

    bool Made() const { return written_; }

    // Source pixel (x, y), row 0 at the top.
    void Set(std::int32_t x, std::int32_t y, std::uint8_t blue, std::uint8_t green,
             std::uint8_t red) {
        const std::uint8_t pixel[3] = {blue, green, red};
        written_ = written_ && ::pwrite(fd_, pixel, 3, static_cast<off_t>(Offset(x, y))) == 3;
    }

  private:
    std::int64_t RowBytes() const { return PaddedRowBytes(width_, 24); }
    std::int64_t Offset(std::int32_t x, std::int32_t y) const {
        return 54 + (height_ - 1 - std::int64_t{y}) * RowBytes() + 3 * std::int64_t{x};
    }

    std::string path_;
    std::int32_t width_, height_;
    int fd_ = -1;
    bool written_ = false;
};

// The same by the full reading, stored top row first or run-length coded: white rows,
// or the run-length stream's entry 0, which without a table is black.
TEST(CropStreamLimits, TheLargestDeclaredPictureOfTheFullReadingIsCroppedInLittleMemory) {
    TempDir dir;
    const std::string source = dir.File("largest.bmp");
    const std::string output = dir.File("out.bmp");
    struct Case {
        std::uint16_t depth;
        std::uint32_t compression;
        std::int32_t height;
        std::uint8_t level;
    } cases[] = {{1, 0, -INT32_MAX, 255},
                 {24, 0, -INT32_MAX, 255},
                 {32, 3, -INT32_MAX, 255},
                 {8, 1, INT32_MAX, 0},
                 {4, 2, INT32_MAX, 0}};
    for (const Case& c : cases) {
        for (const Rectangle& r : {Rectangle{4, 3, 0, 0}, Rectangle{2, 2, 1000000, INT32_MAX}}) {
            SCOPED_TRACE(std::to_string(c.depth) + " bits, at " + std::to_string(r.left));
            BmpHeaders headers;
            headers.bitCount = c.depth;
            headers.compression = c.compression;
            headers.width = INT32_MAX;
            headers.height = c.height;
            Bytes bytes = headers.ToBytes();
            if (c.compression == 3) {
                for (std::uint32_t mask : {0xFF0000u, 0xFF00u, 0xFFu}) {
                    Put32(bytes, mask);
                }
            }
            WriteBytes(source, bytes);
            {
                AddressSpaceLimit limit(std::uint64_t{64} << 20);
                CropBitmapFile(Wide(source).c_str(), Wide(output).c_str(), r.width, r.height,
                               r.left, r.top, Reading::kFull);
            }
            EXPECT_EQ(OutputPixels(output),
                      Bytes(static_cast<std::size_t>(r.width * r.height * 3), c.level));
        }
    }
}

// Sources beyond the largest grid an image may hold, up to files past 4 GiB, crop like
// any other; the whole-image crop gave white for them.
TEST(CropStreamLimits, SourcesBeyondTheGridLimitAndPastFourGibibytesAreCropped) {
    TempDir dir;
    struct Case {
        std::int32_t width, height;
    } cases[] = {{20000, 15000}, {40000, 40000}};  // 900 MB and 4.8 GB
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const std::string source = dir.File("large.bmp");
        const std::string output = dir.File("out.bmp");
        {
            SparsePicture picture(source, c.width, c.height);
            picture.Set(c.width - 2, 0, 1, 2, 3);  // near the top: the end of the file
            picture.Set(c.width - 1, 1, 4, 5, 6);
            picture.Set(5, c.height - 1, 7, 8, 9);  // the bottom row: the start of the file
            if (!picture.Made()) {
                GTEST_SKIP() << "no room for a sparse file here";
            }
        }
        CropBitmapFile(Wide(source).c_str(), Wide(output).c_str(), 3, 2, c.width - 2, -1);
        // Rows -1 and 0 are both source row 0; column width is the last column again.
        EXPECT_EQ(OutputPixels(output), (Bytes{1, 2, 3, 0, 0, 0, 0, 0, 0,  //
                                               1, 2, 3, 0, 0, 0, 0, 0, 0}));
        CropBitmapFile(Wide(source).c_str(), Wide(output).c_str(), 2, 2, c.width - 1, 0);
        EXPECT_EQ(OutputPixels(output), (Bytes{0, 0, 0, 0, 0, 0, 4, 5, 6, 4, 5, 6}));
        CropBitmapFile(Wide(source).c_str(), Wide(output).c_str(), 1, 1, 5, c.height - 1);
        EXPECT_EQ(OutputPixels(output), (Bytes{7, 8, 9}));
        std::filesystem::remove(source);
    }
}

}  // namespace
}  // namespace zoro
