/*
 * Moves the two fixed headers between memory and a stream one field at a time, each field read or
 * written with its own width and in file order. Reads go through ReadChecked, which reads nothing
 * once the stream has reached its end, and the reading functions still try every field so the
 * result only tells whether all of them arrived. Writes stop at the first failure.
 */
#include "bmp/header_records.h"

#include "platform/byte_order.h"

namespace zoro {

namespace {

template <typename Field>
bool ReadField(Field& field, Stream* stream) {
    // The field's bytes are stored in memory just as they arrive, without any byte swap.
    return ReadChecked(&field, sizeof field, 1, stream);
}

template <typename Field>
bool WriteField(const Field& field, Stream* stream) {
    return WriteItems(&field, sizeof field, 1, stream) == 1;
}

}  // namespace

FileHeader::FileHeader()
    : bfType(kBmpMagic), bfSize(0), bfReserved1(0), bfReserved2(0), bfOffBits(0) {}

// A fresh record has one plane, no compression and 3780 pixels per metre; every other field is 0.
InfoHeader::InfoHeader()
    : biSize(0),
      biWidth(0),
      biHeight(0),
      biPlanes(1),
      biBitCount(0),
      biCompression(BI_RGB),
      biSizeImage(0),
      biXPelsPerMeter(kDefaultPelsPerMeter),
      biYPelsPerMeter(kDefaultPelsPerMeter),
      biClrUsed(0),
      biClrImportant(0) {}

bool ReadChecked(void* buffer, std::size_t size, std::size_t count, Stream* stream) {
    // Once the end has been reached nothing is read and the buffer keeps what it held, which is
    // why a short file leaves constructor values behind.
    if (EndOfStream(stream)) {
        return false;
    }
    return ReadItems(buffer, size, count, stream) >= count;
}

// The reads are combined with & rather than && so that each one is made.
bool ReadFileHeaderAfterType(FileHeader& header, Stream* stream) {
    // bfType is read by the caller, so this starts at the file header's byte 2.
    bool whole = ReadField(header.bfSize, stream);
    whole &= ReadField(header.bfReserved1, stream);
    whole &= ReadField(header.bfReserved2, stream);
    whole &= ReadField(header.bfOffBits, stream);
    return whole;
}

bool ReadInfoHeaderFields(InfoHeader& header, Stream* stream) {
    bool whole = ReadField(header.biSize, stream);
    whole &= ReadField(header.biWidth, stream);
    whole &= ReadField(header.biHeight, stream);
    whole &= ReadField(header.biPlanes, stream);
    whole &= ReadField(header.biBitCount, stream);
    whole &= ReadField(header.biCompression, stream);
    whole &= ReadField(header.biSizeImage, stream);
    whole &= ReadField(header.biXPelsPerMeter, stream);
    whole &= ReadField(header.biYPelsPerMeter, stream);
    whole &= ReadField(header.biClrUsed, stream);
    whole &= ReadField(header.biClrImportant, stream);
    return whole;
}

bool WriteFileHeader(const FileHeader& header, Stream* stream) {
    // Unlike the reads, these writes are chained with &&, so the first failed write stops the
    // rest.
    return WriteField(header.bfType, stream) && WriteField(header.bfSize, stream) &&
           WriteField(header.bfReserved1, stream) && WriteField(header.bfReserved2, stream) &&
           WriteField(header.bfOffBits, stream);
}

bool WriteInfoHeader(const InfoHeader& header, Stream* stream) {
    return WriteField(header.biSize, stream) && WriteField(header.biWidth, stream) &&
           WriteField(header.biHeight, stream) && WriteField(header.biPlanes, stream) &&
           WriteField(header.biBitCount, stream) && WriteField(header.biCompression, stream) &&
           WriteField(header.biSizeImage, stream) && WriteField(header.biXPelsPerMeter, stream) &&
           WriteField(header.biYPelsPerMeter, stream) && WriteField(header.biClrUsed, stream) &&
           WriteField(header.biClrImportant, stream);
}

}  // namespace zoro
