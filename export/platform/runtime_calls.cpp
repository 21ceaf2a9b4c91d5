// The few C runtime calls the library uses, kept here so that every build takes them
// from the same place.
#include <cmath>

#include "export/platform/platform.h"

namespace zoro {

char UpperCase(char c) noexcept {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

double Floor(double value) noexcept {
    return std::floor(value);
}

double Ceiling(double value) noexcept {
    return std::ceil(value);
}

}  // namespace zoro
