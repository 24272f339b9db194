// The interface's messages, the sysin stream and the parsed-step tables.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "interface_harness.h"
#include "opener/monitor_text.h"

using interface_test::Harness;

namespace {

// Checks the message, input stream and step table routines of the interface against small texts
// built in place. A test makes a Harness, whose run state holds the tables and flags the routines
// share, feeds it input with sysin or write, calls the routines and compares the captured console
// lines. Characters come from CARSYS and words from MOTSYS, and OPENFI puts an included file in
// front of the current one. Fatal paths run inside stop_of, which hands back the stop status so
// that the test can go on. Input, echo flag and step number are set before the first call that
// reads them.
const std::string kStop = " ARRET ANORMAL DANS LA PREPARATION DUDIDAVE";

// The alphabet repeats after 26 letters, so a wrong split shows up as a wrong letter: the 71st
// character has k = 70, and 70 % 26 = 18 gives 'S'.
std::string letters(int n) {
  std::string s;
  for (int k = 0; k < n; ++k) s += static_cast<char>('A' + k % 26);
  return s;
}

// Every character the stream delivers, blanks dropped.
std::string stream_text(Harness& h) {
  std::string out;
  // The bound ends the test with a wrong text instead of a hang if the end flag is never raised.
  for (int guard = 0; guard < 100000; ++guard) {
    char c = '?';
    CARSYS(h.rs, c, false);
    // The flag is tested before the character is kept, because the call that meets the end
    // delivers nothing that belongs to the text.
    if (h.rs.iface.lexsas.end_of_input) break;
    if (c != ' ') out += c;
  }
  return out;
}

TEST(InterfaceMessages, EcrmesSplitsAtSeventy) {
  struct Case {
    int n;
    std::vector<std::string> lines;
  } cases[] = {
      {70, {"     " + letters(70)}},
      {71, {"     " + letters(70), "     " + letters(71).substr(70)}},
      {90, {"     " + letters(70), "     " + letters(90).substr(70)}},
  };
  for (const Case& c : cases) {
    Harness h;
    ECRMES(h.rs, letters(c.n), c.n);
    EXPECT_EQ(h.lines(), c.lines) << c.n;
  }
}

TEST(InterfaceMessages, ArrmesDropsTrailingBlanksAndStops) {
  {
    Harness h;
    std::string text = letters(30);
    text.resize(100, ' ');
    EXPECT_EQ(h.stop_of([&] { ARRMES(h.rs, text, 100, 1); }), 1);
    EXPECT_EQ(h.lines(), (std::vector<std::string>{"     " + letters(30), kStop}));
    // 5 blanks of margin and 30 letters: the 70 padding blanks neither lengthen the line nor start
    // a second one.
    EXPECT_EQ(h.lines()[0].size(), 35u);
  }
  {
    Harness h;
    // With a last argument of 0 the message is written, split as 70 + 15 letters, and control
    // returns: stop_of gives -1 and the stop line is absent.
    EXPECT_EQ(h.stop_of([&] { ARRMES(h.rs, letters(85), 85, 0); }), -1);
    EXPECT_EQ(h.lines(),
              (std::vector<std::string>{"     " + letters(70), "     " + letters(85).substr(70)}));
  }
  {
    // Without -R the stop asks for RETURN; an ended keyboard answers at once.
    Harness h;
    h.rs.iface.parsas.no_prompt = false;
    EXPECT_EQ(h.stop_of([&] { ARRMES(h.rs, "x", 1, 1); }), 1);
    EXPECT_EQ(h.lines(), (std::vector<std::string>{"     x", kStop,
                                                   "frappez  <RETURN> pour terminer DUDIDAVE"}));
  }
}

TEST(SysinStream, CharactersAndComments) {
  struct Case {
    std::string text, chars;
  } cases[] = {
      {"A/B\n", "A/B"},
      {"A/*x*/B\n", "AB"},
      {"A /* comment\nstill */ B\n", "AB"},
      {"/*/\nX\n", "X"},
      {"a" + std::string(78, ' ') + "/\n*b*/c\n",
       "ac"},  // the line break is no separator: "/*" across it
      {"x/y/z\n", "x/y/z"},
  };
  for (const Case& c : cases) {
    Harness h;
    h.rs.iface.lexsas.echo = false;
    h.sysin(c.text);
    EXPECT_EQ(stream_text(h), c.chars) << c.text;
  }
}

TEST(SysinStream, KeywordsAndDelimiters) {
  struct Case {
    std::string text;
    // Words come back in capitals, and reading past the end gives an empty word with ";". In the
    // last text ABCD fills columns 77 to 80, so the word runs on into EF on the next line.
    std::vector<std::string> words;  // word then delimiter, each
  } cases[] = {
      {"DATACAH=X;", {"DATACAH", "=", "X", ";", "", ";"}},
      {"LIB.MEMBER ", {"LIB", ".", "MEMBER", " ", "", ";"}},
      {"proc zevan;", {"PROC", " ", "ZEVAN", ";", "", ";"}},
      {"ABCDEFGH x", {"ABCDEFGH", " ", "X", " ", "", ";"}},
      {"* note;", {"*", "*", "NOTE", ";", "", ";"}},
      {std::string(76, ' ') + "ABCD\nEF;\n", {"ABCDEF", ";", "", ";"}},
  };
  for (const Case& c : cases) {
    Harness h;
    h.rs.iface.lexsas.echo = false;
    h.sysin(c.text + "\n");
    std::vector<std::string> got;
    for (std::size_t k = 0; k < c.words.size(); k += 2) {
      std::string word;
      char delim = '?';
      MOTSYS(h.rs, word, delim);
      got.push_back(std::string(monitor_text::trim_right(word)));
      got.push_back(std::string(1, delim));
    }
    EXPECT_EQ(got, c.words) << c.text;
  }
}

TEST(SysinStream, FatalCases) {
  // Nine letters are one too many. ZEV ends in column 80 of the last line, so the word is still
  // open when the file ends. "DATA=" and 80 letters make a line of 85 columns.
  struct Case {
    std::string text, message;
  } cases[] = {
      {"ABCDEFGHI;\n", "      mot de plus de 8 caractères ..."},
      {std::string(77, ' ') + "ZEV\n", "      fin2 inatendue du fichier sysin..."},
      {"DATA=" + std::string(80, 'x') + "\n", "de plus de 80 colonnes"},
  };
  for (const Case& c : cases) {
    Harness h;
    h.sysin(c.text);
    int status = h.stop_of([&] {
      for (int k = 0; k < 100; ++k) {
        std::string word;
        char delim;
        MOTSYS(h.rs, word, delim);
        if (h.rs.iface.lexsas.end_of_input) break;
      }
    });
    EXPECT_EQ(status, 1) << c.text;
    std::vector<std::string> lines = h.lines();
    // The message is looked up at size - 2, which would wrap around on a shorter list, hence an
    // assertion that leaves the test.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.back(), kStop);
    EXPECT_NE(lines[lines.size() - 2].find(c.message), std::string::npos)
        << lines[lines.size() - 2];
  }
}

TEST(SysinStream, EchoAndErrorPointer) {
  Harness h;
  std::string text;
  for (int k = 1; k <= 12; ++k) text += "L" + std::to_string(k) + ";\n";
  h.sysin(text);
  // Twelve words use up the twelve lines, so the last delimiter read, where ECHERR points, is the
  // ";" of L12.
  for (int k = 1; k <= 12; ++k) {
    std::string word;
    char delim;
    MOTSYS(h.rs, word, delim);
  }
  ECHERR(h.rs);
  std::vector<std::string> lines = h.lines();
  ASSERT_EQ(lines.size(), 13u);
  EXPECT_EQ(lines[11], "   12? L12;");
  EXPECT_EQ(lines[12], std::string(10, ' ') + "!");  // under the ";" in column 4
  // Without the echo the error pointer lists the line first.
  Harness quiet;
  quiet.rs.iface.lexsas.echo = false;
  quiet.sysin("AB CD;\n");
  std::string word;
  char delim;
  MOTSYS(quiet.rs, word, delim);
  ECHERR(quiet.rs);
  // The number takes 7 columns and the delimiter after AB is the blank in column 3, so the mark
  // stands in column 10. This listing keeps the full 80 columns, 6 characters and 74 blanks.
  EXPECT_EQ(quiet.lines(), (std::vector<std::string>{"    1? AB CD;" + std::string(74, ' '),
                                                     std::string(9, ' ') + "!"}));
}

TEST(SysinStream, IncludesUpToTenDeep) {
  Harness h;
  h.rs.iface.lexsas.echo = false;
  h.sysin("MAIN;\n");
  for (int k = 1; k <= 10; ++k) h.write("inc" + std::to_string(k), "I" + std::to_string(k) + ";\n");
  for (int k = 1; k <= 9; ++k) {
    std::string name = h.path("inc" + std::to_string(k));
    OPENFI(h.rs, name, 'I');
    // The first include is read on unit 72 and the ninth on unit 80. With the main file that makes
    // ten levels, so the tenth include is refused.
    EXPECT_EQ(h.rs.iface.ficsas.sysin_unit, 71 + k);
    EXPECT_EQ(name.substr(0, h.path("inc1").size()), h.path("inc" + std::to_string(k)));
  }
  std::string tenth = h.path("inc10");
  EXPECT_EQ(h.stop_of([&] { OPENFI(h.rs, tenth, 'I'); }), 1);
  EXPECT_NE(h.console.str().find("     trop de include imbriques\n" + kStop), std::string::npos);

  // The stream falls back through every include to the main file, then ends.
  Harness g;
  g.rs.iface.lexsas.echo = false;
  g.sysin("MAIN;\n");
  g.write("a.inc", "A;\n");
  g.write("b.inc", "B;\n");
  std::string a = g.path("a.inc"), b = g.path("b.inc");
  OPENFI(g.rs, a, 'I');
  OPENFI(g.rs, b, 'I');
  // The file opened last is read first, and the end of an include resumes the one below it without
  // raising the end flag.
  EXPECT_EQ(stream_text(g), "B;A;MAIN;");
  EXPECT_EQ(g.rs.iface.ficsas.depth, 1);

  Harness m;
  m.sysin("X;\n");
  std::string missing = m.path("nothing.here");
  EXPECT_EQ(m.stop_of([&] { OPENFI(m.rs, missing, 'I'); }), 1);
  EXPECT_NE(m.console.str().find("     openfi: Erreur ouverture fichier\n" + kStop),
            std::string::npos);
  EXPECT_EQ(m.stop_of([&] { OPENFI(m.rs, missing, 'Z'); }), 1);
}

TEST(SysinStream, MotegaRecordsItsNumber) {
  Harness h;
  EXPECT_TRUE(MOTEGA(h.rs, "VAR", "VAR     ", 1));
  // Trailing blanks do not count in the comparison, but a longer word is no match. The number is
  // stored even when the answer is false, as the 2 read back shows.
  EXPECT_FALSE(MOTEGA(h.rs, "VARTEST", "VAR", 2));
  EXPECT_EQ(h.rs.iface.parsas.number, 2);
}

TEST(StepTables, ParintAndParval) {
  // A magnitude below 1e-30 counts as not given and yields the default 5, while 1e-30 itself is
  // converted, to 0. Other values are cut toward zero: -2.7 gives -2.
  struct Case {
    Value8 v;
    int want;
  } cases[] = {
      {MISSING_VALUE, 5},       {real_value(0.0), 5},   {real_value(1.0e-31), 5},
      {real_value(1.0e-30), 0}, {real_value(-2.7), -2}, {real_value(3.9), 3},
      {text_value(""), 5},
  };
  for (const Case& c : cases) {
    // 99 is none of the wanted results, so a PARINT that leaves its output alone is caught.
    int got = 99;
    PARINT(got, c.v, 5);
    EXPECT_EQ(got, c.want) << value_real(c.v);
  }
  Harness h;
  PARSAS& p = h.rs.iface.parsas;
  p.is_text[0][0] = true;
  p.texts[0][0] = "CAHVOR  ";
  p.values[1][0] = 120.0;
  Value8 member = PARVA1(h.rs, 1);
  EXPECT_EQ(std::string(member.begin(), member.end()), "CAHVOR  ");
  EXPECT_EQ(value_real(PARVAL(h.rs, 2, 1)), 120.0);
  EXPECT_EQ(PARVAL(h.rs, 3, 1), MISSING_VALUE);
  // The missing value is a tiny positive number below the threshold of PARINT, which is why it
  // takes the default there.
  EXPECT_LT(value_real(MISSING_VALUE), 1.0e-30);
  EXPECT_GT(value_real(MISSING_VALUE), 0.0);
}

TEST(StepTables, InifvsResetsTheStepButKeepsLibrefs) {
  Harness h;
  InterfaceState& st = h.rs.iface;
  int status = 0;
  st.ficsas.step = 1;
  INIFVS(h.rs, status);
  EXPECT_EQ(h.lines().size(), 2u);  // banner and an empty line
  st.debsas.first_parts[0] = "LIB1    ";
  st.debsas.members[0] = "T1      ";
  st.debsas.librefs = 1;
  // These entries are filled to stand for leftovers of step 1. The accessors count from 1, so
  // NBVLIS(1) reads counts[0] and PARVAL(2, 1) reads values[1][0].
  st.parsas.counts[0] = 3;
  st.debsas.starts[1] = 3;
  st.parsas.values[1][0] = 7.0;
  st.parsas.names[0] = "TITRE   ";
  st.ficsas.step = 2;
  INIFVS(h.rs, status);
  EXPECT_EQ(h.lines().size(), 3u);  // no second banner
  EXPECT_EQ(st.debsas.first_parts[0], "LIB1    ");
  EXPECT_EQ(st.debsas.librefs, 1);
  EXPECT_EQ(st.debsas.members[0], "        ");
  EXPECT_EQ(NBVLIS(h.rs, 1), 0);
  EXPECT_EQ(st.debsas.starts[1], 0);
  EXPECT_EQ(PARVAL(h.rs, 2, 1), MISSING_VALUE);
  EXPECT_EQ(NOMPAR(h.rs, 1), "        ");
}

// Hundreds, tens and units, with leading zeros kept: 7 gives 0, 0, 7.
TEST(StepTables, StepDigits) {
  EXPECT_EQ(step_digits(123), (std::array<int, 3>{1, 2, 3}));
  EXPECT_EQ(step_digits(7), (std::array<int, 3>{0, 0, 7}));
}

}  // namespace
