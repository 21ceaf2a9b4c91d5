// Every argument the C library refuses has its own words, naming the field, its value and
// what is allowed; enum values outside their enum are refused, not taken for another.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "c_library/zoro.h"
#include "image/bitmap_image.h"
#include "support/bmp_bytes.h"
#include "support/temp_dir.h"
#include "support/test_images.h"

// Declared with C linkage and with layout and edges as plain ints, so the tests can pass values
// outside the enums as a C host may.
extern "C" zoro_status read_region_as_c(const char* source, int32_t width, int32_t height,
                                        int layout, int edges, uint8_t* pixels, ptrdiff_t stride,
                                        int32_t* made_width, const zoro_options* options);

namespace zoro {
namespace {

// Puts an int in a C enum field as a C host may, in range or not.
template <typename Enum>
void SetRaw(Enum& field, int value) {
    // sizeof value bytes are written, so the enum field must be at least as large as an int.
    std::memcpy(&field, &value, sizeof value);
}

struct SourceCloser {
    // Lets unique_ptr close a handle when the test ends, whatever assertion returns early.
    void operator()(zoro_source* source) const { zoro_close(source); }
};
using Source = std::unique_ptr<zoro_source, SourceCloser>;

class ArgumentReasons : public ::testing::Test {
  protected:
    ArgumentReasons() {
        // Pointing the options at reason_ makes each call write its refusal words there for
        // ExpectRefused to search.
        options_.reason = reason_;
        options_.reason_size = sizeof reason_;
        BitmapImage image;
        // A 13 x 5 picture, 24 bits, as the source for every call.
        Paint(image, 24, 13, 5);
        EXPECT_TRUE(image.SaveToFile(source_.c_str()));
    }

    // The call's status is a refusal whose words hold `words`.
    void ExpectRefused(zoro_status status, const std::string& words) const {
        EXPECT_EQ(status, ZORO_INVALID_ARGUMENT) << reason_;
        EXPECT_NE(std::string(reason_).find(words), std::string::npos)
            << "reason: " << reason_ << "\nexpected: " << words;
    }

