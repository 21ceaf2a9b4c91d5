/* A C program built against an installed tree through pkg-config's zoro: it crops the
   file the module's consumer wrote, by the C library, and checks the statuses. */
#include <stdio.h>
#include <string.h>
#include <zoro.h>

int main(void) {
    char reason[128] = "";
    zoro_options options = ZORO_OPTIONS_INIT;
    options.reason = reason;
    options.reason_size = sizeof reason;
    if (strcmp(zoro_version(), ZORO_VERSION_TEXT) != 0 ||
        zoro_version_number() != ZORO_VERSION_NUMBER) {
        fprintf(stderr, "the library is %s, the header %s\n", zoro_version(), ZORO_VERSION_TEXT);
        return 1;
    }
    zoro_status status = zoro_crop("c-in.bmp", "zoro-out.bmp", 1, 1, 1, 0, &options);
    if (status != ZORO_OK) {
        fprintf(stderr, "zoro_crop: %s: %s\n", zoro_status_text(status), reason);
        return 1;
    }
    status = zoro_crop("no-such.bmp", "zoro-out.bmp", 1, 1, 1, 0, &options);
    if (status != ZORO_NO_SUCH_FILE || strstr(reason, "No such file") == NULL) {
        fprintf(stderr, "a missing source gave %s: %s\n", zoro_status_text(status), reason);
        return 1;
    }
    return 0;
}
