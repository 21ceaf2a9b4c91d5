/*
 * Draws a percentage bar on standard error from the engine's progress callback. It stays silent
 * for the first second and redraws only when the whole percentage changes, and the destructor ends
 * the line if anything was drawn.
 */
#include "tools/progress_bar.h"

#include <unistd.h>

#include <cstdio>

namespace zoro {

namespace {

constexpr auto kQuietFor = std::chrono::milliseconds(1000);
constexpr int kCells = 40;

}  // namespace

ProgressBar::ProgressBar(bool wanted)
    : enabled_(wanted && ::isatty(STDERR_FILENO) == 1), start_(std::chrono::steady_clock::now()) {}

ProgressBar::~ProgressBar() {
    if (drawn_) {
        std::fputc('\n', stderr);
    }
}

bool ProgressBar::Report(void* bar, std::int64_t done, std::int64_t total) {
    auto* self = static_cast<ProgressBar*>(bar);
    if (!self->enabled_ || total <= 0 ||
        std::chrono::steady_clock::now() - self->start_ < kQuietFor) {
        return true;
    }
    const int percent = static_cast<int>(done * 100 / total);
    if (percent != self->shown_) {
        // For example, 37% fills 37 * 40 / 100 = 14 of the 40 cells, padded with 26 spaces.
        const int filled = percent * kCells / 100;
        std::fprintf(stderr, "\r[%.*s%*s] %3d%%", filled,
                     "========================================", kCells - filled, "", percent);
        std::fflush(stderr);
        self->shown_ = percent;
        self->drawn_ = true;
    }
    return true;
}

}  // namespace zoro
