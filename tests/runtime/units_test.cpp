#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "runtime/cleanup.h"
#include "runtime/record.h"
#include "runtime/units.h"
#include "../support/pipe_turns.h"

namespace fs = std::filesystem;
using rt::Action;
using rt::Form;
using rt::OpenSpec;
using rt::Status;

namespace {

class UnitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "zevan-units-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override {
    units.close_all();
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(dir);
  }

  std::string path(const std::string& name) const { return (fs::path(dir) / name).string(); }

  void put(const std::string& name, const std::string& bytes) const {
    std::ofstream(path(name), std::ios::binary) << bytes;
  }
  std::string get(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  static OpenSpec spec(const std::string& file, Status st, Form form = Form::Formatted,
                       Action act = Action::ReadWrite, int recl = 0) {
    OpenSpec s;
    s.file = file;
    s.status = st;
    s.form = form;
    s.action = act;
    s.recl = recl;
    return s;
  }

  // Reads every remaining line of a unit.
  std::vector<std::string> lines(int unit) {
    std::vector<std::string> out;
    std::string rec;
    while (units.read_line(unit, rec) == 0) out.push_back(rec);
    return out;
  }

  std::string dir;
  std::ostringstream console;
  std::istringstream keyboard{"oui\r\n\nfin"};
  rt::UnitTable units{console, keyboard};
};

using Lines = std::vector<std::string>;

TEST_F(UnitsTest, TextLinesRoundTripAndEndOfFileStays) {
  put("in.txt", "first\r\n\nlast without end");
  ASSERT_EQ(units.open(11, spec(path("in.txt"), Status::Old, Form::Formatted, Action::Read)), 0);
  EXPECT_EQ(lines(11), (Lines{"first", "", "last without end"}));
  std::string rec = "stale";
  EXPECT_EQ(units.read_line(11, rec), rt::IOSTAT_END);
  EXPECT_EQ(rec, "");

  ASSERT_EQ(units.open(21, spec(path("out.txt"), Status::New)), 0);
  for (const char* l : {"a", "", "  c  "}) ASSERT_EQ(units.write_line(21, l), 0);
  ASSERT_EQ(units.close(21), 0);
  EXPECT_EQ(get("out.txt"), "a\n\n  c  \n");
}

// A line ends at LF, CRLF or a lone CR, as files from other systems, or pasted together,
// have them; a backspace goes back over any of them.
TEST_F(UnitsTest, LoneCrEndsALineAsLfAndCrlfDo) {
  put("mixed.txt", "one\rtwo\r\nthree\n\rfive\r\rseven");
  ASSERT_EQ(units.open(11, spec(path("mixed.txt"), Status::Old, Form::Formatted, Action::Read)), 0);
  EXPECT_EQ(lines(11), (Lines{"one", "two", "three", "", "five", "", "seven"}));
  for (int i = 0; i < 4; ++i) ASSERT_EQ(units.backspace(11), 0);  // the end, seven, "", five
  std::string rec;
  ASSERT_EQ(units.read_line(11, rec), 0);
  EXPECT_EQ(rec, "five");
  ASSERT_EQ(units.rewind(11), 0);
  ASSERT_EQ(units.read_line(11, rec), 0);
  ASSERT_EQ(units.read_line(11, rec), 0);
  ASSERT_EQ(units.backspace(11), 0);
  ASSERT_EQ(units.read_line(11, rec), 0);
  EXPECT_EQ(rec, "two");
}

// Mixed reading and writing on one unit behaves as sequential files do: a write ends the
// file after the record it writes.
TEST_F(UnitsTest, WriteAfterReadOrRewindEndsTheFileThere) {
  put("f.txt", "1\n2\n3\n");
  ASSERT_EQ(units.open(45, spec(path("f.txt"), Status::Unknown)), 0);
  std::string rec;
  ASSERT_EQ(units.read_line(45, rec), 0);
  ASSERT_EQ(units.write_line(45, "X"), 0);
  EXPECT_EQ(units.read_line(45, rec), rt::IOSTAT_END);
  ASSERT_EQ(units.rewind(45), 0);
  EXPECT_EQ(lines(45), (Lines{"1", "X"}));

  // The in-line block pattern: a marker record, rewind, the block over it, rewind, read.
  ASSERT_EQ(units.rewind(45), 0);
  ASSERT_EQ(units.write_line(45, ";;"), 0);
  ASSERT_EQ(units.rewind(45), 0);
  ASSERT_EQ(units.write_line(45, "card one"), 0);
  ASSERT_EQ(units.rewind(45), 0);
  EXPECT_EQ(lines(45), (Lines{"card one"}));
  ASSERT_EQ(units.close(45), 0);
  EXPECT_EQ(get("f.txt"), "card one\n");
}

