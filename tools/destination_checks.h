// What bmptool finds out about a destination by itself: whether it was written, and if
// not, why.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace zoro {

// Enough of a file's identity to tell whether it was replaced or rewritten.
struct FileStamp {
    bool exists = false;
    bool regular = false;
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified{};
    timespec changed{};
};

FileStamp StampOf(const std::string& path);

// True when `path` was created, replaced or written since `before` was taken.
bool WrittenSince(const FileStamp& before, const std::string& path);

// Why `path` was not written, from the writer's error, as the system words it ("cannot
// write 'x': Permission denied").
std::string ReasonNotWritten(const std::string& path, const WriteError& error);

// The destination as the file calls take it: "-" is standard output, which -v then leaves
// to the file.
std::string DestinationPath(const std::string& argument);

// Checks that a regular file at `path` holds a BMP image of the expected size and depth;
// empty when it does, otherwise what is wrong. Other kinds of file pass, and so do
// names of open descriptors such as /dev/stdout.
std::string ReasonWrongOutput(const std::string& path, std::int32_t width, std::int32_t height,
                              std::int32_t depth);

// The bytes of the headers and pixel rows of a BMP file of that size and depth: a lower
// bound of its length, enough to tell whether it could fit.
std::int64_t LeastFileBytes(std::int32_t width, std::int32_t height, std::int32_t depth);

}  // namespace zoro
