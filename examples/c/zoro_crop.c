/* A C host of libzoro: crops one file and says why when it cannot.
     zoro_crop SOURCE DESTINATION WIDTH HEIGHT LEFT TOP
   Exits 1 when the library refuses, 2 on bad arguments.
   Build: cc -std=c11 zoro_crop.c -Ic_library -Lbuild/dev -lzoro -o zoro_crop */
#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include "zoro.h"

static const char kUsage[] = "usage: zoro_crop SOURCE DESTINATION WIDTH HEIGHT LEFT TOP\n";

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
    if (argc != 7) {
        fputs(kUsage, stderr);
        return 2;
    }
    for (int i = 0; i < 4; ++i) {
        if (!WholeNumber(argv[3 + i], &numbers[i])) {
            fprintf(stderr,
                    "zoro_crop: %s must be a whole number from -2147483648 to 2147483647, not "
                    "\"%s\"\n%s",
                    kNames[i], argv[3 + i], kUsage);
            return 2;
        }
    }
    char reason[512] = "";
    zoro_options options = ZORO_OPTIONS_INIT;
    options.reason = reason;
    options.reason_size = sizeof reason;
    /* The names go as the command line gives them: the library takes any bytes on POSIX. */
    zoro_status status =
        zoro_crop(argv[1], argv[2], numbers[0], numbers[1], numbers[2], numbers[3], &options);
    if (status < ZORO_OK) {
        fprintf(stderr, "zoro_crop: %s\n", reason[0] != '\0' ? reason : zoro_status_text(status));
        return 1;
    }
    if (status > ZORO_OK) {
        /* A warning, such as a source cut short: the file was written all the same. */
        fprintf(stderr, "zoro_crop: warning: %s\n", reason);
    }
    return 0;
}
