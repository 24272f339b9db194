#include "runtime/cleanup.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

namespace rt {

namespace {

// Slots read by the signal handler: a path is published whole before its slot holds it,
// and freed only after its slot no longer does, so the handler never sees one half made.
constexpr int kSlots = 256;
std::atomic<char*> files[kSlots];
std::atomic<char*> folders[kSlots];
std::atomic<char*> replaced[kSlots];     // the outputs put in place
std::atomic<bool> replaced_more{false};  // more of them than the slots hold
std::atomic<char*> kept[kSlots];         // the outputs under way: 'K' or 'N' (new), the name
std::atomic<HeldText*> held[kSlots];     // text not yet in its listing's file

// The outputs' names and lines of the handler's message.
constexpr char kOld = 'K';
constexpr char kNew = 'N';

// False when the name could not be registered (more at once than a run ever holds).
bool remember(std::atomic<char*>* slots, const std::string& path) {
  for (int i = 0; i < kSlots; ++i) {
    const char* held = slots[i].load();
    if (held != nullptr && path == held) return true;  // a work file's name used again
  }
  char* copy = ::strdup(path.c_str());
  if (copy == nullptr) return false;
  for (int i = 0; i < kSlots; ++i) {
    char* none = nullptr;
    if (slots[i].compare_exchange_strong(none, copy)) return true;
  }
  std::free(copy);
  return false;
}

void forget(std::atomic<char*>* slots, const std::string& path) {
  for (int i = 0; i < kSlots; ++i) {
    char* held = slots[i].load();
    if (held != nullptr && path == held && slots[i].compare_exchange_strong(held, nullptr)) {
      std::free(held);
      return;
    }
  }
}

// One write to a pipe, a FIFO or a terminal that never waits: what the reader has room
// for now (RWF_NOWAIT where the kernel takes it, else a piece no larger than the room that
// poll saw). -1 with EAGAIN when nothing can go now. Async-signal-safe.
ssize_t write_now(int fd, const char* p, size_t n, bool fifo) {
  struct iovec piece;
  piece.iov_base = const_cast<char*>(p);
  piece.iov_len = n;
  const ssize_t w = ::pwritev2(fd, &piece, 1, -1, RWF_NOWAIT);
  if (w >= 0 || (errno != EOPNOTSUPP && errno != EINVAL && errno != ENOSYS)) return w;
  struct pollfd ready;
  ready.fd = fd;
  ready.events = POLLOUT;
  ready.revents = 0;
  if (::poll(&ready, 1, 0) != 1) {
    errno = EAGAIN;
    return -1;
  }
  // A pipe with room takes PIPE_BUF bytes whole; a terminal is sent less at a time.
  return ::write(fd, p, std::min(n, static_cast<size_t>(fifo ? PIPE_BUF : 256)));
}

// The kind of file fd is: 'R' regular (written whole), 'F' a pipe or FIFO, 'T' other (a
// terminal, a socket, a device). Async-signal-safe.
char kind_of(int fd) {
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0) return 'T';
  return S_ISREG(st.st_mode) ? 'R' : S_ISFIFO(st.st_mode) ? 'F' : 'T';
}

// Writes text to the error output: whole on a regular file, else only what it takes now.
void write_text(const char* text) {
  static char kind = 0;
  if (kind == 0) kind = kind_of(STDERR_FILENO);
  size_t left = std::strlen(text);
  while (left > 0) {
    ssize_t n = kind == 'R' ? ::write(STDERR_FILENO, text, left)
                            : write_now(STDERR_FILENO, text, left, kind == 'F');
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text += n;
    left -= static_cast<size_t>(n);
  }
}

// Only async-signal-safe calls from here on.
extern "C" void on_stop_signal(int signo) {
  // A listing on a pipe whose reader is gone ends its write, not the handler.
  struct sigaction ignore;
  std::memset(&ignore, 0, sizeof ignore);
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, nullptr);
  for (int i = 0; i < kSlots; ++i) {
    if (char* path = files[i].load()) ::unlink(path);
  }
  for (int i = 0; i < kSlots; ++i) {
    if (char* path = folders[i].load()) ::rmdir(path);
  }
  for (int i = 0; i < kSlots; ++i) {
    if (HeldText* text = held[i].load()) text->write_held();
  }
  char number[4] = {static_cast<char>('0' + signo / 10 % 10), static_cast<char>('0' + signo % 10),
                    '\n', '\0'};
  write_text("\nERREUR: execution interrompue par le signal ");
  write_text(signo >= 10 ? number : number + 1);
  bool any = false;
  for (int i = 0; i < kSlots; ++i) {
    if (char* shown = replaced[i].load()) {
      write_text("deja remplace par son nouveau contenu: ");
      write_text(shown);
      write_text("\n");
      any = true;
    }
  }
  if (replaced_more.load()) {
    write_text("et d'autres fichiers de resultats deja remplaces par leur nouveau contenu\n");
    any = true;
  }
  for (int i = 0; i < kSlots; ++i) {
    if (char* name = kept[i].load()) {
      write_text(name[0] == kNew ? "pas cree: " : "garde son contenu precedent: ");
      write_text(name + 1);
      write_text("\n");
    }
  }
  write_text(any ? "les autres fichiers de resultats de l'etape gardent leur contenu precedent\n"
                 : "les fichiers de resultats de l'etape gardent leur contenu precedent\n");
  write_text(
      "les listings et la trace, ecrits au fil de l'execution, s'arretent a l'interruption\n");
  ::_exit(128 + signo);
}

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

}  // namespace

