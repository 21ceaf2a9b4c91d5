// The C library as a host calls it: a status for every outcome with its reason, and the
// same pixels as the library's own crop.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "c_library/zoro.h"
#include "image/bitmap_image.h"
#include "regions/crop_bitmap.h"
#include "regions/region_engine.h"
#include "support/bmp_bytes.h"
#include "support/temp_dir.h"
#include "support/test_images.h"
#include "support/viewer_files.h"

namespace zoro {
namespace {

// Fixture for every test but the version check. Each test gets a fresh TempDir and an options_
// struct whose reason buffer is reason_. Any call given &options_ can therefore be checked through
// Reason() for the text it left.
class CLibrary : public ::testing::Test {
  protected:
    // The reason buffer is wired before any test body runs. Calls that pass nullptr options, or
    // their own options, leave reason_ untouched.
    CLibrary() {
        options_.reason = reason_;
        options_.reason_size = sizeof reason_;
    }

    // A 13 x 5 picture of Varied pixels at `depth`.
    std::string Painted(std::int32_t depth, const std::string& name = "source.bmp") {
        // Paints 13 x 5 pixels at the given depth and saves them under dir_. It uses EXPECT rather
        // than ASSERT because gtest's ASSERT macros only compile in functions returning void, and
        // this one returns the path.
        BitmapImage image;
        Paint(image, depth, 13, 5);
        const std::string path = dir_.File(name);
        EXPECT_TRUE(image.SaveToFile(path.c_str()));
        return path;
    }

    // Copies reason_ up to its first NUL, so a test sees only the latest text a call wrote there.
    std::string Reason() const { return reason_; }

