/* The floor of tiling: reads the source once, in sequence, and writes every tile's bytes,
 * headers and rows of a 24-bit file, undecoded, into a file of its own. No tiler can read
 * less or write less.
 *
 *   zoro_tile_floor SOURCE OUTDIR WIDTH HEIGHT TILE
 *
 * WIDTH and HEIGHT are the picture's; tiles of TILE x TILE are cut at its edges. */
#define _FILE_OFFSET_BITS 64
#define _POSIX_C_SOURCE 200809L

#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

enum { kBlock = 1 << 20 };

static int Fail(const char* why) {
    fprintf(stderr, "zoro_tile_floor: %s\n", why);
    return 2;
}

int main(int argc, char** argv) {
    if (argc != 6) {
        return Fail("usage: zoro_tile_floor SOURCE OUTDIR WIDTH HEIGHT TILE");
    }
    const long width = strtol(argv[3], NULL, 10), height = strtol(argv[4], NULL, 10);
    const long tile = strtol(argv[5], NULL, 10);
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