    TempDir dir_;
    // Declared after dir_, so dir_ is built first, since members are initialised in declaration
    // order.
    const std::string source_ = dir_.File("source.bmp");
    zoro_options options_ = ZORO_OPTIONS_INIT;
    char reason_[256] = {};
    // 64 KiB filled with 7, larger than any accepted output here; for example, 10 x 2 RGB with
    // stride 30 needs 60 bytes.
    std::vector<std::uint8_t> pixels_ = std::vector<std::uint8_t>(64 * 1024, 7);
};

// zoro_read_region's own arguments, as a C host passes them.
TEST_F(ArgumentReasons, ARegionsArgumentsEachHaveTheirWords) {
    const std::string bigStride = std::to_string(PTRDIFF_MAX);
    const struct {
        std::int32_t width, height;
        int layout, edges;
        // When false, pixels is passed as null.
        bool memory;
        std::ptrdiff_t stride;
        std::string words;
    } cases[] = {
        {10, 2, ZORO_RGB, ZORO_EDGES_REPEAT, true, 29,
         "stride 29 is less than the 30 bytes a row of 10 RGB pixels takes"},
        {10, 1, ZORO_BGRA, ZORO_EDGES_REPEAT, true, 39,
         "stride 39 is less than the 40 bytes a row of 10 BGRA pixels takes"},
        {10, 2, ZORO_RGB, ZORO_EDGES_REPEAT, true, -30, "stride -30 is negative"},
        {2, 2, ZORO_RGB, ZORO_EDGES_REPEAT, true, PTRDIFF_MAX,
         "stride " + bigStride + " for 2 rows passes the end of the address space"},
        {0, 2, ZORO_RGB, ZORO_EDGES_REPEAT, true, 30, "width 0 is below 1"},
        {10, -3, ZORO_RGB, ZORO_EDGES_REPEAT, true, 30, "height -3 is below 1"},
        {10, 2, 7, ZORO_EDGES_REPEAT, true, 30,
         "layout 7 is not one of ZORO_RGB (0), ZORO_BGR (1), ZORO_RGBA (2) or ZORO_BGRA (3)"},
        {10, 2, ZORO_RGB, 9, true, 30,
         "edges 9 is not one of ZORO_EDGES_REPEAT (0), ZORO_EDGES_ZEROS (1) or "
         "ZORO_EDGES_CUT (2)"},
        {10, 2, ZORO_RGB, -1, true, 30, "edges -1 is not one of"},
        {INT32_MAX, INT32_MAX, ZORO_RGB, ZORO_EDGES_REPEAT, true, 30,
         "2147483647 x 2147483647 pixels are more than the 268435456 an output may have"},
        {10, 2, ZORO_RGB, ZORO_EDGES_REPEAT, false, 30, "pixels is null"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        // Set to -1 so the test can see that a refusal writes 0 to made_width.
        std::int32_t made = -1;
        ExpectRefused(
            read_region_as_c(source_.c_str(), c.width, c.height, c.layout, c.edges,
                             c.memory ? pixels_.data() : nullptr, c.stride, &made, &options_),
            c.words);
        EXPECT_EQ(made, 0);
    }
    // The same arguments with a valid edges value are accepted, and made_width may be null.
    EXPECT_EQ(read_region_as_c(source_.c_str(), 10, 2, ZORO_RGB, ZORO_EDGES_CUT, pixels_.data(), 30,
                               nullptr, &options_),
              ZORO_OK);
}

// The fields of a request, through crop_many on a handle: each case changes a request
// that is taken.
TEST_F(ArgumentReasons, ARequestsFieldsEachHaveTheirWords) {
    const std::string file = dir_.File("out.bmp");
    const struct {
        std::function<void(zoro_request&)> change;
        std::string words;
    } cases[] = {
        {[](zoro_request& r) { r.stride = 29; }, "stride 29 is less than the 30 bytes"},
        {[](zoro_request& r) { r.height = 0; }, "height 0 is below 1"},
        {[](zoro_request& r) { SetRaw(r.edges, 3); }, "edges 3 is not one of"},
        {[](zoro_request& r) { SetRaw(r.layout, 4); }, "layout 4 is not one of"},
        {[](zoro_request& r) { r.reduce = -2; }, "reduce -2 is below 0 (0 and 1 reduce nothing)"},
        {[](zoro_request& r) {
             // Reduced by 2, a width of 10 becomes 5 pixels, whose RGB row needs 15 bytes, so 14
             // is too few.
             r.reduce = 2;
             r.stride = 14;
         },
         "stride 14 is less than the 15 bytes a row of 5 RGB pixels takes"},
        {[](zoro_request& r) {
             r.reduce = 2;
             // INT32_MAX reduced by 2 is named in the words as 1073741824, one more than half of
             // INT32_MAX, which shows the reduced size rounds up.
             r.width = r.height = INT32_MAX;
         },
         "2147483647 x 2147483647 pixels reduced by 2 are 1073741824 x 1073741824, more than "
         "the 268435456"},
        {[&](zoro_request& r) {
             r.path = file.c_str();
             // A request written to a file may not ask for zero edges, which the words name as
             // being for memory.
             r.edges = ZORO_EDGES_ZEROS;
         },
         "edges ZORO_EDGES_ZEROS is for memory"},
        {[](zoro_request& r) { r.pixels = nullptr; }, "pixels is null"},
        {[](zoro_request& r) { r.struct_size = 12; },
         "struct_size 12 of zoro_request is not a size this library knows"},
    };
    // Opened with null options and status; only the requests' fields are under test.
    const Source handle(zoro_open(source_.c_str(), nullptr, nullptr));
    ASSERT_NE(handle, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        // The base request of 10 x 2 RGB with stride 30 is accepted, so each case's one change is
        // what is refused.
        zoro_request request = ZORO_REQUEST_INIT;
        request.width = 10;
        request.height = 2;
        request.pixels = pixels_.data();
        request.stride = 30;
        c.change(request);
        zoro_status status = ZORO_OK;
        ExpectRefused(zoro_source_crop_many(handle.get(), &request, 1, &status, &options_),
                      c.words);
        EXPECT_EQ(status, ZORO_INVALID_ARGUMENT);
        // The handle keeps the same words, readable later through zoro_source_reason.
        EXPECT_NE(std::string(zoro_source_reason(handle.get())).find(c.words), std::string::npos);
    }
    // No refused request may create its file.
    EXPECT_FALSE(std::filesystem::exists(file));
}

// A refused request among others fails alone, and the call's words say which it is.
TEST_F(ArgumentReasons, ARefusedRequestLeavesTheOthersServed) {
    const std::string file = dir_.File("served.bmp");
    zoro_request requests[2] = {ZORO_REQUEST_INIT, ZORO_REQUEST_INIT};
    requests[0].width = requests[0].height = 2;
    requests[0].path = file.c_str();
    // Both requests write the same file; the second differs only in its edges.
    requests[1] = requests[0];
    SetRaw(requests[1].edges, 9);
    zoro_status statuses[2] = {};
    ExpectRefused(zoro_crop_many(source_.c_str(), requests, 2, statuses, &options_),
                  "request 2: edges 9 is not one of");
    EXPECT_EQ(statuses[0], ZORO_OK);
    EXPECT_EQ(statuses[1], ZORO_INVALID_ARGUMENT);
    // The first request was served despite the second's refusal.
    EXPECT_TRUE(std::filesystem::exists(file));
}

TEST_F(ArgumentReasons, OptionsPathsAndHandlesHaveTheirWords) {
    const std::string out = dir_.File("out.bmp");
    const struct {
        std::function<void(zoro_options&)> change;
        const char* destination;
        std::string words;
    } cases[] = {
        {[](zoro_options& o) { SetRaw(o.reading, 2); }, out.c_str(),
         "reading 2 is not one of ZORO_READING_FULL (0) or ZORO_READING_CONTRACT (1)"},
        {[](zoro_options& o) { o.max_pixels = -1; }, out.c_str(),
         "max_pixels -1 is below 0 (0 is no limit)"},
        {[](zoro_options& o) { o.max_bytes = -5; }, out.c_str(), "max_bytes -5 is below 0"},
        {[](zoro_options&) {}, nullptr, "destination is null"},
        {[](zoro_options&) {}, "", "destination is an empty string"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        // A copy, so that one case's change does not carry into the next.
        zoro_options options = options_;
        c.change(options);
        ExpectRefused(zoro_crop(source_.c_str(), c.destination, 2, 2, 0, 0, &options), c.words);
        zoro_status status = ZORO_OK;
        // zoro_open takes no destination, so it is tried only for the cases whose fault is in the
        // options; it must refuse them with a null handle and the status set.
        if (c.destination != nullptr && c.destination[0] != '\0') {
            EXPECT_EQ(zoro_open(source_.c_str(), &options, &status), nullptr);
            EXPECT_EQ(status, ZORO_INVALID_ARGUMENT);
        }
    }
    EXPECT_FALSE(std::filesystem::exists(out));

    ExpectRefused(zoro_source_crop(nullptr, out.c_str(), 2, 2, 0, 0, &options_), "source is null");
    // Options of an unknown size are not written to; the handle keeps the words.
    const Source handle(zoro_open(source_.c_str(), nullptr, nullptr));
    zoro_options unknown = options_;
    unknown.struct_size = 8;
    // A marker that must survive, showing the unknown-size options were not written to.
    std::strcpy(reason_, "untouched");
    EXPECT_EQ(zoro_source_crop(handle.get(), out.c_str(), 2, 2, 0, 0, &unknown),
              ZORO_INVALID_ARGUMENT);
    EXPECT_STREQ(reason_, "untouched");
    EXPECT_NE(std::string(zoro_source_reason(handle.get()))
                  .find("struct_size 8 of zoro_options is not a size this library knows"),
              std::string::npos)
        << zoro_source_reason(handle.get());
    // A zero struct_size is refused, like the other unknown sizes.
    zoro_info info = ZORO_INFO_INIT;
    info.struct_size = 0;
    ExpectRefused(zoro_info_of(source_.c_str(), &info, &options_), "struct_size 0 of zoro_info");
    ExpectRefused(zoro_info_of(source_.c_str(), nullptr, &options_), "info is null");
    zoro_request request = ZORO_REQUEST_INIT;
    request.width = request.height = 1;
    request.path = out.c_str();
    request.pixels = pixels_.data();
    // Valid for one RGB pixel; only the path set by a read into memory is at fault.
    request.stride = 3;
    ExpectRefused(zoro_source_read_region(handle.get(), &request, nullptr, nullptr, &options_),
                  "path is not null: a region is read into memory");
}

TEST_F(ArgumentReasons, ATilingsFieldsEachHaveTheirWords) {
    // No refused tiling may create this folder.
    const std::string folder = dir_.File("tiles");
    const struct {
        std::function<void(zoro_tiling&)> change;
        std::string words;
    } cases[] = {
        {[](zoro_tiling& t) { t.tile_width = 0; }, "tile_width 0 is below 1"},
        {[](zoro_tiling& t) { t.tile_height = -1; }, "tile_height -1 is below 1"},
        {[](zoro_tiling& t) { t.overlap = -1; }, "overlap -1 is below 0"},
        {[](zoro_tiling& t) { t.overlap = 4; }, "overlap 4 is not less than tile_width 4"},
        {[](zoro_tiling& t) {
             t.tile_height = 3;
             t.overlap = 3;
         },
         "overlap 3 is not less than tile_height 3"},
        {[](zoro_tiling& t) { t.reduce = -1; }, "reduce -1 is below 0"},
        {[](zoro_tiling& t) {
             t.tile_width = 100000;
             // 100000 pixels across reduced by 100000 need 10^10 pixels at full size, as the words
             // show.
             t.reduce = 100000;
         },
         "tiles of 100000 x 4 reduced by 100000 are 10000000000 pixels across at full size"},
        {[](zoro_tiling& t) { t.struct_size = 3; },
         "struct_size 3 of zoro_tiling is not a size this library knows"},
    };
    const Source handle(zoro_open(source_.c_str(), nullptr, nullptr));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        zoro_tiling tiling = ZORO_TILING_INIT;
        tiling.tile_width = tiling.tile_height = 4;
        c.change(tiling);
        ExpectRefused(zoro_source_tile(handle.get(), folder.c_str(), &tiling, nullptr, &options_),
                      c.words);
    }
    ExpectRefused(zoro_source_tile(handle.get(), folder.c_str(), nullptr, nullptr, &options_),
                  "tiling is null");
    // zoro_tile takes the folder as a string, and an empty one is refused.
    ExpectRefused(zoro_tile(source_.c_str(), "", 4, 4, 0, 0, nullptr, nullptr, &options_),
                  "folder is an empty string");
    EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST_F(ArgumentReasons, APyramidsOptionsEachHaveTheirWords) {
    const std::string out = dir_.File("pyramid");
    const struct {
        std::function<void(zoro_pyramid_options&)> change;
        std::string words;
    } cases[] = {
        {[](zoro_pyramid_options& p) { SetRaw(p.layout, 2); },
         "layout 2 is not one of ZORO_PYRAMID_DZ (0) or ZORO_PYRAMID_GOOGLE (1)"},
        {[](zoro_pyramid_options& p) { p.tile_size = -4; }, "tile_size -4 is below 0"},
        {[](zoro_pyramid_options& p) { p.overlap = 254; },
         "overlap 254 is not from 0 to less than the tile size 254"},
        {[](zoro_pyramid_options& p) {
             p.tile_size = 8;
             p.overlap = -1;
         },
         "overlap -1 is not from 0 to less than the tile size 8"},
        {[](zoro_pyramid_options& p) { p.format = "gif"; }, "format 'gif' is not bmp, png or jpeg"},
        {[](zoro_pyramid_options& p) { p.quality = 101; }, "quality 101 is not from 1 to 100"},
        {[](zoro_pyramid_options& p) { p.struct_size = 8; },
         "struct_size 8 of zoro_pyramid_options is not a size this library knows"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        zoro_pyramid_options pyramid = ZORO_PYRAMID_OPTIONS_INIT;
        // A format the library accepts, so each case's change is the one fault.
        pyramid.format = "bmp";
        c.change(pyramid);
        ExpectRefused(zoro_pyramid(source_.c_str(), out.c_str(), &pyramid, nullptr, &options_),
                      c.words);
    }
    ExpectRefused(zoro_pyramid(source_.c_str(), nullptr, nullptr, nullptr, &options_),
                  "out is null");
    // Neither the tile folder nor the .dzi description may appear after the refusals.
    EXPECT_FALSE(std::filesystem::exists(out + "_files"));
    EXPECT_FALSE(std::filesystem::exists(out + ".dzi"));
}

TEST_F(ArgumentReasons, AThumbnailsRequestHasItsWords) {
    const std::string file = dir_.File("thumb.bmp");
    const struct {
        std::function<void(zoro_request&)> change;
        std::string words;
    } cases[] = {
        {[&](zoro_request& r) { r.path = file.c_str(); }, "both path and pixels are given"},
        {[](zoro_request& r) { r.pixels = nullptr; }, "neither path nor pixels is given"},
        {[](zoro_request& r) { r.width = 0; }, "width 0 is below 1"},
        {[](zoro_request& r) { SetRaw(r.layout, 5); }, "layout 5 is not one of"},
        // The picture is 13 x 5 and stays so inside the bound: its rows need 39 bytes.
        {[](zoro_request& r) { r.stride = 38; },
         "stride 38 is less than the 39 bytes a row of 13 RGB pixels takes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        zoro_request request = ZORO_REQUEST_INIT;
        // A 26 x 26 bound with stride 39 is accepted for the 13 x 5 picture.
        request.width = request.height = 26;
        request.pixels = pixels_.data();
        request.stride = 39;
        c.change(request);
        ExpectRefused(zoro_thumbnail(source_.c_str(), &request, nullptr, nullptr, &options_),
                      c.words);
    }
    EXPECT_FALSE(std::filesystem::exists(file));
}

// Whether `text` ends where a UTF-8 character does.
bool EndsWhole(const std::string& text) {
    // Steps back over trailing continuation bytes, of the form 10xxxxxx, then checks that the lead
    // byte before them wants exactly that many. For "a\xe6\x97", one continuation follows a
    // three-byte lead, so the function returns false.
    std::size_t at = text.size();
    std::size_t continuations = 0;
    while (at > 0 && (static_cast<unsigned char>(text[at - 1]) & 0xC0) == 0x80) {
        --at;
        ++continuations;
    }
    // Only continuation bytes with no lead: true only for the empty string.
    if (at == 0) {
        return continuations == 0;
    }
    const auto lead = static_cast<unsigned char>(text[at - 1]);
    // The lead byte sets the length: below 0x80 one byte, from 0xE0 three, from 0xF0 four, and two
    // otherwise.
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    return continuations == length - 1;
}

// zoro_info's reasons name the file after the reason, so that a long path leaves the
// reason whole; the cut never leaves half a character.
TEST_F(ArgumentReasons, InfoReasonsComeBeforeTheirLongPath) {
    const std::string folder = dir_.File("d");
    std::filesystem::create_directories(folder);
    // Three names of characters of three bytes each, shifted by one byte, so that the cut
    // falls inside a character in at least two of them.
    for (const std::string pad : {"", "a", "ab"}) {
        std::string name = pad;
        // At least 200 bytes of name, so the path does not fit in the reason field and the words
        // are cut.
        while (name.size() < 200) {
            name += "\xe6\x97\xa5";
        }
        const std::string path = folder + "/" + name + ".bmp";
        SCOPED_TRACE(path.size());
        // An 8-bit run-length file, which the contract reading must report as unsupported with
        // words naming RLE8.
        WriteBytes(path, RunLengthFile(8, 4, 2, Bytes{4, 1, 0, 0, 4, 2, 0, 1}));
        zoro_info info = ZORO_INFO_INIT;
        ASSERT_EQ(zoro_info_of(path.c_str(), &info, &options_), ZORO_OK);
        ASSERT_EQ(info.contract, ZORO_UNSUPPORTED);
        const std::string reason = info.contract_reason;
        // Where the quoted path begins; the reason must come before it.
        const std::size_t quote = reason.find(" ('");
        EXPECT_NE(reason.find("RLE8"), std::string::npos) << reason;
        EXPECT_LT(reason.find("RLE8"), quote) << reason;
        EXPECT_TRUE(EndsWhole(reason)) << reason;
        // A cut may drop up to two bytes of a three-byte character as well as the terminating
        // byte, so the words fill all but at most 3 bytes of the field.
        EXPECT_GE(reason.size(), sizeof info.contract_reason - 3);
        const std::string whole = reason.substr(0, quote) + " ('" + path + "')";
        // The kept words must be an exact prefix of the reason followed by the whole quoted path.
        EXPECT_EQ(whole.compare(0, reason.size(), reason), 0) << reason;
    }
    // The options' buffer is cut the same way: 15 bytes would end inside the first character.
    char small[16];
    options_.reason = small;
    options_.reason_size = sizeof small;
    EXPECT_EQ(zoro_crop("\xe6\x97\xa5\xe6\x97\xa5.bmp", "out.bmp", 1, 1, 0, 0, &options_),
              ZORO_NO_SUCH_FILE);
    // "cannot read '" is 13 bytes, and the three-byte character that follows would need 16, so the
    // cut keeps only the 13.
    EXPECT_STREQ(small, "cannot read '");
}

}  // namespace
}  // namespace zoro