// A listing written again from its start (a step that starts again with more memory) keeps
// what it held until the new text reaches the file: a process killed outright meanwhile
// leaves the old text whole, a stop signal the new text alone, a close the new text.
TEST_F(UnitsTest, AListingWrittenAgainIsOldOrNewNeverEmptied) {
  const std::string file = path("l.lis");
  std::string old_text;
  for (int k = 0; k < 30; ++k) old_text += " premier passage, ligne " + std::to_string(k) + "\n";
  enum class End { Killed, Stopped, Closed };
  for (const End end : {End::Killed, End::Stopped, End::Closed}) {
    for (const bool reopened : {true, false}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(end)) + (reopened ? " reopened" : " rewound"));
      put("l.lis", "");
      const pid_t pid = ::fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        std::freopen("/dev/null", "w", stderr);  // the stop's message
        rt::remove_temporaries_on_stop_signals();
        std::ostringstream out;
        std::istringstream in;
        rt::UnitTable u(out, in);
        OpenSpec s = spec(file, Status::Replace);
        s.listing = true;
        if (u.open(46, s) != 0 || u.write_lines(46, old_text, 30) != 0) ::_exit(2);
        if (reopened) {
          s.status = Status::Unknown;
          if (u.close(46) != 0 || u.open(46, s) != 0) ::_exit(2);
        } else if (u.rewind(46) != 0) {
          ::_exit(2);
        }
        if (u.write_line(46, " second passage") != 0) ::_exit(2);
        if (end == End::Stopped) ::raise(SIGTERM);
        if (end == End::Closed && u.close(46) != 0) ::_exit(2);
        ::_exit(0);  // nothing held is written: as a process killed outright
      }
      int status = 0;
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), end == End::Stopped ? 128 + SIGTERM : 0);
      EXPECT_EQ(get("l.lis"), end == End::Killed ? old_text : " second passage\n");
    }
  }
  // Written again with nothing: the old text goes all the same.
  OpenSpec s = spec(file, Status::Replace);
  s.listing = true;
  ASSERT_EQ(units.open(46, s), 0);
  ASSERT_EQ(units.write_lines(46, old_text, 30), 0);
  ASSERT_EQ(units.rewind(46), 0);
  ASSERT_EQ(units.write_lines(46, "", 0), 0);
  ASSERT_EQ(units.close(46), 0);
  EXPECT_EQ(get("l.lis"), "");
}

TEST_F(UnitsTest, BackspaceSteppingOverRecords) {
  put("b.txt", "one\ntwo\nthree");
  ASSERT_EQ(units.open(11, spec(path("b.txt"), Status::Old)), 0);
  std::string rec;
  EXPECT_EQ(units.backspace(11), 0);  // at the start: nothing happens
  ASSERT_EQ(units.read_line(11, rec), 0);
  ASSERT_EQ(units.read_line(11, rec), 0);
  ASSERT_EQ(units.backspace(11), 0);
  ASSERT_EQ(units.read_line(11, rec), 0);
  EXPECT_EQ(rec, "two");
  ASSERT_EQ(units.read_line(11, rec), 0);  // the last line has no end of line
  ASSERT_EQ(units.backspace(11), 0);
  ASSERT_EQ(units.read_line(11, rec), 0);
  EXPECT_EQ(rec, "three");
  // After the end of file, a backspace steps back over the end only.
  ASSERT_EQ(units.read_line(11, rec), rt::IOSTAT_END);
  ASSERT_EQ(units.backspace(11), 0);
  EXPECT_EQ(units.read_line(11, rec), rt::IOSTAT_END);
  ASSERT_EQ(units.backspace(11), 0);
  ASSERT_EQ(units.backspace(11), 0);
  ASSERT_EQ(units.read_line(11, rec), 0);
  EXPECT_EQ(rec, "three");
}

TEST_F(UnitsTest, OpenStatuses) {
  put("old.txt", "kept\n");
  struct Case {
    const char* file;
    Status status;
    int want;
    const char* content_after;  // nullptr: the file must not exist after open and close
  } cases[] = {
      {"missing.txt", Status::Old, rt::IOSTAT_NOT_FOUND, nullptr},
      {"old.txt", Status::New, rt::IOSTAT_EXISTS, "kept\n"},
      {"OLD.TXT", Status::New, rt::IOSTAT_EXISTS, "kept\n"},
      {"old.txt", Status::Old, 0, "kept\n"},
      {"old.txt", Status::Unknown, 0, "kept\n"},
      {"fresh.txt", Status::Unknown, 0, ""},
      {"fresh2.txt", Status::New, 0, ""},
      {"old.txt", Status::Replace, 0, ""},
      {"scratch.tmp", Status::Scratch, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + std::to_string(static_cast<int>(c.status)));
    EXPECT_EQ(units.open(12, spec(path(c.file), c.status)), c.want);
    EXPECT_EQ(units.opened(12), c.want == 0);
    EXPECT_EQ(units.close(12), 0);
    if (c.content_after == nullptr) {
      EXPECT_FALSE(rt::file_exists(path(c.file)));
    } else {
      EXPECT_EQ(get(fs::path(rt::resolve_existing(path(c.file))).filename()), c.content_after);
    }
  }
}

