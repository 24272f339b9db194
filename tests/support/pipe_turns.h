#pragma once
// A writer of a named pipe that takes turns with the readers of the pipe's copy, so that a
// test chooses where a reader stands when the writer ends: for the readers that read a pipe
// more than once (a table read by lines then by bytes, a step that starts again, a file read
// again by seeking).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>

#include "runtime/units.h"

namespace unit_test {

// Makes the named pipe `fifo` and writes `bytes` into it, `piece` bytes each time a reader of
// the table looks at the pipe's copy, each time waiting until the copy holds the piece: the
// reader catches up with the copying at every piece. At the reader's look number `rest_at`
// (from 1) every byte left is written at once, the pipe closed, and the reader held until the
// copying has read the writer's end, so that the copy runs ahead of what the reader has seen.
// The table's pipes are watched while this lives; at its end the table's units are closed
// and their copies let go.
class PipeTurns {
 public:
  PipeTurns(rt::UnitTable& units, std::string fifo, std::string bytes, std::size_t piece,
            int rest_at)
      : units_(units), bytes_(std::move(bytes)), piece_(piece), rest_at_(rest_at) {
    ::mkfifo(fifo.c_str(), 0600);
    units_.watch_pipes([this](rt::PipeStep step, long long copied) { told(step, copied); });
    // The open waits for the reader's, which the test makes next.
    opener_ = std::thread([this, fifo] { fd_ = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC); });
  }
  ~PipeTurns() {
    if (opener_.joinable()) opener_.join();
    if (fd_ >= 0) ::close(fd_);
    units_.close_all();
    units_.release_copies();  // the copying threads have ended: nothing tells this any more
    units_.watch_pipes({});
  }
  PipeTurns(const PipeTurns&) = delete;
  PipeTurns& operator=(const PipeTurns&) = delete;

  // The looks of the readers so far.
  int looks() const { return looks_; }

 private:
  void told(rt::PipeStep step, long long copied) {
    if (step != rt::PipeStep::Read) {
      std::lock_guard<std::mutex> lock(mutex_);
      copied_ = std::max(copied_, copied);
      ended_ = ended_ || step == rt::PipeStep::Ended;
      changed_.notify_all();
      return;
    }
    std::lock_guard<std::mutex> turn(turn_);  // the readers' looks, one at a time
    if (opener_.joinable()) opener_.join();
    if (fd_ < 0) return;  // all written
    ++looks_;
    const std::size_t upto =
        looks_ >= rest_at_ ? bytes_.size() : std::min(bytes_.size(), written_ + piece_);
    for (std::size_t at = written_; at < upto;) {
      const ssize_t n = ::write(fd_, bytes_.data() + at, upto - at);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      at += static_cast<std::size_t>(n);
    }
    written_ = upto;
    const bool last = written_ == bytes_.size();
    if (last) {
      ::close(fd_);
      fd_ = -1;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(10), [&] {
      return last ? ended_ : copied_ >= static_cast<long long>(written_);
    });
  }

  rt::UnitTable& units_;
  std::string bytes_;
  std::size_t piece_;
  int rest_at_;
  std::thread opener_;
  int fd_ = -1;
  std::mutex turn_;
  int looks_ = 0;
  std::size_t written_ = 0;
  std::mutex mutex_;  // what the copying has told
  std::condition_variable changed_;
  long long copied_ = 0;
  bool ended_ = false;
};

}  // namespace unit_test
