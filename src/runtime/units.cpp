#include "runtime/units.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <functional>
#include <map>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <iostream>
#include <limits>
#include <memory>
#include <ostream>
#include <set>
#include <utility>

#include "runtime/cleanup.h"
#include "runtime/replace.h"
#include "runtime/threads.h"

namespace rt {

namespace {

constexpr size_t kReadChunk = 256 * 1024;   // bytes fetched per read(2)
constexpr size_t kWriteChunk = 256 * 1024;  // pending output before a write(2)
// A listing, the trace, the run log and the console reach their files by such blocks, and
// whole at each step's end; a stop signal writes what they hold.
constexpr size_t kListingBlock = 64 * 1024;
constexpr int kUnits = 100;
constexpr int kReaderWaits = 60;  // an output pipe waits 3 s for a reader
constexpr useconds_t kReaderWaitMicroseconds = 50000;
constexpr int kEndWaitMilliseconds = 250;  // a pipe's writer closes so late after its last bytes
constexpr int kPipeNoticeMilliseconds = 3000;  // a pipe's wait is said after this long
constexpr off_t kPipeAhead = off_t{64} << 20;   // a pipe's bytes read ahead of its reader
// A step that ended before its pipe's end reads on for the end so long, and so much, at most.
constexpr int kPipeDrainMilliseconds = 2000;
constexpr off_t kPipeDrainBytes = kPipeAhead;

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

bool path_exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// What a pipe, a terminal or a device gave, kept: the bytes read from it are copied, as they
// come, into a file of the run's work folder that has no name, so that the input can be read
// again from any byte already read (a rewind, a step that starts again, a reader that goes
// back) while it is opened once. One spool per input for the step: a later open of the same
// input reads the copy, then the input itself from where the copy ends; once the input's
// end is read, the copy alone serves.
//
// A pipe is read by a thread of its own, as fast as its writer writes (up to kPipeAhead
// bytes ahead of the step's reading): its end is read the moment its writer closes it, and
// the pipe let go then, so that a writer who comes next (`cat a >p; cat b >p`) waits for the
// next step's open instead of writing into this step's pipe. Where the machine gives no
// thread, the pipe is read as the step asks, as a terminal or a device is.
//
// Where the input ends is known here alone: every reading, however many times and through
// however many units, learns how far it may read from await(), which answers only with bytes
// the copy holds, and with less than was asked only once the end is read. The end is the
// writer's end (end_reached: a read that gives nothing, or a pipe that every writer has
// closed with nothing left in it); a step that is over may also cut its writer off
// (read_to_end), after which nothing reads the spool.
class Spool {
 public:
  Spool(int fd, const std::function<std::string()>* folder, const PipeWatch* watch,
        std::string name)
      : fd_(fd), folder_(folder), watch_(watch), name_(std::move(name)) {
    struct stat st;
    fifo_ = ::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode);
    if (!fifo_ || ::pipe2(wake_, O_CLOEXEC) != 0) return;
    // The copy is made here, on the step's thread, which alone knows the run's work folder.
    copy_error_ = make_copy();
    // The thread never blocks in a read: only in its wait, which the spool's end ends.
    const int flags = ::fcntl(fd_, F_GETFL);
    ::fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
    if (!start_helper_thread(pump_, [this] { pump(); })) {
      ::fcntl(fd_, F_SETFL, flags);
      ::close(wake_[0]);
      ::close(wake_[1]);
      wake_[0] = wake_[1] = -1;
    }
  }
  ~Spool() {
    stop_pump();
    if (fd_ >= 0) ::close(fd_);
    if (copy_ >= 0) ::close(copy_);
  }
  Spool(const Spool&) = delete;
  Spool& operator=(const Spool&) = delete;

  int fd() const { return fd_; }
  // What the copy holds now: bytes that may be read, but no end (await tells the end).
  off_t length() const {
    off_t copied = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      copied = length_;
    }
    told(PipeStep::Read, copied);
    return copied;
  }

  // The bytes a reader may read from the copy: its length once it holds `end` bytes, or, short
  // of that, once the input's end is read (the length is then the whole input). A reader that
  // catches up with the copying waits here for more or for the end, and never takes what the
  // copy holds so far for the end. -1 with err when the input or the copy failed short of
  // `end` (a read error, a copy that could not be made or written).
  off_t await(off_t end, int& err) {
    err = 0;
    if (!pumped()) return await_here(end, err);
    std::unique_lock<std::mutex> lock(mutex_);
    wanted_ = std::max(wanted_, end);
    changed_.notify_all();
    for (;;) {
      if (length_ >= end || ended_ || read_error_ != 0 || copy_error_ != 0) break;
      if (watched()) {  // a test's writer goes on when told, not on its own
        lock.unlock();
        told(PipeStep::Read, end);
        lock.lock();
        continue;
      }
      changed_.wait(lock);
    }
    off_t have = length_;
    if (have < end && (!ended_ || read_error_ != 0 || copy_error_ != 0)) {
      err = copy_error_ != 0 ? copy_error_ : read_error_;
      have = -1;
    }
    lock.unlock();
    // What was seen is used while the copying goes on: a test lets it go on here.
    told(PipeStep::Read, end);
    return have;
  }

  // Up to cap bytes from byte `at` into buf, from the copy. 0 at the end of the input; -1 with
  // err on an error met before `at`.
  ssize_t fetch(off_t at, char* buf, size_t cap, int& err) {
    const off_t have = await(at + 1, err);
    if (have < 0) return -1;
    if (at >= have) return 0;
    return read_copy(at, buf, static_cast<size_t>(std::min<off_t>(static_cast<off_t>(cap), have - at)),
                     err);
  }

  // A reader is done with the input before its end was read: when its writer has gone,
  // leaving nothing more, the input is let go now (a pipe's own thread does it anyway).
  void reader_done() {
    if (pumped() || ended_ || !drained()) return;
    end_reached();
  }

  // A step that ended normally before its pipe's end was read: the rest is read on and
  // dropped, so that what its writer still sends goes to no later step, until the end comes
  // (every writer has closed the pipe). The wait is bounded: once the pipe is empty a short
  // wait for its end, and kPipeDrainMilliseconds or kPipeDrainBytes in all, so that a writer
  // that never stops (`yes`, `tail -f`) cannot hold the run. True when the end did not come:
  // the pipe is then let go with its writer cut off. A terminal or a device is let go as it
  // is. The pipe's own thread is stopped first: the rest is read here, where no reader is
  // left to want it. A pipe whose thread met a read or copy error is let go as it is.
  bool read_to_end() {
    const bool had_pump = pumped();
    stop_pump();
    if (!fifo_ || ended_ || read_error_ != 0 || (had_pump && copy_error_ != 0)) return false;
    return drop_here();
  }

  const std::string& name() const { return name_; }

 private:
  bool pumped() const { return pump_.joinable(); }
  bool watched() const { return watch_ != nullptr && *watch_; }
  void told(PipeStep step, off_t bytes) const {
    if (watched() && pumped()) (*watch_)(step, static_cast<long long>(bytes));
  }

  // Ends the pipe's thread, when it has one; what it shared is then the caller's alone.
  void stop_pump() {
    if (!pump_.joinable()) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    const char b = 0;
    [[maybe_unused]] ssize_t w = ::write(wake_[1], &b, 1);
    pump_.join();
    ::close(wake_[0]);
    ::close(wake_[1]);
    wake_[0] = wake_[1] = -1;
  }

  // The writer's end: every writer has closed the input and the copy holds all it gave. The
  // input is let go at once, so that a writer who opens the same pipe next waits for its own
  // reader instead of filling one that will never read. Under the lock where a thread shares
  // the spool.
  void end_reached() {
    ended_ = true;
    let_go();
  }

