#include "bmp/run_length_rows.h"

#include <algorithm>
#include <cstring>

namespace zoro {

namespace {

constexpr std::size_t kInputBytes = 64 * 1024;
constexpr std::int64_t kFirstRows = 2;  // an end of row each row needs no more

}  // namespace

RunLengthRows::RunLengthRows(Stream* stream, const BitmapFormat& format, std::int32_t first,
                             std::int32_t last, std::int64_t firstRow,
                             std::int64_t lastRow) noexcept
    : stream_(stream),
      width_(format.width),
      height_(format.height),
      four_(format.depth == 4),
      first_(first),
      count_(std::int64_t{last} - first + 1),
      lastRow_(lastRow),
      unpacker_(format, 8),
      input_(AllocateOwned<std::uint8_t>(kInputBytes)),
      base_(firstRow),
      top_(firstRow),
      next_(firstRow) {
    Grow(std::min(kFirstRows, lastRow - firstRow + 1));
}

// Holds at least `rows` rows from base_, keeping those held.
bool RunLengthRows::Grow(std::int64_t rows) {
    const std::int64_t capacity = std::max(rows, std::min(2 * capacity_, lastRow_ - base_ + 1));
    OwnedArray<std::uint8_t> window =
        AllocateOwned<std::uint8_t>(static_cast<std::size_t>(capacity * count_));
    if (window == nullptr) {
        return false;
    }
    for (std::int64_t r = base_; r < top_; ++r) {
        std::memcpy(window.get() + (r % capacity) * count_, Held(r),
                    static_cast<std::size_t>(count_));
    }
    window_ = std::move(window);
    capacity_ = capacity;
    paintedRow_ = -1;
    return true;
}

std::uint8_t* RunLengthRows::Held(std::int64_t row) {
    return window_.get() + (row % capacity_) * count_;
}

void RunLengthRows::Next(Pixel* span) {
    while (!Settled(next_)) {
        PassBelow();
        PaintWithin();
        Step();
    }
    lastCut_ = ended_ && (y_ < next_ || (y_ == next_ && x_ < width_));
    if (next_ < top_) {
        unpacker_.Unpack(Held(next_), 0, static_cast<std::int32_t>(count_), span);
    } else {
        const std::uint8_t zero = 0;
        unpacker_.Unpack(&zero, 0, 1, span);
        std::fill(span + 1, span + count_, span[0]);
    }
    base_ = std::max(base_, ++next_);
    top_ = std::max(top_, base_);
}

void RunLengthRows::Skip(std::int64_t rows) {
    next_ += rows;
    base_ = std::max(base_, next_);
    top_ = std::max(top_, base_);
}

// No later code can write to `row`: codes only move on, and an end of row goes no lower
// than the row above y_.
bool RunLengthRows::Settled(std::int64_t row) const {
    return done_ || y_ > row || (y_ == row && x_ >= width_);
}

bool RunLengthRows::Byte(std::uint8_t& byte) {
    if (inputAt_ == inputEnd_) {
        inputEnd_ = EndOfStream(stream_) ? 0 : ReadItems(input_.get(), 1, kInputBytes, stream_);
        inputAt_ = 0;
        if (inputEnd_ == 0) {
            ended_ = true;
            return false;
        }
    }
    byte = input_[inputAt_++];
    return true;
}

// Runs that end inside a row below the span, most of the codes of a crop low in the
// picture, only move the position on.
void RunLengthRows::PassBelow() {
    const std::uint8_t* input = input_.get();
    std::size_t at = inputAt_;
    std::int64_t x = x_;
    while (y_ < base_ && at + 1 < inputEnd_ && input[at] != 0 && x + input[at] <= width_) {
        x += input[at];
        at += 2;
    }
    x_ = x;
    inputAt_ = at;
}

// RLE8 runs that end inside a row of the span, most of the codes of the rows a crop
// needs, painted straight from the input.
void RunLengthRows::PaintWithin() {
    if (four_ || y_ < base_ || y_ > lastRow_) {
        return;
    }
    std::uint8_t* out = Open(y_);
    const std::uint8_t* input = input_.get();
    std::size_t at = inputAt_;
    std::int64_t x = x_;
    const std::int64_t spanEnd = first_ + count_;
    while (out != nullptr && at + 1 < inputEnd_ && input[at] != 0 && x + input[at] <= width_) {
        const std::int64_t from = std::max(x, first_);
        const std::int64_t to = std::min(x + input[at], spanEnd);
        if (from < to) {
            std::memset(out + (from - first_), input[at + 1], static_cast<std::size_t>(to - from));
        }
        x += input[at];
        at += 2;
    }
    x_ = x;
    inputAt_ = at;
}

// Where `row` of the span is held, zeroed when it enters the window; null once memory
// for it cannot be had, which ends the decoding.
std::uint8_t* RunLengthRows::Open(std::int64_t row) {
    if (row == paintedRow_) {
        return painted_;
    }
    if (row >= top_) {
        if (row - base_ >= capacity_ && !Grow(row - base_ + 1)) {
            done_ = true;
            return nullptr;
        }
        for (; top_ <= row; ++top_) {
            std::memset(Held(top_), 0, static_cast<std::size_t>(count_));
        }
    }
    paintedRow_ = row;
    painted_ = Held(row);
    return painted_;
}

// Decodes one code.
void RunLengthRows::Step() {
    std::uint8_t count = 0;
    std::uint8_t value = 0;
    bool whole = inputAt_ + 1 < inputEnd_;
    if (whole) {
        count = input_[inputAt_];
        value = input_[inputAt_ + 1];
        inputAt_ += 2;
    } else {
        whole = Byte(count) && Byte(value);
    }
    if (!whole) {
        done_ = true;
    } else if (count > 0) {
        Paint(count, four_ ? Run::kRepeat4 : Run::kRepeat8, &value);
    } else if (value == 0) {
        x_ = 0;
        ++y_;
    } else if (value == 1) {
        done_ = true;
    } else if (value == 2) {
        std::uint8_t dx = 0;
        std::uint8_t dy = 0;
        done_ = !Byte(dx) || !Byte(dy);
        x_ += done_ ? 0 : dx;
        y_ += done_ ? 0 : dy;
    } else {
        // Stored indices, padded to a whole number of 16-bit words.
        std::uint8_t values[256];
        const std::int64_t bytes = four_ ? (value + 1) / 2 : value;
        std::int64_t got = 0;
        while (got < bytes && Byte(values[got])) {
            ++got;
        }
        std::uint8_t pad = 0;
        done_ = got < bytes || ((bytes & 1) != 0 && !Byte(pad));
        Paint(std::min<std::int64_t>(value, four_ ? 2 * got : got),
              four_ ? Run::kCopy4 : Run::kCopy8, values);
    }
    // Past the picture, or past the span's top row, nothing more is needed.
    done_ = done_ || y_ >= height_ || y_ > lastRow_;
}

// Writes `count` pixels from the position on, row after row.
void RunLengthRows::Paint(std::int64_t count, Run run, const std::uint8_t* values) {
    if (x_ + count <= width_) {  // within the row, as encoders write them
        PaintRow(y_, x_, count, 0, run, values);
        x_ += count;
        return;
    }
    std::int64_t row = y_ + x_ / width_;
    std::int64_t column = x_ % width_;
    x_ += count;
    for (std::int64_t k = 0; k < count && row <= lastRow_ && row < height_; ++row) {
        const std::int64_t take = std::min(count - k, width_ - column);
        PaintRow(row, column, take, k, run, values);
        k += take;
        column = 0;
    }
}

// Pixels k .. k + count - 1 of the run, at `column` of `row`: those inside the span.
void RunLengthRows::PaintRow(std::int64_t row, std::int64_t column, std::int64_t count,
                             std::int64_t k, Run run, const std::uint8_t* values) {
    const std::int64_t from = std::max(column, first_);
    const std::int64_t to = std::min(column + count, first_ + count_);
    if (row < base_ || from >= to) {
        return;
    }
    std::uint8_t* held = Open(row);
    if (held == nullptr) {
        return;
    }
    std::uint8_t* out = held + (from - first_);
    const auto start = static_cast<std::size_t>(k + (from - column));  // the run's pixel at `from`
    const auto n = static_cast<std::size_t>(to - from);
    switch (run) {
        case Run::kRepeat8:
            std::memset(out, values[0], n);
            break;
        case Run::kCopy8:
            std::memcpy(out, values + start, n);
            break;
        case Run::kRepeat4:
            for (std::size_t i = 0; i < n; ++i) {
                out[i] = ((start + i) & 1) != 0 ? values[0] & 15 : values[0] >> 4;
            }
            break;
        case Run::kCopy4:
            for (std::size_t i = 0; i < n; ++i) {
                const std::uint8_t byte = values[(start + i) / 2];
                out[i] = ((start + i) & 1) != 0 ? byte & 15 : byte >> 4;
            }
            break;
    }
}

}  // namespace zoro
