#include "pyramids/pyramid.h"

#include <filesystem>
#include <new>
#include <system_error>

#include "bmp/bmp_writer.h"
#include "bmp/row_layouts.h"
#include "image/bitmap_format.h"
#include "pyramids/pyramid_plan.h"

namespace zoro {

namespace {

// Tiles as BMP files, each written whole through a stream that replaces its name on close.
class BmpTiles final : public TileWriter {
  public:
    BmpTiles(std::string folder, bool alpha)
        : folder_(std::move(folder)), depth_(alpha ? 32 : 24) {}

    bool Write(const TileView& tile) noexcept override {
        try {
            outcome_.path = folder_ + "/" + TileName(tile.level, tile.column, tile.row, "bmp");
        } catch (const std::bad_alloc&) {
            return false;
        }
        BitmapFormat format;
        format.width = tile.rect.width;
        format.height = tile.rect.height;
        format.depth = depth_;
        const auto rowBytes = static_cast<std::size_t>(format.RowBytes());
        if (row_ == nullptr || rowSize_ < rowBytes) {
            row_ = AllocateOwned<std::uint8_t>(rowBytes);
            rowSize_ = rowBytes;
            if (row_ == nullptr) {
                return false;
            }
        }
        OwnedStream stream = Open(outcome_.path.c_str(), "wb", &outcome_.error);
        bool written = stream != nullptr && WritePreamble(stream.get(), format);
        std::fill(row_.get(), row_.get() + rowBytes, 0);  // the padding
        for (std::int32_t j = tile.rect.height - 1; written && j >= 0; --j) {
            if (depth_ == 32) {
                PackBgra(tile.rows[j], tile.rect.width, row_.get());
            } else {
                PackBgr(tile.rows[j], tile.rect.width, row_.get());
            }
            written = WriteItems(row_.get(), rowBytes, 1, stream.get()) == 1;
        }
        if (stream != nullptr && !written) {
            outcome_.error = FailureOf(stream.get());
            return false;
        }
        return written && Close(std::move(stream), &outcome_.error);
    }

    PyramidOutcome& Outcome() { return outcome_; }

  private:
    std::string folder_;
    std::int32_t depth_;
    OwnedArray<std::uint8_t> row_;
    std::size_t rowSize_ = 0;
    PyramidOutcome outcome_;
};

bool WriteText(const std::string& path, const std::string& text, WriteError& error) {
    OwnedStream stream = Open(path.c_str(), "wb", &error);
    if (stream == nullptr) {
        return false;
    }
    if (WriteItems(text.data(), 1, text.size(), stream.get()) != text.size()) {
        error = FailureOf(stream.get());
        return false;
    }
    return Close(std::move(stream), &error);
}

PyramidOutcome Failed(PyramidStatus status) {
    PyramidOutcome outcome;
    outcome.status = status;
    return outcome;
}

PyramidOutcome Make(JudgedSource& source, const std::string& out, const PyramidOptions& options) {
    if (options.tileSize < 1 || options.overlap < 0 || options.overlap >= options.tileSize) {
        return Failed(PyramidStatus::kInvalid);
    }
    if (!source.Readable()) {
        return Failed(PyramidStatus::kSourceRefused);
    }
    const BitmapFormat& format = source.Format();
    const PyramidShape shape{format.width, format.height, options.tileSize, options.overlap};
    const std::string folder = out + "_files";
    for (std::int32_t level = 0; level <= DeepestLevel(shape); ++level) {
        const std::string path = folder + "/" + std::to_string(level);
        std::error_code error;
        std::filesystem::create_directories(std::filesystem::u8path(path), error);
        if (error) {
            PyramidOutcome outcome = Failed(PyramidStatus::kFailed);
            outcome.path = path;
            outcome.error = WriteError{FileStep::kOpen, error.value()};
            return outcome;
        }
    }
    const bool alpha = options.alpha && HasOwnAlpha(format);
    BmpTiles tiles(folder, alpha);
    PyramidPlan plan(shape, alpha, tiles);
    if (!plan.Allocate()) {
        return Failed(PyramidStatus::kNoMemory);
    }
    RowConsumer* consumers[] = {&plan};
    const PassEnd end = RunRowPass(&source, consumers, 1, options.progress, options.readAhead);
    PyramidOutcome outcome = tiles.Outcome();
    outcome.levels = DeepestLevel(shape) + 1;
    outcome.tiles = plan.Tiles();
    outcome.status = end == PassEnd::kCancelled    ? PyramidStatus::kCancelled
                     : end == PassEnd::kNoMemory   ? PyramidStatus::kNoMemory
                     : end == PassEnd::kSourceLost ? PyramidStatus::kSourceRefused
                     : plan.Done()                 ? PyramidStatus::kDone
                                                   : PyramidStatus::kFailed;
    if (outcome.status == PyramidStatus::kDone) {
        outcome.path = out + ".dzi";
        if (!WriteText(outcome.path, DeepZoomDescription(shape, "bmp"), outcome.error)) {
            outcome.status = PyramidStatus::kFailed;
        }
    }
    return outcome;
}

}  // namespace

PyramidOutcome MakePyramid(JudgedSource& source, const std::string& out,
                           const PyramidOptions& options) noexcept {
    try {
        return Make(source, out, options);
    } catch (const std::bad_alloc&) {
        return Failed(PyramidStatus::kNoMemory);
    }
}

}  // namespace zoro