  // The rest of the pipe read and dropped within read_to_end's bounds: true when its end did
  // not come.
  bool drop_here() {
    std::vector<char> piece(kReadChunk);
    off_t dropped = 0;
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kPipeDrainMilliseconds);
    for (;;) {
      struct pollfd p {fd_, POLLIN, 0};
      const int ready = ::poll(&p, 1, kEndWaitMilliseconds);
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0) return false;
      if (ready == 0) return true;  // nothing more comes, and no end
      const ssize_t n = ::read(fd_, piece.data(), piece.size());
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) return false;  // the end, or a read error: nothing to cut
      dropped += n;
      if (dropped >= kPipeDrainBytes || std::chrono::steady_clock::now() >= until) return true;
    }
  }

  // await() where no thread reads the input (a terminal, a device, a pipe where the machine
  // gave no thread): the input is read here, on the reader's thread, until the copy holds
  // `end` bytes or the end is read.
  off_t await_here(off_t end, int& err) {
    while (length_ < end && !ended_ && copy_error_ == 0) {
      if (piece_.empty()) piece_.resize(kReadChunk);
      const ssize_t n = ::read(fd_, piece_.data(), piece_.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        err = errno;
        return -1;
      }
      if (n == 0) {
        end_reached();
        break;
      }
      // A pipe whose writer has gone and that holds nothing more is at its end now: it is
      // let go at once, not when a reader next asks (a table of exactly NI rows never asks),
      // before the next writer can take this reader for its own, and so before the piece is
      // copied. A writer that wrote its last bytes closes a moment later: that moment is
      // waited for when the pipe is empty, as the next reading would wait for more anyway.
      if (drained(kEndWaitMilliseconds)) end_reached();
      // What is read must be kept to be read again (a full disk, a file-size limit): the
      // reading ends with the copy's error, never goes on without a copy, nor ever past a
      // disk that takes nothing more.
      keep(piece_.data(), static_cast<size_t>(n));
      if (copy_error_ == 0) length_ += n;
    }
    if (length_ >= end || (ended_ && copy_error_ == 0)) return length_;
    err = copy_error_;
    return -1;
  }

  ssize_t read_copy(off_t at, char* buf, size_t want, int& err) const {
    for (;;) {
      const ssize_t n = ::pread(copy_, buf, want, at);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        err = n < 0 ? errno : EIO;
        return -1;
      }
      return n;
    }
  }

  // The pipe's thread: reads the pipe to its end, copying what comes while a reader may
  // still want it, and lets it go at its end. It stops at a read or copy error, or when the
  // spool goes.
  void pump() {
    std::vector<char> piece(kReadChunk);
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(mutex_);
        // Written so, wanted_ may be as far as a reader can ask (the whole input).
        changed_.wait(lock, [this] { return stopping_ || length_ - wanted_ < kPipeAhead; });
        if (stopping_) return;
      }
      struct pollfd p[2] = {{fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
      const int ready = ::poll(p, 2, -1);
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0 || (p[1].revents & POLLIN) != 0) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_ || ready < 0) {
          if (ready < 0) read_error_ = errno;
          changed_.notify_all();
          return;
        }
        continue;
      }
      const ssize_t n = ::read(fd_, piece.data(), piece.size());
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      std::unique_lock<std::mutex> lock(mutex_);
      if (n <= 0) {
        if (n < 0) {
          read_error_ = errno;
        } else {
          end_reached();
        }
        const off_t copied = length_;
        changed_.notify_all();
        lock.unlock();
        if (n == 0 && watched()) (*watch_)(PipeStep::Ended, static_cast<long long>(copied));
        return;
      }
      keep(piece.data(), static_cast<size_t>(n));
      if (copy_error_ == 0) length_ += n;
      const off_t copied = length_;
      changed_.notify_all();
      if (copy_error_ != 0) return;
      lock.unlock();
      if (watched()) (*watch_)(PipeStep::Copied, static_cast<long long>(copied));
    }
  }

  // Nothing is left to read and no writer is there: the end, told within `wait` ms.
  bool drained(int wait = 0) const {
    struct pollfd p {fd_, POLLIN, 0};
    int n = 0;
    while ((n = ::poll(&p, 1, wait)) < 0 && errno == EINTR) {
    }
    return n == 1 && (p.revents & POLLHUP) != 0 && (p.revents & POLLIN) == 0;
  }

  // The input let go: the descriptor's number then holds a reference to the same file that
  // reads nothing (O_PATH): as long as the copy stands for that file, its inode cannot be
  // given to another (a pipe made again in its place), which is then never taken for it.
  // Where no such reference can be had, the input stays open until the copy goes.
  void let_go() {
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    const int pin = ::open(self.c_str(), O_PATH | O_CLOEXEC);
    if (pin < 0) return;
    if (::dup3(pin, fd_, O_CLOEXEC) < 0) {
      ::close(pin);
      return;
    }
    ::close(pin);
  }

  // Appends a piece read to the copy; the first error is kept for the reading back.
  void keep(const char* p, size_t n) {
    if (copy_error_ != 0) return;
    if (copy_ < 0 && (copy_error_ = make_copy()) != 0) return;
    off_t at = length_;
    while (n > 0) {
      const ssize_t w = ::pwrite(copy_, p, n, at);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        copy_error_ = w < 0 ? errno : ENOSPC;
        return;
      }
      p += w;
      n -= static_cast<size_t>(w);
      at += w;
    }
  }

  // The copy: a file without a name in the run's work folder (else $TMPDIR), so that nothing
  // is left of it whatever ends the run.
  int make_copy() {
    std::string dir = folder_ != nullptr && *folder_ ? (*folder_)() : std::string();
    if (dir.empty()) dir = temporary_folder();
    int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
      std::string pattern = dir + "/zevan-copy-XXXXXX";
      fd = ::mkostemp(pattern.data(), O_CLOEXEC);
      if (fd < 0) return errno;
      ::unlink(pattern.c_str());
    }
    copy_ = fd;
    return 0;
  }

  int fd_;             // the input, read in order
  int copy_ = -1;      // its copy
  int copy_error_ = 0;  // why the copy cannot be read back
  off_t length_ = 0;   // bytes read from the input, and copied
  bool ended_ = false;  // the input gave its end
  bool fifo_ = false;   // the input is a pipe
  const std::function<std::string()>* folder_;  // the table's: where the copy goes
  const PipeWatch* watch_;  // the table's: a test's view of the copying
  std::string name_;  // the input's name, as the step gave it
  std::vector<char> piece_;  // what await_here reads
  // A pipe's thread, and what it shares with the readers under the mutex.
  std::thread pump_;
  int wake_[2] = {-1, -1};  // a byte written here ends the thread's wait on the pipe
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  off_t wanted_ = 0;        // the farthest byte a reader asked for
  int read_error_ = 0;      // the pipe's read error
  bool stopping_ = false;   // the spool goes: the thread ends
};

// The run's spools, by the input's device and inode.
struct Spools {
  std::map<std::pair<dev_t, ino_t>, std::shared_ptr<Spool>> by_file;
  std::function<std::string()> folder;  // the run's work folder, "" for $TMPDIR
  // Says a pipe's wait or cut on the console (the monitor sends it to the run log too).
  std::function<void(const std::string&)> say;
  PipeWatch watch;  // a test's view of the copying, none otherwise

  std::shared_ptr<Spool> find(dev_t dev, ino_t ino) const {
    auto it = by_file.find({dev, ino});
    return it == by_file.end() ? nullptr : it->second;
  }
  // The spool of an input open on fd, which it owns from now on.
  std::shared_ptr<Spool> adopt(int fd, dev_t dev, ino_t ino, const std::string& name) {
    auto spool = std::make_shared<Spool>(fd, &folder, &watch, name);
    by_file[{dev, ino}] = spool;
    return spool;
  }
};

// A pipe, a terminal, a socket or a character device: read as it comes.
bool read_in_order(const struct stat& st) {
  return !S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode) && !S_ISDIR(st.st_mode);
}

// An open host file with a read cache and a run of pending output, addressed by offset.
// Sequential and direct units both sit on it; it never reads or writes a byte per call.
class HostFile {
 public:
  HostFile() = default;
  HostFile(const HostFile&) = delete;
  HostFile& operator=(const HostFile&) = delete;
  ~HostFile() { release(); }

