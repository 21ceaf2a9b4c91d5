// One pass over a source's rows, bottom row first, for any number of consumers.
//
// The pass owns the reading: it stands the source at its rows, reads only the rows and
// columns some consumer wants, passes over the rest together, reports progress and stops
// on a cancel. A consumer says which rows and columns it wants and takes each row it is
// handed; a new kind of output is a new consumer, not a new loop.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bmp/source_judgement.h"
#include "image/pixel.h"

namespace zoro {

// One source row as the pass hands it out.
struct PassRow {
    std::int32_t y = 0;                    // the picture row, 0 at the top
    std::int32_t firstX = 0;               // the picture column of the first pixel
    const Pixel* pixels = nullptr;         // decoded, from firstX; null where `stored` is given
    const std::uint8_t* stored = nullptr;  // 24-bit rows: the stored bytes, from firstX
    bool cut = false;  // cut short in the file: the missing bytes are what the reading gives
};

class RowConsumer {
  public:
    // Still wanting rows. A consumer that stops wanting them is not handed more.
    virtual bool Needs() const = 0;
    // The picture rows and columns it wants, inclusive.
    virtual std::int32_t FirstX() const = 0;
    virtual std::int32_t LastX() const = 0;
    virtual std::int32_t FirstY() const = 0;
    virtual std::int32_t LastY() const = 0;
    // Whether it takes 24-bit rows as their stored bytes. Where every consumer does, the
    // pass decodes no pixels.
    virtual bool TakesStoredRows() const { return false; }
    virtual void TakeRow(const PassRow& row) noexcept = 0;

  protected:
    ~RowConsumer() = default;
};

struct PassProgress {
    // Called after each row read with the rows done and their total; false cancels.
    bool (*report)(void* context, std::int64_t done, std::int64_t total) = nullptr;
    void* context = nullptr;
};

enum class PassEnd {
    kDone,
    kCancelled,
    kNoMemory,
    kSourceLost,  // a source read before cannot go back to its rows (a pipe)
};

// Whether a pass reads its rows on a second thread while the consumers take the rows
// before: where the machine has two processors and the pass reads a few megabytes, always
// (for tests), or never.
enum class ReadAhead { kWhenLarge, kAlways, kNever };

// The picture a pass reads: the source's, or for a null or unreadable source one white
// pixel.
const BitmapFormat& PassFormat(const JudgedSource* source) noexcept;

// Hands the rows of `source` to the `count` consumers that want them, each row to those
// whose rows and columns hold it, in the order given. A null or unreadable source is a
// picture of one white pixel.
PassEnd RunRowPass(JudgedSource* source, RowConsumer* const* consumers, std::size_t count,
                   const PassProgress& progress,
                   ReadAhead readAhead = ReadAhead::kWhenLarge) noexcept;

}  // namespace zoro
