// What bmptool finds out about a source file by itself, from its headers, before the
// library or the module reads it. Every command holds its sources to the same rules.
#pragma once

#include <cstdint>
#include <string>

#include "bmp/header_records.h"

namespace zoro {

struct SourceHeaders {
    std::string problem;  // why the headers cannot be had; empty when they were read
    FileHeader file;
    InfoHeader info;
    std::int64_t bytes = 0;  // the length of the file
};

// Reads the headers of `path`, which must be a readable regular file (a device or a pipe
// would lose the bytes read here) that begins with "BM" and is long enough for its
// headers. `problem` names the path.
SourceHeaders ReadSourceHeaders(const std::string& path);

// Why the library does not read a file with these headers: an OS/2 1.x header or a
// header the reader turns away. Empty when it reads it.
std::string ReasonNotRead(const SourceHeaders& source);

// The reason a command gives for a source it will not use: `problem`, or
// ReasonNotRead after the path. Empty when the library reads the file.
std::string ReasonSourceRefused(const std::string& path, const SourceHeaders& source);

// ReasonSourceRefused, or why an image of the file's size cannot be held: the reason a
// command that loads the whole picture gives. Empty when it can load the file.
std::string ReasonNotLoaded(const std::string& path, const SourceHeaders& source);

// For -v: how a file that ends before its pixel data does is read; empty when it holds
// every row.
std::string ShortSourceNote(const std::string& path, const SourceHeaders& source);

}  // namespace zoro