  // spools: the run's copies of its inputs read in order; an input already read through one
  // is read through it again, never opened a second time.
  int open(const std::string& path, int flags, Spools* spools) {
    int mode = flags & O_ACCMODE;
    readable_ = mode == O_RDONLY || mode == O_RDWR;
    writable_ = mode == O_WRONLY || mode == O_RDWR;
    spools_ = spools;
    path_ = path;
    struct stat pre;
    const bool known = ::stat(path.c_str(), &pre) == 0;
    if (known && mode == O_RDONLY && spools != nullptr && read_in_order(pre)) {
      if (std::shared_ptr<Spool> kept = spools->find(pre.st_dev, pre.st_ino)) {
        spool_ = std::move(kept);
        fd_ = spool_->fd();
        stream_ = true;
        dev_ = pre.st_dev;
        ino_ = pre.st_ino;
        size_ = spool_->length();
        return 0;
      }
    }
    if (mode == O_RDWR && known && S_ISFIFO(pre.st_mode)) {
      // Holding both ends of a pipe would keep its reader from ever seeing the end: the
      // first transfer decides which end this unit takes.
      fd_ = -2;
      stream_ = true;
      dev_ = pre.st_dev;
      ino_ = pre.st_ino;
      size_ = 0;
      return 0;
    }
    int fd = known && mode == O_RDONLY && S_ISFIFO(pre.st_mode)
                 ? open_pipe_reading(path)
                 : ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    if (fd < 0) return errno;
    return attach(fd, mode);
  }

  // Opens a named pipe for reading, which waits for a writer to come: a wait of more than a
  // few seconds is said on the console, once, by a thread beside the open (a stop signal
  // still ends the wait). -1 with errno.
  int open_pipe_reading(const std::string& path) {
    const std::function<void(const std::string&)>* say =
        spools_ != nullptr && spools_->say ? &spools_->say : nullptr;
    std::mutex mutex;
    std::condition_variable changed;
    bool opened = false;
    std::thread notice;
    if (say != nullptr) {
      start_helper_thread(notice, [&] {
        std::unique_lock<std::mutex> lock(mutex);
        if (changed.wait_for(lock, std::chrono::milliseconds(kPipeNoticeMilliseconds),
                             [&] { return opened; }))
          return;
        (*say)(" on attend un redacteur du tube " + path);
      });
    }
    int fd = -1;
    while ((fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC)) < 0 && errno == EINTR) {
    }
    const int e = errno;
    if (notice.joinable()) {
      {
        std::lock_guard<std::mutex> lock(mutex);
        opened = true;
      }
      changed.notify_all();
      notice.join();
    }
    errno = e;
    return fd;
  }

  // Takes over a descriptor already open (a scratch file made by mkstemp); on failure the
  // descriptor is closed.
  int attach(int fd, int mode) {
    readable_ = mode == O_RDONLY || mode == O_RDWR;
    writable_ = mode == O_WRONLY || mode == O_RDWR;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
      int e = errno;
      ::close(fd);
      return e;
    }
    if (S_ISDIR(st.st_mode)) {
      ::close(fd);
      return EISDIR;
    }
    fd_ = fd;
    dev_ = st.st_dev;
    ino_ = st.st_ino;
    size_ = S_ISREG(st.st_mode) ? st.st_size : 0;
    // A pipe or a terminal (a listing sent to /dev/stdout) is read and written in order.
    stream_ = !S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode);
    return 0;
  }

  // Opens a pipe whose end was left to the first transfer. Output waits a little for a
  // reader to come, then fails with ENXIO: a pipe nobody reads would hold the run forever.
  int take_end(int mode) {
    if (fd_ != -2) return 0;
    if (mode != O_WRONLY) {
      if (spools_ != nullptr) {
        if (std::shared_ptr<Spool> kept = spools_->find(dev_, ino_)) {
          spool_ = std::move(kept);
          fd_ = spool_->fd();
          return 0;
        }
      }
      const int fd = open_pipe_reading(path_);
      if (fd < 0) return errno;
      struct stat st;
      if (::fstat(fd, &st) == 0) {  // what stands under the name now
        dev_ = st.st_dev;
        ino_ = st.st_ino;
      }
      fd_ = fd;
      return 0;
    }
    if (end_error_ != 0) return end_error_;  // waited once already
    for (int tries = 0;; ++tries) {
      int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        fd_ = fd;
        return 0;
      }
      if (errno != ENXIO || tries >= kReaderWaits) return end_error_ = errno;
      ::usleep(kReaderWaitMicroseconds);
    }
  }

  // Closes the descriptor; returns the first write error of the file's life, else the
  // error met on the way out (pending output, the close itself).
  int release() {
    int e = 0;
    if (fd_ != -1) {
      e = flush();
      held_.reset();  // no longer written by a stop signal
      // A spooled input stays open with its spool, for a later reading, until its end.
      if (spool_) spool_->reader_done();
      if (fd_ >= 0 && !spool_ && ::close(fd_) != 0 && e == 0) e = errno;
    }
    spool_.reset();
    if (lost_ != 0) e = lost_;
    fd_ = -1;
    spools_ = nullptr;
    end_error_ = 0;
    lost_ = 0;
    readable_ = writable_ = false;
    cache_len_ = 0;
    pending_.clear();
    return e;
  }

  // Records a write that did not reach the file; the first one is kept for the close.
  int note(int e) {
    if (e != 0 && e != IOSTAT_END && lost_ == 0) lost_ = e;
    return e;
  }
  // The first write error met so far, 0 when every write reached the file.
  int lost() const { return lost_; }
  bool readable() const { return readable_; }
  bool writable() const { return writable_; }

  dev_t dev() const { return dev_; }
  ino_t ino() const { return ino_; }
  off_t size() const { return size_; }
  // The file's size as the system has it now (another process may be writing it); -1 when
  // it cannot be told (a pipe).
  long long size_now() const {
    struct stat st {};
    if (fd_ < 0 || stream_ || ::fstat(fd_, &st) != 0) return -1;
    return static_cast<long long>(st.st_size);
  }

  // A listing's text: held in blocks that a stop signal writes.
  void hold_text() {
    if (held_ || !writable_) return;
    if (int e = flush()) note(e);
    held_ = std::make_unique<HeldText>(kListingBlock);
    held_->attach(fd_, !stream_);
  }

  int flush() {
    if (held_) {
      if (held_->idle()) return 0;
      if (int e = take_end(O_WRONLY)) {
        held_->set_fd(-1);
        held_->flush();  // nothing to write to: the text goes
        return note(e);
      }
      held_->set_fd(fd_);
      return note(held_->flush());
    }
    if (pending_.empty()) return 0;
    if (int e = take_end(O_WRONLY)) {
      pending_.clear();
      return note(e);
    }
    const char* p = pending_.data();
    size_t left = pending_.size();
    off_t at = pending_at_;
    while (left > 0) {
      ssize_t n = stream_ ? ::write(fd_, p, left) : ::pwrite(fd_, p, left, at);
      if (n < 0) {
        if (errno == EINTR) continue;
        int e = errno;
        pending_.clear();
        return note(e);
      }
      if (n == 0) {  // a device that takes nothing more
        pending_.clear();
        return note(ENOSPC);
      }
      p += n;
      left -= static_cast<size_t>(n);
      at += n;
    }
    pending_.clear();
    return 0;
  }

  int write_at(off_t at, const char* data, size_t n) {
    if (held_) {
      if (cache_len_ > 0 && at < cache_at_ + static_cast<off_t>(cache_len_) &&
          at + static_cast<off_t>(n) > cache_at_) {
        cache_len_ = 0;
      }
      if (fd_ == -2) {
        if (int e = take_end(O_WRONLY)) return note(e);
        held_->set_fd(fd_);
      }
      size_ = std::max(size_, at + static_cast<off_t>(n));
      return note(held_->append(at, data, n));
    }
    if (!pending_.empty() && at != pending_at_ + static_cast<off_t>(pending_.size())) {
      if (int e = flush()) return e;
    }
    if (pending_.empty()) pending_at_ = at;
    if (cache_len_ > 0 && at < cache_at_ + static_cast<off_t>(cache_len_) &&
        at + static_cast<off_t>(n) > cache_at_) {
      cache_len_ = 0;  // the cached bytes are stale now
    }
    pending_.append(data, n);
    size_ = std::max(size_, at + static_cast<off_t>(n));
    if (pending_.size() >= kWriteChunk) return flush();
    return 0;
  }

  int truncate(off_t at) {
    if (stream_) return flush();
    if (int e = flush()) return e;
    if (held_) {
      held_->cut_at(at);  // the text already there stays until the new text comes
    } else if (::ftruncate(fd_, at) != 0) {
      return note(errno);
    }
    size_ = at;
    if (cache_at_ + static_cast<off_t>(cache_len_) > at) cache_len_ = 0;
    return 0;
  }

  // Ready for a reading: pending output sent, a pipe's end taken, and an input read in order
  // given its spool. 0 or the error.
  int ready_to_read() {
    if (int e = flush()) return e;
    if (int e = take_end(O_RDONLY)) return e;
    if (stream_ && !spool_ && spools_ != nullptr) spool_ = spools_->adopt(fd_, dev_, ino_, path_);
    return 0;
  }

  // Makes the cache hold the bytes from `at` on; false at end of file. err gets a read error.
  bool fill(off_t at, int& err) {
    err = 0;
    if (cache_len_ > 0 && at >= cache_at_ && at < cache_at_ + static_cast<off_t>(cache_len_)) {
      return true;
    }
    if ((err = ready_to_read())) return false;
    // Not cleared: a read of a small file touches only the pages it fills.
    if (!cache_) cache_.reset(new char[kReadChunk]);
    if (spool_) {
      const ssize_t n = spool_->fetch(at, cache_.get(), kReadChunk, err);
      cache_at_ = at;
      cache_len_ = n > 0 ? static_cast<size_t>(n) : 0;
      if (n > 0) size_ = std::max(size_, at + n);
      return n > 0;
    }
    for (;;) {
      ssize_t n = stream_ ? ::read(fd_, cache_.get(), kReadChunk)
                          : ::pread(fd_, cache_.get(), kReadChunk, at);
      if (n < 0) {
        if (errno == EINTR) continue;
        err = errno;
        cache_len_ = 0;
        return false;
      }
      cache_at_ = at;
      cache_len_ = static_cast<size_t>(n);
      if (at + n > size_) size_ = at + n;  // the file grew behind our back
      return n > 0;
    }
  }

  const char* cached(off_t at) const { return cache_.get() + (at - cache_at_); }
  size_t cached_from(off_t at) const { return cache_len_ - static_cast<size_t>(at - cache_at_); }

  // Reads n bytes at `at`; got receives the count actually there (short at end of file).
  int read_at(off_t at, char* dst, size_t n, size_t& got) {
    got = 0;
    while (got < n) {
      int err = 0;
      if (!fill(at, err)) return err;
      size_t take = std::min(n - got, cached_from(at));
      std::memcpy(dst + got, cached(at), take);
      got += take;
      at += static_cast<off_t>(take);
    }
    return 0;
  }

  // Read as it comes (a pipe, a device).
  bool stream() const { return stream_; }
  // Can be read again from a byte already read: a regular file, or an input read in order
  // through its spool.
  bool again() const { return !stream_ || (readable_ && spools_ != nullptr); }
  // An input read in order is read on (through its spool) until it holds `end` bytes or
  // ends, so that size() is true that far; 0 or the read error. What the copy held at an
  // earlier reading is no end: the spool alone says where the input ends.
  int reach(off_t end) {
    if (!stream_ || !readable_ || spools_ == nullptr) return 0;
    int err = ready_to_read();
    if (err != 0) return err;
    const off_t have = spool_->await(end, err);
    if (have < 0) return err;
    size_ = std::max(size_, have);
    return 0;
  }

 private:
  int fd_ = -1;        // -2: a pipe whose end is not taken yet
  Spools* spools_ = nullptr;      // the run's copies of the inputs read in order
  std::shared_ptr<Spool> spool_;  // this one's, once it is read
  int end_error_ = 0;  // why a pipe's output end could not be taken
  int lost_ = 0;       // first write error since the open: the close reports it
  bool readable_ = false;
  bool writable_ = false;
  std::string path_;      // the name the file was opened by
  bool stream_ = false;
  dev_t dev_ = 0;
  ino_t ino_ = 0;
  off_t size_ = 0;
  std::unique_ptr<char[]> cache_;  // kReadChunk bytes once a read has needed them
  off_t cache_at_ = 0;
  size_t cache_len_ = 0;
  std::string pending_;
  off_t pending_at_ = 0;
  std::unique_ptr<HeldText> held_;  // a listing's text, in place of pending_
};

