// The export's transport libraries on disk: which files read as whole libraries, and a merge
// that copies the members it keeps byte for byte, in bounded memory.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "exchange/export/library_file.h"

namespace {

std::string record(std::string s) {
  s.resize(80, ' ');
  return s;
}

std::string key(const std::string& kind) {
  return "HEADER RECORD*******" + kind + " HEADER RECORD!!!!!!!";
}

std::string library_head() {
  return record(key("LIBRARY") + std::string(30, '0')) +
         record("SAS     SAS     SASLIB  6.08    WIN") + record("03OCT93:23:07:21");
}

// A member with variables of (type, length) and the observations' bytes, blank-filled.
std::string member(const std::string& name, const std::vector<std::pair<int, int>>& vars,
                   std::string data) {
  std::string m = record(key("MEMBER ") + "000000000000000001600000000140");
  m += record(key("DSCRPTR") + std::string(30, '0'));
  std::string n = name;
  n.resize(8, ' ');
  m += record("SAS     " + n + "SASDATA 6.08");
  m += record("03OCT93:23:07:21");
  char count[8];
  std::snprintf(count, sizeof count, "%04d", static_cast<int>(vars.size()));
  m += record(key("NAMESTR") + "000000" + count + std::string(20, '0'));
  std::string list;
  int position = 0;
  for (std::size_t k = 0; k < vars.size(); ++k) {
    std::string d(140, '\0');
    d[1] = static_cast<char>(vars[k].first);
    d[4] = static_cast<char>(vars[k].second / 256);
    d[5] = static_cast<char>(vars[k].second % 256);
    d[7] = static_cast<char>(k + 1);
    d.replace(8, 8, "V" + std::to_string(k + 1) + std::string(6, ' '), 0, 8);
    d[86] = static_cast<char>(position / 256);
    d[87] = static_cast<char>(position % 256);
    position += vars[k].second;
    list += d;
  }
  if (list.size() % 80 != 0) list.append(80 - list.size() % 80, ' ');
  m += list + record(key("OBS    ") + std::string(30, '0'));
  if (data.size() % 80 != 0) data.append(80 - data.size() % 80, ' ');
  return m + data;
}

struct TempFile {
  std::filesystem::path path;
  explicit TempFile(const std::string& bytes, const std::string& tag = "lib") {
    path = std::filesystem::temp_directory_path() /
           ("zvsxpt_lib_" + std::to_string(::getpid()) + "_" + tag);
    std::ofstream(path, std::ios::binary) << bytes;
  }
  ~TempFile() { std::filesystem::remove(path); }
};

bool scan(const std::string& bytes, std::vector<zvsxpt::LibraryMember>& members, std::string& why) {
  TempFile f(bytes);
  const int fd = ::open(f.path.c_str(), O_RDONLY);
  const bool ok = zvsxpt::scan_library(fd, static_cast<std::int64_t>(bytes.size()), members, why);
  ::close(fd);
  return ok;
}

// Five rows of a 400-character text: the second record of the first row holds a member header
// and, 168 bytes on, a member name, as a row of any text may.
std::string rows_holding_a_header() {
  std::string row(80, 'x');
  row += record(key("MEMBER ") + "000000000000000001600000000140");
  row += record(key("DSCRPTR") + std::string(30, '0'));
  row.resize(248, '-');
  row += "LIGNES  ";
  row.resize(400, '.');
  std::string rows;
  for (int k = 0; k < 5; ++k) rows += row;
  return rows;
}

}  // namespace

