// Where the reader finds the pixel rows of a file whose headers it accepts, so that a
// program can tell how many of them a file of a given length holds before loading it.
#pragma once

#include <cstdint>

#include "bmp/header_records.h"

namespace zoro {

struct StoredRows {
    std::int64_t firstByte;  // file offset of the bottom row
    std::int64_t rowBytes;   // one stored row, padding included
    std::int64_t loadBytes;  // the bytes of a row that must be there for it to load
    std::int32_t rows;       // biHeight
};

// For headers that FindHeaderProblem accepts by the contract's rules. The colour table,
// the masks and the gap before the pixels are counted exactly as the contract's reading
// consumes them; the full reading's top-down rows and 32-bit masks are not counted here.
StoredRows StoredRowsOf(const FileHeader& file, const InfoHeader& info) noexcept;

// The rows that a file of `fileBytes` bytes holds in full, from 0 to `rows`.
std::int32_t RowsHeld(const StoredRows& stored, std::int64_t fileBytes) noexcept;

}  // namespace zoro
