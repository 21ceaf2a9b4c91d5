// Reduced reads: every source, factor, rectangle and edge rule gives the whole-picture
// reduction, to memory and to files; cells of unequal size follow their rule; the sums
// hold past 16 bits and the multiplier's range; the fast sums are the portable ones.
#include "regions/box_reduction.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "image/bitmap_image.h"
#include "regions/region_engine.h"
#include "support/reduction_checks.h"
#include "support/region_sources.h"
#include "support/temp_dir.h"

namespace zoro {
namespace {

// For a picture of about 13 x 5: inside, across each edge, around it, wholly outside, one
// pixel, a column, a row.
constexpr Rectangle kRectangles[] = {
    {4, 3, 3, 1}, {6, 4, -3, -2}, {6, 4, 10, 3}, {20, 9, -4, -2}, {3, 2, 20, 9},
    {1, 1, 7, 2}, {1, 5, 12, 0},  {9, 1, 3, 4},  {13, 5, 0, 0},   {11, 7, 1, -1},
};

// Factor 1 leaves the rectangle as it is; 16 is wider than every rectangle but the 20-wide one, so
// those reduce to a single column, and that one to two columns.
constexpr std::int32_t kFactors[] = {1, 2, 3, 4, 7, 16};

// Whether the reading gives the picture an alpha of its own.
bool HasAlpha(const std::string& path) {
    // Decides from the file's format under full reading alone, so the reference keeps an alpha
    // exactly where the engine's reading would find one.
    return HasOwnAlpha(JudgedSource(path.c_str(), Reading::kFull).Format());
}

// Pixels read into BGRA memory, rows `stride` bytes apart (0: packed), against the
// reference.
void ExpectPixels(const std::vector<std::uint8_t>& memory, const ReferencePicture& want,
                  std::int64_t stride = 0) {
    // A stride of 0 stands for packed rows of four bytes a pixel; the width is widened to 64 bits
    // before the multiply.
    stride = stride != 0 ? stride : 4 * std::int64_t{want.width};
    // The buffer must hold every row at the stride, e.g. 5 x 3 packed needs 20 x 3 = 60 bytes,
    // before any pixel is indexed.
    ASSERT_GE(static_cast<std::int64_t>(memory.size()), stride * want.height);
    for (std::int32_t y = 0; y < want.height; ++y) {
        for (std::int32_t x = 0; x < want.width; ++x) {
            const Pixel& p = want.pixels[static_cast<std::size_t>(y * want.width + x)];
            // Bytes in BGRA order, the layout every request of this file asks for.
            const std::vector<std::uint8_t> expected = {p.blue, p.green, p.red, p.alpha};
            // Each row starts `stride` bytes after the last, so any padding past the row's width
            // is never compared.
            const auto at = memory.begin() + static_cast<std::ptrdiff_t>(y * stride + 4 * x);
            ASSERT_EQ(std::vector<std::uint8_t>(at, at + 4), expected) << "pixel " << x << "," << y;
        }
    }
}

// A request for rectangle `r` by `edges`, to memory in BGRA rows of `stride` bytes.
RegionRequest RequestOf(const Rectangle& r, EdgeRule edges, std::uint8_t* pixels,
                        std::int64_t stride) {
    // Fields not set here keep RegionRequest's defaults; callers add the reduction or the
    // destination after.
    RegionRequest request;
    request.width = r.width;
    request.height = r.height;
    request.left = r.left;
    request.top = r.top;
    request.edges = edges;
    request.pixels = pixels;
    request.stride = stride;
    request.layout = PixelLayout::kBgra;
    return request;
}

// Each test gets a fresh temporary folder in `dir_` for the pictures it writes.
class BoxReductionTest : public ::testing::Test {
  protected:
    // A picture whose neighbouring pixels share nothing, so that a wrong cell shows.
    std::string Noisy(std::int32_t depth, std::int32_t width, std::int32_t height) {
        BitmapImage image;
        PaintNoisy(image, depth, width, height);
        // Named by depth alone, so two calls at the same depth write the same file, and only the
        // later picture is left.
        const std::string path = dir_.File("noisy-" + std::to_string(depth) + ".bmp");
        EXPECT_TRUE(image.SaveToFile(path.c_str()));
        return path;
    }

