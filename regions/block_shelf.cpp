#include "regions/block_shelf.h"

#include <algorithm>
#include <new>
#include <utility>

namespace zoro {

namespace {

// New blocks are at least this large, so that most of them fit any file's rows later.
constexpr std::size_t kSmallestBlock = 64 * 1024;

}  // namespace

BlockShelf::BlockShelf(std::size_t files) noexcept {
    kept_.reset(new (std::nothrow) Kept[files]);
    room_ = kept_ != nullptr ? files : 0;
}

OwnedArray<std::uint8_t> BlockShelf::Take(std::size_t bytes, std::size_t& size) noexcept {
    for (std::size_t i = 0; i < count_; ++i) {
        if (kept_[i].size >= bytes) {
            size = kept_[i].size;
            OwnedArray<std::uint8_t> block = std::move(kept_[i].block);
            kept_[i] = std::move(kept_[--count_]);
            return block;
        }
    }
    size = std::max(bytes, kSmallestBlock);
    return AllocateOwned<std::uint8_t>(size);
}

void BlockShelf::Put(OwnedArray<std::uint8_t> block, std::size_t size) noexcept {
    if (block != nullptr && count_ < room_) {
        kept_[count_++] = Kept{size, std::move(block)};
    }
}

}  // namespace zoro
