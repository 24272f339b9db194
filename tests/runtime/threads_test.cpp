#include "runtime/threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <type_traits>
#include <vector>

#include "../support/unit_support.h"

namespace {

using unit_test::ThreadCount;

TEST(Threads, EveryBlockRunsOnceWhateverTheThreadCount) {
  for (int threads : {1, 2, 3, 16}) {
    ThreadCount tc(threads);
    EXPECT_EQ(rt::thread_count(), threads);
    for (int blocks : {0, 1, 2, 7, 100}) {
      std::vector<std::atomic<int>> runs(static_cast<size_t>(blocks));
      for (int repeat = 0; repeat < 20; ++repeat)
        rt::for_each_block(blocks, [&](int b) { runs[static_cast<size_t>(b)]++; });
      for (auto& r : runs)
        EXPECT_EQ(r.load(), 20) << threads << " threads, " << blocks << " blocks";
    }
  }
  EXPECT_GE(rt::usable_cores(), 1);
  EXPECT_EQ(rt::thread_count(), rt::usable_cores());
}

TEST(Threads, NestedCallsAndExceptions) {
  ThreadCount tc(4);
  std::atomic<int> inner{0};
  rt::for_each_block(4, [&](int) { rt::for_each_block(3, [&](int) { inner++; }); });
  EXPECT_EQ(inner.load(), 12);
  EXPECT_THROW(rt::for_each_block(8,
                                  [](int b) {
                                    if (b == 5) throw std::runtime_error("x");
                                  }),
               std::runtime_error);
  std::atomic<int> after{0};
  rt::for_each_block(8, [&](int) { after++; });  // the pool still works after a throw
  EXPECT_EQ(after.load(), 8);
}

// A task beside the caller: it has ended once wait returns, its exception comes back there
// (once), the next start waits for it, and the destructor waits for a task still running.
TEST(Threads, TaskBesideTheCaller) {
  for (int threads : {1, 2}) {
    ThreadCount tc(threads);
    std::atomic<int> done{0};
    {
      rt::Beside beside;
      for (int k = 0; k < 5; ++k)
        beside.start([&, k] {
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
          EXPECT_EQ(done.load(), k);  // the task before has ended
          done++;
        });
      beside.wait();
      EXPECT_EQ(done.load(), 5);
      beside.start([] { throw std::runtime_error("x"); });
      EXPECT_THROW(beside.wait(), std::runtime_error);
      EXPECT_NO_THROW(beside.wait());
      beside.start([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        done++;
      });
    }
    EXPECT_EQ(done.load(), 6) << threads << " threads";
  }
}

// A machine that gives fewer threads than asked, or none: every block still runs once on the
// threads there are, an exception still comes back, and a task beside runs within start.
// The pool lives as long as the process: this holds in a process of its own (ctest runs each
// test alone), before any other test has started workers.
TEST(Threads, DoneOnTheThreadsTheMachineGives) {
  for (int allowed : {0, 1, 2}) {
    SCOPED_TRACE(std::to_string(allowed) + " threads started");
    ThreadCount tc(6);
    rt::ThreadStartsRefused refused(allowed);
    std::vector<std::atomic<int>> runs(50);
    rt::for_each_block(50, [&](int b) { runs[static_cast<size_t>(b)]++; });
    for (auto& r : runs) EXPECT_EQ(r.load(), 1);
    EXPECT_THROW(rt::for_each_block(8,
                                    [](int b) {
                                      if (b == 3) throw std::runtime_error("x");
                                    }),
                 std::runtime_error);
    rt::Beside beside;
    std::thread::id ran;
    std::atomic<int> blocks{0};
    beside.start([&] {
      ran = std::this_thread::get_id();
      rt::for_each_block(20, [&](int) { blocks++; });
    });
    if (allowed == 0) EXPECT_EQ(ran, std::this_thread::get_id());
    beside.wait();
    EXPECT_EQ(blocks.load(), 20);
    beside.start([] { throw std::runtime_error("y"); });
    EXPECT_THROW(beside.wait(), std::runtime_error);
  }
}

// A task beside shares its blocks with the thread that waits for it: every block still runs
// once, the calls after the task's first are taken as well, and a block's exception reaches
// the waiting thread.
TEST(Threads, BlocksOfATaskBesideTakenByTheThreadWaiting) {
  for (int threads : {1, 2, 3, 16}) {
    ThreadCount tc(threads);
    rt::Beside beside;
    for (int round = 0; round < 20; ++round) {
      std::vector<std::atomic<int>> runs(64);
      beside.start([&] {
        for (int call = 0; call < 4; ++call)
          rt::for_each_block(16, [&](int b) {
            if (b % 5 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
            runs[static_cast<size_t>(call * 16 + b)]++;
          });
      });
      if (round % 2 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      beside.wait();
      for (auto& r : runs) ASSERT_EQ(r.load(), 1) << threads << " threads, round " << round;
    }
    beside.start([] {
      rt::for_each_block(8, [](int b) {
        if (b == 5) throw std::runtime_error("block");
      });
    });
    EXPECT_THROW(beside.wait(), std::runtime_error) << threads << " threads";
  }
}

}  // namespace

namespace {

// Counts the objects kept for threads that are destroyed.
std::atomic<int> kept_destroyed{0};
struct Counted {
  int uses = 0;
  ~Counted() { ++kept_destroyed; }
};

}  // namespace

// What a thread keeps is its own, made once and destroyed when the thread ends (the main
// thread's lasts), without a thread_local destructor for the C library to register.
TEST(Threads, WhatAThreadKeeps) {
  static thread_local rt::ThreadKept<Counted> first, second;
  static_assert(std::is_trivially_destructible_v<rt::ThreadKept<Counted>>);
  kept_destroyed = 0;
  ++first.get().uses;
  Counted* const mine = &first.get();
  std::thread t([&] {
    EXPECT_NE(&first.get(), mine);
    EXPECT_EQ(first.get().uses, 0);
    for (int i = 0; i < 3; ++i) ++first.get().uses;
    EXPECT_EQ(first.get().uses, 3);
    EXPECT_NE(&second.get(), &first.get());
  });
  t.join();
  EXPECT_EQ(kept_destroyed.load(), 2);
  EXPECT_EQ(&first.get(), mine);
  EXPECT_EQ(first.get().uses, 1);
}
