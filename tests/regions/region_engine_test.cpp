// The region engine: many rectangles in one pass give what each would alone, to files and
// to memory; cancelling, limits and refusals leave every destination whole.
#include "regions/region_engine.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bmp/file_preamble.h"
#include "bmp/row_layouts.h"
#include "image/bitmap_image.h"
#include "regions/crop_bitmap.h"
#include "regions/pixel_layouts.h"
#include "support/bmp_bytes.h"
#include "support/reference_crop.h"
#include "support/region_sources.h"
#include "support/temp_dir.h"
#include "support/test_images.h"

namespace zoro {
namespace {

// For a source of about 13 x 5: inside, across each edge, around it, wholly outside, one
// pixel, a column, overlapping ones.
constexpr Rectangle kRectangles[] = {
    {4, 3, 3, 1},   {6, 4, -3, -2}, {6, 4, 10, 3}, {20, 9, -4, -2}, {3, 2, 20, 9},
    {3, 2, -9, -9}, {1, 1, 7, 2},   {1, 5, 12, 0}, {9, 2, 3, 0},    {5, 3, 2, 1},
};

// Each test gets a fresh temporary folder in `dir_`, so no destination exists before a test writes
// it.
class RegionEngine : public ::testing::Test {
  protected:
    // Every rectangle as a file request, in one call; the outcomes.
    std::vector<RegionOutcome> CutToFiles(const std::string& source, const RegionOptions& options,
                                          std::vector<std::string>& paths) {
        // The caller's `paths` vector is filled here and must outlive the call, since the requests
        // hold its c_str pointers.
        std::vector<RegionRequest> requests;
        paths.clear();
        for (std::size_t i = 0; i < std::size(kRectangles); ++i) {
            paths.push_back(dir_.File("region-" + std::to_string(i) + ".bmp"));
        }
        // The paths are all made before any c_str is taken, so growing `paths` cannot move a
        // string a request already points at.
        for (std::size_t i = 0; i < std::size(kRectangles); ++i) {
            RegionRequest request;
            request.width = kRectangles[i].width;
            request.height = kRectangles[i].height;
            request.left = kRectangles[i].left;
            request.top = kRectangles[i].top;
            request.path = paths[i].c_str();
            requests.push_back(request);
        }
        std::vector<RegionOutcome> outcomes(requests.size());
        // One call for all the rectangles; its result is left aside, each outcome being returned.
        CutRegions(source.c_str(), requests.data(), outcomes.data(), requests.size(), options);
        return outcomes;
    }

    // A picture of Varied pixels written at `depth`, as source.bmp.
    std::string Painted(std::int32_t depth, std::int32_t width, std::int32_t height) {
        BitmapImage painted;
        Paint(painted, depth, width, height);
        // Always named source.bmp, so a second call in the same test replaces the first picture.
        const std::string source = dir_.File("source.bmp");
        EXPECT_TRUE(painted.SaveToFile(source.c_str()));
        return source;
    }