TEST_F(UnitsTest, AnonymousScratchAndDeletingClose) {
  ASSERT_EQ(units.open(16, spec("", Status::Scratch, Form::Unformatted)), 0);
  ASSERT_EQ(units.write_record(16, rt::RecordBuilder().add_int(16).bytes()), 0);
  ASSERT_EQ(units.rewind(16), 0);
  std::vector<std::byte> rec;
  ASSERT_EQ(units.read_record(16, rec), 0);
  EXPECT_EQ(rec.size(), 4u);
  EXPECT_FALSE(rt::file_exists(units.name(16)));  // never visible in a directory
  EXPECT_EQ(units.close(16), 0);

  put("w.tmp", "x\n");
  ASSERT_EQ(units.open(17, spec(path("w.tmp"), Status::Unknown)), 0);
  EXPECT_EQ(units.close(17, /*delete_file=*/true), 0);
  EXPECT_FALSE(fs::exists(path("w.tmp")));
  EXPECT_EQ(units.close(17), 0);  // closing an unconnected unit is harmless
}

// A work file goes at its close only when this table made it and the name still holds it:
// a file that was there before, a link and what it points to stay.
TEST_F(UnitsTest, DiscardRemovesOnlyWhatTheRunMade) {
  put("notes.txt", "mine\n");
  fs::create_symlink(path("notes.txt"), path("link.txt"));
  struct Case {
    std::string name;
    bool removed;
  };
  for (const Case& c :
       {Case{"made.tmp", true}, Case{"notes.txt", false}, Case{"link.txt", false}}) {
    ASSERT_EQ(units.open(16, spec(path(c.name), Status::Unknown, Form::Unformatted)), 0);
    EXPECT_EQ(units.discard(16), 0);
    EXPECT_EQ(fs::exists(fs::symlink_status(path(c.name))), !c.removed) << c.name;
  }
  EXPECT_EQ(get("notes.txt"), "mine\n");
  // A named scratch file (status scratch) follows the same rule.
  ASSERT_EQ(units.open(17, spec(path("notes.txt"), Status::Scratch)), 0);
  EXPECT_EQ(units.close(17), 0);
  EXPECT_TRUE(fs::exists(path("notes.txt")));
}

// A staged output takes its name only when settled complete; otherwise the old content
// stays, or an empty file stands where there was none.
TEST_F(UnitsTest, StagedOutputsReplaceTheFileOnlyWhenComplete) {
  for (bool complete : {true, false}) {
    put("old.txt", "old\n");
    fs::remove(path("new.txt"));
    OpenSpec a = spec(path("old.txt"), Status::Old);
    OpenSpec b = spec(path("new.txt"), Status::Unknown);
    a.staged = b.staged = true;
    ASSERT_EQ(units.open(21, a), 0);
    ASSERT_EQ(units.open(22, b), 0);
    EXPECT_EQ(lines(21), (Lines{"old"}));  // the old content reads as before
    ASSERT_EQ(units.write_line(21, "new"), 0);
    ASSERT_EQ(units.write_line(22, "row"), 0);
    EXPECT_EQ(units.close(21), 0);
    EXPECT_EQ(units.close(22), 0);
    EXPECT_EQ(get("old.txt"), "old\n");  // not replaced before the settle
    EXPECT_FALSE(fs::exists(path("new.txt")));
    EXPECT_EQ(units.settle(complete), 0);
    EXPECT_EQ(get("old.txt"), complete ? "old\nnew\n" : "old\n");
    EXPECT_TRUE(fs::exists(path("new.txt")));
    EXPECT_EQ(get("new.txt"), complete ? "row\n" : "");
    // Nothing else is left beside them.
    int files = 0;
    for (const auto& e : fs::directory_iterator(dir)) files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 2);
  }
}

// A staged output reached through a link, or whose file has a second name, keeps them: the
// link still leads to the new content, the other name shows it too, nothing is left over.
TEST_F(UnitsTest, StagedOutputsKeepLinks) {
  put("target.txt", "old\n");
  fs::create_symlink("target.txt", path("link.txt"));
  fs::create_hard_link(path("target.txt"), path("second.txt"));
  OpenSpec a = spec(path("link.txt"), Status::Old);
  a.staged = true;
  ASSERT_EQ(units.open(21, a), 0);
  ASSERT_EQ(units.write_line(21, "new"), 0);
  EXPECT_EQ(units.close(21), 0);
  EXPECT_EQ(get("target.txt"), "old\n");
  EXPECT_EQ(units.settle(true), 0);
  EXPECT_TRUE(fs::is_symlink(path("link.txt")));
  EXPECT_EQ(get("target.txt"), "new\n");
  EXPECT_EQ(get("second.txt"), "new\n");
  EXPECT_EQ(fs::hard_link_count(path("target.txt")), 2u);
  int entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++entries;
  EXPECT_EQ(entries, 3);
}