void remember_temporary(const std::string& path) { remember(files, path); }

void remove_own_temporaries() {
  for (int i = 0; i < kSlots; ++i) {
    if (char* path = files[i].exchange(nullptr)) {
      ::unlink(path);
      std::free(path);
    }
  }
  for (int i = 0; i < kSlots; ++i) {
    if (char* path = folders[i].exchange(nullptr)) {
      ::rmdir(path);
      std::free(path);
    }
  }
}
void forget_temporary(const std::string& path) { forget(files, path); }
void remember_folder(const std::string& path) { remember(folders, path); }
void forget_folder(const std::string& path) { forget(folders, path); }

void note_output_begun(const std::string& shown, bool existed) {
  remember(kept, std::string(1, existed ? kOld : kNew) + shown);
}

void note_replaced(const std::string& shown) {
  note_dropped(shown);
  if (!remember(replaced, shown)) replaced_more.store(true);
}

void note_dropped(const std::string& shown) {
  forget(kept, std::string(1, kOld) + shown);
  forget(kept, std::string(1, kNew) + shown);
}

void remove_temporaries_on_stop_signals() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  for (int signo : kStopSignals) sigaddset(&action.sa_mask, signo);
  for (int signo : kStopSignals) {
    struct sigaction old;
    // A signal ignored when the run began (a run started in the background) stays ignored.
    if (::sigaction(signo, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    ::sigaction(signo, &action, nullptr);
  }
}

StopSignalsHeld::StopSignalsHeld() {
  static_assert(sizeof(sigset_t) <= sizeof saved_);
  sigset_t block;
  sigemptyset(&block);
  for (int signo : kStopSignals) sigaddset(&block, signo);
  held_ = ::sigprocmask(SIG_BLOCK, &block, reinterpret_cast<sigset_t*>(saved_)) == 0;
}

StopSignalsHeld::~StopSignalsHeld() {
  if (held_) ::sigprocmask(SIG_SETMASK, reinterpret_cast<sigset_t*>(saved_), nullptr);
}

StopSignalsTaken::StopSignalsTaken() {
  sigset_t take;
  sigemptyset(&take);
  for (int signo : kStopSignals) sigaddset(&take, signo);
  taken_ = ::sigprocmask(SIG_UNBLOCK, &take, reinterpret_cast<sigset_t*>(saved_)) == 0;
}

StopSignalsTaken::~StopSignalsTaken() {
  if (taken_) ::sigprocmask(SIG_SETMASK, reinterpret_cast<sigset_t*>(saved_), nullptr);
}

HeldText::HeldText(std::size_t block) : data_(new char[block]), block_(block) {}

HeldText::~HeldText() {
  for (int i = 0; i < kSlots; ++i) {
    HeldText* self = this;
    if (held[i].compare_exchange_strong(self, nullptr)) break;
  }
}

void HeldText::attach(int fd, bool positional) {
  kind_.store(kind_of(fd));
  positional_.store(positional);
  fd_.store(fd);
  for (int i = 0; i < kSlots; ++i) {
    if (held[i].load() == this) return;
  }
  for (int i = 0; i < kSlots; ++i) {
    HeldText* none = nullptr;
    if (held[i].compare_exchange_strong(none, this)) return;
  }
}

void HeldText::set_fd(int fd) {
  if (fd_.load() == fd) return;
  kind_.store(kind_of(fd));
  fd_.store(fd);
}

// Writes n bytes at `at` (positional files); track: they are the block held, whose bytes
// done are counted as they go, so that the handler writes only the rest. A regular file is
// written with the stop signals waiting, whole: the handler then finds the count true. On a
// pipe or a terminal, whose reader may not read, each piece is written only when it can go
// at once, and counted, with the signals waiting; the wait for room takes them.
int HeldText::write_out(const char* p, std::size_t n, off_t at, bool track) {
  const int fd = fd_.load();
  const bool positional = positional_.load();
  const char kind = kind_.load();
  std::size_t d = track ? done_.load() : 0;
  if (kind == 'R') {
    StopSignalsHeld wait;
    if (int e = make_cut(fd)) return e;
    while (d < n) {
      ssize_t w = positional ? ::pwrite(fd, p + d, n - d, at + static_cast<off_t>(d))
                             : ::write(fd, p + d, n - d);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return w < 0 ? errno : ENOSPC;
      d += static_cast<std::size_t>(w);
      if (track) done_.store(d);
    }
    return 0;
  }
  while (d < n) {
    ssize_t w = 0;
    int e = 0;
    {
      StopSignalsHeld wait;
      w = write_now(fd, p + d, n - d, kind == 'F');
      e = errno;
      if (w > 0) {
        d += static_cast<std::size_t>(w);
        if (track) done_.store(d);
      }
    }
    if (w > 0) continue;
    if (w < 0 && e == EAGAIN) {
      struct pollfd ready;
      ready.fd = fd;
      ready.events = POLLOUT;
      ready.revents = 0;
      // A stop signal ends the run here, even where the signals wait (a message while
      // outputs are put in place): no byte is half counted and no file half placed.
      StopSignalsTaken interruptible;
      ::poll(&ready, 1, -1);
      continue;
    }
    if (w < 0 && e == EINTR) continue;
    return w < 0 ? e : ENOSPC;
  }
  return 0;
}

void HeldText::cut_at(off_t at) { cut_.store(at); }

int HeldText::make_cut(int fd) noexcept {
  const off_t cut = cut_.load();
  if (cut < 0) return 0;
  if (::ftruncate(fd, cut) != 0) return errno;
  cut_.store(-1);
  return 0;
}

int HeldText::flush() {
  // Only a regular file is cut: with no file to write to, the cut goes as the text does.
  if (kind_.load() != 'R') cut_.store(-1);
  const std::size_t n = size_.load();
  if (n == 0) {
    StopSignalsHeld wait;
    return make_cut(fd_.load());
  }
  const int e = write_out(data_.get(), n, at_.load(), true);
  StopSignalsHeld wait;
  size_.store(0);
  done_.store(0);
  return e;
}

int HeldText::append(off_t at, const char* p, std::size_t n) {
  const std::size_t have = size_.load();
  const bool follows = !positional_.load() || at == at_.load() + static_cast<off_t>(have);
  if (have > 0 && (!follows || have + n > block_)) {
    if (int e = flush()) return e;
  }
  if (n >= block_) return write_out(p, n, at, false);
  if (size_.load() == 0) at_.store(at);
  const std::size_t from = size_.load();
  std::memcpy(data_.get() + from, p, n);
  size_.store(from + n);  // the bytes are complete before the handler may read them
  return 0;
}

// On a regular file the rest is written whole; on a pipe or a terminal only what can go
// at once, so that a reader that does not read never keeps the process from ending.
void HeldText::write_held() noexcept {
  const int fd = fd_.load();
  const std::size_t n = size_.load();
  std::size_t d = done_.load();
  if (fd < 0 || d >= n) return;
  const off_t at = at_.load();
  const bool positional = positional_.load();
  const char kind = kind_.load();
  // A cut still waiting is made first: the new text takes the place of the old, whole.
  if (kind == 'R' && make_cut(fd) != 0) return;
  while (d < n) {
    ssize_t w = kind != 'R'  ? write_now(fd, data_.get() + d, n - d, kind == 'F')
                : positional ? ::pwrite(fd, data_.get() + d, n - d, at + static_cast<off_t>(d))
                             : ::write(fd, data_.get() + d, n - d);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    d += static_cast<std::size_t>(w);
  }
}

namespace {

// What the program makes, and nothing else, is what a later run removes. The names carry
// the maker's process number and mkstemp's six characters:
//   .NAME.zevan-PID-XXXXXX   beside an output NAME, its new content
//   zevan-new-PID-XXXXXX     in $TMPDIR only, an output's new content made there
//   .NAME.zevan-lock         a new library's lock, 0 bytes, beside the library NAME
//   PREFIXzevan-XXXXXX       the run's folder, holding the mark .zevan-run, whose line
//                            names the maker ("zevan run PID HOST"), and the work files
// Each is the running user's, and a dead run's: nobody holds its lock, and the process it
// names is gone.
constexpr const char* kTempMark = ".zevan-";        // .NAME.zevan-PID-XXXXXX beside an output
constexpr const char* kLockMark = ".zevan-lock";    // .NAME.zevan-lock: a new library's lock
constexpr const char* kTmpNew = "zevan-new-";       // zevan-new-PID-XXXXXX in TMPDIR
constexpr const char* kFolderMark = "zevan-";       // PREFIXzevan-XXXXXX, the run's folder
constexpr const char* kFolderLock = "/.zevan-run";  // inside it, locked while the run lives
constexpr const char* kRunLine = "zevan run ";      // the mark's line: zevan run PID HOST
constexpr const char* kMarkMaking = "-new";         // .zevan-run-new: the mark being made

std::mutex folder_locks_mutex;
std::vector<std::pair<std::string, int>> folder_locks;  // the run's folders and their locks
std::set<std::string> folders_cleared;

bool alnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Six characters as mkstemp makes them, ending the name.
bool made_suffix(std::string_view name, std::size_t at) {
  if (name.size() != at + 6) return false;
  for (std::size_t i = at; i < name.size(); ++i) {
    if (!alnum(name[i])) return false;
  }
  return true;
}

// "PID-XXXXXX" ending the name from at: the process number (> 0), or 0.
long made_pid_suffix(std::string_view name, std::size_t at) {
  long pid = 0;
  std::size_t i = at;
  for (; i < name.size() && i < at + 10 && name[i] >= '0' && name[i] <= '9'; ++i) {
    pid = pid * 10 + (name[i] - '0');
  }
  if (i == at || name[at] == '0' || i >= name.size() || name[i] != '-' ||
      !made_suffix(name, i + 1)) {
    return 0;
  }
  return pid;
}

// The process is gone (a process of another user is alive to this test).
bool process_gone(long pid) {
  return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

std::string host_name() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return std::string();
  return name;
}

// Takes the lock of an open file: blocking, unless wait is false. True when held; a file
// system without locks gives false.
bool lock_file(int fd, bool wait) {
  int got = 0;
  do {
    got = ::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB));
  } while (got != 0 && errno == EINTR);
  return got == 0;
}

