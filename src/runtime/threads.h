#pragma once
// Work shared among the processors the process may run on.
//
// The heavy kernels (cross-products, the eigen-solver, nearest-centre passes) cut their output
// into blocks and hand them to for_each_block. A block is the whole of some outputs: every
// element is summed by one thread in the kernel's own order, so results are the same bits
// whatever the number of threads and whichever thread runs a block.
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>

namespace rt {

// Processors in the process's CPU affinity (taskset gives fewer), at least 1.
int usable_cores();

// Threads the kernels use: usable_cores() unless set_thread_count chose another number.
int thread_count();

// Sets the number of threads (the caller included); 0 goes back to usable_cores(). For tests
// that compare results across thread counts.
void set_thread_count(int threads);

// The one rule by which the kernels share their work. A call's work is counted in
// multiply-adds (an operation that costs more, a square root or a division, counts as the
// multiply-adds it takes the time of); it is shared among threads from kShareFrom, about a
// millisecond of one processor, and below it made by the calling thread, where waking the
// others would cost more than it saves. Blocks are the whole of some outputs, never parts of
// one sum, so that the results are the same bits either way.
constexpr double kShareFrom = 1.0e6;

// The threshold the rule takes now: kShareFrom, or what a ShareFrom chose.
double share_from();

// Whether work of that many multiply-adds is shared among threads (there being more than one).
bool worth_sharing(double work);

// For the tests that compare results across thread counts: while it lives, work is shared
// from `work` multiply-adds (0: any work of more than one block), so that the small tables of
// a test take the threaded paths that a user's tables take. One at a time.
class ShareFrom {
 public:
  explicit ShareFrom(double work);
  ~ShareFrom();
  ShareFrom(const ShareFrom&) = delete;
  ShareFrom& operator=(const ShareFrom&) = delete;

 private:
  double previous_;
};

// For the tests of a machine that gives no more threads: while it lives, the first `allowed`
// threads the runtime starts are started, and every later start fails as it does under a
// limit of the address space. One at a time.
class ThreadStartsRefused {
 public:
  explicit ThreadStartsRefused(int allowed = 0);
  ~ThreadStartsRefused();
  ThreadStartsRefused(const ThreadStartsRefused&) = delete;
  ThreadStartsRefused& operator=(const ThreadStartsRefused&) = delete;
};

// Runs task(b) for every b in [0, blocks): by for_each_block when worth_sharing(work), else
// one block after the other on the calling thread.
void share(int blocks, double work, const std::function<void(int)>& task);

// Runs task(b) for every b in [0, blocks), on the caller and the pool's threads, and returns
// when every block is done. The first exception a task throws is rethrown here once all
// blocks have ended. Blocks may run in any order; a call from within a task runs its blocks
// on the calling thread. A thread that the machine does not give (a limit of the address
// space or of the processes) is done without: the blocks run on the threads there are, down
// to the caller alone, with the same results.
void for_each_block(int blocks, const std::function<void(int)>& task);

// Starts a thread running body in t (a stop signal never goes to it); false when the machine
// gives none (a limit of the address space or of the processes): the caller then does
// without.
bool start_helper_thread(std::thread& t, std::function<void()> body);

// Hands object to the calling thread, which destroys it (destroy(object)) when it ends;
// throws std::bad_alloc, the object not taken, when there is no memory to note it.
void keep_until_thread_end(void* object, void (*destroy)(void*));

// What a thread keeps for itself from its first use to its end: the work space of a kernel,
// which its calls fill again without making it anew. Declared thread_local (`thread_local
// rt::ThreadKept<std::vector<double>> row;`), reached by get(). A thread_local object of a
// type with a destructor is never used instead: on a thread's first use of one, the C library
// allocates to register its destructor and ends the process when that allocation fails (under
// a limit of the address space). This one registers nothing when the thread meets it; get()
// makes the object on the thread's first call and throws std::bad_alloc when the memory
// cannot serve it, a shortfall the programs report like any other.
template <class T>
class ThreadKept {
 public:
  constexpr ThreadKept() = default;
  ThreadKept(const ThreadKept&) = delete;
  ThreadKept& operator=(const ThreadKept&) = delete;
  T& get() {
    if (object_ == nullptr) {
      auto made = std::make_unique<T>();
      keep_until_thread_end(made.get(), [](void* p) { delete static_cast<T*>(p); });
      object_ = made.release();
    }
    return *object_;
  }

 private:
  T* object_ = nullptr;  // owned by the thread's list of what it keeps
};
static_assert(std::is_trivially_destructible_v<ThreadKept<std::function<void()>>>);

// One task run beside the caller's own work (a batch of rows folded while the next batch is
// read): start hands it to a thread kept for the purpose, wait returns once it has ended and
// rethrows what it threw. One task at a time: start first waits for the one before. The same
// thread runs every task, so that what a kernel keeps for its thread is made once. With a
// single thread (thread_count() == 1) the task runs within start. The destructor waits too,
// so that no task outlives the data it works on. The task's calls of for_each_block count one
// thread fewer, the caller's: wait takes their blocks too while the task runs. When the
// machine gives no thread for it, the task runs within start, as with a single thread.
class Beside {
 public:
  Beside() = default;
  Beside(const Beside&) = delete;
  Beside& operator=(const Beside&) = delete;
  ~Beside();
  void start(std::function<void()> task);
  void wait();

 private:
  void loop();
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::function<void()> task_;  // the task handed over, until it has ended
  bool busy_ = false;           // a task was handed over and has not yet ended
  bool stopping_ = false;
  std::exception_ptr error_;
};

}  // namespace rt
