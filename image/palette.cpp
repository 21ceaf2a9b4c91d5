/*
 * Sets up the colour table of an indexed image (a standard table for its depth, single entries or
 * a grey ramp) and finds the entry nearest a colour by a plain scan, whose answer
 * NearestColourFinder reproduces. ChangeDepth refills the table, so entries must be set after any
 * change of depth.
 */
#include "image/palette.h"

namespace zoro {

namespace {

// Takes red, green and blue in reading order but stores them in Pixel's blue-first field order.
constexpr Pixel Rgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return Pixel{blue, green, red, 0};
}

// The 4-bit table: two intensities of the eight corner colours, with light grey at 8.
constexpr Pixel kStandard4[16] = {
    Rgb(0, 0, 0),       Rgb(128, 0, 0),   Rgb(0, 128, 0),   Rgb(128, 128, 0),
    Rgb(0, 0, 128),     Rgb(128, 0, 128), Rgb(0, 128, 128), Rgb(128, 128, 128),
    Rgb(192, 192, 192), Rgb(255, 0, 0),   Rgb(0, 255, 0),   Rgb(255, 255, 0),
    Rgb(0, 0, 255),     Rgb(255, 0, 255), Rgb(0, 255, 255), Rgb(255, 255, 255)};

// The twenty fixed entries of the 8-bit table that replace colours of its cube.
struct FixedEntry {
    int index;
    Pixel colour;
};
constexpr FixedEntry kStandard8Fixed[20] = {
    {0, Rgb(0, 0, 0)},         {1, Rgb(128, 0, 0)},       {2, Rgb(0, 128, 0)},
    {3, Rgb(128, 128, 0)},     {4, Rgb(0, 0, 128)},       {5, Rgb(128, 0, 128)},
    {6, Rgb(0, 128, 128)},     {7, Rgb(192, 192, 192)},   {8, Rgb(192, 220, 192)},
    {9, Rgb(166, 202, 240)},   {246, Rgb(255, 251, 240)}, {247, Rgb(160, 160, 164)},
    {248, Rgb(128, 128, 128)}, {249, Rgb(255, 0, 0)},     {250, Rgb(0, 255, 0)},
    {251, Rgb(255, 255, 0)},   {252, Rgb(0, 0, 255)},     {253, Rgb(255, 0, 255)},
    {254, Rgb(0, 255, 255)},   {255, Rgb(255, 255, 255)}};

}  // namespace

bool BitmapImage::ChangeDepth(std::int32_t newDepth) {
    if (!IsSupportedDepth(newDepth)) {
        return false;
    }
    format_.depth = newDepth;
    FillStandardPalette();
    return true;
}

bool BitmapImage::SetPaletteEntry(std::int32_t index, Pixel colour) {
    if (!HoldsEntry(index)) {
        return false;
    }
    format_.table[index] = colour;
    return true;
}

void FillStandardTable(BitmapFormat& format) {
    Pixel* table = format.table;
    switch (format.depth) {
        case 1:
            table[0] = Rgb(0, 0, 0);
            table[1] = Rgb(255, 255, 255);
            break;
        case 4:
            for (int i = 0; i < 16; ++i) {
                table[i] = kStandard4[i];
            }
            break;
        case 8:
            // A cube of 4 blue by 8 green by 8 red levels fills all 256 slots at index 64b + 8g +
            // r. Red and green step by 32 up to 224, and blue by 64 up to 192.
            for (int b = 0; b < 4; ++b) {
                for (int g = 0; g < 8; ++g) {
                    for (int r = 0; r < 8; ++r) {
                        table[64 * b + 8 * g + r] = Rgb(static_cast<std::uint8_t>(32 * r),
                                                        static_cast<std::uint8_t>(32 * g),
                                                        static_cast<std::uint8_t>(64 * b));
                    }
                }
            }
            // The fixed entries then overwrite the first ten and last ten slots: slot 255, which
            // the cube made (224, 224, 192), ends white.
            for (const FixedEntry& entry : kStandard8Fixed) {
                table[entry.index] = entry.colour;
            }
            break;
        // Other depths leave the table as it was.
        default:
            break;
    }
}

bool BitmapImage::FillStandardPalette() {
    FillStandardTable(format_);
    return HasPalette();
}

std::uint8_t BitmapImage::NearestPaletteIndex(const Pixel& colour) const {
    // Without a table every entry reads as the same white, and of equal entries the first
    // stands; so the 2^24 entries of a 32-bit image need no scan.
    const std::int32_t n = HasPalette() ? PaletteSize() : 1;
    // The start exceeds the greatest possible distance, 3 x 255^2 = 195075, so the first entry is
    // always taken; the strict < below then keeps the lowest index among equal distances.
    std::int32_t best = 999999;
    std::uint8_t result = 0;
    for (std::int32_t index = 0; index < n; ++index) {
        const Pixel e = PaletteEntry(index);
        const std::int32_t dr = e.red - colour.red;
        const std::int32_t dg = e.green - colour.green;
        const std::int32_t db = e.blue - colour.blue;
        const std::int32_t d = dr * dr + dg * dg + db * db;
        if (d < best) {
            best = d;
            result = static_cast<std::uint8_t>(index);
            // An exact match cannot be beaten, so the scan stops.
            if (best == 0) {
                break;
            }
        }
    }
    return result;
}

bool FillGrayscalePalette(BitmapImage& image) {
    const std::int32_t depth = image.Depth();
    if (!IsIndexedDepth(depth)) {
        return false;
    }
    const std::int32_t n = image.PaletteSize();
    // The ramp spans 0 to 255 evenly: 16 entries step by 17 (entry 15 is 255), 256 entries step by
    // 1, and the 1-bit pair is 0 and 255.
    const auto step = static_cast<std::uint8_t>(depth == 1 ? 255 : 255 / (n - 1));
    for (std::int32_t i = 0; i < n; ++i) {
        const auto level = static_cast<std::uint8_t>(static_cast<std::uint8_t>(i) * step);
        image.SetPaletteEntry(i, Pixel{level, level, level, 0});
    }
    return true;
}

}  // namespace zoro
