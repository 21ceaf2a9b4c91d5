/* zoro.h: the C library of ZororazORADode, for hosts that need to know what happened.
 *
 * Crops of BMP files to 24-bit BMP files, regions read into the caller's memory, many
 * rectangles served in one pass over the source, and tile grids. Every call returns a
 * zoro_status: ZORO_OK, a warning above it (the work was done) or a failure below it
 * (no file of the failing request was touched; caller memory may hold part of a region).
 * zoro_status_text names each; where the caller gives a `reason` buffer in the options, the call
 * writes there why, in words, with the system's own reason for a file it cannot read or write.
 *
 * A source opened with zoro_open stays open with its headers read, for any number of calls
 * on it, until zoro_close; the path calls (zoro_crop, zoro_read_region, ...) open, call and
 * close in one. A handle may be used by one thread at a time; calls on different handles,
 * and path calls, are independent: they share nothing but the files they are given.
 *
 * Paths are UTF-8 (on POSIX systems, any bytes the file system takes); the functions
 * ending in _w take the source as UTF-16, for hosts whose strings are UTF-16 (Windows, C#).
 * On Windows a UTF-16 name that is not well-formed (a lone surrogate) is refused with
 * ZORO_INVALID_ARGUMENT; on POSIX systems U+DC80 to U+DCFF stand for the bytes 0x80 to
 * 0xFF of a name that is not UTF-8, as in the module's names.
 *
 * Structs that may grow begin with `struct_size`, which the caller sets to the size it was
 * compiled with through the ZORO_..._INIT macros; the library takes the sizes of every
 * release since 2.0 (fields a caller's size leaves out are 0) and refuses others with
 * ZORO_INVALID_ARGUMENT.
 *
 * Reduced reads: a request may ask for its rectangle at a lower resolution, in cells of N x
 * N pixels (`reduce`), and a thumbnail fits the whole picture inside a bound. Each output
 * pixel is the mean of its cell's pixels, alpha included, rounded half up; outside the
 * picture the edge rule gives the pixels first. One pass over the source, holding one row.
 *
 * Two readings of a file: ZORO_READING_FULL (the default) takes every BMP variant common
 * writers make: OS/2 headers, V4 and V5 headers, RLE8 and RLE4, top-down rows, bit fields
 * at 16 and 32 bits. ZORO_READING_CONTRACT takes what the module's BMPCrop takes:
 * uncompressed files stored bottom row first at 1, 4, 8, 16, 24 and 32 bits.
 *
 * Positions outside the picture repeat the nearest edge pixel, as BMPCrop does, unless a
 * request asks for zeros (memory only) or to be cut at the picture's edge. */
#ifndef ZORO_H
#define ZORO_H

#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <uchar.h>
#endif

#if defined(_WIN32)
#if defined(ZORO_BUILDING)
#define ZORO_API __declspec(dllexport)
#else
#define ZORO_API __declspec(dllimport)
#endif
#else
#define ZORO_API __attribute__((visibility("default")))
#endif

/* The version of this header; zoro_version gives the library's. */
#define ZORO_VERSION_MAJOR 2
#define ZORO_VERSION_MINOR 1
#define ZORO_VERSION_PATCH 0
#define ZORO_VERSION_TEXT "2.1.0"
/* For comparisons: MAJOR * 10000 + MINOR * 100 + PATCH. */
#define ZORO_VERSION_NUMBER \
    (ZORO_VERSION_MAJOR * 10000 + ZORO_VERSION_MINOR * 100 + ZORO_VERSION_PATCH)

