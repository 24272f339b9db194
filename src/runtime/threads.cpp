#include "runtime/threads.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "runtime/cleanup.h"

namespace rt {
namespace {

// Starts left before a start is refused (ThreadStartsRefused); below 0, none is.
std::atomic<int> starts_left{-1};

// Starts a thread running body in t; false when the machine gives none (EAGAIN under a limit
// of the address space or of the processes, or no memory for its state): the caller then does
// the work without it. A thread started here never takes a stop signal: the signal goes to the
// main thread, which holds it while an output is put in place, and so is never taken in the
// middle of that.
template <class F>
bool helper_thread(std::thread& t, F&& body) {
  for (int left = starts_left.load(); left >= 0;) {
    if (left == 0) return false;
    if (starts_left.compare_exchange_weak(left, left - 1)) break;
  }
  StopSignalsHeld held;  // the new thread starts with the creator's mask, the signals held
  try {
    t = std::thread(std::forward<F>(body));
  } catch (const std::system_error&) {
    return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace

bool start_helper_thread(std::thread& t, std::function<void()> body) {
  return helper_thread(t, std::move(body));
}

namespace {

// The pool: workers wait for a generation number to change, then take blocks from a shared
// counter until none is left. The caller takes blocks too, then waits for the workers still
// running one. Workers are started when first needed and joined at the end of the process.
//
// A call made by a task beside (Beside) counts one thread fewer: the thread that handed the
// task over goes on with its own work meanwhile, and takes blocks of the call as a guest
// (help) once it waits for the task, so that the processors are neither idle nor shared by
// more threads than there are of them.
class Pool {
 public:
  ~Pool() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
      ++generation_;
    }
    wake_.notify_all();
    for (auto& t : workers_) t.join();
  }

  int threads() {
    const int chosen = chosen_.load(std::memory_order_relaxed);
    return chosen > 0 ? chosen : usable_cores();
  }

  void choose(int threads) { chosen_.store(threads > 0 ? threads : 0); }

  void run(int blocks, const std::function<void(int)>& task) {
    if (blocks <= 0) return;
    const bool guests = beside_thread && !inside_task;
    const int want = std::min(threads() - (guests ? 1 : 0), blocks);
    if (inside_task || (want <= 1 && !guests)) {
      for (int b = 0; b < blocks; ++b) task(b);
      return;
    }
    std::lock_guard<std::mutex> serial(calls_);  // one parallel call at a time
    const int workers = start_workers(std::max(want, 1) - 1);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      task_ = &task;
      blocks_ = blocks;
      next_.store(0);
      wanted_ = workers;
      pending_ = workers;
      open_ = guests;
      error_ = nullptr;
      ++generation_;
    }
    if (workers > 0) wake_.notify_all();
    work();
    std::unique_lock<std::mutex> lock(mutex_);
    open_ = false;
    done_.wait(lock, [&] { return pending_ == 0 && guests_ == 0; });
    task_ = nullptr;
    if (error_) std::rethrow_exception(error_);
  }

  // Takes blocks of a call open to guests until none is left; whether there was such a call.
  bool help() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (task_ == nullptr || !open_) return false;
      ++guests_;
    }
    work();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      --guests_;
    }
    done_.notify_all();
    return true;
  }

  // Marks the calling thread as the one that runs tasks beside.
  static void serve_beside() { beside_thread = true; }

 private:
  // Workers up to count, as many as the machine gives: how many there are for the call.
  int start_workers(int count) {
    // Room for every worker first: a thread started and then not kept would end the process.
    try {
      workers_.reserve(static_cast<size_t>(std::max(count, 0)));
    } catch (const std::bad_alloc&) {
      return std::min(count, static_cast<int>(workers_.size()));
    }
    while (static_cast<int>(workers_.size()) < count) {
      const int index = static_cast<int>(workers_.size());
      std::thread t;
      if (!helper_thread(t, [this, index] { loop(index); })) break;
      workers_.push_back(std::move(t));
    }
    return std::min(count, static_cast<int>(workers_.size()));
  }

  // Takes blocks until none is left.
  void work() {
    inside_task = true;
    for (;;) {
      const int b = next_.fetch_add(1);
      if (b >= blocks_) break;
      try {
        (*task_)(b);
      } catch (...) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!error_) error_ = std::current_exception();
      }
    }
    inside_task = false;
  }

  void loop(int index) {
    unsigned long seen = 0;
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [&] { return generation_ != seen; });
        seen = generation_;
        if (stopping_) return;
        if (index >= wanted_) continue;  // this call wants fewer threads
      }
      work();
      {
        std::lock_guard<std::mutex> lock(mutex_);
        --pending_;
      }
      done_.notify_all();
    }
  }

  static thread_local bool inside_task;
  static thread_local bool beside_thread;

  std::mutex calls_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::vector<std::thread> workers_;
  const std::function<void(int)>* task_ = nullptr;
  int blocks_ = 0;
  std::atomic<int> next_{0};
  int wanted_ = 0;     // workers this call wants: those of index below it
  int pending_ = 0;    // of them, those that have not yet finished the call
  bool open_ = false;  // the call takes guests
  int guests_ = 0;     // guests at work on the call
  unsigned long generation_ = 0;
  bool stopping_ = false;
  std::exception_ptr error_;
  std::atomic<int> chosen_{0};
};

