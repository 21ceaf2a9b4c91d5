/* Random 256 x 256 patches of one picture read into memory through the C library: the same
   boxes through one handle (zoro_source_read_region) and as path calls (zoro_read_region,
   each opening the file). Prints patches a second for each.

     zoro_handle_patches PICTURE [COUNT]   (default 1000) */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <zoro.h>

enum { kSide = 256 };

static double Now(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec + (double)now.tv_nsec / 1e9;
}

/* The boxes of bench/read_region.py: the same generator and seed. */
static void Box(uint64_t* state, int32_t width, int32_t height, int32_t* left, int32_t* top) {
    *state = (*state * 1103515245u + 12345u) % 2147483648u;
    *left = (int32_t)(*state % (uint64_t)(width - kSide));
    *state = (*state * 1103515245u + 12345u) % 2147483648u;
    *top = (int32_t)(*state % (uint64_t)(height - kSide));
}

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: zoro_handle_patches PICTURE [COUNT]\n");
        return 2;
    }
    const int count = argc > 2 ? atoi(argv[2]) : 1000;
    static uint8_t pixels[3 * kSide * kSide];
    zoro_status status = ZORO_OK;
    zoro_source* source = zoro_open(argv[1], NULL, &status);
    zoro_info info = ZORO_INFO_INIT;
    if (source == NULL || zoro_source_info(source, &info) != ZORO_OK) {
        fprintf(stderr, "cannot open %s: %s\n", argv[1], zoro_status_text(status));
        return 1;
    }
    zoro_request request = ZORO_REQUEST_INIT;
    request.width = request.height = kSide;
    request.pixels = pixels;
    request.stride = 3 * kSide;
    uint64_t state = 12345;
    double started = Now();
    for (int i = 0; i < count; ++i) {
        Box(&state, info.width, info.height, &request.left, &request.top);
        if (zoro_source_read_region(source, &request, NULL, NULL, NULL) < ZORO_OK) {
            fprintf(stderr, "%s\n", zoro_source_reason(source));
            return 1;
        }
    }
    const double handle = Now() - started;
    zoro_close(source);
    state = 12345;
    started = Now();
    for (int i = 0; i < count; ++i) {
        int32_t left, top;
        Box(&state, info.width, info.height, &left, &top);
        if (zoro_read_region(argv[1], kSide, kSide, left, top, ZORO_RGB, ZORO_EDGES_REPEAT, pixels,
                             3 * kSide, NULL, NULL, NULL) < ZORO_OK) {
            return 1;
        }
    }
    const double paths = Now() - started;
    printf("%d patches of %d x %d: one handle %.0f a second, path calls %.0f a second\n", count,
           kSide, kSide, count / handle, count / paths);
    return 0;
}