enum class Kind { None, Console, Keyboard, File };

struct Unit {
  Kind kind = Kind::None;
  Form form = Form::Formatted;
  std::string name;               // host file name as opened
  bool delete_at_close = false;   // a scratch file
  bool unlinked = false;          // a scratch file without a name, gone from its directory
  bool read_only_action = false;  // opened with action read: writes are refused
  bool created = false;           // the open made the file: it was not there before
  Replacement staged;             // a staged output's new content (temp "" otherwise)
  int recl = 0;
  HostFile file;
  off_t pos = 0;          // sequential position: offset of the next record
  bool writing = false;   // the last sequential transfer was a write
  bool at_end = false;    // a read met the end of the file
  bool listing = false;   // opened as a listing
  long long records = 0;  // records passed since the open or the last rewind
  bool no_line_end = false;  // the last line read ended with the file, without its line end
  long long cut_line = 0;    // that line, from 1, when it holds more than blanks; 0 otherwise
};

}  // namespace

std::string iostat_text(int iostat) {
  switch (iostat) {
    case 0:
      return "no error";
    case IOSTAT_END:
      return "end of file";
    case IOSTAT_NOT_OPEN:
      return "unit not connected";
    case IOSTAT_BAD_UNIT:
      return "unit number outside 0-99";
    case IOSTAT_NOT_FOUND:
      return "file not found";
    case IOSTAT_EXISTS:
      return "file already exists";
    case IOSTAT_WRONG_KIND:
      return "transfer not allowed on this kind of unit";
    case IOSTAT_BAD_RECORD:
      return "bad or short record";
    case IOSTAT_FORMAT:
      return "value not readable under the format";
    case IOSTAT_READ_ONLY:
      return "unit opened for reading only";
    case IOSTAT_ALREADY_OPEN:
      return "file already connected to another unit";
    case IOSTAT_LONG_RECORD:
      return "line longer than any record can be";
    default:
      break;
  }
  if (iostat > 0 && iostat < 1000) return std::strerror(iostat);
  return "input/output error " + std::to_string(iostat);
}

std::string long_line_text(const std::string& file, long long line) {
  return "ligne " + std::to_string(line) + " du fichier " + file + ": plus de " +
         std::to_string(MAX_TEXT_RECORD) + " caracteres, plus longue que tout enregistrement";
}

std::string resolve_existing(const std::string& file) {
  if (file.empty() || path_exists(file)) return file;
  size_t slash = file.find_last_of('/');
  std::string base = slash == std::string::npos ? file : file.substr(slash + 1);
  if (base.empty() || base == "." || base == "..") return file;
  // The directory part may itself differ in case only.
  std::string dir;
  if (slash != std::string::npos) {
    dir = slash == 0 ? std::string("/") : resolve_existing(file.substr(0, slash));
  }
  std::string prefix = dir.empty() ? std::string() : (dir == "/" ? dir : dir + "/");
  if (!prefix.empty() && path_exists(prefix + base)) return prefix + base;
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return file;
  std::string best;
  while (struct dirent* e = ::readdir(d)) {
    std::string_view entry(e->d_name);
    if (equal_ignoring_case(entry, base) && (best.empty() || entry < best)) best = entry;
  }
  ::closedir(d);
  return best.empty() ? file : prefix + best;
}

bool file_exists(const std::string& file) {
  return !file.empty() && path_exists(resolve_existing(file));
}

std::string reached_file(const std::string& file) {
  std::string path = file;
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
    ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n <= 0 || static_cast<size_t>(n) >= target.size()) return path;
    target.resize(static_cast<size_t>(n));
    size_t slash = path.find_last_of('/');
    if (target[0] != '/' && slash != std::string::npos) target = path.substr(0, slash + 1) + target;
    path = target;
  }
  return path;  // a loop of links: the open reports it
}

struct UnitTable::Impl {
  std::ostream& console;
  std::istream& keyboard;
  std::array<Unit, kUnits> units;
  std::set<std::pair<dev_t, ino_t>> made;  // files this table created
  Spools spools;                           // the copies of the inputs read in order
  // Staged outputs closed and waiting for the step's outcome; ok: every write reached them.
  std::vector<std::pair<Replacement, bool>> pending;
  int loss = 0;  // first output lost since clear_losses()
  std::string loss_file;