    TempDir dir_;
};

TEST_F(RegionEngine, ManyRectanglesInOnePassAreEachTheWholeImageCrop) {
    const std::string source = dir_.File("source.bmp");
    const std::string expected = dir_.File("expected.bmp");
    for (const NamedSource& s : Sources(dir_)) {
        WriteBytes(source, s.bytes);
        // Both readings, where the picture allows, must match the single crop of the same reading.
        for (const Reading reading : {Reading::kContract, Reading::kFull}) {
            BitmapImage probe;
            // A reading that refuses the source is skipped here; refusals are judged in the other
            // tests.
            if (!probe.LoadFromFile(source.c_str(), reading)) {
                continue;  // refusals are judged below
            }
            SCOPED_TRACE(s.name + (reading == Reading::kFull ? ", full" : ", contract"));
            RegionOptions options;
            options.reading = reading;
            std::vector<std::string> paths;
            const std::vector<RegionOutcome> outcomes = CutToFiles(source, options, paths);
            for (std::size_t i = 0; i < paths.size(); ++i) {
                const Rectangle& r = kRectangles[i];
                // The reference goes to one expected.bmp, rewritten for each rectangle before the
                // comparison.
                ReferenceCrop(source.c_str(), expected.c_str(), r.width, r.height, r.left, r.top,
                              reading);
                EXPECT_EQ(outcomes[i].status, RegionStatus::kDone) << i;
                EXPECT_EQ(ReadBytes(paths[i]), ReadBytes(expected)) << i;
            }
        }
    }
}

// Every cut of every source: each file of a full-reading pass is BMPCrop's where the
// header checks say both readings give the same pixels, and the single full-reading crop
// elsewhere.
TEST_F(RegionEngine, EachFileIsBMPCropsWhereTheReadingsAgreeAndTheFullCropElsewhere) {
    const std::string source = dir_.File("source.bmp");
    const std::string single = dir_.File("single.bmp");
    int agreed = 0;
    for (const NamedSource& s : Sources(dir_)) {
        const std::size_t size = s.bytes.size();
        // The whole file, one byte short, half and 7 bytes, and the first 60 bytes; `std::min`
        // keeps a cut past a short file to the whole file.
        for (const std::size_t cut : {size, size - 1, size / 2 + 7, std::size_t{60}}) {
            SCOPED_TRACE(s.name + ", cut at " + std::to_string(cut));
            WriteBytes(source, Bytes(s.bytes.begin(), s.bytes.begin() + static_cast<std::ptrdiff_t>(
                                                                            std::min(cut, size))));
            // The header read both ways; whether the two agree picks the reading the single crop
            // uses.
            const Preamble contract = ReadPreamble(Open(source.c_str(), "rb").get());
            const Preamble full = ReadPreamble(Open(source.c_str(), "rb").get(), Reading::kFull);
            const bool agree = ReadingsAgree(contract, full);
            agreed += agree ? 1 : 0;
            std::vector<std::string> paths;
            const std::vector<RegionOutcome> outcomes = CutToFiles(source, RegionOptions{}, paths);
            for (std::size_t i = 0; i < paths.size(); ++i) {
                // A source the full reading refuses refuses every request with it.
                if (full.outcome != PreambleOutcome::kAccepted) {
                    EXPECT_EQ(outcomes[i].status, RegionStatus::kSourceRefused);
                    continue;
                }
                const Rectangle& r = kRectangles[i];
                // The single crop takes wide paths; where the readings agree it reads by contract,
                // else fully.
                CropBitmapFile(Wide(source).c_str(), Wide(single).c_str(), r.width, r.height,
                               r.left, r.top, agree ? Reading::kContract : Reading::kFull);
                EXPECT_EQ(ReadBytes(paths[i]), ReadBytes(single)) << i;
            }
        }
    }
    // At least 21 cuts agreed, so the crop by contract was compared many times.
    EXPECT_GT(agreed, 20);  // the comparison with BMPCrop is not empty
}

// Memory requests in every layout hold the file request's pixels; zeros and cut edges
// differ from it only outside the picture.
// 24-bit sources go to memory from their stored bytes, others through pixels: both ways.
TEST_F(RegionEngine, MemoryHoldsTheFilesPixelsInEveryLayoutAndEdgeRule) {
    // 24-bit sources go to memory from their stored bytes, 32-bit ones through pixels.
    for (const std::int32_t depth : {24, 32}) {
        SCOPED_TRACE(depth);
        const std::string source = Painted(depth, 13, 5);
        BitmapImage picture;
        ASSERT_TRUE(picture.LoadFromFile(source.c_str(), Reading::kFull));
        const PixelLayout layouts[] = {PixelLayout::kRgb, PixelLayout::kBgr, PixelLayout::kRgba,
                                       PixelLayout::kBgra};
        for (const Rectangle& r : kRectangles) {
            for (const PixelLayout layout : layouts) {
                for (const EdgeRule edges : {EdgeRule::kRepeat, EdgeRule::kZeros, EdgeRule::kCut}) {
                    SCOPED_TRACE(std::to_string(r.left) + "," + std::to_string(r.top) + " layout " +
                                 std::to_string(static_cast<int>(layout)) + " edges " +
                                 std::to_string(static_cast<int>(edges)));
                    // Three bytes a pixel for the RGB and BGR layouts, four for those with alpha.
                    const std::int64_t bytes = BytesPerPixel(layout);
                    // Three bytes of padding past each row, all filled with 7, show any write
                    // beyond the row.
                    const std::int64_t stride = bytes * r.width + 3;
                    std::vector<std::uint8_t> memory(static_cast<std::size_t>(stride * r.height),
                                                     7);
                    RegionRequest request;
                    request.width = r.width;
                    request.height = r.height;
                    request.left = r.left;
                    request.top = r.top;
                    request.edges = edges;
                    request.pixels = memory.data();
                    request.stride = stride;
                    request.layout = layout;
                    RegionOutcome outcome;
                    RegionOptions options;
                    CutRegions(source.c_str(), &request, &outcome, 1, options);
                    // Whether any part of the rectangle overlaps the 13 x 5 picture.
                    const bool inside =
                        r.left < 13 && r.top < 5 && r.left + r.width > 0 && r.top + r.height > 0;
                    // Cutting a rectangle that lies wholly outside leaves no pixels, and the
                    // engine says so.
                    if (edges == EdgeRule::kCut && !inside) {
                        EXPECT_EQ(outcome.status, RegionStatus::kOutside);
                        continue;
                    }
                    ASSERT_EQ(outcome.status, RegionStatus::kDone);
                    // Cutting starts the output at the picture's edge, e.g. a left of -3 becomes
                    // column 0; the other rules keep the rectangle's own origin.
                    const std::int32_t x0 = edges == EdgeRule::kCut ? std::max(r.left, 0) : r.left;
                    const std::int32_t y0 = edges == EdgeRule::kCut ? std::max(r.top, 0) : r.top;
                    // The outcome's size, not the rectangle's, since cutting shrinks it.
                    for (std::int32_t y = 0; y < outcome.height; ++y) {
                        for (std::int32_t x = 0; x < outcome.width; ++x) {
                            const std::int32_t px = x0 + x, py = y0 + y;
                            const bool outside = px < 0 || py < 0 || px >= 13 || py >= 5;
                            // PixelAt clamps its coordinates, which is the repeated edge; zeros
                            // replace it outside below.
                            Pixel want = picture.PixelAt(px, py);  // clamped
                            if (edges == EdgeRule::kZeros && outside) {
                                want = Pixel{0, 0, 0, 0};
                            }
                            const std::uint8_t* at =
                                &memory[static_cast<std::size_t>(y * stride + x * bytes)];
                            const bool rgb =
                                layout == PixelLayout::kRgb || layout == PixelLayout::kRgba;
                            const Bytes got(at, at + bytes);
                            Bytes expected = rgb ? Bytes{want.red, want.green, want.blue}
                                                 : Bytes{want.blue, want.green, want.red};
                            if (bytes == 4) {
                                // A 24-bit source has no alpha of its own, so inside the picture
                                // it reads as 255.
                                const std::uint8_t alpha = depth == 32 ? want.alpha : 255;
                                expected.push_back(edges == EdgeRule::kZeros && outside ? 0
                                                                                        : alpha);
                            }
                            EXPECT_EQ(got, expected) << x << "," << y;
                        }
                        // The caller's padding is left alone.
                        EXPECT_EQ(memory[static_cast<std::size_t>(y * stride + stride - 1)], 7);
                    }
                }
            }
        }
    }
}

// Stored 24-bit bytes into memory: the shuffle gives what the portable loop gives, which is
// unpacking and packing, and writes nothing past the pixels.
TEST(PixelLayouts, StoredBytesGoToMemoryAsTheirPixelsWould) {
    // Counts 0 to 39 reach past the width of any vector shuffle and its tail.
    for (std::int32_t count = 0; count < 40; ++count) {
        SCOPED_TRACE(std::to_string(count) + " pixels");
        const auto n = static_cast<std::size_t>(count);
        // Sixteen spare bytes after the stored pixels, so reads past the last pixel stay in the
        // buffer.
        std::vector<std::uint8_t> stored(3 * n + 16);
        for (std::size_t i = 0; i < stored.size(); ++i) {
            // Bytes that differ from their neighbours and from count to count, so a byte taken
            // from the wrong place shows.
            stored[i] = static_cast<std::uint8_t>(i * 37 + n);
        }
        std::vector<Pixel> pixels(n + 1);  // never empty: the routines take real rows
        // The same stored bytes unpacked into pixels, for the packing path to compare against.
        UnpackBgr(stored.data(), count, pixels.data(), Alpha::kZero);
        for (const PixelLayout layout :
             {PixelLayout::kRgb, PixelLayout::kBgr, PixelLayout::kRgba, PixelLayout::kBgra}) {
            const auto size = static_cast<std::size_t>(BytesPerPixel(layout));
            // All three buffers start as copies filled with 0xEE, with 16 spare bytes, so a write
            // past the pixels shows in the comparison.
            std::vector<std::uint8_t> fast(size * n + 16, 0xEE), portable = fast, packed = fast;
            PackStoredBgr(stored.data(), count, layout, fast.data());
            portable::PackStoredBgr(stored.data(), count, layout, portable.data());
            PackLayout(pixels.data(), count, layout, false, packed.data());
            EXPECT_EQ(fast, portable);
            EXPECT_EQ(fast, packed);
        }
    }
}

// A cancel at any progress step: each destination is either as it was or complete, and
// exactly the complete ones are reported done.
TEST_F(RegionEngine, ACancelAtEveryStepLeavesEachFileAsItWasOrComplete) {
    const std::string source = Painted(24, 13, 5);
    std::vector<std::string> paths;
    RegionOptions options;
    // A run with no progress callback gives the complete files every cancelled run is compared
    // with.
    CutToFiles(source, options, paths);
    std::vector<Bytes> complete;
    for (const std::string& path : paths) {
        complete.push_back(ReadBytes(path));
    }
    struct Counter {
        int calls = 0;
        int stopAt = -1;
    } counter;
    options.context = &counter;
    // The callback returns false at call `stopAt` to cancel; -1 never matches, so the counting run
    // below goes to the end.
    options.progress = [](void* context, std::int64_t, std::int64_t) {
        auto* c = static_cast<Counter*>(context);
        return c->calls++ != c->stopAt;
    };
    // This run counts the progress steps a whole pass takes.
    CutToFiles(source, options, paths);
    const int steps = counter.calls;
    ASSERT_GT(steps, 1);
    const Bytes old = {'o', 'l', 'd'};
    for (int stop = 0; stop < steps; ++stop) {
        SCOPED_TRACE("cancelled at step " + std::to_string(stop));
        for (const std::string& path : paths) {
            // Each destination holds three known bytes before the cancelled run, so a partly
            // written file or an untouched one can be told apart.
            WriteBytes(path, old);
        }
        // A fresh counter that cancels at step `stop`.
        counter = Counter{0, stop};
        const std::vector<RegionOutcome> outcomes = CutToFiles(source, options, paths);
        int done = 0;
        for (std::size_t i = 0; i < paths.size(); ++i) {
            const Bytes now = ReadBytes(paths[i]);
            const bool finished = outcomes[i].status == RegionStatus::kDone;
            done += finished ? 1 : 0;
            // A finished file holds the complete bytes and any other the old ones, never part of a
            // file.
            EXPECT_EQ(now, finished ? complete[i] : old) << i;
            if (!finished) {
                EXPECT_EQ(outcomes[i].status, RegionStatus::kCancelled) << i;
            }
        }
        // A cancel after the last row finds every file finished.
        if (stop < steps - 1) {
            // Before the last step, at least one file is still unfinished.
            EXPECT_LT(done, static_cast<int>(paths.size()));
        }
    }
}

// Requests the engine does not serve, each with its reason; the others are served.
TEST_F(RegionEngine, LimitsRefusalsAndAnUnreadableSourceSayWhy) {
    const std::string source = Painted(24, 13, 5);
    std::vector<std::string> paths;
    RegionOptions options;
    // 4 x 3 = 12 and two of 6 x 4 = 24 make 60, so the limit counts pixels across the requests:
    // the first three fit and the 20 x 9 one does not.
    options.maxPixels = 12 + 24 + 24;  // the first three fit
    std::vector<RegionOutcome> outcomes = CutToFiles(source, options, paths);
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        EXPECT_EQ(outcomes[i].status, i < 3 ? RegionStatus::kDone : RegionStatus::kOverLimit) << i;
        // A refused request leaves its file uncreated.
        EXPECT_EQ(std::filesystem::exists(paths[i]), i < 3) << i;
    }