TEST_F(UnitsTest, NamesIgnoreCaseWhenTheExactNameIsMissing) {
  fs::create_directory(path("Sub"));
  put("Sub/Data.Txt", "row\n");
  EXPECT_EQ(rt::resolve_existing(path("sub/DATA.TXT")), path("Sub/Data.Txt"));
  EXPECT_EQ(rt::resolve_existing(path("Sub/Data.Txt")), path("Sub/Data.Txt"));
  EXPECT_EQ(rt::resolve_existing(path("nothing.txt")), path("nothing.txt"));
  EXPECT_TRUE(rt::file_exists(path("SUB/data.txt")));
  EXPECT_FALSE(rt::file_exists(""));

  ASSERT_EQ(units.open(11, spec(path("sub/data.txt"), Status::Old)), 0);
  EXPECT_EQ(units.name(11), path("Sub/Data.Txt"));
  EXPECT_EQ(lines(11), (Lines{"row"}));
  EXPECT_EQ(units.unit_of(path("SUB/DATA.TXT")), 11);
  EXPECT_EQ(units.unit_of(path("Sub/other.txt")), -1);
}

TEST_F(UnitsTest, AFileIsConnectedToOneUnitAtATime) {
  put("t.txt", "a\n");
  ASSERT_EQ(units.open(11, spec(path("t.txt"), Status::Old)), 0);
  EXPECT_EQ(units.open(12, spec(path("T.TXT"), Status::Old)), rt::IOSTAT_ALREADY_OPEN);
  EXPECT_EQ(units.open(12, spec(dir + "/./t.txt", Status::Unknown)), rt::IOSTAT_ALREADY_OPEN);
  EXPECT_FALSE(units.opened(12));
  EXPECT_EQ(units.unit_of(dir + "/./t.txt"), 11);

  // The same unit may be opened again on the same file, or taken over by another.
  EXPECT_EQ(units.open(11, spec(path("t.txt"), Status::Old)), 0);
  put("u.txt", "b\n");
  ASSERT_EQ(units.open(11, spec(path("u.txt"), Status::Old)), 0);
  EXPECT_EQ(units.unit_of(path("t.txt")), -1);
  EXPECT_EQ(units.open(12, spec(path("t.txt"), Status::Old)), 0);
}

TEST_F(UnitsTest, StatusesOfMisuse) {
  put("t.txt", "a\n");
  std::string rec;
  std::vector<std::byte> bytes(4);
  EXPECT_EQ(units.open(100, spec(path("t.txt"), Status::Old)), rt::IOSTAT_BAD_UNIT);
  EXPECT_EQ(units.read_line(-1, rec), rt::IOSTAT_BAD_UNIT);
  EXPECT_EQ(units.read_line(30, rec), rt::IOSTAT_NOT_OPEN);
  EXPECT_EQ(units.write_line(30, "x"), rt::IOSTAT_NOT_OPEN);
  EXPECT_FALSE(units.opened(30));
  EXPECT_EQ(units.name(30), "");
  EXPECT_EQ(units.open(13, spec(dir, Status::Old)), EISDIR);

  ASSERT_EQ(units.open(11, spec(path("t.txt"), Status::Old, Form::Formatted, Action::Read)), 0);
  EXPECT_EQ(units.write_line(11, "x"), rt::IOSTAT_READ_ONLY);
  EXPECT_EQ(units.read_record(11, bytes), rt::IOSTAT_WRONG_KIND);
  EXPECT_EQ(units.read_direct(11, 1, bytes), rt::IOSTAT_WRONG_KIND);
  EXPECT_EQ(units.direct_records(11), -1);

  ASSERT_EQ(
      units.open(21, spec(path("d.bin"), Status::Unknown, Form::Direct, Action::ReadWrite, 4)), 0);
  EXPECT_EQ(units.read_line(21, rec), rt::IOSTAT_WRONG_KIND);
  EXPECT_EQ(units.write_line(21, "x"), rt::IOSTAT_WRONG_KIND);
  EXPECT_EQ(units.backspace(21), rt::IOSTAT_WRONG_KIND);
  EXPECT_EQ(units.open(22, spec(path("e.bin"), Status::Unknown, Form::Direct)),
            rt::IOSTAT_BAD_RECORD);  // no record length
  EXPECT_EQ(get("t.txt"), "a\n");
}