    TempDir dir_;
    zoro_options options_ = ZORO_OPTIONS_INIT;
    // Zero-filled, so Reason() is empty until some call writes a reason.
    char reason_[256] = {};
};

// Headers of a 4 x 2 file at 24 bits with the given compression and nothing after them.
Bytes HeadersWith(std::uint32_t compression) {
    // The file ends right after the headers. Every case built from it therefore fails on what the
    // headers say, here the compression the caller passes, before any pixel data is needed.
    BmpHeaders headers;
    headers.width = 4;
    headers.height = 2;
    headers.compression = compression;
    headers.sizeImage = 32;
    return headers.ToBytes();
}

// Each unreadable source goes through both zoro_crop and zoro_read_region, and both must give the
// same status. The reason is checked after the crop only, and no output file may appear for any
// case.
TEST_F(CLibrary, EachSourceThatCannotBeReadHasItsStatusAndReason) {
    const std::string painted = Painted(24);
    // Thirty bytes is less than the 14-byte file header plus the 40-byte info header of a 24-bit
    // file, so the cut falls inside the headers and the reason must say "headers".
    Bytes cutHeaders = ReadBytes(painted);
    cutHeaders.resize(30);
    WriteBytes(dir_.File("cut-headers.bmp"), cutHeaders);
    // The case table expects compression 4 to give ZORO_UNSUPPORTED with a reason naming JPEG.
    WriteBytes(dir_.File("jpeg.bmp"), HeadersWith(4));
    // Five bytes that do not begin with the "BM" signature, so the reason must quote it.
    WriteBytes(dir_.File("text.bmp"), Bytes{'h', 'e', 'l', 'l', 'o'});
    const struct {
        std::string path;
        zoro_status status;
        const char* reason;
    } cases[] = {
        {dir_.File("missing.bmp"), ZORO_NO_SUCH_FILE, "No such file"},
        {dir_.Path().string(), ZORO_CANNOT_READ, "directory"},
        {dir_.File("text.bmp"), ZORO_NOT_BMP, "\"BM\""},
        {dir_.File("jpeg.bmp"), ZORO_UNSUPPORTED, "JPEG"},
        {dir_.File("cut-headers.bmp"), ZORO_SOURCE_CUT, "headers"},
        {"", ZORO_INVALID_ARGUMENT, "source"},
    };
    // Shared by every case; it is checked never to exist, so a failing crop must not leave even a
    // partial file.
    const std::string out = dir_.File("out.bmp");
    // 2 x 2 RGB at stride 6 needs 6 * 2 = 12 bytes, the size given here.
    std::uint8_t pixels[3 * 4];
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(zoro_crop(c.path.c_str(), out.c_str(), 2, 2, 0, 0, &options_), c.status);
        EXPECT_NE(Reason().find(c.reason), std::string::npos) << Reason();
        EXPECT_EQ(zoro_read_region(c.path.c_str(), 2, 2, 0, 0, ZORO_RGB, ZORO_EDGES_ZEROS, pixels,
                                   6, nullptr, nullptr, &options_),
                  c.status);
        EXPECT_FALSE(std::filesystem::exists(out));
        // Every status in the table has its own text rather than the fallback string.
        EXPECT_STRNE(zoro_status_text(c.status), "unknown status");
    }
}

// A crop from the C library must match CropBitmapFile byte for byte at five depths and both
// readings. The 6 x 4 region at (-2, 3) on a 13 x 5 picture covers columns -2..3 and rows 3..6, so
// both the left and bottom edges fall outside.
TEST_F(CLibrary, ACropIsTheLibrarysCropByEitherReading) {
    for (std::int32_t depth : {1, 8, 16, 24, 32}) {
        const std::string source = Painted(depth);
        for (const zoro_reading reading : {ZORO_READING_FULL, ZORO_READING_CONTRACT}) {
            // The trace names the depth and adds " full" for the full reading, so a failure shows
            // which combination broke.
            SCOPED_TRACE(std::to_string(depth) + (reading == ZORO_READING_FULL ? " full" : ""));
            // options_ persists across iterations, so the reading is set again each time rather
            // than relying on its initial value.
            options_.reading = reading;
            // Both paths are overwritten on every iteration; each comparison reads them before the
            // next pair is written.
            const std::string ours = dir_.File("ours.bmp");
            const std::string theirs = dir_.File("theirs.bmp");
            ASSERT_EQ(zoro_crop(source.c_str(), ours.c_str(), 6, 4, -2, 3, &options_), ZORO_OK);
            CropBitmapFile(Wide(source).c_str(), Wide(theirs).c_str(), 6, 4, -2, 3,
                           reading == ZORO_READING_FULL ? Reading::kFull : Reading::kContract);
            EXPECT_EQ(ReadBytes(ours), ReadBytes(theirs));
            // A call that succeeds leaves no reason text behind.
            EXPECT_STREQ(reason_, "");
        }
    }
}

// Reads regions straight into caller buffers. It checks each byte against BitmapImage::PixelAt,
// with zeros wherever the region leaves the picture.
TEST_F(CLibrary, ARegionInMemoryHoldsThePicturesPixels) {
    const std::string source = Painted(24);
    BitmapImage picture;
    ASSERT_TRUE(picture.LoadFromFile(source.c_str()));
    // Four columns and three rows from (11, 3): two columns and one row outside, zeros.
    std::vector<std::uint8_t> rgb(3 * 4 * 3, 0xAA);
    // Stride 12 is 4 pixels * 3 bytes. The 0xAA prefill proves the call wrote every byte, zeros
    // included.
    ASSERT_EQ(zoro_read_region(source.c_str(), 4, 3, 11, 3, ZORO_RGB, ZORO_EDGES_ZEROS, rgb.data(),
                               12, nullptr, nullptr, &options_),
              ZORO_OK);
    for (std::int32_t j = 0; j < 3; ++j) {
        for (std::int32_t i = 0; i < 4; ++i) {
            // Only i = 0, 1 (columns 11 and 12) and j = 0, 1 (rows 3 and 4) fall inside 13 x 5.
            // For example, i = 2, j = 0 is column 13 and must read 0.
            const bool inside = 11 + i < 13 && 3 + j < 5;
            const Pixel p = picture.PixelAt(11 + i, 3 + j);
            // Each pixel sits at offset 12 * j + 3 * i; for instance i = 1, j = 2 is byte 27.
            const std::uint8_t* got = &rgb[static_cast<std::size_t>(12 * j + 3 * i)];
            EXPECT_EQ(got[0], inside ? p.red : 0) << i << "," << j;
            EXPECT_EQ(got[1], inside ? p.green : 0);
            EXPECT_EQ(got[2], inside ? p.blue : 0);
        }
    }
    // Cut at the edge: the output is the part inside.
    std::int32_t width = 0, height = 0;
    // Sized for the full 4 x 3 request at stride 16, although the cut output fills only 2 x 2.
    std::vector<std::uint8_t> bgra(4 * 4 * 3);
    // With ZORO_EDGES_CUT the request shrinks to its part inside the picture, and the made size
    // comes back through width and height.
    ASSERT_EQ(zoro_read_region(source.c_str(), 4, 3, 11, 3, ZORO_BGRA, ZORO_EDGES_CUT, bgra.data(),
                               16, &width, &height, &options_),
              ZORO_OK);
    EXPECT_EQ(width, 2);
    EXPECT_EQ(height, 2);
    // BGRA puts blue first. A 24-bit source has no alpha, so the fourth byte must be 255.
    EXPECT_EQ(bgra[0], picture.PixelAt(11, 3).blue);
    EXPECT_EQ(bgra[3], 255);
}

// Dropping 50 bytes from a 13 x 5 24-bit file cuts into its 5 rows of 40 padded bytes. A default
// crop reports ZORO_CUT_SHORT yet writes what the library's full reading writes; with fail_on_cut
// set, the same crop fails and writes nothing.
TEST_F(CLibrary, ACutSourceWarnsOrFailsAsAsked) {
    Bytes bytes = ReadBytes(Painted(24));
    // In a bottom-up file the last bytes hold the picture's top rows, so this removes part of the
    // top.
    bytes.resize(bytes.size() - 50);
    const std::string source = dir_.File("cut.bmp");
    WriteBytes(source, bytes);
    const std::string out = dir_.File("out.bmp");
    EXPECT_EQ(zoro_crop(source.c_str(), out.c_str(), 13, 5, 0, 0, &options_), ZORO_CUT_SHORT);
    EXPECT_NE(Reason().find("ends before its pixel data"), std::string::npos) << Reason();
    const std::string theirs = dir_.File("theirs.bmp");
    CropBitmapFile(Wide(source).c_str(), Wide(theirs).c_str(), 13, 5, 0, 0, Reading::kFull);
    EXPECT_EQ(ReadBytes(out), ReadBytes(theirs));
    // Removed so the exists check below reflects only the failing call.
    std::filesystem::remove(out);
    options_.fail_on_cut = 1;
    EXPECT_EQ(zoro_crop(source.c_str(), out.c_str(), 13, 5, 0, 0, &options_), ZORO_SOURCE_CUT);
    EXPECT_FALSE(std::filesystem::exists(out));
}

// A run-length stream shows where it ends only as it is decoded: a request is cut short
// when it takes rows past the end, and with fail_on_cut those requests fail alone.
TEST_F(CLibrary, ARunLengthStreamIsCutShortForTheRowsPastItsEnd) {
    // An 8-bit 4 x 2 picture as an RLE8 stream: a run of 4 of index 1, end of line, a run of 4 of
    // index 2, end of picture. The first run is the bottom row, since the rows go bottom-up.
    const Bytes complete = RunLengthFile(8, 4, 2, Bytes{4, 1, 0, 0, 4, 2, 0, 1});
    Bytes misSized = complete;
    // Offset 34 is 14 bytes of file header plus 20 into the info header, where the image size
    // field lies.
    misSized[34] = 100;  // an image size the stream does not have, which nothing reads
    Bytes cut = complete;
    cut.resize(cut.size() - 4);  // the top row's run and the end of picture
    // For each file: the status of the whole picture, of the bottom row alone, and what
    // zoro_info_of reports for the full reading.
    const struct {
        const char* name;
        Bytes bytes;
        zoro_status whole, bottomRow, info;
    } cases[] = {
        {"complete", complete, ZORO_OK, ZORO_OK, ZORO_OK},
        {"image size wrong", misSized, ZORO_OK, ZORO_OK, ZORO_OK},
        {"cut", cut, ZORO_CUT_SHORT, ZORO_OK, ZORO_CUT_SHORT},
    };
    const std::string source = dir_.File("rle.bmp");
    const std::string out = dir_.File("out.bmp");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case rewrites the same source path, so every call below reads this case's bytes.
        WriteBytes(source, c.bytes);
        // Reset here because the previous iteration ends with fail_on_cut set.
        options_.fail_on_cut = 0;
        EXPECT_EQ(zoro_crop(source.c_str(), out.c_str(), 4, 2, 0, 0, &options_), c.whole);
        // A 4 x 1 request at top 1 is the bottom row, which the cut stream still holds, so even
        // the cut case gives ZORO_OK for it.
        EXPECT_EQ(zoro_crop(source.c_str(), out.c_str(), 4, 1, 0, 1, &options_), c.bottomRow);
        zoro_info info = ZORO_INFO_INIT;
        // nullptr options are accepted; no reason is written.
        ASSERT_EQ(zoro_info_of(source.c_str(), &info, nullptr), ZORO_OK);
        // info.full predicts the status a full read of the whole picture gets.
        EXPECT_EQ(info.full, c.info);
        options_.fail_on_cut = 1;
        // Removed so the exists check after the failing crop sees only what that crop made.
        std::filesystem::remove(out);
        // Under fail_on_cut, a result of ZORO_OK stays ZORO_OK and ZORO_CUT_SHORT becomes
        // ZORO_SOURCE_CUT.
        const zoro_status failing = c.whole == ZORO_OK ? ZORO_OK : ZORO_SOURCE_CUT;
        EXPECT_EQ(zoro_crop(source.c_str(), out.c_str(), 4, 2, 0, 0, &options_), failing);
        // Output exists exactly when the crop succeeded.
        EXPECT_EQ(std::filesystem::exists(out), failing == ZORO_OK);
    }
}

