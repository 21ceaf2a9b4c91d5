#include "regions/file_budget.h"

#include <algorithm>
#include <atomic>

#include "platform/platform.h"

namespace zoro {

namespace {

// Descriptors left to the host and to the sources passes read; a limit below
// kSmallLimit leaves passes kFilesUnderSmallLimits.
constexpr std::size_t kReservedFiles = 32;
constexpr std::size_t kSmallLimit = 64;
constexpr std::size_t kFilesUnderSmallLimits = 16;

std::atomic<std::size_t> leased{0};

std::size_t Budget() {
    const std::size_t limit = OpenFileLimit();
    return limit > kSmallLimit ? limit - kReservedFiles : kFilesUnderSmallLimits;
}

}  // namespace

FileLease::FileLease(std::size_t wanted) noexcept {
    if (wanted == 0) {
        return;
    }
    const std::size_t budget = Budget();
    std::size_t taken = leased.load();
    do {
        files_ = std::clamp<std::size_t>(budget - std::min(budget, taken), 1, wanted);
    } while (!leased.compare_exchange_weak(taken, taken + files_));
}

FileLease::~FileLease() {
    leased -= files_;
}

}  // namespace zoro
