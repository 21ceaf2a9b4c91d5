// The hooks through which tests make write streams meet a full disk, watch the steps of
// putting a file in place, or fail one. Per thread, so that tests running side by side do
// not affect each other.
#include <cerrno>

#include "platform/platform.h"
#include "platform/stream_state.h"
#include "platform/system_files.h"

namespace zoro {

namespace {

thread_local long long writeLimit = -1;
thread_local FileStepHook stepHook = nullptr;
thread_local void* stepContext = nullptr;

}  // namespace

void LimitWritesForTesting(long long bytes) noexcept {
    writeLimit = bytes < 0 ? -1 : bytes;
}

long long WriteLimitForTesting() noexcept {
    return writeLimit;
}

void HookFileStepsForTesting(FileStepHook hook, void* context) noexcept {
    stepHook = hook;
    stepContext = context;
}

namespace os {

bool StepRefused(FileStep step) {
    const int error = stepHook == nullptr ? 0 : stepHook(step, stepContext);
    if (error != 0) {
        errno = error;
#ifdef _WIN32
        SetLastError(static_cast<DWORD>(error));
#endif
    }
    return error != 0;
}

}  // namespace os
}  // namespace zoro
