// Rows read on a second thread: every source gives the pass what reading in turn gives it,
// for requests with rows between them that nobody wants; a cancel at any row and a request
// that fails at its first row stop or leave the reader without a hang or a lost row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/bitmap_image.h"
#include "regions/region_engine.h"
#include "support/region_sources.h"
#include "support/temp_dir.h"

namespace zoro {
namespace {

// Rectangles of a picture about 13 x 5 with rows between them, reduced and not.
constexpr Rectangle kApart[] = {{5, 1, 2, 4}, {13, 2, 0, 0}, {3, 1, 11, 2}, {20, 9, -4, -2}};

struct Served {
    std::vector<RegionOutcome> outcomes;
    std::vector<std::vector<std::uint8_t>> memory;
};

// Rectangles of a picture 13 x 300 that leave rows between them.
constexpr Rectangle kTallApart[] = {{13, 100, 0, 200}, {5, 60, 2, 20}};

template <std::size_t kCount>
Served Serve(const std::string& source, ReadAhead readAhead, const Rectangle (&rectangles)[kCount],
             bool (*progress)(void*, std::int64_t, std::int64_t) = nullptr,
             void* context = nullptr) {
    Served served;
    std::vector<RegionRequest> requests;
    for (const Rectangle& r : rectangles) {
        for (const std::int32_t factor : {1, 2}) {
            RegionRequest request;
            request.width = r.width;
            request.height = r.height;
            request.left = r.left;
            request.top = r.top;
            request.edges = EdgeRule::kZeros;
            request.layout = PixelLayout::kRgba;
            request.stride = 4 * std::int64_t{r.width};
            request.reduction.factor = factor;
            requests.push_back(request);
            served.memory.emplace_back(static_cast<std::size_t>(request.stride * r.height), 0);
        }
    }
    for (std::size_t i = 0; i < requests.size(); ++i) {
        requests[i].pixels = served.memory[i].data();
    }
    served.outcomes.resize(requests.size());
    RegionOptions options;
    options.reading = Reading::kFull;
    options.readAhead = readAhead;
    options.progress = progress;
    options.context = context;
    CutRegions(source.c_str(), requests.data(), served.outcomes.data(), requests.size(), options);
    return served;
}

TEST(ReadAhead, EverySourceGivesWhatReadingInTurnGives) {
    TempDir dir;
    const std::string source = dir.File("source.bmp");
    for (const NamedSource& s : Sources(dir)) {
        SCOPED_TRACE(s.name);
        WriteBytes(source, s.bytes);
        const Served inTurn = Serve(source, ReadAhead::kNever, kApart);
        const Served ahead = Serve(source, ReadAhead::kAlways, kApart);
        for (std::size_t i = 0; i < inTurn.outcomes.size(); ++i) {
            EXPECT_EQ(ahead.outcomes[i].status, inTurn.outcomes[i].status) << i;
            EXPECT_EQ(ahead.outcomes[i].cut, inTurn.outcomes[i].cut) << i;
            EXPECT_EQ(ahead.memory[i], inTurn.memory[i]) << i;
        }
    }
}

struct StopAfter {
    std::int64_t rows;
    std::int64_t seen = 0;
};

bool CountRows(void* context, std::int64_t, std::int64_t) {
    auto* stop = static_cast<StopAfter*>(context);
    return ++stop->seen < stop->rows;
}

TEST(ReadAhead, ACancelAtAnyRowStopsTheReader) {
    TempDir dir;
    BitmapImage picture;
    Paint(picture, 24, 13, 300);
    const std::string source = dir.File("tall.bmp");
    ASSERT_TRUE(picture.SaveToFile(source.c_str()));
    for (const std::int64_t rows : {1, 2, 7, 8, 9, 40, 159, 160}) {
        StopAfter stop{rows};
        const Served served = Serve(source, ReadAhead::kAlways, kTallApart, CountRows, &stop);
        EXPECT_EQ(stop.seen, rows);  // 160 rows are wanted
        for (const RegionOutcome& outcome : served.outcomes) {
            EXPECT_NE(outcome.status, RegionStatus::kPending);
        }
    }
}

// A file that cannot be made fails at its first row; the rows only it wanted are read and
// dropped, and the request below it is served.
TEST(ReadAhead, RowsNobodyTakesAnyLongerAreDropped) {
    TempDir dir;
    BitmapImage picture;
    Paint(picture, 24, 13, 300);
    const std::string source = dir.File("tall.bmp");
    ASSERT_TRUE(picture.SaveToFile(source.c_str()));
    const std::string nowhere = dir.File("no/such/folder.bmp");
    RegionRequest requests[2];
    requests[0].width = 13;
    requests[0].height = 200;
    requests[0].top = 100;
    requests[0].path = nowhere.c_str();
    std::vector<std::uint8_t> memory(4 * 13 * 50);
    requests[1].width = 13;
    requests[1].height = 50;
    requests[1].pixels = memory.data();
    requests[1].stride = 4 * 13;
    RegionOutcome outcomes[2];
    RegionOptions options;
    options.readAhead = ReadAhead::kAlways;
    CutRegions(source.c_str(), requests, outcomes, 2, options);
    EXPECT_EQ(outcomes[0].status, RegionStatus::kFailed);
    ASSERT_EQ(outcomes[1].status, RegionStatus::kDone);
    const Pixel corner = picture.PixelAt(12, 49);
    EXPECT_EQ(memory[4 * (13 * 49 + 12) + 2], corner.red);
}

}  // namespace
}  // namespace zoro