    // Every rectangle at every factor by `edges`, as memory requests of one pass, each
    // against the reference.
    void ExpectEveryReduction(const std::string& source, EdgeRule edges) {
        // The reference is built from the picture loaded with full reading, the reading the
        // requests below ask for.
        BitmapImage image;
        if (!image.LoadFromFile(source.c_str(), Reading::kFull)) {
            return;  // refusals are the engine's tests'
        }
        std::vector<RegionRequest> requests;
        std::vector<ReferencePicture> wanted;
        std::vector<std::vector<std::uint8_t>> memory;
        for (const Rectangle& r : kRectangles) {
            // One reference rectangle per rectangle, reused for every factor; the picture's own
            // alpha decides whether the reference keeps one.
            const ReferencePicture rectangle = ReferenceRectangle(image, r.width, r.height, r.left,
                                                                  r.top, edges, HasAlpha(source));
            for (const std::int32_t factor : kFactors) {
                // The row holds four bytes for each output column, the width divided by the factor
                // and rounded up: 13 wide at factor 4 gives (13 + 3) / 4 = 4 cells, 16 bytes.
                RegionRequest request =
                    RequestOf(r, edges, nullptr, 4 * ((r.width + factor - 1) / factor));
                request.reduction.factor = factor;
                requests.push_back(request);
                wanted.push_back(ReferenceReduction(rectangle, factor));
                // The rows are counted the same way, rounded up, so the buffer holds the whole
                // reduced rectangle at that stride.
                memory.emplace_back(
                    static_cast<std::size_t>(request.stride * ((r.height + factor - 1) / factor)));
            }
        }
        // The pointers are set only once every buffer exists, so request `i` writes into
        // `memory[i]`, matched by index with `wanted[i]`.
        for (std::size_t i = 0; i < requests.size(); ++i) {
            requests[i].pixels = memory[i].data();
        }
        std::vector<RegionOutcome> outcomes(requests.size());
        RegionOptions options;
        options.reading = Reading::kFull;
        // All the requests of this source go through one call; its result is not checked because
        // each outcome is judged below.
        CutRegions(source.c_str(), requests.data(), outcomes.data(), requests.size(), options);
        for (std::size_t i = 0; i < requests.size(); ++i) {
            const RegionRequest& q = requests[i];
            SCOPED_TRACE(std::to_string(q.width) + "x" + std::to_string(q.height) + " at " +
                         std::to_string(q.left) + "," + std::to_string(q.top) + " by " +
                         std::to_string(q.reduction.factor));
            // An empty reference means the rectangle yields no pixels under this edge rule, and
            // the engine must say it lies outside.
            if (wanted[i].pixels.empty()) {
                EXPECT_EQ(outcomes[i].status, RegionStatus::kOutside);
                continue;
            }
            // Size checks come before the pixels, so that ExpectPixels walks the reference's own
            // width and height.
            ASSERT_EQ(outcomes[i].status, RegionStatus::kDone);
            ASSERT_EQ(outcomes[i].width, wanted[i].width);
            ASSERT_EQ(outcomes[i].height, wanted[i].height);
            ExpectPixels(memory[i], wanted[i], q.stride);
        }
    }