// Opens the regular file at path, the running user's with no other name, when nobody
// holds its lock and the name still holds the file locked: its run is dead. The descriptor
// keeps the lock; -1 otherwise. st receives the file's status.
int open_if_dead(const std::string& path, struct stat& held) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat named;
  if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == ::geteuid() &&
      held.st_nlink == 1 && lock_file(fd, false) && ::lstat(path.c_str(), &named) == 0 &&
      held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
    return fd;
  }
  ::close(fd);
  return -1;
}

// A new content of a dead run (pid its maker); a lock (pid 0) only when 0 bytes long.
void remove_dead_file(const std::string& path, long pid) {
  if (pid > 0 && !process_gone(pid)) return;
  struct stat st;
  const int fd = open_if_dead(path, st);
  if (fd < 0) return;
  if (pid > 0 || st.st_size == 0) ::unlink(path.c_str());
  ::close(fd);
}

// A work file's name as the monitor gives it in the run's folder: TRAVnn.AAA, an in-line
// block's $$.XXX or $$$$$$$$.XXX, or the copy of an input read in order where the file
// system makes no file without a name (zevan-copy-XXXXXX, unnamed at once).
bool work_file_name(std::string_view n) {
  if (n.starts_with("zevan-copy-") && made_suffix(n, 11)) return true;
  if (n.size() == 10 && n.starts_with("TRAV") && n.ends_with(".AAA")) {
    return n[4] >= '0' && n[4] <= '9' && n[5] >= '0' && n[5] <= '9';
  }
  return (n.size() == 6 && n.starts_with("$$.")) || (n.size() == 12 && n.starts_with("$$$$$$$$."));
}