thread_local bool Pool::inside_task = false;
thread_local bool Pool::beside_thread = false;

Pool& pool() {
  static Pool p;
  return p;
}

}  // namespace

int usable_cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return n;
  }
  const unsigned hw = std::thread::hardware_concurrency();
  return hw > 0 ? static_cast<int>(hw) : 1;
}

int thread_count() { return pool().threads(); }

void set_thread_count(int threads) { pool().choose(threads); }

void for_each_block(int blocks, const std::function<void(int)>& task) { pool().run(blocks, task); }

namespace {
std::atomic<double> share_threshold{kShareFrom};
}  // namespace

double share_from() { return share_threshold.load(std::memory_order_relaxed); }

ShareFrom::ShareFrom(double work) : previous_(share_threshold.exchange(work)) {}

ShareFrom::~ShareFrom() { share_threshold.store(previous_); }

ThreadStartsRefused::ThreadStartsRefused(int allowed) { starts_left.store(std::max(allowed, 0)); }

ThreadStartsRefused::~ThreadStartsRefused() { starts_left.store(-1); }

bool worth_sharing(double work) { return work >= share_from() && thread_count() > 1; }

void share(int blocks, double work, const std::function<void(int)>& task) {
  if (blocks > 1 && worth_sharing(work)) {
    for_each_block(blocks, task);
  } else {
    for (int b = 0; b < blocks; ++b) task(b);
  }
}

namespace {

// What a thread keeps (keep_until_thread_end), the last kept first; destroyed by the thread's
// key when it ends. The main thread's lasts until the process ends.
struct Kept {
  void* object;
  void (*destroy)(void*);
  Kept* next;
};

void destroy_kept(void* head) {
  for (Kept* k = static_cast<Kept*>(head); k != nullptr;) {
    Kept* const next = k->next;
    k->destroy(k->object);
    delete k;
    k = next;
  }
}

pthread_key_t kept_key() {
  static const pthread_key_t key = [] {
    pthread_key_t made;
    if (pthread_key_create(&made, destroy_kept) != 0) throw std::bad_alloc();
    return made;
  }();
  return key;
}

}  // namespace

void keep_until_thread_end(void* object, void (*destroy)(void*)) {
  const pthread_key_t key = kept_key();
  Kept* const k = new Kept{object, destroy, static_cast<Kept*>(pthread_getspecific(key))};
  if (pthread_setspecific(key, k) != 0) {
    delete k;
    throw std::bad_alloc();
  }
}

Beside::~Beside() {
  if (!thread_.joinable()) return;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return !busy_; });
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void Beside::start(std::function<void()> task) {
  wait();
  if (thread_count() > 1 && !thread_.joinable()) helper_thread(thread_, [this] { loop(); });
  if (thread_count() <= 1 || !thread_.joinable()) {
    try {
      task();
    } catch (...) {
      error_ = std::current_exception();
    }
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    task_ = std::move(task);
    busy_ = true;
  }
  changed_.notify_all();
}

void Beside::wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (busy_) {
    // While the task runs, the blocks of its calls to the pool; between them a short sleep
    // (a call takes milliseconds, a look for the next one some microseconds).
    lock.unlock();
    const bool helped = pool().help();
    lock.lock();
    if (!helped) changed_.wait_for(lock, std::chrono::microseconds(50), [&] { return !busy_; });
  }
  if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
}

void Beside::loop() {
  Pool::serve_beside();
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return busy_ || stopping_; });
    if (stopping_) return;
    std::function<void()> task = std::move(task_);
    lock.unlock();
    std::exception_ptr error;
    try {
      task();
    } catch (...) {
      error = std::current_exception();
    }
    task = nullptr;
    lock.lock();
    error_ = error;
    busy_ = false;
    changed_.notify_all();
  }
}

}  // namespace rt
