#include "runtime/cleanup.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace rt {

namespace {

// Slots read by the signal handler: a path is published whole before its slot holds it,
// and freed only after its slot no longer does, so the handler never sees one half made.
constexpr int kSlots = 256;
std::atomic<char*> files[kSlots];
std::atomic<char*> folders[kSlots];
std::atomic<char*> replaced[kSlots];  // outputs put in place under a PlacingOutputs

void remember(std::atomic<char*>* slots, const std::string& path) {
  for (int i = 0; i < kSlots; ++i) {
    const char* held = slots[i].load();
    if (held != nullptr && path == held) return;  // a work file's name used again
  }
  char* copy = ::strdup(path.c_str());
  if (copy == nullptr) return;
  for (int i = 0; i < kSlots; ++i) {
    char* none = nullptr;
    if (slots[i].compare_exchange_strong(none, copy)) return;
  }
  std::free(copy);  // more at once than a run ever holds: this one is not registered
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
  for (int i = 0; i < kSlots; ++i) {
    if (char* path = files[i].load()) ::unlink(path);
  }
  for (int i = 0; i < kSlots; ++i) {
    if (char* path = folders[i].load()) ::rmdir(path);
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

void note_replaced(const std::string& shown) { remember(replaced, shown); }

PlacingOutputs::~PlacingOutputs() {
  held_.reset();  // a stop signal held till now is taken here, naming what was put in place
  StopSignalsHeld again;  // the handler never reads a name being freed
  for (int i = 0; i < kSlots; ++i) {
    if (char* held = replaced[i].load(); held != nullptr && replaced[i].compare_exchange_strong(held, nullptr)) {
      std::free(held);
    }
  }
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

}  // namespace rt