TEST_F(UnitsTest, ReadWriteOnAReadOnlyFileReadsAndRefusesWrites) {
  put("ro.txt", "cards\n");
  // Opened for reading by design: the file reads, a write is refused, and the refusal stays
  // on the unit until its close reports it.
  ASSERT_EQ(units.open(45, spec(path("ro.txt"), Status::Old, Form::Formatted, Action::Read)), 0);
  EXPECT_EQ(lines(45), (Lines{"cards"}));
  EXPECT_EQ(units.write_line(45, "x"), rt::IOSTAT_READ_ONLY);
  EXPECT_EQ(units.written(45), rt::IOSTAT_READ_ONLY);
  EXPECT_EQ(units.close(45), rt::IOSTAT_READ_ONLY);
  EXPECT_EQ(get("ro.txt"), "cards\n");
  // A file that may not be written: read-write falls back to reading. Permissions do not
  // bind root, so this part only holds for other users.
  fs::permissions(path("ro.txt"), fs::perms::owner_read);
  if (::geteuid() != 0) {
    ASSERT_EQ(units.open(45, spec(path("ro.txt"), Status::Old)), 0);
    EXPECT_EQ(lines(45), (Lines{"cards"}));
    EXPECT_EQ(units.write_line(45, "x"), rt::IOSTAT_READ_ONLY);
    EXPECT_EQ(units.close(45), rt::IOSTAT_READ_ONLY);
  }
  // A file that cannot be created reports the host's error number.
  EXPECT_EQ(units.open(46, spec(path("ro.txt") + "/new.lst", Status::Unknown)), ENOTDIR);
  EXPECT_FALSE(units.opened(46));
}

// A device that takes no byte (a full disk): every write that did not reach the file is
// reported, by the unit's check and by its close, whoever runs the test.
TEST_F(UnitsTest, LostWritesAreReportedAtTheCheckAndTheClose) {
  struct stat st;
  if (::stat("/dev/full", &st) != 0 || !S_ISCHR(st.st_mode)) {
    GTEST_SKIP() << "/dev/full is not a character device here";
  }
  ASSERT_EQ(units.open(21, spec("/dev/full", Status::Unknown)), 0);
  EXPECT_EQ(units.write_line(21, "lost"), 0);  // buffered: not known yet
  EXPECT_EQ(units.written(21), ENOSPC);
  EXPECT_EQ(units.write_line(21, "lost too"), 0);
  EXPECT_EQ(units.close(21), ENOSPC);
  // Pending output only: the close finds it.
  ASSERT_EQ(units.open(22, spec("/dev/full", Status::Unknown, Form::Direct, Action::ReadWrite, 4)),
            0);
  const std::byte word[4]{};
  EXPECT_EQ(units.write_direct(22, 1, word), 0);
  EXPECT_EQ(units.close(22), ENOSPC);
  // A unit that wrote nothing closes clean.
  ASSERT_EQ(units.open(23, spec("/dev/full", Status::Unknown)), 0);
  EXPECT_EQ(units.close(23), 0);
}

// A text file without line ends is not read into memory whole: past any length a record
// can have, the read is refused, and so is such a line ended by LF, CRLF or a lone CR.
TEST_F(UnitsTest, ALineLongerThanAnyRecordIsRefused) {
  for (const char* end : {"", "\n", "\r\n", "\r"}) {
    fs::resize_file((put("sparse.dat", ""), path("sparse.dat")), rt::MAX_TEXT_RECORD + 2);
    std::ofstream(path("sparse.dat"), std::ios::binary | std::ios::app) << end << "next\n";
    ASSERT_EQ(units.open(11, spec(path("sparse.dat"), Status::Old, Form::Formatted, Action::Read)),
              0);
    std::string rec;
    EXPECT_EQ(units.read_line(11, rec), rt::IOSTAT_LONG_RECORD) << int(end[0]);
    EXPECT_TRUE(rec.empty());
    units.close(11);
  }
}

TEST_F(UnitsTest, ConsoleAndKeyboard) {
  EXPECT_TRUE(units.opened(rt::CONSOLE_UNIT));
  EXPECT_TRUE(units.opened(rt::KEYBOARD_UNIT));
  ASSERT_EQ(units.write_line(6, " listing"), 0);
  ASSERT_EQ(units.write_line(6, ""), 0);
  EXPECT_EQ(console.str(), " listing\n\n");
  EXPECT_EQ(lines(5), (Lines{"oui", "", "fin"}));
  std::string rec = "x";
  EXPECT_EQ(units.read_line(5, rec), rt::IOSTAT_END);  // no terminal: an empty answer
  EXPECT_EQ(rec, "");
  EXPECT_EQ(units.read_line(6, rec), rt::IOSTAT_WRONG_KIND);

  // A file may take the console's place; closing it brings the console back.
  ASSERT_EQ(units.open(6, spec(path("six.txt"), Status::Unknown)), 0);
  ASSERT_EQ(units.write_line(6, "to file"), 0);
  ASSERT_EQ(units.close(6), 0);
  ASSERT_EQ(units.write_line(6, "back"), 0);
  EXPECT_EQ(get("six.txt"), "to file\n");
  EXPECT_EQ(console.str(), " listing\n\nback\n");
}