    RegionRequest requests[3];
    requests[0].width = 0;  // below 1 x 1
    requests[0].height = 2;
    requests[0].path = paths[0].c_str();
    requests[1].width = requests[1].height = 2;
    requests[1].edges = EdgeRule::kZeros;  // zeros have no place in a file
    requests[1].path = paths[1].c_str();
    std::uint8_t memory[8];
    requests[2].width = requests[2].height = 2;
    requests[2].pixels = memory;
    // A stride of four bytes, short of the eight that two pixels take in the default layout.
    requests[2].stride = 4;  // too short for two pixels of four bytes
    RegionOutcome refused[3];
    // The call returns false when any request is refused.
    EXPECT_FALSE(CutRegions(source.c_str(), requests, refused, 3, RegionOptions{}));
    for (const RegionOutcome& outcome : refused) {
        EXPECT_EQ(outcome.status, RegionStatus::kInvalid);
    }

    // An 8-bit run-length picture stored top-down (a negative height) with a single row.
    BmpLayout runLength;
    runLength.depth = 8;
    runLength.compression = 1;
    runLength.height = -1;
    runLength.rows = {{0, 1}};
    WriteBytes(source, BuildBmp(runLength));
    RegionRequest request;
    request.width = request.height = 1;
    // paths[3] is free, since the limit above refused its request and left no file.
    request.path = paths[3].c_str();
    RegionOutcome outcome;
    EXPECT_FALSE(CutRegions(source.c_str(), &request, &outcome, 1, RegionOptions{}));
    EXPECT_EQ(outcome.status, RegionStatus::kSourceRefused);
    EXPECT_EQ(outcome.problem, HeaderProblem::kTopDownRle);
}

// More files than the process may hold open are served in further passes.
TEST_F(RegionEngine, MoreFilesThanDescriptorsAreServedInPasses) {
    const std::string source = Painted(24, 40, 30);
    struct rlimit before;
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
    struct rlimit low = before;
    // A low limit on open descriptors, so the 120 files cannot all be open in one pass.
    low.rlim_cur = 80;  // 48 files a pass
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    // 120 tiles of 4 x 3 in a grid ten across; the first row of tiles starts at -3, above the
    // picture, and the last at 30, below its 30 rows.
    std::vector<RegionRequest> requests(120);
    std::vector<std::string> paths(requests.size());
    for (std::size_t i = 0; i < requests.size(); ++i) {
        paths[i] = dir_.File("tile-" + std::to_string(i) + ".bmp");
        requests[i].width = 4;
        requests[i].height = 3;
        requests[i].left = static_cast<std::int32_t>(i % 10) * 4;
        requests[i].top = static_cast<std::int32_t>(i / 10) * 3 - 3;
        requests[i].path = paths[i].c_str();
    }
    std::vector<RegionOutcome> outcomes(requests.size());
    const bool all = CutRegions(source.c_str(), requests.data(), outcomes.data(), requests.size(),
                                RegionOptions{});
    ::setrlimit(RLIMIT_NOFILE, &before);
    EXPECT_TRUE(all);
    const std::string expected = dir_.File("expected.bmp");
    for (std::size_t i = 0; i < requests.size(); ++i) {
        // Each tile is matched against a single full-reading crop of its rectangle.
        ReferenceCrop(source.c_str(), expected.c_str(), 4, 3, requests[i].left, requests[i].top,
                      Reading::kFull);
        EXPECT_EQ(ReadBytes(paths[i]), ReadBytes(expected)) << i;
    }
}

}  // namespace
}  // namespace zoro
