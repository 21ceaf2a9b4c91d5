// Drives the pyramid's pass against the picture reduced 2 x 2 level after level. Input: the
// reading and the layout (one byte), the tile size and the overlap (one byte each), then the
// source file. Every tile the pass hands out must be its level's pixels, padded with the
// background in Google's layout, and every tile of every level the layout writes must come.
#include <cstdint>
#include <vector>

#include "bmp/source_judgement.h"
#include "fuzz/fuzz_support.h"
#include "image/bitmap_image.h"
#include "pyramids/pyramid_plan.h"
#include "support/reference_reduction.h"

namespace {

using namespace zoro;

// Tile writer that compares each tile the plan hands it with the reference level it belongs to,
// and counts the tiles; it always answers true, so the plan is never asked to stop.
class Checked final : public TileWriter {
  public:
    // Keeps a reference to the levels, so the vector must outlive the writer, as it does in the
    // caller.
    Checked(const PyramidShape& shape, const std::vector<ReferencePicture>& levels)
        : shape_(shape), levels_(levels) {}

    bool Write(const TileView& tile) noexcept override {
        // The levels are stored smallest first, with the 1 x 1 picture at index 0, and the tile's
        // level number is used as the index as it stands.
        const ReferencePicture& want = levels_[static_cast<std::size_t>(tile.level)];
        // TileOf gives the rectangle this column and row should cover at this level's size; the
        // tile must report exactly that rectangle.
        const TileRect expected = TileOf(shape_, {want.width, want.height}, tile.column, tile.row);
        ZORO_FUZZ_CHECK(tile.rect.left == expected.left && tile.rect.top == expected.top &&
                        tile.rect.width == expected.width && tile.rect.height == expected.height);
        // A tile can be wider than the rectangle it covers (tile.width against tile.rect.width),
        // so the buffer takes the full tile width and TileRow fills it one row at a time.
        std::vector<Pixel> row(static_cast<std::size_t>(tile.width));
        for (std::int32_t j = 0; j < tile.height; ++j) {
            TileRow(tile, j, row.data());
            for (std::int32_t x = 0; x < tile.width; ++x) {
                const std::int32_t px = tile.rect.left + x, py = tile.rect.top + j;
                // A pixel is picture only when it lies inside both the level and the covered
                // rectangle; anything else in the tile must be the tile's background.
                const bool inside = px < want.width && py < want.height && x < tile.rect.width &&
                                    j < tile.rect.height;
                Pixel expectedPixel =
                    inside ? want.pixels[static_cast<std::size_t>(py * want.width + px)]
                           : tile.background;
                Pixel got = row[static_cast<std::size_t>(x)];
                // Alpha is cleared on both sides, so only blue, green and red are compared.
                expectedPixel.alpha = got.alpha = 0;
                ZORO_FUZZ_CHECK(got == expectedPixel);
            }
        }
        ++tiles_;
        return true;
    }

    std::int64_t Tiles() const { return tiles_; }

  private:
    PyramidShape shape_;
    const std::vector<ReferencePicture>& levels_;
    std::int64_t tiles_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzz::ScratchFile source("pyramid-source.bmp");
    fuzz::Parameters parameters(data, size);
    // Bit 0 of the first byte picks the reading and bit 1 the layout, so 3 means the contract
    // reading in Google's layout.
    const std::uint32_t kind = parameters.Take(1);
    const Reading reading = kind % 2 == 0 ? Reading::kFull : Reading::kContract;
    const bool google = (kind & 2) != 0;
    const auto tileSize = static_cast<std::int32_t>(parameters.Take(1) % 16) + 1;
    // The overlap stays below the tile size, so a byte of 13 with tile size 5 gives 3; Google's
    // layout takes no overlap byte, so its source starts one byte sooner.
    const auto overlap =
        google
            ? 0
            : static_cast<std::int32_t>(parameters.Take(1) % static_cast<std::uint32_t>(tileSize));
    if (fuzz::DeclaresMoreThan(parameters.Rest(), parameters.RestSize(), 1 << 12)) {
        return 0;
    }
    source.Write(parameters.Rest(), parameters.RestSize());
    JudgedSource judged(source.Path(), reading);
    BitmapImage image;
    if (!judged.Readable() || !image.LoadFromFile(source.Path(), reading)) {
        return 0;
    }
    // The full-size reference copies the image with repeated edges and no alpha; each pass of the
    // loop reduces the smallest level by 2 and puts the result in front, ending at 1 x 1.
    std::vector<ReferencePicture> levels = {
        ReferenceRectangle(image, image.Width(), image.Height(), 0, 0, EdgeRule::kRepeat, false)};
    while (levels.front().width > 1 || levels.front().height > 1) {
        levels.insert(levels.begin(), ReferenceReduction(levels.front(), 2));
    }
    const PyramidShape shape{image.Width(), image.Height(), tileSize, overlap,
                             google ? PyramidLayout::kGoogle : PyramidLayout::kDeepZoom};
    Checked checked(shape, levels);
    // The plan is given white as its background, and the writer takes the padding colour from each
    // tile.
    PyramidPlan plan(shape, false, kWhite, checked);
    ZORO_FUZZ_CHECK(plan.Allocate());
    RowConsumer* consumers[] = {&plan};
    // The plan is the pass's only consumer; the pass must read the whole source, and the plan must
    // then report itself done.
    ZORO_FUZZ_CHECK(RunRowPass(&judged, consumers, 1, {}) == PassEnd::kDone);
    ZORO_FUZZ_CHECK(plan.Done());
    std::int64_t tiles = 0;
    // The expected count adds up, over the levels the layout writes, the tiles across times the
    // tiles down at each level's size.
    for (std::int32_t level = FirstLevel(shape); level <= DeepestLevel(shape); ++level) {
        const LevelSize levelSize = SizeOfLevel(shape, level);
        tiles += std::int64_t{TilesAlong(levelSize.width, tileSize)} *
                 TilesAlong(levelSize.height, tileSize);
    }
    // Along with the check on each tile, the count must equal what the layout's levels hold.
    ZORO_FUZZ_CHECK(checked.Tiles() == tiles);
    return 0;
}