// Sizes that would overflow or exhaust memory are refused before anything is written.
TEST_F(CLibrary, HostileSizesAreRefused) {
    const std::string source = Painted(24);
    std::uint8_t pixels[16];
    // Preset to 7 so the test can see a refused call zero its outputs.
    std::int32_t width = 7, height = 7;
    // A stride of PTRDIFF_MAX times the rows overflows ptrdiff_t, so the call must be refused
    // rather than writing.
    EXPECT_EQ(zoro_read_region(source.c_str(), 2, 2, 0, 0, ZORO_RGB, ZORO_EDGES_ZEROS, pixels,
                               PTRDIFF_MAX, &width, &height, &options_),
              ZORO_INVALID_ARGUMENT);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    width = 7;
    // Null pixels are refused too, and width is still zeroed when height's pointer is null.
    EXPECT_EQ(zoro_read_region(source.c_str(), 2, 2, 0, 0, ZORO_RGB, ZORO_EDGES_ZEROS, nullptr, 6,
                               &width, nullptr, &options_),
              ZORO_INVALID_ARGUMENT);
    EXPECT_EQ(width, 0);
    // Declared 4096 x 4096 with no pixels: a grid of 1 x 1 tiles would be 16M files.
    BmpHeaders headers;
    headers.width = 4096;
    headers.height = 4096;
    const std::string large = dir_.File("large.bmp");
    WriteBytes(large, headers.ToBytes());
    const std::string folder = dir_.File("tiles");
    EXPECT_EQ(zoro_tile(large.c_str(), folder.c_str(), 1, 1, 0, 0, nullptr, nullptr, &options_),
              ZORO_INVALID_ARGUMENT);
    EXPECT_NE(Reason().find("more than"), std::string::npos) << Reason();
    EXPECT_FALSE(std::filesystem::exists(folder));
}

// One zoro_crop_many call serves four requests: a file at (1, 1), a file in a missing folder, a 2
// x 2 RGB buffer, and a region at (40, 40) wholly outside 13 x 5. Each gets its own status, and
// the failure does not stop the later requests.
TEST_F(CLibrary, ManyRequestsEachHaveTheirStatus) {
    const std::string source = Painted(8);
    const std::string good = dir_.File("good.bmp");
    const std::string nowhere = dir_.File("no/such/folder/out.bmp");
    std::uint8_t pixels[3 * 2 * 2];
    zoro_request requests[4] = {ZORO_REQUEST_INIT, ZORO_REQUEST_INIT, ZORO_REQUEST_INIT,
                                ZORO_REQUEST_INIT};
    // Each row is width, height, left, top for the request of the same index.
    const std::int32_t geometry[4][4] = {{2, 2, 1, 1}, {2, 2, 0, 0}, {2, 2, 0, 0}, {2, 2, 40, 40}};
    for (int i = 0; i < 4; ++i) {
        requests[i].width = geometry[i][0];
        requests[i].height = geometry[i][1];
        requests[i].left = geometry[i][2];
        requests[i].top = geometry[i][3];
    }
    requests[0].path = good.c_str();
    requests[1].path = nowhere.c_str();
    // A request with pixels and no path reads into memory; 2 x 2 RGB needs stride 6.
    requests[2].pixels = pixels;
    requests[2].stride = 6;
    requests[2].layout = ZORO_RGB;
    const std::string outside = dir_.File("outside.bmp");
    requests[3].path = outside.c_str();
    requests[3].edges = ZORO_EDGES_CUT;
    zoro_status statuses[4];
    // The call returns ZORO_CANNOT_WRITE even though the last request ends ZORO_OUTSIDE.
    EXPECT_EQ(zoro_crop_many(source.c_str(), requests, 4, statuses, &options_), ZORO_CANNOT_WRITE);
    EXPECT_EQ(statuses[0], ZORO_OK);
    EXPECT_EQ(statuses[1], ZORO_CANNOT_WRITE);
    EXPECT_EQ(statuses[2], ZORO_OK);
    EXPECT_EQ(statuses[3], ZORO_OUTSIDE);
    // The reason numbers requests from one, so index 1 is "request 2".
    EXPECT_NE(Reason().find("request 2: cannot write '" + nowhere + "': No such file"),
              std::string::npos)
        << Reason();
    // The request before the failing one still wrote its file.
    EXPECT_TRUE(std::filesystem::exists(good));
}

// Progress callback that counts its calls in the int at context and returns 1, which the tests
// expect to cancel at the first call. The two count arguments are ignored.
int StopAtOnce(void* context, std::int64_t, std::int64_t) {
    ++*static_cast<int*>(context);
    return 1;
}

// A 4 x 4 crop has 16 pixels. A max_pixels of 15 gives ZORO_OVER_LIMIT and 16 gives ZORO_OK, so a
// request equal to the limit passes.
TEST_F(CLibrary, ProgressCancelsAndLimitsRefuse) {
    const std::string source = Painted(24);
    const std::string out = dir_.File("out.bmp");
    int calls = 0;
    options_.progress = StopAtOnce;
    options_.context = &calls;
    EXPECT_EQ(zoro_crop(source.c_str(), out.c_str(), 4, 4, 0, 0, &options_), ZORO_CANCELLED);
    // Exactly one callback call happens before the crop stops.
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(std::filesystem::exists(out));
    // Cleared so the later calls run to completion.
    options_.progress = nullptr;
    options_.max_pixels = 15;
    EXPECT_EQ(zoro_crop(source.c_str(), out.c_str(), 4, 4, 0, 0, &options_), ZORO_OVER_LIMIT);
    options_.max_pixels = 16;
    EXPECT_EQ(zoro_crop(source.c_str(), out.c_str(), 4, 4, 0, 0, &options_), ZORO_OK);
    options_.max_pixels = 0;
    // A width of 0 is refused as an argument.
    EXPECT_EQ(zoro_crop(source.c_str(), out.c_str(), 0, 4, 0, 0, &options_), ZORO_INVALID_ARGUMENT);
}

