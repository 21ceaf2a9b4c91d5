#include "regions/tile_grid.h"

#include <algorithm>
#include <utility>

namespace zoro {

std::int64_t TileCount(std::int32_t extent, std::int32_t size, std::int32_t step) {
    if (extent <= size) {
        return 1;
    }
    return 1 + (std::int64_t{extent} - size + step - 1) / step;
}

std::vector<std::int32_t> TileStarts(std::int32_t extent, std::int32_t size, std::int32_t step) {
    std::vector<std::int32_t> starts;
    for (std::int64_t at = 0;; at += step) {
        starts.push_back(static_cast<std::int32_t>(at));
        if (at + size >= extent) {
            return starts;
        }
    }
}

std::string TileName(std::string pattern, std::int64_t row, std::int64_t column, std::int32_t left,
                     std::int32_t top) {
    const std::pair<const char*, std::int64_t> fields[] = {
        {"{row}", row}, {"{column}", column}, {"{left}", left}, {"{top}", top}};
    for (const auto& [key, value] : fields) {
        for (std::size_t at; (at = pattern.find(key)) != std::string::npos;) {
            pattern.replace(at, std::string(key).size(), std::to_string(value));
        }
    }
    return pattern;
}

bool NamesDistinct(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return std::adjacent_find(names.begin(), names.end()) == names.end();
}

}  // namespace zoro