TEST(ExportLibrary, WhichFilesAreWholeLibraries) {
  const std::string head = library_head();
  const std::string a =
      member("A", {{2, 4}, {1, 8}}, "R1  " + std::string(8, '\0') + "R2  " + std::string(8, 'A'));
  const std::string b = member("b", {{1, 8}}, std::string(24, 'B'));
  std::string misaligned = member("A", {{2, 4}, {1, 8}}, "");
  misaligned += std::string(12, 'x') + b;  // a member that does not begin on a record
  const struct {
    const char* what;
    std::string bytes;
    std::vector<std::string> names;  // empty: refused
  } cases[] = {
      {"two members", head + a + b, {"A", "B"}},
      {"no member", head, {}},
      {"a text holding a member header where no row can end",
       head + member("T", {{2, 400}}, rows_holding_a_header()) + b,
       {"T", "B"}},
      {"random bytes after the header", head + std::string(160, '\x9c'), {}},
      {"a cut member header", head + a + a.substr(0, 80), {}},
      {"a member cut in its descriptors", head + a.substr(0, 450), {}},
      {"a member not on a record", head + misaligned, {}},
      {"a repeated library header", head + head + a, {}},
      {"a length not of whole records", head + a + "x", {}},
      {"a member header alone where the rows can end",
       head + a + record(key("MEMBER ") + "000000000000000001600000000140") + b,
       {}},
      {"a descriptor that cannot be", head + member("C", {{3, 8}}, ""), {}},
  };
  for (const auto& c : cases) {
    std::vector<zvsxpt::LibraryMember> members;
    std::string why;
    const bool ok = scan(c.bytes, members, why);
    const bool want = !c.names.empty() || std::string(c.what) == "no member";
    EXPECT_EQ(ok, want) << c.what << ": " << why;
    if (!want) {
      EXPECT_FALSE(why.empty()) << c.what;
      continue;
    }
    std::vector<std::string> names;
    for (const auto& m : members) names.push_back(m.name);
    EXPECT_EQ(names, c.names) << c.what;
    // The members cover the file after its header, one after the other.
    std::int64_t at = 240;
    for (const auto& m : members) {
      EXPECT_EQ(m.start, at) << c.what;
      at = m.end;
    }
    EXPECT_EQ(at, static_cast<std::int64_t>(c.bytes.size())) << c.what;
  }
}

// A merge of a library far larger than the copy buffer: the members kept are copied byte for
// byte, the member of the new one's name replaced in its place, and the process's memory
// grows by a few buffers, not by the library.
TEST(ExportLibrary, MergeCopiesThroughABoundedBuffer) {
  const std::size_t big = 8 * zvsxpt::kLibraryBuffer + 40;  // rows cross every window
  std::string rows(big, 'r');
  for (std::size_t k = 0; k < big; k += 97) rows[k] = static_cast<char>('a' + k % 26);
  const std::string first = member("FIRST", {{2, 40}}, rows);
  const std::string old_one = member("LIGNES", {{2, 4}}, "OLD1OLD2");
  const std::string last = member("LAST", {{2, 40}}, rows);
  const std::string old_bytes = library_head() + first + old_one + last;
  const std::string fresh_member =
      member("lignes", {{2, 4}, {1, 8}}, "NEW1" + std::string(8, '\x41'));
  TempFile old_file(old_bytes, "old"), fresh_file(library_head() + fresh_member, "fresh"),
      out_file("", "out");

  struct rusage before {};
  ::getrusage(RUSAGE_SELF, &before);
  const int old_fd = ::open(old_file.path.c_str(), O_RDONLY);
  const int fresh_fd = ::open(fresh_file.path.c_str(), O_RDONLY);
  const int out_fd = ::open(out_file.path.c_str(), O_WRONLY | O_TRUNC);
  std::vector<zvsxpt::LibraryMember> members;
  std::string why;
  ASSERT_TRUE(
      zvsxpt::scan_library(old_fd, static_cast<std::int64_t>(old_bytes.size()), members, why))
      << why;
  ASSERT_EQ(members.size(), 3u);
  const std::int64_t fresh_size = static_cast<std::int64_t>(240 + fresh_member.size());
  EXPECT_EQ(zvsxpt::merge_library(old_fd, members, fresh_fd, fresh_size, out_fd), 0);
  ::close(old_fd), ::close(fresh_fd), ::close(out_fd);
  struct rusage after {};
  ::getrusage(RUSAGE_SELF, &after);
  // ru_maxrss is in kilobytes; the strings of this test were made before the first reading.
  // Holding the library once would take 16 MB.
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 6 * 1024);

  std::string merged(std::filesystem::file_size(out_file.path), '\0');
  std::ifstream(out_file.path, std::ios::binary)
      .read(merged.data(), static_cast<std::streamsize>(merged.size()));
  EXPECT_TRUE(merged == library_head() + first + fresh_member + last);
}
