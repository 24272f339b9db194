#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "exchange/tab_text.h"
#include "exchange/exchange.h"
#include "exchange_harness.h"
#include "../support/pipe_turns.h"
#include "../support/unit_support.h"

namespace {

using exchange_test::read_table;
namespace fs = std::filesystem;

const std::string fixtures = std::string(ZEVAN_TEST_DATA) + "/exchange/fixtures/";

struct Base {
  std::ostringstream console;
  std::istringstream keyboard;
  rt::UnitTable units{console, keyboard};
  RunState rs{units};
  fs::path dir;
  Base() {
    rs.unites.IIMPR = rt::CONSOLE_UNIT;
    rs.etamon.DIASUP = true;
    dir = fs::temp_directory_path() /
          ("zevan_exchange_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
  }
  ~Base() { fs::remove_all(dir); }
  std::string file(const std::string& name, const std::string& bytes) {
    std::string path = (dir / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  bool said(const std::string& text) const { return console.str().find(text) != std::string::npos; }
};

// ---- transport numbers ------------------------------------------------------------------

TEST(Transport, HexadecimalFloats) {
  struct Case {
    double value;
    std::vector<unsigned char> bytes;
  };
  const Case cases[] = {
      {0.0, {0, 0, 0, 0, 0, 0, 0, 0}},
      {1.0, {0x41, 0x10, 0, 0, 0, 0, 0, 0}},
      {-1.0, {0xC1, 0x10, 0, 0, 0, 0, 0, 0}},
      {16.0, {0x42, 0x10, 0, 0, 0, 0, 0, 0}},
      {100.0, {0x42, 0x64, 0, 0, 0, 0, 0, 0}},
      {0.1, {0x40, 0x19, 0x99, 0x99, 0x99, 0x99, 0x99, 0x9A}},
  };
  for (const Case& c : cases) {
    unsigned char out[8];
    ASSERT_TRUE(double_to_ibm(c.value, out));
    EXPECT_EQ(std::vector<unsigned char>(out, out + 8), c.bytes) << c.value;
    // 4-byte forms as the short variables hold them
    EXPECT_DOUBLE_EQ(ibm_to_double(c.bytes.data(), 4),
                     c.value == 0.1 ? 0x199999 / double(1 << 24) : c.value);
  }
  // All 56 fraction bits: a round trip keeps every double of ordinary magnitude.
  for (double v : {M_PI, -1234.5678901234567, 1.2345678901234567e-70, 9.87654321098765e60,
                   1.0 / 3.0, 123456789.123456789}) {
    unsigned char out[8];
    ASSERT_TRUE(double_to_ibm(v, out));
    EXPECT_EQ(ibm_to_double(out, 8), v);
  }
  unsigned char out[8];
  EXPECT_FALSE(double_to_ibm(1e300, out));
}

TEST(Transport, SecondMemberOfAHavenLibrary) {
  Base run;
  auto t = read_table(run.rs, fixtures + "two_members.xpt", 'X',
                      {"ID", "BROW", "BLUE", "HAZE", "GREE"}, "HAIREYE");
  ASSERT_TRUE(t.dictionary_ok) << run.console.str();
  ASSERT_EQ(t.rows.size(), 4u) << run.console.str();
  EXPECT_EQ(t.ids, (std::vector<std::string>{"BLAC", "BROW", "RED ", "BLON"}));
  EXPECT_EQ(t.rows[1], (std::vector<double>{119, 84, 54, 29}));
  EXPECT_TRUE(run.said("Table xport ignoree:VALUES"));
}

TEST(Transport, ValuesToTheLastBit) {
  Base run;
  auto t = read_table(run.rs, fixtures + "two_members.xpt", 'X', {"NAME", "X"});
  ASSERT_EQ(t.rows.size(), 6u) << run.console.str();
  EXPECT_TRUE(run.said("table _FIRST_ demandee, trouvee: VALUES"));
  std::ifstream ref(fixtures + "two_members_values.txt");
  for (const auto& row : t.rows) {
    double want = 0;
    ref >> want;
    EXPECT_LE(std::fabs(row[0] - want), 1e-15 * std::fabs(want)) << want;
  }
}

TEST(Transport, MissingValueEndsTheTable) {
  Base run;
  auto t = read_table(run.rs, fixtures + "missing.xpt", 'X', {"ID", "X"});
  ASSERT_EQ(t.rows.size(), 1u);
  EXPECT_EQ(t.rows[0][0], 1.5);
  EXPECT_TRUE(run.said("valeur manquante pour la variable X a la ligne 2"));
}

TEST(Transport, BadFiles) {
  const std::string good = [] {
    std::ifstream in(fixtures + "two_members.xpt", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }();
  struct Case {
    std::string name, bytes, says;
  };
  std::string v8 = good;
  v8.replace(20, 7, "LIBV8  ");
  const Case cases[] = {
      {"empty", "", "non trouvee"},
      {"cut in header", good.substr(0, 100), "non trouvee"},
      {"cut in descriptor", good.substr(0, 480 + 70), "non trouvee"},
      {"version 8", v8, "version 8"},
      {"junk", std::string(400, '\x07'), "non trouvee"},
  };
  for (const Case& c : cases) {
    Base run;
    auto t = read_table(run.rs, run.file("t.xpt", c.bytes), 'X', {"ID", "X"}, "HAIREYE");
    EXPECT_FALSE(t.dictionary_ok) << c.name;
    EXPECT_TRUE(run.said(c.says)) << c.name << "\n" << run.console.str();
  }
  // Cut inside an observation, on a record boundary or inside a record: the whole ones are
  // read, then the cut is named and the program stops. The blank fill of the last record is
  // the normal end.
  for (std::size_t cut : {std::size_t{80}, std::size_t{37}}) {
    Base run;
    auto t = read_table(run.rs, run.file("t.xpt", good.substr(0, good.size() - cut)), 'X',
                        {"ID", "BROW"}, "HAIREYE");
    EXPECT_LT(t.rows.size(), 4u) << cut;
    EXPECT_TRUE(t.stopped) << cut;
    EXPECT_TRUE(run.said("t.xpt coupe dans l'observation ")) << cut << run.console.str();
  }
  Base whole;
  auto t = read_table(whole.rs, fixtures + "two_members.xpt", 'X', {"ID", "BROW"}, "HAIREYE");
  EXPECT_EQ(t.rows.size(), 4u);
  EXPECT_FALSE(t.stopped);
}

TEST(Transport, SecondDictionaryOfAUnitInAStepStops) {
  Base run;
  auto first = read_table(run.rs, fixtures + "two_members.xpt", 'X', {"NAME", "X"});
  ASSERT_TRUE(first.dictionary_ok);
  auto second = read_table(run.rs, fixtures + "two_members.xpt", 'X', {"NAME", "X"});
  EXPECT_TRUE(second.stopped);
  EXPECT_TRUE(run.said("DXPORT: ERREUR: double appel"));
  run.rs.extuni.dictionary_read.fill(0);  // what the monitor does at the next step
  auto next_step = read_table(run.rs, fixtures + "two_members.xpt", 'X', {"NAME", "X"});
  EXPECT_EQ(next_step.rows.size(), 6u);
}

// ---- BASCUL -----------------------------------------------------------------------------

struct Resolution {
  std::vector<std::string> dictionary;
  std::vector<std::string> list;
  int nval;
  std::string words;  // words 2 on after BASCUL, or the message expected
  int iend;
};

TEST(Bascul, ResolvesExpandsAndChecks) {
  const std::vector<std::string> abcd = {"IDEN", "A", "B", "C", "D"};
  const Resolution cases[] = {
      {abcd, {"IDEN", "A", "--", "D"}, 4, "   1   2   3   4   5", 0},
      {abcd, {"IDEN", "A", "--", "C", "D"}, 4, "   1   2   3   4   5", 0},
      {abcd, {"IDEN", "A", "--", "B"}, 3, "la liste    2--   3 ne contient aucune variable!", 1},
      {abcd, {"IDEN", "A", "--"}, 2, "-- en debut ou en fin de liste, arret", 1},
      {abcd, {"IDEN", "A", "--"}, 3, "ne contient aucune variable!", 1},
      {abcd, {"IDEN", "X", "Y"}, 2, "variable Y    pas trouvee.", 1},
      {abcd, {"IDEN", "A", "B", "C"}, 1, "   1   2", 0},
      {abcd, {"IDEN", "A"}, 2, "(y compris la var IDEN)", 1},
      // Two names sharing their four bytes: the first is read (the listing says so).
      {{"ID", "AGE_1", "AGE_2"}, {"ID", "AGE_"}, 1, "   1   2", 0},
  };
  for (const Resolution& c : cases) {
    Base run;
    run.file("base.txt", "x\n");
    rt::OpenSpec spec;
    spec.file = (run.dir / "base.txt").string();
    ASSERT_EQ(run.units.open(11, spec), 0);
    for (std::size_t i = 0; i < c.dictionary.size(); ++i) {
      std::string n = c.dictionary[i];
      n.resize(8, ' ');
      run.rs.dicext.NOMDIC[i] = n;
    }
    run.rs.extdic.NVADIC[0] = static_cast<int>(c.dictionary.size());
    std::string fmt = "###E";
    for (std::string w : c.list) w.resize(4, ' '), fmt += w;
    fmt.resize(1200, ' ');
    int iend = -1;
    BASCUL(run.rs, 11, fmt, c.nval, iend, RowKind::Reals);
    EXPECT_EQ(iend, c.iend) << c.words;
    EXPECT_EQ(fmt.substr(0, 4), "#*#E");
    if (c.iend == 0)
      EXPECT_EQ(fmt.substr(4, c.words.size()), c.words);
    else
      EXPECT_TRUE(run.said(c.words)) << run.console.str();
  }
}

// ---- spreadsheet text -------------------------------------------------------------------

TEST(Spreadsheet, HeadingNames) {
  Base run;
  run.rs.extuni.VERBEU[0] = true;
  auto t = read_table(run.rs, run.file("h.txt", "id\tTaille\tpoids_kg\r\nA12\t1,5\t7\r\n"), 'E',
                      {"ID", "TAIL", "POID"});
  EXPECT_EQ(t.names, (std::vector<std::string>{"ID      ", "TAILLE  ", "POIDS_KG"}));
  ASSERT_EQ(t.rows.size(), 1u);
  EXPECT_EQ(t.ids[0], "A12 ");
  EXPECT_EQ(t.rows[0], (std::vector<double>{1.5, 7.0}));
  EXPECT_TRUE(run.said("   2 Taille                  (Attention: le nom sera tronque en ZEVAN\n"));
  Base run2;
  auto t2 = read_table(run2.rs, run2.file("h.txt", "abcdefghij\n"), 'E', {"ABCD"});
  EXPECT_EQ(t2.names, std::vector<std::string>{"ABCDEFGH"});
  // One note a name, however long: a name of a million characters is one line.
  EXPECT_TRUE(run2.said("caractères ignorés:ij\n")) << run2.console.str();
  Base run3;
  auto t3 =
      read_table(run3.rs, run3.file("h.txt", std::string(1000000, 'a') + "\tb\n"), 'E', {"AAAA"});
  EXPECT_EQ(t3.names.size(), 2u);
  EXPECT_LT(run3.console.str().size(), 2000u);
  EXPECT_TRUE(run3.said("caractères ignorés:aaaaaaaaaaaaaaaa... (999992)\n"));
}

TEST(Spreadsheet, RowsFromRAndPandas) {
  for (const char* name : {"haireye_r.txt", "haireye_pandas.txt"}) {
    Base run;
    auto t = read_table(run.rs, fixtures + name, 'E', {"ID", "BROW", "BLUE", "HAZE", "GREE"});
    ASSERT_EQ(t.rows.size(), 4u) << name << run.console.str();
    EXPECT_EQ(t.ids[3], "BLON") << name;
    EXPECT_EQ(t.rows[3], (std::vector<double>{7, 94, 10, 16})) << name;
  }
}

// A cell that begins with a double quote is the quoted text: R quotes every name and text,
// pandas a cell holding a quote, a tab or a line end.
TEST(Spreadsheet, QuotedCells) {
  using Cells = std::vector<std::string>;
  struct Case {
    std::string line;
    bool tabs;
    Cells cells;
  };
  const Case cases[] = {
      {"\"id\"\t\"mpg\"", true, {"id", "mpg"}},
      {"\"M\"\"01\"\t1", true, {"M\"01", "1"}},
      {"\"noir\tfonce\"\t68\t", true, {"noir fonce", "68", ""}},
      {" \"a b\" \t\"\"\t2", true, {"a b", "", "2"}},
      {"\"open\t1", true, {"\"open", "1"}},  // no closing quote: the text as it stands
      {"\"a b\" 1  \"c\"\"d\"", false, {"a b", "1", "c\"d"}},
      {"a\t\tb", true, {"a", "", "b"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(exchange::tab_text_cells(c.line, c.tabs), c.cells) << c.line;
}

TEST(Spreadsheet, RowCases) {
  struct Case {
    std::string text;
    size_t rows;
    std::string says;  // a message expected, or ""
  };
  const std::string head = "ID\tA\tB\n";
  const Case cases[] = {
      {head + "r1\t1\t2\nr2\t3\t4", 2, ""},            // last line without its end
      {head + "r1\t1\t2\r\n\r\nr2\t3\t4\r\n", 2, ""},  // an empty line is no row
      {head + "r1\t1\t\n", 0, "valeur manquante pour la variable B a la ligne 2"},
      // A cell that is no number refuses the table at its line, whatever rows came before.
      {head + "r1\t1\t2\nr2\tNA\t4\n", 1, "valeur illisible pour la variable A a la ligne 3"},
      {head + "r1\t1\tNaN\n", 0, "valeur illisible pour la variable B a la ligne 2"},
      {head + "r1\tabc\t2\n", 0, "valeur illisible pour la variable A a la ligne 2"},
      // Quoted names and cells, as R and pandas write them.
      {"\"ID\"\t\"A\"\t\"B\"\n\"r1\"\t1\t2\n", 1, ""},
      {head + "\"r\"\"1\"\t1\t2\n", 1, ""},
      {head + "\"r\t1\"\t1\t2\n", 1, ""},
      {"ID A B\n\"r 1\" 1 2\n", 1, ""},
      // A row of another cell count than the heading: refused, never read shifted.
      {head + "r1\t1\n", 0, "ligne 2 du fichier"},
      {"ID A B\nr1 1 2\nMerc 230 1 2\n", 1, "ligne 3 du fichier"},
      {head + "Merc 230\t1\t 2 \n", 1, ""},           // with tabs, blanks stay in a cell
      {"\xEF\xBB\xBF" + head + "r1\t1\t2\n", 1, ""},  // a byte-order mark is no name

      {head + "r1\t1\t2\nr2\t1\x01\t2\n", 1, "caractere de controle (code 1) a l'octet 19"},
      {head + "r1\t1.2.3\t2\n", 0, "ERREUR DE CONVERSION DE:                    1.2.3"},
      {head + "r1\t1\t1234567890123456789012345\n", 0, "plus de 24 caracteres"},
      {head + "r1\tnan\t2\n", 0, "ERREUR DE CONVERSION"},
      // A cell past the column's 24 bytes is shown cut at a character, set to the right.
      {head + "r1\tabcdefghijklmnopqrstuvw\u00e9\t2\n", 0,
       "ERREUR DE CONVERSION DE:  abcdefghijklmnopqrstuvw\n"},
      {"ID\t\tB\nr1\t9\t2\n", 0, "variable A    pas trouvee."},  // the unnamed column
      {"ID\tA\tB", 0, "en tete table excel..."},
      // A sign after digits is no exponent in a cell: a range, a year and month.
      {head + "r1\t58-68\t2\n", 0, "valeur illisible pour la variable A a la ligne 2"},
      {head + "r1\t1\t2\nr2\t2024-01\t2\n", 1, "a la ligne 3 du fichier"},
      {head + "r1\t5.8E-6\t2d3\n", 1, ""},
      // A comma before three digits is said once per column; a decimal comma is read.
      {head + "r1\t1,180\t2\nr2\t1,250\t3,5\n", 2, "1,180 lu 1.18 (la virgule"},
      // Rows of tabs only are no rows; lines are counted across them, CR LF or not.
      {head + "r1\t1\t2\r\n\t\t\r\n\t\t\r\nr2\tx\t3\r\n", 1, "a la ligne 5"},
      {head + "\r\r\nr1\tx\t2\n", 0, "a la ligne 4"},
      // A final Ctrl-Z ends the file; one inside it is a control character.
      {head + "r1\t1\t2\r\n\x1a", 1, ""},
      {head + "r1\t1\t2\x1a", 1, ""},
      {head + "r1\t1\t2\r\n\x1a\r\n", 1, "caractere de controle (code 26)"},
      // A quoted cell goes on over its line break (a blank); a quote that nothing closes is
      // named as the cause.
      {head + "\"r\n1\"\t1\t2\n", 1, ""},
      {"ID\t\"A\nx\"\tB\nr1\t1\t2\n", 0, "variable A    pas trouvee."},
      {"\n\"ID\"\t\"A\nx\"\tB\nr1\t1\t2\n", 0, "l'en-tete (ligne 2 du fichier"},
      {head + "\"r\t1\nr2\t2\n", 0, "un guillemet n'est pas ferme"},
      // A row that holds the heading's cells as it stands is whole: its quote is a text's.
      {head + "\"r1\t1\t2\nr2\t3\t4\n\"r3\t4\t5\n", 3, ""},
      // The file decides its decimal mark; a file that does not is refused at such a cell.
      {head + "r1\t1.180\t13,2\nr2\t980\t2\n", 2, ""},
      {head + "r1\t12,345\t7.25\nr2\t1,234,567.5\t2\n", 2, ""},
      {head + "r1\t1,185\t2\nr2\t980\t3\n", 0, "1,185 peut etre une valeur a trois decimales"},
      {head + "r1\t1\t2\nr2\t1.185\t3\n", 1, "variable A, ligne 3"},
      // A column whose marked cells have three digits after the mark, one ending in 0, beside
      // cells without a mark, is written with groups: its form decides, and the listing says so.
      {head + "r1\t1,180\t2\nr2\t980\t3\n", 2,
       "la colonne A a la forme de nombres avec separateur de milliers (1,180 a la ligne 2, 980 "
       "sans separateur a la ligne 3): le point est la marque decimale, l'autre separe les milliers"},
      // Identifiers (branch codes) say nothing of the decimal mark.
      {head + "01.11\t1.180\t2\n", 0, "1.180 peut etre une valeur a trois decimales"},
      // A file that writes both marks: a cell with both is no number, one that may be either
      // is refused with the cells that show each mark.
      {head + "r1\t1,180.00\t2,5\n", 0, "ERREUR DE CONVERSION DE:                 1,180.00"},
      // Indian groups in a file of decimal commas: refused, and the listing says why.
      {head + "r1\t4,21,878\t2,5\n", 0,
       "4,21,878, ses virgules groupent les chiffres a l'indienne, mais la virgule est la "
       "marque decimale du fichier (2,5 a la ligne 2, colonne B)"},
      {head + "r1\t7.25\t2\nr2\t1.180\t3\nr3\t1\t2,1\n", 1,
       "1.180 peut etre une valeur a trois decimales ou un nombre avec separateur de milliers, "
       "le fichier ecrit les deux marques decimales (7.25 a la ligne 2, colonne A; 2,1 a la "
       "ligne 4, colonne B)"},
      // Only the columns read decide: codes and shares in a column not read say nothing, and
      // where they alone show a mark the refusal names them.
      {"ID\tA\tB\tC\nr1\t1.180\t13,2\t01.11\nr2\t2\t3\t47.11\n", 2, ""},
      // Where the columns read say nothing, a column not read whose every cell is a number
      // under one mark gives it, and the listing says which; codes (a leading zero), texts, or
      // columns that disagree give none, and the cell is refused.
      {"ID\tA\tB\tC\nr1\t1.180\t1\t13,2\n", 1,
       "ATTENTION: aucune colonne lue comme nombres du fichier"},
      {"ID\tA\tB\tC\nr1\t1.185\t1\t13,2\nr2\t2\t3\tnd\n", 0,
       "aucune colonne lue comme nombres ne donne la marque decimale, seules des colonnes non "
       "lues en montrent une (13,2 a la ligne 2, colonne C)"},
      {"ID\tA\tB\tC\nr1\t1.180\t1\t01.11\n", 0, "(01.11 a la ligne 2, colonne C)"},
      {"ID\tA\tB\tC\tD\nr1\t1.180\t1\t13,2\t7.5\n", 0,
       "(7.5 a la ligne 2, colonne D; 13,2 a la ligne 2, colonne C)"},
      // A cell past the heading's cells is named by its place, not by a name after the
      // heading's.
      {head + "r1\t1.185\t1\nr2\t1\t2\t7.25\t13,2\n", 0,
       "(7.25 a la ligne 3, colonne 4; 13,2 a la ligne 3, colonne 5)"},
      // Lines of empty cells before the heading; a row's empty cells at its end, past the
      // limit of columns.
      {"\t\t\t\n\n\tID\tA\tB\n\tr1\t1\t2\n", 1, ""},
      {head + "r1\t1\t2" + std::string(1200, '\t') + "\n", 1, ""},
      // UTF-16 without its byte-order mark.
      {std::string("I\0D\0\t\0A\0\t\0B\0\n\0", 14), 0, "est en UTF-16"},
      {"ID;A;B\nr1;1;2\n", 0, "l'en-tete ne contient aucune tabulation"},
      // R's heading one name short of its rows: the first column holds the identifiers.
      {"A\tB\nr1\t1\t2\n", 0, "variable ID   pas trouvee."},
  };
  for (const Case& c : cases) {
    Base run;
    auto t = read_table(run.rs, run.file("t.txt", c.text), 'E', {"ID", "A", "B"});
    EXPECT_EQ(t.rows.size(), c.rows) << c.text << run.console.str();
    if (!c.says.empty()) {
      EXPECT_TRUE(run.said(c.says)) << c.text << run.console.str();
    }
  }
}

// ---- portable files ---------------------------------------------------------------------

// A file that another process appends to while it is read can end inside a value: its last
// line without a line end is refused with its number, not read as a shorter value.
TEST(Spreadsheet, LastLineOfAFileStillWrittenIsRefused) {
  for (bool grows : {false, true}) {
    SCOPED_TRACE(grows);
    Base run;
    const std::string path = run.file("growing.txt", "ID\tA\nr1\t1\nr2\t50");
    const auto t = read_table(run.rs, path, 'E', {"ID", "A"}, "*", 1000000, [&] {
      if (grows) std::ofstream(path, std::ios::binary | std::ios::app) << "8050\nr3\t7\n";
    });
    EXPECT_EQ(t.stopped, grows) << run.console.str();
    if (grows) {
      EXPECT_TRUE(run.said("ligne 3 du fichier")) << run.console.str();
      EXPECT_TRUE(run.said("a grandi pendant sa lecture"));
    } else {
      ASSERT_EQ(t.rows.size(), 2u);
      EXPECT_EQ(t.rows[1][0], 50.0);
    }
  }
}

TEST(Spreadsheet, RowNamesOfRAndUtf8Identifiers) {
  Base run;
  auto t =
      read_table(run.rs, run.file("t.txt", "\"A\"\t\"B\"\n\"Genève\"\t1\t2\n\"Zü\trich\"\t3\t4\n"),
                 'E', {"IDEN", "A", "B"});
  ASSERT_EQ(t.rows.size(), 2u) << run.console.str();
  EXPECT_EQ(t.names[0], "IDEN    ");
  EXPECT_EQ(t.ids[0], "Gen ");  // è would be cut in two
  EXPECT_EQ(t.ids[1], "Zü ");   // the quoted tab is a blank
  EXPECT_EQ(t.rows[1], (std::vector<double>{3, 4}));
  // A Latin-1 file keeps its bytes; accented names are matched without case.
  Base latin;
  auto l = read_table(latin.rs, latin.file("l.txt", "ville\tD\xE9li\nGen\xE8ve\t1\n"), 'E',
                      {"VILL", "D\xC9LI"});
  ASSERT_EQ(l.rows.size(), 1u) << latin.console.str();
  EXPECT_EQ(l.ids[0], "Gen\xE8");
  Base utf8;
  auto u = read_table(utf8.rs, utf8.file("u.txt", "\xEF\xBB\xBFville\t\xC3\xA2ge\nA\t1\n"), 'E',
                      {"VILL", "\xC3\x82GE"});
  EXPECT_EQ(u.rows.size(), 1u) << utf8.console.str();
}

TEST(Spreadsheet, HeadingsRefusedWithAReason) {
  struct Case {
    std::string text;
    std::string says;
  };
  std::string wide = "ID";
  for (int j = 0; j < 1000; ++j) wide += "\tv" + std::to_string(j);
  const Case cases[] = {
      {std::string("\xFF\xFEI\0D\0\t\0A\0\n\0", 12), "en UTF-16"},
      {wide + "\nr1\t1\n", "1001 colonnes: au plus 1000"},
  };
  for (const Case& c : cases) {
    Base run;
    auto t = read_table(run.rs, run.file("t.txt", c.text), 'E', {"ID", "A"});
    EXPECT_TRUE(t.stopped);
    EXPECT_TRUE(run.said(c.says)) << run.console.str();
    EXPECT_TRUE(run.said("le tableau est refuse")) << run.console.str();
  }
  Base commas;
  auto t = read_table(commas.rs, commas.file("c.txt", "id,a,b\nr1,1,2\n"), 'E', {"ID", "A"});
  EXPECT_TRUE(commas.said("ne contient aucune tabulation")) << commas.console.str();
}

TEST(Spreadsheet, DecimalMarkDecidedByTheCells) {
  using exchange::DecimalMark;
  struct Case {
    std::vector<std::string> cells;
    DecimalMark mark;
  };
  const Case cases[] = {
      {{"1.180", "13,2"}, DecimalMark::Comma},  // a German save
      {{"1.234.567,5"}, DecimalMark::Comma},
      {{"1.234.567", "7"}, DecimalMark::Comma},  // points that group: commas are decimal
      {{"12,345", "7.25"}, DecimalMark::Point},  // an English save
      {{"1,234,567.5"}, DecimalMark::Point},
      {{"0,125"}, DecimalMark::Comma},     // no group begins with 0
      {{"1234,567"}, DecimalMark::Comma},  // nor holds four digits
      {{"1.5E3", "1,180"}, DecimalMark::Point},
      {{"1,180", "980", "2.340"}, DecimalMark::Undecided},
      {{"-1.180"}, DecimalMark::Undecided},
      {{"7.25", "2,1"}, DecimalMark::Both},  // both written as decimal marks
      // Swiss groups (an apostrophe, U+2019), Indian groups in a file of points.
      {{"421'878", "1'234.56"}, DecimalMark::Point},
      {{"\u2212421\u2019878", "13,2"}, DecimalMark::Comma},
      {{"4,21,878"}, DecimalMark::Point},
      {{"12,34,567.89", "1,180"}, DecimalMark::Point},
      // Indian groups say the point only where no cell shows a decimal comma.
      {{"4,21,878", "13,2"}, DecimalMark::Comma},
      {{"12,34,567.89", "2,5"}, DecimalMark::Comma},
      {{"1,23,4567"}, DecimalMark::Either},  // no such groups: no evidence
      {{"12", "R1", "12.03.2024", "58-68"}, DecimalMark::Either},
      {{"1\u00a0180,5", "12\u00a0345"}, DecimalMark::Comma},  // a French save
      {{"\u22122.350", "13,2"}, DecimalMark::Comma},          // gnumeric's German minus
  };
  for (const Case& c : cases) {
    exchange::MarkEvidence e;
    for (const std::string& cell : c.cells) exchange::mark_evidence(cell, e);
    EXPECT_EQ(e.decided(), c.mark) << ::testing::PrintToString(c.cells);
  }
  struct Read {
    std::string cell;
    DecimalMark mark;
    exchange::CellRead read;
    double value;
  };
  const Read reads[] = {
      {"1.180", DecimalMark::Comma, exchange::CellRead::Number, 1180},
      {" 1.234.567,5 ", DecimalMark::Comma, exchange::CellRead::Number, 1234567.5},
      {"-12,345", DecimalMark::Point, exchange::CellRead::Number, -12345},
      {"1,234,567.5", DecimalMark::Point, exchange::CellRead::Number, 1234567.5},
      {"1,180", DecimalMark::Comma, exchange::CellRead::Number, 1.18},
      {"1,180", DecimalMark::Either, exchange::CellRead::Number, 1.18},
      {"1,180", DecimalMark::Undecided, exchange::CellRead::Grouped, 0},
      {"980", DecimalMark::Undecided, exchange::CellRead::Number, 980},
      {"1.2345", DecimalMark::Comma, exchange::CellRead::Number, 1.2345},  // read as written
      {"1,180.00", DecimalMark::Either, exchange::CellRead::NotNumber, 0},
      // No-break spaces group thousands in any file, U+2212 is a minus sign.
      {"1\u00a0180,5", DecimalMark::Comma, exchange::CellRead::Number, 1180.5},
      {"-1\u00a0234\u00a0567,5", DecimalMark::Comma, exchange::CellRead::Number, -1234567.5},
      {"12\u202f345", DecimalMark::Either, exchange::CellRead::Number, 12345},
      {"1\u00a0180", DecimalMark::Undecided, exchange::CellRead::Number, 1180},
      {"1\u00a0180.5", DecimalMark::Point, exchange::CellRead::Number, 1180.5},
      {"\u22122.350", DecimalMark::Comma, exchange::CellRead::Number, -2350},
      {"\u22127,2", DecimalMark::Comma, exchange::CellRead::Number, -7.2},
      {"1,5E\u22123", DecimalMark::Comma, exchange::CellRead::Number, 1.5e-3},
      {"12\u00a034", DecimalMark::Comma, exchange::CellRead::NotNumber, 0},  // not by threes
      {"1\u00a0180\u00a0", DecimalMark::Comma, exchange::CellRead::NotNumber, 0},
      {"1,2\u00a0345", DecimalMark::Comma, exchange::CellRead::NotNumber, 0},
      {"5\u22123", DecimalMark::Either, exchange::CellRead::NotNumber, 0},
      // Plain cells, which the row reader reads in place.
      {"-0.255", DecimalMark::Point, exchange::CellRead::Number, -0.255},
      {"+7,25", DecimalMark::Comma, exchange::CellRead::Number, 7.25},
      {"-2,5", DecimalMark::Either, exchange::CellRead::Number, -2.5},
      {"123456789.012345", DecimalMark::Point, exchange::CellRead::Number, 123456789.012345},
      {"980", DecimalMark::Comma, exchange::CellRead::Number, 980},
      {"-123456789012345", DecimalMark::Point, exchange::CellRead::Number, -123456789012345},
      {"0,000000000000001", DecimalMark::Comma, exchange::CellRead::Number, 1e-15},
      {"1234567890123456", DecimalMark::Point, exchange::CellRead::Number, 1234567890123456},
      {"1.5E3", DecimalMark::Point, exchange::CellRead::Number, 1500},
      {"-", DecimalMark::Point, exchange::CellRead::NotNumber, 0},
      {"1.2.3", DecimalMark::Either, exchange::CellRead::NotNumber, 0},
      // Both marks written as decimals: a cell that may group is refused.
      {"1.180", DecimalMark::Both, exchange::CellRead::Grouped, 0},
      {"-1,180", DecimalMark::Both, exchange::CellRead::Grouped, 0},
      {"0.180", DecimalMark::Both, exchange::CellRead::Number, 0.18},
      {"1.234,5", DecimalMark::Both, exchange::CellRead::NotNumber, 0},
      {"7,25", DecimalMark::Both, exchange::CellRead::Number, 7.25},
      // An apostrophe (ASCII or U+2019) groups by threes in any file, and is no decimal mark.
      {"421'878", DecimalMark::Either, exchange::CellRead::Number, 421878},
      {"1'234.56", DecimalMark::Point, exchange::CellRead::Number, 1234.56},
      {"1'234'567,5", DecimalMark::Comma, exchange::CellRead::Number, 1234567.5},
      {"\u2212421\u2019878", DecimalMark::Undecided, exchange::CellRead::Number, -421878},
      {"12'34", DecimalMark::Point, exchange::CellRead::NotNumber, 0},
      {"1'5", DecimalMark::Either, exchange::CellRead::NotNumber, 0},
      {"'1234", DecimalMark::Either, exchange::CellRead::NotNumber, 0},
      // Indian groups in a file of points; never in a file of commas.
      {"4,21,878", DecimalMark::Point, exchange::CellRead::Number, 421878},
      {"-12,34,567.89", DecimalMark::Point, exchange::CellRead::Number, -1234567.89},
      {"1,00,00,000", DecimalMark::Point, exchange::CellRead::Number, 10000000},
      {"4,21,878", DecimalMark::Comma, exchange::CellRead::NotNumber, 0},
      {"4,2,878", DecimalMark::Point, exchange::CellRead::NotNumber, 0},
      {"04,21,878", DecimalMark::Point, exchange::CellRead::NotNumber, 0},
  };
  for (const Read& r : reads) {
    double v = 0;
    EXPECT_EQ(exchange::table_number(r.cell, r.mark, v), r.read) << r.cell;
    if (r.read == exchange::CellRead::Number) {
      EXPECT_EQ(v, r.value) << r.cell;
    }
    // The reading in place takes a cell only to the same value, and leaves the rest (groups,
    // blanks, the other mark, wide characters) to the general reading.
    double w = 0;
    const bool in_place = exchange::plain_table_number(r.cell, r.mark, w);
    if (in_place) {
      EXPECT_EQ(r.read, exchange::CellRead::Number) << r.cell;
      EXPECT_EQ(std::bit_cast<std::uint64_t>(w), std::bit_cast<std::uint64_t>(v)) << r.cell;
    }
    // The same cell in a row read ahead: the same bits, or left to the row reader, which then
    // reads or refuses it as above. A cell that the row reader reads in place is read ahead
    // too, but one such as 1,180 whose reading the listing says under another mark than the
    // point.
    const std::string line = "ID\t" + std::string(r.cell);
    const int columns[] = {1, 2};
    double ahead = 0;
    std::string_view ident;
    std::vector<std::uint32_t> bounds;
    std::vector<double> scales;
    const bool read_ahead =
        exchange::plain_row(line, 2, columns, r.mark, &ahead, ident, bounds, scales);
    if (read_ahead) {
      EXPECT_EQ(ident, "ID");
      EXPECT_EQ(r.read, exchange::CellRead::Number) << r.cell;
      EXPECT_EQ(std::bit_cast<std::uint64_t>(ahead), std::bit_cast<std::uint64_t>(v)) << r.cell;
    }
    const std::string_view cell(r.cell);
    if (!cell.empty() && cell.front() != ' ' && cell.back() != ' ') {
      EXPECT_EQ(read_ahead, in_place && (r.mark == DecimalMark::Point ||
                                         !exchange::thousands_look(cell)))
          << r.cell;
    }
  }
}

// A sheet of branches saved as tab text by both spreadsheet programs in eight languages
// (fixtures/locale_saves/make_saves.sh) and by R as a German user formats it (make_r.R): thousands grouped by points, commas, apostrophes
// (ASCII and U+2019) and the Indian way, negatives with a minus sign, codes such as 01.11 in a
// column not read, quoted or not. Every value read is the sheet's, to the last bit, and so are
// counts read alone, grouped by threes with points or commas: the numbers of the columns not
// read then give the decimal mark, which the listing says.
TEST(Spreadsheet, SavesInUsersLanguagesReadAsTheSheet) {
  const std::string dir = fixtures + "locale_saves/";
  std::vector<std::string> ids;
  std::vector<std::vector<double>> sheet;
  std::ifstream in(dir + "sheet.txt");
  for (std::string name; in >> name;) {
    std::vector<double> row(4);
    for (double& v : row) in >> v;
    ids.push_back(name.substr(0, 4));
    sheet.push_back(row);
  }
  ASSERT_EQ(sheet.size(), 5u);
  // make_r.R writes R's shape of the German save (write.table(quote = FALSE)).
  for (const char* program : {"lo", "gn", "r"}) {
    for (const char* lang :
         {"de_DE", "de_CH", "fr_CH", "en_IN", "hi_IN", "it_IT", "es_ES", "pt_BR"}) {
      if (program == std::string("r") && lang != std::string("de_DE")) continue;
      const std::string file = dir + program + "_" + lang + ".txt";
      {
        Base run;
        auto t = read_table(run.rs, file, 'E', {"BRAN", "BETR", "ANTE", "UMSA", "SALD"});
        ASSERT_EQ(t.rows.size(), 5u) << file << run.console.str();
        for (std::size_t i = 0; i < 5; ++i) {
          EXPECT_EQ(t.ids[i], ids[i]) << file;
          for (std::size_t j = 0; j < 4; ++j)
            EXPECT_EQ(std::bit_cast<std::uint64_t>(t.rows[i][j]),
                      std::bit_cast<std::uint64_t>(sheet[i][j]))
                << file << " row " << i << " value " << j << ": " << t.rows[i][j];
        }
      }
      Base run;
      auto t = read_table(run.rs, file, 'E', {"BRAN", "BETR"});
      ASSERT_EQ(t.rows.size(), 5u) << file << run.console.str();
      for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(t.rows[i][0], sheet[i][0]) << file;
      // The Swiss saves group by apostrophes, the first program's Indian ones the Indian way
      // (1,23,456): their counts alone say how they are written. The others' counts are
      // grouped by threes only, 1.180 beside 980: that form, a number format with groups,
      // gives the mark, whatever the columns not read show, and the listing says so.
      const std::string l = lang;
      const bool indian = l == "en_IN" || l == "hi_IN";
      const bool alone = l == "de_CH" || l == "fr_CH" || (indian && program == std::string("lo"));
      const std::string note = std::string("ATTENTION: aucune colonne lue comme nombres du fichier ") +
                               file + " ne donne la marque decimale, mais la colonne BETRIEBE a la forme de "
                               "nombres avec separateur de milliers (" +
                               (indian ? "1,180" : "1.180") + " a la ligne 2, 980 sans separateur a la ligne 3): " +
                               (indian ? "le point" : "la virgule") +
                               " est la marque decimale, l'autre separe les milliers";
      EXPECT_EQ(run.said(note), !alone) << file << run.console.str();
    }
  }
  // Windows-1252 saves (groups 0xA0 and 0x92, the minus sign an en dash 0x96) and a save
  // grouped by ordinary blanks read as the sheet too, quoted cells or not.
  for (const char* name : {"lo_fr_FR_1252", "gn_fr_FR_1252", "gn_de_CH_1252", "gn_hu_HU_1252",
                           "gn_es_MX", "gn_es_MX_1252"}) {
    const std::string file = dir + name + ".txt";
    Base run;
    auto t = read_table(run.rs, file, 'E', {"BRAN", "BETR", "ANTE", "UMSA", "SALD"});
    ASSERT_EQ(t.rows.size(), 5u) << file << run.console.str();
    for (std::size_t i = 0; i < 5; ++i)
      for (std::size_t j = 0; j < 4; ++j)
        EXPECT_EQ(std::bit_cast<std::uint64_t>(t.rows[i][j]), std::bit_cast<std::uint64_t>(sheet[i][j]))
            << file << " row " << i << " value " << j << ": " << t.rows[i][j];
  }
}

// Groups as the spreadsheets write them in every code page, and the marks that decide the
// decimal mark of a file: a one-byte file's no-break space (0xA0) and apostrophe (0x92), a
// mark that only groups beside cells whose decimals have three places, ordinary blanks
// between groups of three, Indian groups in a column not read, and counts grouped by threes
// beside codes such as 10.71 that the list does not read. Each row's values are those of
// the sheet; a cell that no reading takes is refused and shown with its invisible bytes.
TEST(Spreadsheet, GroupMarksDecideTheDecimalMark) {
  struct Case {
    std::string text;
    std::vector<double> a, b;  // the values read; empty for a refusal
    std::string says;
  };
  const std::string head = "ID\tA\tB\n";
  const Case cases[] = {
      // Windows-1252 saves (Excel's Text, fr, pl, cs, sv, fi, hu, pt) and Swiss ones.
      {head + "r1\t2\xA0" "133\xA0" "111\t4,5\nr2\t980\t1\xA0" "234,25\n", {2133111, 980}, {4.5, 1234.25}, ""},
      {head + "r1\t421\x92" "878.50\t7\nr2\t-1\x92" "234\x92" "567\t2\n", {421878.5, -1234567}, {7, 2}, ""},
      // A mark that only groups makes the other mark decimal: 4.125 and 4,125 are decimals.
      {head + "r1\t421'878\t4.125\nr2\t12\t1.250\n", {421878, 12}, {4.125, 1.25},
       "groupe ses chiffres par un signe qui n'est jamais decimal (421'878 a la ligne 2): le point"},
      {head + "r1\t2\u202F133\u202F111\t4,125\nr2\t3\t2,5\n", {2133111, 3}, {4.125, 2.5}, ""},
      {head + "r1\t2\u202F133\u202F111\t4,125\nr2\t3\t2,750\n", {2133111, 3}, {4.125, 2.75}, "la virgule"},
      // Such a mark is a fact, the form of 2,350 beside 12 a guess: the fact holds.
      {head + "r1\t1 180\t2,350\nr2\t999\t12\nr3\t2 133\t7,125\nr4\t45\t3\n",
       {1180, 999, 2133, 45}, {2.35, 12, 7.125, 3}, "(1 180 a la ligne 2): la virgule"},
      {head + "r1\t1\u202F180\t2,350\nr2\t999\t12\nr3\t2\u202F133\t7,125\nr4\t45\t3\n",
       {1180, 999, 2133, 45}, {2.35, 12, 7.125, 3}, "la virgule est la marque decimale"},
      {head + "r1\t1'180\t2.350\nr2\t999\t12\nr3\t2'133\t7.125\nr4\t45\t3\n",
       {1180, 999, 2133, 45}, {2.35, 12, 7.125, 3}, "(1'180 a la ligne 2): le point"},
      {head + "r1\t1\u2019180\t2.350\nr2\t999\t12\nr3\t2\u2019133\t7.125\nr4\t45\t3\n",
       {1180, 999, 2133, 45}, {2.35, 12, 7.125, 3}, "le point est la marque decimale"},
      // Blanks between groups of three (gnumeric's es_MX and hu_HU saves).
      {head + "r1\t2 960\t24 000.00\nr2\t15\t3.5\n", {2960, 15}, {24000, 3.5}, ""},
      {head + "r1\t12 34\t1\n", {}, {}, "t.txt: 12 34"},
      // The invisible byte of a cell no reading takes is shown by its code.
      {head + "r1\t21\xA0" "33\t1\n", {}, {}, "t.txt: 21<A0>33"},
  };
  for (const Case& c : cases) {
    Base run;
    auto t = read_table(run.rs, run.file("t.txt", c.text), 'E', {"ID", "A", "B"});
    ASSERT_EQ(t.rows.size(), c.a.size()) << c.text << run.console.str();
    for (std::size_t i = 0; i < c.a.size(); ++i) {
      EXPECT_EQ(t.rows[i][0], c.a[i]) << c.text;
      EXPECT_EQ(t.rows[i][1], c.b[i]) << c.text;
    }
    if (!c.says.empty()) {
      EXPECT_TRUE(run.said(c.says)) << c.text << run.console.str();
    }
  }
  // A column not read decides alike, whatever its marks: Indian groups give the point.
  {
    Base run;
    auto t = read_table(run.rs, run.file("t.txt", "ID\tA\tC\nr1\t1,180\t12,34,567\nr2\t1,250\t2\n"),
                        'E', {"ID", "A"});
    ASSERT_EQ(t.rows.size(), 2u) << run.console.str();
    EXPECT_EQ(t.rows[0][0], 1180);
    EXPECT_TRUE(run.said("la colonne C, non lue, la donne (12,34,567 a la ligne 2): le point"))
        << run.console.str();
  }
  // German counts beside industry codes not read: the counts' own form wins.
  {
    Base run;
    auto t = read_table(run.rs,
                        run.file("t.txt", "ID\tN\tNACE\nr1\t1.180\t10.71\nr2\t2.350\t47.11\n"
                                          "r3\t12.345\t10.71\nr4\t4.321\t47.11\nr5\t999\t10.71\n"),
                        'E', {"ID", "N"});
    ASSERT_EQ(t.rows.size(), 5u) << run.console.str();
    double sum = 0;
    for (const auto& r : t.rows) sum += r[0];
    EXPECT_EQ(sum, 21195) << run.console.str();
  }
}

TEST(Spreadsheet, CellNumbers) {
  struct Case {
    const char* cell;
    bool ok;
    double value;
  };
  const Case cases[] = {
      {"12", true, 12},    {"-3,5", true, -3.5},  {" +.5 ", true, 0.5}, {"1e3", true, 1000},
      {"2D-1", true, 0.2}, {"1.5E+2", true, 150}, {"58-68", false, 0},  {"2024-01", false, 0},
      {"1+5", false, 0},   {"1.2.3", false, 0},   {"1,2,3", false, 0},  {"1e", false, 0},
      {"NaN", false, 0},   {"inf", false, 0},     {"1e999", false, 0},  {"1e-999", true, 0},
      {"", false, 0},      {"-", false, 0},
  };
  for (const Case& c : cases) {
    double v = -7;
    EXPECT_EQ(exchange::cell_number(c.cell, v), c.ok) << c.cell;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.cell;
    }
  }
  for (const char* cell : {"1,180", "12,345", "-1,000"})
    EXPECT_TRUE(exchange::thousands_look(cell)) << cell;
  for (const char* cell : {"3,5", "1,1805", "1.1,180", ",180", "1,18a"})
    EXPECT_FALSE(exchange::thousands_look(cell)) << cell;
}

// Every text of up to eight characters of digits, marks, signs and their neighbours in the
// byte order ('/' and ':'), a blank, a letter and a byte above 0x7F: read as a number exactly
// when it is a sign, digits and at most one decimal point or comma, to the value strtod gives
// (correctly rounded), the sign of zero included.
TEST(Spreadsheet, ShortCellsAgainstStrtod) {
  const std::string alphabet = std::string("0159.,-+/: e") + '\xFA';
  const auto plain = [](const std::string& cell) {
    std::size_t k = cell[0] == '-' || cell[0] == '+' ? 1 : 0;
    int digits = 0, marks = 0;
    for (; k < cell.size(); ++k) {
      if (cell[k] >= '0' && cell[k] <= '9')
        ++digits;
      else if (cell[k] == '.' || cell[k] == ',')
        ++marks;
      else
        return false;
    }
    return digits > 0 && marks <= 1;
  };
  std::vector<std::string> cells;
  const std::function<void(std::string)> extend = [&](std::string cell) {
    if (!cell.empty()) cells.push_back(cell);
    if (cell.size() == 5) return;
    for (char c : alphabet) extend(cell + c);
  };
  extend("");
  // Digits of every kind at every length up to nine, with a mark anywhere or none.
  unsigned seed = 75;
  for (int i = 0; i < 20000; ++i) {
    std::string cell = i % 3 == 0 ? "-" : "";
    const int length = 1 + i % 9;
    for (int k = 0; k < length; ++k) {
      seed = seed * 1103515245u + 12345u;
      cell += static_cast<char>('0' + (seed >> 16) % 10);
    }
    if (i % 4 != 0) cell.insert(cell.size() - (seed >> 8) % length, 1, i % 4 == 1 ? ',' : '.');
    cells.push_back(cell);
  }
  // Longer ones, up to the eight characters read in one word and past them.
  for (const char* cell : {"12345678", "-1234567", "1234.567", ".1234567", "1234567.", "99999999",
                           "123456789", "1.2345678", "00000001", "1234567,", "-0.00000", "+9,99999",
                           "1234:678", "123/5678", "1234567e", "12345 78", "1.3.5678"})
    cells.push_back(cell);
  int numbers = 0;
  for (const std::string& cell : cells) {
    double v = -7;
    const bool ok = exchange::cell_number(cell, v);
    if (!plain(cell)) {
      // Exponents and blanks are the general parser's: only the plain forms are checked here.
      if (cell.find_first_of("e ") == std::string::npos) {
        EXPECT_FALSE(ok) << cell;
      }
      continue;
    }
    ++numbers;
    std::string c = cell;
    std::replace(c.begin(), c.end(), ',', '.');
    const double want = std::strtod(c.c_str(), nullptr);
    ASSERT_TRUE(ok) << cell;
    EXPECT_EQ(std::memcmp(&v, &want, sizeof v), 0) << cell << " read " << v << ", not " << want;
  }
  EXPECT_GT(numbers, 20000);
}

// Rows read ahead on threads against the row reader: tables of random cells, nearly all in the
// common form, some rows not (blanks around a cell, a plus sign, an exponent, 17 digits, a
// thousands look, a quoted identifier, a CR LF line end, an empty line), read as they stand and
// with a tab after every row (a row the reader then takes by itself): the same identifiers,
// values to the bit and listing, on one thread and on two, under either decimal mark, with a
// cell that ends the table late or none.
TEST(Spreadsheet, RowsReadAheadAsRowByRowWhateverTheThreads) {
  const auto table = [](char mark, bool bad, bool tab_after) {
    unsigned seed = mark == '.' ? 17u : 29u;
    auto next = [&seed](unsigned n) {
      seed = seed * 1103515245u + 12345u;
      return (seed >> 8) % n;
    };
    std::string t = "ID\tA\tB\tC\n";
    for (int i = 0; i < 6000; ++i) {
      std::string line =
          next(40) == 0 ? "\"q" + std::to_string(i) + "\"" : "id" + std::to_string(i);
      for (int c = 0; c < 3; ++c) {
        std::string cell = next(2) ? "-" : "";
        const unsigned digits = 1 + next(15);
        for (unsigned k = 0; k < digits; ++k) cell += static_cast<char>('0' + next(10));
        if (next(4) != 0) cell.insert(cell.size() - next(digits + 1), 1, mark);
        switch (next(600)) {
          case 0:
            cell = " " + cell + " ";
            break;
          case 1:
            cell = cell[0] == '-' ? "+" + cell.substr(1) : "+" + cell;
            break;
          case 2:
            cell += "E-3";
            break;
          case 3:
            cell = "12345678901234567";
            break;
          case 4:
            cell = std::string("7") + mark + "125";
            break;
          default:
            break;
        }
        line += "\t" + cell;
      }
      if (bad && i == 5300) line += "x";
      if (tab_after) line += "\t";
      t += line + (next(50) == 0 ? "\r\n" : "\n");
      if (next(500) == 0) t += "\n";
    }
    return t;
  };
  const auto same_bits = [](const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
  };
  for (char mark : {'.', ','}) {
    for (bool bad : {false, true}) {
      std::string listing;
      exchange_test::TableRead slow;
      {
        Base run;
        slow = read_table(run.rs, run.file("t.txt", table(mark, bad, true)), 'E',
                          {"ID", "A", "B", "C"});
        listing = run.console.str();
      }
      ASSERT_EQ(slow.rows.size(), bad ? 5300u : 6000u) << listing;
      for (int threads : {1, 2}) {
        unit_test::ThreadCount count(threads);
        Base run;
        auto fast = read_table(run.rs, run.file("t.txt", table(mark, bad, false)), 'E',
                               {"ID", "A", "B", "C"});
        EXPECT_EQ(run.console.str(), listing) << mark << bad << threads;
        ASSERT_EQ(fast.rows.size(), slow.rows.size()) << mark << bad << threads;
        EXPECT_EQ(fast.ids, slow.ids);
        for (std::size_t r = 0; r < fast.rows.size(); ++r)
          ASSERT_TRUE(same_bits(fast.rows[r], slow.rows[r])) << "row " << r << " " << mark;
      }
    }
  }
}

// A table read through a named pipe is the table its writer wrote: the heading, the decimal
// mark and the rows read from the pipe's copy, wherever the reader stands when the writer
// ends (the writer writes a piece at each look of the reader, then all the rest and its end
// at the look `rest_at`), rows of varied length cut anywhere by the pieces.
TEST(Spreadsheet, TableThroughAPipeCopyWhereverItsWriterEnds) {
  std::string table = "ID\tC1\tC2\tC3\n";
  unsigned seed = 11;
  for (int i = 0; i < 4000; ++i) {
    seed = seed * 1103515245u + 12345u;
    table += "r" + std::to_string(i) + "\t" + std::to_string(seed % 1000) + "." +
             std::to_string(seed >> 20 & 7) + "\t" + std::to_string(i % 13) + "\t" +
             std::string(1 + (seed >> 8) % 9, '4') + "\n";
  }
  const std::vector<std::string> list = {"ID", "C1", "C2", "C3"};
  Base plain;
  const std::string file = plain.file("t.txt", table);
  const auto want = read_table(plain.rs, file, 'E', list);
  ASSERT_EQ(want.rows.size(), 4000u) << plain.console.str();
  const auto named = [](std::string text, const std::string& name) {
    for (std::size_t at; (at = text.find(name)) != std::string::npos;) text.replace(at, name.size(), "T");
    return text;
  };
  for (int rest_at = 1; rest_at <= 36; ++rest_at) {
    SCOPED_TRACE("the writer ends at look " + std::to_string(rest_at));
    Base run;
    const std::string fifo = (run.dir / "t.fifo").string();
    unit_test::PipeTurns writer(run.units, fifo, table, 3000, rest_at);
    const auto got = read_table(run.rs, fifo, 'E', list);
    ASSERT_EQ(got.rows.size(), want.rows.size()) << run.console.str();
    EXPECT_EQ(got.ids, want.ids);
    EXPECT_EQ(got.rows, want.rows);
    EXPECT_EQ(named(run.console.str(), fifo), named(plain.console.str(), file));
  }
}

// The decimal mark is decided by the whole file: a cell with a decimal comma megabytes after
// the first cells with a point makes both marks decimal, so that 1,234 may be either and is
// refused, never read as 1234 (LF and CR LF line ends). The rows of a file of points, more
// than a buffer holds, are read each whole and in its place.
TEST(Spreadsheet, LateCellDecidesTheDecimalMark) {
  for (const char* end : {"\n", "\r\n"}) {
    for (bool late : {false, true}) {
      std::string t = std::string("ID\tA\tB") + end + "r0\t1.5\t1,234" + end;
      for (int i = 1; i < 200000; ++i)
        t += "row" + std::to_string(i) + "\t" + std::to_string(i) + ".5000000\t2.0000000" + end;
      if (late) t += std::string("last\t2,5\t3") + end;
      Base run;
      auto r = read_table(run.rs, run.file("t.txt", t), 'E', {"ID", "A", "B"});
      if (late) {
        // Both marks written as decimals: 1,234 may be either, and is refused with the lines
        // of the cells that show each mark, counted across the lines passed over.
        EXPECT_TRUE(run.said("(1.5 a la ligne 2, colonne A; 2,5 a la ligne 200002, colonne A)"))
            << run.console.str();
        EXPECT_EQ(r.rows.size(), 0u);
        continue;
      }
      ASSERT_EQ(r.rows.size(), 200000u) << run.console.str();
      EXPECT_EQ(r.rows[0][1], 1234.0);
      for (std::size_t i = 1; i < 200000; ++i)
        ASSERT_TRUE(r.rows[i] == std::vector<double>({static_cast<double>(i) + 0.5, 2.0}) &&
                    r.ids[i] == "row" + std::to_string(i).substr(0, 1))
            << i;
    }
  }
}

TEST(Spreadsheet, EmptyHeadingCellKeepsColumnsAligned) {
  Base run;
  auto t = read_table(run.rs, run.file("t.txt", "ID\t\tB\nr1\t9\t2\n"), 'E', {"ID", "B"});
  ASSERT_EQ(t.rows.size(), 1u) << run.console.str();
  EXPECT_EQ(t.rows[0][0], 2.0);
}

TEST(Portable, Numbers) {
  struct Case {
    std::string text;
    long long n;
    double x;
    bool missing;
  };
  const Case cases[] = {
      {"1A/", 40, 40.0, false}, {"-1A.F/", -40, -40.5, false}, {"1+2/", 900, 900.0, false},
      {"*.", 0, 0.0, true},     {"-2.F/", -2, -2.5, false},
  };
  for (const Case& c : cases) {
    Base run;
    rt::OpenSpec spec;
    spec.file = run.file("n.por", std::string(200, ' ') + "\n0SPSSPORT" + c.text + "\n");
    ASSERT_EQ(run.units.open(11, spec), 0);
    run.rs.extuni.EXTCOU = 11;
    for (int i = 0; i < 9; ++i) GETCAR(run.rs);
    double x = -1;
    long long n = -1;
    bool missing = false;
    GETNUM(run.rs, 1, x, n, 0, &missing);
    EXPECT_EQ(n, c.n) << c.text;
    EXPECT_EQ(x, c.x) << c.text;
    EXPECT_EQ(missing, c.missing) << c.text;
  }
}

// Each number is its base-30 digits times a power of 30, rounded once: at the ends of the
// range (a subnormal, the smallest normal, the largest double) and on every number of a file
// pspp wrote, bit for bit against the rational decoding of make_exact.py.
TEST(Portable, NumbersAreDecodedExactly) {
  struct Case {
    std::string text;
    double x;
  };
  const Case cases[] = {
      {"LFD7NO93SB90D5I4-79/", 1e-300},
      {"1FMLHT11T4NJOKG2-7O/", 5e-324},
      {"BITHA68MS8LMOJRE-7E/", 2.2250738585072014e-308},
      {"A9E17IR6IFL31DNQ+6D/", 1.7976931348623157e308},
      {"-300000000002SF2D-G/", -0.1},
      {"1-TT/", 0.0},  // far below the smallest double
  };
  for (const Case& c : cases) {
    Base run;
    rt::OpenSpec spec;
    spec.file = run.file("n.por", "0SPSSPORT" + c.text + "\n");
    ASSERT_EQ(run.units.open(11, spec), 0);
    run.rs.extuni.EXTCOU = 11;
    for (int i = 0; i < 9; ++i) GETCAR(run.rs);
    double x = -1;
    long long n = -1;
    GETNUM(run.rs, 1, x, n, 0);
    EXPECT_EQ(x, c.x) << c.text;
  }

  Base run;
  rt::OpenSpec spec;
  spec.file = fixtures + "exact.por";
  spec.status = rt::Status::Old;
  spec.action = rt::Action::Read;
  ASSERT_EQ(run.units.open(11, spec), 0);
  run.rs.extuni.EXTCOU = 11;
  int ierr = 0, nvar = 0;
  DSPP(run.rs, 1, ierr, nvar);
  ASSERT_EQ(nvar, 1);
  std::ifstream ref(fixtures + "exact_reference.txt");
  std::string want;
  int checked = 0, wrong = 0;
  while (ref >> want) {
    double x = 0;
    long long n = 0;
    bool missing = false;
    GETNUM(run.rs, 1, x, n, 0, &missing);
    if (want == "missing") {
      EXPECT_TRUE(missing) << checked;
    } else {
      const double w = std::strtod(want.c_str(), nullptr);
      if (std::memcmp(&x, &w, sizeof x) != 0) {
        ++wrong;
        ADD_FAILURE() << "value " << checked << ": " << std::hexfloat << x << " for " << want;
      }
    }
    ++checked;
  }
  EXPECT_GT(checked, 2000);
  EXPECT_EQ(wrong, 0);
}

TEST(Portable, PsppFilesWithAndWithoutLabels) {
  for (const char* name : {"haireye_plain.por", "haireye_labels.por"}) {
    Base run;
    auto t = read_table(run.rs, fixtures + name, 'S', {"ID", "BROW", "BLUE", "HAZE", "GREE"});
    ASSERT_TRUE(t.dictionary_ok) << name;
    ASSERT_EQ(t.rows.size(), 4u) << name << run.console.str();
    EXPECT_EQ(t.ids[2], "RED ");
    EXPECT_EQ(t.rows[1], (std::vector<double>{119, 84, 54, 29}));
  }
}

TEST(Portable, ValuesAndMissing) {
  Base run;
  auto t = read_table(run.rs, fixtures + "values.por", 'S', {"ID", "X"});
  ASSERT_EQ(t.rows.size(), 4u) << run.console.str();
  const double want[] = {-1234.5678901234567, 1.2345678901234567e-70, 9.87654321098765e60,
                         1.0 / 3.0};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(t.rows[i][0], want[i], 1e-12 * std::fabs(want[i]));
  Base run2;
  auto m = read_table(run2.rs, fixtures + "missing.por", 'S', {"ID", "X"});
  EXPECT_EQ(m.rows.size(), 1u);
  EXPECT_TRUE(run2.said("valeur manquante pour la variable X au cas 2"));
}

// A character variable in a list of numbers, in both engines: its texts are numbers, or the
// program stops with the variable's name (never a silent 0, never a shorter table).
TEST(Portable, CharacterVariableReadAsNumber) {
  for (const char* engine : {"por", "xpt"}) {
    const char letter = engine[0] == 'p' ? 'S' : 'X';
    Base run;
    auto t = read_table(run.rs, fixtures + "text_numbers." + engine, letter, {"ID", "T", "X"});
    ASSERT_EQ(t.rows.size(), 3u) << engine << run.console.str();
    EXPECT_EQ(t.rows[0], (std::vector<double>{12, 1})) << engine;
    EXPECT_EQ(t.rows[1], (std::vector<double>{3.5, 2})) << engine;
    EXPECT_EQ(t.rows[2], (std::vector<double>{-400, 3})) << engine;
    Base bad;
    auto w = read_table(bad.rs, fixtures + "text_word." + engine, letter, {"ID", "T", "X"});
    EXPECT_EQ(w.rows.size(), 1u) << engine;
    EXPECT_TRUE(w.stopped) << engine;
    EXPECT_TRUE(bad.said("Erreur conversion numerique: abc")) << bad.console.str();
    EXPECT_TRUE(bad.said("(variable T ")) << engine;
  }
}

TEST(Portable, BadFilesStopWithAMessage) {
  const std::string good = [] {
    std::ifstream in(fixtures + "haireye_plain.por", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }();
  struct Case {
    std::string name, bytes, says;
  };
  const Case cases[] = {
      {"empty", "", "pas trouve debut table spss"},
      {"no signature", std::string(300, 'x'), "pas trouve debut table spss"},
      {"system file", "$FL2@(#) IBM SPSS STATISTICS 64-bit Linux\n" + std::string(300, 'x'),
       "est un fichier systeme spss (.sav), pas un fichier portable"},
      {"cut in header", good.substr(0, 500), "paragraphe inconnu"},
      {"cut in a number", good.substr(0, good.find("74/2/ID") + 1), "illisible"},
      {"unknown tag", good.substr(0, good.find("74/2/ID")) + "Q\n", "paragraphe inconnu"},
      {"cut in a case", good.substr(0, good.find("BROW3T/2O/") + 10), "coupe dans le cas 2"},
      {"cut in a string", good.substr(0, good.find("BROW3T/2O/") + 2), "coupe dans le cas"},
      {"filler missing", good.substr(0, good.find("ZZZ")) + "   \n", "coupe dans le cas 5"},
  };
  for (const Case& c : cases) {
    Base run;
    auto t = read_table(run.rs, run.file("t.por", c.bytes), 'S', {"ID", "BROW"});
    EXPECT_TRUE(t.stopped) << c.name;
    EXPECT_TRUE(run.said(c.says)) << c.name << "\n" << run.console.str();
  }
}

}  // namespace

// A name not found in a heading of another code: the note names both codes, Shift-JIS too.
TEST(Spreadsheet, EncodingNoteNamesBothCodes) {
  EXPECT_EQ(exchange::encoding_note("Préf", rt::TextCode::ShiftJis, "f.txt"),
            "les octets de l'en-tete du fichier f.txt ne sont pas dans le codage du protocole "
            "(fichier en Shift-JIS, protocole en UTF-8): enregistrez-les dans le meme codage");
  EXPECT_NE(exchange::encoding_note("Pr\xE9" "f", rt::TextCode::Utf8, "f.txt")
                .find("(fichier en UTF-8, protocole en un octet par caractere (Latin-1, Windows-1252))"),
            std::string::npos);
  EXPECT_EQ(exchange::encoding_note("Pref", rt::TextCode::ShiftJis, "f.txt"), "");
  // A one-byte file is named in the page its heading was read in.
  EXPECT_NE(exchange::encoding_note("Χώρα", rt::TextCode::OneByte, "f.txt", rt::CodePage::W1253)
                .find("(fichier en un octet par caractere (Windows-1253), protocole en UTF-8)"),
            std::string::npos);
}

// Identifiers keep four bytes, cut at a character in every code: a Shift-JIS A京都府 is A京
// (no lead byte of 都 left alone), a Windows-1252 identifier keeps its bytes.
TEST(Spreadsheet, IdentifiersCutAtACharacterInEveryCode) {
  Base run;
  auto t = read_table(run.rs,
                      run.file("t.txt", "ID\tA\nA\x8B\x9E\x93\x73\x95\x7B\t1\nl\x92H\xE9rault\t2\n"),
                      'E', {"ID", "A"});
  ASSERT_EQ(t.rows.size(), 2u) << run.console.str();
  EXPECT_EQ(t.ids[0], "A\x8B\x9E ");
  EXPECT_EQ(t.ids[1], "l\x92H\xE9");
}

// A list card names a heading's column in the heading's own code: a one-byte name whose last
// kept byte could begin a UTF-8 character is matched by its bytes, and the letters of Latin,
// Cyrillic and Greek names match without case, in UTF-8 and in the one-byte code pages.
TEST(Spreadsheet, NamesMatchedInTheHeadingsCode) {
  const struct {
    const char* heading;  // the second column's name, in the file's code
    const char* card;     // the card's word, raised as the card reader raises it
  } cases[] = {
      {"Ann\xE9" "e", "ANN\xC9"},                  // Windows-1252 Année, ANNÉ
      {"St\xED\x9Enosti", "ST\xCD\x9E"},           // Windows-1250 Stížnosti, STÍž
      {"Pie\xF0" "as", "PIE\xD0"},                 // Windows-1257 Piešas, PIEŠ
      {"Ien\xE2kumi", "IEN\xC2"},                  // Windows-1257 Ienākumi, IENĀ
      {"Quantit\xE9", "QUAN"},                     // Windows-1252 Quantité
      {"\xD1\xF3\xE4\xFC\xFF", "\xD1\xD3\xC4\xDC"},  // Windows-1251 Судья, СУДЬ
      {"\xFF\xEC\xE0", "\xDF\xCC\xC0"},            // Windows-1251 яма, ЯМА
      {"\xEC\xB3\xF1\xF2\xEE", "\xCC\xB2\xD1\xD2"},  // Windows-1251 місто, МІСТ
      {"\xD0\xFC\xEB\xE7", "\xD0\xBC\xCB\xC7"},    // Windows-1253 Πόλη, ΠΌΛΗ
      {"M\xFDto", "M\xDDTO"},                    // Windows-1252 Mýto, MÝTO
      {"Судья", "СУДЬ"},                           // UTF-8: four letters, as in 1251
      {"Πόλη", "ΠΌΛΗ"},
      {"Łódźki", "ŁÓDŹ"},
  };
  for (const auto& c : cases) {
    Base run;
    const std::string heading = std::string("ID\t") + c.heading + "\n";
    auto t = read_table(run.rs, run.file("t.txt", heading + "r1\t5\nr2\t7\n"), 'E', {"ID", c.card});
    EXPECT_EQ(t.bascul_end, 0) << c.heading << "\n" << run.console.str();
    ASSERT_EQ(t.rows.size(), 2u) << c.heading << "\n" << run.console.str();
    EXPECT_EQ(t.rows[1][0], 7.0) << c.heading;
    EXPECT_FALSE(run.said("protocole en UTF-8")) << c.heading;
  }
  // The whole file in one page: a Windows-1252 Mýto and Dòna are not MITO and DÓNA, as
  // Windows-1254 (ı) and 1253 (ς) would read them.
  Base run;
  auto t = read_table(run.rs, run.file("t.txt", "ID\tM\xFDto\tD\xF2na\nr1\t5\t6\n"), 'E',
                      {"ID", "MITO", "D\xD3NA"});
  EXPECT_EQ(t.bascul_end, 1) << run.console.str();
  EXPECT_TRUE(run.said("variable MITO pas trouvee")) << run.console.str();
  EXPECT_TRUE(run.said("variable D\xD3NA pas trouvee")) << run.console.str();
}

// A list word that is a whole name of the heading reads that column, whatever the script
// and the code: the card's word as the card reader leaves it (letters beyond ASCII of a
// one-byte protocol as written, a UTF-8 one's raised), the heading in the code a save gives.
// Names equal case aside (IŞIK and Işık, MAẞ and maß, ǄAMIJA and ǅamija, a decomposed
// Tuổi) are one; the name written as the word is read before another equal to it case
// aside (Windows-1254's YİL and Yıl, read as 1252's YÝL and Yýl).
TEST(Spreadsheet, WholeNamesReadTheirColumnInEveryScript) {
  const struct {
    const char* heading;  // the names after ID
    const char* card;
    int column;                 // the column read, from 1 after ID
    const char* typed = nullptr;  // the word as typed, where the card raised it
  } cases[] = {
      {"\xCA\xD9\xC4\x09\xD7\xFE\xF1\xE1\x09\xD7\xDE\xF1\xE1\x09\xD4\xC9\xCC\xC7", "\xD7\xDE\xF1\xE1", 3},  // 1253 ΚΩΔ Χώρα Χήρα ΤΙΜΗ: Χήρα
      {"\xCA\xD9\xC4\x09\xD7\xFE\xF1\xE1\x09\xD7\xDE\xF1\xE1\x09\xD4\xC9\xCC\xC7", "\xD7\xFE\xF1\xE1", 2},  // Χώρα
      {"\xD0\xFC\xEB\xE7\x09\xD0\xEF\xEB\xE7", "\xD0\xFC\xEB\xE7", 1},  // 1253 Πόλη Πολη: Πόλη
      {"\xC3\xD3\xC7\xD3\x09\xE3\xD3\xC7\xD3", "\xE3\xD3\xC7\xD3", 2},  // 1256 أساس مساس: مساس
      {"\xCD\xCC\xE3\x09\xED\xCC\xE3", "\xED\xCC\xE3", 2},  // 1256 حجم يجم: يجم
      {"A\x91\xC5\x8C\x82\x09" "A\x91\xE5\x8D\xE3", "A\x91\xE5\x8D\xE3", 2},  // Shift-JIS A打撃 A大阪: A大阪
      {"\x94N\x97\xCE\x09\x94N\x97\xEE", "\x94N\x97\xEE", 2},  // 年緑 年齢: 年齢
      {"A\x91\xE5\x8D\xE3\x95{", "A\x91\xE5\x8D\xE3\x95{", 1},  // A大阪府 alone
      {"\x83|\x83" "C\x83\x93\x83g\x09\x83|\x83" "c\x83_\x83\x80", "\x83|\x83" "c\x83_\x83\x80", 2},  // ポイント ポツダム: ポツダム
      {"\x83" "A\x83" "C\x09\x83" "a\x83" "c", "\x83" "a\x83" "c", 2},  // アイ ヂツ: ヂツ
      {"体重\t体温\t体长", "体长", 3},  // UTF-8: the same first four bytes
      {"Ёлка\tЕлка\tЕль", "ЕЛЬ", 3},
      {"Y\xFDl\x09Y\xDDL", "Y\xDDL", 2},  // 1254 Yıl YİL, read as 1252: YİL
      {"Y\xFDl\x09Y\xDDL", "Y\xFDL", 1, "Y\xFDl"},  // Yıl, as typed
      {"Işık\tKış", "IŞIK", 1},
      {"maß\tMAS", "MAẞ", 1},
      {"Dzamija\tǅamija", "ǄAMIJA", 2},
      {"Tên\tTuo\xCC\x82\xCC\x89i", "TUỔI", 2},  // decomposed Tuổi
      {"\xE1\x84\x82\xE1\x85\xA1\xE1\x84\x8B\xE1\x85\xB5\x09성별", "나이", 1},  // decomposed 나이
      {"\xCC\xE5\xD6\xD8\x09\xCC\xE5\xCE\xC2\x09\xCC\xE5\xB3\xA4", "\xCC\xE5\xB3\xA4", 3},  // GBK 体重 体温 体长: 体长
      {"\xB3\xAA\xC0\xCC\x09\xB3\xAA\xB6\xF3", "\xB3\xAA\xB6\xF3", 2},  // EUC-KR 나이 나라: 나라
      {"\xE2\xE9\xEC\x09\xF9\xED", "\xF9\xED", 2},  // 1255 גיל שם: שם
      {"\xCD\xD2\xC2\xD8\x09\xAA\xD7\xE8\xCD", "\xAA\xD7\xE8\xCD", 2},  // 874 อายุ ชื่อ: ชื่อ
      // A UTF-8 protocol's word against a file saved in its own page: read in that page.
      {"\xCA\xD9\xC4\x09\xD7\xFE\xF1\xE1\x09\xD7\xDE\xF1\xE1\x09\xD4\xC9\xCC\xC7", "ΧΉΡΑ", 3},
      {"\xC3\xD3\xC7\xD3\x09\xE3\xD3\xC7\xD3", "مساس", 2},
      {"\xE2\xE9\xEC\x09\xF9\xED", "שם", 2},
      {"\xCD\xD2\xC2\xD8\x09\xAA\xD7\xE8\xCD", "ชื่อ", 2},
      {"\xD6\xE5\xED\xE0\x09\xC5\xEB\xFC", "ЦЕНА", 1},  // 1251 Цена Ель
      {"\xCC\xE5\xD6\xD8\x09\xCC\xE5\xCE\xC2\x09\xCC\xE5\xB3\xA4", "体长", 3},
      {"\xB3\xAA\xC0\xCC\x09\xB3\xAA\xB6\xF3", "나라", 2},
      {"\x94N\x97\xCE\x09\x94N\x97\xEE", "年齢", 2},
  };
  for (const auto& c : cases) {
    Base run;
    const std::string heading = c.heading;
    const long columns = std::count(heading.begin(), heading.end(), '\t') + 1;
    std::string row = "r1";
    for (int k = 1; k <= columns; ++k) row += "\t" + std::to_string(k);
    if (c.typed != nullptr) run.rs.dicext.LISTYPED[0] = {"ID", c.typed};
    auto t = read_table(run.rs, run.file("t.txt", std::string("ID\t") + c.heading + "\n" + row + "\n"),
                        'E', {"ID", c.card});
    ASSERT_EQ(t.rows.size(), 1u) << c.heading << " " << c.card << "\n" << run.console.str();
    EXPECT_EQ(t.rows[0][0], c.column) << c.heading << " " << c.card;
    EXPECT_FALSE(run.said("plusieurs variables")) << c.heading << " " << c.card;
  }
  // A word that is no whole name still names the first of the names its four characters
  // begin, and says so.
  Base run;
  auto t = read_table(run.rs, run.file("t.txt", "ID\t体重指数A\t体重指数B\nr1\t1\t2\n"), 'E', {"ID", "体重指数"});
  ASSERT_EQ(t.rows.size(), 1u) << run.console.str();
  EXPECT_EQ(t.rows[0][0], 1.0);
  EXPECT_TRUE(run.said("plusieurs variables commencent ainsi, la premiere est lue")) << run.console.str();
}

// A portable file's names of more than four letters: GROUPB reads GROUPB, not the first
// GROUP; a word of four letters, the first of those it begins.
TEST(Portable, WholeNamesReadTheirVariable) {
  const struct {
    const char* word;
    double value;
  } cases[] = {{"GROUPB", 10}, {"groupn", 100}, {"GROUPA", 1}, {"GROU", 1}};
  for (const auto& c : cases) {
    Base run;
    auto t = read_table(run.rs, fixtures + "groups.por", 'S', {"ID", c.word});
    ASSERT_EQ(t.rows.size(), 2u) << c.word << "\n" << run.console.str();
    EXPECT_EQ(t.rows[0][0], c.value) << c.word;
  }
}

// Of two names that share their four bytes, the card's four name the first, and the listing
// says which is read; the heading says two names are one exactly when a card finds both,
// case aside in the heading's page.
TEST(Spreadsheet, FirstOfTwoNamesSharingFourLettersIsRead) {
  const struct {
    const char* heading;
    const char* card;
    bool one;      // the two names are one to the card
    double value;  // the value read
  } cases[] = {
      {"ID\tWEIGHT\tWEIGHTKG", "WEIG", true, 5},
      {"ID\t\xDF\xEC\xEA\xE0" "1\t\xFF\xEC\xEA\xE0" "2", "\xDF\xCC\xCA\xC0", true, 5},  // 1251 Ямка, ямка
      {"ID\tM\xFDto1\tMITO2", "MITO", false, 9},  // 1252: Mýto is not MITO
  };
  for (const auto& c : cases) {
    Base run;
    auto t = read_table(run.rs, run.file("t.txt", std::string(c.heading) + "\nr1\t5\t9\n"), 'E',
                        {"ID", c.card});
    ASSERT_EQ(t.rows.size(), 1u) << c.heading << run.console.str();
    EXPECT_EQ(t.rows[0][0], c.value) << c.heading;
    EXPECT_EQ(run.said("deviennent un seul"), c.one) << c.heading << run.console.str();
    EXPECT_EQ(run.said("la premiere est lue"), c.one) << c.heading << run.console.str();
  }
}

// Cells whose group marks contradict each other over the decimal mark: the table is refused,
// naming two cells that disagree, never read by one of the rules.
TEST(Spreadsheet, GroupMarksThatContradictEachOtherAreRefused) {
  const struct {
    std::string text;
    std::vector<std::string> says;
  } cases[] = {
      // Beside 1'180 and 1<NBSP>180 the point and the comma would both be decimal marks.
      {"ID\tA\tB\nr1\t1'180\t5\nr2\t1\xC2\xA0" "180\t6\nr3\t1.180\t7\nr4\t2,350\t8\nr5\t999\t9\n",
       {"se contredisent (1.180 a la ligne 4, colonne A; 2,350 a la ligne 5, colonne A)",
        "a cote de 1'180 a la ligne 2, colonne A"}},
      // One byte a character, 0xA0 groups; the two marks in two columns.
      {"ID\tA\tB\nr1\t1\xA0" "180\t1.250\nr2\t2\t2,350\nr3\t3\t999\n",
       {"se contredisent (1.250 a la ligne 2, colonne B; 2,350 a la ligne 3, colonne B)",
        "a cote de 1<A0>180 a la ligne 2, colonne A"}},
      // Two columns whose forms give two marks: 1.180 beside 999, 2,350 beside 12.
      {"ID\tA\tB\nr1\t1.180\t2,350\nr2\t999\t12\n",
       {"se contredisent (1.180 a la ligne 2, colonne A; 2,350 a la ligne 2, colonne B)"}},
  };
  for (const auto& c : cases) {
    Base run;
    auto t = read_table(run.rs, run.file("t.txt", c.text), 'E', {"ID", "A", "B"});
    EXPECT_TRUE(t.stopped) << c.text << run.console.str();
    EXPECT_TRUE(run.said("le tableau est refuse")) << c.text << run.console.str();
    for (const std::string& s : c.says) EXPECT_TRUE(run.said(s)) << s << "\n" << run.console.str();
    EXPECT_FALSE(run.said("aucune cellule du fichier ne donne la marque decimale")) << run.console.str();
  }
}
