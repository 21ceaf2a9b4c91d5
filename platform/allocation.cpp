// Allocation that reports failure through a null result instead of throwing.
#include <cstdlib>

#include "platform/platform.h"

namespace zoro {

void* AllocateArray(std::size_t bytes) noexcept {
    return std::malloc(bytes == 0 ? 1 : bytes);
}

// Huge pages were tried here: they make a warm load faster, but a host's call after a
// pause twice as slow, since they come back from the system cold. A grid is a plain block.
void* AllocateGrid(std::size_t bytes) noexcept {
    return AllocateArray(bytes);
}

void ReleaseArray(void* block) noexcept {
    std::free(block);
}

}  // namespace zoro
