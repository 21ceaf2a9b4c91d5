// Reads at a position of their own, for rows a reader needs in another order than the
// file's: the read-ahead buffer is dropped and the handle moved.
#include "platform/platform.h"
#include "platform/stream_state.h"

namespace zoro {

bool CanSeek(const Stream* stream) noexcept {
    return stream != nullptr && !stream->writing && stream->seekable;
}

std::uint64_t OffsetOf(const Stream* stream) noexcept {
    return stream == nullptr ? 0 : stream->where - (stream->end - stream->begin);
}

std::uint64_t LengthOf(Stream* stream) noexcept {
    if (!CanSeek(stream) || !os::SizeOf(stream->handle, stream->size)) {
        return 0;
    }
    return stream->size;
}

long long ReadOn(Stream* stream, void* buffer, std::size_t bytes) noexcept {
    return stream->seekable ? os::ReadSomeAt(stream->handle, buffer, bytes, stream->where)
                            : os::ReadSome(stream->handle, buffer, bytes);
}

bool SeekStream(Stream* stream, std::uint64_t offset) noexcept {
    if (!CanSeek(stream)) {
        return false;
    }
    stream->begin = stream->end = 0;
    stream->where = offset;
    stream->atEnd = false;
    stream->sought = true;
    return true;
}

std::size_t ReadAt(Stream* stream, std::uint64_t offset, void* buffer, std::size_t bytes) noexcept {
    if (!CanSeek(stream)) {
        return 0;
    }
    stream->begin = stream->end = 0;
    stream->where = offset;
    std::size_t got = 0;
    while (got < bytes) {
        const long long piece = ReadOn(stream, static_cast<char*>(buffer) + got, bytes - got);
        if (piece <= 0) {
            break;
        }
        got += static_cast<std::size_t>(piece);
        stream->where += static_cast<std::size_t>(piece);
    }
    return got;
}

}  // namespace zoro
