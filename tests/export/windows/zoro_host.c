/* The C host of zoro.dll under Wine: UTF-8 and UTF-16 names, those outside any one code
   page among them, reach the same files; every status comes with the system's reason. */
#include <stdio.h>
#include <string.h>
#include <wchar.h>
#include <windows.h>
#include <zoro.h>

static int failures = 0;

static void Check(int ok, const char* what) {
    if (!ok) {
        printf("FAILED: %s\n", what);
        ++failures;
    }
}

/* A 3 x 2 file at 24 bits whose pixel (x, y) is blue 10 + x, green 20 + y, red 30. */
static const unsigned char kSource[] = {
    'B', 'M', 78,  0,  0, 0, 0,  0,  0,  0,  54, 0,  0,  0,  40, 0,  0,  0,  3,   0,
    0,   0,   2,   0,  0, 0, 1,  0,  24, 0,  0,  0,  0,  0,  24, 0,  0,  0,  196, 14,
    0,   0,   196, 14, 0, 0, 0,  0,  0,  0,  0,  0,  0,  0,  10, 21, 30, 11, 21,  30,
    12,  21,  30,  0,  0, 0, 10, 20, 30, 11, 20, 30, 12, 20, 30, 0,  0,  0};

static int WriteBytes(const wchar_t* name, const void* bytes, size_t count) {
    FILE* file = _wfopen(name, L"wb");
    int ok = file != NULL && fwrite(bytes, 1, count, file) == count;
    return file != NULL && fclose(file) == 0 && ok;
}

int main(void) {
    /* 日本-😀.bmp, in UTF-16 and in UTF-8. */
    static const wchar_t wide[] = L"\u65e5\u672c-\U0001F600.bmp";
    static const char utf8[] = "\xe6\x97\xa5\xe6\x9c\xac-\xf0\x9f\x98\x80.bmp";
    char reason[256] = "";
    zoro_options options = ZORO_OPTIONS_INIT;
    options.reason = reason;
    options.reason_size = sizeof reason;
    Check(WriteBytes(wide, kSource, sizeof kSource), "writing the source");

    unsigned char pixels[3 * 2];
    zoro_status status = zoro_read_region(utf8, 2, 1, 1, 1, ZORO_RGB, ZORO_EDGES_ZEROS, pixels, 6,
                                          NULL, NULL, &options);
    Check(status == ZORO_OK, "a region read by its UTF-8 name");
    Check(pixels[0] == 30 && pixels[1] == 21 && pixels[2] == 11, "the region's first pixel");
    status = zoro_read_region_w((const char16_t*)wide, 2, 1, 1, 1, ZORO_BGR, ZORO_EDGES_ZEROS,
                                pixels, 6, NULL, NULL, &options);
    Check(status == ZORO_OK && pixels[0] == 11, "a region read by its UTF-16 name");
    status = zoro_crop(utf8, "\xc3\xa9t\xc3\xa9.bmp", 2, 1, 1, 1, &options);
    Check(status == ZORO_OK, "a crop to a UTF-8 name");
    Check(GetFileAttributesW(L"\u00e9t\u00e9.bmp") != INVALID_FILE_ATTRIBUTES,
          "the crop is where its UTF-8 name says");

    status = zoro_crop("missing.bmp", "out.bmp", 1, 1, 0, 0, &options);
    Check(status == ZORO_NO_SUCH_FILE, "a missing source");
    Check(strstr(reason, "cannot read 'missing.bmp': ") != NULL,
          "the path and the system's reason are given");
    printf("a missing source: %s\n", reason);
    status = zoro_crop(utf8, "no-folder/out.bmp", 1, 1, 0, 0, &options);
    Check(status == ZORO_CANNOT_WRITE, "a destination in no folder");
    printf("a destination in no folder: %s\n", reason);

    /* A name that is not well-formed UTF-16 is refused, not changed into another name. */
    static const wchar_t lone[] = {L'a', 0xD800, L'.', L'b', L'm', L'p', 0};
    status = zoro_crop_w((const char16_t*)wide, (const char16_t*)lone, 1, 1, 0, 0, &options);
    Check(status == ZORO_INVALID_ARGUMENT, "a lone surrogate is refused");
    Check(strstr(reason, "UTF-16") != NULL, "the reason names the encoding");

    /* A request whose destination is its source replaces it, as a single crop does, also
       when its file is put in place while the source is still being read. */
    zoro_request requests[2] = {ZORO_REQUEST_INIT, ZORO_REQUEST_INIT};
    requests[0].width = 2;
    requests[0].height = 1;
    requests[0].top = 1;
    requests[0].path = utf8;
    requests[1].width = 1;
    requests[1].height = 2;
    requests[1].path = "other.bmp";
    status = zoro_crop_many(utf8, requests, 2, NULL, &options);
    Check(status == ZORO_OK, "a crop_many onto its own source");
    printf("a crop_many onto its own source: %s\n", reason);
    zoro_info info = ZORO_INFO_INIT;
    Check(zoro_info_of(utf8, &info, &options) == ZORO_OK && info.width == 2 && info.height == 1,
          "the source is replaced by the crop");
    Check(zoro_info_of("other.bmp", &info, &options) == ZORO_OK && info.height == 2,
          "the other request read the source as it was");
    zoro_source* source = zoro_open(utf8, &options, &status);
    Check(source != NULL && zoro_source_crop(source, utf8, 1, 1, 0, 0, NULL) == ZORO_OK,
          "a crop on a handle onto its own source");
    zoro_close(source);
    printf("zoro %s\n", zoro_version());

    if (failures == 0) {
        printf("zoro host: all checks passed\n");
    }
    return failures == 0 ? 0 : 1;
}
