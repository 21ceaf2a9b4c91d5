/*
 * Reads a BMP file's fixed headers from a path or from a stream that is already open, without
 * validating them. The success results of the record readers are dropped, so a short file leaves
 * the later fields at their constructor values.
 */
#include "bmp/header_probes.h"

namespace zoro {

FileHeader ReadFileHeaderFrom(Stream* stream) {
    FileHeader header;
    ReadChecked(&header.bfType, sizeof header.bfType, 1, stream);
    ReadFileHeaderAfterType(header, stream);
    return header;
}

InfoHeader ReadInfoHeaderFrom(Stream* stream) {
    InfoHeader header;
    ReadInfoHeaderFields(header, stream);
    return header;
}

FileHeader ReadFileHeader(const char* path) {
    const OwnedStream stream = Open(path, "rb");
    // A default FileHeader holds kBmpMagic, so bfType is set to 0 here to mark a file that could
    // not be opened.
    if (stream == nullptr) {
        FileHeader header;
        header.bfType = 0;
        return header;
    }
    return ReadFileHeaderFrom(stream.get());
}

InfoHeader ReadInfoHeader(const char* path) {
    const OwnedStream stream = Open(path, "rb");
    if (stream == nullptr) {
        return InfoHeader();
    }
    // Passes over the 14-byte file header so that reading starts at the info header.
    SkipBytes(stream.get(), kFileHeaderBytes, nullptr, 0, Passing::kReadThrough);
    return ReadInfoHeaderFrom(stream.get());
}

std::int32_t FileColorDepth(const char* path) {
    return ReadInfoHeader(path).biBitCount;
}

}  // namespace zoro
