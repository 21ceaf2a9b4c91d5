// The few C runtime calls the library uses, kept here so that every build takes them
// from the same place.
#include <cmath>

#include "platform/platform.h"

namespace zoro {

char UpperCase(char c) noexcept {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

double Floor(double value) noexcept {
    return std::floor(value);
}

}  // namespace zoro
