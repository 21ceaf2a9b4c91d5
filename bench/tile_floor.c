/* The floor of tiling: reads the source once, in sequence, and writes every tile's bytes,
 * headers and rows of a 24-bit file, undecoded, into a file of its own. No tiler can read
 * less or write less.
 *
 *   zoro_tile_floor SOURCE OUTDIR WIDTH HEIGHT TILE [--band]
 *
 * WIDTH and HEIGHT are the picture's; tiles of TILE x TILE are cut at its edges. The floor
 * writes from one small block that stays in the processor's cache. With --band it writes
 * the tiles' own bytes instead, as a tiler must: a band of TILE stored rows is read into
 * memory, then each tile goes to its file in one gathered write, with no copy in user
 * space. What this adds to the floor is what bytes fresh from the source cost any tiler. */
#define _FILE_OFFSET_BITS 64
#define _POSIX_C_SOURCE 200809L
#define _XOPEN_SOURCE 700

#include <fcntl.h>
#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

enum { kBlock = 1 << 20 };

static int Fail(const char* why) {
    fprintf(stderr, "zoro_tile_floor: %s\n", why);
    return 2;
}

static long Smaller(long a, long b) {
    return a < b ? a : b;
}

// Header bytes are zeros here too: what is timed is the bytes' way, not their values.
static int WriteTile(const char* outdir, long row, long column, struct iovec* parts, long count) {
    char name[4096];
    snprintf(name, sizeof name, "%s/tile-%ld-%ld.bmp", outdir, row, column);
    const int out = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0) {
        return 0;
    }
    for (long done = 0; done < count; done += IOV_MAX) {
        const int n = (int)Smaller(count - done, IOV_MAX);
        ssize_t bytes = 0;
        for (int i = 0; i < n; ++i) {
            bytes += (ssize_t)parts[done + i].iov_len;
        }
        if (writev(out, parts + done, n) != bytes) {
            close(out);
            return 0;
        }
    }
    return close(out) == 0;
}

// Bands of TILE stored rows, each tile written whole from the band.
static int Bands(const char* source, const char* outdir, long width, long height, long tile) {
    static uint8_t zeros[54];
    const long rowBytes = (width * 3 + 3) / 4 * 4;
    uint8_t* band = malloc((size_t)(rowBytes * tile));
    struct iovec* parts = calloc((size_t)(2 * tile + 1), sizeof *parts);
    const int in = open(source, O_RDONLY);
    if (band == NULL || parts == NULL || in < 0 || lseek(in, 54, SEEK_SET) != 54) {
        return Fail("cannot start");
    }
    mkdir(outdir, 0755);
    const long bands = (height + tile - 1) / tile;
    for (long b = 0; b < bands; ++b) {
        const long rows = b == 0 && height % tile != 0 ? height % tile : tile;
        if (read(in, band, (size_t)(rowBytes * rows)) != rowBytes * rows) {
            return Fail("cannot read a band");
        }
        for (long left = 0; left < width; left += tile) {
            const long w = Smaller(width - left, tile), pad = (4 - w * 3 % 4) % 4;
            long count = 0;
            parts[count++] = (struct iovec){zeros, 54};
            for (long r = 0; r < rows; ++r) {
                parts[count++] = (struct iovec){band + r * rowBytes + left * 3, (size_t)(w * 3)};
                if (pad > 0) {
                    parts[count++] = (struct iovec){zeros, (size_t)pad};
                }
            }
            if (!WriteTile(outdir, bands - 1 - b, left / tile, parts, count)) {
                return Fail("cannot write a tile");
            }
        }
    }
    close(in);
    free(parts);
    free(band);
    return 0;
}

int main(int argc, char** argv) {
    const int band = argc == 7 && strcmp(argv[6], "--band") == 0;
    if (argc != 6 && !band) {
        return Fail("usage: zoro_tile_floor SOURCE OUTDIR WIDTH HEIGHT TILE [--band]");
    }
    const long width = strtol(argv[3], NULL, 10), height = strtol(argv[4], NULL, 10);
    const long tile = strtol(argv[5], NULL, 10);
    if (band) {
        return width < 1 || height < 1 || tile < 1 ? Fail("cannot start")
                                                   : Bands(argv[1], argv[2], width, height, tile);
    }
    uint8_t* block = calloc(kBlock, 1);
    const int in = open(argv[1], O_RDONLY);
    if (block == NULL || in < 0 || width < 1 || height < 1 || tile < 1) {
        return Fail("cannot start");
    }
    while (read(in, block, kBlock) > 0) {
    }
    close(in);
    memset(block, 0, kBlock);
    mkdir(argv[2], 0755);
    char name[4096];
    for (long top = 0; top < height; top += tile) {
        for (long left = 0; left < width; left += tile) {
            const long w = width - left < tile ? width - left : tile;
            const long h = height - top < tile ? height - top : tile;
            uint64_t bytes = 54 + (uint64_t)((w * 3 + 3) / 4 * 4) * (uint64_t)h;
            snprintf(name, sizeof name, "%s/tile-%ld-%ld.bmp", argv[2], top / tile, left / tile);
            const int out = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out < 0) {
                return Fail("cannot write a tile");
            }
            while (bytes > 0) {
                const size_t piece = bytes < kBlock ? (size_t)bytes : kBlock;
                if (write(out, block, piece) != (ssize_t)piece) {
                    return Fail("cannot write a tile");
                }
                bytes -= piece;
            }
            close(out);
        }
    }
    free(block);
    return 0;
}
