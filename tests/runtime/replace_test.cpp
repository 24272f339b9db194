#include "runtime/replace.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/cleanup.h"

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
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) err.append(buf, static_cast<size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

// A stop signal says which outputs were already put in place: those of the placing under
// way when it came (held until it ended), not those of an earlier one.
TEST(StopMessage, NamesTheOutputsAlreadyReplaced) {
  struct Case {
    void (*body)();
    const char* named;   // "" when no output is named
    const char* others;  // the line on the outputs that kept their content
  };
  const Case cases[] = {
      {[] {
         rt::remove_temporaries_on_stop_signals();
         rt::PlacingOutputs placing;
         rt::note_replaced("res.fac");
         ::raise(SIGTERM);  // held: taken when the placing ends
       },
       "deja remplace par son nouveau contenu: res.fac\n",
       "les autres fichiers de resultats de l'etape gardent leur contenu precedent\n"},
      {[] {
         rt::remove_temporaries_on_stop_signals();
         { rt::PlacingOutputs placing; rt::note_replaced("old.fac"); }
         ::raise(SIGTERM);
       },
       "", "les fichiers de resultats de l'etape gardent leur contenu precedent\n"},
  };
  for (const Case& c : cases) {
    std::string err;
    int status = in_child(c.body, err);
    ASSERT_TRUE(WIFEXITED(status)) << err;
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
    EXPECT_NE(err.find("execution interrompue par le signal 15\n"), std::string::npos) << err;
    EXPECT_EQ(err.find("deja remplace") != std::string::npos, *c.named != '\0') << err;
    if (*c.named != '\0') {
      EXPECT_NE(err.find(c.named), std::string::npos) << err;
    }
    EXPECT_NE(err.find(c.others), std::string::npos) << err;
    EXPECT_NE(err.find("au fil de l'execution"), std::string::npos) << err;
  }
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
  ASSERT_EQ(lock.take(lib, false, "lib.xpt", [&](const std::string& shown) {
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

// A lock that made its file removes it again when nothing filled it.
TEST_F(ReplaceTest, LockMadeFileGoesWhenLeftEmpty) {
  {
    rt::FileLock lock;
    ASSERT_EQ(lock.take(path("new.xpt"), true, "new.xpt", nullptr), 0);
    EXPECT_TRUE(fs::exists(path("new.xpt")));
  }
  EXPECT_FALSE(fs::exists(path("new.xpt")));
  put("kept.xpt", "");  // there before: it stays
  {
    rt::FileLock lock;
    ASSERT_EQ(lock.take(path("kept.xpt"), true, "kept.xpt", nullptr), 0);
  }
  EXPECT_TRUE(fs::exists(path("kept.xpt")));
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

}  // namespace