#ifdef __cplusplus
extern "C" {
#endif

typedef enum zoro_status {
    /* Warnings: the work was done. */
    ZORO_CUT_SHORT = 1, /* the source ends before rows the request takes; they are what
                           the reading gives missing rows (white, or entry 0 of the colour
                           table for run-length data). A request wholly inside the rows the
                           file holds is ZORO_OK. zoro_open and zoro_info_of say it of the
                           file itself */
    ZORO_OK = 0,
    /* Failures. */
    ZORO_INVALID_ARGUMENT = -1, /* a null or empty path, a size below 1 x 1 or above the
                                   pixel limit, a buffer too small, zeros asked of a file, an
                                   enum value outside its enum; the reason names the field,
                                   its value and what is allowed */
    ZORO_NO_SUCH_FILE = -2,     /* the source does not exist */
    ZORO_CANNOT_READ = -3,      /* the source exists but cannot be read: a folder, no access */
    ZORO_NOT_BMP = -4,          /* it does not begin with "BM" */
    ZORO_UNSUPPORTED = -5,      /* a variant the reading does not take; the reason says which */
    ZORO_SOURCE_CUT = -6,       /* the source ends inside its headers, or is cut short and
                                   the options ask that to fail */
    ZORO_OVER_LIMIT = -7,       /* the output limit of the options is passed */
    ZORO_CANNOT_WRITE = -8,     /* a destination cannot be written; the reason says why */
    ZORO_CANCELLED = -9,        /* the progress callback asked to stop */
    ZORO_OUTSIDE = -10,         /* cut at the picture's edge, nothing of the rectangle is left */
    ZORO_NO_MEMORY = -11
} zoro_status;

typedef enum zoro_reading { ZORO_READING_FULL = 0, ZORO_READING_CONTRACT = 1 } zoro_reading;

/* The byte order of a pixel in memory; alpha is the file's where it has one, else 255. */
typedef enum zoro_layout { ZORO_RGB = 0, ZORO_BGR = 1, ZORO_RGBA = 2, ZORO_BGRA = 3 } zoro_layout;

/* Positions of a rectangle outside the picture. */
typedef enum zoro_edges {
    ZORO_EDGES_REPEAT = 0, /* the nearest edge pixel, as BMPCrop gives them */
    ZORO_EDGES_ZEROS = 1,  /* zero bytes, as Pillow's crop gives them; memory only */
    ZORO_EDGES_CUT = 2     /* left out: the output is the rectangle cut at the edge */
} zoro_edges;

/* Options of a call; all zeros (or a null pointer) is the default, and a limit below 0 is
   refused. The enums of this header are C enums, the size of an int on every platform the
   library is built for; a value outside its enum is refused. */
typedef struct zoro_options {
    size_t struct_size;   /* sizeof(zoro_options), as ZORO_OPTIONS_INIT sets it */
    zoro_reading reading; /* of a handle: fixed by zoro_open, not read by calls on it */
    int fail_on_cut;      /* non-zero: a source cut short fails (ZORO_SOURCE_CUT) with nothing
                             written; for run-length data, each request that takes rows past
                             the stream's end fails, its file untouched */
    int64_t max_pixels;   /* the most output pixels over all requests; 0 for no limit */
    int64_t max_bytes;    /* the most output bytes over all requests; 0 for no limit */
    /* Called as the source's rows are read, with those done and their total; a non-zero
       return cancels. Requests already finished stay done. */
    int (*progress)(void* context, int64_t done, int64_t total);
    void* context;
    /* If not null: why a call did not return ZORO_OK, in UTF-8 words that stand alone and
       name the file concerned, e.g. "cannot read 'in.bmp': No such file or directory"; an
       empty string on ZORO_OK. Cut to `reason_size` bytes where a UTF-8 character ends,
       always ending in a zero byte. */
    char* reason;
    size_t reason_size;
} zoro_options;
/* Every field named, so that the strictest warnings are quiet in C and C++. */
#define ZORO_OPTIONS_INIT \
    { sizeof(zoro_options), ZORO_READING_FULL, 0, 0, 0, NULL, NULL, NULL, 0 }

/* What the headers of a file say, and whether each reading takes it. */
typedef struct zoro_info {
    size_t struct_size; /* sizeof(zoro_info), as ZORO_INFO_INIT sets it */
    int32_t width;
    int32_t height;       /* positive, whichever way the rows are stored */
    int32_t depth;        /* bits per pixel */
    int top_down;         /* rows stored top row first */
    uint32_t compression; /* biCompression: 0 none, 1 RLE8, 2 RLE4, 3 bit fields, ... */
    uint32_t header_size; /* the info header's size in bytes */
    zoro_status full;     /* ZORO_OK, or ZORO_CUT_SHORT for a file that ends before its
                             pixel data does, when the full reading takes it */
    zoro_status contract; /* the same for the contract's reading */
    /* Why the full reading does not take it, or why it is cut short: the reason first and
       the file's name after it, e.g. "RLE8 compression is not supported ('in.bmp')", so
       that a long name cut off at 127 bytes leaves the reason whole; cut where a UTF-8
       character ends. */
    char full_reason[128];
    char contract_reason[128]; /* the same for the contract's reading */
} zoro_info;
#define ZORO_INFO_INIT                                                \
    {                                                                 \
        sizeof(zoro_info), 0, 0, 0, 0, 0, 0, ZORO_OK, ZORO_OK, {0}, { \
            0                                                         \
        }                                                             \
    }

/* One rectangle and where it goes: a 24-bit BMP file at `path`, or, when `path` is null,
   `pixels`: rows of `stride` bytes, top row first. */
typedef struct zoro_request {
    size_t struct_size; /* sizeof(zoro_request), as ZORO_REQUEST_INIT sets it */
    int32_t width, height, left, top;
    zoro_edges edges;
    const char* path;
    uint8_t* pixels;
    ptrdiff_t stride;
    zoro_layout layout;
    /* Since 2.1. The rectangle in cells of `reduce` x `reduce` pixels from its top-left
       corner, those at the right and bottom holding what is left: the output is
       ceil(width / reduce) x ceil(height / reduce) (of the rectangle once cut, with
       ZORO_EDGES_CUT). 0 or 1: none. */
    int32_t reduce;
    /* Since 2.1. Non-zero: a file is 32-bit, its fourth byte the source's alpha, where the
       source has alpha; otherwise files are 24-bit. */
    int alpha;
} zoro_request;
#define ZORO_REQUEST_INIT \
    { sizeof(zoro_request), 0, 0, 0, 0, ZORO_EDGES_REPEAT, NULL, NULL, 0, ZORO_RGB, 0, 0 }

/* A grid of tiles of `tile_width` x `tile_height` from the top-left corner, neighbours
   sharing `overlap` columns and rows, each named by `pattern` with {row}, {column}, {left}
   and {top} replaced (null: "tile-{row}-{column}.bmp"). Edge tiles are cut at the
   picture's edge unless `pad` is non-zero. */
typedef struct zoro_tiling {
    size_t struct_size; /* sizeof(zoro_tiling), as ZORO_TILING_INIT sets it */
    int32_t tile_width, tile_height, overlap;
    int pad;
    const char* pattern;
    /* Since 2.1. The tiles of the picture reduced by `reduce` (0 or 1: none), as a request's
       `reduce` reduces it: the grid, the sizes, {left} and {top} are the reduced picture's. */
    int32_t reduce;
    int alpha; /* since 2.1: as a request's */
} zoro_tiling;
#define ZORO_TILING_INIT \
    { sizeof(zoro_tiling), 0, 0, 0, 0, NULL, 0, 0 }

/* Since 2.1. A pyramid: every zoom level of the picture, tiled, in one pass over it. Each
   level is the one below reduced 2 x 2 (each pixel the mean of its cell rounded half up),
   level 0 being 1 x 1 and the deepest the picture. */
typedef enum zoro_pyramid_layout {
    ZORO_PYRAMID_DZ = 0,    /* DeepZoom: OUT.dzi, written last, and
                               OUT_files/LEVEL/COLUMN_ROW.EXT; tiles widened by the overlap on
                               each side that has a neighbour and cut at the level's edge */
    ZORO_PYRAMID_GOOGLE = 1 /* OUT/Z/Y/X.EXT from the level that fits one tile (z 0), edge
                               tiles padded to full size with the background */
} zoro_pyramid_layout;

typedef struct zoro_pyramid_options {
    size_t struct_size; /* sizeof(zoro_pyramid_options), as ZORO_PYRAMID_OPTIONS_INIT sets it */
    zoro_pyramid_layout layout;
    int32_t tile_size;     /* 0: 254 for DeepZoom, 256 for Google */
    int32_t overlap;       /* DeepZoom's, from 0 to less than the tile size; Google's is 0 */
    const char* format;    /* "bmp", "png" or "jpeg"; null: jpeg where the library has it */
    int32_t quality;       /* JPEG's, 1 to 100; 0: 75 */
    uint8_t background[3]; /* red, green, blue of Google's padding */
    int alpha;             /* non-zero: the source's alpha in BMP and PNG tiles */
    /* Since 2.1, after the fields above: a folder (UTF-8, for zoro_pyramid_w too) holding the
       viewer (openseadragon.min.js, LICENSE.txt and images/, as an install puts them in
       share/zoro/openseadragon); a DeepZoom pyramid then also gets OUT.html, a page that
       shows it in a browser opened from the disk, written last with a copy of the viewer in
       OUT_viewer/. A folder that lacks one of them, or Google's layout, is
       ZORO_INVALID_ARGUMENT with nothing written. Null: no page. Callers whose struct ends
       before this field (its struct_size) get no page. */
    const char* viewer;
} zoro_pyramid_options;
#define ZORO_PYRAMID_OPTIONS_INIT \
    { sizeof(zoro_pyramid_options), ZORO_PYRAMID_DZ, 0, 1, NULL, 0, {255, 255, 255}, 0, NULL }

/* A source kept open, its headers read once. */
typedef struct zoro_source zoro_source;

/* The library's version, e.g. "2.0.0", and its number as ZORO_VERSION_NUMBER gives it. */
ZORO_API const char* zoro_version(void);
ZORO_API int zoro_version_number(void);

/* The text of a status, e.g. "no such file", in UTF-8; never null. */
ZORO_API const char* zoro_status_text(zoro_status status);

/* Opens `path` and reads its headers by the options' reading (kept for every call on the
   handle). Null on failure, with `status` (if given) saying why and the options' reason
   buffer the words; `status` is ZORO_OK, or ZORO_CUT_SHORT for a source cut short that the
   options do not ask to fail. A source that is not a BMP file the reading takes fails. */
ZORO_API zoro_source* zoro_open(const char* path, const zoro_options* options, zoro_status* status);
ZORO_API zoro_source* zoro_open_w(const char16_t* path, const zoro_options* options,
                                  zoro_status* status);

/* Closes the source; a null handle is ignored. */
ZORO_API void zoro_close(zoro_source* source);

/* Why the last call on the handle did not return ZORO_OK, in the words of the options'
   reason buffer; an empty string after ZORO_OK. Valid until the next call on it. */
ZORO_API const char* zoro_source_reason(const zoro_source* source);

/* The calls on a handle are those of a path below. Their `options` set the limits,
   progress, fail_on_cut and reason buffer of that call; null takes those given to
   zoro_open but its reason buffer, which is not kept (zoro_source_reason gives the words). */
ZORO_API zoro_status zoro_source_info(zoro_source* source, zoro_info* info);
ZORO_API zoro_status zoro_source_crop(zoro_source* source, const char* destination, int32_t width,
                                      int32_t height, int32_t left, int32_t top,
                                      const zoro_options* options);
/* `request` names memory (its path null); `made_width` and `made_height` as for
   zoro_read_region. */
ZORO_API zoro_status zoro_source_read_region(zoro_source* source, const zoro_request* request,
                                             int32_t* made_width, int32_t* made_height,
                                             const zoro_options* options);
ZORO_API zoro_status zoro_source_crop_many(zoro_source* source, const zoro_request* requests,
                                           size_t count, zoro_status* statuses,
                                           const zoro_options* options);
ZORO_API zoro_status zoro_source_tile(zoro_source* source, const char* folder,
                                      const zoro_tiling* tiling, int64_t* tiles,
                                      const zoro_options* options);

/* The headers of `path`. Fails only when the file cannot be had as a BMP file at all
   (no such file, cannot read, not BMP, headers cut short); a variant a reading does not
   take is reported in `info`. */
ZORO_API zoro_status zoro_info_of(const char* path, zoro_info* info, const zoro_options* options);

/* The rectangle of `width` x `height` at (`left`, `top`) of `source`, as a 24-bit BMP at
   `destination`, which is replaced only once complete. */
ZORO_API zoro_status zoro_crop(const char* source, const char* destination, int32_t width,
                               int32_t height, int32_t left, int32_t top,
                               const zoro_options* options);

/* The rectangle into `pixels`, rows of `stride` bytes, top row first. With
   ZORO_EDGES_CUT the rectangle is first cut at the picture's edge and the output starts
   at its top-left corner; `made_width` and `made_height`, if given, receive the size
   made: `width` and `height` under the other rules, 0 on a failure. */
ZORO_API zoro_status zoro_read_region(const char* source, int32_t width, int32_t height,
                                      int32_t left, int32_t top, zoro_layout layout,
                                      zoro_edges edges, uint8_t* pixels, ptrdiff_t stride,
                                      int32_t* made_width, int32_t* made_height,
                                      const zoro_options* options);

/* `count` requests in one pass; `statuses` (if not null) receives each one's status. The
   result is the first failure among them, else ZORO_CUT_SHORT or ZORO_OK. No requests
   (`count` 0) is ZORO_OK, and `requests` is then not read. */
ZORO_API zoro_status zoro_crop_many(const char* source, const zoro_request* requests, size_t count,
                                    zoro_status* statuses, const zoro_options* options);

/* Tiles of `tile_width` x `tile_height` from the top-left corner, neighbours sharing
   `overlap` columns and rows, each a 24-bit BMP in `folder` (made if needed), named by
   `pattern` with {row}, {column}, {left} and {top} replaced (null:
   "tile-{row}-{column}.bmp"). Edge tiles are cut at the picture's edge unless `pad` is
   non-zero. `tiles`, if given, receives how many were written. */
ZORO_API zoro_status zoro_tile(const char* source, const char* folder, int32_t tile_width,
                               int32_t tile_height, int32_t overlap, int pad, const char* pattern,
                               int64_t* tiles, const zoro_options* options);

/* Since 2.1. The size of the thumbnail of a picture of `width` x `height` within
   `max_width` x `max_height`, its aspect kept: the side that meets its bound takes it, the
   other its share rounded half up, at least 1 (8000 x 6000 within 256 x 256 is 256 x 192).
   A picture already inside the bound keeps its size; thumbnails never enlarge. */
ZORO_API zoro_status zoro_thumbnail_size(int32_t width, int32_t height, int32_t max_width,
                                         int32_t max_height, int32_t* thumb_width,
                                         int32_t* thumb_height);

/* Since 2.1. The whole picture fitted inside `request->width` x `request->height` as
   zoro_thumbnail_size gives it: each output pixel the mean of the source pixels whose
   centres fall in it, rounded half up. To the file at `request->path`, or to
   `request->pixels` (rows of `request->stride` bytes in `request->layout`, which must hold
   the thumbnail); its left, top, edges and reduce are not read. `made_width` and
   `made_height`, if given, receive the thumbnail's size. */
ZORO_API zoro_status zoro_source_thumbnail(zoro_source* source, const zoro_request* request,
                                           int32_t* made_width, int32_t* made_height,
                                           const zoro_options* options);
ZORO_API zoro_status zoro_thumbnail(const char* source, const zoro_request* request,
                                    int32_t* made_width, int32_t* made_height,
                                    const zoro_options* options);

/* Since 2.1. The pyramid of the source at `out` (see zoro_pyramid_options; null: DeepZoom,
   tiles of 254 overlapping by 1). `tiles`, if given, receives how many were written. A
   cancel or a failure leaves the tiles written before it, each whole, and no description;
   a format this library was built without is ZORO_UNSUPPORTED, and the reason names the
   package it needs. */
ZORO_API zoro_status zoro_source_pyramid(zoro_source* source, const char* out,
                                         const zoro_pyramid_options* pyramid, int64_t* tiles,
                                         const zoro_options* options);
ZORO_API zoro_status zoro_pyramid(const char* source, const char* out,
                                  const zoro_pyramid_options* pyramid, int64_t* tiles,
                                  const zoro_options* options);

/* The same with UTF-16 paths (the destinations of crop_many's requests stay UTF-8). */
ZORO_API zoro_status zoro_info_of_w(const char16_t* path, zoro_info* info,
                                    const zoro_options* options);
ZORO_API zoro_status zoro_crop_w(const char16_t* source, const char16_t* destination, int32_t width,
                                 int32_t height, int32_t left, int32_t top,
                                 const zoro_options* options);
ZORO_API zoro_status zoro_read_region_w(const char16_t* source, int32_t width, int32_t height,
                                        int32_t left, int32_t top, zoro_layout layout,
                                        zoro_edges edges, uint8_t* pixels, ptrdiff_t stride,
                                        int32_t* made_width, int32_t* made_height,
                                        const zoro_options* options);
ZORO_API zoro_status zoro_crop_many_w(const char16_t* source, const zoro_request* requests,
                                      size_t count, zoro_status* statuses,
                                      const zoro_options* options);
ZORO_API zoro_status zoro_tile_w(const char16_t* source, const char16_t* folder, int32_t tile_width,
                                 int32_t tile_height, int32_t overlap, int pad,
                                 const char16_t* pattern, int64_t* tiles,
                                 const zoro_options* options);
ZORO_API zoro_status zoro_thumbnail_w(const char16_t* source, const zoro_request* request,
                                      int32_t* made_width, int32_t* made_height,
                                      const zoro_options* options);
ZORO_API zoro_status zoro_pyramid_w(const char16_t* source, const char16_t* out,
                                    const zoro_pyramid_options* pyramid, int64_t* tiles,
                                    const zoro_options* options);

#ifdef __cplusplus
}
#endif

#endif /* ZORO_H */
