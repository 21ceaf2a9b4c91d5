/*
 * Moves stored rows between a stream and one block of whole rows. The reader refills its block
 * once every row of the previous block has been handed out. The writer hands out row slots in its
 * block and writes the block when it is full and on Finish. Both size the block with RowsPerBlock.
 */
#include "bmp/row_blocks.h"

#include <algorithm>
#include <cstring>

namespace zoro {

namespace {

std::size_t RowsPerBlock(std::size_t rowBytes, std::int32_t rows,
                         std::size_t blockBytes = kRowBlockBytes) {
    // At least one row, even when a row is wider than the block. For example, 3000-byte rows in
    // 524288 bytes give 174 rows, cut to 100 for a 100-row image.
    const std::size_t fit =
        std::max<std::size_t>(1, blockBytes / std::max<std::size_t>(1, rowBytes));
    return std::min(fit, static_cast<std::size_t>(std::max(rows, 1)));
}

}  // namespace

RowBlockReader::RowBlockReader(Stream* stream, std::size_t rowBytes, std::int32_t rows) noexcept
    : stream_(stream),
      rowBytes_(rowBytes),
      rowsPerBlock_(RowsPerBlock(rowBytes, rows)),
      rowsUnread_(rows),
      block_(AllocateOwned<std::uint8_t>(rowsPerBlock_ * rowBytes)) {}

const std::uint8_t* RowBlockReader::Next(std::size_t& got) noexcept {
    // Both start at 0, so the first call reads the first block; once rowsUnread_ reaches 0 the
    // refill gives an empty block.
    if (nextRow_ == blockRows_) {
        blockRows_ = std::min(rowsPerBlock_, static_cast<std::size_t>(std::max(rowsUnread_, 0)));
        rowsUnread_ -= static_cast<std::int32_t>(blockRows_);
        blockBytes_ = EndOfStream(stream_) || blockRows_ == 0
                          ? 0
                          : ReadItems(block_.get(), 1, blockRows_ * rowBytes_, stream_);
        nextRow_ = 0;
    }
    // A row wholly past the arrived bytes gets 0. With 12-byte rows and 30 bytes arrived, rows 0
    // to 3 get 12, 12, 6 and 0.
    const std::size_t start = std::min(nextRow_ * rowBytes_, blockBytes_);
    got = std::min(blockBytes_ - start, rowBytes_);
    return block_.get() + rowBytes_ * nextRow_++;
}

RowBlockWriter::RowBlockWriter(Stream* stream, std::size_t rowBytes, std::int32_t rows,
                               std::size_t blockBytes, OwnedArray<std::uint8_t> block) noexcept
    : stream_(stream),
      rowBytes_(rowBytes),
      rowsPerBlock_(RowsPerBlock(rowBytes, rows, blockBytes)),
      block_(block != nullptr ? std::move(block)
                              : AllocateOwned<std::uint8_t>(rowsPerBlock_ * rowBytes)) {
    if (block_ != nullptr) {
        std::memset(block_.get(), 0, rowsPerBlock_ * rowBytes_);
    }
}

std::size_t RowBlockWriter::BlockBytes(std::size_t rowBytes, std::int32_t rows,
                                       std::size_t blockBytes) noexcept {
    return RowsPerBlock(rowBytes, rows, blockBytes) * rowBytes;
}

bool RowBlockWriter::WriteBlock() noexcept {
    const std::size_t bytes = rowsHeld_ * rowBytes_;
    // A short write sticks: the stream is not written again, though rowsHeld_ is still reset.
    failed_ = failed_ || (bytes > 0 && WriteItems(block_.get(), 1, bytes, stream_) != bytes);
    rowsHeld_ = 0;
    return !failed_;
}

std::uint8_t* RowBlockWriter::Next() noexcept {
    if (rowsHeld_ == rowsPerBlock_ && !WriteBlock()) {
        return nullptr;
    }
    return failed_ ? nullptr : block_.get() + rowBytes_ * rowsHeld_++;
}

bool RowBlockWriter::Finish() noexcept {
    return WriteBlock();
}

}  // namespace zoro