// 5 x 3 tiles over a 13 x 5 4-bit picture. The fifth argument at 1 makes neighbours share a column
// and a row, so starts step by 4 and 2. The pattern fills in row, column and left edge, so the
// tile at row 1, column 2 starts at x = 8.
TEST_F(CLibrary, TilesCoverThePictureByThePattern) {
    const std::string source = Painted(4);
    std::int64_t tiles = 0;
    const std::string folder = dir_.File("tiles");
    ASSERT_EQ(zoro_tile(source.c_str(), folder.c_str(), 5, 3, 1, 0, "t{row}_{column}_{left}.bmp",
                        &tiles, &options_),
              ZORO_OK);
    // Columns start at 0, 4 and 8 (8 + 5 reaches 13); rows at 0 and 2.
    EXPECT_EQ(tiles, 6);
    EXPECT_EQ(Listing(folder).size(), 6u);
    const std::string corner = dir_.File("corner.bmp");
    // The tile at (8, 2) must equal a plain 5 x 3 crop at the same place.
    CropBitmapFile(Wide(source).c_str(), Wide(corner).c_str(), 5, 3, 8, 2, Reading::kFull);
    EXPECT_EQ(ReadBytes(folder + "/t1_2_8.bmp"), ReadBytes(corner));
    // With the fifth argument at 3 the rows would step by 3 - 3 = 0, and the call is refused.
    EXPECT_EQ(zoro_tile(source.c_str(), folder.c_str(), 5, 3, 3, 0, nullptr, &tiles, &options_),
              ZORO_INVALID_ARGUMENT);
    // A pattern with no placeholders would give every tile the same name; it is refused with "same
    // name" in the reason.
    EXPECT_EQ(zoro_tile(source.c_str(), folder.c_str(), 5, 3, 0, 0, "same.bmp", &tiles, &options_),
              ZORO_INVALID_ARGUMENT);
    EXPECT_NE(Reason().find("same name"), std::string::npos) << Reason();
}

// zoro_info_of reports the headers and, for each reading, whether it takes the file. The RLE8 file
// is taken by the full reading but refused by the contract one, with RLE8 in contract_reason.
TEST_F(CLibrary, InfoSaysWhichReadingTakesAFileAndWhy) {
    const std::string rle = dir_.File("rle.bmp");
    WriteBytes(rle, RunLengthFile(8, 4, 2, Bytes{4, 1, 0, 0, 4, 2, 0, 1}));
    zoro_info info = ZORO_INFO_INIT;
    ASSERT_EQ(zoro_info_of(rle.c_str(), &info, &options_), ZORO_OK);
    EXPECT_EQ(info.width, 4);
    EXPECT_EQ(info.height, 2);
    EXPECT_EQ(info.depth, 8);
    EXPECT_EQ(info.compression, 1u);
    EXPECT_EQ(info.full, ZORO_OK);
    EXPECT_EQ(info.contract, ZORO_UNSUPPORTED);
    EXPECT_NE(std::string(info.contract_reason).find("RLE8"), std::string::npos);
    const std::string topDown = dir_.File("top-down.bmp");
    // A top-down copy still reports a positive height of 5, with top_down set to 1.
    WriteBytes(topDown, TopDown(ReadBytes(Painted(24))));
    // The same info struct is filled again without re-initialising it.
    ASSERT_EQ(zoro_info_of(topDown.c_str(), &info, nullptr), ZORO_OK);
    EXPECT_EQ(info.height, 5);
    EXPECT_EQ(info.top_down, 1);
    EXPECT_EQ(info.header_size, 40u);
    EXPECT_EQ(zoro_info_of(dir_.File("missing.bmp").c_str(), &info, nullptr), ZORO_NO_SUCH_FILE);
}

TEST_F(CLibrary, WidePathsReachTheSameFiles) {
    // Escaped UTF-8 bytes give names beyond ASCII. Each wide call gets them through Wide() and
    // must reach the same files as the narrow calls.
    const std::string source = Painted(24, "caf\xc3\xa9-\xe6\x97\xa5.bmp");
    const std::string out = dir_.File("\xf0\x9f\x98\x80.bmp");
    EXPECT_EQ(zoro_crop_w(Wide(source).c_str(), Wide(out).c_str(), 3, 3, 1, 1, &options_), ZORO_OK);
    const std::string theirs = dir_.File("theirs.bmp");
    CropBitmapFile(Wide(source).c_str(), Wide(theirs).c_str(), 3, 3, 1, 1, Reading::kFull);
    EXPECT_EQ(ReadBytes(out), ReadBytes(theirs));
    zoro_info info = ZORO_INFO_INIT;
    EXPECT_EQ(zoro_info_of_w(Wide(source).c_str(), &info, nullptr), ZORO_OK);
    std::uint8_t pixels[3];
    // 1 x 1 RGB is 3 bytes at stride 3; nullptr options are accepted by the wide call too.
    EXPECT_EQ(zoro_read_region_w(Wide(source).c_str(), 1, 1, 0, 0, ZORO_RGB, ZORO_EDGES_REPEAT,
                                 pixels, 3, nullptr, nullptr, nullptr),
              ZORO_OK);
}

// Calls on different threads share nothing: each gives what it gives alone.
TEST_F(CLibrary, CallsOnThreadsAreIndependent) {
    const std::string source = Painted(24);
    std::vector<std::uint8_t> alone(3 * 13 * 5);
    // Stride 39 is 13 pixels * 3 bytes with no padding; this reference read is made once before
    // any thread starts.
    ASSERT_EQ(zoro_read_region(source.c_str(), 13, 5, 0, 0, ZORO_RGB, ZORO_EDGES_ZEROS,
                               alone.data(), 39, nullptr, nullptr, nullptr),
              ZORO_OK);
    // Counts mismatches across all threads; a bool added to it counts as 0 or 1.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Each thread has its own options, its own reason buffer, and a missing path unique to its
        // t. Each reason must therefore hold that thread's own text.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20; ++i) {
                std::vector<std::uint8_t> pixels(alone.size());
                char reason[512];
                zoro_options options = ZORO_OPTIONS_INIT;
                options.reason = reason;
                options.reason_size = sizeof reason;
                const std::string missing = source + ".missing" + std::to_string(t);
                wrong +=
                    zoro_read_region(source.c_str(), 13, 5, 0, 0, ZORO_RGB, ZORO_EDGES_ZEROS,
                                     pixels.data(), 39, nullptr, nullptr, &options) != ZORO_OK ||
                    pixels != alone;
                zoro_info info = ZORO_INFO_INIT;
                wrong += zoro_info_of(missing.c_str(), &info, &options) != ZORO_NO_SUCH_FILE ||
                         std::strstr(reason, "No such file") == nullptr;
            }
        });
    }
    // All threads are joined before wrong is read, so every increment is counted.
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong, 0);
}

// ---- The handle ----

