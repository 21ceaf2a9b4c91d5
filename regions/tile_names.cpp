/*
 * Parses a tile name pattern once into pieces, which are literal text and placeholders, and later
 * fills the placeholders with a tile's row, column, left and top to build each name. Parsing stops
 * at the first problem and keeps it as a message. A pattern that parses is then checked so that no
 * name is absolute, ends in a separator or steps out through "..". Name relies on the order of
 * Field matching its array of values.
 */
#include "regions/tile_names.h"

#include <cstddef>
#include <utility>

namespace zoro {

namespace {

constexpr int kWidestPadding = 10;  // the digits of the largest 32-bit value

// On Windows both separators start a subfolder.
bool IsSeparator(char c) {
#ifdef _WIN32
    return c == '/' || c == '\\';
#else
    return c == '/';
#endif
}

bool IsAbsolute(const std::string& pattern) {
#ifdef _WIN32
    // Any second character ':' counts as a drive, as in "C:".
    if (pattern.size() >= 2 && pattern[1] == ':') {
        return true;  // a drive letter
    }
#endif
    return !pattern.empty() && IsSeparator(pattern[0]);
}

}  // namespace

TileNamePattern::TileNamePattern(const std::string& pattern) {
    std::string text;
    // The loop ends as soon as a problem is recorded.
    for (std::size_t at = 0; at < pattern.size() && problem_.empty(); ++at) {
        if (pattern[at] == '}') {
            problem_ = "the name pattern has a '}' without its '{'";
        } else if (pattern[at] != '{') {
            text += pattern[at];
        } else {
            // Finds the next brace of either kind, so a second '{' before the '}' counts as
            // unclosed: "{row{" fails.
            const std::size_t end = pattern.find_first_of("{}", at + 1);
            if (end == std::string::npos || pattern[end] != '}') {
                problem_ = "the name pattern has a '{' without its '}'";
                break;
            }
            // The text before each placeholder is pushed even when it is empty; Name adds nothing
            // for an empty text.
            pieces_.push_back({Field::kText, text, 0});
            text.clear();
            problem_ = ParsePlaceholder(pattern.substr(at + 1, end - at - 1));
            at = end;
        }
    }
    // The trailing text is always pushed, and on its own it makes a pattern without placeholders.
    pieces_.push_back({Field::kText, text, 0});
    if (problem_.empty()) {
        // Checks the raw pattern, because separators and ".." can come only from literal text;
        // placeholder values are digits.
        problem_ = CheckFolders(pattern);
    }
}

// The placeholder between the braces: a field's name, and ":0" and a width to pad it.
std::string TileNamePattern::ParsePlaceholder(const std::string& inside) {
    const std::size_t colon = inside.find(':');
    const std::string name = inside.substr(0, colon);
    Piece piece;
    const std::pair<const char*, Field> known[] = {{"row", Field::kRow},
                                                   {"column", Field::kColumn},
                                                   {"left", Field::kLeft},
                                                   {"top", Field::kTop}};
    // There is no break, and the field stays kText unless the name matches a word exactly, so
    // "Row" is refused.
    for (const auto& [word, field] : known) {
        piece.field = name == word ? field : piece.field;
    }
    const std::string quoted = "'{" + inside + "}'";
    if (piece.field == Field::kText) {
        return quoted +
               " in the name pattern is not a placeholder; use {row}, {column}, "
               "{left} or {top}";
    }
    if (colon != std::string::npos) {
        const std::string padding = inside.substr(colon + 1);
        // The padding must be '0' and then one or two digits: "03" gives 3 and "010" gives 10.
        // "0", "3" and "0100" leave the width at 0.
        const bool digits = padding.size() >= 2 && padding.size() <= 3 && padding[0] == '0' &&
                            padding.find_first_not_of("0123456789") == std::string::npos;
        for (std::size_t i = 1; digits && i < padding.size(); ++i) {
            piece.width = piece.width * 10 + (padding[i] - '0');
        }
        // "00" gives 0 and "011" gives 11, and both are refused here along with any padding that
        // is not digits.
        if (piece.width < 1 || piece.width > kWidestPadding) {
            return quoted + " in the name pattern: zero padding is written as {" + name +
                   ":0N}, N from 1 to " + std::to_string(kWidestPadding);
        }
    }
    pieces_.push_back(piece);
    return {};
}

// Every name must stay inside the tiles' folder and end in a file name.
std::string TileNamePattern::CheckFolders(const std::string& pattern) const {
    if (IsAbsolute(pattern)) {
        return "the name pattern '" + pattern +
               "' is absolute; tiles are named inside their folder";
    }
    if (!pattern.empty() && IsSeparator(pattern.back())) {
        return "the name pattern '" + pattern + "' ends in a folder, not a file name";
    }
    std::size_t start = 0;
    for (std::size_t at = 0; at <= pattern.size(); ++at) {
        if (at == pattern.size() || IsSeparator(pattern[at])) {
            // Matches only a whole ".." segment: "a/../b" is refused, while "..a" and "a.." pass.
            if (pattern.compare(start, at - start, "..") == 0) {
                return "the name pattern '" + pattern +
                       "' leads out of the tiles' folder through '..'";
            }
            start = at + 1;
        }
    }
    return {};
}

std::string TileNamePattern::Name(std::int64_t row, std::int64_t column, std::int64_t left,
                                  std::int64_t top) const {
    std::string name;
    for (const Piece& piece : pieces_) {
        // Index 0 stands for kText and is never read; the other indices follow the enum order.
        const std::int64_t values[] = {0, row, column, left, top};
        if (piece.field == Field::kText) {
            name += piece.text;
            continue;
        }
        const std::string digits = std::to_string(values[static_cast<int>(piece.field)]);
        // Pads only when the value is shorter and never cuts it: width 3 gives "007" for 7 and
        // "1234" for 1234.
        if (digits.size() < static_cast<std::size_t>(piece.width)) {
            name.append(static_cast<std::size_t>(piece.width) - digits.size(), '0');
        }
        name += digits;
    }
    return name;
}

}  // namespace zoro
