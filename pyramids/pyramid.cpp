#include "pyramids/pyramid.h"

#include <filesystem>
#include <new>
#include <system_error>

#include "image/bitmap_format.h"
#include "pyramids/pyramid_plan.h"

namespace zoro {

namespace {

// Tiles as files of the encoder's format, each written whole through a stream that puts
// it in place on close.
class TileFiles final : public TileWriter {
  public:
    TileFiles(std::string folder, const PyramidShape& shape, const TileEncoder& encoder, bool alpha)
        : folder_(std::move(folder)), shape_(shape), encoder_(&encoder), alpha_(alpha) {}

    bool Write(const TileView& tile) noexcept override {
        try {
            outcome_.path =
                folder_ + "/" +
                TileName(shape_, tile.level, tile.column, tile.row, encoder_->Extension());
        } catch (const std::bad_alloc&) {
            return false;
        }
        OwnedStream stream = Open(outcome_.path.c_str(), "wb", &outcome_.error);
        if (stream == nullptr) {
            return false;
        }
        if (!encoder_->Write(tile, alpha_, stream.get())) {
            outcome_.error = FailureOf(stream.get());
            return false;
        }
        return Close(std::move(stream), &outcome_.error);
    }

    PyramidOutcome& Outcome() { return outcome_; }

  private:
    std::string folder_;
    PyramidShape shape_;
    const TileEncoder* encoder_;
    bool alpha_;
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

// The level folders, and Google's row folders in them; kFailed with the one that cannot be
// made.
PyramidOutcome MakeFolders(const PyramidShape& shape, const std::string& folder) {
    for (std::int32_t level = FirstLevel(shape); level <= DeepestLevel(shape); ++level) {
        const LevelSize size = SizeOfLevel(shape, level);
        const std::int32_t rows =
            shape.layout == PyramidLayout::kGoogle ? TilesAlong(size.height, shape.tileSize) : 1;
        for (std::int32_t row = 0; row < rows; ++row) {
            const std::string name = TileName(shape, level, 0, row, "x");
            const std::string path = folder + "/" + name.substr(0, name.rfind('/'));
            std::error_code error;
            std::filesystem::create_directories(std::filesystem::u8path(path), error);
            if (error) {
                PyramidOutcome outcome = Failed(PyramidStatus::kFailed);
                outcome.path = path;
                outcome.error = WriteError{FileStep::kOpen, error.value()};
                return outcome;
            }
        }
    }
    return Failed(PyramidStatus::kDone);
}

PyramidOutcome Make(JudgedSource& source, const std::string& out, const PyramidOptions& options,
                    const TileEncoder& encoder) {
    const bool google = options.layout == PyramidLayout::kGoogle;
    if (options.tileSize < 1 || options.overlap < 0 || options.overlap >= options.tileSize ||
        (google && options.overlap != 0)) {
        return Failed(PyramidStatus::kInvalid);
    }
    if (!source.Readable()) {
        return Failed(PyramidStatus::kSourceRefused);
    }
    const BitmapFormat& format = source.Format();
    const PyramidShape shape{format.width, format.height, options.tileSize, options.overlap,
                             options.layout};
    const std::string folder = google ? out : out + "_files";
    const PyramidOutcome folders = MakeFolders(shape, folder);
    if (folders.status == PyramidStatus::kFailed) {
        return folders;
    }
    const bool alpha = options.alpha && HasOwnAlpha(format);
    TileFiles tiles(folder, shape, encoder, alpha);
    PyramidPlan plan(shape, alpha, options.background, tiles);
    if (!plan.Allocate()) {
        return Failed(PyramidStatus::kNoMemory);
    }
    RowConsumer* consumers[] = {&plan};
    const PassEnd end = RunRowPass(&source, consumers, 1, options.progress, options.readAhead);
    PyramidOutcome outcome = tiles.Outcome();
    outcome.levels = DeepestLevel(shape) - FirstLevel(shape) + 1;
    outcome.tiles = plan.Tiles();
    outcome.status = end == PassEnd::kCancelled    ? PyramidStatus::kCancelled
                     : end == PassEnd::kNoMemory   ? PyramidStatus::kNoMemory
                     : end == PassEnd::kSourceLost ? PyramidStatus::kSourceRefused
                     : plan.Done()                 ? PyramidStatus::kDone
                                                   : PyramidStatus::kFailed;
    if (outcome.status == PyramidStatus::kDone && !google) {
        outcome.path = out + ".dzi";
        if (!WriteText(outcome.path, DeepZoomDescription(shape, encoder.Extension()),
                       outcome.error)) {
            outcome.status = PyramidStatus::kFailed;
        }
    }
    return outcome;
}

}  // namespace

PyramidOutcome MakePyramid(JudgedSource& source, const std::string& out,
                           const PyramidOptions& options, const TileEncoder& encoder) noexcept {
    try {
        return Make(source, out, options, encoder);
    } catch (const std::bad_alloc&) {
        return Failed(PyramidStatus::kNoMemory);
    }
}

}  // namespace zoro
