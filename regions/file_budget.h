// The output files that passes may hold open at once, shared by every pass of the process:
// all but a reserve of the process's limit. A pass takes a share of it for as long as it
// runs; one that finds it spent still gets one file, and serves its requests in more passes.
#pragma once

#include <cstddef>

namespace zoro {

class FileLease {
  public:
    // Up to `wanted` files, at least one when any are wanted.
    explicit FileLease(std::size_t wanted) noexcept;
    ~FileLease();
    FileLease(const FileLease&) = delete;
    FileLease& operator=(const FileLease&) = delete;

    std::size_t Files() const { return files_; }

  private:
    std::size_t files_ = 0;
};

}  // namespace zoro
