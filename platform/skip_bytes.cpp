// Passing over bytes of a read stream: regular files are seeked within, pipes and devices
// are read and dropped, and the last few bytes passed over are kept for the caller.
#include <algorithm>
#include <cstring>

#include "platform/platform.h"
#include "platform/stream_state.h"

namespace zoro {

namespace {

// The last few bytes of a run of bytes that passes by piece by piece.
class Tail {
  public:
    explicit Tail(std::size_t wanted) : wanted_(wanted < sizeof bytes_ ? wanted : sizeof bytes_) {}

    void Add(const unsigned char* data, std::uint64_t count) {
        for (std::uint64_t i = count > wanted_ ? count - wanted_ : 0; i < count; ++i) {
            if (held_ == wanted_) {
                std::memmove(bytes_, bytes_ + 1, held_ - 1);
                --held_;
            }
            bytes_[held_++] = data[i];
        }
    }

    void CopyTo(std::uint8_t* out) const { std::memcpy(out, bytes_, held_); }
    std::size_t Wanted() const { return wanted_; }

  private:
    std::size_t wanted_;
    std::size_t held_ = 0;
    unsigned char bytes_[kMaxSkipTail];
};

// Moves a seekable stream with nothing buffered `count` bytes on, or to the file's size if
// that comes first, and returns how far; the last bytes passed over are read back for
// `tail`. The size is asked again only when the skip would pass it, in case the file has
// grown. Returns 0 when the stream cannot seek, which leaves it to be read through.
std::uint64_t SeekOn(Stream* stream, std::uint64_t count, Tail& tail) {
    const std::uint64_t here = stream->where;
    if (count > stream->size - std::min(stream->size, here) &&
        !os::SizeOf(stream->handle, stream->size)) {
        return 0;
    }
    const std::uint64_t moved = std::min(count, stream->size - std::min(stream->size, here));
    unsigned char last[kMaxSkipTail];
    const std::uint64_t back = std::min<std::uint64_t>(moved, tail.Wanted());
    // Reads go by offset, so moving is only a matter of where the next one starts.
    stream->where = here + moved - back;
    stream->sought = true;
    std::uint64_t got = 0;
    while (got < back) {
        const long long piece = ReadOn(stream, last + got, static_cast<std::size_t>(back - got));
        if (piece <= 0) {
            break;
        }
        got += static_cast<std::uint64_t>(piece);
        stream->where += static_cast<std::uint64_t>(piece);
    }
    tail.Add(last, got);
    return moved - back + got;
}

}  // namespace

std::uint64_t SkipBytes(Stream* stream, std::uint64_t count, std::uint8_t* tail,
                        std::size_t tailBytes, Passing passing) noexcept {
    // Reading through, as one read would, nothing is read once the file has ended.
    if (stream == nullptr || stream->writing || count == 0 ||
        (passing == Passing::kReadThrough && stream->atEnd)) {
        return 0;
    }
    Tail last(tail == nullptr ? 0 : tailBytes);
    std::uint64_t done = stream->end - stream->begin;
    if (done > count) {
        done = count;
    }
    last.Add(stream->buffer.get() + stream->begin, done);
    stream->begin += static_cast<std::size_t>(done);
    if (done < count && stream->seekable && passing == Passing::kSeekWherePossible) {
        done += SeekOn(stream, count - done, last);
    }
    // A pipe or a device has no size to seek within: what it holds is read and dropped.
    // After a seek that stopped at the file's size, one read confirms the end, since some
    // files (those of /proc and /sys) report a size they do not have.
    while (done < count) {
        const std::uint64_t wanted =
            count - done < kStreamBufferBytes ? count - done : kStreamBufferBytes;
        const long long got =
            ReadOn(stream, stream->buffer.get(), static_cast<std::size_t>(wanted));
        if (got <= 0) {
            break;
        }
        last.Add(stream->buffer.get(), static_cast<std::uint64_t>(got));
        done += static_cast<std::uint64_t>(got);
        stream->where += static_cast<std::uint64_t>(got);
    }
    if (done < count) {
        stream->atEnd = true;
    }
    if (tail != nullptr) {
        last.CopyTo(tail);
    }
    return done;
}

}  // namespace zoro
