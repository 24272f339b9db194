#pragma once
// A team of threads for a kernel made of many short steps. Whether a kernel's work is shared
// at all follows rt::share's rule (runtime/threads.h).
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <utility>

#include "runtime/bell.h"

namespace rt {

// Threads that go through the steps of a kernel together, where a step follows the one before
// within microseconds (the panels of the band reduction): the pool's call per step would wake
// its threads each time. The first to come leads: it walks the steps and hands out the blocks
// of each; the others take blocks of the step under way until the leader ends. The helpers
// wait for the next step, and the leader for the end of a step, on bells: a short spin, as
// the steps follow one another within microseconds, then a sleep, as a thread waited for may
// not be running when other processes share the processors (spinning on would take the
// processor from it). A thread that comes
// late, or not at all (a call from within a task runs its blocks one after another), finds
// the steps done without it: which thread runs a block changes no result.
class Team {
 public:
  // Leader: runs task(b) for every b in [0, blocks) with the helpers present, and returns
  // once every block has ended; then rethrows the first exception a block threw.
  void run(int blocks, const std::function<void(int)>& task) {
    task_.store(&task, std::memory_order_relaxed);
    done_.store(0, std::memory_order_relaxed);
    ++step_;
    const std::uint64_t first = (step_ << 40) | (static_cast<std::uint64_t>(blocks) << 20);
    next_.store(first, std::memory_order_release);
    step_bell_.ring();
    take(first);
    done_bell_.wait_until([&] { return done_.load(std::memory_order_acquire) >= blocks; });
    std::lock_guard<std::mutex> lock(error_mutex_);
    if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
  }

  // Leader: no more steps.
  void end() {
    ended_.store(true, std::memory_order_release);
    step_bell_.ring();
  }

  // Helper: takes blocks of each step until the leader ends.
  void help() {
    for (;;) {
      std::uint64_t at = 0;
      step_bell_.wait_until([&] {
        at = next_.load(std::memory_order_acquire);
        return ended_.load(std::memory_order_acquire) || block_of(at) < blocks_of(at);
      });
      if (ended_.load(std::memory_order_acquire)) return;
      take(at);
    }
  }

  // Blocks a step may have.
  static constexpr int kMostBlocks = (1 << 20) - 1;

 private:
  // The counter of a step: the step's number, its count of blocks and the next block to take.
  static int block_of(std::uint64_t at) { return static_cast<int>(at & 0xfffffu); }
  static int blocks_of(std::uint64_t at) { return static_cast<int>((at >> 20) & 0xfffffu); }
  static std::uint64_t step_of(std::uint64_t at) { return at >> 40; }

  // Takes blocks of the step of at while it is under way. A block is claimed by moving the
  // counter on from the value read, which fails once another step has begun: a block is
  // never run with the task of another step. (The task read here belongs to the step of at
  // whenever a claim succeeds, as the next step is set only once every block of this one has
  // ended.)
  void take(std::uint64_t at) {
    const std::uint64_t step = step_of(at);
    const auto* task = task_.load(std::memory_order_relaxed);
    for (;;) {
      if (step_of(at) != step || block_of(at) >= blocks_of(at)) return;
      if (!next_.compare_exchange_weak(at, at + 1, std::memory_order_acquire,
                                       std::memory_order_acquire))
        continue;
      try {
        (*task)(block_of(at));
      } catch (...) {
        std::lock_guard<std::mutex> lock(error_mutex_);
        if (!error_) error_ = std::current_exception();
      }
      if (done_.fetch_add(1, std::memory_order_acq_rel) + 1 == blocks_of(at)) done_bell_.ring();
      at = next_.load(std::memory_order_acquire);
    }
  }

  std::atomic<std::uint64_t> next_{0};  // the counter of the step under way
  std::atomic<const std::function<void(int)>*> task_{nullptr};
  std::atomic<int> done_{0};  // blocks of the step that have ended
  std::atomic<bool> ended_{false};
  Bell step_bell_;          // rung when a step begins and at the end
  Bell done_bell_;          // rung when the last block of a step has ended
  std::uint64_t step_ = 0;  // the leader's own count
  std::mutex error_mutex_;
  std::exception_ptr error_;
};

}  // namespace rt