// A pipe named as a file (a listing sent to /dev/stdout) is read and written in order.
TEST_F(UnitsTest, PipesNamedAsFiles) {
  int in[2], out[2];
  ASSERT_EQ(::pipe(in), 0);
  ASSERT_EQ(::pipe(out), 0);
  ASSERT_EQ(::write(in[1], "a\nb\n", 4), 4);
  ::close(in[1]);
  ASSERT_EQ(units.open(11, spec("/dev/fd/" + std::to_string(in[0]), Status::Old)), 0);
  EXPECT_EQ(lines(11), (Lines{"a", "b"}));
  ASSERT_EQ(units.open(46, spec("/dev/fd/" + std::to_string(out[1]), Status::Unknown)), 0);
  ASSERT_EQ(units.write_line(46, "listing"), 0);
  ASSERT_EQ(units.rewind(46), 0);
  ASSERT_EQ(units.write_line(46, "more"), 0);
  ASSERT_EQ(units.close(46), 0);
  ::close(out[1]);
  char buf[64] = {};
  // A write end left open by mistake must fail the test, not hang it.
  pollfd ready{out[0], POLLIN, 0};
  ASSERT_EQ(::poll(&ready, 1, 10000), 1);
  EXPECT_EQ(std::string(buf, static_cast<size_t>(::read(out[0], buf, sizeof buf))),
            "listing\nmore\n");
  ::close(in[0]);
  ::close(out[0]);
}

// A named pipe fed by another writer once: every reading after the first, a second open
// included, reads the run's copy, in any form, and never waits for a writer gone.
TEST_F(UnitsTest, InputsReadInOrderAreOpenedOnce) {
  const std::string fifo = path("t.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::thread writer([&] { std::ofstream(fifo) << "a\nb\nc\n"; });
  std::string work = path("work");
  fs::create_directory(work);
  units.set_work_folder([&] { return work; });
  ASSERT_EQ(units.open(11, spec(fifo, Status::Old, Form::Formatted, Action::Read)), 0);
  writer.join();
  std::string rec;
  ASSERT_EQ(units.read_line(11, rec), 0);
  rt::UnitTable::Place at;
  ASSERT_TRUE(units.place(11, at));
  EXPECT_EQ(lines(11), (Lines{"b", "c"}));
  ASSERT_EQ(units.read_again(11, at), 0);
  EXPECT_EQ(lines(11), (Lines{"b", "c"}));
  ASSERT_EQ(units.backspace(11), 0);  // over the end of the file
  ASSERT_EQ(units.backspace(11), 0);
  EXPECT_EQ(lines(11), (Lines{"c"}));
  ASSERT_EQ(units.rewind(11), 0);
  EXPECT_EQ(lines(11), (Lines{"a", "b", "c"}));
  // The same unit by bytes, then the input opened again on another unit.
  ASSERT_EQ(units.reform(11, Form::Direct, 1), 0);
  EXPECT_EQ(units.direct_records(11), 6);
  std::vector<std::byte> bytes(16);
  std::size_t got = 0;
  ASSERT_EQ(units.read_direct_bytes(11, 2, bytes, got), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()), got), "b\nc\n");
  ASSERT_EQ(units.close(11), 0);
  ASSERT_EQ(units.open(12, spec(fifo, Status::Old, Form::Formatted, Action::Read)), 0);
  EXPECT_EQ(lines(12), (Lines{"a", "b", "c"}));
  // The copy has no name: nothing shows in the work folder.
  EXPECT_TRUE(fs::is_empty(work));
}

