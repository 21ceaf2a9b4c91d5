// A second thread, and the lock and signal by which two threads hand work to each other:
// the system's own (POSIX threads, or Windows threads, slim locks and condition
// variables), since not every toolchain the library is built with has std::thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zoro {

// The processors this process may run on; at least 1.
std::int32_t ProcessorCount() noexcept;

class Thread {
  public:
    Thread() = default;
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;
    ~Thread() { Join(); }

    // Runs `run(context)` on a new thread; false when the system gives none.
    bool Start(void (*run)(void* context), void* context) noexcept;
    // Waits for a started thread to return.
    void Join() noexcept;

  private:
    void* handle_ = nullptr;
    bool started_ = false;
    void (*run_)(void*) = nullptr;
    void* context_ = nullptr;
    static void Enter(Thread* thread) noexcept;
    friend struct ThreadEntry;
};

// A lock with one condition. Wait is called with the lock held, which it lets go while it
// waits; Wake wakes every waiter.
class Signal {
  public:
    Signal() noexcept;
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;
    ~Signal();

    void Lock() noexcept;
    void Unlock() noexcept;
    void Wait() noexcept;
    void Wake() noexcept;

  private:
    alignas(16) unsigned char state_[128];
};

// Holds a Signal's lock for a scope.
class Locked {
  public:
    explicit Locked(Signal& signal) noexcept : signal_(signal) { signal_.Lock(); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
    ~Locked() { signal_.Unlock(); }

  private:
    Signal& signal_;
};

}  // namespace zoro
