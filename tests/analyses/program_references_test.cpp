// Programs against independent references: a script in fixtures/<program>/ computes, from
// the input files of the program's protocol cases, what the case's outputs must hold and
// writes it as <case>.ref (first line: the case and the output file). Each of its lines must
// appear, in order, in that expected output, which the protocol tests hold the program to
// byte for byte.
//   vizuru: neighbour lists by brute force, estimates and their indices, votes and tables;
//   vadaz1: the tea questions in disjunctive form and classes, with numpy;
//   zodar2: equal-frequency bounds, counts, means, SDs and the integer file on swiss;
//   veduzi: the crossed tables of the tea indicators, with numpy.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<std::string> trimmed_lines(const fs::path& p) {
  std::ifstream in(p);
  std::vector<std::string> out;
  for (std::string l; std::getline(in, l);) {
    l.erase(l.find_last_not_of(' ') + 1);
    out.push_back(l);
  }
  return out;
}

// How far the lines of ref (after its first) are found in order in out: ref.size() for all.
size_t lines_found(const std::vector<std::string>& ref, const std::vector<std::string>& out) {
  size_t k = 1;
  for (const std::string& l : out)
    if (k < ref.size() && l == ref[k]) ++k;
  return k;
}

TEST(ProgramReferences, OutputsHoldTheReferenceResults) {
  int files = 0;
  for (const char* program : {"vizuru", "vadaz1", "zodar2", "veduzi"}) {
    const fs::path fixtures = fs::path(ZEVAN_TEST_DATA) / "analyses" / "fixtures" / program;
    for (const auto& entry : fs::directory_iterator(fixtures)) {
      if (entry.path().extension() != ".ref") continue;
      ++files;
      const std::vector<std::string> ref = trimmed_lines(entry.path());
      ASSERT_FALSE(ref.empty()) << entry.path();
      const std::string& head = ref.front();
      const std::string cas = head.substr(0, head.find(' '));
      const std::string file = head.substr(head.find(' ') + 1);
      const size_t k = lines_found(
          ref, trimmed_lines(fs::path(ZEVAN_TEST_DATA) / "protocols" / cas / "expected" / file));
      EXPECT_EQ(k, ref.size()) << cas << ": reference line " << k
                               << " not found in order: " << (k < ref.size() ? ref[k] : "");
    }
  }
  EXPECT_GT(files, 0);
}

}  // namespace