    TempDir dir_;
};

// The shared sources are joined by noisy pictures of several depths and shapes, each also stored
// top-down.
TEST_F(BoxReductionTest, EverySourceFactorRectangleAndEdgeRuleIsTheWholePictureReduction) {
    std::vector<NamedSource> sources = Sources(dir_);
    // Shapes of one pixel, one column and one row, and 37 x 23, which no factor above 1 divides,
    // so edge cells come out smaller; the 8-bit one goes through a palette.
    for (const auto& [depth, width, height] : std::vector<std::tuple<int, int, int>>{{24, 13, 5},
                                                                                     {32, 13, 5},
                                                                                     {24, 1, 1},
                                                                                     {24, 1, 9},
                                                                                     {32, 9, 1},
                                                                                     {24, 37, 23},
                                                                                     {8, 37, 23}}) {
        const std::string name = std::to_string(width) + "x" + std::to_string(height) + " at " +
                                 std::to_string(depth) + ", noisy";
        sources.push_back({name, ReadBytes(Noisy(depth, width, height))});
        // The braced pair is built before push_back runs, so `sources.back()` is still the
        // bottom-up copy just added.
        sources.push_back({name + ", top-down", TopDown(sources.back().bytes)});
    }
    // Every source is written in turn to this one path, so each overwrites the one before.
    const std::string source = dir_.File("source.bmp");
    for (const NamedSource& s : sources) {
        WriteBytes(source, s.bytes);
        // Each source is checked under every edge rule: repeated edge pixels, zeros, and cutting
        // to the picture.
        for (const EdgeRule edges : {EdgeRule::kRepeat, EdgeRule::kZeros, EdgeRule::kCut}) {
            SCOPED_TRACE(s.name + ", edges " + std::to_string(static_cast<int>(edges)));
            ExpectEveryReduction(source, edges);
        }
    }
}

// Files hold the same means: 24 bits, or 32 with the alpha when it is asked for and the
// source has one.
TEST_F(BoxReductionTest, FilesHoldTheReductionAtTheDepthAsked) {
    // Each depth is paired with a file that asks for the alpha and one that does not.
    for (const std::int32_t depth : {24, 32}) {
        const std::string source = Noisy(depth, 37, 23);
        BitmapImage image;
        ASSERT_TRUE(image.LoadFromFile(source.c_str(), Reading::kFull));
        for (const bool alpha : {false, true}) {
            SCOPED_TRACE(std::to_string(depth) + (alpha ? " with alpha" : ""));
            // One output path is reused for every case, each call writing it anew.
            const std::string out = dir_.File("reduced.bmp");
            RegionRequest request;
            request.width = 30;
            request.height = 20;
            request.left = 5;
            // Starting two rows above the picture, so the top of the rectangle is filled by the
            // edge rule, repeat by default.
            request.top = -2;
            request.path = out.c_str();
            // 30 x 20 at factor 3 gives 10 x 7 cells, the last row of cells holding 20 - 18 = 2
            // source rows.
            request.reduction.factor = 3;
            request.fileAlpha = alpha;
            RegionOutcome outcome;
            ASSERT_TRUE(CutRegions(source.c_str(), &request, &outcome, 1, RegionOptions{}));
            // The alpha is kept only when it is asked for and the 32-bit source has one; a 24-bit
            // source never gives one.
            const bool kept = alpha && depth == 32;
            EXPECT_EQ(outcome.alpha, kept);
            // The reference keeps the picture's alpha, and `kept` tells the check whether the file
            // should hold it.
            ExpectFilePixels(
                out,
                ReferenceReduction(
                    ReferenceRectangle(image, 30, 20, 5, -2, EdgeRule::kRepeat, true), 3),
                kept);
        }
    }
}

// Cells of unequal size: each output pixel the mean of the pixels whose centres fall in it,
// for every size up to the rectangle's own, by each edge rule.
TEST_F(BoxReductionTest, CellsOfUnequalSizeFollowTheirCentres) {
    // A 32-bit source, so the means of the alpha are checked too.
    const std::string source = Noisy(32, 37, 23);
    BitmapImage image;
    ASSERT_TRUE(image.LoadFromFile(source.c_str(), Reading::kFull));
    // The whole picture; one crossing the left edge and past the bottom (rows 10 to 26 of 23); one
    // crossing the right edge (columns 30 to 38 of 37).
    const Rectangle rectangles[] = {{37, 23, 0, 0}, {20, 17, -5, 10}, {9, 4, 30, 1}};
    for (const Rectangle& r : rectangles) {
        for (const EdgeRule edges : {EdgeRule::kRepeat, EdgeRule::kZeros}) {
            const ReferencePicture rectangle =
                ReferenceRectangle(image, r.width, r.height, r.left, r.top, edges, true);
            // Output widths 1, 4, 7 and so on up to the rectangle's width, e.g. 1, 4 and 7 for the
            // 9-wide one.
            for (std::int32_t w = 1; w <= r.width; w += 3) {
                // Heights of one row, a third plus one, one short of full, and full; for a height
                // of 4 that gives 1, 2, 3, 4.
                for (const std::int32_t h : {1, r.height / 3 + 1, r.height - 1, r.height}) {
                    SCOPED_TRACE(std::to_string(r.width) + "x" + std::to_string(r.height) +
                                 " into " + std::to_string(w) + "x" + std::to_string(h));
                    // Packed rows of w four-byte pixels, so ExpectPixels below is given no stride.
                    std::vector<std::uint8_t> memory(static_cast<std::size_t>(4 * w * h));
                    RegionRequest request = RequestOf(r, edges, memory.data(), 4 * w);
                    // The output's width and height are given instead of a factor, so cells may
                    // differ by a pixel in size.
                    request.reduction.width = w;
                    request.reduction.height = h;
                    RegionOutcome outcome;
                    ASSERT_TRUE(CutRegions(source.c_str(), &request, &outcome, 1, RegionOptions{}));
                    // The reference is reduced with factor 1 and the same width and height, the
                    // way the request asks for it.
                    ExpectPixels(memory, ReferenceReduction(rectangle, 1, w, h));
                }
            }
        }
    }
}

// Cells taller than 257 rows pass what 16-bit sums hold, and cells of 2048 pixels or more
// are past the multiplier's range: both give the means.
TEST_F(BoxReductionTest, LargeCellsGiveTheirMeans) {
    // A picture 600 rows tall gives cells taller than 257 rows at factors 300 and 600.
    const std::string source = Noisy(24, 70, 600);
    BitmapImage image;
    ASSERT_TRUE(image.LoadFromFile(source.c_str(), Reading::kFull));
    const ReferencePicture whole =
        ReferenceRectangle(image, 70, 600, 0, 0, EdgeRule::kRepeat, false);
    // 45 x 45 = 2025 pixels is just under 2048 and 64 x 64 = 4096 is past it; 300 and 600 pass the
    // 16-bit sums, 600 in one cell of every row.
    for (const std::int32_t factor : {45, 64, 300, 600}) {
        SCOPED_TRACE(factor);
        // Cells counted rounded up: at 64 that is 2 x 10, the last column of cells 6 pixels wide.
        const std::int32_t w = (70 + factor - 1) / factor, h = (600 + factor - 1) / factor;
        std::vector<std::uint8_t> memory(static_cast<std::size_t>(4 * w * h));
        RegionRequest request;
        request.width = 70;
        request.height = 600;
        request.pixels = memory.data();
        // Packed rows; ExpectPixels falls back to the same packed stride.
        request.stride = 4 * w;
        request.reduction.factor = factor;
        RegionOutcome outcome;
        ASSERT_TRUE(CutRegions(source.c_str(), &request, &outcome, 1, RegionOptions{}));
        ExpectPixels(memory, ReferenceReduction(whole, factor));
    }
}

TEST_F(BoxReductionTest, ReductionsThatCannotBeMadeAreRefused) {
    const std::string source = Noisy(24, 13, 5);
    // Room for a whole 13 x 5 picture in BGRA, more than any case writes.
    std::vector<std::uint8_t> memory(4 * 13 * 5);
    struct Case {
        const char* name;
        Reduction reduction;
        EdgeRule edges;
        RegionStatus status;
    };
    // Each reduction lists its factor, width and height, in that order; a factor past the
    // rectangle still gives one cell, and is served.
    const Case cases[] = {
        {"factor 0", {0, 0, 0}, EdgeRule::kRepeat, RegionStatus::kInvalid},
        {"negative factor", {-2, 0, 0}, EdgeRule::kRepeat, RegionStatus::kInvalid},
        {"wider than the rectangle", {1, 11, 2}, EdgeRule::kRepeat, RegionStatus::kInvalid},
        {"no height", {1, 3, 0}, EdgeRule::kRepeat, RegionStatus::kInvalid},
        // Cut to 3 x 5 at the edge, which has too few columns for 4 cells.
        {"wider than what is left of it", {1, 4, 2}, EdgeRule::kCut, RegionStatus::kInvalid},
        {"a factor past the rectangle", {1000, 0, 0}, EdgeRule::kRepeat, RegionStatus::kDone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RegionRequest request;
        // A 10 x 5 rectangle from column 10 of a picture 13 wide: only columns 10 to 12 lie in it,
        // which is why cutting leaves 3.
        request.width = 10;
        request.height = 5;
        request.left = 10;
        request.edges = c.edges;
        request.pixels = memory.data();
        // Rows of 4 x 13 = 52 bytes, wide enough for any output here.
        request.stride = 4 * 13;
        request.reduction = c.reduction;
        RegionOutcome outcome;
        // Only the status is judged; the call's result is left aside.
        CutRegions(source.c_str(), &request, &outcome, 1, RegionOptions{});
        EXPECT_EQ(outcome.status, c.status);
    }
}

// The limits count the reduced output, and the pixel limit is the output's, not the
// rectangle's: a rectangle past it may be reduced below it.
TEST_F(BoxReductionTest, LimitsCountTheReducedOutput) {
    const std::string source = Noisy(24, 13, 5);
    std::vector<std::uint8_t> memory(4 * 16 * 4);
    RegionRequest request;
    request.width = 13;
    request.height = 5;
    request.pixels = memory.data();
    // 13 x 5 at factor 2 gives (13 + 1) / 2 = 7 columns and (5 + 1) / 2 = 3 rows, 21 output
    // pixels.
    request.stride = 4 * 7;
    request.reduction.factor = 2;
    RegionOutcome outcome;
    RegionOptions options;
    // A limit of exactly 21 serves the request and 20 refuses it, so the limit counts the 21
    // output pixels, not the 65 of the rectangle.
    options.maxPixels = 7 * 3;
    EXPECT_TRUE(CutRegions(source.c_str(), &request, &outcome, 1, options));
    options.maxPixels = 7 * 3 - 1;
    EXPECT_FALSE(CutRegions(source.c_str(), &request, &outcome, 1, options));
    EXPECT_EQ(outcome.status, RegionStatus::kOverLimit);

    // 65536 x 16384 pixels, against the default limit, at a factor that brings it down to 16 x 4.
    request.width = 1 << 16;
    request.height = 1 << 14;  // 2^30 pixels, past the limit
    // Zeros fill the rectangle's parts outside the 13 x 5 picture, which is nearly all of it.
    request.edges = EdgeRule::kZeros;
    request.reduction.factor = 1 << 12;
    // 16 pixels a row of 4 bytes; 4 rows of these fill the 256-byte buffer exactly.
    request.stride = 4 * 16;
    EXPECT_TRUE(CutRegions(source.c_str(), &request, &outcome, 1, RegionOptions{}));
    EXPECT_EQ(outcome.width, 16);
    EXPECT_EQ(outcome.height, 4);
}

// 300 x 200 into 256 x 100 shows the height binding though the width is longer; 100 x 50 shows
// that a picture already inside keeps its size.
TEST(FitInside, TheLongerSideTakesItsBoundAndTheOtherItsShareRoundedHalfUp) {
    struct Case {
        std::int32_t width, height, maxWidth, maxHeight, fitWidth, fitHeight;
    };
    // 10 x 3 into 4 gives 3 x 4 / 10 = 1.2, rounded to 1; the last case shows a width near the
    // 32-bit limit, whose share for the other side rounds to 0 yet comes out as 1.
    const Case cases[] = {
        {8000, 6000, 256, 256, 256, 192},
        {6000, 8000, 256, 256, 192, 256},
        {100, 50, 256, 256, 100, 50},
        {256, 256, 256, 256, 256, 256},
        {1000, 1, 256, 256, 256, 1},
        {1, 1000, 256, 256, 1, 256},
        {300, 200, 256, 100, 150, 100},
        {10, 5, 3, 3, 3, 2},  // 1.5 rounds up
        {10, 3, 4, 4, 4, 1},
        {20000, 15000, 256, 256, 256, 192},
        {2147483647, 3, 2, 2, 2, 1},
    };
    for (const Case& c : cases) {
        std::int32_t w = 0, h = 0;
        // The fitted sides come back through `w` and `h`, which start at 0 so a side left unset
        // shows.
        FitInside(c.width, c.height, c.maxWidth, c.maxHeight, w, h);
        EXPECT_EQ(w, c.fitWidth) << c.width << "x" << c.height;
        EXPECT_EQ(h, c.fitHeight) << c.width << "x" << c.height;
    }
}

TEST(AddBytes, TheFastSumsAreThePortableOnes) {
    // A fixed seed, so any failure repeats.
    std::mt19937 random(7);
    // Counts 0 to 69 reach past any vector width and its tail, and offsets 0 to 2 start the sums
    // off alignment.
    for (std::size_t count = 0; count < 70; ++count) {
        for (std::size_t offset = 0; offset < 3; ++offset) {
            // One element past the end of each range, so a write beyond `count` shows as a
            // difference.
            std::vector<std::uint8_t> bytes(count + offset + 1);
            std::vector<std::uint16_t> fast(count + offset + 1), portable(count + offset + 1);
            for (std::size_t i = 0; i < bytes.size(); ++i) {
                bytes[i] = static_cast<std::uint8_t>(random());
                // Sums start below 65000, so adding at most 255 reaches 65255 and never wraps the
                // 16 bits.
                fast[i] = portable[i] = static_cast<std::uint16_t>(random() % 65000);
            }
            // Both sums get the same bytes and the same starting sums; the vectors are then
            // compared whole, past the range included.
            AddBytes(bytes.data() + offset, count, fast.data() + offset);
            portable::AddBytes(bytes.data() + offset, count, portable.data() + offset);
            ASSERT_EQ(fast, portable) << count << " from " << offset;
        }
    }
}

}  // namespace
}  // namespace zoro
