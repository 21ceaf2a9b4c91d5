// The file names of tiles, from a pattern such as "tile-{row:03}-{column:03}.bmp".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zoro {

// A pattern of tile names: text with the placeholders {row}, {column}, {left} and {top},
// each of which may ask for zero padding to a width of 1 to 10 digits ({row:03}). '/' starts
// a subfolder of the tiles' folder; a name may not leave that folder.
class TileNamePattern {
  public:
    explicit TileNamePattern(const std::string& pattern);

    // Why the pattern cannot name tiles, naming the placeholder or part at fault; empty
    // when it can.
    const std::string& Problem() const { return problem_; }

    std::string Name(std::int64_t row, std::int64_t column, std::int64_t left,
                     std::int64_t top) const;

  private:
    enum class Field { kText, kRow, kColumn, kLeft, kTop };
    struct Piece {
        Field field = Field::kText;
        std::string text;  // kText: the text itself
        int width = 0;     // a placeholder's zero padding
    };

    std::string ParsePlaceholder(const std::string& inside);
    std::string CheckFolders(const std::string& pattern) const;

    std::vector<Piece> pieces_;
    std::string problem_;
};

}  // namespace zoro
