// What the region engine is asked for: rectangles of one source picture, each to a 24-bit
// BMP file or to the caller's memory, and what became of each.
#pragma once

#include <cstdint>

#include "bmp/header_checks.h"
#include "platform/platform.h"

namespace zoro {

// Positions of a rectangle outside the picture.
enum class EdgeRule {
    kRepeat,  // the nearest edge pixel, as BMPCrop gives them
    kZeros,   // zero bytes, as Pillow's crop gives them; to a file only where the options allow
    kCut,     // left out: the rectangle is cut at the picture's edge
};

// The byte order of a pixel in memory.
enum class PixelLayout { kRgb, kBgr, kRgba, kBgra };

constexpr std::int64_t BytesPerPixel(PixelLayout layout) {
    return layout == PixelLayout::kRgb || layout == PixelLayout::kBgr ? 3 : 4;
}

// How a rectangle is made smaller: each output pixel is the mean of a cell of the
// rectangle's pixels, rounded half up, every pixel in exactly one cell.
struct Reduction {
    // Cells of `factor` x `factor` from the top-left corner; those at the right and bottom
    // edges hold what is left. 1 is no reduction.
    std::int32_t factor = 1;
    // Unless 0: `width` x `height` cells of unequal size, a pixel in the cell its centre
    // falls in (column x in ceil((x + 1/2) * width / rectangle width) - 1, rows alike).
    // Neither may pass the rectangle's own size.
    std::int32_t width = 0;
    std::int32_t height = 0;

    bool Scaled() const { return width != 0 || height != 0; }
    bool Reduces() const { return factor != 1 || Scaled(); }
};

struct RegionRequest {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t left = 0;
    std::int32_t top = 0;
    EdgeRule edges = EdgeRule::kRepeat;
    // A 24-bit BMP file at `path`; or, when it is null, `pixels`: rows of `stride` bytes,
    // top row first, each pixel in `layout`, alpha from the file where it has one and 255
    // otherwise. The caller's memory must hold the rectangle (cut, if the rule cuts it).
    const char* path = nullptr;
    std::uint8_t* pixels = nullptr;
    std::int64_t stride = 0;
    PixelLayout layout = PixelLayout::kBgra;
    // Outside the picture the edge rule gives the pixels first; then they are reduced.
    Reduction reduction;
    // A file is 32-bit, with the source's alpha, where the source has alpha.
    bool fileAlpha = false;
};

enum class RegionStatus {
    kPending,        // not reached: a request before it or the source stopped the pass
    kDone,           // complete; a file is in place
    kInvalid,        // below 1 x 1, beyond the pixel limit, zeros to a file, or no memory
    kOutside,        // cut at the edge, nothing of it is left
    kSourceRefused,  // the source cannot be read by the reading: see `problem`
    kOverLimit,      // the output limit is passed with this request
    kCancelled,      // the progress callback stopped the pass first; a file is untouched
    kFailed,         // the destination could not be written: see `error`; a file is untouched
    kSourceCut,      // a row it needs is cut short in the source, and cuts were to fail
};

struct RegionOutcome {
    RegionStatus status = RegionStatus::kPending;
    WriteError error;                              // kFailed: the step and the system's error
    HeaderProblem problem = HeaderProblem::kNone;  // kSourceRefused: the header's rule, if any
    std::int32_t width = 0;  // of what was made: a cut or reduced one is smaller
    std::int32_t height = 0;
    bool cut = false;    // a row it took was cut short in the source: the reading filled it
    bool alpha = false;  // a file was made at 32 bits, with the source's alpha
};

}  // namespace zoro
