/* The floor of a BMP pyramid: reads the source once, in sequence, and writes every tile of
 * every DeepZoom level, headers and rows of a 24-bit file, from one block that stays in the
 * processor's cache. No pyramid can read less or write less.
 *
 *   zoro_pyramid_floor SOURCE OUT WIDTH HEIGHT TILE OVERLAP
 *
 * WIDTH and HEIGHT are the picture's; the tree is OUT_files/LEVEL/COLUMN_ROW.bmp, levels
 * from 1 x 1 to the picture, each half the next rounded up, tiles of TILE widened by OVERLAP
 * on each side that has a neighbour and cut at the level's edge. */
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
    fprintf(stderr, "zoro_pyramid_floor: %s\n", why);
    return 2;
}

static long Least(long a, long b) {
    return a < b ? a : b;
}

static long Most(long a, long b) {
    return a > b ? a : b;
}

/* Every tile of a level of `width` x `height`, written from `block`. */
static int Level(const char* folder, long level, long width, long height, long tile, long overlap,
                 const uint8_t* block) {
    char name[4200]; /* room for the folder and three numbers */
    snprintf(name, sizeof name, "%s/%ld", folder, level);
    mkdir(name, 0755);
    for (long row = 0; row * tile < height; ++row) {
        for (long column = 0; column * tile < width; ++column) {
            const long left = Most(column * tile - overlap, 0);
            const long top = Most(row * tile - overlap, 0);
            const long w = Least((column + 1) * tile + overlap, width) - left;
            const long h = Least((row + 1) * tile + overlap, height) - top;
            uint64_t bytes = 54 + (uint64_t)((w * 3 + 3) / 4 * 4) * (uint64_t)h;
            snprintf(name, sizeof name, "%s/%ld/%ld_%ld.bmp", folder, level, column, row);
            const int out = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out < 0) {
                return 0;
            }
            while (bytes > 0) {
                const size_t piece = bytes < kBlock ? (size_t)bytes : kBlock;
                if (write(out, block, piece) != (ssize_t)piece) {
                    close(out);
                    return 0;
                }
                bytes -= piece;
            }
            close(out);
        }
    }
    return 1;
}

int main(int argc, char** argv) {
    if (argc != 7) {
        return Fail("usage: zoro_pyramid_floor SOURCE OUT WIDTH HEIGHT TILE OVERLAP");
    }
    const long width = strtol(argv[3], NULL, 10), height = strtol(argv[4], NULL, 10);
    const long tile = strtol(argv[5], NULL, 10), overlap = strtol(argv[6], NULL, 10);
    uint8_t* block = calloc(kBlock, 1);
    const int in = open(argv[1], O_RDONLY);
    if (block == NULL || in < 0 || width < 1 || height < 1 || tile < 1 || overlap < 0) {
        return Fail("cannot start");
    }
    while (read(in, block, kBlock) > 0) {
    }
    close(in);
    memset(block, 0, kBlock);
    char folder[4096];
    if (snprintf(folder, sizeof folder, "%s_files", argv[2]) >= (int)sizeof folder) {
        return Fail("the name is too long");
    }
    mkdir(folder, 0755);
    long deepest = 0;
    while ((1L << deepest) < Most(width, height)) {
        ++deepest;
    }
    for (long level = deepest; level >= 0; --level) {
        const long scale = 1L << (deepest - level);
        if (!Level(folder, level, (width + scale - 1) / scale, (height + scale - 1) / scale, tile,
                   overlap, block)) {
            return Fail("cannot write a tile");
        }
    }
    free(block);
    return 0;
}
