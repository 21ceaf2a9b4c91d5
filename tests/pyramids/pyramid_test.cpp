// Pyramids: levels and tile grids by their rules; every level's tiles put back together are
// the picture reduced 2 x 2 level after level; a cancel at any row leaves only whole tiles
// and no description; the tree is the one vips dzsave makes for the same picture.
#include "pyramids/pyramid.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "image/bitmap_image.h"
#include "support/bmp_bytes.h"
#include "support/reference_reduction.h"
#include "support/temp_dir.h"
#include "support/test_images.h"

namespace zoro {
namespace {

namespace fs = std::filesystem;

// Every pair of a value of `values` and a count of tile threads.
template <typename Value, std::size_t kCount>
std::vector<std::pair<Value, std::int32_t>> Product(const Value (&values)[kCount],
                                                    std::initializer_list<std::int32_t> threads) {
    // Pairs come out value by value, each value with every count in the given order, so {a, b}
    // with {0, 2} gives (a, 0), (a, 2), (b, 0), (b, 2).
    std::vector<std::pair<Value, std::int32_t>> pairs;
    for (const Value& value : values) {
        for (const std::int32_t count : threads) {
            pairs.emplace_back(value, count);
        }
    }
    return pairs;
}

// Expected level sizes halve, rounding up, from the deepest level, which is the full picture: 13
// wide goes 13, 7, 4, 2, 1, so 13 x 5 has its deepest level at 4 and level 3 is 7 x 3.
TEST(PyramidLayout, LevelsAndTilesFollowTheirRules) {
    struct Case {
        PyramidShape shape;
        std::int32_t deepest;
        std::int32_t level;
        LevelSize size;
        std::int32_t columns, rows;
    };
    // Each case is a shape {width, height, tile size, overlap}, its deepest level, one level, that
    // level's size and its tile columns and rows; 9 tall goes 9, 5, 3, 2, 1, so level 2 of 1 x 9
    // is 3 tall and fits in one tile of 4, and 8192 in tiles of 254 needs 33 columns because 32
    // cover only 8128.
    const Case cases[] = {
        {{1, 1, 254, 1}, 0, 0, {1, 1}, 1, 1},
        {{2, 1, 254, 1}, 1, 0, {1, 1}, 1, 1},
        {{1, 9, 4, 1}, 4, 4, {1, 9}, 1, 3},
        {{1, 9, 4, 1}, 4, 2, {1, 3}, 1, 1},
        {{13, 5, 4, 1}, 4, 4, {13, 5}, 4, 2},
        {{13, 5, 4, 1}, 4, 3, {7, 3}, 2, 1},
        {{8000, 6000, 254, 1}, 13, 13, {8000, 6000}, 32, 24},
        {{8000, 6000, 254, 1}, 13, 12, {4000, 3000}, 16, 12},
        {{8000, 6000, 254, 1}, 13, 1, {2, 2}, 1, 1},
        {{8000, 6000, 254, 1}, 13, 0, {1, 1}, 1, 1},
        {{8192, 1, 254, 1}, 13, 13, {8192, 1}, 33, 1},
        {{8193, 3, 254, 1}, 14, 1, {2, 1}, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.shape.width) + "x" + std::to_string(c.shape.height) +
                     " level " + std::to_string(c.level));
        // A 1 x 1 picture has only level 0, while a 2 x 1 picture needs level 1 for its full size
        // and level 0 for 1 x 1.
        EXPECT_EQ(DeepestLevel(c.shape), c.deepest);
        const LevelSize size = SizeOfLevel(c.shape, c.level);
        EXPECT_EQ(size.width, c.size.width);
        EXPECT_EQ(size.height, c.size.height);
        // Columns and rows count tiles of tileSize alone, with no overlap, so 13 in tiles of 4 is
        // 4 columns and the last one is 1 wide.
        EXPECT_EQ(TilesAlong(size.width, c.shape.tileSize), c.columns);
        EXPECT_EQ(TilesAlong(size.height, c.shape.tileSize), c.rows);
    }
    // 13 x 5 in tiles of 4 with an overlap of 1: widened on the sides with a neighbour.
    const PyramidShape shape{13, 5, 4, 1};
    // Rectangles are left, top, width, height: tile 1 starts at 4 - 1 = 3 and is 1 + 4 + 1 = 6
    // wide, the last column starts at 12 - 1 = 11 and is cut to 13 - 11 = 2, and row 1 starts at 4
    // - 1 = 3 with 5 - 3 = 2 rows left.
    const struct {
        std::int32_t column, row;
        TileRect rect;
    } tiles[] = {
        {0, 0, {0, 0, 5, 5}}, {1, 0, {3, 0, 6, 5}}, {3, 0, {11, 0, 2, 5}}, {2, 1, {7, 3, 6, 2}}};
    for (const auto& t : tiles) {
        const TileRect rect = TileOf(shape, {13, 5}, t.column, t.row);
        EXPECT_EQ(rect.left, t.rect.left);
        EXPECT_EQ(rect.top, t.rect.top);
        EXPECT_EQ(rect.width, t.rect.width);
        EXPECT_EQ(rect.height, t.rect.height);
    }
    // Deep zoom names are the level, then column_row, then the suffix.
    EXPECT_EQ(TileName(shape, 12, 3, 7, "bmp"), "12/3_7.bmp");
    // 1000 x 700 in Google's tiles of 256: z = 0 is 250 x 175, the deepest level's z is 2.
    const PyramidShape google{1000, 700, 256, 0, PyramidLayout::kGoogle};
    // 1000 halves to 500 and then 250, and 700 to 350 and then 175, so two levels above the
    // deepest the whole picture fits in one tile of 256.
    EXPECT_EQ(FirstLevel(google), DeepestLevel(google) - 2);
    // Google names are z, then the row, then the column: column 3, row 1 at z 2 is 2/1/3.
    EXPECT_EQ(TileName(google, DeepestLevel(google), 3, 1, "png"), "2/1/3.png");
}

// Each test gets its own temporary folder, and every picture and pyramid is written inside it.
class PyramidTest : public ::testing::Test {
  protected:
    // A picture of random pixels at `depth`.
    std::string Noisy(std::int32_t depth, std::int32_t width, std::int32_t height) {
        BitmapImage image;
        PaintNoisy(image, depth, width, height);
        // Every call writes to the same source.bmp, so a later call replaces the picture that an
        // earlier call returned.
        const std::string path = dir_.File("source.bmp");
        EXPECT_TRUE(image.SaveToFile(path.c_str()));
        return path;
    }

