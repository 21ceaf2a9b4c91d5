// What a Stream holds, shared by the files of the platform layer that read, skip and write
// it. Only the platform layer includes this header.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/system_files.h"

namespace zoro {

// The buffer every stream reads ahead into or gathers writes in.
constexpr std::size_t kStreamBufferBytes = 64 * 1024;

struct Stream {
    os::Handle handle = os::kNoHandle;
    bool writing = false;
    bool atEnd = false;       // the end-of-file indicator
    bool seekable = false;    // reading a file with a size, so skips may seek
    bool sought = false;      // moved by a seek since the buffer was last filled
    std::uint64_t size = 0;   // seekable: the file's size when last asked
    std::uint64_t where = 0;  // seekable: where the next read from the file starts
    OwnedArray<unsigned char> buffer;
    std::size_t begin = 0;   // reading: next unread byte in the buffer
    std::size_t end = 0;     // reading: bytes in the buffer; writing: bytes pending
    os::WriteTarget target;  // writing only; its failure is the stream's
    long long room = -1;     // bytes the file may still take under a test's limit; -1: no limit
};

// Reads up to `bytes` from where the stream stands in its file, without moving `where`: on
// a file that can seek by its offset, so that moving within the file costs no call.
long long ReadOn(Stream* stream, void* buffer, std::size_t bytes) noexcept;

// The limit LimitWritesForTesting set for the calling thread; -1 when there is none.
long long WriteLimitForTesting() noexcept;

}  // namespace zoro
