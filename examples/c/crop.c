/* The smallest C host of the module: loads it with dlopen, as a host application does,
   and crops one file.
     crop MODULE SOURCE DESTINATION WIDTH HEIGHT LEFT TOP
   Build: cc -std=c11 crop.c -ldl -o crop */
#include <dlfcn.h>
#include <locale.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <uchar.h>

typedef int32_t (*CropFunction)(const char16_t*, const char16_t*, int32_t, int32_t, int32_t,
                                int32_t);

/* The module takes UTF-16 paths; the command line gives UTF-8. Returns NULL for bytes
   that are not UTF-8. */
static char16_t* Utf16(const char* text) {
    size_t length = strlen(text);
    char16_t* wide = calloc(length + 1, sizeof *wide); /* never more units than bytes */
    mbstate_t state;
    size_t units = 0;
    memset(&state, 0, sizeof state);
    while (wide != NULL && *text != '\0') {
        size_t used = mbrtoc16(&wide[units], text, length, &state);
        if (used == (size_t)-1 || used == (size_t)-2) {
            free(wide);
            return NULL;
        }
        if (used != (size_t)-3) { /* -3: the second half of a surrogate pair, no input */
            text += used;
            length -= used;
        }
        ++units;
    }
    return wide;
}

int main(int argc, char** argv) {
    if (argc != 8) {
        fprintf(stderr, "usage: crop MODULE SOURCE DESTINATION WIDTH HEIGHT LEFT TOP\n");
        return 2;
    }
    setlocale(LC_ALL, "C.UTF-8");
    void* module = dlopen(argv[1], RTLD_NOW);
    CropFunction crop = module != NULL ? (CropFunction)dlsym(module, "BMPCrop") : NULL;
    if (crop == NULL) {
        fprintf(stderr, "cannot load BMPCrop: %s\n", dlerror());
        return 1;
    }
    char16_t* source = Utf16(argv[2]);
    char16_t* destination = Utf16(argv[3]);
    if (source == NULL || destination == NULL) {
        fprintf(stderr, "the paths must be UTF-8\n");
        return 1;
    }
    /* Always 999: the outcome is the file. */
    crop(source, destination, atoi(argv[4]), atoi(argv[5]), atoi(argv[6]), atoi(argv[7]));
    free(source);
    free(destination);
    return 0;
}
