// The rows of a pass read on a second thread, a few rows ahead of the consumers, so that
// reading a row and consuming the one before it take the two processors at once.
//
// The reader follows a fixed order, the spans of rows some consumer wanted when the pass
// began, bottom first, and copies the rows into the blocks of a small ring, a quarter of a
// megabyte each, which the pass takes in turn: the threads meet once a block, not once a
// row. A consumer that stops early leaves rows read that nobody takes, which the pass
// drops. Memory is the ring, a megabyte.
#pragma once

#include <cstdint>
#include <vector>

#include "bmp/rectangle_rows.h"
#include "platform/platform.h"
#include "platform/threads.h"
#include "regions/row_pass.h"

namespace zoro {

// Rows `first` to `last` of the picture, inclusive.
struct RowSpan {
    std::int32_t first;
    std::int32_t last;
};

class RowReadAhead {
  public:
    // Reads from `rows`, which stands at the bottom of the first span, the `spans` (bottom
    // first, apart, each above the one before) of `count` pixels from column `firstX`: their
    // stored bytes where `stored`, else their pixels.
    RowReadAhead(RectangleRows& rows, std::vector<RowSpan> spans, std::int32_t firstX,
                 std::int32_t count, bool stored) noexcept;
    RowReadAhead(const RowReadAhead&) = delete;
    RowReadAhead& operator=(const RowReadAhead&) = delete;
    ~RowReadAhead() { Stop(); }

    // Starts the reader; false, and nothing started, without memory or a thread.
    bool Start() noexcept;

    // The next row, which stays as it is until the following call; false after the last.
    bool Next(PassRow& row) noexcept;

    // Stops the reader and waits for it.
    void Stop() noexcept;

  private:
    static constexpr std::int64_t kBlocks = 4;

    // Where a row of a block lies, and what it holds.
    struct RowSlot {
        std::int32_t y;
        bool cut;
        bool bytes;  // stored bytes, not pixels
    };

    static void Read(void* self) noexcept;
    bool ReadBlocks() noexcept;
    bool Publish(std::int32_t rows) noexcept;
    void ReadRow(std::int32_t y, std::int64_t slot) noexcept;
    std::uint8_t* SlotBytes(std::int64_t slot) const;

    RectangleRows* rows_;
    std::vector<RowSpan> spans_;
    std::int32_t firstX_;
    std::int32_t count_;
    bool stored_;
    std::size_t slotBytes_ = 0;  // a row of a block
    std::int32_t rowsPerBlock_ = 1;
    OwnedArray<std::uint8_t> slots_;  // the blocks' rows
    OwnedArray<RowSlot> rowSlots_;
    OwnedArray<Pixel> span_;  // the reader's decoded row

    Signal signal_;
    Thread thread_;
    // Under the signal's lock: blocks read, blocks the pass has let go, the rows of each
    // block, and the flags.
    std::int64_t written_ = 0;
    std::int64_t released_ = 0;
    std::int32_t blockRows_[kBlocks] = {};
    bool finished_ = false;
    bool stop_ = false;
    // The pass's own: the block it is in and the row next given from it.
    bool taken_ = false;
    std::int32_t nextRow_ = 0;
};

}  // namespace zoro