struct SourceCloser {
    // Deleter for Source. unique_ptr calls it only for a non-null pointer, so a failed open needs
    // no close, and an ASSERT that returns early still closes the handle.
    void operator()(zoro_source* source) const { zoro_close(source); }
};
using Source = std::unique_ptr<zoro_source, SourceCloser>;

// No requests is no work: the array is not read, whatever the pointer, and a handle's
// earlier failure does not linger as this call's reason.
TEST_F(CLibrary, NoRequestsAreServedWithoutReadingTheArray) {
    const std::string source = Painted(8);
    zoro_request unknown = ZORO_REQUEST_INIT;
    unknown.struct_size = 3;  // refused, were it read
    // A count of 0 with a null array and null statuses is accepted.
    EXPECT_EQ(zoro_crop_many(source.c_str(), nullptr, 0, nullptr, &options_), ZORO_OK);
    EXPECT_EQ(zoro_crop_many(source.c_str(), &unknown, 0, nullptr, &options_), ZORO_OK);
    const Source handle(zoro_open(source.c_str(), &options_, nullptr));
    ASSERT_NE(handle.get(), nullptr);
    // Read at count 1, the unknown struct size is refused, and the handle keeps the reason.
    EXPECT_EQ(zoro_source_crop_many(handle.get(), &unknown, 1, nullptr, &options_),
              ZORO_INVALID_ARGUMENT);
    EXPECT_EQ(zoro_source_crop_many(handle.get(), &unknown, 0, nullptr, &options_), ZORO_OK);
    // The call at count 0 clears the handle's reason left by the refused call.
    EXPECT_STREQ(zoro_source_reason(handle.get()), "");
}

// The stride assumes 3 bytes per pixel. The layout stays as ZORO_REQUEST_INIT sets it, and the
// tests compare the results with ZORO_RGB reads.
zoro_request RegionRequest(std::int32_t width, std::int32_t height, std::int32_t left,
                           std::int32_t top, std::uint8_t* pixels) {
    zoro_request request = ZORO_REQUEST_INIT;
    request.width = width;
    request.height = height;
    request.left = left;
    request.top = top;
    request.edges = ZORO_EDGES_ZEROS;
    request.pixels = pixels;
    request.stride = 3 * width;
    return request;
}

// The handle reads the file it opened: renamed away and replaced by another under its name,
// every call on it still gives the path calls' results on the original.
TEST_F(CLibrary, AHandleReadsTheFileItOpenedWithEveryCall) {
    const std::string source = Painted(24);
    // The copy is taken before the rename, so reads by path of kept see the same picture the
    // handle opened.
    const std::string kept = dir_.File("kept.bmp");
    std::filesystem::copy_file(source, kept);
    // Preset to a failure so the check below proves zoro_open wrote ZORO_OK.
    zoro_status status = ZORO_INVALID_ARGUMENT;
    const Source handle(zoro_open(source.c_str(), &options_, &status));
    ASSERT_NE(handle, nullptr) << Reason();
    EXPECT_EQ(status, ZORO_OK);
    std::filesystem::rename(source, dir_.File("moved.bmp"));
    // The 8-bit picture now under the old name would differ from the 24-bit one if the handle
    // reopened by path.
    Painted(8);  // another picture under the source's name

    std::vector<std::uint8_t> byHandle(3 * 13 * 5), byPath(byHandle.size());
    // Three reads on one handle must all succeed with the full 13 x 5 size.
    for (int i = 0; i < 3; ++i) {
        const zoro_request request = RegionRequest(13, 5, 0, 0, byHandle.data());
        std::int32_t width = 0, height = 0;
        ASSERT_EQ(zoro_source_read_region(handle.get(), &request, &width, &height, nullptr),
                  ZORO_OK)
            << zoro_source_reason(handle.get());
        EXPECT_EQ(width, 13);
        EXPECT_EQ(height, 5);
    }
    ASSERT_EQ(zoro_read_region(kept.c_str(), 13, 5, 0, 0, ZORO_RGB, ZORO_EDGES_ZEROS, byPath.data(),
                               39, nullptr, nullptr, nullptr),
              ZORO_OK);
    EXPECT_EQ(byHandle, byPath);

    const std::string a = dir_.File("a.bmp"), b = dir_.File("b.bmp");
    EXPECT_EQ(zoro_source_crop(handle.get(), a.c_str(), 4, 3, 2, 1, nullptr), ZORO_OK);
    EXPECT_EQ(zoro_crop(kept.c_str(), b.c_str(), 4, 3, 2, 1, nullptr), ZORO_OK);
    EXPECT_EQ(ReadBytes(a), ReadBytes(b));

    zoro_tiling tiling = ZORO_TILING_INIT;
    // 4 x 4 tiles over 13 x 5 need 4 columns (0, 4, 8, 12) and 2 rows (0, 4), so 8 tiles.
    tiling.tile_width = tiling.tile_height = 4;
    std::int64_t tiles = 0;
    EXPECT_EQ(zoro_source_tile(handle.get(), dir_.File("tiles").c_str(), &tiling, &tiles, nullptr),
              ZORO_OK);
    EXPECT_EQ(tiles, 8);
    zoro_info info = ZORO_INFO_INIT;
    ASSERT_EQ(zoro_source_info(handle.get(), &info), ZORO_OK);
    EXPECT_EQ(info.width, 13);
    EXPECT_EQ(info.depth, 24);
    EXPECT_EQ(info.contract, ZORO_OK);
}

