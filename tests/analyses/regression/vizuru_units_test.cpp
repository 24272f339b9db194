// VIZURU on iris with the sepal length x1e-8, x1e6 and +1e7 (protocols/vizuru_units): the
// listings from the neighbour lists on are those of the table as it is; with the petal
// width to estimate +1e7, its indices are the same. The Doubs fish counts x1e-150 and
// x1e+150 give the Doubs case's listing from the neighbour lists on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<std::string> listing(const std::string& name,
                                 const std::string& in_case = "vizuru_units") {
  std::ifstream in(fs::path(ZEVAN_TEST_DATA) / "protocols" / in_case / "expected" / name);
  std::vector<std::string> out;
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// The lines from the first neighbour list on (the cards echoed before it name the columns).
std::vector<std::string> from_neighbours(const std::vector<std::string>& lis) {
  size_t k = 0;
  while (k < lis.size() && lis[k].find("DES ELEMENTS DE BASE") == std::string::npos) ++k;
  return {lis.begin() + static_cast<std::ptrdiff_t>(k), lis.end()};
}

std::vector<std::string> indices(const std::vector<std::string>& lis) {
  std::vector<std::string> out;
  for (const std::string& l : lis)
    if (l.find("ENTRE LA VARIABLE ET SON ESTIMATION") != std::string::npos ||
        l.find("DE LA VARIABLE ESTIMEE :") != std::string::npos ||
        l.find("VALEURS ABSOLUES DES DIFFERENCES") != std::string::npos)
      out.push_back(l);
  return out;
}

TEST(VizuruUnits, RescaledColumnGivesTheSameListing) {
  const auto iris = listing("iris.lis");
  ASSERT_FALSE(from_neighbours(iris).empty());
  for (const std::string name : {"s8.lis", "s6.lis", "s7.lis"})
    EXPECT_EQ(from_neighbours(listing(name)), from_neighbours(iris)) << name;
  const auto want = indices(iris);
  ASSERT_EQ(want.size(), 20u);  // five indices, base and test, for two requests
  // The continuous requests come first: their indices are the first twenty lines.
  EXPECT_EQ(indices(listing("p7.lis")), want);
}

TEST(VizuruUnits, CountTableOfAnyMagnitudeGivesTheSameListing) {
  const auto doubs = from_neighbours(listing("doubs.lis", "vizuru_doubs"));
  ASSERT_FALSE(doubs.empty());
  for (const std::string name : {"doubs_m.lis", "doubs_p.lis"})
    EXPECT_EQ(from_neighbours(listing(name)), doubs) << name;
}

}  // namespace
