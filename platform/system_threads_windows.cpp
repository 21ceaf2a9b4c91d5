/*
 * Runs a function on a Windows thread, which calls the stored function through Enter. Signal puts
 * a slim reader/writer lock and a condition variable in its storage bytes, and the lock is only
 * ever taken exclusively, which matches the flags Wait passes.
 */
#include <windows.h>

#include <new>

#include "platform/threads.h"

namespace zoro {

namespace {

struct SignalState {
    SRWLOCK lock;
    CONDITION_VARIABLE condition;
};

SignalState& StateOf(unsigned char* storage) {
    return *std::launder(reinterpret_cast<SignalState*>(storage));
}

}  // namespace

struct ThreadEntry {
    static DWORD WINAPI Run(void* thread) {
        Thread::Enter(static_cast<Thread*>(thread));
        return 0;
    }
};

std::int32_t ProcessorCount() noexcept {
    SYSTEM_INFO info;
    ::GetSystemInfo(&info);
    // At least 1, as the header promises; unlike the POSIX count there is no upper bound.
    return info.dwNumberOfProcessors < 1 ? 1 : static_cast<std::int32_t>(info.dwNumberOfProcessors);
}

void Thread::Enter(Thread* thread) noexcept {
    thread->run_(thread->context_);
}

bool Thread::Start(void (*run)(void*), void* context) noexcept {
    if (started_) {
        return false;
    }
    run_ = run;
    context_ = context;
    handle_ = ::CreateThread(nullptr, 0, ThreadEntry::Run, this, 0, nullptr);
    // A failed CreateThread leaves handle_ null and the Thread unstarted, so Start may be tried
    // again.
    started_ = handle_ != nullptr;
    return started_;
}

void Thread::Join() noexcept {
    if (!started_) {
        return;
    }
    ::WaitForSingleObject(static_cast<HANDLE>(handle_), INFINITE);
    ::CloseHandle(static_cast<HANDLE>(handle_));
    // The handle is closed only after the wait, and cleared so that a second Join returns at once.
    handle_ = nullptr;
    started_ = false;
}

Signal::Signal() noexcept {
    static_assert(sizeof(SignalState) <= sizeof state_, "a Signal holds its state");
    SignalState* state = new (state_) SignalState;
    ::InitializeSRWLock(&state->lock);
    ::InitializeConditionVariable(&state->condition);
}

Signal::~Signal() = default;  // slim locks and condition variables need no release

void Signal::Lock() noexcept {
    ::AcquireSRWLockExclusive(&StateOf(state_).lock);
}

void Signal::Unlock() noexcept {
    ::ReleaseSRWLockExclusive(&StateOf(state_).lock);
}

void Signal::Wait() noexcept {
    // A flags value of 0 sleeps on the lock in exclusive mode, as Lock took it, and the lock is
    // held again on waking.
    SignalState& state = StateOf(state_);
    ::SleepConditionVariableSRW(&state.condition, &state.lock, INFINITE, 0);
}

void Signal::Wake() noexcept {
    ::WakeAllConditionVariable(&StateOf(state_).condition);
}

}  // namespace zoro
