/* The floor of a crop that streams: reads the headers, the colour table and, of each row the
 * rectangle covers, only the bytes of its columns, and writes the rows of a 24-bit file as
 * they come. Nothing else is read, nothing is decoded twice and no row is held beyond the
 * output buffer; no crop can do less work and still be right.
 *
 *   zoro_stream_floor SOURCE DESTINATION WIDTH HEIGHT LEFT TOP
 *
 * Takes uncompressed files of 8, 16 (also with colour masks), 24 and 32 bits (also with
 * bit fields of 8-bit channels), stored either way up, with the rectangle wholly inside;
 * anything else exits with 2. An RLE8 file is read in sequence up to the end of the
 * rectangle's top row, its codes only counted, and the output's size written: the least
 * any crop of it must read. A benchmark, not a reader: it trusts the file as far as the
 * benchmark's inputs deserve. */
#define _FILE_OFFSET_BITS 64
#define _POSIX_C_SOURCE 200809L

#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { kFileHeader = 14, kInfoHeader = 40, kOutputBlock = 1 << 20 };

typedef uint8_t Colour[4]; /* blue, green, red, unused */

typedef struct {
    int32_t width, height;
    int top_down, run_length;
    uint16_t bits;
    uint32_t compression, offset, header_size, colours_used;
    uint32_t masks[3]; /* red, green, blue */
    Colour palette[256];
} Source;

