#pragma once
// The one road by which a run gives a file a new content: the step outputs, the export files
// and libraries, any file a run rewrites whole. The new content is written under a temporary
// name and reaches the file only once complete; the file keeps what it is (its owner, group,
// permission bits without a set-id bit, other hard links, ACL and extended attributes).
//
// A temporary beside the file is renamed over it when that keeps all this. Otherwise (the
// file has other names, or an owner this run cannot give, or no file can be made in its
// folder though the file itself may be written) the complete content is copied over the
// file in place, with the room taken first and the file locked for the copy; such a file
// is neither old nor new if the process is killed (SIGKILL) in the middle of the copy. A
// name too long to take the temporary's beside it takes that road too.
//
// The new content is on the disk before it takes the name (fsync), and so is the folder's
// change after it: a power loss leaves the old content or the new one. The temporary is
// locked while the run lives, so that a later run removes it only once its run is dead.
#include <functional>
#include <string>
#include <vector>

namespace rt {

// A file being given a new content.
struct Replacement {
  std::string target;      // the file replaced, its links followed
  std::string shown;       // the name the run gave it, for messages
  std::string temp;        // the new content while it is written ("" once ended)
  bool existed = false;    // the target held a regular file when the replacement began
  bool copy_back = false;  // the content is copied over the target in place
  int lock_fd = -1;        // holds the temporary's lock while it lives
};

// Called once when a lock is held by another process, before waiting for it.
using LockWaiting = std::function<void(const std::string& shown)>;

// Begins replacing the file `name` reaches (its links followed): a temporary file, open
// read-write on fd, holding the file's present content when keep is set. It sits beside
// the file with the file's owner, group and mode (or a new file's mode), or in TMPDIR when
// no file can be made beside an existing file that may be written. The temporary is
// removed by a stop signal. Returns 0; -1 when the name reaches neither a regular file nor
// a free name (a device, a pipe) or reaches a file this user may not write; else the host
// error that kept the temporary from being made or filled.
int begin_replacement(const std::string& name, bool keep, Replacement& r, int& fd);

// Puts the complete new content in place (the temporary's descriptor must be closed). What
// the new file could not be given (an ACL, an extended attribute) is said in notes, one
// line each, and the file is still replaced. locked: the caller holds the target's lock
// (FileLock), which an in-place copy otherwise takes, with waiting said when it waits.
// Returns 0, or the host error; the temporary is then still there, for drop_replacement,
// and the file keeps its old content whole unless the disk failed in an in-place copy.
// folders: where given, the folder whose entry changed is added to it, for one
// sync_folders once several files are in place, instead of being written at once.
int put_in_place(Replacement& r, std::vector<std::string>& notes, bool locked = false,
                 const LockWaiting& waiting = nullptr, std::vector<std::string>* folders = nullptr);
// Writes the entries of these folders to the disk, each once.
void sync_folders(std::vector<std::string>& folders);

// Removes the temporary; with leave_empty, a name that held no file gets an empty one, so
// that a later step still opens it.
void drop_replacement(Replacement& r, bool leave_empty);

// A lock on a file itself (its inode, flock), held from take() until the object ends: the
// writers that read, merge and write one file take it for the whole operation, and the
// second one waits, then works on the first one's result. A file renamed over while this
// waited is locked anew, so that the lock is always on the file the name holds.
class FileLock {
 public:
  FileLock() = default;
  ~FileLock() { release(); }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Locks the regular file at path (links followed). With create, a name that holds no
  // file is locked through a lock file of its own beside it (".NAME.zevan-lock"), so that
  // nothing shows under the name before its content is whole; the lock file goes at
  // release(), or with a stop signal, and a run that finds the name taken once it holds the
  // lock locks the file too. 0 or the host error. Where the file system has no such locks,
  // the file is used unlocked.
  int take(const std::string& path, bool create, const std::string& shown,
           const LockWaiting& waiting);
  void release();

 private:
  int lock_one(const std::string& file, bool create, const std::string& shown,
               const LockWaiting& waiting);
  int fd_ = -1;
  bool made_ = false;   // take() made the lock file
  std::string file_;    // the file locked
  int target_fd_ = -1;  // with a lock file: the file that took the name meanwhile, locked
};

// Locks an open file for the life of its descriptor: LOCK_EX, said through waiting once
// before it waits. 0 (also where the file system has no such locks) or the host error.
int lock_descriptor(int fd, const std::string& shown, const LockWaiting& waiting);

}  // namespace rt
