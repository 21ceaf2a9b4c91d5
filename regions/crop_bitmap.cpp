#include "regions/crop_bitmap.h"

#include "image/bitmap_image.h"
#include "platform/platform.h"
#include "regions/region_engine.h"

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
    const NarrowPath from(real ? source : nullptr);
    const NarrowPath to(destination);
    if (to.Text() == nullptr) {
        return;  // names no file
    }
    // The one-request case of the region engine; a source that cannot be read is one
    // white pixel.
    RegionRequest request;
    request.width = real ? width : 1;
    request.height = real ? height : 1;
    request.left = real ? left : 0;
    request.top = real ? top : 0;
    request.path = to.Text();
    RegionOptions options;
    options.reading = reading;
    options.whiteForUnreadable = true;
    RegionOutcome outcome;
    CutRegions(from.Text(), &request, &outcome, 1, options);
}

}  // namespace zoro