TEST_F(CLibrary, OpenRefusesWhatTheReadingDoesNotTakeAndSaysWhy) {
    WriteBytes(dir_.File("text.bmp"), Bytes{'h', 'e', 'l', 'l', 'o'});
    const struct {
        std::string path;
        zoro_status status;
        const char* reason;
    } cases[] = {
        {dir_.File("missing.bmp"), ZORO_NO_SUCH_FILE, "No such file"},
        {dir_.File("text.bmp"), ZORO_NOT_BMP, "\"BM\""},
        {"", ZORO_INVALID_ARGUMENT, "source"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Preset to ZORO_OK so each case proves the failing open wrote its own status.
        zoro_status status = ZORO_OK;
        EXPECT_EQ(zoro_open(c.path.c_str(), &options_, &status), nullptr);
        EXPECT_EQ(status, c.status);
        EXPECT_NE(Reason().find(c.reason), std::string::npos) << Reason();
    }
    zoro_close(nullptr);  // closing nothing is safe
    // Opening with nullptr options and a null status pointer is accepted.
    const Source handle(zoro_open(Painted(24).c_str(), nullptr, nullptr));
    ASSERT_NE(handle, nullptr);
    const std::string out = dir_.File("out.bmp");
    EXPECT_EQ(zoro_source_crop(handle.get(), out.c_str(), 0, 2, 0, 0, nullptr),
              ZORO_INVALID_ARGUMENT);
    // A call that fails on a handle keeps its reason on the handle, readable without any options.
    EXPECT_NE(std::string(zoro_source_reason(handle.get())).find("width 0"), std::string::npos);
    // The next success clears that reason.
    EXPECT_EQ(zoro_source_crop(handle.get(), out.c_str(), 1, 2, 0, 0, nullptr), ZORO_OK);
    EXPECT_STREQ(zoro_source_reason(handle.get()), "");
}

// Structs carry their size, and a size the library does not know is refused before
// anything is read or written.
TEST_F(CLibrary, StructsOfSizesTheLibraryDoesNotKnowAreRefused) {
    // Options with struct_size 0, or 8 bytes short of or past the known size, are refused by both
    // zoro_crop and zoro_open, and no output appears.
    const std::string source = Painted(24);
    const std::string out = dir_.File("out.bmp");
    for (const std::size_t size :
         {std::size_t{0}, sizeof(zoro_options) - 8, sizeof(zoro_options) + 8}) {
        zoro_options options = ZORO_OPTIONS_INIT;
        options.struct_size = size;
        EXPECT_EQ(zoro_crop(source.c_str(), out.c_str(), 2, 2, 0, 0, &options),
                  ZORO_INVALID_ARGUMENT);
        zoro_status status = ZORO_OK;
        EXPECT_EQ(zoro_open(source.c_str(), &options, &status), nullptr);
        EXPECT_EQ(status, ZORO_INVALID_ARGUMENT);
    }
    EXPECT_FALSE(std::filesystem::exists(out));

    zoro_info info = ZORO_INFO_INIT;
    info.struct_size = 0;
    // An info struct of unknown size is refused, with "size" in the reason.
    EXPECT_EQ(zoro_info_of(source.c_str(), &info, &options_), ZORO_INVALID_ARGUMENT);
    EXPECT_NE(Reason().find("size"), std::string::npos) << Reason();

    // Both requests name the same output, and only the second has a wrong size. The whole call is
    // refused with statuses[0] set to ZORO_INVALID_ARGUMENT and nothing written, so every request
    // is checked before any is served.
    zoro_request requests[2] = {ZORO_REQUEST_INIT, ZORO_REQUEST_INIT};
    for (zoro_request& request : requests) {
        request.width = request.height = 1;
        request.path = out.c_str();
    }
    requests[1].struct_size = sizeof(zoro_request) + 4;
    zoro_status statuses[2] = {ZORO_OK, ZORO_OK};
    EXPECT_EQ(zoro_crop_many(source.c_str(), requests, 2, statuses, &options_),
              ZORO_INVALID_ARGUMENT);
    EXPECT_EQ(statuses[0], ZORO_INVALID_ARGUMENT);
    EXPECT_FALSE(std::filesystem::exists(out));

    const Source handle(zoro_open(source.c_str(), nullptr, nullptr));
    zoro_tiling tiling = ZORO_TILING_INIT;
    tiling.tile_width = tiling.tile_height = 4;
    // A tiling struct of unknown size is refused the same way.
    tiling.struct_size = 1;
    EXPECT_EQ(zoro_source_tile(handle.get(), dir_.File("tiles").c_str(), &tiling, nullptr, nullptr),
              ZORO_INVALID_ARGUMENT);
}

// Reduced reads, thumbnails and reduced tiles give what the engine gives the same requests,
// and arrays of requests of the 2.0 size, without the reduction, still serve.
TEST_F(CLibrary, ReducedReadsAndThumbnailsAreTheEngines) {
    const std::string source = Painted(32);
    // The engine's pixels of the whole 13 x 5 picture reduced as `reduction` says, in RGBA.
    const auto engine = [&](Reduction reduction, std::int32_t width, std::int32_t height) {
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(4 * width * height));
        zoro::RegionRequest request;
        request.width = 13;
        request.height = 5;
        request.pixels = pixels.data();
        // The stride takes the output width, not 13, because the reduced rows are narrower.
        request.stride = 4 * width;
        request.layout = PixelLayout::kRgba;
        request.reduction = reduction;
        RegionOutcome outcome;
        EXPECT_TRUE(CutRegions(source.c_str(), &request, &outcome, 1, RegionOptions{}));
        return pixels;
    };
    const Source handle(zoro_open(source.c_str(), nullptr, nullptr));
    std::vector<std::uint8_t> pixels(4 * 7 * 3);
    zoro_request request = ZORO_REQUEST_INIT;
    request.width = 13;
    request.height = 5;
    request.pixels = pixels.data();
    request.stride = 4 * 7;
    request.layout = ZORO_RGBA;
    // Reduce 2 turns 13 x 5 into 7 x 3, matching the engine given Reduction{2, 0, 0} and the 4 * 7
    // stride.
    request.reduce = 2;
    std::int32_t width = 0, height = 0;
    ASSERT_EQ(zoro_source_read_region(handle.get(), &request, &width, &height, &options_), ZORO_OK);
    EXPECT_EQ(width, 7);
    EXPECT_EQ(height, 3);
    EXPECT_EQ(pixels, engine(Reduction{2, 0, 0}, 7, 3));

    // Within 4 x 4, 13 x 5 is 4 x 2 (5 * 4 / 13 = 1.54).
    std::int32_t fitWidth = 0, fitHeight = 0;
    ASSERT_EQ(zoro_thumbnail_size(13, 5, 4, 4, &fitWidth, &fitHeight), ZORO_OK);
    EXPECT_EQ(fitWidth, 4);
    EXPECT_EQ(fitHeight, 2);
    // A zero source width is refused.
    EXPECT_EQ(zoro_thumbnail_size(0, 5, 4, 4, &fitWidth, &fitHeight), ZORO_INVALID_ARGUMENT);
    // A 4 x 4 bound with reduce 0 asks for a thumbnail; the call reports the 4 x 2 it made.
    request.width = request.height = 4;
    request.stride = 4 * 4;
    request.reduce = 0;
    ASSERT_EQ(zoro_source_thumbnail(handle.get(), &request, &width, &height, &options_), ZORO_OK);
    EXPECT_EQ(width, 4);
    EXPECT_EQ(height, 2);
    // The buffer held 84 bytes from the reduced read; only the 4 * 4 * 2 = 32 bytes the thumbnail
    // filled are compared.
    pixels.resize(4 * 4 * 2);
    EXPECT_EQ(pixels, engine(Reduction{1, 4, 2}, 4, 2));
    request.width = 0;
    EXPECT_EQ(zoro_source_thumbnail(handle.get(), &request, &width, &height, &options_),
              ZORO_INVALID_ARGUMENT);

    // To a file, 32-bit with the alpha when asked; a bound past the picture keeps its size.
    const std::string thumbnail = dir_.File("thumbnail.bmp");
    request = zoro_request ZORO_REQUEST_INIT;
    // A 100 x 100 bound exceeds 13 x 5, so the thumbnail keeps the source size and its pixels must
    // equal the source's own.
    request.width = request.height = 100;
    request.path = thumbnail.c_str();
    // The alpha flag makes the output 32-bit.
    request.alpha = 1;
    ASSERT_EQ(zoro_thumbnail(source.c_str(), &request, &width, &height, &options_), ZORO_OK);
    BitmapImage made, original;
    ASSERT_TRUE(made.LoadFromFile(thumbnail.c_str(), Reading::kFull));
    ASSERT_TRUE(original.LoadFromFile(source.c_str(), Reading::kFull));
    EXPECT_EQ(made.Depth(), 32);
    EXPECT_EQ(Pixels(made), Pixels(original));

    // Two requests as a 2.0 caller stores them, one after the other, the padding where
    // `reduce` now lies not zero.
    struct Request20 {
        std::size_t struct_size;
        std::int32_t width, height, left, top;
        zoro_edges edges;
        const char* path;
        std::uint8_t* pixels;
        std::ptrdiff_t stride;
        zoro_layout layout;
    };
    const std::size_t oldSize = sizeof(Request20);
    // The 0xFF fill leaves non-zero bytes from reduce's offset up to oldSize.
    std::vector<unsigned char> old(2 * oldSize, 0xFF);
    const std::string first = dir_.File("first.bmp"), second = dir_.File("second.bmp");
    for (std::size_t i = 0; i < 2; ++i) {
        zoro_request r = ZORO_REQUEST_INIT;
        r.struct_size = oldSize;
        r.width = 3 + static_cast<std::int32_t>(i);
        r.height = 2;
        r.path = i == 0 ? first.c_str() : second.c_str();
        // Only the bytes before reduce are copied, and each request lies at i * oldSize. The
        // library must step by struct_size and ignore what follows, or the second request would be
        // misread.
        std::memcpy(old.data() + i * oldSize, &r, offsetof(zoro_request, reduce));
    }
    zoro_status statuses[2] = {};
    ASSERT_EQ(zoro_crop_many(source.c_str(), reinterpret_cast<const zoro_request*>(old.data()), 2,
                             statuses, &options_),
              ZORO_OK);
    const std::string single = dir_.File("single.bmp");
    ASSERT_EQ(zoro_crop(source.c_str(), single.c_str(), 4, 2, 0, 0, &options_), ZORO_OK);
    // The second request, 4 x 2 at (0, 0), must match a single crop of the same region.
    EXPECT_EQ(ReadBytes(second), ReadBytes(single));

    // Tiles of 3 x 3 of the picture reduced by 2 (7 x 3): three, the last cut to 1 x 3.
    zoro_tiling tiling = ZORO_TILING_INIT;
    tiling.tile_width = tiling.tile_height = 3;
    // With reduce 2, 13 x 5 becomes 7 x 3, and 3-wide tiles start at columns 0, 3 and 6.
    tiling.reduce = 2;
    tiling.pattern = "{column}.bmp";
    std::int64_t tiles = 0;
    const std::string folder = dir_.File("tiles");
    ASSERT_EQ(zoro_source_tile(handle.get(), folder.c_str(), &tiling, &tiles, &options_), ZORO_OK);
    EXPECT_EQ(tiles, 3);
    zoro_request last = ZORO_REQUEST_INIT;
    // In source terms, 6 x 6 at left 12 is cut to 1 x 5. Reduced by 2 that gives 1 x 3, the same
    // as the last tile.
    last.width = last.height = 6;
    last.left = 12;
    last.edges = ZORO_EDGES_CUT;
    last.reduce = 2;
    last.path = single.c_str();
    ASSERT_EQ(zoro_crop_many(source.c_str(), &last, 1, nullptr, &options_), ZORO_OK);
    EXPECT_EQ(ReadBytes(folder + "/2.bmp"), ReadBytes(single));
}

