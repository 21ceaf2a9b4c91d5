/*
 * Tests the bitmap writer by saving images into a temporary folder and checking the bytes. It
 * checks header fields, sizes and row padding at each depth, the byte order and bottom-up rows,
 * 16-bit masks, palettes and bit packing, and that every depth reads back. The later tests force
 * failures: a path that cannot be opened, a full device, a file-size limit in a forked child and
 * injected step errors. Each must report failure, keep the file that was there and leave no
 * temporary beside it.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "image/bitmap_image.h"
#include "image/palette.h"
#include "support/bmp_bytes.h"
#include "support/temp_dir.h"
#include "support/test_images.h"

namespace zoro {
namespace {

class Writer : public ::testing::Test {
  protected:
    // Every call writes the same out.bmp, expects the save to succeed and returns the whole file.
    Bytes Save(BitmapImage& image) {
        const std::string path = dir_.File("out.bmp");
        EXPECT_TRUE(image.SaveToFile(path.c_str()));
        return ReadBytes(path);
    }
    TempDir dir_;
};

TEST_F(Writer, SizesOffsetsAndHeaderFieldsFollowTheDepthAndWidth) {
    struct Case {
        std::int32_t depth, width, height;
        // fileSize is offBits plus sizeImage, and sizeImage is height times stride. For 24 bits, 3
        // wide, a row is 9 bytes padded to 12, so two rows give 24, plus 54 gives 78. offBits is
        // 54 plus 8 at 1 bit, 64 at 4 bits, 1024 at 8 bits and 12 for the 16-bit masks.
        std::uint32_t fileSize, offBits, sizeImage, stride;
    } cases[] = {
        {24, 3, 2, 78, 54, 24, 12}, {24, 1, 1, 58, 54, 4, 4},     {24, 4, 1, 66, 54, 12, 12},
        {24, 2, 3, 78, 54, 24, 8},  {32, 3, 2, 78, 54, 24, 12},   {1, 1, 1, 66, 62, 4, 4},
        {1, 32, 1, 66, 62, 4, 4},   {1, 33, 2, 78, 62, 16, 8},    {4, 3, 2, 126, 118, 8, 4},
        {4, 9, 1, 126, 118, 8, 8},  {8, 5, 2, 1094, 1078, 16, 8}, {8, 4, 1, 1082, 1078, 4, 4},
        {16, 3, 2, 82, 66, 16, 8},  {16, 2, 2, 74, 66, 8, 4},     {16, 1, 1, 70, 66, 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.depth << " bits, " << c.width << " x " << c.height);
        BitmapImage image;
        Paint(image, c.depth, c.width, c.height);
        const Bytes bytes = Save(image);
        ASSERT_EQ(bytes.size(), c.fileSize);

        BmpHeaders expected;
        expected.fileSize = c.fileSize;
        expected.offBits = c.offBits;
        expected.width = c.width;
        expected.height = c.height;
        expected.bitCount = static_cast<std::uint16_t>(c.depth);
        // 16-bit files use compression 3, which means bit fields; every other depth uses 0.
        expected.compression = c.depth == 16 ? 3 : 0;
        expected.sizeImage = c.sizeImage;
        // 3780 is what an unset resolution is written as, as a later test shows.
        expected.xPelsPerMeter = 3780;
        expected.yPelsPerMeter = 3780;
        // The first 54 bytes are the file header and the info header.
        EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 54), expected.ToBytes());

        // Every row ends in zero bytes up to the stride.
        const std::uint32_t pixelBytes = (static_cast<std::uint32_t>(c.width * c.depth) + 7) / 8;
        // pixelBytes rounds the bits up: 33 pixels at 1 bit take 5 bytes of an 8-byte stride, so
        // bytes 5 to 7 of each row must be zero.
        for (std::uint32_t row = 0; row < static_cast<std::uint32_t>(c.height); ++row) {
            for (std::uint32_t i = pixelBytes; i < c.stride; ++i) {
                EXPECT_EQ(bytes[c.offBits + row * c.stride + i], 0)
                    << "row " << row << " byte " << i;
            }
        }
    }
}

TEST_F(Writer, ATwentyFourBitImageIsWrittenByteForByteBottomRowFirst) {
    BitmapImage image;
    ASSERT_TRUE(image.Resize(3, 2));
    for (std::int32_t x = 0; x < 3; ++x) {
        // Values step by 3 so that every byte in the file is distinct: x = 2 on row 0 writes 7, 8,
        // 9.
        const auto v = static_cast<std::uint8_t>(x * 3);
        image.StorePixel(x, 0,
                         Pixel{static_cast<std::uint8_t>(v + 1), static_cast<std::uint8_t>(v + 2),
                               static_cast<std::uint8_t>(v + 3), 99});
        image.StorePixel(x, 1,
                         Pixel{static_cast<std::uint8_t>(v + 11), static_cast<std::uint8_t>(v + 12),
                               static_cast<std::uint8_t>(v + 13), 99});
    }
    // 0xC4, 0x0E is 3780 in little-endian order. Row y = 1 comes first, and each 9-byte row gets
    // three zero bytes to reach 12.
    const Bytes expected = {
        'B', 'M', 78, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,                // file header
        40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0,  // info
                                                                       // header
        24, 0, 0, 0, 0xC4, 0x0E, 0, 0, 0xC4, 0x0E, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 11, 12, 13, 14, 15,
        16, 17, 18, 19, 0, 0, 0,             // row y = 1
        1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0,  // row y = 0
    };
    EXPECT_EQ(Save(image), expected);
}

TEST_F(Writer, ThirtyTwoBitRowsCarryAlpha) {
    BitmapImage image;
    ASSERT_TRUE(image.ChangeDepth(32));
    ASSERT_TRUE(image.Resize(2, 1));
    image.StorePixel(0, 0, Pixel{1, 2, 3, 4});
    image.StorePixel(1, 0, Pixel{5, 6, 7, 0});
    const Bytes bytes = Save(image);
    // Two 4-byte pixels fill the stride exactly, so there is no padding, and alpha 4 and 0 are
    // kept.
    EXPECT_EQ(Bytes(bytes.begin() + 54, bytes.end()), (Bytes{1, 2, 3, 4, 5, 6, 7, 0}));
}

TEST_F(Writer, SixteenBitFilesCarryFiveSixFiveMasksAndWords) {
    BitmapImage image;
    ASSERT_TRUE(image.ChangeDepth(16));
    ASSERT_TRUE(image.Resize(3, 2));
    image.StorePixel(0, 1, Pixel{0, 50, 30, 0});      // red 30, green 50: 6528
    image.StorePixel(1, 1, Pixel{255, 255, 255, 7});  // white
    image.StorePixel(2, 1, Pixel{7, 3, 7, 0});        // everything below one step: 0
    image.StorePixel(0, 0, Pixel{8, 4, 8, 0});        // one step of each: 0x0821
    image.StorePixel(1, 0, Pixel{0, 252, 0, 0});
    image.StorePixel(2, 0, Pixel{248, 0, 0, 0});
    const Bytes bytes = Save(image);
    // The masks 0xF800, 0x07E0 and 0x001F are written little-endian. 6528 is 30>>3 shifted by 11
    // plus 50>>2 shifted by 5, written as 0x80, 0x19. Each row of three words is padded from 6
    // bytes to 8.
    const Bytes expected = {0x00, 0xF8, 0,    0,    0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0,  // masks
                            0x80, 0x19, 0xFF, 0xFF, 0x00, 0x00, 0, 0,                 // row y = 1
                            0x21, 0x08, 0xE0, 0x07, 0x1F, 0x00, 0, 0};                // row y = 0
    EXPECT_EQ(Bytes(bytes.begin() + 54, bytes.end()), expected);
}

TEST_F(Writer, IndexedFilesCarryTheImagesWholeTableAndTheNearestIndices) {
    BitmapImage image;
    ASSERT_TRUE(image.ChangeDepth(8));
    ASSERT_TRUE(FillGrayscalePalette(image));
    // Entry 3 is not grey and has alpha 77, which shows that the table is written whole, alpha
    // included.
    image.SetPaletteEntry(3, Pixel{10, 20, 30, 77});
    ASSERT_TRUE(image.Resize(3, 1));
    image.StorePixel(0, 0, Pixel{100, 101, 102, 0});  // nearest grey 101
    image.StorePixel(1, 0, Pixel{30, 20, 10, 0});     // nearest: entry 3's colour ...
    image.StorePixel(2, 0, Pixel{10, 20, 30, 0});     // ... or itself
    const Bytes bytes = Save(image);
    // 1078 bytes of headers and table, plus one row of three indices and one pad byte.
    ASSERT_EQ(bytes.size(), 1078u + 4u);
    for (std::int32_t j = 0; j < 256; ++j) {
        const Pixel e = image.PaletteEntry(j);
        // Each entry is stored as blue, green, red, alpha.
        ASSERT_EQ(Bytes(bytes.begin() + 54 + 4 * j, bytes.begin() + 58 + 4 * j),
                  (Bytes{e.blue, e.green, e.red, e.alpha}))
            << "entry " << j;
    }
    // The middle pixel's expected index comes from NearestPaletteIndex itself, so only the
    // writer's use of it is tested.
    EXPECT_EQ(Bytes(bytes.begin() + 1078, bytes.end()),
              (Bytes{101, image.NearestPaletteIndex(Pixel{30, 20, 10, 0}), 3, 0}));

    // Packed depths: the first pixel in the highest bits.
    BitmapImage packed;
    ASSERT_TRUE(packed.ChangeDepth(1));
    ASSERT_TRUE(packed.Resize(9, 1));
    for (std::int32_t x : {0, 2, 3, 7, 8}) {
        packed.StorePixel(x, 0, Pixel{0, 0, 0, 0});
    }
    const Bytes one = Save(packed);
    // 62 is the headers plus a two-entry table. The pixels set to black give 0 bits from the top
    // bit down: x = 0, 2, 3 and 7 make 0x4E, 01001110 in binary, and x = 8 is the top bit of 0x00.
    // Two pad bytes make 4.
    EXPECT_EQ(Bytes(one.begin() + 62, one.end()), (Bytes{0x4E, 0x00, 0, 0}));
}

TEST_F(Writer, AnUnsetResolutionIsWrittenAsNinetySixDotsPerInchAndStaysUnset) {
    BitmapImage image;
    image.SetPelsPerMeter(2835, 0);
    const Bytes bytes = Save(image);
    // Offsets 38 and 42 are the info header's horizontal and vertical resolution.
    EXPECT_EQ(Get32(bytes, 38), 2835u);
    EXPECT_EQ(Get32(bytes, 42), 3780u);
    // Saving must leave the image's own unset value alone.
    EXPECT_EQ(image.XPelsPerMeter(), 2835);
    EXPECT_EQ(image.YPelsPerMeter(), 0);
}

// What a pixel becomes after a write and a read at each depth.
Pixel AfterRoundTrip(const BitmapImage& image, Pixel p) {
    switch (image.Depth()) {
        case 32:
            // 32 bits keep the pixel whole; 24 bits drop alpha; 16 bits keep each channel's top
            // five bits; indexed depths give the nearest palette entry.
            return p;
        case 24:
            return Pixel{p.blue, p.green, p.red, 0};
        case 16:
            return Pixel{static_cast<std::uint8_t>(p.blue & 0xF8),
                         static_cast<std::uint8_t>(p.green & 0xF8),
                         static_cast<std::uint8_t>(p.red & 0xF8), 0};
        default:
            return image.PaletteEntry(image.NearestPaletteIndex(p));
    }
}

TEST_F(Writer, EveryDepthAndPaddingReadsBackAsWritten) {
    for (std::int32_t depth : {1, 4, 8, 16, 24, 32}) {
        for (std::int32_t width = 1; width <= 9; ++width) {
            SCOPED_TRACE(testing::Message() << depth << " bits, width " << width);
            BitmapImage image;
            Paint(image, depth, width, 3);
            image.SetPelsPerMeter(1000, 2000);
            const std::string path = dir_.File("round.bmp");
            ASSERT_TRUE(image.SaveToFile(path.c_str()));
            BitmapImage back;
            ASSERT_TRUE(back.LoadFromFile(path.c_str()));
            ASSERT_EQ(back.Depth(), depth);
            ASSERT_EQ(back.Width(), width);
            ASSERT_EQ(back.Height(), 3);
            EXPECT_EQ(back.XPelsPerMeter(), 1000);
            EXPECT_EQ(back.YPelsPerMeter(), 2000);
            for (std::int32_t i = 0; i < back.PaletteSize() && i < 256; ++i) {
                ASSERT_EQ(back.PaletteEntry(i), image.PaletteEntry(i));
            }
            for (std::int32_t y = 0; y < 3; ++y) {
                for (std::int32_t x = 0; x < width; ++x) {
                    ASSERT_EQ(back.PixelValue(x, y), AfterRoundTrip(image, Varied(x, y)))
                        << x << "," << y;
                }
            }
        }
    }
}

TEST_F(Writer, AFileThatCannotBeOpenedIsAFailureAndLeavesNoFile) {
    BitmapImage image;
    // A missing folder, a path that is a folder, and a null path; none of them may leave a file.
    EXPECT_FALSE(image.SaveToFile(dir_.File("no/such/folder/out.bmp").c_str()));
    EXPECT_FALSE(image.SaveToFile(dir_.Path().c_str()));
    EXPECT_FALSE(image.SaveToFile(nullptr));
    EXPECT_TRUE(Listing(dir_.Path()).empty());
}

TEST_F(Writer, ShortWritesAreReportedAsFailure) {
    // /dev/full opens for writing, but every write to it fails with ENOSPC.
    if (access("/dev/full", W_OK) != 0) {
        GTEST_SKIP() << "/dev/full is not available";
    }
    // A small file fails when it is closed; a large one in the middle of its rows.
    struct Case {
        std::int32_t depth, width, height;
    } cases[] = {{24, 2, 2}, {24, 300, 300}, {16, 300, 300}, {8, 300, 300}, {1, 5, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.depth << " bits, " << c.width << " x " << c.height);
        BitmapImage image;
        Paint(image, c.depth, c.width, c.height);
        EXPECT_FALSE(image.SaveToFile("/dev/full"));
    }
}

TEST_F(Writer, AFailedWriteLeavesTheFileThatWasThereAndNoTemporary) {
    const std::string path = dir_.File("keep.bmp");
    const Bytes before = {'o', 'l', 'd'};
    WriteBytes(path, before);
    // The child may write at most 100000 bytes per file; the image needs 270054.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // With SIGXFSZ ignored, a write past the limit returns an error instead of ending the
        // child.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{100000, 100000};
        setrlimit(RLIMIT_FSIZE, &limit);
        BitmapImage image;
        image.Resize(300, 300);
        // The child exits 0 only when the save fails, so status 0 is the expected outcome.
        _exit(image.SaveToFile(path.c_str()) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "SaveToFile reported success";
    EXPECT_EQ(ReadBytes(path), before);
    // Only keep.bmp is listed, so no temporary was left.
    EXPECT_EQ(Listing(dir_.Path()), std::vector<std::string>{"keep.bmp"});
}

TEST_F(Writer, AnImageCanBeSavedOverTheFileItWasLoadedFrom) {
    BitmapImage image;
    Paint(image, 24, 4, 3);
    const std::string path = dir_.File("same.bmp");
    ASSERT_TRUE(image.SaveToFile(path.c_str()));
    const Bytes first = ReadBytes(path);
    BitmapImage loaded;
    ASSERT_TRUE(loaded.LoadFromFile(path.c_str()));
    // Saving over the file the image was loaded from must give the same bytes as the first save.
    ASSERT_TRUE(loaded.SaveToFile(path.c_str()));
    EXPECT_EQ(ReadBytes(path), first);
}

}  // namespace
}  // namespace zoro

namespace zoro {
namespace {

int RefuseRename(FileStep step, void*) {
    // Gives EIO for the rename step and 0 for every other, so only the rename is refused.
    return step == FileStep::kRename ? EIO : 0;
}

// A failed save says which step failed and with what error, and leaves what was there;
// a trial write meets the same refusal without writing anything.
TEST_F(Writer, AFailedSaveSaysWhichStepFailedAndWhy) {
    BitmapImage image;
    Paint(image, 24, 300, 100);
    const std::string existing = dir_.File("existing.bmp");
    WriteBytes(existing, {'o', 'l', 'd'});
    // A limit of -1 and a null hook leave writing as it is; step and number are the failed step
    // and the error code expected.
    struct Case {
        const char* what;
        std::string path;
        long long limit;
        FileStepHook hook;
        FileStep step;
        int number;
    } cases[] = {
        {"a missing folder", dir_.File("none/out.bmp"), -1, nullptr, FileStep::kTemporary, ENOENT},
        {"a folder", dir_.Path().string(), -1, nullptr, FileStep::kOpen, EISDIR},
        {"a name under a file", existing + "/out.bmp", -1, nullptr, FileStep::kOpen, ENOTDIR},
        {"a full disk", existing, 1000, nullptr, FileStep::kWrite, ENOSPC},
        {"a refused rename", existing, -1, &RefuseRename, FileStep::kRename, EIO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The limit and the hook are set only around the two calls and reset before any
        // expectation, so they never carry over into later cases.
        LimitWritesForTesting(c.limit);
        HookFileStepsForTesting(c.hook, nullptr);
        WriteError error;
        const bool saved = image.SaveToFile(c.path.c_str(), error);
        const WriteError trial = TryWriting(c.path.c_str(), 90000);
        LimitWritesForTesting(-1);
        HookFileStepsForTesting(nullptr, nullptr);
        EXPECT_FALSE(saved);
        EXPECT_EQ(error.step, c.step);
        EXPECT_EQ(error.number, c.number);
        // The trial's result is compared only for steps other than the rename.
        if (c.step != FileStep::kRename) {
            EXPECT_EQ(trial.step, c.step);
            EXPECT_EQ(trial.number, c.number);
        }
        // In every case the existing file keeps its three bytes.
        EXPECT_EQ(ReadBytes(existing), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
    }
    EXPECT_EQ(Listing(dir_.Path()), std::vector<std::string>{"existing.bmp"});
    // A trial on a fresh name succeeds with number 0, and the listing after it shows that the
    // trial left no file.
    EXPECT_EQ(TryWriting(dir_.File("new.bmp").c_str(), 90000).number, 0);
    EXPECT_EQ(Listing(dir_.Path()), std::vector<std::string>{"existing.bmp"});
}

}  // namespace
}  // namespace zoro
