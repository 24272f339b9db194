#pragma once
// Waiting for other threads without taking processors from them.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace rt {

// A wait for a condition that other threads make true, on a machine that may be shared with
// other busy processes: the waiter spins for some microseconds, then sleeps until rung. A
// thread that makes the condition true rings afterwards; a ring costs a fence and a load when
// no one sleeps. No wake-up is lost: a waiter checks the condition after it has counted
// itself as sleeping, and a ring looks at that count after the condition was made true.
class Bell {
 public:
  Bell() = default;
  Bell(const Bell&) = delete;
  Bell& operator=(const Bell&) = delete;

  // Returns once ready() holds. ready reads atomics only (it is called under the bell's lock).
  template <class Ready>
  void wait_until(Ready ready) {
    if (spin_until(ready)) return;
    sleepers_.fetch_add(1, std::memory_order_seq_cst);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    {
      std::unique_lock<std::mutex> lock(mutex_);
      rung_.wait(lock, ready);
    }
    sleepers_.fetch_sub(1, std::memory_order_relaxed);
  }

  // After making a waiter's condition true: wakes those that sleep.
  void ring() {
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (sleepers_.load(std::memory_order_relaxed) == 0) return;
    { std::lock_guard<std::mutex> lock(mutex_); }
    rung_.notify_all();
  }

 private:
  // Spins while ready() does not hold, for kSpin at most; whether it came to hold. (The time
  // is read every few pauses: a pause lasts from a few to some tens of nanoseconds as
  // processors go.)
  template <class Ready>
  static bool spin_until(Ready& ready) {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
      for (int i = 0; i < 32; ++i) {
        if (ready()) return true;
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
      }
      if (std::chrono::steady_clock::now() - start > kSpin) return ready();
    }
  }
  // Long enough to cover the usual gaps between the steps of a team on a quiet machine (a
  // shorter spin puts threads to sleep there, and waking them costs more than the spin); short
  // beside a time slice, so that on a loaded machine the spin takes little from the threads
  // waited for.
  static constexpr std::chrono::microseconds kSpin{30};

  std::atomic<int> sleepers_{0};
  std::mutex mutex_;
  std::condition_variable rung_;
};

}  // namespace rt