  void note_loss(int e, const std::string& file) {
    if (e == 0 || e == IOSTAT_END || loss != 0) return;
    loss = e;
    loss_file = file;
  }

  Impl(std::ostream& out, std::istream& in) : console(out), keyboard(in) {
    units[CONSOLE_UNIT].kind = Kind::Console;
    units[KEYBOARD_UNIT].kind = Kind::Keyboard;
  }

  static bool valid(int unit) { return unit >= 0 && unit < kUnits; }

  // The connected unit, or null with the status that says why not.
  Unit* connected(int unit, int& status) {
    if (!valid(unit)) {
      status = IOSTAT_BAD_UNIT;
      return nullptr;
    }
    Unit& u = units[unit];
    status = u.kind == Kind::None ? IOSTAT_NOT_OPEN : 0;
    return status == 0 ? &u : nullptr;
  }

  // A unit connected to a file of the given form.
  Unit* file_of(int unit, Form form, int& status) {
    Unit* u = connected(unit, status);
    if (u == nullptr) return nullptr;
    if (u->kind != Kind::File || u->form != form) {
      status = IOSTAT_WRONG_KIND;
      return nullptr;
    }
    return u;
  }

  // The file at `path` is still the regular file this table created as (dev, ino).
  bool still_own(const std::string& path, dev_t dev, ino_t ino) const {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == dev &&
           st.st_ino == ino && made.count({dev, ino}) != 0;
  }

  // Disconnects a unit; the console and the keyboard come back on 6 and 5. delete_file
  // removes the file whatever it is (the caller named it for that); own_only removes it
  // only when this table made it and it is still that regular file, as a scratch file is.
  int disconnect(int unit, bool delete_file, bool own_only = false) {
    Unit& u = units[unit];
    int e = 0;
    if (u.kind == Kind::File) {
      const dev_t dev = u.file.dev();
      const ino_t ino = u.file.ino();
      e = u.file.release();
      note_loss(e, u.name);
      if (!u.staged.temp.empty()) {
        pending.emplace_back(std::move(u.staged), e == 0);
        u.staged = Replacement{};
      } else if (!u.unlinked) {
        if (delete_file) {
          if (::unlink(u.name.c_str()) != 0 && e == 0 && errno != ENOENT) e = errno;
        } else if ((own_only || u.delete_at_close) && still_own(u.name, dev, ino)) {
          ::unlink(u.name.c_str());
        }
      }
    }
    u.kind = unit == CONSOLE_UNIT    ? Kind::Console
             : unit == KEYBOARD_UNIT ? Kind::Keyboard
                                     : Kind::None;
    u.form = Form::Formatted;
    u.name.clear();
    u.delete_at_close = u.unlinked = false;
    u.read_only_action = false;
    u.listing = false;
    u.records = 0;
    u.created = false;
    u.recl = 0;
    u.pos = 0;
    u.writing = u.at_end = false;
    u.cut_line = 0;
    return e;
  }

  // Opens a staged output through begin_replacement: 0 when staged, -1 when the name
  // reaches no regular file or free name (a device, a pipe) or a file this user may not
  // write (the caller then opens it in place, where the open or the writes are refused),
  // else the host error that kept the new content from being made: an existing file is
  // never written before its new content is complete.
  int stage(Unit& u, const std::string& host, bool emptied, Action action) {
    Replacement r;
    int fd = -1;
    if (int e = begin_replacement(host, !emptied, r, fd)) return e;
    if (int e = u.file.attach(fd, action == Action::Write ? O_WRONLY : O_RDWR)) {
      drop_replacement(r, false);  // attach closed the descriptor
      return e;
    }
    u.staged = std::move(r);
    return 0;
  }

  // Which open unit holds this host file (same device and inode, or the same name).
  int holder(const std::string& host_name, int except) const {
    struct stat st;
    bool have = ::stat(host_name.c_str(), &st) == 0;
    for (int i = 0; i < kUnits; ++i) {
      const Unit& u = units[i];
      if (i == except || u.kind != Kind::File || u.unlinked) continue;
      if (have ? (u.file.dev() == st.st_dev && u.file.ino() == st.st_ino) : u.name == host_name) {
        return i;
      }
    }
    return -1;
  }

  // Sequential output: the first write after reads or positioning ends the file there.
  int begin_write(Unit& u) {
    if (!u.file.writable()) {
      return u.file.note(u.read_only_action || u.file.readable() ? IOSTAT_READ_ONLY : EBADF);
    }
    if (!u.writing) {
      if (u.file.size() > u.pos) {
        if (int e = u.file.truncate(u.pos)) return e;
      }
      u.writing = true;
      u.at_end = false;
    }
    return 0;
  }

  int begin_read(Unit& u) {
    if (!u.file.readable()) return EBADF;
    if (u.writing) {
      if (int e = u.file.flush()) return e;
      u.writing = false;
    }
    return 0;
  }

  int read_line(Unit& u, std::string& record) {
    record.clear();
    if (int e = begin_read(u)) return e;
    bool any = false;
    u.no_line_end = false;
    for (;;) {
      int err = 0;
      if (!u.file.fill(u.pos, err)) {
        if (err) {
          record.clear();
          return err;
        }
        if (!any) {
          u.at_end = true;
          return IOSTAT_END;
        }
        u.no_line_end = true;
        break;  // a last line without its end of line
      }
      const char* p = u.file.cached(u.pos);
      size_t n = u.file.cached_from(u.pos);
      // A line ends at LF, CRLF or a lone CR (classic Mac files, or files pasted together).
      const void* lf = std::memchr(p, '\n', n);
      const size_t before_lf = lf != nullptr ? static_cast<size_t>(static_cast<const char*>(lf) - p) : n;
      const void* cr = std::memchr(p, '\r', before_lf);
      any = true;
      // A line longer than any record, whatever ends it (or nothing yet), is refused.
      auto too_long = [&] {
        if (record.size() <= MAX_TEXT_RECORD) return false;
        record.clear();
        return true;
      };
      if (cr != nullptr) {
        size_t len = static_cast<size_t>(static_cast<const char*>(cr) - p);
        record.append(p, len);
        u.pos += static_cast<off_t>(len + 1);
        if (too_long()) return IOSTAT_LONG_RECORD;
        // The LF of a CRLF may begin the next block of the file. On a pipe or a terminal
        // this waits for the next byte, or for the writer to close: a CR-ended line is
        // handed over then.
        if (u.file.fill(u.pos, err) && *u.file.cached(u.pos) == '\n') ++u.pos;
        if (err) {
          record.clear();
          return err;
        }
        return 0;
      }
      if (lf != nullptr) {
        record.append(p, before_lf);
        u.pos += static_cast<off_t>(before_lf + 1);
        if (too_long()) return IOSTAT_LONG_RECORD;
        break;
      }
      record.append(p, n);
      u.pos += static_cast<off_t>(n);
      if (too_long()) return IOSTAT_LONG_RECORD;
    }
    if (!record.empty() && record.back() == '\r') record.pop_back();
    return 0;
  }

  // Offset where the record before `pos` begins, for a text file.
  int previous_line(Unit& u, off_t& start) {
    off_t end = u.pos;
    char c = 0;
    size_t got = 0;
    if (int e = u.file.read_at(end - 1, &c, 1, got)) return e;
    if (got == 1 && c == '\n') --end;  // skip the end of line of the record itself
    if (end > 0) {
      // ... a CR before it (CRLF), or a lone CR
      if (int e = u.file.read_at(end - 1, &c, 1, got)) return e;
      if (got == 1 && c == '\r') --end;
    }
    std::vector<char> chunk(64 * 1024);
    while (end > 0) {
      off_t from = std::max<off_t>(0, end - static_cast<off_t>(chunk.size()));
      size_t want = static_cast<size_t>(end - from);
      if (int e = u.file.read_at(from, chunk.data(), want, got)) return e;
      if (got < want) want = got;
      for (size_t i = want; i-- > 0;) {
        if (chunk[i] == '\n' || chunk[i] == '\r') {
          start = from + static_cast<off_t>(i) + 1;
          return 0;
        }
      }
      end = from;
    }
    start = 0;
    return 0;
  }