// A pyramid through the C library: the tree, a cancel, refusals and their words.
TEST_F(CLibrary, PyramidsAreWrittenCancelledAndRefusedWithTheirReasons) {
    // With 4-pixel tiles, level 4 is 13 x 5 in 4 x 2 tiles, level 3 is 7 x 3 in 2 tiles, and
    // levels 2, 1 and 0 are 4 x 2, 2 x 1 and 1 x 1 in one tile each.
    const std::string source = Painted(24);  // 13 x 5: levels 0 to 4
    const std::string out = dir_.File("deep");
    zoro_pyramid_options pyramid = ZORO_PYRAMID_OPTIONS_INIT;
    pyramid.tile_size = 4;
    pyramid.format = "bmp";
    std::int64_t tiles = 0;
    ASSERT_EQ(zoro_pyramid(source.c_str(), out.c_str(), &pyramid, &tiles, &options_), ZORO_OK);
    EXPECT_EQ(tiles, 1 + 1 + 1 + 2 + 4 * 2);
    EXPECT_TRUE(std::filesystem::exists(out + ".dzi"));
    // The last tile of level 4 is column 3, row 1.
    EXPECT_TRUE(std::filesystem::exists(out + "_files/4/3_1.bmp"));

    pyramid.layout = ZORO_PYRAMID_GOOGLE;
    const Source handle(zoro_open(source.c_str(), nullptr, nullptr));
    ASSERT_EQ(
        zoro_source_pyramid(handle.get(), dir_.File("google").c_str(), &pyramid, &tiles, &options_),
        ZORO_OK);
    EXPECT_TRUE(std::filesystem::exists(dir_.File("google/2/1/3.bmp")));

    // A copy shares reason_ with options_ but leaves options_ without the callback for the later
    // calls.
    zoro_options cancelling = options_;
    int calls = 0;
    cancelling.progress = StopAtOnce;
    cancelling.context = &calls;
    pyramid.layout = ZORO_PYRAMID_DZ;
    const std::string cancelled = dir_.File("cancelled");
    EXPECT_EQ(zoro_pyramid(source.c_str(), cancelled.c_str(), &pyramid, &tiles, &cancelling),
              ZORO_CANCELLED);
    // A cancelled pyramid leaves no .dzi.
    EXPECT_FALSE(std::filesystem::exists(cancelled + ".dzi"));

    pyramid.format = "gif";
    EXPECT_EQ(zoro_pyramid(source.c_str(), out.c_str(), &pyramid, &tiles, &options_),
              ZORO_INVALID_ARGUMENT);
    pyramid.format = "bmp";
    // An overlap equal to the tile size is refused, with "overlap" in the reason.
    pyramid.overlap = 4;
    EXPECT_EQ(zoro_pyramid(source.c_str(), out.c_str(), &pyramid, &tiles, &options_),
              ZORO_INVALID_ARGUMENT);
    EXPECT_NE(Reason().find("overlap"), std::string::npos) << Reason();
    pyramid.overlap = 1;
    pyramid.struct_size = 8;
    EXPECT_EQ(zoro_pyramid(source.c_str(), out.c_str(), &pyramid, &tiles, &options_),
              ZORO_INVALID_ARGUMENT);
    // A plain file named "file" makes "file/p_files" impossible to create; nullptr pyramid options
    // are accepted before that failure.
    WriteBytes(dir_.File("file"), {1});
    EXPECT_EQ(zoro_pyramid(source.c_str(), dir_.File("file/p").c_str(), nullptr, &tiles, &options_),
              ZORO_CANNOT_WRITE);
    EXPECT_NE(Reason().find("file/p_files"), std::string::npos) << Reason();
}

