#include "runtime/replace.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/cleanup.h"
#include "runtime/threads.h"

namespace fs = std::filesystem;

namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class ReplaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "zevan-replace-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string path(const std::string& name) const { return dir + "/" + name; }
  void put(const std::string& name, const std::string& bytes) const {
    std::ofstream(path(name), std::ios::binary) << bytes;
  }
  std::string dir;
};

// Runs body in a child process whose error output is captured; gives its wait status.
int in_child(void (*body)(), std::string& err) {
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(fds[1], STDERR_FILENO);
    ::close(fds[0]);
    body();
    ::_exit(0);
  }
  ::close(fds[1]);
  char buf[512];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
    err.append(buf, static_cast<size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

// A stop signal says which outputs were already put in place, until the process ends (not
// only while they were being placed), and names those under way, which keep their old
// content.
TEST(StopMessage, NamesTheOutputsReplacedAndKept) {
  struct Case {
    void (*body)();
    std::vector<const char*> said;  // lines of the message
    bool replaced;                  // some output is named as replaced
  };
  const char* const others =
      "les autres fichiers de resultats de l'etape gardent leur contenu precedent\n";
  const char* const all = "les fichiers de resultats de l'etape gardent leur contenu precedent\n";
  const std::vector<Case> cases = {
      {[] {
         rt::remove_temporaries_on_stop_signals();
         rt::PlacingOutputs placing;
         rt::note_replaced("res.fac");
         ::raise(SIGTERM);  // held: taken when the placing ends
       },
       {"deja remplace par son nouveau contenu: res.fac\n", others},
       true},
      {[] {
         rt::remove_temporaries_on_stop_signals();
         {
           rt::PlacingOutputs placing;
           rt::note_replaced("done.fac");
         }
         ::raise(SIGTERM);  // after the placing, in the same step
       },
       {"deja remplace par son nouveau contenu: done.fac\n", others},
       true},
      {[] {
         rt::remove_temporaries_on_stop_signals();
         rt::note_output_begun("dropped.fac", true);
         rt::note_dropped("dropped.fac");
         ::raise(SIGTERM);
       },
       {all},
       false},
      {[] {
         rt::remove_temporaries_on_stop_signals();
         rt::note_output_begun("lib.xpt", true);
         rt::note_output_begun("kept.fac", true);
         rt::note_output_begun("new.fac", false);
         rt::note_replaced("lib.xpt");
         ::raise(SIGTERM);
       },
       {"deja remplace par son nouveau contenu: lib.xpt\n",
        "garde son contenu precedent: kept.fac\n", "pas cree: new.fac\n", others},
       true},
      // Sent to the process while a helper thread runs (started here: a forked child has no
      // thread of its parent's pool): held all the same, whichever thread the system would
      // hand it to.
      {[] {
         rt::remove_temporaries_on_stop_signals();
         rt::set_thread_count(3);
         rt::Beside beside;
         beside.start([] {});
         beside.wait();
         rt::PlacingOutputs placing;
         ::kill(::getpid(), SIGTERM);
         ::usleep(100000);
         rt::note_replaced("second.fac");
       },
       {"deja remplace par son nouveau contenu: second.fac\n", others},
       true},
  };
  for (const Case& c : cases) {
    std::string err;
    int status = in_child(c.body, err);
    ASSERT_TRUE(WIFEXITED(status)) << err;
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
    EXPECT_NE(err.find("execution interrompue par le signal 15\n"), std::string::npos) << err;
    EXPECT_EQ(err.find("deja remplace") != std::string::npos, c.replaced) << err;
    for (const char* line : c.said) EXPECT_NE(err.find(line), std::string::npos) << err;
    EXPECT_NE(err.find("au fil de l'execution"), std::string::npos) << err;
  }
}

// What a listing holds when a stop signal comes is written before the process ends, at its
// place in the file; a block that is full, or flushed, is in the file at once.
TEST_F(ReplaceTest, HeldTextReachesItsFileOnAStop) {
  static std::string file;
  file = path("held.lis");
  std::string err;
  int status = in_child(
      [] {
        rt::remove_temporaries_on_stop_signals();
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        static rt::HeldText text(8);
        text.attach(fd, true);
        text.append(0, "ab\n", 3);
        text.flush();
        text.append(3, "cdef\n", 5);
        text.append(8, "gh\n", 3);  // the block is full: it goes when more comes
        text.append(11, "ij", 2);   // held
        ::raise(SIGTERM);
      },
      err);
  ASSERT_TRUE(WIFEXITED(status)) << err;
  EXPECT_EQ(slurp(file), "ab\ncdef\ngh\nij");
}

// A later run removes what a dead run left (its temporaries, a new library's lock file, its
// folder), never what a live run holds, nor a file or folder that only looks like them.
TEST_F(ReplaceTest, DeadRunsLeftoversGo) {
  static std::string at;
  at = dir + "/";
  // The folder is the run's $TMPDIR too, where new contents of outputs may be made.
  const char* was = std::getenv("TMPDIR");
  const std::string tmpdir_before = was != nullptr ? was : "";
  ::setenv("TMPDIR", dir.c_str(), 1);
  // A dead run: its files made and locked, then the process gone without a word.
  pid_t pid = ::fork();
  if (pid == 0) {
    std::string temp = rt::temporary_beside(at, "out.fac");
    std::string folder = at + "zevan-XXXXXX";
    std::string tmp = rt::temporary_elsewhere();
    int lock_fd = -1;
    rt::make_held_file(temp, lock_fd);
    rt::make_held_file(tmp, lock_fd);
    rt::make_held_folder(folder);
    std::ofstream(folder + "/TRAV16.AAA") << "work";
    std::ofstream(at + "lib.xpt") << "library";
    std::ofstream(at + ".lib.xpt.zevan-lock") << "";
    // Killed while it made its folder: before its mark, and while the mark took its line.
    fs::create_directory(at + "zevan-Em9ty0");
    fs::create_directory(at + "zevan-Half00");
    std::ofstream(at + "zevan-Half00/.zevan-run-new") << "zevan ru";
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // This run's own, held.
  std::string mine = rt::temporary_beside(at, "mine.fac");
  std::string my_folder = at + "zevan-XXXXXX";
  int lock_fd = -1;
  const int fd = rt::make_held_file(mine, lock_fd);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(rt::make_held_folder(my_folder));
  std::ifstream mark(my_folder + "/.zevan-run");
  std::string line;
  EXPECT_TRUE(std::getline(mark, line) && line.starts_with("zevan run "));
  EXPECT_FALSE(fs::exists(my_folder + "/.zevan-run-new"));
  // Another run making its folder now: its mark under way is locked, and stays.
  fs::create_directory(path("zevan-Live00"));
  const int making = ::open(path("zevan-Live00/.zevan-run-new").c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(making, 0);
  ASSERT_EQ(::flock(making, LOCK_EX), 0);
  // The user's own, named alike.
  put(".out.fac.backup", "user");
  put("zevan-master", "user");
  fs::create_directory(path("zevan-abcdef"));
  put("zevan-abcdef/notes.txt", "user");
  rt::clear_dead_leftovers(at);
  if (was != nullptr)
    ::setenv("TMPDIR", tmpdir_before.c_str(), 1);
  else
    ::unsetenv("TMPDIR");
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir)) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  std::vector<std::string> want = {fs::path(mine).filename().string(),
                                   ".out.fac.backup",
                                   fs::path(my_folder).filename().string(),
                                   "zevan-abcdef",
                                   "zevan-master",
                                   "zevan-Live00",
                                   "lib.xpt"};
  std::sort(want.begin(), want.end());
  EXPECT_EQ(left, want);
  EXPECT_TRUE(fs::exists(path("zevan-abcdef/notes.txt")));
  EXPECT_TRUE(fs::exists(path("zevan-Live00/.zevan-run-new")));
  ::close(making);
  ::close(fd);
  ::close(lock_fd);
  fs::remove_all(my_folder);
  rt::release_held_folder(my_folder);
  rt::forget_folder(my_folder);
  rt::forget_temporary(mine);
}

// A run that ends by itself with a new content never settled (an allocation failed between
// its making and its end) leaves nothing of it: its own temporaries go at its end.
TEST_F(ReplaceTest, OwnTemporariesGoAtTheRunsEnd) {
  rt::Replacement r;
  int fd = -1;
  ASSERT_EQ(rt::begin_replacement(path("new.fac"), false, r, fd), 0);
  ASSERT_EQ(::write(fd, "x\n", 2), 2);
  ::close(fd);
  ASSERT_TRUE(fs::exists(r.temp));
  rt::remove_own_temporaries();
  EXPECT_FALSE(fs::exists(r.temp));
  EXPECT_FALSE(fs::exists(path("new.fac")));
  EXPECT_TRUE(fs::is_empty(dir));
  r.temp.clear();
  rt::drop_replacement(r, false);
}

// A second writer waits for the lock, is said to wait once, and then holds the file that
// the first one put in place, not the one it replaced.
TEST_F(ReplaceTest, LockWaitsAndFollowsTheFileThatReplacedTheLockedOne) {
  put("lib.xpt", "first");
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const std::string lib = path("lib.xpt");
  pid_t pid = ::fork();
  if (pid == 0) {
    rt::FileLock lock;
    if (lock.take(lib, false, lib, nullptr) != 0) ::_exit(1);
    [[maybe_unused]] ssize_t said = ::write(ready[1], "x", 1);
    ::usleep(300000);
    std::ofstream(lib + ".new") << "second";
    ::rename((lib + ".new").c_str(), lib.c_str());
    ::_exit(0);
  }
  char c;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  int waits = 0;
  rt::FileLock lock;
  ASSERT_EQ(lock.take(lib, false, "lib.xpt",
                      [&](const std::string& shown) {
                        EXPECT_EQ(shown, "lib.xpt");
                        ++waits;
                      }),
            0);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(waits, 1);
  EXPECT_EQ(slurp(lib), "second");
  ::close(ready[0]);
  ::close(ready[1]);
}

// A lock on a name that holds no file shows nothing under the name: it is held on a lock
// file beside it, which goes with the lock. A file there before is locked itself, and stays.
TEST_F(ReplaceTest, LockOnANewNameShowsNothingUnderIt) {
  {
    rt::FileLock lock;
    ASSERT_EQ(lock.take(path("new.xpt"), true, "new.xpt", nullptr), 0);
    EXPECT_FALSE(fs::exists(path("new.xpt")));
    EXPECT_TRUE(fs::exists(path(".new.xpt.zevan-lock")));
  }
  EXPECT_FALSE(fs::exists(path(".new.xpt.zevan-lock")));
  put("kept.xpt", "");  // there before: it stays
  {
    rt::FileLock lock;
    ASSERT_EQ(lock.take(path("kept.xpt"), true, "kept.xpt", nullptr), 0);
  }
  EXPECT_TRUE(fs::exists(path("kept.xpt")));
  EXPECT_FALSE(fs::exists(path(".kept.xpt.zevan-lock")));
}

// A replaced file keeps its extended attributes; an in-place copy leaves the file's own.
TEST_F(ReplaceTest, NewContentKeepsExtendedAttributes) {
  for (bool linked : {false, true}) {
    put("f.txt", "old\n");
    if (::setxattr(path("f.txt").c_str(), "user.zevan", "garde", 5, 0) != 0) {
      GTEST_SKIP() << "no user extended attributes here";
    }
    if (linked) fs::create_hard_link(path("f.txt"), path("g.txt"));
    rt::Replacement r;
    int fd = -1;
    ASSERT_EQ(rt::begin_replacement(path("f.txt"), false, r, fd), 0);
    EXPECT_EQ(r.copy_back, linked);
    ASSERT_EQ(::write(fd, "new\n", 4), 4);
    ::close(fd);
    std::vector<std::string> notes;
    ASSERT_EQ(rt::put_in_place(r, notes), 0);
    EXPECT_TRUE(notes.empty());
    EXPECT_EQ(slurp(path("f.txt")), "new\n");
    char value[16] = {};
    EXPECT_EQ(::getxattr(path("f.txt").c_str(), "user.zevan", value, sizeof value), 5);
    EXPECT_STREQ(value, "garde");
    fs::remove(path("g.txt"));
    fs::remove(path("f.txt"));
    EXPECT_TRUE(fs::is_empty(dir));
  }
}

// New content gets no file capability from the file it replaces, as it gets no set-id bit.
TEST_F(ReplaceTest, NewContentGetsNoFileCapability) {
  put("f.fac", "old\n");
  // A version 2 capability set, little-endian words: CAP_NET_BIND_SERVICE, effective.
  const unsigned char cap[20] = {1, 0, 0, 2, 0, 4};
  if (::setxattr(path("f.fac").c_str(), "security.capability", cap, sizeof cap, 0) != 0) {
    GTEST_SKIP() << "file capabilities cannot be set here";
  }
  rt::Replacement r;
  int fd = -1;
  ASSERT_EQ(rt::begin_replacement(path("f.fac"), false, r, fd), 0);
  ASSERT_FALSE(r.copy_back);
  ASSERT_EQ(::write(fd, "new\n", 4), 4);
  ::close(fd);
  std::vector<std::string> notes;
  ASSERT_EQ(rt::put_in_place(r, notes), 0);
  EXPECT_EQ(slurp(path("f.fac")), "new\n");
  EXPECT_LT(::getxattr(path("f.fac").c_str(), "security.capability", nullptr, 0), 0);
}

// An in-place copy where the file system takes no room ahead itself (fallocate refused, as
// on some network file systems): it still replaces a file of several blocks, and a disk
// that fills while the room is taken leaves the old content whole, at its old length.
TEST_F(ReplaceTest, InPlaceCopyWhereTheFileSystemReservesNothing) {
  static std::string file, link;
  file = path("f.out");
  link = path("f.link");
  std::string err;
  const int status = in_child(
      [] {
        const std::string old_content(20000, 'o'), new_content(30000, 'n');
        auto replace = [&](rlim_t limit) {
          std::ofstream(file, std::ios::binary | std::ios::trunc) << old_content;
          rt::Replacement r;
          int fd = -1;
          if (rt::begin_replacement(file, false, r, fd) != 0 || !r.copy_back) ::_exit(10);
          if (::write(fd, new_content.data(), new_content.size()) != 30000) ::_exit(11);
          ::close(fd);
          struct rlimit was;
          ::getrlimit(RLIMIT_FSIZE, &was);
          struct rlimit lim = was;
          lim.rlim_cur = limit;
          ::setrlimit(RLIMIT_FSIZE, &lim);
          std::vector<std::string> notes;
          const int e = rt::put_in_place(r, notes);
          ::setrlimit(RLIMIT_FSIZE, &was);
          rt::drop_replacement(r, false);
          return e;
        };
        ::signal(SIGXFSZ, SIG_IGN);
        struct sock_filter filter[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_fallocate, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW)};
        struct sock_fprog program = {4, filter};
        if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
            ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
          ::_exit(2);  // no way to refuse fallocate here
        }
        std::ofstream(file) << "";
        fs::create_hard_link(file, link);  // copied over in place
        if (replace(RLIM_INFINITY) != 0) ::_exit(20);
        if (slurp(link) != new_content) ::_exit(21);
        if (replace(25000) == 0) ::_exit(30);
        if (slurp(link) != old_content) ::_exit(31);
      },
      err);
  ASSERT_TRUE(WIFEXITED(status)) << err;
  if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "fallocate cannot be refused here";
  EXPECT_EQ(WEXITSTATUS(status), 0)
      << "20: not replaced; 21: wrong content; 31: old content spoilt";
  fs::remove(link);
  fs::remove(file);
  EXPECT_TRUE(fs::is_empty(dir));
}