// A pipe read twice in a step gives its writer's bytes to the end in the second reading,
// wherever the reader stood when the writer ended: the writer writes a piece at each look of
// the reader at the copy (the reader catching up with the copying every time), then, at the
// look `rest_at`, all the rest at once and its end, the copy running ahead of the reader.
TEST_F(UnitsTest, PipeCopyReadAgainToItsWritersEnd) {
  std::string text;
  for (int i = 0; i < 2500; ++i) text += "ligne " + std::to_string(i * 7919 % 100003) + "\n";
  const std::string after_first = text.substr(text.find('\n') + 1);
  const auto as_text = [](const Lines& got) {
    std::string out;
    for (const std::string& line : got) out += line + "\n";
    return out;
  };
  const auto by_bytes = [](rt::UnitTable& u, bool direct) {
    std::string out;
    std::vector<std::byte> block(64 * 1024);
    for (;;) {
      std::size_t got = 0;
      const int e = direct ? u.read_direct_bytes(11, static_cast<long long>(out.size()), block, got)
                           : u.read_bytes(11, static_cast<long long>(out.size()), block, got);
      if (e != 0 || got == 0) break;
      out.append(reinterpret_cast<const char*>(block.data()), got);
    }
    return out;
  };
  struct Reader {
    const char* what;
    std::string want;
    std::function<std::string(const rt::UnitTable::Place&)> again;
  };
  const Reader readers[] = {
      {"lines from the start (a step that starts again)", text,
       [&](const rt::UnitTable::Place&) {
         units.rewind(11);
         return as_text(lines(11));
       }},
      {"lines from a place (a reader that goes back)", after_first,
       [&](const rt::UnitTable::Place& at) {
         units.read_again(11, at);
         return as_text(lines(11));
       }},
      {"bytes (a tab-text table)", text,
       [&](const rt::UnitTable::Place&) {
         units.reform(11, Form::Direct, 1);
         return by_bytes(units, true);
       }},
      {"bytes beside the lines (a protocol read again)", text,
       [&](const rt::UnitTable::Place&) { return by_bytes(units, false); }},
      {"records counted", std::to_string(text.size()),
       [&](const rt::UnitTable::Place&) {
         units.reform(11, Form::Direct, 1);
         return std::to_string(units.direct_records(11));
       }},
  };
  for (const Reader& reader : readers) {
    for (int rest_at = 1; rest_at <= 30; ++rest_at) {
      SCOPED_TRACE(std::string(reader.what) + ", the writer ends at look " +
                   std::to_string(rest_at));
      unit_test::PipeTurns writer(units, path("t.fifo"), text, 1000, rest_at);
      ASSERT_EQ(units.open(11, spec(path("t.fifo"), Status::Old, Form::Formatted, Action::Read)),
                0);
      std::string first;
      ASSERT_EQ(units.read_line(11, first), 0);
      rt::UnitTable::Place at;
      ASSERT_TRUE(units.place(11, at));
      const std::string got = reader.again(at);
      ASSERT_EQ(got.size(), reader.want.size()) << writer.looks() << " looks";
      ASSERT_TRUE(got == reader.want);
    }
  }
}

TEST_F(UnitsTest, UnformattedRecordsKeepTheirBoundaries) {
  ASSERT_EQ(units.open(17, spec(path("s.bin"), Status::Unknown, Form::Unformatted)), 0);
  rt::RecordBuilder row;
  row.add_name("ROW1").add_int(3).add_real(1.5).add_double(2.25);
  ASSERT_EQ(units.write_record(17, row.bytes()), 0);
  ASSERT_EQ(units.write_record(17, {}), 0);
  std::vector<std::byte> big(300000, std::byte{7});
  ASSERT_EQ(units.write_record(17, big), 0);
  ASSERT_EQ(units.rewind(17), 0);

  std::vector<std::byte> rec;
  ASSERT_EQ(units.read_record(17, rec), 0);
  rt::RecordCursor cur(rec);
  std::string name;
  int32_t n = 0;
  ASSERT_TRUE(cur.get_name(name) && cur.get_int(n));  // read in part: the rest is dropped
  EXPECT_EQ(name, "ROW1");
  EXPECT_EQ(n, 3);
  ASSERT_EQ(units.read_record(17, rec), 0);
  EXPECT_TRUE(rec.empty());
  ASSERT_EQ(units.read_record(17, rec), 0);
  EXPECT_EQ(rec, big);
  EXPECT_EQ(units.read_record(17, rec), rt::IOSTAT_END);
  EXPECT_EQ(units.read_record(17, rec), rt::IOSTAT_END);

  // Backspace and skip move by whole records.
  ASSERT_EQ(units.backspace(17), 0);  // over the end only
  ASSERT_EQ(units.backspace(17), 0);
  ASSERT_EQ(units.backspace(17), 0);
  ASSERT_EQ(units.read_record(17, rec), 0);
  EXPECT_TRUE(rec.empty());
  ASSERT_EQ(units.rewind(17), 0);
  ASSERT_EQ(units.skip_record(17), 0);
  ASSERT_EQ(units.skip_record(17), 0);
  ASSERT_EQ(units.read_record(17, rec), 0);
  EXPECT_EQ(rec.size(), big.size());

  // A write after a rewind starts the file again.
  ASSERT_EQ(units.rewind(17), 0);
  ASSERT_EQ(units.write_record(17, rt::RecordBuilder().add_int(16).bytes()), 0);
  ASSERT_EQ(units.rewind(17), 0);
  ASSERT_EQ(units.skip_record(17), 0);
  EXPECT_EQ(units.skip_record(17), rt::IOSTAT_END);
}

