// Variable lists: names, numbered, double-dash and typed ranges, the special lists, and
// every refusal.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "interface_harness.h"

using interface_test::Harness;

namespace {

// Loads "A B:A C" into the dictionary of slot 1 (":A" marks a character variable).
void dictionary(RunState& rs, const std::string& spec, int slot = 1) {
  // Names are appended after those already in the tables, so a second call must use another slot.
  // After "A B:A C D" in slot 1, slot 2 starts at base 4.
  std::istringstream in(spec);
  int n = 0;
  const int base = rs.extdic.NTODIC;
  for (std::string w; in >> w; ++n) {
    char type = 'N';
    // The marker is cut off before padding. Otherwise ":A" would become part of the
    // eight-character name.
    if (w.size() > 2 && w.ends_with(":A")) type = 'A', w.resize(w.size() - 2);
    w.resize(8, ' ');
    rs.dicext.NOMDIC[base + n] = w;
    rs.dicext.TYPDIC[base + n] = type;
  }
  rs.extdic.BASDIC[slot - 1] = base;
  rs.extdic.NVADIC[slot - 1] = n;
  rs.extdic.NTODIC += n;
}

// Gives stem and number words separated by blanks. numbered("X", 7, 11, 2) gives X07 X08 X09 X10
// X11. Numbers already wider than width stay whole, and width 0 pads nothing.
std::string numbered(const std::string& stem, int from, int to, int width = 0) {
  std::string out;
  for (int k = from; k <= to; ++k) {
    std::string d = std::to_string(k);
    if (static_cast<int>(d.size()) < width) d.insert(0, width - d.size(), '0');
    out += stem + d + " ";
  }
  return out;
}

// List l occupies NBVLIS entries of the shared index table from starts[l - 1] on. The values are
// positions counted from 1 within the list's own dictionary.
std::vector<int> list_of(const RunState& rs, int l) {
  const DEBSAS& d = rs.iface.debsas;
  std::vector<int> out;
  for (int k = 0; k < NBVLIS(rs, l); ++k) out.push_back(d.index[d.starts[l - 1] + k]);
  return out;
}

const char* const kAD = "A B:A C D";

// Duplicates and the written order are kept, so "A-NUMERIC-D A--C" gives 1 3 4, then 1 2 3. A
// semicolon ends the list, as in "X1- X3 ; X2", where X2 is not taken.
TEST(Crevar, ListsAndRanges) {
  struct Case {
    std::string dict, text;
    std::vector<int> positions;
  } cases[] = {
      {"X1 X2 X3", "X1 X3 X2;", {1, 3, 2}},
      {"X1 X2 X3", "X1 X1", {1, 1}},
      {"X1 X2 X3", "X1-X3", {1, 2, 3}},
      {"X1 X2 X3", "X1- X3 ; X2", {1, 2, 3}},
      {numbered("X", 7, 11), "X8-X11", {2, 3, 4, 5}},
      {numbered("X", 7, 11, 2), "X08-X11", {2, 3, 4, 5}},
      {numbered("Q", 1, 10, 3), "Q001-Q010", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {numbered("V", 98, 101, 3), "V098-V101", {1, 2, 3, 4}},
      {kAD, "A--D", {1, 2, 3, 4}},
      {kAD, "B--D", {2, 3, 4}},
      {kAD, "A-NUMERIC-D", {1, 3, 4}},
      {kAD, "A-NUMERIC-D A--C", {1, 3, 4, 1, 2, 3}},
      {kAD, "A-ALPHABETIC-D", {1, 2}},
      {kAD, "A-ALPHABET-C", {1, 2}},
      {kAD, "_ALL_", {1, 2, 3, 4}},
      {kAD, "_NUMERIC_", {1, 3, 4}},
      {kAD, "_CHARACTER_", {2}},
      {numbered("Z", 1, 40), "_ALL_",
       [] {
         std::vector<int> v;
         for (int k = 1; k <= 40; ++k) v.push_back(k);
         return v;
       }()},
  };
  for (const Case& c : cases) {
    Harness h;
    dictionary(h.rs, c.dict);
    // The first 1 is the list number and the second the dictionary slot, which DSNCOU is then
    // expected to hold.
    CREVAR(h.rs, 1, 1, c.text, static_cast<int>(c.text.size()), 800);
    EXPECT_EQ(list_of(h.rs, 1), c.positions) << c.text;
    EXPECT_EQ(h.rs.iface.debsas.DSNCOU, 1);
  }
}

// "X1-X3" over X1 and X3 fails on X2, because each name of a numbered range must be in the
// dictionary. With "X1-X3000" the 999 limit is reported instead, although X2 is missing there too.
TEST(Crevar, Refusals) {
  struct Case {
    std::string dict, text, message;
  } cases[] = {
      {"X1 X2 X3", "X1 -X3", " variable  non trouvee."},
      {"X1 X2 X3", "X1 X4", " variable X4 non trouvee."},
      {kAD, "D--A", " CREVAR: intervalle à rebrousse poil !"},
      {numbered("X", 1, 12), "X10-X9", " Intervalle - à rebrousse poil"},
      {numbered("X", 1, 12), "X1-X1000", " Numero de variable en fin de liste > 999"},
      {"AB1 AB2 ABC3", "AB1-ABC3", " Pour -, la partie alpha doit etre de meme longueur"},
      {"X1 Y3", "X1-Y3", " Pour -, la partie alpha doit etre identique"},
      {"X1 X3", "X1-X", " Erreur intervalle"},
      {"X1 X3", "X1-", " Erreur intervalle"},
      {kAD, "A-C", " - suit un nom de variable sans chiffre à la fin"},
      {"X1 X3", "X1-X3", " X2       non trouvee"},
      {"X1 X3", "X1-X3000", " Numero de variable en fin de liste > 999"},
      {"X0001 X0002", "X0001-X0002", "          non trouvee"},
      {kAD, "_NUMERIC", " invalid _NUMERIC"},
      {kAD, "_NUMERICS", " invalid _NUMERIC  S"},
      {kAD, "_CHARACTERS", " invalid _CHARACT  S"},
      {kAD, "A-ALPHABETX-D", " invalid _ALPHABETI  X"},
      {kAD, "ABCDEFGHI", " nom de variable de plus de 8 car ABCDEFGH"},
      // Eight characters are kept whole: ÉÉÉÉÉÉÉÉÉ is nine of them.
      {kAD, "ÉÉÉÉÉÉÉÉÉ", " nom de variable de plus de 8 car ÉÉÉÉÉÉÉÉ"},
  };
  for (const Case& c : cases) {
    Harness h;
    dictionary(h.rs, c.dict);
    EXPECT_EQ(h.stop_of([&] { CREVAR(h.rs, 1, 1, c.text, static_cast<int>(c.text.size()), 800); }),
              1)
        << c.text;
    std::vector<std::string> lines = h.lines();
    // The checks below read the last three lines, so a shorter console must end the test here.
    ASSERT_GE(lines.size(), 3u) << c.text;
    EXPECT_EQ(lines.back(), " ARRET ANORMAL DANS LA PREPARATION DUDIDAVE");
    EXPECT_EQ(lines[lines.size() - 2], "     " + c.message) << c.text;
    EXPECT_EQ(lines[lines.size() - 3].back(), '!') << c.text;  // the error pointer
  }
}

// "A C" takes index entries 0 and 1, so list 6 starts at 2 and the total reaches 4. R and P give 3
// and 1, not 7 and 5, since positions do not include the slot's base.
TEST(Crevar, ListsShareTheIndexTable) {
  Harness h;
  dictionary(h.rs, kAD);
  dictionary(h.rs, "P Q R", 2);
  CREVAR(h.rs, 1, 1, "A C", 3, 800);
  CREVAR(h.rs, 6, 2, "R P", 3, 800);
  EXPECT_EQ(list_of(h.rs, 1), (std::vector<int>{1, 3}));
  EXPECT_EQ(list_of(h.rs, 6), (std::vector<int>{3, 1}));
  EXPECT_EQ(h.rs.iface.debsas.starts[5], 2);
  EXPECT_EQ(h.rs.iface.debsas.total, 4);
  EXPECT_EQ(h.rs.iface.debsas.DSNCOU, 2);
  // A list built twice in one step.
  EXPECT_EQ(h.stop_of([&] { CREVAR(h.rs, 6, 2, "P", 1, 800); }), 1);
  EXPECT_EQ(h.lines().back(), " CREVAR.FOR: ERREUR : nb pas nul");
}

// Repeated names count each time: 300 times "X1 X2 " makes exactly 600 entries, which pass, and
// one more X1 is refused. The second call builds list 2, because list 1 is already filled and
// would be refused for that instead.
TEST(Crevar, ListsBeyondWhatTheStepsAcceptAreRefused) {
  Harness h;
  dictionary(h.rs, "X1 X2");
  std::string text;
  for (int k = 0; k < 300; ++k) text += "X1 X2 ";
  CREVAR(h.rs, 1, 1, text, static_cast<int>(text.size()), 4000);
  EXPECT_EQ(NBVLIS(h.rs, 1), 600);
  text += "X1";
  EXPECT_EQ(h.stop_of([&] { CREVAR(h.rs, 2, 1, text, static_cast<int>(text.size()), 4000); }), 1);
  EXPECT_NE(h.console.str().find("liste de plus de 600 variables"), std::string::npos);
}

}  // namespace
