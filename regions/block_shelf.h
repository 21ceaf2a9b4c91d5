// Blocks that the files of a pass are done with, kept for the files opened after them. A
// band of tiles that closes would otherwise give its blocks back to the system, and the
// next band would touch fresh memory for the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/platform.h"

namespace zoro {

class BlockShelf {
  public:
    // Room for as many blocks as `files` open at once can give back.
    explicit BlockShelf(std::size_t files) noexcept;

    // A kept block of at least `bytes`, or a new one; its size in `size`. Null when no
    // memory can be had.
    OwnedArray<std::uint8_t> Take(std::size_t bytes, std::size_t& size) noexcept;

    // Keeps `block` of `size` bytes, or lets it go when the shelf is full.
    void Put(OwnedArray<std::uint8_t> block, std::size_t size) noexcept;

  private:
    struct Kept {
        std::size_t size;
        OwnedArray<std::uint8_t> block;
    };
    std::unique_ptr<Kept[]> kept_;
    std::size_t room_ = 0;
    std::size_t count_ = 0;
};

}  // namespace zoro
