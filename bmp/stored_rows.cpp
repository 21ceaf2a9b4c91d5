#include "bmp/stored_rows.h"

#include <algorithm>

#include "bmp/file_preamble.h"
#include "bmp/row_layouts.h"

namespace zoro {

StoredRows StoredRowsOf(const FileHeader& file, const InfoHeader& info) noexcept {
    StoredRows stored;
    stored.firstByte = ExtentOf(file, info).PixelStart();
    stored.rowBytes = StoredRowBytes(info.biWidth, info.biBitCount);
    // The 16-bit rows are read word by word, so a row whose padding is cut off still loads.
    stored.loadBytes = info.biBitCount == 16 ? 2 * std::int64_t{info.biWidth} : stored.rowBytes;
    stored.rows = info.biHeight;
    return stored;
}

std::int32_t RowsHeld(const StoredRows& stored, std::int64_t fileBytes) noexcept {
    if (stored.rowBytes <= 0 || stored.rows <= 0 ||
        fileBytes - stored.firstByte < stored.loadBytes) {
        return 0;
    }
    const std::int64_t whole =
        (fileBytes - stored.firstByte - stored.loadBytes) / stored.rowBytes + 1;
    return static_cast<std::int32_t>(std::min<std::int64_t>(whole, stored.rows));
}

}  // namespace zoro
