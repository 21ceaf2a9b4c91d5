#include "bmp/stored_rows.h"

#include <algorithm>

#include "image/bitmap_image.h"

namespace zoro {

StoredRows StoredRowsOf(const FileHeader& file, const InfoHeader& info) noexcept {
    const std::int64_t headers = kFileHeaderBytes + kInfoHeaderBytes;
    // bfOffBits counts as a signed value: an offset below the headers skips nothing.
    const std::int64_t declared = std::int64_t{static_cast<std::int32_t>(file.bfOffBits)} - headers;
    const std::int64_t depth = info.biBitCount;
    std::int64_t table = 0;  // bytes taken before the gap
    std::int64_t skipped = declared;
    if (IsIndexedDepth(info.biBitCount)) {
        const std::int64_t fullTable = 4 * (std::int64_t{1} << depth);
        table = 4 * std::clamp<std::int64_t>(declared / 4, 0, fullTable / 4);
        skipped = declared - fullTable;
    } else if (depth == 16 && info.biCompression == BI_BITFIELDS) {
        table = 12;
        skipped = declared - table;
    }
    StoredRows stored;
    stored.firstByte = headers + table + std::max<std::int64_t>(skipped, 0);
    stored.rowBytes = (std::int64_t{info.biWidth} * depth + 31) / 32 * 4;
    // The 16-bit rows are read word by word, so a row whose padding is cut off still loads.
    stored.loadBytes = depth == 16 ? 2 * std::int64_t{info.biWidth} : stored.rowBytes;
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
