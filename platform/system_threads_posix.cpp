/*
 * Runs a function on a POSIX thread, and builds Signal's lock and condition from a mutex and a
 * condition variable placed inside the Signal's own bytes. Start hands the new thread a pointer to
 * its Thread, whose Enter calls the stored function with its context, so the Thread must stay in
 * place until Join.
 */
#include <pthread.h>
#include <unistd.h>

#include <new>

#include "platform/threads.h"

namespace zoro {

namespace {

struct SignalState {
    pthread_mutex_t mutex;
    pthread_cond_t condition;
};

SignalState& StateOf(unsigned char* storage) {
    // std::launder is needed because the SignalState was made by placement new in the constructor
    // and is reached again through the raw storage.
    return *std::launder(reinterpret_cast<SignalState*>(storage));
}

}  // namespace

struct ThreadEntry {
    static void* Run(void* thread) {
        Thread::Enter(static_cast<Thread*>(thread));
        return nullptr;
    }
};

std::int32_t ProcessorCount() noexcept {
    const long count = ::sysconf(_SC_NPROCESSORS_ONLN);
    // Clamped to 1 through 1024, so an error return of -1 or a count of zero gives 1.
    return count < 1 ? 1 : static_cast<std::int32_t>(count < 1024 ? count : 1024);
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
    // The pthread_t lives on the heap so that handle_, a void pointer, can hold it; Join deletes
    // it.
    auto* id = new (std::nothrow) pthread_t;
    if (id == nullptr || ::pthread_create(id, nullptr, ThreadEntry::Run, this) != 0) {
        delete id;
        return false;
    }
    handle_ = id;
    started_ = true;
    return true;
}

void Thread::Join() noexcept {
    if (!started_) {
        return;
    }
    auto* id = static_cast<pthread_t*>(handle_);
    ::pthread_join(*id, nullptr);
    delete id;
    handle_ = nullptr;
    started_ = false;
}

Signal::Signal() noexcept {
    static_assert(sizeof(SignalState) <= sizeof state_, "a Signal holds its state");
    SignalState* state = new (state_) SignalState;
    ::pthread_mutex_init(&state->mutex, nullptr);
    ::pthread_cond_init(&state->condition, nullptr);
}

Signal::~Signal() {
    SignalState& state = StateOf(state_);
    ::pthread_cond_destroy(&state.condition);
    ::pthread_mutex_destroy(&state.mutex);
}

void Signal::Lock() noexcept {
    ::pthread_mutex_lock(&StateOf(state_).mutex);
}

void Signal::Unlock() noexcept {
    ::pthread_mutex_unlock(&StateOf(state_).mutex);
}

void Signal::Wait() noexcept {
    SignalState& state = StateOf(state_);
    ::pthread_cond_wait(&state.condition, &state.mutex);
}

void Signal::Wake() noexcept {
    ::pthread_cond_broadcast(&StateOf(state_).condition);
}

}  // namespace zoro
