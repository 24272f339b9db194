/*
 * Runs a command line as a child /bin/sh, blocks until it ends and reduces its end to one number;
 * apart from that, copies argv into strings.
 */
#include "runtime/shell.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>

extern char** environ;

namespace rt {

ShellOutcome run_shell(std::string_view command) {
  ShellOutcome out;
  // A string_view need not end in a zero byte, and argv needs writable, terminated text.
  std::string text(command);
  char sh[] = "sh";
  char dash_c[] = "-c";
  char* argv[] = {sh, dash_c, text.data(), nullptr};
  pid_t pid = 0;
  // The run ignores the file-size and broken-pipe signals; the command gets the usual ones.
  posix_spawnattr_t attr;
  ::posix_spawnattr_init(&attr);
  // Ignored signals stay ignored across exec unless reset.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGXFSZ);
  sigaddset(&defaults, SIGPIPE);
  ::posix_spawnattr_setsigdefault(&attr, &defaults);
  ::posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
  int e = ::posix_spawn(&pid, "/bin/sh", nullptr, &attr, argv, environ);
  ::posix_spawnattr_destroy(&attr);
  // posix_spawn returns its error number instead of setting errno.
  if (e != 0) {
    out.error = e;
    return out;
  }
  out.started = true;
  int status = 0;
  // A signal handler can interrupt the wait, which then starts again.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      out.error = errno;
      return out;
    }
  }
  // exit 3 gives 3; death by SIGKILL (9) gives 137.
  if (WIFEXITED(status))
    out.exit_status = WEXITSTATUS(status);
  else if (WIFSIGNALED(status))
    out.exit_status = 128 + WTERMSIG(status);
  return out;
}

std::vector<std::string> command_arguments(int argc, const char* const* argv) {
  std::vector<std::string> args;
  // A null entry becomes an empty string, so later arguments keep their positions.
  for (int i = 1; i < argc && argv != nullptr; ++i) args.emplace_back(argv[i] ? argv[i] : "");
  return args;
}

}  // namespace rt