// A folder of the program's name and the user's without its mark: a run killed before its
// mark took its name left it empty, or holding the mark under way, which nobody locks. A
// live run making its folder in that instant finds it gone and makes another.
void remove_unmarked_folder(const std::string& path) {
  const std::string fresh = path + kFolderLock + kMarkMaking;
  std::vector<std::string> names;
  if (DIR* d = ::opendir(path.c_str())) {
    while (struct dirent* e = ::readdir(d)) {
      const std::string_view n(e->d_name);
      if (n != "." && n != "..") names.emplace_back(n);
    }
    ::closedir(d);
  }
  if (names.empty()) {
    ::rmdir(path.c_str());
    return;
  }
  if (names.size() != 1 || "/" + names[0] != std::string(kFolderLock) + kMarkMaking) return;
  struct stat st;
  const int fd = open_if_dead(fresh, st);
  if (fd < 0) return;
  ::unlink(fresh.c_str());
  ::close(fd);
  ::rmdir(path.c_str());
}

// A folder of a dead run: its mark the program's, naming a process of this host that is
// gone, its lock free; it holds nothing but the mark and work files of the user's. Its
// files go, then the folder; anything else there leaves it whole.
void remove_dead_folder(const std::string& path) {
  struct stat dir;
  if (::lstat(path.c_str(), &dir) != 0 || !S_ISDIR(dir.st_mode) || dir.st_uid != ::geteuid())
    return;
  struct stat st;
  if (::lstat((path + kFolderLock).c_str(), &st) != 0 && errno == ENOENT) {
    remove_unmarked_folder(path);
    return;
  }
  const int fd = open_if_dead(path + kFolderLock, st);
  if (fd < 0) return;
  char line[300];
  ssize_t got =
      st.st_size < static_cast<off_t>(sizeof line) ? ::pread(fd, line, sizeof line, 0) : -1;
  const std::string mark =
      got > 0 ? std::string(line, static_cast<std::size_t>(got)) : std::string();
  const std::string_view head(kRunLine);
  long pid = 0;
  bool ours = mark.starts_with(head) && mark.back() == '\n';
  if (ours) {
    const std::size_t space = mark.find(' ', head.size());
    ours = space != std::string::npos && space > head.size() && space - head.size() <= 10 &&
           mark.substr(space + 1) == host_name() + "\n";
    for (std::size_t i = head.size(); ours && i < space; ++i) {
      ours = mark[i] >= '0' && mark[i] <= '9';
      pid = pid * 10 + (mark[i] - '0');
    }
  }
  if (!ours || !process_gone(pid)) {
    ::close(fd);
    return;
  }
  std::vector<std::string> names;
  bool other = false;
  if (DIR* d = ::opendir(path.c_str())) {
    while (struct dirent* e = ::readdir(d)) {
      const std::string_view n(e->d_name);
      if (n == "." || n == ".." || n == kFolderLock + 1) continue;
      struct stat file;
      const std::string name = path + "/" + std::string(n);
      if (!work_file_name(n) || ::lstat(name.c_str(), &file) != 0 || !S_ISREG(file.st_mode) ||
          file.st_uid != ::geteuid()) {
        other = true;
        break;
      }
      names.push_back(name);
    }
    ::closedir(d);
    if (!other) {
      for (const std::string& file : names) ::unlink(file.c_str());
      ::unlink((path + kFolderLock).c_str());
      ::rmdir(path.c_str());
    }
  }
  ::close(fd);
}