  int read_marker(Unit& u, off_t at, int32_t& value, bool& none) {
    char buf[4];
    size_t got = 0;
    if (int e = u.file.read_at(at, buf, 4, got)) return e;
    none = got == 0;
    if (got != 4) return none ? 0 : IOSTAT_BAD_RECORD;
    std::memcpy(&value, buf, 4);
    return 0;
  }

  // Reads the record at the current position; data may be null to pass over it.
  int next_record(Unit& u, std::vector<std::byte>* data) {
    if (int e = begin_read(u)) return e;
    int32_t head = 0;
    bool none = false;
    if (int e = read_marker(u, u.pos, head, none)) return e;
    if (none) {
      u.at_end = true;
      return IOSTAT_END;
    }
    // A length read from the file is trusted only as far as the file reaches.
    if (head >= 0) {
      if (int e = u.file.reach(u.pos + 8 + static_cast<off_t>(head))) return e;
    }
    if (head < 0 || u.pos + 8 + static_cast<off_t>(head) > u.file.size()) return IOSTAT_BAD_RECORD;
    int32_t tail = 0;
    if (int e = read_marker(u, u.pos + 4 + head, tail, none)) return e;
    if (none || tail != head) return IOSTAT_BAD_RECORD;
    if (data != nullptr) {
      data->resize(static_cast<size_t>(head));
      size_t got = 0;
      if (int e = u.file.read_at(u.pos + 4, reinterpret_cast<char*>(data->data()),
                                 static_cast<size_t>(head), got)) {
        return e;
      }
      if (got != static_cast<size_t>(head)) return IOSTAT_BAD_RECORD;
    }
    u.pos += 8 + static_cast<off_t>(head);
    return 0;
  }

  // Byte offset of direct record `rec`, or an error for a number out of range.
  static int direct_offset(const Unit& u, long rec, size_t len, off_t& at) {
    if (rec < 1 || len > static_cast<size_t>(u.recl)) return IOSTAT_BAD_RECORD;
    if (rec - 1 > (std::numeric_limits<off_t>::max() - u.recl) / u.recl) return IOSTAT_BAD_RECORD;
    at = static_cast<off_t>(rec - 1) * u.recl;
    return 0;
  }
};

namespace {

// The process's standard output as the console: its text held in blocks that a stop signal
// writes, whole at each step's end, line by line on a terminal. A console that takes nothing
// more (a pipe whose reader has gone: `| head -1`) is said once on the error output; the run
// goes on without it and ends on an error (flush and written() then give EIO).
class ConsoleBuffer : public std::streambuf {
 public:
  explicit ConsoleBuffer(int fd) : text_(kListingBlock), by_line_(::isatty(fd) == 1) {
    text_.attach(fd, false);
  }
  ~ConsoleBuffer() override { said(text_.flush()); }

  // The console is gone before anything was written to it.
  void gone(int e) { said(e); }

 protected:
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    if (n <= 0 || closed_) return 0;
    if (said(text_.append(0, s, static_cast<size_t>(n))) != 0) return 0;
    if (by_line_ && std::memchr(s, '\n', static_cast<size_t>(n)) != nullptr &&
        said(text_.flush()) != 0)
      return 0;
    return n;
  }
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
  }
  int sync() override { return closed_ || said(text_.flush()) != 0 ? -1 : 0; }

 private:
  // The first error of the console, on the error output; the text held goes.
  int said(int e) {
    if (e == 0 || closed_) return e;
    closed_ = true;
    const std::string line = "ERREUR: la console (sortie standard) ne prend plus rien (" +
                             std::string(std::strerror(e)) +
                             "): l'execution continue sans elle et se terminera sur une erreur\n";
    [[maybe_unused]] ssize_t w = ::write(STDERR_FILENO, line.data(), line.size());
    text_.set_fd(-1);
    text_.flush();
    return e;
  }

  HeldText text_;
  bool by_line_;
  bool closed_ = false;  // the console took an error: nothing more goes to it
};

ConsoleBuffer& console_buffer() {
  static ConsoleBuffer buffer(STDOUT_FILENO);
  return buffer;
}

std::ostream& process_console() {
  static std::ostream stream(&console_buffer());
  return stream;
}

}  // namespace

void reserve_standard_descriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int got = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (got >= 0 && got != fd) {
      ::dup2(got, fd);
      ::close(got);
    }
    if (fd == STDOUT_FILENO) console_buffer().gone(EBADF);
  }
}

UnitTable::UnitTable() : UnitTable(process_console(), std::cin) {}

UnitTable::UnitTable(std::ostream& console, std::istream& keyboard)
    : impl_(std::make_unique<Impl>(console, keyboard)) {
  set_pipe_notice(nullptr);
}

UnitTable::~UnitTable() {
  close_all();
  settle(false);
  impl_->console.flush();
}

int UnitTable::open(int unit, const OpenSpec& spec) {
  int e = open_unit(unit, spec);
  if (e != 0 && spec.action != Action::Read && e != IOSTAT_EXISTS) {
    impl_->note_loss(e, spec.file);
  }
  return e;
}

int UnitTable::first_loss(std::string& file) const {
  file = impl_->loss_file;
  return impl_->loss;
}

void UnitTable::clear_losses() {
  impl_->loss = 0;
  impl_->loss_file.clear();
}

int UnitTable::open_unit(int unit, const OpenSpec& spec) {
  if (!Impl::valid(unit)) return IOSTAT_BAD_UNIT;
  if (spec.form == Form::Direct && spec.recl <= 0) return IOSTAT_BAD_RECORD;
  bool scratch = spec.status == Status::Scratch;
  bool anonymous = scratch && spec.file.empty();
  if (spec.file.empty() && !anonymous) return IOSTAT_NOT_FOUND;

  std::string host = spec.file;
  bool exists = false;
  int flags = 0;
  switch (spec.action) {
    case Action::Read:
      flags = O_RDONLY;
      break;
    case Action::Write:
      flags = O_WRONLY;
      break;
    case Action::ReadWrite:
      flags = O_RDWR;
      break;
  }
  if (!anonymous) {
    std::string existing = resolve_existing(spec.file);
    exists = path_exists(existing);
    switch (spec.status) {
      case Status::Old:
        if (!exists) return IOSTAT_NOT_FOUND;
        host = existing;
        break;
      case Status::New:
        if (exists) return IOSTAT_EXISTS;
        flags |= O_CREAT | O_EXCL;
        break;
      case Status::Unknown:
        if (exists)
          host = existing;
        else
          flags |= O_CREAT;
        break;
      case Status::Replace:
      case Status::Scratch:
        if (exists) host = existing;
        flags |= O_CREAT | O_TRUNC;
        break;
    }
    // A file is connected to one unit at a time; reopening it on its own unit is allowed.
    int other = impl_->holder(host, unit);
    if (other >= 0) return IOSTAT_ALREADY_OPEN;
  }

  // The unit is taken over: whatever it held is closed first (kept, unless scratch).
  if (impl_->units[unit].kind == Kind::File) impl_->disconnect(unit, false);
  Unit& u = impl_->units[unit];

  int e = 0;
  if (anonymous) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/zevan-scratch-XXXXXX";
    int fd = ::mkstemp(pattern.data());
    if (fd < 0) return errno;
    ::unlink(pattern.c_str());  // nothing is left behind, whatever becomes of the run
    // The descriptor mkstemp made is the file: opening the name again could reach another.
    e = u.file.attach(fd, O_RDWR);
    host = pattern;
    u.unlinked = true;
  } else if (spec.staged && spec.action != Action::Read &&
             (e = impl_->stage(u, host, flags & O_TRUNC, spec.action)) >= 0) {
    // staged, or the error that kept it from being staged
  } else {
    e = u.file.open(host, flags, &impl_->spools);
    if (e == 0 && (flags & O_CREAT) && !exists) {
      u.created = true;
      impl_->made.insert({u.file.dev(), u.file.ino()});
    }
    if ((e == EACCES || e == EROFS) && spec.action == Action::ReadWrite && !(flags & O_CREAT)) {
      // An existing file that may only be read is still served; a write on it then fails.
      e = u.file.open(host, O_RDONLY, &impl_->spools);
    }
  }
  if (e != 0) {
    u.unlinked = false;
    u.created = false;
    u.file.release();
    return e;
  }
  u.kind = Kind::File;
  u.form = spec.form;
  u.name = host;
  u.delete_at_close = scratch;
  u.read_only_action = spec.action == Action::Read;
  u.recl = spec.form == Form::Direct ? spec.recl : 0;
  u.pos = 0;
  u.writing = u.at_end = false;
  u.listing = spec.listing;
  u.records = 0;
  u.cut_line = 0;
  if (spec.listing) u.file.hold_text();
  return 0;
}

