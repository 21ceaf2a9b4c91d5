/*
 * Makes a whole pyramid of tile files in one pass over a judged source. Make checks the options,
 * creates every level's folders, then drives a PyramidPlan through RunRowPass. Finished tiles go
 * either straight to TileFiles or through a TileQueue whose threads call TileFiles. TileFiles may
 * be called from several threads at once; it counts the tiles written and keeps a failure under
 * its Signal's lock. The DeepZoom .dzi is written only after both the pass and the queue end well.
 */
#include "pyramids/pyramid.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <new>
#include <system_error>

#include "image/bitmap_format.h"
#include "platform/threads.h"
#include "pyramids/pyramid_plan.h"
#include "pyramids/tile_queue.h"

namespace zoro {

namespace {

// More would hold more tiles than the pass can hand out.
constexpr std::int32_t kMostTileThreads = 8;

// Tiles as files of the encoder's format, each written whole through a stream that puts
// it in place on close; from several threads at once.
class TileFiles final : public TileWriter {
  public:
    TileFiles(std::string folder, const PyramidShape& shape, const TileEncoder& encoder, bool alpha)
        : folder_(std::move(folder)), shape_(shape), encoder_(&encoder), alpha_(alpha) {}

    // Builds and writes one tile file, then records the result under the lock. A success is
    // counted. A failure is kept only while no earlier one has set a path, so the outcome reports
    // the first file that failed.
    bool Write(const TileView& tile) noexcept override {
        std::string path;
        // Preset so that a failure to allocate the path, which returns before Open can set any
        // error, reports out of memory.
        WriteError error{FileStep::kOpen, ENOMEM};
        const bool written = WriteFile(tile, path, error);
        Locked locked(signal_);
        if (written) {
            ++written_;
        } else if (failure_.path.empty()) {
            failure_.path = std::move(path);
            failure_.error = error;
        }
        return written;
    }

    // The first failure's path and error, and the tiles written.
    PyramidOutcome Outcome() {
        Locked locked(signal_);
        PyramidOutcome outcome = failure_;
        outcome.tiles = written_;
        return outcome;
    }

  private:
    bool WriteFile(const TileView& tile, std::string& path, WriteError& error) noexcept {
        try {
            path = folder_ + "/" +
                   TileName(shape_, tile.level, tile.column, tile.row, encoder_->Extension());
        } catch (const std::bad_alloc&) {
            return false;
        }
        OwnedStream stream = Open(path.c_str(), "wb", &error);
        if (stream == nullptr) {
            return false;
        }
        if (!encoder_->Write(tile, alpha_, stream.get())) {
            // The encoder reports only success or failure, so the reason is taken from the
            // stream's own error state.
            error = FailureOf(stream.get());
            return false;
        }
        // Close's result decides success, so a tile whose close fails counts as failed.
        return Close(std::move(stream), &error);
    }

    std::string folder_;
    PyramidShape shape_;
    const TileEncoder* encoder_;
    bool alpha_;
    Signal signal_;
    PyramidOutcome failure_;  // under the signal's lock, as is the count
    std::int64_t written_ = 0;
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
    // Google's row folders depend on each level's tile rows, while DeepZoom needs only the level
    // folder. The folder is the tile name of column 0 cut at its last '/', using a placeholder
    // extension. DeepZoom level 9 gives "9" from "9/0_0.x"; Google z = 1, row 3 gives "1/3" from
    // "1/3/0.x".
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
    TileFiles files(folder, shape, encoder, alpha);
    // Any negative count means one fewer than the processors, capped at kMostTileThreads: 4
    // processors give 3 threads, and 1 processor gives 0.
    const std::int32_t threads = options.tileThreads >= 0
                                     ? options.tileThreads
                                     : std::min(ProcessorCount() - 1, kMostTileThreads);
    TileQueue queue(files, options.tileSize + 2 * options.overlap, threads);
    // With no threads, or if the queue cannot start, the plan hands its tiles straight to files
    // and the pass itself encodes them.
    const bool queued = threads > 0 && queue.Start();
    PyramidPlan plan(shape, alpha, options.background,
                     queued ? static_cast<TileWriter&>(queue) : files);
    if (!plan.Allocate()) {
        return Failed(PyramidStatus::kNoMemory);
    }
    RowConsumer* consumers[] = {&plan};
    const PassEnd end = RunRowPass(&source, consumers, 1, options.progress, options.readAhead);
    // The pass can end well even though the plan stopped early because the writer refused a tile;
    // the pyramid is whole only when both hold.
    const bool whole = end == PassEnd::kDone && plan.Done();
    // Finish is told whether the pyramid is whole, and its result counts only when the queue was
    // started.
    const bool written = !queued || queue.Finish(whole);
    PyramidOutcome outcome = files.Outcome();
    outcome.levels = DeepestLevel(shape) - FirstLevel(shape) + 1;
    // Cancellation, lack of memory and a lost source take precedence. Any other end is kDone only
    // when every tile was handed over and written; otherwise it is kFailed, carrying the first
    // failing file from TileFiles.
    outcome.status = end == PassEnd::kCancelled    ? PyramidStatus::kCancelled
                     : end == PassEnd::kNoMemory   ? PyramidStatus::kNoMemory
                     : end == PassEnd::kSourceLost ? PyramidStatus::kSourceRefused
                     : whole && written            ? PyramidStatus::kDone
                                                   : PyramidStatus::kFailed;
    // If this write fails, outcome.path stays the .dzi path and error says why.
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

// An allocation failure thrown while building strings or folders becomes kNoMemory, with no levels
// or tiles counted.
PyramidOutcome MakePyramid(JudgedSource& source, const std::string& out,
                           const PyramidOptions& options, const TileEncoder& encoder) noexcept {
    try {
        return Make(source, out, options, encoder);
    } catch (const std::bad_alloc&) {
        return Failed(PyramidStatus::kNoMemory);
    }
}

}  // namespace zoro
