#pragma once
// What a run leaves behind when a signal ends it: nothing of its own making. The files
// and folders registered here are the run's temporaries (an output's new content not yet
// in place, the run's private folder and the work files in it); a stop signal removes
// them, says so on the error output and ends the process with status 128 + the signal.
// The outputs themselves are never touched by it: those the step had not put in place
// keep their old content, and the message names those it had (a signal held while they
// were put in place is taken after); the listings and traces, written as the run goes,
// stop where it stopped.
#include <optional>
#include <string>

namespace rt {

void remember_temporary(const std::string& path);
void forget_temporary(const std::string& path);
// A folder goes after the files; it is removed only when they leave it empty.
void remember_folder(const std::string& path);
void forget_folder(const std::string& path);

// The outputs put in place while a PlacingOutputs lives, named by a stop signal's message.
void note_replaced(const std::string& shown);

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

// While one lives, the stop signals wait and the outputs put in place are noted: a signal
// held meanwhile is taken when it ends, and its message names them. Then they are forgotten.
class PlacingOutputs {
 public:
  PlacingOutputs() { held_.emplace(); }
  ~PlacingOutputs();
  PlacingOutputs(const PlacingOutputs&) = delete;
  PlacingOutputs& operator=(const PlacingOutputs&) = delete;

 private:
  std::optional<StopSignalsHeld> held_;
};

}  // namespace rt
