/*
 * Exposes the crop to C hosts: hands the UTF-16 paths and rectangle to zoro::CropBitmapFile and
 * returns 999 whatever the outcome.
 */
#include "export/bmp_crop.h"

#include "regions/crop_bitmap.h"

// The casts to char16_t below rely on this.
static_assert(sizeof(BMPCropChar) == sizeof(char16_t), "paths are strings of 16-bit units");

extern "C" int32_t BMPCrop(const BMPCropChar* source, const BMPCropChar* destination, int32_t width,
                           int32_t height, int32_t left, int32_t top) {
    zoro::CropBitmapFile(reinterpret_cast<const char16_t*>(source),
                         reinterpret_cast<const char16_t*>(destination), width, height, left, top);
    return 999;
}
