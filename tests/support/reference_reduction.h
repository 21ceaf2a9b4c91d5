// The reduction as a whole picture gives it: the rectangle made pixel by pixel from the
// loaded source by its edge rule, then every output pixel the sum of its cell over the
// cell's count, rounded half up. The streaming reduction must give the same pixels.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "image/bitmap_image.h"
#include "regions/region_request.h"

namespace zoro {

struct ReferencePicture {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<Pixel> pixels;  // top row first; empty when the rectangle is cut away
};

// The cell of position `x` of `size` among `cells`: the one whose span holds x's centre,
// (c * size / cells, (c + 1) * size / cells], compared in integers.
inline std::int32_t ReferenceCell(std::int64_t x, std::int64_t size, std::int64_t cells) {
    std::int64_t c = 0;
    while ((2 * x + 1) * cells > 2 * (c + 1) * size) {
        ++c;
    }
    return static_cast<std::int32_t>(c);
}

// The rectangle of `image` as the edge rule gives it, before any reduction; without
// `alpha` the picture's pixels are opaque, zeros outside it not.
inline ReferencePicture ReferenceRectangle(const BitmapImage& image, std::int32_t width,
                                           std::int32_t height, std::int32_t left, std::int32_t top,
                                           EdgeRule edges, bool alpha) {
    ReferencePicture out;
    std::int64_t x0 = left, y0 = top, x1 = std::int64_t{left} + width,
                 y1 = std::int64_t{top} + height;
    if (edges == EdgeRule::kCut) {
        x0 = std::max<std::int64_t>(x0, 0);
        y0 = std::max<std::int64_t>(y0, 0);
        x1 = std::min<std::int64_t>(x1, image.Width());
        y1 = std::min<std::int64_t>(y1, image.Height());
        if (x1 <= x0 || y1 <= y0) {
            return out;
        }
    }
    out.width = static_cast<std::int32_t>(x1 - x0);
    out.height = static_cast<std::int32_t>(y1 - y0);
    for (std::int64_t y = y0; y < y1; ++y) {
        for (std::int64_t x = x0; x < x1; ++x) {
            const bool outside = x < 0 || y < 0 || x >= image.Width() || y >= image.Height();
            const auto cx =
                static_cast<std::int32_t>(std::clamp<std::int64_t>(x, 0, image.Width() - 1));
            const auto cy =
                static_cast<std::int32_t>(std::clamp<std::int64_t>(y, 0, image.Height() - 1));
            Pixel p = image.PixelAt(cx, cy);
            p.alpha = alpha ? p.alpha : 255;
            out.pixels.push_back(outside && edges == EdgeRule::kZeros ? Pixel{0, 0, 0, 0} : p);
        }
    }
    return out;
}

// `rectangle` in cells of `factor` pixels a side, or, when `cellsWide` is not 0, in
// `cellsWide` x `cellsHigh` cells of unequal size.
inline ReferencePicture ReferenceReduction(const ReferencePicture& rectangle, std::int32_t factor,
                                           std::int32_t cellsWide = 0, std::int32_t cellsHigh = 0) {
    const std::int32_t w = rectangle.width, h = rectangle.height;
    ReferencePicture out;
    if (rectangle.pixels.empty()) {
        return out;
    }
    out.width = cellsWide != 0 ? cellsWide : (w + factor - 1) / factor;
    out.height = cellsHigh != 0 ? cellsHigh : (h + factor - 1) / factor;
    const auto cellX = [&](std::int32_t x) {
        return cellsWide != 0 ? ReferenceCell(x, w, cellsWide) : x / factor;
    };
    const auto cellY = [&](std::int32_t y) {
        return cellsHigh != 0 ? ReferenceCell(y, h, cellsHigh) : y / factor;
    };
    const auto cells = static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height);
    std::vector<std::uint64_t> sums(4 * cells, 0), counts(cells, 0);
    for (std::int32_t y = 0; y < h; ++y) {
        for (std::int32_t x = 0; x < w; ++x) {
            const Pixel& p = rectangle.pixels[static_cast<std::size_t>(std::int64_t{y} * w + x)];
            const auto cell =
                static_cast<std::size_t>(std::int64_t{cellY(y)} * out.width + cellX(x));
            const std::uint8_t channels[4] = {p.blue, p.green, p.red, p.alpha};
            for (std::size_t c = 0; c < 4; ++c) {
                sums[4 * cell + c] += channels[c];
            }
            ++counts[cell];
        }
    }
    for (std::size_t cell = 0; cell < cells; ++cell) {
        std::uint8_t mean[4];
        for (std::size_t c = 0; c < 4; ++c) {
            mean[c] = static_cast<std::uint8_t>((2 * sums[4 * cell + c] + counts[cell]) /
                                                (2 * counts[cell]));
        }
        out.pixels.push_back(Pixel{mean[0], mean[1], mean[2], mean[3]});
    }
    return out;
}

}  // namespace zoro
