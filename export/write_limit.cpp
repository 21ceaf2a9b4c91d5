// The test hook that makes write streams behave as on a full disk. Per thread, so that
// tests running side by side do not limit each other.
#include "export/platform.h"
#include "export/stream_state.h"

namespace zoro {

namespace {

thread_local long long writeLimit = -1;

}  // namespace

void LimitWritesForTesting(long long bytes) noexcept {
    writeLimit = bytes < 0 ? -1 : bytes;
}

long long WriteLimitForTesting() noexcept {
    return writeLimit;
}

}  // namespace zoro