// A file that is not a sequence of whole records is refused, never trusted for a length.
TEST_F(UnitsTest, DamagedUnformattedFiles) {
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"text", "hello world\n"},
      {"huge length", std::string("\xff\xff\xff\x7f", 4) + "abcd"},
      {"negative length", std::string("\xfe\xff\xff\xff", 4) + "abcd"},
      {"cut marker", std::string("\x04\x00", 2)},
      {"trailer differs", std::string("\x01\x00\x00\x00"
                                      "A"
                                      "\x02\x00\x00\x00",
                                      9)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    put("bad.bin", c.bytes);
    ASSERT_EQ(units.open(18, spec(path("bad.bin"), Status::Old, Form::Unformatted)), 0);
    std::vector<std::byte> rec;
    EXPECT_EQ(units.read_record(18, rec), rt::IOSTAT_BAD_RECORD);
    EXPECT_TRUE(rec.empty());
    ASSERT_EQ(units.close(18), 0);
  }
}

TEST_F(UnitsTest, DirectAccessWords) {
  ASSERT_EQ(
      units.open(21, spec(path("tabl.bin"), Status::Unknown, Form::Direct, Action::ReadWrite, 4)),
      0);
  auto word = [](int32_t v) { return rt::RecordBuilder().add_int(v); };
  for (int r = 1; r <= 3; ++r) ASSERT_EQ(units.write_direct(21, r, word(r * 10).bytes()), 0);
  ASSERT_EQ(units.write_direct(21, 5, word(50).bytes()), 0);  // leaves record 4 empty
  ASSERT_EQ(units.write_direct(21, 2, word(22).bytes()), 0);  // overwrite in place
  EXPECT_EQ(units.direct_records(21), 5);

  // Read back before any close: pending output is seen.
  std::vector<int32_t> got;
  for (long r = 1; r <= 5; ++r) {
    std::vector<std::byte> b(4);
    ASSERT_EQ(units.read_direct(21, r, b), 0);
    int32_t v = -1;
    ASSERT_TRUE(rt::RecordCursor(b).get_int(v));
    got.push_back(v);
  }
  EXPECT_EQ(got, (std::vector<int32_t>{10, 22, 30, 0, 50}));

  std::vector<std::byte> b(4), wide(8);
  EXPECT_EQ(units.read_direct(21, 6, b), rt::IOSTAT_END);
  EXPECT_EQ(units.read_direct(21, 0, b), rt::IOSTAT_BAD_RECORD);
  EXPECT_EQ(units.read_direct(21, 1, wide), rt::IOSTAT_BAD_RECORD);
  EXPECT_EQ(units.write_direct(21, -3, b), rt::IOSTAT_BAD_RECORD);
  EXPECT_EQ(units.read_direct(21, 1L << 62, b), rt::IOSTAT_BAD_RECORD);
  EXPECT_EQ(units.rewind(21), 0);
  ASSERT_EQ(units.close(21), 0);
  EXPECT_EQ(fs::file_size(path("tabl.bin")), 20u);

  // A file cut inside a record, read with action read; records of one byte.
  put("cut.bin", std::string("\1\2\3\4\5\6", 6));
  ASSERT_EQ(units.open(11, spec(path("cut.bin"), Status::Old, Form::Direct, Action::Read, 4)), 0);
  EXPECT_EQ(units.direct_records(11), 1);
  EXPECT_EQ(units.read_direct(11, 2, b), rt::IOSTAT_BAD_RECORD);
  EXPECT_EQ(units.write_direct(11, 1, b), rt::IOSTAT_READ_ONLY);
  ASSERT_EQ(units.open(12, spec(path("one.bin"), Status::Old, Form::Direct, Action::Read, 1)),
            rt::IOSTAT_NOT_FOUND);
  put("one.bin", "AB");
  ASSERT_EQ(units.open(12, spec(path("one.bin"), Status::Old, Form::Direct, Action::Read, 1)), 0);
  std::vector<std::byte> c(1);
  ASSERT_EQ(units.read_direct(12, 2, c), 0);
  EXPECT_EQ(c[0], std::byte{'B'});
  EXPECT_EQ(units.direct_records(12), 2);
}

// Records longer than the read buffer, and lines that straddle its edges.
TEST_F(UnitsTest, LongFilesAndLongLines) {
  std::string big;
  std::vector<std::string> want;
  for (int i = 0; i < 200000; ++i) {
    want.push_back("row " + std::to_string(i) + std::string(static_cast<size_t>(i % 97), '.'));
    big += want.back() + (i % 3 == 0 ? "\r\n" : i % 5 == 1 ? "\r" : "\n");
  }
  want.push_back(std::string(700000, 'x'));
  big += want.back() + "\n";
  put("big.txt", big);
  ASSERT_EQ(units.open(11, spec(path("big.txt"), Status::Old, Form::Formatted, Action::Read)), 0);
  EXPECT_TRUE(lines(11) == want);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(units.backspace(11), 0);  // the end, then two lines
  std::string rec;
  ASSERT_EQ(units.read_line(11, rec), 0);
  EXPECT_EQ(rec, want[want.size() - 2]);
}

}  // namespace