int UnitTable::close(int unit, bool delete_file) {
  if (!Impl::valid(unit)) return IOSTAT_BAD_UNIT;
  Unit& u = impl_->units[unit];
  if (u.kind == Kind::Console) {
    impl_->console.flush();
    return 0;
  }
  if (u.kind != Kind::File) return 0;  // closing an unconnected unit does nothing
  return impl_->disconnect(unit, delete_file);
}

int UnitTable::discard(int unit) {
  if (!Impl::valid(unit)) return IOSTAT_BAD_UNIT;
  if (impl_->units[unit].kind != Kind::File) return close(unit);
  return impl_->disconnect(unit, false, true);
}

int UnitTable::settle(bool complete, std::string* failed, std::vector<std::string>* notes,
                      bool leave_empty) {
  PlacingOutputs placing;  // no output is left half replaced, and a stop names those done
  int first = 0;
  std::vector<std::string> said;
  const LockWaiting waiting = [&](const std::string& shown) {
    impl_->console << " " << shown
                   << " est en cours d'ecriture par une autre execution: on attend sa fin\n";
    impl_->console.flush();
  };
  std::vector<std::string> folders;  // their entries written to the disk once, at the end
  for (auto& [r, ok] : impl_->pending) {
    if (complete && ok) {
      int e = put_in_place(r, said, false, waiting, &folders);
      if (e == 0) continue;
      if (first == 0) {
        first = e;
        if (failed != nullptr) *failed = r.shown;
      }
    }
    drop_replacement(r, leave_empty);
  }
  impl_->pending.clear();
  sync_folders(folders);
  if (notes != nullptr) notes->insert(notes->end(), said.begin(), said.end());
  return first;
}

void UnitTable::close_all() {
  for (int i = 0; i < kUnits; ++i) {
    if (i == CONSOLE_UNIT || i == KEYBOARD_UNIT) continue;
    if (impl_->units[i].kind == Kind::File) impl_->disconnect(i, false);
  }
}

void UnitTable::flush_listings() {
  for (Unit& u : impl_->units) {
    if (u.kind == Kind::File && u.listing) u.file.flush();
  }
  impl_->console.flush();
}

void UnitTable::flush_all() {
  for (Unit& u : impl_->units) {
    if (u.kind == Kind::File) u.file.flush();
  }
  impl_->console.flush();
}

int UnitTable::reform(int unit, Form form, int recl) {
  int status = 0;
  Unit* u = impl_->connected(unit, status);
  if (u == nullptr) return status;
  if (u->kind != Kind::File) return IOSTAT_WRONG_KIND;
  if (form == Form::Direct && recl <= 0) return IOSTAT_BAD_RECORD;
  const int e = u->file.flush();
  u->form = form;
  u->recl = form == Form::Direct ? recl : 0;
  u->pos = 0;
  u->records = 0;
  u->cut_line = 0;
  u->writing = u->at_end = false;
  return e;
}

void UnitTable::set_work_folder(std::function<std::string()> folder) {
  impl_->spools.folder = std::move(folder);
}

void UnitTable::set_pipe_notice(std::function<void(const std::string&)> say) {
  if (!say) {
    say = [impl = impl_.get()](const std::string& text) {
      impl->console << text << '\n';
      impl->console.flush();
    };
  }
  impl_->spools.say = std::move(say);
}

void UnitTable::watch_pipes(PipeWatch watch) { impl_->spools.watch = std::move(watch); }

void UnitTable::release_copies(bool pipes_to_end) {
  auto& files = impl_->spools.by_file;
  for (auto it = files.begin(); it != files.end();) {
    if (it->second.use_count() == 1) {
      if (pipes_to_end && it->second->read_to_end() && impl_->spools.say) {
        impl_->spools.say(" l'etape a lu le tube " + it->second->name() +
                          " sans atteindre sa fin: son redacteur est coupe");
      }
      it = files.erase(it);
    } else {
      ++it;
    }
  }
}

int UnitTable::rewind(int unit) {
  int status = 0;
  Unit* u = impl_->connected(unit, status);
  if (u == nullptr) return status;
  if (u->kind != Kind::File) return 0;
  int e = u->file.flush();
  u->pos = 0;
  u->records = 0;
  u->cut_line = 0;
  u->writing = u->at_end = false;
  return e;
}

bool UnitTable::opened(int unit) const {
  return Impl::valid(unit) && impl_->units[unit].kind != Kind::None;
}

bool UnitTable::listing(int unit) const {
  if (!Impl::valid(unit)) return false;
  const Unit& u = impl_->units[unit];
  return u.kind == Kind::Console || (u.kind == Kind::File && u.listing);
}

long long UnitTable::records_done(int unit) const {
  return Impl::valid(unit) ? impl_->units[unit].records : 0;
}

std::string UnitTable::name(int unit) const {
  if (!Impl::valid(unit)) return "";
  return impl_->units[unit].name;
}

int UnitTable::unit_of(const std::string& file) const {
  if (file.empty()) return -1;
  return impl_->holder(resolve_existing(file), -1);
}

int UnitTable::read_line(int unit, std::string& record) {
  record.clear();
  int status = 0;
  Unit* u = impl_->connected(unit, status);
  if (u == nullptr) return status;
  if (u->kind == Kind::Keyboard) {
    impl_->console.flush();  // a prompt shows before the answer is awaited
    if (!std::getline(impl_->keyboard, record)) {
      record.clear();
      return IOSTAT_END;
    }
    if (!record.empty() && record.back() == '\r') record.pop_back();
    return 0;
  }
  if (u->kind != Kind::File || u->form != Form::Formatted) return IOSTAT_WRONG_KIND;
  const bool file_start = u->pos == 0;
  const int got = impl_->read_line(*u, record);
  // The byte-order mark that some editors put at the head of a text file is no text.
  if (got == 0 && file_start && record.starts_with("\xEF\xBB\xBF")) record.erase(0, 3);
  if (got == 0) {
    ++u->records;
    // A line that the file ends without its line end, holding more than blanks (or the
    // end-of-file byte of old editors), may be one whose writer stopped inside it.
    u->cut_line = u->no_line_end && record.find_first_not_of(" \t\x1a") != std::string::npos
                      ? u->records
                      : 0;
  } else if (got != IOSTAT_END) {
    u->cut_line = 0;
  }
  return got;
}

long long UnitTable::cut_line(int unit) const {
  return Impl::valid(unit) ? impl_->units[unit].cut_line : 0;
}

bool UnitTable::place(int unit, Place& at) const {
  if (!Impl::valid(unit)) return false;
  const Unit& u = impl_->units[unit];
  if (u.kind != Kind::File || u.form != Form::Formatted || u.writing || u.at_end ||
      !u.file.again())
    return false;
  at.offset = static_cast<long long>(u.pos);
  at.records = u.records;
  return true;
}

int UnitTable::read_again(int unit, const Place& at) {
  int status = 0;
  Unit* u = impl_->connected(unit, status);
  if (u == nullptr) return status;
  if (u->kind != Kind::File || u->form != Form::Formatted || !u->file.again())
    return IOSTAT_WRONG_KIND;
  if (int e = u->file.flush()) return e;
  u->writing = false;
  u->at_end = false;
  u->pos = static_cast<off_t>(at.offset);
  u->records = at.records;
  u->cut_line = 0;
  return 0;
}