static uint32_t Le32(const uint8_t* p) {
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

static uint16_t Le16(const uint8_t* p) {
    return (uint16_t)(p[0] | p[1] << 8);
}

static void Put32(uint8_t* p, uint32_t v) {
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
    p[2] = (uint8_t)(v >> 16);
    p[3] = (uint8_t)(v >> 24);
}

static int Fail(const char* why) {
    fprintf(stderr, "zoro_stream_floor: %s\n", why);
    return 2;
}

static int ReadAt(int fd, void* into, size_t length, off_t at) {
    return pread(fd, into, length, at) == (ssize_t)length;
}

/* Headers, masks and colour table; 0 when the file is not one this floor takes. */
static int ReadHeaders(int fd, Source* s) {
    uint8_t head[kFileHeader + 124 + 12];
    if (!ReadAt(fd, head, kFileHeader + kInfoHeader, 0) || head[0] != 'B' || head[1] != 'M') {
        return 0;
    }
    const uint8_t* info = head + kFileHeader;
    s->offset = Le32(head + 10);
    s->header_size = Le32(info);
    s->width = (int32_t)Le32(info + 4);
    s->height = (int32_t)Le32(info + 8);
    s->bits = Le16(info + 14);
    s->compression = Le32(info + 16);
    s->colours_used = Le32(info + 32);
    s->top_down = s->height < 0;
    s->height = s->top_down ? -s->height : s->height;
    if (s->header_size < kInfoHeader || s->header_size > 124 || s->width < 1 || s->height < 1) {
        return 0;
    }
    s->masks[0] = 0x7C00;
    s->masks[1] = 0x03E0;
    s->masks[2] = 0x001F;
    s->run_length = s->bits == 8 && s->compression == 1 && !s->top_down;
    if ((s->bits == 16 || s->bits == 32) && s->compression == 3) {
        /* The masks follow a 40-byte header and lie inside a longer one. */
        if (!ReadAt(fd, head + kFileHeader + kInfoHeader, 12, kFileHeader + kInfoHeader)) {
            return 0;
        }
        for (int c = 0; c < 3; ++c) {
            s->masks[c] = Le32(info + kInfoHeader + 4 * c);
        }
        /* At 32 bits only bytes in place: blue, green, red. */
        if (s->bits == 32 &&
            (s->masks[0] != 0xFF0000 || s->masks[1] != 0xFF00 || s->masks[2] != 0xFF)) {
            return 0;
        }
    } else if (s->compression != 0 && !s->run_length) {
        return 0;
    }
    if (s->bits == 8) {
        uint32_t count = s->colours_used == 0 || s->colours_used > 256 ? 256 : s->colours_used;
        off_t table = kFileHeader + (off_t)s->header_size;
        memset(s->palette, 0, sizeof s->palette);
        if (!ReadAt(fd, s->palette, 4 * count, table)) {
            return 0;
        }
    }
    return s->bits == 8 || s->bits == 16 || s->bits == 24 || s->bits == 32;
}

/* A mask's bits of `word`, widened to 8 bits by shifting them to the top. */
static uint8_t Widen(uint32_t word, uint32_t mask) {
    if (mask == 0) {
        return 0;
    }
    while ((mask & 1u) == 0) {
        mask >>= 1;
        word >>= 1;
    }
    int width = 0;
    for (uint32_t rest = mask; rest & 1u; rest >>= 1) {
        ++width;
    }
    word &= mask;
    return (uint8_t)(width >= 8 ? word >> (width - 8) : word << (8 - width));
}

/* The colour of every 16-bit word, so that a row converts by lookup as an indexed one does. */
static Colour* WordColours(const uint32_t masks[3]) {
    Colour* colours = malloc(65536 * sizeof(Colour));
    for (uint32_t word = 0; colours != NULL && word < 65536; ++word) {
        colours[word][0] = Widen(word, masks[2]);
        colours[word][1] = Widen(word, masks[1]);
        colours[word][2] = Widen(word, masks[0]);
    }
    return colours;
}

/* One output row (blue, green, red) from the needed bytes of a source row; `colours` holds
 * four bytes for each index or word. */
static void ConvertRow(uint16_t bits, const uint8_t* colours, const uint8_t* in, uint8_t* out,
                       int32_t width) {
    if (bits == 8) {
        for (int32_t x = 0; x < width; ++x) {
            memcpy(out + 3 * x, colours + 4 * in[x], 3);
        }
    } else if (bits == 16) {
        for (int32_t x = 0; x < width; ++x) {
            memcpy(out + 3 * x, colours + 4 * Le16(in + 2 * x), 3);
        }
    } else {
        for (int32_t x = 0; x < width; ++x) {
            memcpy(out + 3 * x, in + 4 * x, 3);
        }
    }
}

static void OutputHeaders(uint8_t* head, int32_t width, int32_t height, uint32_t stride) {
    uint32_t pixels = stride * (uint32_t)height;
    memset(head, 0, kFileHeader + kInfoHeader);
    head[0] = 'B';
    head[1] = 'M';
    Put32(head + 2, kFileHeader + kInfoHeader + pixels);
    Put32(head + 10, kFileHeader + kInfoHeader);
    uint8_t* info = head + kFileHeader;
    Put32(info, kInfoHeader);
    Put32(info + 4, (uint32_t)width);
    Put32(info + 8, (uint32_t)height);
    info[12] = 1;
    info[14] = 24;
    Put32(info + 20, pixels);
    Put32(info + 24, 3780);
    Put32(info + 28, 3780);
}

static int Crop(int in, int out, const Source* s, const int32_t rect[4]) {
    const int32_t width = rect[0], height = rect[1], left = rect[2], top = rect[3];
    const uint32_t bytes = s->bits / 8u;
    const off_t source_stride = ((off_t)s->width * s->bits + 31) / 32 * 4;
    const uint32_t stride = ((uint32_t)width * 3 + 3) / 4 * 4;
    const size_t span = (size_t)width * bytes;
    Colour* words = s->bits == 16 ? WordColours(s->masks) : NULL;
    const uint8_t* colours = s->bits == 16 ? words[0] : s->palette[0];
    uint8_t* block = malloc(kOutputBlock > stride ? kOutputBlock : stride);
    uint8_t* row = s->bits == 24 ? NULL : malloc(span);
    if (block == NULL || (s->bits != 24 && row == NULL) || (s->bits == 16 && words == NULL)) {
        return Fail("out of memory");
    }
    size_t filled = kFileHeader + kInfoHeader;
    OutputHeaders(block, width, height, stride);
    /* Output rows go bottom-up: stored bottom-up they follow the file, top-down they go
     * back through it. */
    const off_t first = s->top_down ? top + height - 1 : s->height - top - height;
    const off_t step = s->top_down ? -source_stride : source_stride;
    off_t at = s->offset + first * source_stride + (off_t)left * bytes;
    for (int32_t y = 0; y < height; ++y, at += step) {
        if (filled + stride > kOutputBlock) {
            if (write(out, block, filled) != (ssize_t)filled) {
                return Fail("cannot write");
            }
            filled = 0;
        }
        uint8_t* target = block + filled;
        /* At 24 bits the needed bytes are the output row: read them straight into place. */
        if (!ReadAt(in, s->bits == 24 ? target : row, span, at)) {
            return Fail("short read");
        }
        if (s->bits != 24) {
            ConvertRow(s->bits, colours, row, target, width);
        }
        memset(target + 3 * (size_t)width, 0, stride - 3 * (size_t)width);
        filled += stride;
    }
    if (write(out, block, filled) != (ssize_t)filled) {
        return Fail("cannot write");
    }
    free(words);
    free(row);
    free(block);
    return 0;
}

/* Reads the codes in sequence until `rows` rows have ended, then writes `bytes` bytes. */
static int ReadRunsThenWrite(int in, int out, const Source* s, int32_t rows, uint64_t bytes) {
    uint8_t* block = malloc(kOutputBlock);
    if (block == NULL || lseek(in, s->offset, SEEK_SET) < 0) {
        return Fail("out of memory");
    }
    int32_t ended = 0;
    size_t have = 0;   /* a code's first byte carried over from the last block */
    uint64_t skip = 0; /* bytes of stored indices or a delta still to pass */
    while (ended < rows) {
        const ssize_t got = read(in, block + have, kOutputBlock - have);
        if (got <= 0) {
            break;
        }
        const size_t end = have + (size_t)got;
        size_t i = skip < end ? (size_t)skip : end;
        skip -= i;
        for (; i + 1 < end && ended < rows; i += 2) {
            if (block[i] == 0 && block[i + 1] < 3) {
                ended += block[i + 1] == 0 ? 1 : block[i + 1] == 1 ? rows : 0;
                skip = block[i + 1] == 2 ? 2 : 0;
            } else if (block[i] == 0) {
                skip = (block[i + 1] + 1u) / 2 * 2;
            }
            const size_t room = end - (i + 2);
            const size_t passed = skip < room ? (size_t)skip : room;
            i += passed;
            skip -= passed;
        }
        have = i < end ? end - i : 0;
        if (have == 1) {
            block[0] = block[end - 1];
        }
    }
    memset(block, 0, kOutputBlock);
    for (uint64_t done = 0; done < bytes;) {
        const size_t piece = bytes - done < kOutputBlock ? (size_t)(bytes - done) : kOutputBlock;
        if (write(out, block, piece) != (ssize_t)piece) {
            return Fail("cannot write");
        }
        done += piece;
    }
    free(block);
    return 0;
}

int main(int argc, char** argv) {
    if (argc != 7) {
        return Fail("usage: zoro_stream_floor SOURCE DESTINATION WIDTH HEIGHT LEFT TOP");
    }
    int32_t rect[4];
    for (int i = 0; i < 4; ++i) {
        rect[i] = (int32_t)strtol(argv[3 + i], NULL, 10);
    }
    Source source;
    int in = open(argv[1], O_RDONLY);
    if (in < 0 || !ReadHeaders(in, &source)) {
        return Fail("not a source this floor takes");
    }
    if (rect[0] < 1 || rect[1] < 1 || rect[2] < 0 || rect[3] < 0 ||
        rect[2] > source.width - rect[0] || rect[3] > source.height - rect[1]) {
        return Fail("the rectangle must lie inside the source");
    }
    int out = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0) {
        return Fail("cannot create the destination");
    }
    const uint64_t output_bytes =
        kFileHeader + kInfoHeader + ((uint64_t)rect[0] * 3 + 3) / 4 * 4 * (uint64_t)rect[1];
    int result = source.run_length
                     ? ReadRunsThenWrite(in, out, &source, source.height - rect[3], output_bytes)
                     : Crop(in, out, &source, rect);
    close(in);
    return close(out) == 0 ? result : Fail("cannot write");
}