bool same_folder(const std::string& a, const std::string& b) {
  struct stat x, y;
  return ::stat(a.empty() ? "." : a.c_str(), &x) == 0 &&
         ::stat(b.empty() ? "." : b.c_str(), &y) == 0 && x.st_dev == y.st_dev &&
         x.st_ino == y.st_ino;
}

}  // namespace

std::string temporary_folder() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
}

std::string temporary_beside(const std::string& dir, const std::string& base) {
  return dir + "." + base + kTempMark + std::to_string(::getpid()) + "-XXXXXX";
}

std::string temporary_elsewhere() {
  return temporary_folder() + "/" + kTmpNew + std::to_string(::getpid()) + "-XXXXXX";
}

std::string folder_of(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

int make_held_file(std::string& pattern, int& lock_fd) {
  lock_fd = -1;
  const std::string form = pattern;
  for (int tries = 0; tries < 100; ++tries) {
    pattern = form;
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st;
    // A later run may have taken the file for a dead run's in the instant before the lock.
    if (lock_file(fd, true) && ::fstat(fd, &st) == 0 && st.st_nlink == 0) {
      ::close(fd);
      continue;
    }
    lock_fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (lock_fd < 0) {
      const int e = errno;
      ::close(fd);
      ::unlink(pattern.c_str());
      errno = e;
      return -1;
    }
    return fd;
  }
  errno = EEXIST;
  return -1;
}

bool make_held_folder(std::string& pattern) {
  const std::string form = pattern;
  for (int tries = 0; tries < 100; ++tries) {
    pattern = form;
    StopSignalsHeld held_now;  // registered as soon as it exists
    if (::mkdtemp(pattern.data()) == nullptr) return false;
    // The mark is written and locked under another name, then renamed: it appears whole,
    // whenever the run is killed. What a run killed before the rename leaves (an empty
    // folder, or one with the mark under way) a later run clears.
    const std::string mark = pattern + kFolderLock;
    const std::string fresh = mark + kMarkMaking;
    const int fd = ::open(fresh.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      const int e = errno;
      ::rmdir(pattern.c_str());
      if (e == ENOENT) continue;  // taken for a dead run's in the instant after its making
      return false;
    }
    struct stat st;
    if (lock_file(fd, true) && ::fstat(fd, &st) == 0 && st.st_nlink == 0) {
      ::close(fd);  // taken for a dead run's in the instant before the lock
      ::rmdir(pattern.c_str());
      continue;
    }
    const std::string line = kRunLine + std::to_string(::getpid()) + " " + host_name() + "\n";
    if (::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
      ::close(fd);
      ::unlink(fresh.c_str());
      ::rmdir(pattern.c_str());
      return false;
    }
    if (::rename(fresh.c_str(), mark.c_str()) != 0) {
      const int e = errno;
      ::close(fd);
      ::unlink(fresh.c_str());
      ::rmdir(pattern.c_str());
      if (e == ENOENT) continue;
      return false;
    }
    remember_folder(pattern);
    remember_temporary(mark);
    std::lock_guard<std::mutex> guard(folder_locks_mutex);
    folder_locks.emplace_back(pattern, fd);
    return true;
  }
  return false;
}

void release_held_folder(const std::string& path) {
  std::lock_guard<std::mutex> guard(folder_locks_mutex);
  for (auto it = folder_locks.begin(); it != folder_locks.end(); ++it) {
    if (it->first != path) continue;
    ::close(it->second);
    // The folder's mark and the folder itself go even where the caller's removal of the
    // folder could not list it (short of memory, a listing is what fails first): nothing
    // here needs more than the two names.
    const std::string mark = path + kFolderLock;
    ::unlink(mark.c_str());
    ::rmdir(path.c_str());
    forget_temporary(mark);
    folder_locks.erase(it);
    return;
  }
}

void clear_dead_leftovers(const std::string& dir) {
  {
    std::lock_guard<std::mutex> guard(folder_locks_mutex);
    if (!folders_cleared.insert(dir).second) return;
  }
  const std::string shown = dir.empty() ? "." : dir;
  DIR* d = ::opendir(shown.c_str());
  if (d == nullptr) return;
  const bool tmpdir = same_folder(dir, temporary_folder());
  std::vector<std::pair<std::string, long>> files;
  std::vector<std::string> dirs;
  std::set<std::string> regular;  // the folder's regular files, that a lock may be beside
  const std::string_view temp(kTempMark), lock(kLockMark), tmp_new(kTmpNew), folder(kFolderMark);
  while (struct dirent* e = ::readdir(d)) {
    const std::string_view n(e->d_name);
    if (e->d_type == DT_REG || e->d_type == DT_UNKNOWN) regular.emplace(n);
    if (n.size() > 1 && n[0] == '.' && n.ends_with(lock) && n.size() > lock.size() + 1) {
      files.emplace_back(n, 0);
      continue;
    }
    const std::size_t mark = n.rfind(temp);
    if (n.size() > 1 && n[0] == '.' && mark != std::string_view::npos && mark > 1) {
      if (const long pid = made_pid_suffix(n, mark + temp.size())) files.emplace_back(n, pid);
    } else if (tmpdir && n.starts_with(tmp_new)) {
      if (const long pid = made_pid_suffix(n, tmp_new.size())) files.emplace_back(n, pid);
    } else if (const std::size_t f = n.rfind(folder);
               f != std::string_view::npos && n[0] != '.' && made_suffix(n, f + folder.size())) {
      dirs.emplace_back(n);
    }
  }
  ::closedir(d);
  const std::string at = dir.empty() || dir.back() == '/' ? dir : dir + "/";
  for (const auto& [n, pid] : files) {
    if (pid == 0) {
      // A lock only beside a regular file of the name it locks.
      const std::string locked = n.substr(1, n.size() - 1 - lock.size());
      struct stat st;
      if (!regular.contains(locked) || ::lstat((at + locked).c_str(), &st) != 0 ||
          !S_ISREG(st.st_mode)) {
        continue;
      }
    }
    remove_dead_file(at + n, pid);
  }
  for (const std::string& n : dirs) remove_dead_folder(at + n);
}

}  // namespace rt
