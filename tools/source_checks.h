// What bmptool finds out about a source file by itself, from its headers, before the
// library or the module reads it. Every command holds its sources to the same rules.
#pragma once

#include <cstdint>
#include <string>

#include "bmp/file_preamble.h"
#include "bmp/header_records.h"
#include "bmp/source_judgement.h"

namespace zoro {

struct SourceHeaders {
    std::string problem;     // why the headers cannot be had; empty when they were read
    SourceJudgement byFull;  // the source as each reading judges it
    SourceJudgement byContract;

    const FileHeader& File() const { return byFull.preamble.file; }
    // The 40 bytes after the file header, as the contract reads them.
    const InfoHeader& Info() const { return byContract.preamble.header.info; }
    // What the full reading makes of the file's start.
    const Preamble& Full() const { return byFull.preamble; }
    std::int64_t Bytes() const { return byFull.length; }
};

// Reads the headers of `path`, which must be a readable regular file (a device or a pipe
// would lose the bytes read here) that begins with "BM" and holds the headers the full
// reading reads. `problem` names the path, in the words of the source's judgement.
SourceHeaders ReadSourceHeaders(const std::string& path);

// Why the library does not read a file with these headers by the rules of `reading`: an
// OS/2 1.x header (contract) or a header the reader turns away. Empty when it reads it.
std::string ReasonNotRead(const SourceHeaders& source, Reading reading);

// The reason a command gives for a source it will not use: `problem`, or
// ReasonNotRead after the path. Empty when the library reads the file.
std::string ReasonSourceRefused(const std::string& path, const SourceHeaders& source,
                                Reading reading);

// ReasonSourceRefused, or why an image of the file's size cannot be held: the reason a
// command that loads the whole picture gives. Empty when it can load the file.
std::string ReasonNotLoaded(const std::string& path, const SourceHeaders& source, Reading reading);

// How much of its pixel data a file that ends before it does holds, by its headers; a
// run-length coded file shows its end only when decoded.
struct ShortSource {
    std::int32_t held = 0;  // rows held in full
    std::int32_t rows = 0;  // 0 when the file holds every row, or shows its end only decoded
    std::string rest;       // what the reading makes of the other rows

    bool Cut() const { return held < rows; }
};

ShortSource ShortSourceOf(const SourceHeaders& source, Reading reading);

// How a file that ends before its pixel data does is read; empty when it holds every row,
// or when it is run-length coded.
std::string ShortSourceNote(const std::string& path, const SourceHeaders& source, Reading reading);

// Where both readings take the file but give other colours (16-bit channels, a colour
// table shorter than the depth's), what each gives; empty otherwise.
std::string ReadingsDifferNote(const SourceHeaders& source);

}  // namespace zoro