    // Every level of the picture at `source`, reduced 2 x 2 from the one below, deepest last.
    static std::vector<ReferencePicture> ChainedLevels(const std::string& source, bool alpha) {
        // The picture is read back from its file, so the reference starts from the same pixels
        // that the pyramid's source reads.
        BitmapImage image;
        EXPECT_TRUE(image.LoadFromFile(source.c_str(), Reading::kFull));
        // The deepest level is the whole picture at offset 0, 0, with edges repeated and alpha
        // kept only when asked.
        std::vector<ReferencePicture> levels = {ReferenceRectangle(
            image, image.Width(), image.Height(), 0, 0, EdgeRule::kRepeat, alpha)};
        // Each pass reduces the smallest level so far and puts the result first, so levels[k] ends
        // up as level k: 37 x 23 is expected to give seven levels, from 37 x 23 up to a levels[0]
        // of 1 x 1, and ExpectTiles checks each against SizeOfLevel.
        while (levels.front().width > 1 || levels.front().height > 1) {
            levels.insert(levels.begin(), ReferenceReduction(levels.front(), 2));
        }
        return levels;
    }

    // Each tile file under `out`_files that exists is whole and holds its level's pixels;
    // returns how many there are.
    static std::int64_t ExpectTiles(const std::string& out, const PyramidShape& shape,
                                    const std::vector<ReferencePicture>& levels, bool alpha) {
        std::int64_t found = 0;
        // Levels are walked from 0, so the reference list must hold one entry per level, with the
        // index equal to the level.
        for (std::int32_t level = 0; level <= DeepestLevel(shape); ++level) {
            const LevelSize size = SizeOfLevel(shape, level);
            const ReferencePicture& want = levels[static_cast<std::size_t>(level)];
            EXPECT_EQ(want.width, size.width);
            EXPECT_EQ(want.height, size.height);
            for (std::int32_t row = 0; row < TilesAlong(size.height, shape.tileSize); ++row) {
                for (std::int32_t column = 0; column < TilesAlong(size.width, shape.tileSize);
                     ++column) {
                    const std::string path =
                        out + "_files/" + TileName(shape, level, column, row, "bmp");
                    // A missing tile is skipped rather than failed, so a cancelled run can be
                    // checked; the caller compares the returned count with the count it expects.
                    if (!fs::exists(path)) {
                        continue;
                    }
                    ++found;
                    const TileRect rect = TileOf(shape, size, column, row);
                    BitmapImage tile;
                    EXPECT_TRUE(tile.LoadFromFile(path.c_str(), Reading::kFull)) << path;
                    // Tiles have 32 bits only when alpha is kept, and 24 otherwise, whatever the
                    // source's depth.
                    EXPECT_EQ(tile.Depth(), alpha ? 32 : 24);
                    EXPECT_EQ(tile.Width(), rect.width) << path;
                    EXPECT_EQ(tile.Height(), rect.height) << path;
                    for (std::int32_t y = 0; y < tile.Height(); ++y) {
                        for (std::int32_t x = 0; x < tile.Width(); ++x) {
                            // Tile pixel (x, y) is the level's pixel shifted by the tile's left
                            // and top, overlap included; for tile (1, 0) of 13 x 5 in tiles of 4,
                            // x = 0 reads level column 3.
                            Pixel expected = want.pixels[static_cast<std::size_t>(
                                (rect.top + y) * want.width + rect.left + x)];
                            Pixel got = tile.PixelAt(x, y);
                            // Without alpha, both alphas are zeroed, so only the colour channels
                            // are compared.
                            if (!alpha) {
                                expected.alpha = got.alpha = 0;
                            }
                            EXPECT_EQ(got, expected) << path << " at " << x << "," << y;
                        }
                    }
                }
            }
        }
        return found;
    }

