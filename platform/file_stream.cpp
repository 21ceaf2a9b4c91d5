// Buffered reading and writing of file streams, with the C library's rules for short reads.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include "platform/platform.h"
#include "platform/stream_state.h"

namespace zoro {

namespace {

// Reads and writes of this many bytes or more bypass the stream's buffer.
constexpr std::size_t kDirectBytes = 8 * 1024;

// WriteSome, within the room a test left the stream; a stream without room fails as on a
// full disk.
long long WriteToFile(Stream* stream, const void* buffer, std::size_t bytes) {
    if (stream->room < 0) {
        return os::WriteSome(stream->handle, buffer, bytes);
    }
    if (stream->room == 0) {
        os::SetNoSpaceError();
        return -1;
    }
    if (bytes > static_cast<unsigned long long>(stream->room)) {
        bytes = static_cast<std::size_t>(stream->room);
    }
    long long put = os::WriteSome(stream->handle, buffer, bytes);
    if (put > 0) {
        stream->room -= put;
    }
    return put;
}

bool Flush(Stream* stream) {
    std::size_t done = 0;
    while (done < stream->end) {
        long long put = WriteToFile(stream, stream->buffer.get() + done, stream->end - done);
        if (put <= 0) {
            os::Fail(stream->target, FileStep::kWrite);
            stream->end = 0;
            return false;
        }
        done += static_cast<std::size_t>(put);
    }
    stream->end = 0;
    return true;
}

// Writes `bytes` zeros through WriteToFile, within any room a test left the stream.
void WriteZeros(Stream* stream, std::uint64_t bytes) {
    static const unsigned char zeros[4096] = {};
    while (bytes > 0) {
        const long long put = WriteToFile(
            stream, zeros, static_cast<std::size_t>(std::min<std::uint64_t>(bytes, sizeof zeros)));
        if (put <= 0) {
            os::Fail(stream->target, FileStep::kWrite);
            return;
        }
        bytes -= static_cast<std::uint64_t>(put);
    }
}

bool Failed(const Stream* stream) {
    return stream->target.failure.number != 0;
}

// Ends a stream; a write stream's file is put in place only when `commit` holds and
// nothing failed.
bool Finish(Stream* stream, bool commit, WriteError* error) {
    const std::unique_ptr<Stream> owned(stream);
    if (stream == nullptr) {
        return false;
    }
    if (!stream->writing) {
        return os::CloseHandleOf(stream->handle);
    }
    const bool finished = commit && Flush(stream) && !Failed(stream);
    const bool ok =
        os::PutInPlace(stream->target, finished, stream->buffer.get(), kStreamBufferBytes);
    if (error != nullptr) {
        *error = stream->target.failure;
    }
    return ok;
}

}  // namespace

Stream* OpenStream(const char* path, const char* mode, WriteError* error) noexcept {
    // An empty path names no file; for writing it would otherwise name a temporary in the
    // working folder.
    WriteError ignored;
    WriteError& failure = error != nullptr ? *error : ignored;
    failure = WriteError{};
    if (path == nullptr || path[0] == '\0' || mode == nullptr) {
        failure.number = ENOENT;
        return nullptr;
    }
    bool writing;
    if (std::strcmp(mode, "rb") == 0) {
        writing = false;
    } else if (std::strcmp(mode, "wb") == 0) {
        writing = true;
    } else {
        failure.number = EINVAL;
        return nullptr;
    }
    std::unique_ptr<Stream> stream(new (std::nothrow) Stream);
    if (stream != nullptr) {
        stream->buffer = AllocateOwned<unsigned char>(kStreamBufferBytes);
    }
    if (stream == nullptr || stream->buffer == nullptr) {
        failure.number = ENOMEM;
        return nullptr;
    }
    stream->writing = writing;
    if (writing) {
        stream->room = WriteLimitForTesting();
        stream->target = os::OpenForWriting(path);
        stream->handle = stream->target.handle;
        failure = stream->target.failure;
    } else {
        stream->handle = os::OpenForReading(path);
        if (stream->handle == os::kNoHandle) {
            failure = WriteError{FileStep::kOpen, os::LastSystemError()};
        }
    }
    if (stream->handle == os::kNoHandle) {
        return nullptr;
    }
    stream->seekable = !writing && os::SizeOf(stream->handle, stream->size);
    return stream.release();
}

std::size_t ReadItems(void* buffer, std::size_t size, std::size_t count, Stream* stream) noexcept {
    if (stream == nullptr || stream->writing || size == 0 || count == 0) {
        return 0;
    }
    if (count > SIZE_MAX / size) {
        count = SIZE_MAX / size;
    }
    unsigned char* out = static_cast<unsigned char*>(buffer);
    const std::size_t wanted = size * count;
    std::size_t have = 0;
    while (have < wanted) {
        std::size_t buffered = stream->end - stream->begin;
        if (buffered > 0) {
            std::size_t take = buffered < wanted - have ? buffered : wanted - have;
            std::memcpy(out + have, stream->buffer.get() + stream->begin, take);
            stream->begin += take;
            have += take;
            continue;
        }
        // Requests of a few pages or more go straight to the caller's buffer, so a reader
        // that skips between them is not read ahead for; small ones refill ours.
        long long got;
        if (wanted - have >= kDirectBytes) {
            got = ReadOn(stream, out + have, wanted - have);
            if (got > 0) {
                have += static_cast<std::size_t>(got);
            }
        } else {
            // After a seek the reader is likely to seek again: a few columns of each row of
            // a wide picture. Only what it asks for is read then; a full refill would copy a
            // buffer's worth for them each time.
            const std::size_t refill = stream->sought ? wanted - have : kStreamBufferBytes;
            stream->sought = false;
            got = ReadOn(stream, stream->buffer.get(), refill);
            stream->begin = 0;
            stream->end = got > 0 ? static_cast<std::size_t>(got) : 0;
        }
        stream->where += got > 0 ? static_cast<std::uint64_t>(got) : 0;
        if (got <= 0) {
            stream->atEnd = true;
            break;
        }
    }
    return have / size;
}

std::size_t WriteItems(const void* buffer, std::size_t size, std::size_t count,
                       Stream* stream) noexcept {
    if (stream == nullptr || !stream->writing || Failed(stream) || size == 0 || count == 0) {
        return 0;
    }
    if (count > SIZE_MAX / size) {
        count = SIZE_MAX / size;
    }
    const unsigned char* in = static_cast<const unsigned char*>(buffer);
    const std::size_t total = size * count;
    std::size_t done = 0;
    while (done < total) {
        // A block of rows goes straight to the file, after whatever is held before it:
        // copying it through the buffer would cost as much again as the write.
        if (total - done >= kDirectBytes) {
            if (stream->end > 0 && !Flush(stream)) {
                break;
            }
            long long put = WriteToFile(stream, in + done, total - done);
            if (put <= 0) {
                os::Fail(stream->target, FileStep::kWrite);
                break;
            }
            done += static_cast<std::size_t>(put);
            continue;
        }
        std::size_t room = kStreamBufferBytes - stream->end;
        std::size_t take = room < total - done ? room : total - done;
        std::memcpy(stream->buffer.get() + stream->end, in + done, take);
        stream->end += take;
        done += take;
        if (stream->end == kStreamBufferBytes && !Flush(stream)) {
            done -= take;  // the bytes that did not reach the file are not counted
            break;
        }
    }
    return done / size;
}

bool EndOfStream(const Stream* stream) noexcept {
    return stream == nullptr || stream->atEnd;
}

bool CloseStream(Stream* stream, WriteError* error) noexcept {
    return Finish(stream, true, error);
}

void AbandonStream(Stream* stream) noexcept {
    Finish(stream, false, nullptr);
}

WriteError FailureOf(const Stream* stream) noexcept {
    return stream != nullptr && stream->writing ? stream->target.failure : WriteError{};
}

WriteError TryWriting(const char* path, std::uint64_t bytes) noexcept {
    if (path == nullptr || path[0] == '\0') {
        return WriteError{FileStep::kOpen, ENOENT};
    }
    Stream stream;
    stream.writing = true;
    stream.room = WriteLimitForTesting();
    stream.target = os::OpenForWriting(path, true);
    stream.handle = stream.target.handle;
    if (stream.handle == os::kNoHandle) {
        return stream.target.failure;
    }
    if (stream.target.InPlace()) {
        // Most refusals of a device (a full one among them) show in a write of nothing.
        if (os::WriteSome(stream.handle, "", 0) < 0) {
            os::Fail(stream.target, FileStep::kWrite);
        }
    } else if (stream.room >= 0 || !os::Reserve(stream.handle, bytes)) {
        // The room is reserved where the file system can, and written where it cannot.
        if (stream.room < 0 && !os::NotSupported(os::LastSystemError())) {
            os::Fail(stream.target, FileStep::kWrite);
        } else {
            WriteZeros(&stream, bytes);
        }
    }
    const WriteError error = stream.target.failure;
    os::PutInPlace(stream.target, false, nullptr, 0);
    return error;
}

}  // namespace zoro
