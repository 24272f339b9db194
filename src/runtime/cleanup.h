#pragma once
// What a run leaves behind when a signal ends it: nothing of its own making. The files
// and folders registered here are the run's temporaries (an output's new content not yet
// in place, the run's private folder and the work files in it); a stop signal removes
// them, writes what the listings, the trace, the run log and the console still held,
// says so on the error output and ends the process with status 128 + the signal.
// The outputs themselves are never touched by it: the message names those the step had
// already put in place and those that keep their old content (a signal held while they
// were put in place is taken after).
//
// What a run killed outright (SIGKILL) leaves is cleared by a later run: its temporaries
// and its private folder carry names of their own and a lock held for as long as the run
// lives, so that a later run removes only those of a dead run.
#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace rt {

void remember_temporary(const std::string& path);
void forget_temporary(const std::string& path);
// At the end of a run that ends by itself, however it ends (an allocation that failed in
// the middle of making a new content included): the temporaries still remembered go, as
// a stop signal would take them.
void remove_own_temporaries();
// A folder goes after the files; it is removed only when they leave it empty.
void remember_folder(const std::string& path);
void forget_folder(const std::string& path);

// The outputs, named by a stop signal's message until the process ends: one begun (its new
// content under way; existed: the name held a file) keeps its old content until
// note_replaced, or note_dropped when its new content is given up.
void note_output_begun(const std::string& shown, bool existed);
void note_replaced(const std::string& shown);
void note_dropped(const std::string& shown);

// Text on its way to a listing, the trace, the run log or the console, held in a block of
// its own until the block is full or flushed; a stop signal's handler writes what it holds.
class HeldText {
 public:
  explicit HeldText(std::size_t block);
  ~HeldText();
  HeldText(const HeldText&) = delete;
  HeldText& operator=(const HeldText&) = delete;

  // The file the text goes to: positional, written at its offsets (pwrite), else in order
  // (the console, a pipe). fd may be < 0 while the file is not open yet.
  void attach(int fd, bool positional);
  void set_fd(int fd);
  // Appends n bytes meant for offset at (positional files); a block that does not follow
  // the bytes held, or does not fit, first sends them. 0 or the host error.
  int append(off_t at, const char* p, std::size_t n);
  // The file (a regular one) is to end at `at` from the next text sent on: a listing written
  // again from its start keeps what it held until the new text reaches it, which the file
  // takes at once, its end cut with the stop signals waiting (a stop leaves the old text or
  // the new, never a file emptied). A flush with nothing held cuts it all the same.
  void cut_at(off_t at);
  int flush();
  // Nothing to send: no text held and no cut waiting.
  bool idle() const { return size_.load() == 0 && cut_.load() < 0; }
  // Only async-signal-safe calls: the handler's write of what is held.
  void write_held() noexcept;

 private:
  int write_out(const char* p, std::size_t n, off_t at, bool track);
  // Makes the cut waiting on fd, with the stop signals held by the caller: 0 or the host
  // error. Async-signal-safe.
  int make_cut(int fd) noexcept;
  std::unique_ptr<char[]> data_;
  std::size_t block_;
  std::atomic<char> kind_{'T'};  // of the file: 'R' regular, 'F' a pipe or FIFO, 'T' other
  std::atomic<int> fd_{-1};
  std::atomic<bool> positional_{false};
  std::atomic<off_t> at_{0};          // offset of data_[0]
  std::atomic<std::size_t> size_{0};  // bytes held, all complete
  std::atomic<std::size_t> done_{0};  // of them, already written
  std::atomic<off_t> cut_{-1};        // where the file is to end before the text goes, or -1
};

// Makes a temporary file from pattern (ending in XXXXXX), open read-write: a descriptor,
// and in lock_fd a second one that keeps the file locked while it is open. -1 with errno.
int make_held_file(std::string& pattern, int& lock_fd);
// Makes the run's own folder from pattern (ending in XXXXXX), locked until
// release_held_folder, which lets the lock go and removes the mark and the folder where
// the caller's removal left them (the folder's other files are the caller's to remove).
bool make_held_folder(std::string& pattern);
void release_held_folder(const std::string& path);
// Removes what a dead run of this program left in the folder dir ("" the current one):
// the new contents of outputs, the locks of new libraries, the private folders. Each folder
// is looked at once per run; what a live run holds is never touched.
void clear_dead_leftovers(const std::string& dir);
// The folder for a new content that cannot sit beside its file: $TMPDIR, else /tmp.
std::string temporary_folder();
// Patterns for make_held_file: a new content beside the file base in dir, or in
// temporary_folder(); both carry this process's number.
std::string temporary_beside(const std::string& dir, const std::string& base);
std::string temporary_elsewhere();
// The folder part of a path, with its slash ("" for a bare name).
std::string folder_of(const std::string& path);

// Installs the handler for SIGTERM, SIGINT and SIGHUP.
void remove_temporaries_on_stop_signals();

// While one lives, the stop signals wait: a file being put in place is never left half done.
class StopSignalsHeld {
 public:
  StopSignalsHeld();
  ~StopSignalsHeld();
  StopSignalsHeld(const StopSignalsHeld&) = delete;
  StopSignalsHeld& operator=(const StopSignalsHeld&) = delete;

 private:
  bool held_ = false;
  unsigned long long saved_[16];  // the signal mask before (room for a sigset_t)
};

// While one lives, the stop signals are taken again, even where a StopSignalsHeld holds
// them: for a wait on another process, during which no file is half put in place.
class StopSignalsTaken {
 public:
  StopSignalsTaken();
  ~StopSignalsTaken();
  StopSignalsTaken(const StopSignalsTaken&) = delete;
  StopSignalsTaken& operator=(const StopSignalsTaken&) = delete;

 private:
  bool taken_ = false;
  unsigned long long saved_[16];  // the signal mask before (room for a sigset_t)
};

// While one lives, the stop signals wait: a signal held meanwhile is taken when it ends,
// and its message names the outputs put in place.
class PlacingOutputs {
 public:
  PlacingOutputs() { held_.emplace(); }
  ~PlacingOutputs() = default;
  PlacingOutputs(const PlacingOutputs&) = delete;
  PlacingOutputs& operator=(const PlacingOutputs&) = delete;

 private:
  std::optional<StopSignalsHeld> held_;
};

}  // namespace rt