// A file system that does not write a file to the disk on request (fsync gives EINVAL or
// ENOTSUP) still takes the output; a write that failed (EIO) refuses it, the old content
// kept.
TEST_F(ReplaceTest, FsyncUnsupportedIsNoErrorButAFailedWriteIs) {
  static std::string file;
  static int refused;
  file = path("s.out");
  for (int e : {EINVAL, ENOTSUP, EIO}) {
    refused = e;
    std::string err;
    const int status = in_child(
        [] {
          std::ofstream(file) << "old";
          rt::Replacement r;
          int fd = -1;
          if (rt::begin_replacement(file, false, r, fd) != 0) ::_exit(10);
          if (::write(fd, "new", 3) != 3) ::_exit(11);
          ::close(fd);
          struct sock_filter filter[] = {
              BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
              BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_fsync, 0, 1),
              BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | static_cast<unsigned>(refused)),
              BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW)};
          struct sock_fprog program = {4, filter};
          if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
              ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
            ::_exit(2);  // no way to refuse fsync here
          }
          std::vector<std::string> notes;
          const int got = rt::put_in_place(r, notes);
          rt::drop_replacement(r, false);
          const bool unsupported = refused != EIO;
          if (got != (unsupported ? 0 : EIO)) ::_exit(20);
          if (slurp(file) != (unsupported ? "new" : "old")) ::_exit(21);
        },
        err);
    ASSERT_TRUE(WIFEXITED(status)) << err;
    if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "fsync cannot be refused here";
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "fsync refused with " << e << "; 20: wrong outcome, 21: wrong content";
  }
  fs::remove(file);
  EXPECT_TRUE(fs::is_empty(dir));
}

}  // namespace
