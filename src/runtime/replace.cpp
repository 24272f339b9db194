#include "runtime/replace.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "runtime/cleanup.h"
#include "runtime/units.h"

namespace rt {

namespace {

constexpr size_t kCopyChunk = 256 * 1024;  // bytes moved per read and write

// Mode of a file made now: what a plain creation would give under the current umask.
mode_t creation_mode() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// Writes all of buf at `at`; 0 or the host error.
int write_all(int fd, const char* buf, size_t n, off_t at) {
  for (size_t done = 0; done < n;) {
    ssize_t w = ::pwrite(fd, buf + done, n - done, at + static_cast<off_t>(done));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return w < 0 ? errno : ENOSPC;
    done += static_cast<size_t>(w);
  }
  return 0;
}

// Copies the bytes of the open file in to the open file out, both from offset 0; 0 or the
// host error.
int copy_bytes(int in, int out) {
  // Not cleared: a small file touches only the pages it fills.
  const std::unique_ptr<char[]> buf(new char[kCopyChunk]);
  for (off_t at = 0;;) {
    ssize_t n = ::pread(in, buf.get(), kCopyChunk, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return 0;
    if (int e = write_all(out, buf.get(), static_cast<size_t>(n), at)) return e;
    at += n;
  }
}

// Gives the file `to` the extended attributes of `from` (its POSIX ACL among them, as
// system.posix_acl_access); what cannot be given is said in notes.
void carry_attributes(const std::string& from, const std::string& to, const std::string& shown,
                      std::vector<std::string>& notes) {
  auto say = [&](const std::string& what, int e) {
    notes.push_back("ATTENTION: " + shown + ": " + what + " non reporte sur le nouveau contenu (" +
                    std::strerror(e) + ")");
  };
  // A temporary made in a folder with a default ACL got that ACL: the file had none.
  auto no_acl = [&] {
    struct stat old;
    if (::stat(from.c_str(), &old) == 0 &&
        ::removexattr(to.c_str(), "system.posix_acl_access") == 0) {
      ::chmod(to.c_str(), old.st_mode & 01777);
    }
  };
  std::vector<char> names;
  for (;;) {
    ssize_t n = ::listxattr(from.c_str(), nullptr, 0);
    if (n < 0 && (errno == ENOTSUP || errno == ENOENT)) return;  // none kept here
    if (n < 0) return say("attributs etendus", errno);
    if (n == 0) return no_acl();
    names.resize(static_cast<size_t>(n));
    n = ::listxattr(from.c_str(), names.data(), names.size());
    if (n >= 0) {
      names.resize(static_cast<size_t>(n));
      break;
    }
    if (errno != ERANGE) return say("attributs etendus", errno);  // ERANGE: it grew
  }
  std::vector<char> value;
  bool acl = false;
  for (size_t at = 0; at < names.size();) {
    const std::string name(names.data() + at);
    at += name.size() + 1;
    if (name.empty()) continue;
    // A file capability, like a set-id bit, would give the new content rights it was not given.
    if (name == "security.capability") continue;
    acl = acl || name == "system.posix_acl_access";
    const std::string what = name == "system.posix_acl_access" ? "ACL" : "attribut " + name;
    ssize_t n = 0;
    for (;;) {
      n = ::getxattr(from.c_str(), name.c_str(), nullptr, 0);
      if (n < 0) break;
      value.resize(static_cast<size_t>(n));
      n = ::getxattr(from.c_str(), name.c_str(), value.data(), value.size());
      if (n >= 0 || errno != ERANGE) break;
    }
    if (n < 0) {
      if (errno != ENODATA) say(what, errno);  // ENODATA: removed meanwhile
      continue;
    }
    if (::setxattr(to.c_str(), name.c_str(), value.data(), static_cast<size_t>(n), 0) != 0) {
      say(what, errno);
    }
  }
  if (!acl) no_acl();
}

// Takes room for size bytes in the open file `fd`, now old_size bytes long, without touching
// its bytes. Where the file system takes no room ahead, the bytes past the old end are
// written as zeros. A reservation that fails leaves the file at its old length. 0 or the
// host error.
int reserve_room(int fd, off_t old_size, off_t size) {
  if (size <= 0) return 0;
  int e = ::posix_fallocate(fd, 0, size);
  if (e == EOPNOTSUPP || e == EINVAL || e == EBADF) {
    e = 0;
    const std::vector<char> zeros(kCopyChunk, '\0');
    for (off_t at = old_size; at < size && e == 0; at += static_cast<off_t>(kCopyChunk)) {
      e = write_all(fd, zeros.data(), static_cast<size_t>(std::min<off_t>(size - at, kCopyChunk)),
                    at);
    }
  }
  if (e != 0 && ::ftruncate(fd, old_size) != 0) e = errno;
  return e;
}

// Writes an open file's content to the disk: 0 or the host error. A file system that does
// not do it (EINVAL, ENOTSUP) is no error: only a write that failed refuses the output.
int sync_file(int fd) {
  if (::fsync(fd) == 0) return 0;
  const int e = errno;
  return e == EINVAL || e == ENOTSUP || e == EOPNOTSUPP ? 0 : e;
}

// Writes a folder's entries to the disk; a file system that cannot is left as it is.
void sync_folder(const std::string& dir) {
  const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

void close_lock(Replacement& r) {
  if (r.lock_fd >= 0) ::close(r.lock_fd);
  r.lock_fd = -1;
}

// Puts the complete content of `from` over the file `to` in place: the room is taken first,
// so that a full disk leaves the old content whole; then the bytes are written and the file
// cut to its new length, and written to the disk. The file is locked for the copy unless
// the caller holds its lock; create: a name that held no file is made. 0 or the host error.
int copy_over(const std::string& from, const std::string& to, const std::string& shown, bool locked,
              const LockWaiting& waiting, bool create) {
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return errno;
  // Read-write where it may be: a host's own way of taking room reads the file.
  int out = ::open(to.c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), creation_mode());
  if (out < 0 && errno == EACCES) out = ::open(to.c_str(), O_WRONLY | O_CLOEXEC);
  if (out < 0) {
    int e = errno;
    ::close(in);
    return e;
  }
  int e = locked ? 0 : lock_descriptor(out, shown, waiting);
  struct stat st, was;
  if (e == 0 && (::fstat(in, &st) != 0 || ::fstat(out, &was) != 0)) e = errno;
  if (e == 0) e = reserve_room(out, was.st_size, st.st_size);
  if (e == 0) e = copy_bytes(in, out);
  if (e == 0 && ::ftruncate(out, st.st_size) != 0) e = errno;
  struct stat now;
  if (e == 0 && ::fstat(out, &now) == 0 && (now.st_mode & (S_ISUID | S_ISGID)) != 0) {
    ::fchmod(out, now.st_mode & 01777);  // new content runs with nobody else's rights
  }
  if (e == 0) e = sync_file(out);              // on the disk before the run goes on
  if (::close(out) != 0 && e == 0) e = errno;  // the lock goes with the descriptor
  ::close(in);
  return e;
}

}  // namespace

int lock_descriptor(int fd, const std::string& shown, const LockWaiting& waiting) {
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
  int e = errno;
  if (e == EWOULDBLOCK) {
    if (waiting) waiting(shown);
    StopSignalsTaken interruptible;  // nothing is half done while this waits
    int got = 0;
    do {
      got = ::flock(fd, LOCK_EX);
    } while (got != 0 && errno == EINTR);
    if (got == 0) return 0;
    e = errno;
  }
  return e == ENOLCK || e == EOPNOTSUPP || e == EINVAL ? 0 : e;
}

namespace {

// Opens and locks the regular file at file (create: made when the name holds none) into
// out, made saying whether this call made it. A file renamed over while this waited is
// locked anew, so that the lock is always on the file the name holds. 0 or the host error.
int lock_path(const std::string& file, bool create, const std::string& shown,
              const LockWaiting& waiting, int& out, bool& made) {
  for (;;) {
    const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
    int fd = create ? ::open(file.c_str(), flags | O_CREAT | O_EXCL, 0666) : -1;
    made = fd >= 0;
    const bool there = create && fd < 0 && errno == EEXIST;
    if (fd < 0 && (!create || there)) fd = ::open(file.c_str(), flags);
    if (fd < 0 && there && errno == ENOENT) continue;  // removed between the two opens
    if (fd < 0) return errno;
    if (int e = lock_descriptor(fd, shown, waiting)) {
      ::close(fd);
      return e;
    }
    struct stat held, named;
    if (::fstat(fd, &held) == 0 && ::stat(file.c_str(), &named) == 0 &&
        held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
      out = fd;
      return 0;
    }
    ::close(fd);  // replaced or removed while this waited
  }
}

}  // namespace

int FileLock::take(const std::string& path, bool create, const std::string& shown,
                   const LockWaiting& waiting) {
  release();
  const std::string file = reached_file(path);
  bool said = false;
  const LockWaiting once = [&](const std::string& name) {
    if (!said && waiting) waiting(name);
    said = true;
  };
  struct stat st;
  bool made = false;
  if (!create || ::stat(file.c_str(), &st) == 0) {
    if (int e = lock_path(file, false, shown, once, fd_, made)) return e;
    file_ = file;
    return 0;
  }
  // A new file: the lock is taken on a file of its own beside it.
  const std::string dir = folder_of(file);
  clear_dead_leftovers(dir);
  const std::string lock = dir + "." + file.substr(dir.size()) + ".zevan-lock";
  if (int e = lock_path(lock, true, shown, once, fd_, made)) return e;
  file_ = lock;
  made_ = true;
  remember_temporary(lock);  // a stop signal takes it
  // Made meanwhile by a run that has ended: this one adds to it, holding its lock too.
  if (::stat(file.c_str(), &st) == 0) {
    if (int e = lock_path(file, false, shown, once, target_fd_, made)) {
      release();
      return e;
    }
  }
  return 0;
}

void FileLock::release() {
  if (target_fd_ >= 0) ::close(target_fd_);
  target_fd_ = -1;
  if (fd_ < 0) return;
  struct stat held, named;
  if (made_ && ::fstat(fd_, &held) == 0 && ::stat(file_.c_str(), &named) == 0 &&
      held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
    ::unlink(file_.c_str());  // the lock file goes; a run waiting on it locks anew
  }
  if (made_) forget_temporary(file_);
  ::close(fd_);
  fd_ = -1;
  made_ = false;
}

int begin_replacement(const std::string& name, bool keep, Replacement& r, int& fd) {
  r = Replacement{};
  r.shown = name;
  fd = -1;
  const std::string path = reached_file(name);
  struct stat st;
  const bool present = ::stat(path.c_str(), &st) == 0;
  if (!present && errno != ENOENT) return errno;
  if (present && !S_ISREG(st.st_mode)) return -1;
  if (present && ::access(path.c_str(), W_OK) != 0) return -1;
  const std::string dir = folder_of(path);
  const std::string base = path.substr(dir.size());
  clear_dead_leftovers(dir);  // what a killed run left here
  std::string temp = temporary_beside(dir, base);
  bool beside = true;
  int lock_fd = -1;
  {
    StopSignalsHeld held;  // registered as soon as it exists
    fd = make_held_file(temp, lock_fd);
    if (fd < 0 && ((present && (errno == EACCES || errno == EPERM)) || errno == ENAMETOOLONG)) {
      // A folder the user may not write, holding a file the user may, or a name too long
      // for a temporary beside it: the new content is made elsewhere and copied over the
      // file.
      clear_dead_leftovers(temporary_folder());
      temp = temporary_elsewhere();
      fd = make_held_file(temp, lock_fd);
      beside = false;
    }
    if (fd < 0) return errno;
    try {
      remember_temporary(temp);
      note_output_begun(name, present);
      r.temp = temp;
    } catch (...) {
      // No room left for the names: the temporary goes before the failure goes up.
      ::close(fd);
      if (lock_fd >= 0) ::close(lock_fd);
      ::unlink(temp.c_str());
      forget_temporary(temp);
      fd = -1;
      throw;
    }
  }
  bool copy_back = !beside;
  if (present && beside) {
    // The new file is the old one's: same owner and group, never a set-id bit. Where the
    // owner cannot be given, or other names share the file, its content is copied over it.
    if ((st.st_uid != ::geteuid() || st.st_gid != ::getegid()) &&
        ::fchown(fd, st.st_uid, st.st_gid) != 0) {
      copy_back = true;
    }
    if (st.st_nlink > 1) copy_back = true;
    ::fchmod(fd, st.st_mode & 01777);
  } else if (!present) {
    ::fchmod(fd, creation_mode());
  }
  r.temp = temp;
  r.lock_fd = lock_fd;
  r.target = path;
  r.existed = present;
  r.copy_back = copy_back;
  if (present && keep) {
    int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    int e = in < 0 ? errno : copy_bytes(in, fd);
    if (in >= 0) ::close(in);
    if (e != 0) {
      ::close(fd);
      fd = -1;
      drop_replacement(r, false);
      return e;
    }
  }
  return 0;
}

void sync_folders(std::vector<std::string>& folders) {
  std::sort(folders.begin(), folders.end());
  folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
  for (const std::string& dir : folders) sync_folder(dir);
  folders.clear();
}

int put_in_place(Replacement& r, std::vector<std::string>& notes, bool locked,
                 const LockWaiting& waiting, std::vector<std::string>* folders) {
  if (r.temp.empty()) return ENOENT;
  if (r.copy_back) {
    if (int e = copy_over(r.temp, r.target, r.shown, locked, waiting, !r.existed)) return e;
    ::unlink(r.temp.c_str());
    if (!r.existed) {
      if (folders != nullptr)
        folders->push_back(folder_of(r.target));
      else
        sync_folder(folder_of(r.target));
    }
  } else {
    if (r.existed) carry_attributes(r.target, r.temp, r.shown, notes);
    // The content is on the disk before the name changes, and the name after.
    if (r.lock_fd >= 0) {
      if (int e = sync_file(r.lock_fd)) return e;
    }
    if (::rename(r.temp.c_str(), r.target.c_str()) != 0) return errno;
    if (folders != nullptr)
      folders->push_back(folder_of(r.target));
    else
      sync_folder(folder_of(r.target));
  }
  forget_temporary(r.temp);
  r.temp.clear();
  close_lock(r);
  note_replaced(r.shown);
  return 0;
}

void drop_replacement(Replacement& r, bool leave_empty) {
  if (!r.temp.empty()) {
    ::unlink(r.temp.c_str());
    forget_temporary(r.temp);
    r.temp.clear();
    note_dropped(r.shown);
  }
  close_lock(r);
  if (leave_empty && !r.existed && !r.target.empty()) {
    int fd = ::open(r.target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) ::close(fd);
  }
}

}  // namespace rt