// The pyramid's page from a viewer's folder (UTF-8, for the wide call too), after the
// pyramid or not at all; callers whose struct ends before `viewer` get none.
TEST_F(CLibrary, PyramidPagesComeAfterThePyramidWithTheViewerOrNotAtAll) {
    // The escaped bytes make a name beyond ASCII, which the page's title must carry unchanged.
    const std::string source = Painted(24, "caf\xc3\xa9.bmp");  // 13 x 5
    const std::string viewer = dir_.File("viewer");
    MakeViewerFolder(viewer);
    zoro_pyramid_options pyramid = ZORO_PYRAMID_OPTIONS_INIT;
    pyramid.format = "bmp";
    pyramid.viewer = viewer.c_str();
    const std::string out = dir_.File("\xf0\x9f\x98\x80 page");
    ASSERT_EQ(zoro_pyramid_w(Wide(source).c_str(), Wide(out).c_str(), &pyramid, nullptr, &options_),
              ZORO_OK)
        << Reason();
    const std::string page = TextOf(out + ".html");
    // The page must describe the .dzi written beside it.
    ExpectPageDescribes(page, TextOf(out + ".dzi"));
    EXPECT_NE(page.find("<title>caf\xc3\xa9.bmp (13 \u00d7 5)</title>"), std::string::npos);
    // The viewer's script is copied beside the pyramid unchanged.
    EXPECT_EQ(TextOf(out + "_viewer/openseadragon.min.js"),
              TextOf(viewer + "/openseadragon.min.js"));

    zoro_pyramid_options older = pyramid;
    // A struct_size ending just before viewer makes the library ignore the viewer field, so no
    // .html is written.
    older.struct_size = offsetof(zoro_pyramid_options, viewer);
    const std::string plain = dir_.File("plain");
    ASSERT_EQ(zoro_pyramid(source.c_str(), plain.c_str(), &older, nullptr, &options_), ZORO_OK);
    EXPECT_TRUE(std::filesystem::exists(plain + ".dzi"));
    EXPECT_FALSE(std::filesystem::exists(plain + ".html"));

    // A viewer folder lacking the viewer's files, and a viewer asked for with the Google layout,
    // are each refused. Neither leaves the pyramid's folder nor its _files folder behind.
    const struct {
        const char* viewer;
        zoro_pyramid_layout layout;
        zoro_status status;
        const char* reason;
    } refusals[] = {
        {"no-viewer-here", ZORO_PYRAMID_DZ, ZORO_INVALID_ARGUMENT, "lacks"},
        {viewer.c_str(), ZORO_PYRAMID_GOOGLE, ZORO_INVALID_ARGUMENT, "DeepZoom pyramids alone"},
    };
    const Source handle(zoro_open(source.c_str(), nullptr, nullptr));
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.reason);
        pyramid.viewer = refusal.viewer;
        pyramid.layout = refusal.layout;
        const std::string refused = dir_.File("refused");
        EXPECT_EQ(zoro_source_pyramid(handle.get(), refused.c_str(), &pyramid, nullptr, &options_),
                  refusal.status);
        EXPECT_NE(Reason().find(refusal.reason), std::string::npos) << Reason();
        EXPECT_FALSE(std::filesystem::exists(refused));
        EXPECT_FALSE(std::filesystem::exists(refused + "_files"));
    }
    pyramid.viewer = viewer.c_str();
    pyramid.layout = ZORO_PYRAMID_DZ;
    // Cancelling with a viewer set leaves neither the page nor the copied viewer folder.
    zoro_options cancelling = options_;
    int calls = 0;
    cancelling.progress = StopAtOnce;
    cancelling.context = &calls;
    const std::string cancelled = dir_.File("cancelled");
    EXPECT_EQ(zoro_pyramid(source.c_str(), cancelled.c_str(), &pyramid, nullptr, &cancelling),
              ZORO_CANCELLED);
    EXPECT_FALSE(std::filesystem::exists(cancelled + ".html"));
    EXPECT_FALSE(std::filesystem::exists(cancelled + "_viewer"));
}

// The version string, number and parts compiled into the library must match the header's macros.
TEST(CLibraryVersion, TheLibraryIsTheHeadersVersion) {
    EXPECT_STREQ(zoro_version(), ZORO_VERSION_TEXT);
    EXPECT_EQ(zoro_version_number(), ZORO_VERSION_NUMBER);
    EXPECT_EQ(std::to_string(ZORO_VERSION_MAJOR) + "." + std::to_string(ZORO_VERSION_MINOR) + "." +
                  std::to_string(ZORO_VERSION_PATCH),
              ZORO_VERSION_TEXT);
}

// A handle is used by one thread at a time; two threads with a handle each read alike.
TEST_F(CLibrary, HandlesOnThreadsAreIndependent) {
    // Each thread opens its own handle and reads the whole picture 50 times, and every read must
    // equal one made alone.
    const std::string source = Painted(24);
    std::vector<std::uint8_t> alone(3 * 13 * 5);
    ASSERT_EQ(zoro_read_region(source.c_str(), 13, 5, 0, 0, ZORO_RGB, ZORO_EDGES_ZEROS,
                               alone.data(), 39, nullptr, nullptr, nullptr),
              ZORO_OK);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([&] {
            const Source handle(zoro_open(source.c_str(), nullptr, nullptr));
            // The loop stops at once on a null handle, so a failed open is counted once below
            // instead of crashing the reads.
            for (int i = 0; i < 50 && handle != nullptr; ++i) {
                std::vector<std::uint8_t> pixels(alone.size());
                const zoro_request request = RegionRequest(13, 5, 0, 0, pixels.data());
                wrong += zoro_source_read_region(handle.get(), &request, nullptr, nullptr,
                                                 nullptr) != ZORO_OK ||
                         pixels != alone;
            }
            wrong += handle == nullptr;
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace zoro
