/* The floor of anything that must see every pixel of a file: reads it from the first byte
 * to the last into one buffer of a megabyte, and touches nothing else. A thumbnail, which
 * must read every row, can only come near it.
 *
 *   zoro_read_floor FILE
 */
#define _FILE_OFFSET_BITS 64
#define _POSIX_C_SOURCE 200809L

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

enum { kBuffer = 1 << 20 };

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    const int file = open(argv[1], O_RDONLY);
    char* buffer = malloc(kBuffer);
    if (file < 0 || buffer == NULL) {
        perror(argv[1]);
        return 1;
    }
    long long total = 0;
    ssize_t got;
    while ((got = read(file, buffer, kBuffer)) > 0) {
        total += got;
    }
    free(buffer);
    close(file);
    return got < 0 || total == 0;
}