int UnitTable::write_line(int unit, std::string_view record) {
  int status = 0;
  Unit* u = impl_->connected(unit, status);
  if (u == nullptr) return status;
  if (u->kind == Kind::Console) {
    impl_->console.write(record.data(), static_cast<std::streamsize>(record.size()));
    impl_->console.put('\n');
    return impl_->console.good() ? 0 : EIO;
  }
  if (u->kind != Kind::File || u->form != Form::Formatted) return IOSTAT_WRONG_KIND;
  if (int e = impl_->begin_write(*u)) return e;
  if (int e = u->file.write_at(u->pos, record.data(), record.size())) return e;
  u->pos += static_cast<off_t>(record.size());
  if (int e = u->file.write_at(u->pos, "\n", 1)) return e;
  u->pos += 1;
  ++u->records;
  return 0;
}

int UnitTable::write_lines(int unit, std::string_view text, long long count) {
  int status = 0;
  Unit* u = impl_->connected(unit, status);
  if (u == nullptr) return status;
  if (u->kind == Kind::Console) {
    impl_->console.write(text.data(), static_cast<std::streamsize>(text.size()));
    return impl_->console.good() ? 0 : EIO;
  }
  if (u->kind != Kind::File || u->form != Form::Formatted) return IOSTAT_WRONG_KIND;
  if (int e = impl_->begin_write(*u)) return e;
  if (int e = u->file.write_at(u->pos, text.data(), text.size())) return e;
  u->pos += static_cast<off_t>(text.size());
  u->records += count;
  return 0;
}

int UnitTable::backspace(int unit) {
  int status = 0;
  Unit* u = impl_->connected(unit, status);
  if (u == nullptr) return status;
  if (u->kind != Kind::File || u->form == Form::Direct) return IOSTAT_WRONG_KIND;
  if (int e = u->file.flush()) return e;
  u->writing = false;
  if (u->at_end) {  // back over the end of file only: the next read meets it again
    u->at_end = false;
    return 0;
  }
  if (u->pos == 0) return 0;
  if (u->form == Form::Formatted) {
    off_t start = 0;
    if (int e = impl_->previous_line(*u, start)) return e;
    u->pos = start;
    if (u->records > 0) --u->records;
    return 0;
  }
  int32_t tail = 0;
  bool none = false;
  if (u->pos < 8) return IOSTAT_BAD_RECORD;
  if (int e = impl_->read_marker(*u, u->pos - 4, tail, none)) return e;
  if (none || tail < 0 || u->pos < 8 + static_cast<off_t>(tail)) return IOSTAT_BAD_RECORD;
  u->pos -= 8 + static_cast<off_t>(tail);
  return 0;
}

int UnitTable::flush(int unit) {
  int status = 0;
  Unit* u = impl_->connected(unit, status);
  if (u == nullptr) return status;
  if (u->kind == Kind::Console) {
    impl_->console.flush();
    return impl_->console.good() ? 0 : EIO;
  }
  return u->kind == Kind::File ? u->file.flush() : 0;
}

int UnitTable::written(int unit) {
  int status = 0;
  Unit* u = impl_->connected(unit, status);
  if (u == nullptr) return status;
  if (u->kind == Kind::Console) {
    impl_->console.flush();
    return impl_->console.good() ? 0 : EIO;
  }
  if (u->kind != Kind::File) return 0;
  u->file.flush();
  impl_->note_loss(u->file.lost(), u->name);
  return u->file.lost();
}

int UnitTable::write_record(int unit, std::span<const std::byte> bytes) {
  int status = 0;
  Unit* u = impl_->file_of(unit, Form::Unformatted, status);
  if (u == nullptr) return status;
  if (bytes.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()) - 8) return EFBIG;
  if (int e = impl_->begin_write(*u)) return e;
  int32_t len = static_cast<int32_t>(bytes.size());
  char marker[4];
  std::memcpy(marker, &len, 4);
  if (int e = u->file.write_at(u->pos, marker, 4)) return e;
  if (int e =
          u->file.write_at(u->pos + 4, reinterpret_cast<const char*>(bytes.data()), bytes.size())) {
    return e;
  }
  if (int e = u->file.write_at(u->pos + 4 + len, marker, 4)) return e;
  u->pos += 8 + static_cast<off_t>(len);
  return 0;
}

int UnitTable::read_record(int unit, std::vector<std::byte>& bytes) {
  bytes.clear();
  int status = 0;
  Unit* u = impl_->file_of(unit, Form::Unformatted, status);
  if (u == nullptr) return status;
  int e = impl_->next_record(*u, &bytes);
  if (e != 0) bytes.clear();
  return e;
}

int UnitTable::skip_record(int unit) {
  int status = 0;
  Unit* u = impl_->file_of(unit, Form::Unformatted, status);
  if (u == nullptr) return status;
  return impl_->next_record(*u, nullptr);
}

int UnitTable::read_direct(int unit, long rec, std::span<std::byte> bytes) {
  int status = 0;
  Unit* u = impl_->file_of(unit, Form::Direct, status);
  if (u == nullptr) return status;
  if (!u->file.readable()) return EBADF;
  off_t at = 0;
  if (int e = Impl::direct_offset(*u, rec, bytes.size(), at)) return e;
  if (int e = u->file.reach(at + static_cast<off_t>(bytes.size()))) return e;
  if (at >= u->file.size()) return IOSTAT_END;
  size_t got = 0;
  if (int e = u->file.read_at(at, reinterpret_cast<char*>(bytes.data()), bytes.size(), got)) {
    return e;
  }
  return got == bytes.size() ? 0 : IOSTAT_BAD_RECORD;
}

int UnitTable::read_direct_bytes(int unit, long long at, std::span<std::byte> bytes,
                                 std::size_t& got, Wait wait) {
  got = 0;
  int status = 0;
  if (impl_->file_of(unit, Form::Direct, status) == nullptr) return status;
  return read_bytes(unit, at, bytes, got, wait);
}

int UnitTable::read_bytes(int unit, long long at, std::span<std::byte> bytes, std::size_t& got,
                          Wait wait) {
  got = 0;
  int status = 0;
  Unit* u = impl_->connected(unit, status);
  if (u == nullptr) return status;
  if (u->kind != Kind::File) return IOSTAT_WRONG_KIND;
  if (!u->file.readable()) return EBADF;
  if (!u->file.again()) return IOSTAT_WRONG_KIND;
  if (at < 0) return IOSTAT_BAD_RECORD;
  const off_t wanted = wait == Wait::Some && !bytes.empty() ? 1 : static_cast<off_t>(bytes.size());
  if (int e = u->file.reach(static_cast<off_t>(at) + wanted)) return e;
  if (at >= u->file.size()) return 0;
  std::size_t want =
      std::min<std::size_t>(bytes.size(), static_cast<std::size_t>(u->file.size() - at));
  return u->file.read_at(static_cast<off_t>(at), reinterpret_cast<char*>(bytes.data()), want, got);
}

int UnitTable::write_direct(int unit, long rec, std::span<const std::byte> bytes) {
  int status = 0;
  Unit* u = impl_->file_of(unit, Form::Direct, status);
  if (u == nullptr) return status;
  if (!u->file.writable()) {
    return u->file.note(u->read_only_action || u->file.readable() ? IOSTAT_READ_ONLY : EBADF);
  }
  off_t at = 0;
  if (int e = Impl::direct_offset(*u, rec, bytes.size(), at)) return e;
  if (int e = u->file.write_at(at, reinterpret_cast<const char*>(bytes.data()), bytes.size())) {
    return e;
  }
  size_t rest = static_cast<size_t>(u->recl) - bytes.size();
  if (rest > 0) {  // a short item list leaves the rest of the record zero
    std::vector<char> zeros(rest, 0);
    return u->file.write_at(at + static_cast<off_t>(bytes.size()), zeros.data(), rest);
  }
  return 0;
}

long long UnitTable::size_now(int unit) const {
  if (!Impl::valid(unit)) return -1;
  const Unit& u = impl_->units[unit];
  if (u.kind != Kind::File) return -1;
  return u.file.size_now();
}

long UnitTable::direct_records(int unit) const {
  if (!Impl::valid(unit)) return -1;
  Unit& u = impl_->units[unit];
  if (u.kind != Kind::File || u.form != Form::Direct) return -1;
  u.file.reach(std::numeric_limits<off_t>::max());  // an input read in order: to its end
  return static_cast<long>(u.file.size() / u.recl);
}

}  // namespace rt
