// IMPREC, the listing of a recoded table: its power of ten (none up to four digits, a
// division beyond, none for a table of zeros), its rounding and its blocks of columns.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "analyses/preparation/imprec.h"
#include "runtime/units.h"
#include "state/run_state.h"

namespace {

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

struct Listing {
  std::ostringstream console;
  std::istringstream keyboard;
  rt::UnitTable units{console, keyboard};
  RunState rs{units};
  Listing() { rs.unites.IIMPR = rt::CONSOLE_UNIT; }
};

TEST(Imprec, PowerRoundingAndRowCount) {
  struct Case {
    std::vector<int> values;  // one row, one value per column
    std::string note;         // the scale note, empty for none
    std::string row;
  };
  const std::vector<Case> cases = {
      {{12000, 14, 16, -16},
       " (TOUTES LES VALEURS SONT MULTIPLIEES PAR  10 ** -1 )",
       " R1      1200     1     2    -2"},
      {{999, -999, 0, 5}, "", " R1       999  -999     0     5"},
      {{0, 0, 0, 0}, "", " R1         0     0     0     0"},
  };
  for (const Case& c : cases) {
    Listing l;
    const std::vector<std::string> ids{"R1  "}, names{"A", "B", "C", "D"};
    // One row in a table of row dimension 2: the second row is never shown.
    std::vector<int> table;
    for (int v : c.values) table.insert(table.end(), {v, 77777});
    preparation::IMPREC(l.rs, ids, names, table, 1, 4, 2, 9);
    const std::vector<std::string> out = lines_of(l.console.str());
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out[0],
              std::string(1, l.rs.unites.CSAUT) + "TABLEAU DES DONNEES RECODEES  (    1 LIGNES )");
    if (c.note.empty()) {
      EXPECT_EQ(out.size(), 7u);
    } else {
      ASSERT_EQ(out.size(), 9u);
      EXPECT_EQ(out[2], c.note);
    }
    EXPECT_EQ(out.back(), c.row);
  }
}

TEST(Imprec, BlocksOfTwelveAtWidth80) {
  Listing l;
  const int NJ = 30;
  std::vector<std::string> names, ids{"R1  ", "R2  "};
  for (int j = 1; j <= NJ; ++j) names.push_back("V" + std::to_string(j));
  std::vector<int> table(static_cast<size_t>(2 * NJ), 1);
  preparation::IMPREC(l.rs, ids, names, table, 2, NJ, 2, 2);
  const std::vector<std::string> out = lines_of(l.console.str());
  std::vector<size_t> widths;
  for (const std::string& s : out)
    if (s.rfind(" R1 ", 0) == 0) widths.push_back(s.size());
  EXPECT_EQ(widths, (std::vector<size_t>{7 + 12 * 6, 7 + 12 * 6, 7 + 6 * 6}));
  EXPECT_NE(l.console.str().find("\n " + std::string(6 + 6 * 6, '-') + "\n"), std::string::npos);
}

}  // namespace
