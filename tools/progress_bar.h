// A progress bar on standard error for work that takes longer than about a second, drawn
// only when standard error is a terminal.
#pragma once

#include <chrono>
#include <cstdint>

namespace zoro {

class ProgressBar {
  public:
    explicit ProgressBar(bool wanted);
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    // The engine's progress callback; never cancels.
    static bool Report(void* bar, std::int64_t done, std::int64_t total);

  private:
    bool enabled_;
    bool drawn_ = false;
    int shown_ = -1;  // the percentage on screen
    std::chrono::steady_clock::time_point start_;
};

}  // namespace zoro
