/*
 * Builds the words for each argument a C caller hands in. Each small helper returns an empty
 * string or one sentence naming the field, its value and what is allowed. FirstOf keeps the first
 * non-empty one, so a struct's fields are checked in the order they are listed and only the first
 * fault is told. Enum fields are read as raw ints and tested against name lists that count from 0.
 * RequestRefusal checks sizes and enums, then the edge rule by destination, then the reduced
 * output against the pixel limit, and for memory requests the caller's buffer.
 */
#include "c_library/argument_checks.h"

#include <algorithm>

#include "image/bitmap_image.h"
#include "regions/box_reduction.h"

namespace zoro {

namespace {

using Names = std::initializer_list<const char*>;

// The order of each list must match the C enum's values, since OneOf and MemoryRefusal take a
// name's position as its value.
const Names kEdgeNames = {"ZORO_EDGES_REPEAT", "ZORO_EDGES_ZEROS", "ZORO_EDGES_CUT"};
const Names kLayoutNames = {"ZORO_RGB", "ZORO_BGR", "ZORO_RGBA", "ZORO_BGRA"};
const Names kReadingNames = {"ZORO_READING_FULL", "ZORO_READING_CONTRACT"};
const Names kPyramidNames = {"ZORO_PYRAMID_DZ", "ZORO_PYRAMID_GOOGLE"};

// An enum's value among its names, which count from 0, e.g. "edges 9 is not one of
// ZORO_EDGES_REPEAT (0), ZORO_EDGES_ZEROS (1) or ZORO_EDGES_CUT (2)".
std::string OneOf(const char* field, int value, Names names) {
    const int count = static_cast<int>(names.size());
    // Values from 0 to count - 1 are taken: with the three edge names, 2 is taken and 3 or -1 is
    // refused.
    if (value >= 0 && value < count) {
        return {};
    }
    std::string words = std::string(field) + " " + std::to_string(value) + " is not one of ";
    int i = 0;
    for (const char* name : names) {
        // No separator goes before the first name, " or " goes before the last, and ", " goes
        // before the others. A list of one name gets no separator.
        words += i == 0 ? "" : i + 1 == count ? " or " : ", ";
        words += std::string(name) + " (" + std::to_string(i) + ")";
        ++i;
    }
    return words;
}

// E.g. "width 0 is below 1", with a note on what the least value means.
std::string AtLeast(const char* field, std::int64_t value, std::int64_t least,
                    const char* note = "") {
    // The note is added only to a refusal. For example, reduce -1 with kNoReduction gives "reduce
    // -1 is below 0 (0 and 1 reduce nothing)".
    return value >= least ? std::string()
                          : std::string(field) + " " + std::to_string(value) + " is below " +
                                std::to_string(least) + note;
}

// The first refusal among `refusals`, or none.
std::string FirstOf(std::initializer_list<std::string> refusals) {
    // Every entry of the list is built before the search, so every check runs even after an
    // earlier one refuses. Only the list's order decides which refusal is told.
    const auto found = std::find_if(refusals.begin(), refusals.end(),
                                    [](const std::string& why) { return !why.empty(); });
    return found != refusals.end() ? *found : std::string();
}

const char* const kNoReduction = " (0 and 1 reduce nothing)";

// The output of a rectangle beyond the pixel limit, e.g. "100000 x 100000 pixels reduced
// by 2 are 50000 x 50000, more than the 268435456 an output may have".
std::string PixelLimitRefusal(const zoro_request& r, std::int64_t width, std::int64_t height) {
    // The reduced output's area is tested, not the rectangle's. An area of exactly kMaxPixelCount
    // is taken.
    if (width * height <= kMaxPixelCount) {
        return {};
    }
    const std::string size = std::to_string(r.width) + " x " + std::to_string(r.height);
    // With reduce 0 or 1 the output is the rectangle itself, so its size is told once.
    const std::string made = r.reduce > 1
                                 ? " pixels reduced by " + std::to_string(r.reduce) + " are " +
                                       std::to_string(width) + " x " + std::to_string(height) + ","
                                 : " pixels are";
    return size + made + " more than the " + std::to_string(kMaxPixelCount) + " an output may have";
}

}  // namespace

std::string StructSizeRefusal(const char* type, std::size_t size,
                              std::initializer_list<std::size_t> known) {
    std::string sizes;
    for (const std::size_t each : known) {
        // The known sizes are joined with " or ": known {48, 40} gives "(48 or 40)".
        sizes += (sizes.empty() ? "" : " or ") + std::to_string(each);
    }
    return "struct_size " + std::to_string(size) + " of " + type +
           " is not a size this library knows (" + sizes + ")";
}

std::string PathRefusal(const char* field, const char* path) {
    // Null and empty are told apart, so the caller sees which one it passed.
    if (path == nullptr) {
        return std::string(field) + " is null";
    }
    return path[0] == '\0' ? std::string(field) + " is an empty string" : std::string();
}

std::string OptionsRefusal(const zoro_options& options) {
    // A negative limit is refused. 0 is taken, and the note tells that it means no limit.
    return FirstOf({OneOf("reading", EnumValue(options.reading), kReadingNames),
                    AtLeast("max_pixels", options.max_pixels, 0, " (0 is no limit)"),
                    AtLeast("max_bytes", options.max_bytes, 0, " (0 is no limit)")});
}

std::string RequestRefusal(const zoro_request& r) {
    const std::string why = FirstOf({AtLeast("width", r.width, 1), AtLeast("height", r.height, 1),
                                     OneOf("edges", EnumValue(r.edges), kEdgeNames),
                                     OneOf("layout", EnumValue(r.layout), kLayoutNames),
                                     AtLeast("reduce", r.reduce, 0, kNoReduction)});
    if (!why.empty()) {
        return why;
    }
    // A request without a path goes to memory. Its pixels and stride are checked only then, in
    // MemoryRefusal.
    const bool memory = r.path == nullptr;
    if (!memory && EnumValue(r.edges) == ZORO_EDGES_ZEROS) {
        return "edges ZORO_EDGES_ZEROS is for memory: a file's rectangle repeats the picture's "
               "edge or is cut at it";
    }
    // Reduce 0 and 1 both give factor 1, the rectangle at full size.
    const std::int32_t factor = std::max(r.reduce, 1);
    const std::int64_t width = ReducedSide(r.width, factor);
    const std::int64_t height = ReducedSide(r.height, factor);
    const std::string limit = PixelLimitRefusal(r, width, height);
    // A file request ends after the pixel limit. A memory request within the limit goes on to its
    // buffer's checks.
    return !limit.empty() || !memory ? limit : MemoryRefusal(r, width, height);
}

std::string ThumbnailRefusal(const zoro_request& r) {
    // Exactly one of path and pixels must be set. When both are null or both are set, the two
    // compare equal.
    if ((r.path == nullptr) == (r.pixels == nullptr)) {
        return r.path == nullptr ? "neither path nor pixels is given: a thumbnail goes to one"
                                 : "both path and pixels are given: a thumbnail goes to one";
    }
    return FirstOf({AtLeast("width", r.width, 1, " (the bound's)"),
                    AtLeast("height", r.height, 1, " (the bound's)"),
                    OneOf("layout", EnumValue(r.layout), kLayoutNames)});
}

std::string MemoryRefusal(const zoro_request& r, std::int64_t width, std::int64_t height) {
    if (r.pixels == nullptr) {
        return "pixels is null, and so is path: a request goes to a file or to memory";
    }
    // These names are indexed by the layout value, in the same order as kLayoutNames.
    static const char* const kLayouts[] = {"RGB", "BGR", "RGBA", "BGRA"};
    // The clamp keeps an out-of-range value inside the four names. Both callers in this file
    // refuse such a layout before they get here.
    const int layout = std::clamp(EnumValue(r.layout), 0, 3);
    // Layouts before ZORO_RGBA take 3 bytes a pixel and the others take 4, so 100 RGB pixels need
    // a stride of at least 300.
    const std::int64_t rowBytes = (layout < ZORO_RGBA ? 3 : 4) * width;
    const std::string row = std::to_string(rowBytes) + " bytes a row of " + std::to_string(width) +
                            " " + kLayouts[layout] + " pixels takes";
    const std::string stride = "stride " + std::to_string(r.stride);
    if (r.stride < 0) {
        return stride + " is negative: rows are laid top row first, each the " + row;
    }
    if (r.stride < rowBytes) {
        return stride + " is less than the " + row;
    }
    // Dividing, rather than multiplying stride by height, keeps the test itself from overflowing
    // ptrdiff_t.
    if (r.stride > PTRDIFF_MAX / height) {
        return stride + " for " + std::to_string(height) +
               " rows passes the end of the address space";
    }
    return {};
}

std::string TilingRefusal(const zoro_tiling& t) {
    const std::string why =
        FirstOf({AtLeast("tile_width", t.tile_width, 1), AtLeast("tile_height", t.tile_height, 1),
                 AtLeast("overlap", t.overlap, 0), AtLeast("reduce", t.reduce, 0, kNoReduction)});
    if (!why.empty()) {
        return why;
    }
    // The overlap must be less than the smaller tile side. When the sides are equal, tile_width is
    // the one named.
    const bool narrow = t.tile_width <= t.tile_height;
    const std::int32_t side = narrow ? t.tile_width : t.tile_height;
    if (t.overlap >= side) {
        return "overlap " + std::to_string(t.overlap) + " is not less than " +
               (narrow ? "tile_width " : "tile_height ") + std::to_string(side);
    }
    // The widest tile at full size is the reduction times the larger side, computed in 64 bits.
    // For example, a 65536-wide tile reduced by 4 is 262144 pixels across.
    const std::int64_t largest =
        std::int64_t{std::max(t.reduce, 1)} * std::max(t.tile_width, t.tile_height);
    if (largest > INT32_MAX) {
        return "tiles of " + std::to_string(t.tile_width) + " x " + std::to_string(t.tile_height) +
               " reduced by " + std::to_string(t.reduce) + " are " + std::to_string(largest) +
               " pixels across at full size, more than 2147483647";
    }
    return {};
}

std::string PyramidRefusal(const zoro_pyramid_options& p) {
    const int layout = EnumValue(p.layout);
    const std::string why =
        FirstOf({OneOf("layout", layout, kPyramidNames),
                 AtLeast("tile_size", p.tile_size, 0, " (0 is 254 for DeepZoom, 256 for Google)")});
    if (!why.empty()) {
        return why;
    }
    // A size of 0 is checked as 254, the DeepZoom default.
    const std::int32_t size = p.tile_size != 0 ? p.tile_size : 254;
    // Only DeepZoom is held to its overlap; OptionsOf drops Google's overlap to 0.
    if (layout == ZORO_PYRAMID_DZ && (p.overlap < 0 || p.overlap >= size)) {
        return "overlap " + std::to_string(p.overlap) + " is not from 0 to less than the " +
               "tile size " + std::to_string(size);
    }
    // A null format is checked as bmp.
    const std::string format = p.format != nullptr ? p.format : "bmp";
    if (format != "bmp" && format != "png" && format != "jpeg") {
        return "format '" + format + "' is not bmp, png or jpeg";
    }
    // 0 is taken and stands for the default of 75. Any other value must be from 1 to 100.
    if (p.quality != 0 && (p.quality < 1 || p.quality > 100)) {
        return "quality " + std::to_string(p.quality) + " is not from 1 to 100 (0 is 75)";
    }
    return {};
}

}  // namespace zoro
