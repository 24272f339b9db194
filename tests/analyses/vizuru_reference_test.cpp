// VIZURU against an independent reference: fixtures/vizuru/reference.py computes, from the
// input files of the vizuru_* protocol cases, the neighbour lists by brute force, the
// estimates and their indices, and the votes with their tables, and writes the listing
// lines they must give (<case>.ref). Each of those lines must appear, in order, in the
// case's expected listing, which the protocol tests hold the program to byte for byte.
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

TEST(VizuruReference, ListingsHoldTheBruteForceResults) {
  const fs::path fixtures = fs::path(ZEVAN_TEST_DATA) / "analyses" / "fixtures" / "vizuru";
  int files = 0;
  for (const auto& entry : fs::directory_iterator(fixtures)) {
    if (entry.path().extension() != ".ref") continue;
    ++files;
    std::vector<std::string> ref = trimmed_lines(entry.path());
    ASSERT_FALSE(ref.empty()) << entry.path();
    const std::string head = ref.front();
    const std::string cas = head.substr(0, head.find(' '));
    const std::string listing = head.substr(head.find(' ') + 1);
    const std::vector<std::string> lis =
        trimmed_lines(fs::path(ZEVAN_TEST_DATA) / "protocols" / cas / "expected" / listing);
    size_t k = 1;
    for (const std::string& l : lis)
      if (k < ref.size() && l == ref[k]) ++k;
    EXPECT_EQ(k, ref.size()) << cas << ": reference line " << k << " not found in order: "
                             << (k < ref.size() ? ref[k] : "");
  }
  EXPECT_GT(files, 0);
}

}  // namespace
