#include "runtime/cleanup.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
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
std::atomic<char*> replaced[kSlots];  // the outputs put in place
std::atomic<bool> replaced_more{false};  // more of them than the slots hold
std::atomic<char*> kept[kSlots];      // the outputs under way: 'K' or 'N' (new), the name
std::atomic<HeldText*> held[kSlots];  // text not yet in its listing's file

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

void write_text(const char* text) {
  size_t left = std::strlen(text);
  while (left > 0) {
    ssize_t n = ::write(STDERR_FILENO, text, left);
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
  write_text("les listings et la trace, ecrits au fil de l'execution, s'arretent a l'interruption\n");
  ::_exit(128 + signo);
}

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

}  // namespace

void remember_temporary(const std::string& path) { remember(files, path); }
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
  struct stat st;
  hold_ = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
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
  struct stat st;
  hold_ = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  fd_.store(fd);
}

// Writes n bytes at `at` (positional files); track: they are the block held, whose bytes
// done are counted as they go, so that the handler writes only the rest.
int HeldText::write_out(const char* p, std::size_t n, off_t at, bool track) {
  const int fd = fd_.load();
  const bool positional = positional_.load();
  std::size_t d = track ? done_.load() : 0;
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

int HeldText::flush() {
  const std::size_t n = size_.load();
  if (n == 0) return 0;
  int e = 0;
  {
    // On a regular file a block written twice would show twice: the handler waits for the
    // count. A pipe or a terminal may block; there the signal is taken at once.
    std::optional<StopSignalsHeld> wait;
    if (hold_) wait.emplace();
    e = write_out(data_.get(), n, at_.load(), true);
    size_.store(0);
    done_.store(0);
  }
  return e;
}

int HeldText::append(off_t at, const char* p, std::size_t n) {
  const std::size_t have = size_.load();
  const bool follows = !positional_.load() || at == at_.load() + static_cast<off_t>(have);
  if (have > 0 && (!follows || have + n > block_)) {
    if (int e = flush()) return e;
  }
  if (n >= block_) {
    std::optional<StopSignalsHeld> wait;
    if (hold_) wait.emplace();
    return write_out(p, n, at, false);
  }
  if (size_.load() == 0) at_.store(at);
  const std::size_t from = size_.load();
  std::memcpy(data_.get() + from, p, n);
  size_.store(from + n);  // the bytes are complete before the handler may read them
  return 0;
}

void HeldText::write_held() noexcept {
  const int fd = fd_.load();
  const std::size_t n = size_.load();
  std::size_t d = done_.load();
  if (fd < 0 || d >= n) return;
  const off_t at = at_.load();
  const bool positional = positional_.load();
  while (d < n) {
    ssize_t w = positional ? ::pwrite(fd, data_.get() + d, n - d, at + static_cast<off_t>(d))
                           : ::write(fd, data_.get() + d, n - d);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    d += static_cast<std::size_t>(w);
  }
}

namespace {

constexpr const char* kTempMark = ".zevan-";       // .NAME.zevan-XXXXXX beside an output
constexpr const char* kLockMark = ".zevan-lock";   // .NAME.zevan-lock: a new library's lock
constexpr const char* kTmpNew = "zevan-new-";      // zevan-new-XXXXXX in TMPDIR
constexpr const char* kFolderMark = "zevan-";      // PREFIXzevan-XXXXXX, the run's folder
constexpr const char* kFolderLock = "/.zevan-run"; // inside it, locked while the run lives

std::mutex folder_locks_mutex;
std::vector<std::pair<std::string, int>> folder_locks;  // the run's folders and their locks
std::set<std::string> folders_cleared;

// Six characters as mkstemp makes them, ending the name.
bool made_suffix(std::string_view name, std::size_t at) {
  if (name.size() != at + 6) return false;
  for (std::size_t i = at; i < name.size(); ++i) {
    const char c = name[i];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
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

// Opens the regular file at path when nobody holds its lock and the name still holds the
// file locked: its run is dead. The descriptor keeps the lock; -1 otherwise.
int open_if_dead(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat held, named;
  if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && lock_file(fd, false) &&
      ::lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
    return fd;
  }
  ::close(fd);
  return -1;
}

void remove_dead_file(const std::string& path) {
  const int fd = open_if_dead(path);
  if (fd < 0) return;
  ::unlink(path.c_str());
  ::close(fd);
}

// A folder of a dead run: its lock file free. Its files go, then the folder; a folder
// holding another folder is left.
void remove_dead_folder(const std::string& path) {
  const int fd = open_if_dead(path + kFolderLock);
  if (fd < 0) return;
  std::vector<std::string> names;
  bool other = false;
  if (DIR* d = ::opendir(path.c_str())) {
    while (struct dirent* e = ::readdir(d)) {
      const std::string_view n(e->d_name);
      if (n == "." || n == "..") continue;
      struct stat st;
      const std::string file = path + "/" + std::string(n);
      if (::lstat(file.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) {
        other = true;
        continue;
      }
      names.push_back(file);
    }
    ::closedir(d);
    if (!other) {
      for (const std::string& file : names) ::unlink(file.c_str());
      ::rmdir(path.c_str());
    }
  }
  ::close(fd);
}

}  // namespace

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
    const std::string mark = pattern + kFolderLock;
    const int fd = ::open(mark.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      ::rmdir(pattern.c_str());
      return false;
    }
    struct stat st;
    if (lock_file(fd, true) && ::fstat(fd, &st) == 0 && st.st_nlink == 0) {
      ::close(fd);  // taken for a dead run's in the instant before the lock
      ::rmdir(pattern.c_str());
      continue;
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
    forget_temporary(path + kFolderLock);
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
  std::vector<std::string> files, dirs;
  const std::string_view temp(kTempMark), lock(kLockMark), tmp_new(kTmpNew), folder(kFolderMark);
  while (struct dirent* e = ::readdir(d)) {
    const std::string_view n(e->d_name);
    const std::size_t mark = n.rfind(temp);
    if (n.size() > 1 && n[0] == '.' && mark != std::string_view::npos && mark > 1 &&
        (made_suffix(n, mark + temp.size()) || n.substr(mark) == lock)) {
      files.emplace_back(n);
    } else if (n.starts_with(tmp_new) && made_suffix(n, tmp_new.size())) {
      files.emplace_back(n);
    } else if (const std::size_t f = n.rfind(folder); f != std::string_view::npos && n[0] != '.' &&
               made_suffix(n, f + folder.size())) {
      dirs.emplace_back(n);
    }
  }
  ::closedir(d);
  const std::string at = dir.empty() || dir.back() == '/' ? dir : dir + "/";
  for (const std::string& n : files) remove_dead_file(at + n);
  for (const std::string& n : dirs) remove_dead_folder(at + n);
}

}  // namespace rt
