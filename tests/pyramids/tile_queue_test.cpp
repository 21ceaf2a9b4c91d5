// Tiles written on other threads: each tile handed over arrives once with the pixels it had,
// although the pass overwrites them at once; a failure stops the queue; a finish that drops
// the queued tiles says whether every tile handed over was written.
#include "pyramids/tile_queue.h"

#include <gtest/gtest.h>

#include <map>
#include <tuple>
#include <vector>

namespace zoro {
namespace {

using TileKey = std::tuple<std::int32_t, std::int32_t, std::int32_t>;

// Keeps every tile's pixels; fails at the tile `failAt` in its order of arrival.
class RecordingWriter final : public TileWriter {
  public:
    explicit RecordingWriter(std::int64_t failAt = -1) : failAt_(failAt) {}

    bool Write(const TileView& tile) noexcept override {
        std::vector<Pixel> pixels(static_cast<std::size_t>(tile.width) *
                                  static_cast<std::size_t>(tile.height));
        for (std::int32_t j = 0; j < tile.height; ++j) {
            TileRow(tile, j, pixels.data() + static_cast<std::size_t>(j * tile.width));
        }
        Locked locked(signal_);
        if (arrived_++ == failAt_) {
            return false;
        }
        tiles_[{tile.level, tile.column, tile.row}].push_back(std::move(pixels));
        return true;
    }

    std::map<TileKey, std::vector<std::vector<Pixel>>> Tiles() {
        Locked locked(signal_);
        return tiles_;
    }

  private:
    Signal signal_;
    std::int64_t failAt_;
    std::int64_t arrived_ = 0;
    std::map<TileKey, std::vector<std::vector<Pixel>>> tiles_;
};

// The pixel of tile `n` at (x, y).
Pixel Painted(std::int32_t n, std::int32_t x, std::int32_t y) {
    return Pixel{static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(x),
                 static_cast<std::uint8_t>(y), 255};
}

// Hands `count` tiles of `side` x `side` (the odd ones a corner of it, padded) from one
// buffer it paints over for each; false once the queue refuses one.
bool HandOver(TileWriter& queue, std::int32_t count, std::int32_t side) {
    std::vector<Pixel> band(static_cast<std::size_t>(side * side));
    std::vector<const Pixel*> rows(static_cast<std::size_t>(side));
    for (std::int32_t n = 0; n < count; ++n) {
        const std::int32_t cut = n % 2 == 0 ? side : side / 2 + 1;
        for (std::int32_t y = 0; y < side; ++y) {
            for (std::int32_t x = 0; x < side; ++x) {
                band[static_cast<std::size_t>(y * side + x)] = Painted(n, x, y);
            }
            rows[static_cast<std::size_t>(y)] = band.data() + y * side;
        }
        const TileView tile{0, n, 0, TileRect{0, 0, cut, cut}, rows.data(), side, side, kWhite};
        if (!queue.Write(tile)) {
            return false;
        }
    }
    return true;
}

void ExpectWhole(const std::vector<Pixel>& pixels, std::int32_t n, std::int32_t side) {
    const std::int32_t cut = n % 2 == 0 ? side : side / 2 + 1;
    for (std::int32_t y = 0; y < side; ++y) {
        for (std::int32_t x = 0; x < side; ++x) {
            const Pixel want = x < cut && y < cut ? Painted(n, x, y) : kWhite;
            const Pixel got = pixels[static_cast<std::size_t>(y * side + x)];
            ASSERT_TRUE(got.blue == want.blue && got.green == want.green && got.red == want.red &&
                        got.alpha == want.alpha)
                << "tile " << n << " at " << x << ", " << y;
        }
    }
}

TEST(TileQueue, EveryTileArrivesOnceWithThePixelsItHad) {
    for (const std::int32_t threads : {1, 2, 3}) {
        SCOPED_TRACE(threads);
        constexpr std::int32_t kSide = 9;
        constexpr std::int32_t kCount = 200;
        RecordingWriter writer;
        TileQueue queue(writer, kSide, threads);
        ASSERT_TRUE(queue.Start());
        ASSERT_TRUE(HandOver(queue, kCount, kSide));
        ASSERT_TRUE(queue.Finish(true));
        const auto tiles = writer.Tiles();
        ASSERT_EQ(tiles.size(), std::size_t{kCount});
        for (const auto& [key, copies] : tiles) {
            ASSERT_EQ(copies.size(), 1u);
            ExpectWhole(copies[0], std::get<1>(key), kSide);
        }
    }
}

TEST(TileQueue, AFailureStopsTheTilesAfterIt) {
    RecordingWriter writer(/*failAt=*/5);
    TileQueue queue(writer, 4, 2);
    ASSERT_TRUE(queue.Start());
    // The failure reaches the caller at a later tile, or at the finish.
    const bool handed = HandOver(queue, 5000, 4);
    EXPECT_FALSE(queue.Finish(true));
    EXPECT_FALSE(handed);
    EXPECT_LT(writer.Tiles().size(), 5000u);
}

TEST(TileQueue, AFinishThatDropsSaysWhetherEveryTileWasWritten) {
    for (std::int32_t count = 0; count < 40; count += 3) {
        SCOPED_TRACE(count);
        RecordingWriter writer;
        TileQueue queue(writer, 16, 1);
        ASSERT_TRUE(queue.Start());
        ASSERT_TRUE(HandOver(queue, count, 16));
        const bool all = queue.Finish(false);
        const auto tiles = writer.Tiles();
        EXPECT_EQ(all, tiles.size() == static_cast<std::size_t>(count));
        for (const auto& [key, copies] : tiles) {
            ExpectWhole(copies[0], std::get<1>(key), 16);
        }
    }
}

}  // namespace
}  // namespace zoro