    // Sums columns times rows over every level, in 64 bits so that the product of two 32-bit
    // counts fits.
    static std::int64_t AllTiles(const PyramidShape& shape) {
        std::int64_t tiles = 0;
        for (std::int32_t level = 0; level <= DeepestLevel(shape); ++level) {
            const LevelSize size = SizeOfLevel(shape, level);
            tiles += std::int64_t{TilesAlong(size.width, shape.tileSize)} *
                     TilesAlong(size.height, shape.tileSize);
        }
        return tiles;
    }

    TempDir dir_;
};

TEST_F(PyramidTest, EveryLevelPutTogetherIsTheLevelBelowReduced) {
    struct Case {
        std::int32_t depth, width, height, tileSize, overlap;
        bool alpha;
    };
    // The cases cover overlaps from 0 to 3, tiles both smaller and larger than the picture, a 1 x
    // 1 picture and pictures one pixel thin, an 8-bit source made into 24-bit tiles, and a 32-bit
    // source with and without alpha.
    const Case cases[] = {
        {24, 37, 23, 8, 1, false}, {24, 37, 23, 5, 0, false}, {32, 37, 23, 4, 2, true},
        {8, 37, 23, 8, 1, false},  {24, 1, 1, 254, 1, false}, {24, 1, 9, 2, 1, false},
        {24, 9, 1, 3, 0, false},   {32, 16, 16, 8, 1, false}, {24, 70, 600, 64, 3, false},
    };
    // Each case runs with 0 and with 2 tile threads, which gives 18 runs.
    for (const auto& [c, threads] : Product(cases, {0, 2})) {
        SCOPED_TRACE(std::to_string(c.depth) + " bits, " + std::to_string(c.width) + "x" +
                     std::to_string(c.height) + " in tiles of " + std::to_string(c.tileSize) +
                     " overlapping " + std::to_string(c.overlap) + ", " + std::to_string(threads) +
                     " tile threads");
        const std::string source = Noisy(c.depth, c.width, c.height);
        const std::string out = dir_.File("pyramid");
        // ExpectTiles would count tiles left by an earlier case, and a leftover tile with the same
        // name but another size would fail, so the tree is cleared first.
        fs::remove_all(out + "_files");
        JudgedSource judged(source.c_str(), Reading::kFull);
        PyramidOptions options;
        options.tileSize = c.tileSize;
        options.overlap = c.overlap;
        options.alpha = c.alpha;
        options.tileThreads = threads;
        const PyramidOutcome made = MakePyramid(judged, out, options);
        ASSERT_EQ(made.status, PyramidStatus::kDone);
        const PyramidShape shape{c.width, c.height, c.tileSize, c.overlap};
        EXPECT_EQ(made.levels, DeepestLevel(shape) + 1);
        EXPECT_EQ(made.tiles, AllTiles(shape));
        // Alpha is kept only when it is asked for and the source has 32 bits; the 32-bit case
        // without alpha is compared on colour only.
        const bool alpha = c.alpha && c.depth == 32;
        // Every tile of every level must exist, so the count found must equal the full count.
        EXPECT_EQ(ExpectTiles(out, shape, ChainedLevels(source, alpha), alpha), AllTiles(shape));
        const Bytes dzi = ReadBytes(out + ".dzi");
        const std::string text(dzi.begin(), dzi.end());
        // The description is checked only by searching its text for the tile size and the
        // picture's full width and height.
        EXPECT_NE(text.find("TileSize=\"" + std::to_string(c.tileSize) + "\""), std::string::npos);
        EXPECT_NE(text.find("Width=\"" + std::to_string(c.width) + "\" Height=\"" +
                            std::to_string(c.height) + "\""),
                  std::string::npos)
            << text;
    }
}

// Progress context: at is the call on which to start cancelling, and seen counts the calls so far.
struct Cancel {
    std::int64_t at;
    std::int64_t seen = 0;
};

// Counts each progress call and returns false, which asks for a cancel, from call number at
// onward; with at = 1 the first call cancels. The two progress numbers are ignored.
bool CancelAt(void* context, std::int64_t, std::int64_t) {
    auto* cancel = static_cast<Cancel*>(context);
    return ++cancel->seen < cancel->at;
}

TEST_F(PyramidTest, ACancelAtAnyRowLeavesOnlyWholeTilesAndNoDescription) {
    const std::string source = Noisy(24, 37, 23);
    const PyramidShape shape{37, 23, 8, 1};
    const std::vector<ReferencePicture> levels = ChainedLevels(source, false);
    const std::string out = dir_.File("pyramid");
    // The 23rd row is the last: a cancel there leaves every tile but no description.
    std::int64_t steps[24];
    // The steps are 1 to 24; the test expects a cancel at steps 1 to 23 and a finished pyramid at
    // 24.
    std::iota(std::begin(steps), std::end(steps), 1);
    // Each step runs with 0 and with 2 tile threads.
    for (const auto& [at, threads] : Product(steps, {0, 2})) {
        SCOPED_TRACE("cancel at " + std::to_string(at) + ", " + std::to_string(threads) +
                     " tile threads");
        // Tiles from the previous run are removed, so the count and the file walk see only this
        // run's tiles.
        fs::remove_all(out + "_files");
        JudgedSource judged(source.c_str(), Reading::kFull);
        PyramidOptions options;
        options.tileSize = 8;
        options.tileThreads = threads;
        Cancel cancel{at};
        options.progress = {CancelAt, &cancel};
        const PyramidOutcome made = MakePyramid(judged, out, options);
        // The test expects no 24th call, so at = 24 is the only run that finishes and writes the
        // description.
        EXPECT_EQ(made.status, at <= 23 ? PyramidStatus::kCancelled : PyramidStatus::kDone);
        EXPECT_EQ(fs::exists(out + ".dzi"), at == 24);
        // The description is removed so that a finished run's file does not show up in the next
        // run's existence check.
        fs::remove(out + ".dzi");
        // Every tile the run reports must be on disk, whole and with the right pixels, and there
        // must be no others.
        EXPECT_EQ(ExpectTiles(out, shape, levels, false), made.tiles);
        std::int64_t files = 0;
        for (const auto& entry : fs::recursive_directory_iterator(out + "_files")) {
            files += entry.is_regular_file() ? 1 : 0;
        }
        EXPECT_EQ(files, made.tiles);  // nothing else, no temporaries
    }
}

TEST_F(PyramidTest, ShapesThatCannotBeTiledAndFoldersThatCannotBeMadeAreRefused) {
    const std::string source = Noisy(24, 13, 5);
    JudgedSource judged(source.c_str(), Reading::kFull);
    for (const auto& [tileSize, overlap] :
         std::vector<std::pair<std::int32_t, std::int32_t>>{{0, 0}, {4, 4}, {4, -1}}) {
        PyramidOptions options;
        options.tileSize = tileSize;
        options.overlap = overlap;
        // A zero tile size, an overlap equal to the tile size and a negative overlap each give
        // kInvalid; the later calls' defaults pass this check and fail only at writing.
        EXPECT_EQ(MakePyramid(judged, dir_.File("p"), options).status, PyramidStatus::kInvalid);
    }
    // A plain file named file stands where a folder is needed, so file/p_files cannot be created.
    WriteBytes(dir_.File("file"), {1});
    const PyramidOutcome made = MakePyramid(judged, dir_.File("file/p"), PyramidOptions{});
    EXPECT_EQ(made.status, PyramidStatus::kFailed);
    // The outcome's path names the folder that could not be made.
    EXPECT_NE(made.path.find("file/p_files"), std::string::npos) << made.path;
    // A source that does not exist gets its own status, distinct from a failed write.
    JudgedSource missing(dir_.File("missing.bmp").c_str(), Reading::kFull);
    EXPECT_EQ(MakePyramid(missing, dir_.File("q"), PyramidOptions{}).status,
              PyramidStatus::kSourceRefused);
}

// The names, levels and tile sizes of vips dzsave's tree for the same picture and options.
TEST_F(PyramidTest, TheTreeIsTheOneVipsDzsaveMakes) {
    // The comparison needs the vips command; a nonzero status from the shell means it did not run,
    // and the test is skipped.
    if (std::system("vips --version >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "vips (libvips-tools) is not installed";
    }
    for (const auto& [width, height, tileSize, overlap] :
         std::vector<std::tuple<int, int, int, int>>{
             {37, 23, 8, 1}, {300, 41, 254, 1}, {64, 64, 16, 0}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        const std::string source = Noisy(24, width, height);
        // Our tree and the vips tree use separate names in the same folder, and both are cleared
        // because every loop pass reuses them.
        const std::string ours = dir_.File("ours"), theirs = dir_.File("theirs");
        fs::remove_all(ours + "_files");
        fs::remove_all(theirs + "_files");
        JudgedSource judged(source.c_str(), Reading::kFull);
        PyramidOptions options;
        options.tileSize = tileSize;
        options.overlap = overlap;
        ASSERT_EQ(MakePyramid(judged, ours, options).status, PyramidStatus::kDone);
        // vips reads the BMP through ImageMagick; a PNG of it is the same picture.
        const std::string command = "vips dzsave '" + source + "' '" + theirs + "' --tile-size " +
                                    std::to_string(tileSize) + " --overlap " +
                                    std::to_string(overlap) + " --suffix .png >/dev/null 2>&1";
        // Only the names and sizes of the tiles are compared, not their pixels, so vips can write
        // PNG while ours are BMP.
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        std::set<std::string> ourNames, theirNames;
        for (const auto& entry : fs::recursive_directory_iterator(theirs + "_files")) {
            if (entry.is_regular_file() && entry.path().extension() == ".png") {
                const Bytes png = ReadBytes(entry.path().string());
                // Reads a big-endian 32-bit number at a byte offset; a PNG's header chunk holds
                // the width at byte 16 and the height at byte 20.
                const auto word = [&png](std::size_t at) {
                    return std::to_string(std::uint32_t{png[at]} << 24 |
                                          std::uint32_t{png[at + 1]} << 16 |
                                          std::uint32_t{png[at + 2]} << 8 | png[at + 3]);
                };
                // Each entry is the path under _files without its suffix, then WxH, so both trees
                // reduce to the same form whatever the file type.
                theirNames.insert(
                    fs::relative(entry.path(), theirs + "_files").replace_extension().string() +
                    " " + word(16) + "x" + word(20));
            }
        }
        for (const auto& entry : fs::recursive_directory_iterator(ours + "_files")) {
            if (entry.is_regular_file()) {
                BitmapImage tile;
                ASSERT_TRUE(tile.LoadFromFile(entry.path().string().c_str(), Reading::kFull));
                // Our tiles are BMP, so their size is read by loading them; dropping the suffix
                // lets the bmp and png names match.
                ourNames.insert(
                    fs::relative(entry.path(), ours + "_files").replace_extension().string() + " " +
                    std::to_string(tile.Width()) + "x" + std::to_string(tile.Height()));
            }
        }
        // Equal sets mean the same levels, the same tiles in each level and the same size for each
        // tile, overlap included.
        EXPECT_EQ(ourNames, theirNames);
    }
}

// Google's tiles: full size, the picture's part of each its level's pixels and the rest the
// background; the names are vips dzsave --layout google's for the same picture.
TEST_F(PyramidTest, GoogleTilesArePaddedAndNamedAsVipsDoes) {
    // 150 x 70 in tiles of 32 passes through 150 x 70, 75 x 35, 38 x 18 and 19 x 9, where the
    // picture first fits one tile.
    const std::string source = Noisy(24, 150, 70);
    const std::string ours = dir_.File("google");
    JudgedSource judged(source.c_str(), Reading::kFull);
    PyramidOptions options;
    options.layout = PyramidLayout::kGoogle;
    options.tileSize = 32;
    options.overlap = 0;
    options.background = Pixel{10, 20, 30, 0};
    const PyramidOutcome made = MakePyramid(judged, ours, options);
    ASSERT_EQ(made.status, PyramidStatus::kDone);
    const PyramidShape shape{150, 70, 32, 0, PyramidLayout::kGoogle};
    EXPECT_EQ(made.levels, 4);  // 19 x 9 fits in a tile: z 0 to 3
    // The Google layout writes no deep zoom description.
    EXPECT_FALSE(fs::exists(ours + ".dzi"));
    const std::vector<ReferencePicture> levels = ChainedLevels(source, false);
    std::set<std::string> names;
    // Levels before FirstLevel are not checked; the reference list still holds them, so it is
    // indexed by the level directly.
    for (std::int32_t level = FirstLevel(shape); level <= DeepestLevel(shape); ++level) {
        const LevelSize size = SizeOfLevel(shape, level);
        const ReferencePicture& want = levels[static_cast<std::size_t>(level)];
        for (std::int32_t row = 0; row < TilesAlong(size.height, 32); ++row) {
            for (std::int32_t column = 0; column < TilesAlong(size.width, 32); ++column) {
                const std::string name = TileName(shape, level, column, row, "bmp");
                names.insert(fs::path(name).replace_extension().string());
                BitmapImage tile;
                // Google tiles sit directly under the output folder, not under an _files folder.
                ASSERT_TRUE(tile.LoadFromFile((ours + "/" + name).c_str(), Reading::kFull)) << name;
                // Every tile is the full 32 x 32, even at the right and bottom edges where the
                // level ends.
                ASSERT_EQ(tile.Width(), 32);
                ASSERT_EQ(tile.Height(), 32);
                for (std::int32_t y = 0; y < 32; ++y) {
                    for (std::int32_t x = 0; x < 32; ++x) {
                        // px and py are the pixel's place in the level, and past its width or
                        // height the tile must hold the background: at level 8, which is 150 wide,
                        // column 4 has 150 - 128 = 22 columns of picture.
                        const std::int32_t px = column * 32 + x, py = row * 32 + y;
                        Pixel expected =
                            px < size.width && py < size.height
                                ? want.pixels[static_cast<std::size_t>(py * size.width + px)]
                                : options.background;
                        Pixel got = tile.PixelAt(x, y);
                        // Alpha is left out of the comparison, so the background's alpha of 0
                        // plays no part.
                        expected.alpha = got.alpha = 0;
                        ASSERT_EQ(got, expected) << name << " at " << x << "," << y;
                    }
                }
            }
        }
    }
    // Our tiles have already been checked; only the name comparison with vips needs the command,
    // and a skip here still marks the whole test as skipped.
    if (std::system("vips --version >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "vips (libvips-tools) is not installed";
    }
    const std::string theirs = dir_.File("vips-google");
    const std::string command = "vips dzsave '" + source + "' '" + theirs +
                                "' --layout google --tile-size 32 --suffix .png >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::set<std::string> theirNames;
    // The walk covers folders as well as files, so only regular files are kept.
    for (const auto& entry : fs::recursive_directory_iterator(theirs)) {
        const fs::path relative = fs::relative(entry.path(), theirs);
        if (entry.is_regular_file() && relative.has_parent_path()) {  // not blank.png
            theirNames.insert(fs::path(relative).replace_extension().string());
        }
    }
    // Names only: our tree and the vips tree must list the same z/row/column tiles.
    EXPECT_EQ(names, theirNames);
}

}  // namespace
}  // namespace zoro
