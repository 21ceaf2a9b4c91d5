#include "export/crop_bitmap.h"

#include <algorithm>
#include <utility>

#include "bmp/bmp_writer.h"
#include "bmp/file_preamble.h"
#include "bmp/rectangle_rows.h"
#include "bmp/row_blocks.h"
#include "bmp/row_layouts.h"
#include "export/platform/platform.h"
#include "image/bitmap_image.h"

namespace zoro {

namespace {

// A wide path converted to the platform's narrow encoding. The buffer is sized for the
// encoding's worst case, so every path that can be represented arrives whole. A null path,
// or one whose buffer cannot be had, stays absent and so names no file.
class NarrowPath {
  public:
    explicit NarrowPath(const char16_t* wide) noexcept {
        if (wide == nullptr) {
            return;
        }
        const std::size_t bytes = NarrowBytesNeeded(wide, WideStringLength(wide)) + 1;
        text_ = AllocateOwned<char>(bytes);
        if (text_ != nullptr) {
            text_[0] = '\0';
            WideToNarrow(wide, text_.get(), bytes);
        }
    }

    const char* Text() const { return text_.get(); }

  private:
    OwnedArray<char> text_;
};

// `origin` + `offset` without overflow, clamped onto 0 .. `size` - 1.
std::int32_t ClampedSum(std::int32_t origin, std::int64_t offset, std::int32_t size) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(origin + offset, 0, size - 1));
}

// The source as the crop sees it: the format of a file the reader accepts, or one white
// pixel for any file it does not.
struct Source {
    OwnedStream stream;
    BitmapFormat format;
    bool readable = false;

    Source(const char16_t* path, Reading reading) noexcept {
        stream = Open(NarrowPath(path).Text(), "rb");
        if (stream == nullptr) {
            return;
        }
        const Preamble preamble = ReadPreamble(stream.get(), reading);
        if (preamble.outcome == PreambleOutcome::kAccepted) {
            format = preamble.format;
            // The gap is passed over, not read: it decides nothing.
            SkipBytes(stream.get(), static_cast<std::uint64_t>(preamble.gapBytes));
            readable = true;
        }
    }
};

// Completes an output row whose span of source columns stands at `spanAt`: the parts left
// and right of the source repeat its first and last column.
void SpreadEdges(Pixel* row, std::int32_t width, std::int32_t spanAt, std::int32_t spanCount) {
    std::fill(row, row + spanAt, row[spanAt]);
    std::fill(row + spanAt + spanCount, row + width, row[spanAt + spanCount - 1]);
}

// Writes the rows of the rectangle, bottom row first, each made from its clamped source
// row; rows repeated by clamping are read once. False if anything could not be had or
// written.
bool WriteRows(Source& source, Stream* output, std::int32_t width, std::int32_t height,
               std::int32_t left, std::int32_t top) {
    const BitmapFormat& stored = source.format;
    const std::int32_t first = ClampedSum(left, 0, stored.width);
    const std::int32_t last = ClampedSum(left, std::int64_t{width} - 1, stored.width);
    const auto spanAt = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(std::int64_t{first} - left, 0, width - 1));
    const std::int32_t spanCount = last - first + 1;

    // Output rows go bottom row first, and the source rows they need are those between
    // the output's bottom and top rows.
    const std::int32_t bottomY = ClampedSum(top, std::int64_t{height} - 1, stored.height);
    const std::int32_t topY = ClampedSum(top, 0, stored.height);
    RectangleRows rows(source.stream.get(), stored, first, last, topY, bottomY);
    RowBlockWriter out(output, static_cast<std::size_t>(StoredRowBytes(width, 24)), height);
    const OwnedArray<Pixel> buffer = AllocateOwned<Pixel>(static_cast<std::size_t>(width));
    Pixel* row = buffer.get();
    bool written = rows.Allocated() && out.Allocated() && row != nullptr;
    std::int32_t rowMade = -1;
    for (std::int32_t y = height - 1; y >= 0 && written; --y) {
        const std::int32_t sourceY = ClampedSum(top, y, stored.height);
        if (sourceY != rowMade) {
            if (source.readable) {
                rows.Next(row + spanAt);
            } else {
                row[spanAt] = kWhite;
            }
            SpreadEdges(row, width, spanAt, spanCount);
            rowMade = sourceY;
        }
        std::uint8_t* bytes = out.Next();
        written = bytes != nullptr;
        if (written) {
            PackBgr(row, width, bytes);
        }
    }
    return written && out.Finish();
}

}  // namespace

void CropBitmapFile(const char16_t* source, const char16_t* destination, std::int32_t width,
                    std::int32_t height, std::int32_t left, std::int32_t top,
                    Reading reading) noexcept {
    // A rectangle below 1 x 1 stores the single white pixel of an image never sized. One
    // that is real but larger than an image may be must not pass for a result: nothing is
    // stored, and an existing destination stays as it was.
    const bool real = width >= 1 && height >= 1;
    if (real && std::int64_t{width} * height > kMaxPixelCount) {
        return;
    }
    Source input(real ? source : nullptr, reading);
    OwnedStream output = Open(NarrowPath(destination).Text(), "wb");
    if (output == nullptr) {
        return;
    }
    const std::int32_t outWidth = real ? width : 1;
    const std::int32_t outHeight = real ? height : 1;
    BitmapFormat format;  // 24 bits at the default resolution
    format.width = outWidth;
    format.height = outHeight;
    const bool written =
        WritePreamble(output.get(), format) &&
        WriteRows(input, output.get(), outWidth, outHeight, real ? left : 0, real ? top : 0);
    // The source is let go first, so that a destination that is the source itself is
    // replaced only once every byte of it has been read. An output not closed is abandoned.
    input.stream.reset();
    if (written) {
        Close(std::move(output));
    }
}

}  // namespace zoro
