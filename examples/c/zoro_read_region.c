/* A C host of libzoro: reads a rectangle of a file into memory as RGB bytes, zeros outside
   the picture, and prints its size and its top-left pixel.
     zoro_read_region SOURCE LEFT TOP WIDTH HEIGHT
   Exits 1 when the library refuses, 2 on bad arguments.
   Build: cc -std=c11 zoro_read_region.c -Ic_library -Lbuild/dev -lzoro -o zoro_read_region */
#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include "zoro.h"

static const char kUsage[] = "usage: zoro_read_region SOURCE WIDTH HEIGHT LEFT TOP\n";

/* atoi would take "abc" as 0 and "12px" as 12; only a whole number that fits is taken. */
static int WholeNumber(const char* text, int32_t* value) {
    char* end;
    errno = 0;
    long number = strtol(text, &end, 10);
    if (end == text || *end != '\0' || errno == ERANGE || number < INT32_MIN ||
        number > INT32_MAX) {
        return 0;
    }
    *value = (int32_t)number;
    return 1;
}

int main(int argc, char** argv) {
    static const char* const kNames[] = {"WIDTH", "HEIGHT", "LEFT", "TOP"};
    int32_t numbers[4];
    if (argc != 6) {
        fputs(kUsage, stderr);
        return 2;
    }
    for (int i = 0; i < 4; ++i) {
        if (!WholeNumber(argv[2 + i], &numbers[i])) {
            fprintf(stderr,
                    "zoro_read_region: %s must be a whole number from -2147483648 to 2147483647, "
                    "not \"%s\"\n%s",
                    kNames[i], argv[2 + i], kUsage);
            return 2;
        }
    }
    const int32_t width = numbers[0], height = numbers[1], left = numbers[2], top = numbers[3];
    char reason[512] = "";
    zoro_options options = ZORO_OPTIONS_INIT;
    options.reason = reason;
    options.reason_size = sizeof reason;

    /* A size below 1 x 1 is left to the library to refuse, with its reason; no memory is
       needed for it. */
    uint8_t* pixels = NULL;
    const ptrdiff_t stride = width > 0 ? (ptrdiff_t)width * 3 : 0;
    if (width > 0 && height > 0) {
        if ((size_t)height > SIZE_MAX / (size_t)stride ||
            (pixels = malloc((size_t)stride * (size_t)height)) == NULL) {
            fprintf(stderr, "zoro_read_region: %s: %d x %d pixels\n",
                    zoro_status_text(ZORO_NO_MEMORY), (int)width, (int)height);
            return 1;
        }
    }
    /* The name goes as the command line gives it: the library takes any bytes on POSIX. */
    zoro_status status = zoro_read_region(argv[1], width, height, left, top, ZORO_RGB,
                                          ZORO_EDGES_ZEROS, pixels, stride, NULL, NULL, &options);
    if (status < ZORO_OK) {
        fprintf(stderr, "zoro_read_region: %s\n",
                reason[0] != '\0' ? reason : zoro_status_text(status));
        free(pixels);
        return 1;
    }
    if (status > ZORO_OK) {
        /* A warning: the pixels were read all the same. */
        fprintf(stderr, "zoro_read_region: warning: %s\n", reason);
    }
    printf("%dx%d, top-left %d %d %d\n", (int)width, (int)height, pixels[0], pixels[1], pixels[2]);
    free(pixels);
    return 0;
}
