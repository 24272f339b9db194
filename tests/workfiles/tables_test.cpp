#include "workfiles/tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "workfiles/fmtstd.h"
#include "cards/reader_state.h"
#include "../support/unit_support.h"
#include "state/run_state.h"
#include "runtime/format.h"
#include "runtime/stop.h"
#include "runtime/units.h"

using namespace cards;
using namespace workfiles;

namespace fs = std::filesystem;

namespace {

using unit_test::fixtures;
using unit_test::read_file;

// A run with its listing on the console stream and a scratch directory for the tables.
struct Tables : ::testing::Test, unit_test::ConsoleRun {
  fs::path dir;

  void SetUp() override { dir = unit_test::make_test_dir("tables"); }
  void TearDown() override {
    units.close_all();
    fs::remove_all(dir);
  }

  std::string path(const std::string& name) { return (dir / name).string(); }

  // A text table on unit 11.
  void text_table(const std::string& contents, int unit = 11) {
    std::ofstream(path("data.txt"), std::ios::binary) << contents;
    ASSERT_EQ(units.open(unit, {path("data.txt"), rt::Status::Old, rt::Action::Read}), 0);
  }
  // A binary table of 4-byte words on unit 12: each row an identifier and its reals.
  void binary_table(const std::vector<std::pair<std::string, std::vector<float>>>& rows,
                    std::size_t extra_bytes = 0) {
    std::ofstream out(path("data.bin"), std::ios::binary);
    for (const auto& [id, values] : rows) {
      out.write(id.data(), 4);
      for (float v : values) out.write(reinterpret_cast<const char*>(&v), 4);
    }
    out.write("\0\0\0", static_cast<std::streamsize>(extra_bytes));
    out.close();
    ASSERT_EQ(
        units.open(12, {path("data.bin"), rt::Status::Old, rt::Action::Read, rt::Form::Direct, 4}),
        0);
  }
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    std::istringstream in(console.str());
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }
};

// An identifier of fixed columns holds no part of a character: in a UTF-8 table the bytes of
// a character that its columns cut are dropped (the user's last column inside ń; the last
// four bytes of a wider field beginning inside one); a Latin-1 table keeps its bytes.
TEST_F(Tables, IdentifierColumnsKeepWholeCharacters) {
  const struct {
    const char* row;
    const char* format;
    const char* id;
  } cases[] = {
      {"Gdańsk     1.5\n", "(A4,T13,F3.1)", "Gda "},
      {"Gdańsk     1.5\n", "(A5,T13,F3.1)", "dań"},
      {"Gdańsk     1.5\n", "(A8,T13,F3.1)", "sk  "},
      {"東京都   1.5\n", "(A9,T13,F3.1)", "都 "},
      {"Gen\xE8ve      1.5\n", "(A4,T13,F3.1)", "Gen\xE8"},
      {"ID01        1.5\n", "(A4,T13,F3.1)", "ID01"},
  };
  for (const auto& c : cases) {
    units.close(11);
    text_table(c.row);
    std::string fmt = c.format + std::string(1190, ' ');
    std::string id = "????";
    std::vector<double> x(1, 9.0);
    int iend = -1;
    TABLAF(rs, id, x, 1, 11, fmt, iend);
    EXPECT_EQ(iend, 0) << c.row;
    EXPECT_EQ(id, c.id) << c.row;
    EXPECT_DOUBLE_EQ(x[0], 1.5) << c.row;
  }
}

TEST_F(Tables, TextRowsThenEndOfTable) {
  text_table("ID01    1.5    2.5\nID02    3.0       \nID03\n");
  std::string fmt = "(A4,2F7.1)" + std::string(1190, ' ');
  std::string id = "????";
  std::vector<double> x(2, 9.0);
  int iend = -1;
  TABLAF(rs, id, x, 2, 11, fmt, iend);
  EXPECT_EQ(iend, 0);
  EXPECT_EQ(id, "ID01");
  EXPECT_DOUBLE_EQ(x[0], 1.5);
  EXPECT_DOUBLE_EQ(x[1], 2.5);
  TABLAF(rs, id, x, 2, 11, fmt, iend);
  EXPECT_EQ(id, "ID02");
  EXPECT_DOUBLE_EQ(x[1], 0.0);  // blank field
  // A record shorter than its format is padded with blanks.
  TABLAF(rs, id, x, 2, 11, fmt, iend);
  EXPECT_EQ(iend, 0);
  EXPECT_EQ(id, "ID03");
  EXPECT_DOUBLE_EQ(x[0], 0.0);
  x.assign(2, 9.0);
  TABLAF(rs, id, x, 2, 11, fmt, iend);
  EXPECT_EQ(iend, 1);
  EXPECT_EQ(id, "ID03");
  EXPECT_EQ(x, std::vector<double>(2, 0.0));
  EXPECT_EQ(console.str(), "");
}

TEST_F(Tables, IdentifierOnlyAndRowsOverSeveralLines) {
  text_table("AAAA   1   2\n   3\nBBBB   4   5\n   6\n");
  std::string two_lines = "(A4,2F4.0/F4.0)";
  std::string id;
  std::vector<double> x(3);
  int iend = 0;
  TABLAF(rs, id, x, 3, 11, two_lines, iend);
  EXPECT_EQ(id, "AAAA");
  EXPECT_EQ(x, (std::vector<double>{1, 2, 3}));
  // n = 0: the identifier only; the read stops before the values, on the first line.
  TABLAF(rs, id, x, 0, 11, two_lines, iend);
  EXPECT_EQ(id, "BBBB");
  EXPECT_EQ(x, (std::vector<double>{1, 2, 3}));
  TABLA0(rs, id, 11, two_lines, iend);
  EXPECT_EQ(id, "   6");
  TABLA0(rs, id, 11, two_lines, iend);
  EXPECT_EQ(iend, 1);
}

// A format that goes on past the last value (a list card ending in "/") meets the end of the
// file after the last row's values: that row is kept. A row whose values are not all in the
// file is not. One case per kind of last value, which each reader checks its own way.
TEST_F(Tables, EndOfFileAfterTheLastValue) {
  enum Reader { AF, AI, AA, FAC };
  struct Case {
    Reader reader;
    std::string contents;
    std::string fmt;
    std::vector<std::string> ids;  // the rows delivered, then the end
  };
  const Case cases[] = {
      {AF, "AAAA    1.00    5.00\n\nBBBB    2.00    5.00\n", "(A4,2F8.2,/)", {"AAAA", "BBBB"}},
      // (A last line without its line end, read past, is a cut row: refused, in the cases of
      // cut_rows_fixed_columns.)
      {AF, "AAAA    1.00    5.00\n\n\nBBBB    2.00    5.00\n", "(A4,2F8.2,//)", {"AAAA", "BBBB"}},
      {AF, "AAAA    1.00\n    2.00\nBBBB    2.00\n", "(A4,F8.2/F8.2)", {"AAAA"}},
      {AI, "AAAA 1 2\n\nBBBB 3 4\n", "(A4,2I2,/)", {"AAAA", "BBBB"}},
      {AA, "AAAAxy\n\nBBBBzt\n", "(A4,2A1,/)", {"AAAA", "BBBB"}},
      {FAC,
       "CCCC 0.10000000E+01 0.20000000E+01 0.30000000E+01\n",
       "(A4,3E15.8/(5E15.8))",
       {"CCCC"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fmt);
    units.close(11);
    text_table(c.contents);
    std::vector<std::string> got;
    std::string fmt = c.fmt;
    for (int row = 0; row < 4; ++row) {
      std::string id = "????";
      std::vector<double> x(2, 9.0);
      std::vector<int> ix(2, 9);
      std::vector<std::string> ich(2);
      double iner = 9, poid = 9;
      int iend = -1;
      switch (c.reader) {
        case AF:
          TABLAF(rs, id, x, 2, 11, fmt, iend);
          break;
        case AI:
          TABLAI(rs, id, ix, 2, 11, fmt, iend);
          break;
        case AA:
          TABLAA(rs, id, ich, 2, 11, fmt, iend);
          break;
        case FAC:
          TABFAC(rs, id, iner, poid, x, 1, 11, fmt, iend);
          break;
      }
      if (iend != 0) {
        EXPECT_EQ(id, "????");
        if (c.reader == AF) {
          EXPECT_EQ(x, std::vector<double>(2, 0.0));
        }
        break;
      }
      got.push_back(id);
      switch (c.reader) {
        case AF:
          EXPECT_EQ(x[0], row + 1.0);
          break;
        case AI:
          EXPECT_EQ(ix[1], 2 * row + 2);
          break;
        case AA:
          EXPECT_EQ(ich[1], row == 0 ? "y   " : "t   ");
          break;
        case FAC:
          EXPECT_EQ(x[0], 3.0);
          break;
      }
    }
    EXPECT_EQ(got, c.ids);
  }
  EXPECT_EQ(console.str(), "");
}

// A factor record of exactly five reals is followed by an empty line; reading fewer factors
// than were written leaves it behind, and it must not come back as an element.
TEST_F(Tables, FactorFileReadWithFewerFactors) {
  std::string write_fmt, read_fmt;
  FMTST7(rs, "FACT", write_fmt);
  FMTSTD(rs, "FACT", read_fmt);
  ASSERT_EQ(units.open(21, {path("fact.txt"), rt::Status::Replace, rt::Action::Write}), 0);
  for (int i = 1; i <= 3; ++i) {
    std::vector<double> f{1.0 * i, 2.0 * i, 3.0 * i};
    ECRFAC(rs, "F00" + std::to_string(i), 0.5, 1.0, f, 3, 21, write_fmt);
  }
  ASSERT_EQ(units.close(21), 0);
  for (int nf : {0, 2, 3}) {
    SCOPED_TRACE(nf);
    ASSERT_EQ(units.open(11, {path("fact.txt"), rt::Status::Old, rt::Action::Read}), 0);
    std::vector<std::string> ids;
    std::vector<double> f(3);
    for (int row = 0; row < 5; ++row) {
      std::string id = "????";
      double iner = 0, poid = 0;
      int iend = 0;
      TABFAC(rs, id, iner, poid, f, nf, 11, read_fmt, iend);
      if (iend != 0) break;
      ids.push_back(id);
      EXPECT_EQ(poid, 1.0);
      if (nf >= 2) {
        EXPECT_EQ(f[1], 2.0 * (row + 1));
      }
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"F001", "F002", "F003"}));
    ASSERT_EQ(units.close(11), 0);
  }
}

// The layout of a factor file is decided once, from its first record and the stored count
// when it is known (a record must hold at least that many); every record is then read whole
// by it. Identifiers of digits and values
// that fill their fields, or next lines that begin with blanks, cannot mislead it.
TEST_F(Tables, FactorLayoutDecidedOnce) {
  const std::string e1 = "0.100000000E+01", e2 = "0.200000000E+01", e3 = "-.300000000E+01";
  const std::string first =
      " 0.50000000E+00 0.10000000E+01 0.10000000E+01 0.20000000E+01 0.30000000E+01";
  struct Case {
    std::string contents;
    int stored;
    std::vector<std::string> ids;  // the records read, then the end
    std::string refusal;           // or the line of the refusal
  };
  const Case cases[] = {
      {"1001" + e1 + e1 + e1 + e2 + e3 + "\n0007" + e1 + e1 + e2 + e2 + e3 + "\n1003" + e1 + e1 +
           e1 + e2 + e3 + "\n",
       0,
       {"1001", "0007", "1003"},
       ""},
      {"W001" + first + "\n       0.659148      -1.641397\nW002" + first +
           "\n       1.000000       2.000000\n",
       0,
       {"W001", "W002"},
       ""},
      {"W001" + first + "\n       0.659148      -1.641397\nW002" + first +
           "\n       1.000000       2.000000\n",
       5,
       {"W001", "W002"},
       ""},
      {"W101" + first + " \t\n\nW102" + first + "\n",
       0,
       {"W101", "W102"},
       ""},  // trailing blank, tab
      // Records of more factors than the caller says are stored give their first ones;
      // records of fewer are refused with both counts.
      {"W001" + first + "\n       0.659148      -1.641397\n", 4, {"W001"}, ""},
      {"W001" + first + "\n       0.659148      -1.641397\n",
       6,
       {},
       "  ligne     1 du fichier: enregistrement de 5 facteurs, 6 annonces"},
      {"W001" + first + "\n       0.659148      -1.641397\nW002" + first + "\nW003" + first +
           "\n       1.000000       2.000000\n",
       0,
       {"W001"},
       "  ligne     4 du fichier: enregistrement incomplet (2 lignes de 7 valeurs"},
      {"A001    0.5000    1.0000   -1.7168    0.2617\n",
       0,
       {},
       "  ligne     1 du fichier: enregistrement de facteurs illisible"},
      // A count only implied (negative) names a record of fewer, and decides no layout.
      {"W001" + first + "\n       0.659148      -1.641397\n",
       -6,
       {},
       "  ligne     1 du fichier: enregistrement de 5 facteurs, 6 demandes"},
      {"A001    0.5000    1.0000   -1.7168    0.2617\n",
       -3,
       {},
       "  ligne     1 du fichier: enregistrement de facteurs illisible"},
      // A value that is not a number: its line, element and value.
      {"W001 0.50000000E+00 0.10000000E+01 0.10000000E+01            NaN 0.30000000E+01"
       "\n       0.659148      -1.641397\n",
       0,
       {},
       "  ligne     1 du fichier, individu W001, facteur   2 non fini: NaN"},
  };
  std::string fmt;
  FMTSTD(rs, "FACT", fmt);
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.contents);
    const std::string name = path("f" + std::to_string(++n) + ".fac");
    std::ofstream(name, std::ios::binary) << c.contents;
    ASSERT_EQ(units.open(11, {name, rt::Status::Old, rt::Action::Read}), 0);
    console.str("");
    std::vector<std::string> ids;
    bool refused = false;
    try {
      for (int row = 0; row < 5; ++row) {
        std::string id = "????";
        double iner = 0, poid = 0;
        std::vector<double> f(3);
        int iend = 0;
        TABFAC(rs, id, iner, poid, f, 3, 11, fmt, iend, c.stored);
        if (iend != 0) break;
        ids.push_back(id);
        EXPECT_EQ(poid, 1.0);
        EXPECT_EQ(f[2], c.contents[0] == 'W' ? 3.0 : -3.0);
      }
    } catch (const rt::ProgramStop&) {
      refused = true;
    }
    EXPECT_EQ(ids, c.ids);
    EXPECT_EQ(refused, !c.refusal.empty());
    if (refused) {
      EXPECT_NE(console.str().find(" ZAVOVO89 (TABFAC):"), std::string::npos);
      EXPECT_NE(console.str().find(c.refusal), std::string::npos) << console.str();
    }
    ASSERT_EQ(units.close(11), 0);
  }
}

TEST_F(Tables, EmptyFileEndsAtOnce) {
  text_table("");
  std::string fmt = "(A4,F8.2)";
  std::string id = "KEEP";
  std::vector<double> x(1, 5.0);
  int iend = 0;
  TABLAF(rs, id, x, 1, 11, fmt, iend);
  EXPECT_EQ(iend, 1);
  EXPECT_EQ(id, "KEEP");
  EXPECT_EQ(x[0], 0.0);
}

// A changed text in the same buffer is read with its new format, not a cached one.
TEST_F(Tables, FormatTextChangedInPlace) {
  text_table("ID011234\nID021234\n");
  std::string fmt = "(A4,2F2.0)" + std::string(100, ' ');
  std::string id;
  std::vector<double> x(2);
  int iend = 0;
  TABLAF(rs, id, x, 2, 11, fmt, iend);
  EXPECT_EQ(x, (std::vector<double>{12, 34}));
  fmt.replace(0, 10, "(A4,F4.0) ");
  TABLAF(rs, id, x, 1, 11, fmt, iend);
  EXPECT_EQ(x[0], 1234.0);
}

TEST_F(Tables, LettersWhereNumbersBelongStopWithTheErrorBlock) {
  text_table("ID01   abc\n");
  std::string fmt = "(A4,F7.1)";
  std::string id;
  std::vector<double> x(1);
  int iend = 0;
  EXPECT_THROW(TABLAF(rs, id, x, 1, 11, fmt, iend), rt::ProcessStop);
  std::vector<std::string> got = lines();
  ASSERT_EQ(got.size(), 5u) << console.str();
  EXPECT_EQ(got[0], "");
  EXPECT_EQ(got[1], " ZAVOVO89 (TABLAF):");
  EXPECT_EQ(got[2], "  ERREUR fortran numero:" + std::string(2, ' ') +
                        std::to_string(rt::IOSTAT_FORMAT) + " en lecture du fichier $F11");
  EXPECT_EQ(got[3], "  ligne     1 du fichier, individu ID01, valeur    1 illisible: \"abc\"");
  EXPECT_EQ(got[4], "  execution arretee");
}

TEST_F(Tables, UnreadableFormatStopsWithTheErrorBlock) {
  text_table("ID01   1.0\n");
  std::string fmt = "(A4,F99999.1)";
  std::string id;
  std::vector<int> ix(1);
  int iend = 0;
  EXPECT_THROW(TABLAI(rs, id, ix, 1, 11, fmt, iend), rt::ProcessStop);
  EXPECT_EQ(
      lines(),
      (std::vector<std::string>{
          "", " format fortran incorrect: (A4,F99999.1)", " colonne    6: width larger than 9999",
          "", " ZAVOVO89 (TABLAI):", "  ERREUR de lecture du fichier $F          11",
          " debut du format fortran de lecture:", " (A4,F99999.1)", "  execution arretee", ""}));
}

// A format that would repeat an empty group without end is refused at once, and the listing
// says which format and where.
TEST_F(Tables, MalformedFormatIsNamedWithItsColumn) {
  text_table("ID01   1.0    2.0    3.0    4.0\n");
  std::string fmt = "  (A4,9999(9999(9999())),4F8.0)" + std::string(100, ' ');
  std::string id;
  std::vector<double> x(4);
  int iend = 0;
  EXPECT_THROW(TABLAF(rs, id, x, 4, 11, fmt, iend), rt::ProcessStop);
  std::vector<std::string> got = lines();
  ASSERT_GE(got.size(), 4u) << console.str();
  EXPECT_EQ(got[1], " format fortran incorrect:   (A4,9999(9999(9999())),4F8.0)");
  EXPECT_EQ(got[2], " colonne   21: empty group");
  EXPECT_EQ(got[4], " ZAVOVO89 (TABLAF):");
}

// A row that cannot be read is named: the line of the file it begins on, its identifier, the
// rank of the value and the text of its field, whatever the reader and however many lines the
// row takes. The unit stays where the failed read left it.
TEST_F(Tables, BadFieldNamesTheRowAndTheField) {
  enum Reader { AF, AI, ALF };
  struct Case {
    Reader reader;
    std::string table, fmt, want;
  };
  const Case cases[] = {
      {AF, "R001  1.0  2.0\nR002  3.0  x.5\nR003  5.0  6.0\n", "(A4,2F5.1)",
       "  ligne     2 du fichier, individu R002, valeur    2 illisible: \"x.5\""},
      {AF, "R001  1.0\n  2.0\nR002  3.0\n  NaN\n", "(A4,F5.1/F5.1)",
       "  ligne     3 du fichier, individu R002, valeur    2 illisible: \"NaN\""},
      // The bad field on the first line of a row of two.
      {AF, "R001  1.0\n  2.0\nR002  x.0\n  4.0\n", "(A4,F5.1/F5.1)",
       "  ligne     3 du fichier, individu R002, valeur    1 illisible: \"x.0\""},
      // A line that never ends (a device of zeros given as the table): its line and why.
      {AF, "R001  1.0  2.0\n" + std::string(rt::MAX_TEXT_RECORD + 2, '\0'), "(A4,2F5.1)",
       "  ligne     2 du fichier illisible: ligne sans fin (plus de 16777216 caracteres)"},
      {AI, std::string(rt::MAX_TEXT_RECORD + 2, '\0'), "(A4,2I4)",
       "  ligne     1 du fichier illisible: ligne sans fin (plus de 16777216 caracteres)"},
      {AF, "\n\nR001 1.0 2.0Z\n", "(A4,F4.1,F5.1)",
       "  ligne     3 du fichier, individu R001, valeur    2 illisible: \"2.0Z\""},
      {AI, "R001   1   2\nR002  1a   2\n", "(A4,2I4)",
       "  ligne     2 du fichier, individu R002, valeur    1 illisible: \"1a\""},
      {ALF, "ab\ncde\n", "(A1,A1/A1,A1,F1.0)",
       "  ligne     1 du fichier, caractere    5 illisible"},
      // A wrong file of one line of 4 MB (a JSON export): the field is found in the time of
      // a few reads of the line, not of a read per column.
      {AF, "R001  1.0  2.0\nR002{\"a\": [" + std::string(4 << 20, '1') + "]}\n", "(A4,2F5.1)",
       "  ligne     2 du fichier, individu R002, valeur    1 illisible: \"{\"a\":\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    console.str("");
    units.close(11);
    text_table(c.table);
    std::string fmt = c.fmt, id;
    std::vector<double> x(2);
    std::vector<int> ix(2);
    std::vector<std::string> ich(5, "    ");
    int iend = 0;
    auto read = [&] {
      if (c.reader == AF) TABLAF(rs, id, x, 2, 11, fmt, iend);
      if (c.reader == AI) TABLAI(rs, id, ix, 2, 11, fmt, iend);
      if (c.reader == ALF) TABALF(rs, ich, 5, 11, fmt, iend);
    };
    bool stopped = false;
    for (int row = 0; row < 3 && !stopped; ++row) {
      try {
        read();
      } catch (const rt::ProcessStop&) {
        stopped = true;
      }
    }
    ASSERT_TRUE(stopped);
    EXPECT_NE(console.str().find(c.want + "\n"), std::string::npos) << console.str();
  }
  // The unit goes on after the row that failed.
  units.close(11);
  text_table("R001  x.0  2.0\nR002  3.0  4.0\n");
  std::string fmt = "(A4,2F5.1)", id;
  std::vector<double> x(2);
  int iend = 0;
  EXPECT_THROW(TABLAF(rs, id, x, 2, 11, fmt, iend), rt::ProcessStop);
  TABLAF(rs, id, x, 2, 11, fmt, iend);
  EXPECT_EQ(id, "R002");
  EXPECT_EQ(x, (std::vector<double>{3.0, 4.0}));
}

// A line number of six digits or more keeps a blank before it.
TEST_F(Tables, LongLineNumbersKeepABlankBeforeThem) {
  std::string table;
  for (int i = 1; i < 250000; ++i) table += "R001  1.0  2.0\n";
  text_table(table + "R002  3.0  x.5\n");
  std::string fmt = "(A4,2F5.1)", id;
  std::vector<double> x(2);
  int iend = 0;
  bool stopped = false;
  for (int row = 0; row < 250000 && !stopped; ++row) {
    try {
      TABLAF(rs, id, x, 2, 11, fmt, iend);
    } catch (const rt::ProcessStop&) {
      stopped = true;
    }
  }
  ASSERT_TRUE(stopped);
  EXPECT_NE(console.str().find("  ligne 250000 du fichier, individu R002, valeur    2 illisible"),
            std::string::npos)
      << console.str();
}

// "NaN", "Inf" or a value beyond the range of a real cannot be analysed: such a field is one
// that cannot be read, in a text table as in a binary one.
TEST_F(Tables, NonFiniteValuesStopWithTheErrorBlock) {
  for (const char* field : {"      NaN", "      Inf", "-Infinity", "    1e999", "  -1D+400"}) {
    SCOPED_TRACE(field);
    console.str("");
    units.close(11);
    text_table(std::string("ID01      1.0") + field + "\n");
    std::string fmt = "(A4,2F9.1)";
    std::string id;
    std::vector<double> x(2);
    int iend = 0;
    EXPECT_THROW(TABLAF(rs, id, x, 2, 11, fmt, iend), rt::ProcessStop);
    std::vector<std::string> got = lines();
    ASSERT_EQ(got.size(), 5u) << console.str();
    EXPECT_EQ(got[1], " ZAVOVO89 (TABLAF):");
    EXPECT_EQ(got[2], "  ERREUR fortran numero:  1007 en lecture du fichier $F11");
    const std::string text(field);
    EXPECT_EQ(got[3], "  ligne     1 du fichier, individu ID01, valeur    2 illisible: \"" +
                          text.substr(text.find_first_not_of(' ')) + "\"");
  }
  // The factor-file reader goes the same way.
  console.str("");
  units.close(11);
  text_table("ID01  NaN      1.0      2.0\n");
  std::string id;
  double iner = 0, poid = 0;
  std::vector<double> f(1);
  int iend = 0;
  EXPECT_THROW(TABFAC(rs, id, iner, poid, f, 1, 11, "(A4,3F9.1)", iend), rt::ProcessStop);
  EXPECT_NE(console.str().find(" ZAVOVO89 (TABFAC):"), std::string::npos);

  for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                    -std::numeric_limits<float>::infinity()}) {
    console.str("");
    units.close(12);
    rs.nenreg.clear();
    binary_table({{"R001", {1, 2}}, {"R002", {3, bad}}});
    std::string star = "*";
    std::vector<double> x(2);
    TABLAF(rs, id, x, 2, 12, star, iend);
    EXPECT_EQ(iend, 0);
    EXPECT_THROW(TABLAF(rs, id, x, 2, 12, star, iend), rt::ProcessStop);
    EXPECT_EQ(lines().at(2), "  ERREUR fortran numero:  1007 en lecture du fichier $F12");
  }
}

// A tree's or a factor file's record that cannot be read is named as a table's row is (the
// line, and the field with its text or why the line cannot be read), never taken for the end
// of the file.
TEST_F(Tables, OtherReadersErrorBlock) {
  const std::string node = "    4    2    1    2 0.10000000E+01\n";
  const std::string fact = "R001 0.00000000E+00 0.10000000E+01 0.10000000E+01\n";
  const std::string endless = std::string(17 << 20, '1') + "\n";
  struct Case {
    const char* name;
    std::string text;
    bool tree;  // read by TABCAH, else by TABFAC
    int good;   // records read before the one at fault
    const char* detail;
  };
  const std::vector<Case> cases = {
      {"tree, a bad node number", "xx\n", true, 0,
       "  ligne     1 du fichier, valeur    1 illisible: \"xx\""},
      {"tree, a level NaN", node + "    5    3    4    3            NaN\n", true, 1,
       "  ligne     2 du fichier, valeur    5 illisible: \"NaN\""},
      {"tree, a line without end", node + endless, true, 1,
       "  ligne     2 du fichier illisible: ligne sans fin (plus de 16777216 caracteres)"},
      {"factors, a line without end", fact + fact + endless, false, 2,
       "  ligne     3 du fichier illisible: ligne sans fin (plus de 16777216 caracteres)"},
      {"factors, a line without end first", endless, false, 0,
       "  ligne     1 du fichier illisible: ligne sans fin (plus de 16777216 caracteres)"},
  };
  for (const Case& c : cases) {
    console.str("");
    units.close(11);
    reader_state(rs).liste.factor_layouts.clear();
    text_table(c.text);
    std::string tree_fmt = "(4I5,E15.8)", fact_fmt;
    FMTSTD(rs, "FACT", fact_fmt);
    auto read = [&] {
      int iend = 0;
      if (c.tree) {
        std::array<int, 4> n{};
        double level = 0;
        TABCAH(rs, n, level, 11, tree_fmt, iend);
      } else {
        std::string id;
        double iner = 0, poid = 0;
        std::vector<double> f(1);
        TABFAC(rs, id, iner, poid, f, 1, 11, fact_fmt, iend);
      }
      return iend;
    };
    for (int k = 0; k < c.good; ++k) EXPECT_EQ(read(), 0) << c.name;
    EXPECT_THROW(read(), rt::ProcessStop) << c.name;
    const std::string routine = c.tree ? " ZAVOVO89 (TABCAH):" : " ZAVOVO89 (TABFAC):";
    EXPECT_EQ(lines(), (std::vector<std::string>{"", routine,
                                                 "  ERREUR de lecture du fichier $F          11",
                                                 c.detail, "  execution arretee", ""}))
        << c.name;
  }
}

TEST_F(Tables, CharacterRows) {
  text_table("ABCD\nXY\n");
  std::string fmt = "(4A1)";
  std::vector<std::string> ich(4);
  int iend = 0;
  TABALF(rs, ich, 4, 11, fmt, iend);
  EXPECT_EQ(ich, (std::vector<std::string>{"A   ", "B   ", "C   ", "D   "}));
  std::string id;
  std::string fmt2 = "(A1,3A1)";
  TABLAA(rs, id, ich, 3, 11, fmt2, iend);
  EXPECT_EQ(iend, 0);
  EXPECT_EQ(id, "X   ");
  EXPECT_EQ(ich[0], "Y   ");
  EXPECT_EQ(ich[1], "    ");
}

TEST_F(Tables, CharacterRowsAtMost1000) {
  text_table(std::string(1000, 'a') + "\n");
  std::string fmt = "(1000A1)";
  std::vector<std::string> ich(1001);
  int iend = 0;
  TABALF(rs, ich, 1000, 11, fmt, iend);
  EXPECT_EQ(ich[999], "a   ");
  EXPECT_THROW(TABALF(rs, ich, 1001, 11, fmt, iend), rt::ProcessStop);
  EXPECT_EQ(lines().back(), " TABLALF > 1000");
  std::string id;
  EXPECT_THROW(TABLAA(rs, id, ich, 1001, 11, fmt, iend), rt::ProcessStop);
  EXPECT_EQ(lines().back(), " TABLAAA > 1000");
}

TEST_F(Tables, BinaryRowsAdvanceTheCounter) {
  binary_table({{"R001", {1, 2, 3}}, {"R002", {4, 5, 6}}});
  std::string fmt = "*" + std::string(1199, ' ');
  std::string id;
  std::vector<double> x(3);
  int iend = 0;
  TABLAF(rs, id, x, 3, 12, fmt, iend);
  EXPECT_EQ(id, "R001");
  EXPECT_EQ(x, (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(rs.nenreg.count[12], 4);
  TABLAF(rs, id, x, 3, 12, fmt, iend);
  EXPECT_EQ(id, "R002");
  EXPECT_EQ(x, (std::vector<double>{4, 5, 6}));
  EXPECT_EQ(rs.nenreg.count[12], 8);
  // Past the last row: the end of the table, as for a text table.
  TABLAF(rs, id, x, 3, 12, fmt, iend);
  EXPECT_EQ(iend, 1);
  EXPECT_EQ(id, "R002");
  EXPECT_EQ(x, std::vector<double>(3, 0.0));
  // A rewind, and a new program run, read from the first row again.
  ASSERT_EQ(rewind_table(rs, 12), 0);
  TABLAF(rs, id, x, 3, 12, fmt, iend);
  EXPECT_EQ(iend, 0);
  EXPECT_EQ(id, "R001");
  rs.nenreg.clear();
  TABLAF(rs, id, x, 3, 12, fmt, iend);
  EXPECT_EQ(id, "R001");
}

TEST_F(Tables, BinaryRowCutShortIsTheEnd) {
  // The second row lacks its last value; the file ends with a partial word.
  binary_table({{"R001", {1, 2}}, {"R002", {3}}}, 2);
  std::string fmt = "*";
  std::string id;
  std::vector<double> x(2);
  int iend = 0;
  TABLAF(rs, id, x, 2, 12, fmt, iend);
  EXPECT_EQ(iend, 0);
  x.assign(2, 7.0);
  TABLAF(rs, id, x, 2, 12, fmt, iend);
  EXPECT_EQ(iend, 1);
  EXPECT_EQ(id, "R001");
  EXPECT_EQ(x, std::vector<double>(2, 0.0));
}

TEST_F(Tables, ExternalBaseWithoutReaders) {
  text_table("ID01\n");
  std::string fmt = "###XID  AGE ";
  std::string id;
  std::vector<double> x(1);
  int iend = 0;
  TABLAF(rs, id, x, 1, 11, fmt, iend);
  EXPECT_EQ(iend, 1);
  EXPECT_NE(console.str().find("NE PEUVENT PAS ENCORE ETRE LUES"), std::string::npos);
}

TEST_F(Tables, ExternalBaseIsPreparedOnceThenRead) {
  int prepared = 0, fetched = 0;
  rs.external.BASCUL = [&](RunState&, int, std::string& fmt, int nval, int& iend, RowKind tag) {
    ++prepared;
    EXPECT_EQ(nval, 2);
    EXPECT_EQ(tag, RowKind::Reals);
    fmt[1] = '*';
    iend = 0;
  };
  rs.external.AOUI = [&](RunState&, std::string& ident, std::string&, std::span<double> reals,
                         std::span<int>, int, int, std::string_view, int& iend, RowKind) {
    ++fetched;
    ident = "OBS" + std::to_string(fetched);
    reals[0] = fetched;
    iend = 0;
  };
  std::string fmt = "###XID  A   B   ";
  std::string id;
  std::vector<double> x(2);
  int iend = 0;
  TABLAF(rs, id, x, 2, 11, fmt, iend);
  EXPECT_EQ(fmt.substr(0, 4), "#*#X");
  EXPECT_EQ(id, "OBS1");
  TABLAF(rs, id, x, 2, 11, fmt, iend);
  EXPECT_EQ(id, "OBS2");
  EXPECT_EQ(x[0], 2.0);
  EXPECT_EQ(prepared, 1);
}

// ---- the standard work-file formats ------------------------------------------------------

TEST_F(Tables, StandardFormats) {
  struct Case {
    const char* kind;
    const char* read;  // nullptr: not read back by a dedicated reader
    const char* write;
  };
  const Case cases[] = {
      {"FACT", "(A4,5E15.8/(5E15.8))", "(A4,5E15.8/(5E15.8))"},
      {"PCAH", "(4I5,E15.8)", "(4I5,E15.8)"},
      {"DIST", "(5E15.8)", "(5E15.8)"},
      {"PART", nullptr, "(A4,15I5/(16I5))"},
      {"LOGI", nullptr, "(A4,76I1/(80I1))"},
      {"GRAV", nullptr, "(I4,5E15.8/(5E15.8))"},
      {"INTE", nullptr, "(20I4)"},
      {"fact", nullptr, nullptr},
      {"XXXX", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    std::string r, w;
    int rs_status = FMTSTD(rs, c.kind, r);
    int ws_status = FMTST7(rs, c.kind, w);
    EXPECT_EQ(r.size(), 80u);
    EXPECT_EQ(w.size(), 80u);
    std::string blank(80, ' ');
    EXPECT_EQ(rs_status, c.read ? 0 : 1) << c.kind;
    EXPECT_EQ(r, c.read ? (std::string(c.read) + blank).substr(0, 80) : blank) << c.kind;
    EXPECT_EQ(ws_status, c.write ? 0 : 1) << c.kind;
    EXPECT_EQ(w, c.write ? (std::string(c.write) + blank).substr(0, 80) : blank) << c.kind;
  }
}

// Records of every kind written by the writers match the reference made by gfortran
// (fixtures/tables_std_formats.f90), and the readers read them back.
TEST_F(Tables, StandardRecordsWrittenAndReadBack) {
  auto fmt7 = [&](const char* kind) {
    std::string f;
    EXPECT_EQ(FMTST7(rs, kind, f), 0);
    return f;
  };
  std::vector<double> x;
  for (int i = 1; i <= 9; ++i) x.push_back(0.5 * i);
  std::vector<int> iv;
  for (int i = 1; i <= 16; ++i) iv.push_back(i);
  std::vector<int> logi;
  for (int i = 1; i <= 78; ++i) logi.push_back(i % 2);
  std::vector<int> inte;
  for (int i = 1; i <= 22; ++i) inte.push_back((i - 1) % 16 + 1);

  ASSERT_EQ(units.open(21, {path("out.txt"), rt::Status::Replace, rt::Action::Write}), 0);
  ECRFAC(rs, "F001", x[0], x[1], std::span(x).subspan(2), 3, 21, fmt7("FACT"));
  ECRFAC(rs, "F002", x[0], x[1], std::span(x).subspan(2), 7, 21, fmt7("FACT"));
  ECRCAH(rs, std::array<int, 4>{12, 3, 4, 5}, 0.125, 21, fmt7("PCAH"));
  ECRDIS(rs, 6, x, 21, fmt7("DIST"));
  ECRLAI(rs, "P001", iv, 15, 21, fmt7("PART"));
  ECRLAI(rs, "P002", iv, 16, 21, fmt7("PART"));
  ECRLAI(rs, "L001", logi, 78, 21, fmt7("LOGI"));
  {
    rt::Format grav = rt::Format::parse(fmt7("GRAV"));
    std::vector<rt::OutItem> items{7};
    for (int i = 0; i < 6; ++i) items.emplace_back(x[i]);
    ASSERT_EQ(rt::write_unit(units, 21, grav, items), 0);
  }
  ECRINT(rs, 22, inte, 21, fmt7("INTE"));
  ASSERT_EQ(units.close(21), 0);
  EXPECT_EQ(read_file(path("out.txt")), read_file(fixtures + "tables_std_formats.txt"));

  ASSERT_EQ(units.open(11, {path("out.txt"), rt::Status::Old, rt::Action::Read}), 0);
  std::string f;
  std::string id;
  double iner = 0, poid = 0;
  std::vector<double> coords(7);
  int iend = 0;
  FMTSTD(rs, "FACT", f);
  TABFAC(rs, id, iner, poid, coords, 3, 11, f, iend);
  EXPECT_EQ(id, "F001");
  EXPECT_DOUBLE_EQ(iner, 0.5);
  EXPECT_DOUBLE_EQ(coords[2], 2.5);
  // A factor file holds one layout: F002 (seven factors, two lines) is read from a file of
  // its own; here its lines are passed over.
  std::string skipped[3];
  for (std::string& l : skipped) ASSERT_EQ(units.read_line(11, l), 0);
  EXPECT_EQ(skipped[0], "");  // the empty line after F001
  EXPECT_EQ(skipped[1].substr(0, 4), "F002");
  FMTSTD(rs, "PCAH", f);
  std::array<int, 4> node{};
  double level = 0;
  TABCAH(rs, node, level, 11, f, iend);
  EXPECT_EQ(node, (std::array<int, 4>{12, 3, 4, 5}));
  EXPECT_DOUBLE_EQ(level, 0.125);
  FMTSTD(rs, "DIST", f);
  std::vector<double> d(6);
  TABDIS(rs, 6, d, 11, f, iend);
  EXPECT_EQ(d, std::vector<double>(x.begin(), x.begin() + 6));
  std::vector<int> classes(16);
  std::string part = fmt7("PART");
  TABLAI(rs, id, classes, 15, 11, part, iend);
  EXPECT_EQ(id, "P001");
  EXPECT_EQ(classes[14], 15);
  TABLAI(rs, id, classes, 16, 11, part, iend);
  EXPECT_EQ(classes[15], 16);
  std::vector<int> bits(78);
  std::string logi_fmt = fmt7("LOGI");
  TABLAI(rs, id, bits, 78, 11, logi_fmt, iend);
  EXPECT_EQ(id, "L001");
  EXPECT_EQ(bits, logi);
  EXPECT_EQ(iend, 0);
  EXPECT_EQ(console.str(), "");
}

// Factor records written a batch at a time (edited by several threads) give the file the
// bytes of one ECRFAC call per record; a value too wide for its field stops both at the same
// record, with the records before it written and nothing of it; a format that cannot be read
// is said once, then the writer's error, and an empty batch says nothing. The standard
// format, which the batch edits without the format engine, gives the same bytes for every
// count of coordinates (the "/" after the fifth real ends its line even when no real is left)
// and for values of every magnitude, and stops at the same record on a value that is not a
// number.
TEST_F(Tables, FactorRecordsInABatchAsOneByOne) {
  std::string fact;
  ASSERT_EQ(FMTST7(rs, "FACT", fact), 0);
  const std::string narrow = "(A4,5F8.3/(5F8.3))";
  const int count = 1500;  // batches of a few coordinates are edited on the threads too
  int nf = 23;
  std::vector<std::string> idents;
  std::vector<double> heads, f;
  // Zeros, subnormal and huge values, three-digit exponents, values that round up to the
  // next power of ten.
  const double extremes[] = {0.0,         -0.0,     1.0e-300,       -4.9e-324,        2.5e-310,
                             1.0e300,     -1.0e308, 9.999999996e99, 9.999999996e-100, 0.999999996,
                             123456789.0, -5.0e-5};
  auto fill = [&] {
    idents.clear();
    heads.clear();
    f.clear();
    for (int k = 0; k < count; ++k) {
      idents.push_back(k % 7 == 0 ? "LONGER" + std::to_string(k) : "R" + std::to_string(k));
      heads.push_back(0.001 * k);
      heads.push_back(1.0 + k);
      for (int a = 0; a < nf; ++a)
        f.push_back(k % 5 == 0 ? extremes[(k + a) % std::size(extremes)]
                               : std::sin(0.37 * k + a) * (a + 1));
    }
  };
  fill();
  struct Outcome {
    std::string text;
    long long record = 0;
    std::string said;  // what the call wrote on the listing
  };
  auto write = [&](const std::string& fmt, bool batch, const std::string& name) {
    Outcome o;
    EXPECT_EQ(units.open(21, {path(name), rt::Status::Replace, rt::Action::Write}), 0);
    const std::size_t before = console.str().size();
    try {
      if (batch) {
        ECRFAC_rows(rs, idents, heads, f, nf, 21, fmt);
      } else {
        for (int k = 0; k < count; ++k)
          ECRFAC(rs, idents[k], heads[2 * k], heads[2 * k + 1],
                 std::span<const double>(f).subspan(static_cast<std::size_t>(k) * nf, nf), nf, 21,
                 fmt);
      }
    } catch (const rt::FieldOverflow& e) {
      o.record = e.record;
    } catch (const rt::ProcessStop&) {
      o.record = -1;
    }
    o.said = console.str().substr(before);
    EXPECT_EQ(units.close(21), 0);
    o.text = read_file(path(name));
    return o;
  };
  // The extremes, which F8.3 cannot take, out of the way.
  auto tame = [&] {
    for (int k = 0; k < count; k += 5)
      for (int a = 0; a < nf; ++a) f[static_cast<std::size_t>(k) * nf + a] = 0.5;
  };
  for (const std::string& fmt : {fact, narrow}) {
    SCOPED_TRACE(fmt);
    if (fmt == narrow) tame();
    const Outcome one = write(fmt, false, "one.txt"), all = write(fmt, true, "all.txt");
    EXPECT_EQ(one.record, 0);
    EXPECT_EQ(all.record, 0);
    EXPECT_EQ(one.text, all.text);
  }
  for (int coordinates : {0, 1, 2, 3, 4, 8, 13}) {
    SCOPED_TRACE(coordinates);
    nf = coordinates;
    fill();
    const Outcome one = write(fact, false, "one.txt"), all = write(fact, true, "all.txt");
    EXPECT_EQ(all.record, 0);
    EXPECT_EQ(one.text, all.text);
  }
  f[static_cast<std::size_t>(123) * nf + 5] = std::nan("");
  {
    const Outcome one = write(fact, false, "one.txt"), all = write(fact, true, "all.txt");
    EXPECT_GT(one.record, 0);
    EXPECT_EQ(all.record, one.record);
    EXPECT_EQ(all.said, one.said);
    EXPECT_EQ(all.text, one.text);
  }
  nf = 23;
  fill();
  tame();
  f[static_cast<std::size_t>(211) * nf + 7] = 1.0e9;
  const Outcome one = write(narrow, false, "one.txt"), all = write(narrow, true, "all.txt");
  EXPECT_EQ(one.record, 211 * 5 + 2);  // five lines a record; the value on its second
  EXPECT_EQ(all.record, one.record);
  EXPECT_EQ(all.text, one.text);

  const std::string unreadable = "(A4,F99999.1)";
  const Outcome bad_one = write(unreadable, false, "one.txt"),
                bad_all = write(unreadable, true, "all.txt");
  EXPECT_EQ(bad_one.record, -1);
  EXPECT_EQ(bad_all.record, -1);
  EXPECT_EQ(bad_all.said, bad_one.said);
  EXPECT_EQ(bad_all.text, "");
  idents.clear();
  EXPECT_EQ(write(unreadable, true, "all.txt").said, "");
}

// Node numbers of a hierarchy run to 2 NI - 1: one too wide for its field is refused with
// the advice to lower NI; a level that is not a number, with the advice to rescale.
TEST_F(Tables, HierarchyRecordRefusals) {
  std::string fmt;
  ASSERT_EQ(FMTST7(rs, "PCAH", fmt), 0);
  ASSERT_EQ(units.open(21, {path("tree.cah"), rt::Status::Replace, rt::Action::Write}), 0);
  try {
    ECRCAH(rs, std::array<int, 4>{100000, 50001, 99998, 99999}, 0.5, 21, fmt);
    ADD_FAILURE() << "no stop";
  } catch (const rt::FieldOverflow& e) {
    EXPECT_EQ(e.value, "100000");
    EXPECT_EQ(rt::field_overflow_advice_line(e),
              " NI DOIT ETRE AU PLUS 50000 : LES NUMEROS DES NOEUDS DE LA HIERARCHIE VONT "
              "JUSQU'A 2*NI-1");
  }
  try {
    ECRCAH(rs, std::array<int, 4>{5, 2, 1, 2}, std::numeric_limits<double>::infinity(), 21, fmt);
    ADD_FAILURE() << "no stop";
  } catch (const rt::FieldOverflow& e) {
    EXPECT_TRUE(e.not_finite);
    EXPECT_EQ(rt::field_overflow_value_line(e), " LA VALEUR Infinity N'EST PAS UN NOMBRE FINI");
    EXPECT_EQ(rt::field_overflow_advice_line(e), rt::kFieldOverflowAdvice);
  }
  EXPECT_EQ(units.close(21), 0);
  EXPECT_EQ(read_file(path("tree.cah")), "");
}

TEST_F(Tables, UnknownKindWritesTheProgramError) {
  std::string f;
  EXPECT_EQ(FMTSTD(rs, "PART", f), 1);
  EXPECT_NE(console.str().find("ARRET DU PROGRAMME - ERREUR-PROGRAMME NUMERO  4"),
            std::string::npos)
      << console.str();
  EXPECT_EQ(FMTST7(rs, "NONE", f), 1);
  EXPECT_NE(console.str().find("ERREUR-PROGRAMME NUMERO  5"), std::string::npos);
}

TEST_F(Tables, FailedWriteStopsTheRun) {
  text_table("");  // unit 11 is open for reading only
  std::vector<double> x{1.0};
  EXPECT_THROW(ECRLAF(rs, "ID01", x, 1, 11, "(A4,F8.2)"), rt::ProcessStop);
  EXPECT_NE(console.str().find(" ZAVOVO89 (ECRLAF):"), std::string::npos);
}

// Rows read ahead on the threads against TABLAF row by row, on random tables whose fault
// comes late (past several blocks read ahead): the same identifiers, values to the bit, end
// flags, stops and listing, and the file left where TABLAF leaves it, whatever the threads.
TEST_F(Tables, RowsReadAheadAreTheRowsOfTablafWhateverTheThreads) {
  struct Case {
    const char* name;
    int rows;      // lines of the table
    int fault_at;  // the line given `fault` (-1: none)
    const char* fault;  // nullptr: a record too long to be read
    int ask;           // rows the caller reads
    const char* stop;  // how TABLAF ends the reading
    const char* format = "(A4,3F7.1)";
    bool pipe = false;  // the table comes through a pipe, which cannot be read again
  };
  const Case cases[] = {
      {"clean", 3000, -1, "", 2800, ""},
      {"letters late", 3000, 2613, "ZZ99   abc    1.0    2.0", 3000, "process"},
      {"tab late", 3000, 1777, "ZZ98\t  1.0    1.0    2.0", 3000, "program"},
      {"short record", 3000, 2100, "ZZ97   1.5", 3000, ""},
      {"blank line", 3000, 900, "", 3000, ""},
      {"file ends first", 1500, -1, "", 3000, ""},
      {"infinite value", 3000, 2999, "ZZ961.0E999    1.0    2.0", 3000, "process"},
      {"record too long", 3000, 2500, nullptr, 3000, "process"},
      {"two records a row", 3000, -1, "", 1600, "", "(A4,F7.1/4X,2F7.1)"},
      {"pipe, two records a row", 60000, -1, "", 30001, "", "(A4,F7.1/4X,2F7.1)", true},
      {"pipe, letters late", 20000, 15000, "ZZ99   abc    1.0    2.0", 20000, "process",
       "(A4,3F7.1)", true},
  };
  std::signal(SIGPIPE, SIG_IGN);  // a pipe's writer stops when the reading stops
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string fmt = c.format;
    // A record longer than any line can be where the fault is none.
    const std::string fault =
        c.fault != nullptr ? c.fault : "ZZ95" + std::string(rt::MAX_TEXT_RECORD + (1 << 20), ' ');
    std::mt19937 gen(20261216);
    std::uniform_int_distribution<int> value(-99999, 99999);
    std::string text;
    for (int r = 0; r < c.rows; ++r) {
      if (r == c.fault_at) {
        text += fault + "\n";
        continue;
      }
      char row[64];
      std::snprintf(row, sizeof row, "R%03d%7.1f%7.1f%7.1f\n", r % 1000, value(gen) / 10.0,
                    value(gen) / 10.0, value(gen) / 10.0);
      text += row;
    }
    struct Read {
      std::vector<std::string> idents;
      std::vector<double> values;
      std::vector<int> ends;
      std::string stop, listing, after;
      bool operator==(const Read&) const = default;
    };
    auto read = [&](bool ahead) {
      units.close_all();
      console.str("");
      std::thread writer;
      if (c.pipe) {
        const std::string fifo = path("data.fifo");
        std::filesystem::remove(fifo);
        EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        writer = std::thread([&text, fifo] { std::ofstream(fifo, std::ios::binary) << text; });
        EXPECT_EQ(units.open(11, {fifo, rt::Status::Old, rt::Action::Read}), 0);
      } else {
        text_table(text);
      }
      Read out;
      std::string fmt_text = fmt;
      TableRowsAhead table(rs, 3, 11, fmt_text);
      std::string id = "????";
      std::vector<double> x(3);
      try {
        for (int r = 0; r < c.ask; ++r) {
          int iend = 0;
          if (ahead)
            table.next(id, x, iend, c.ask - r);
          else
            TABLAF(rs, id, x, 3, 11, fmt_text, iend);
          out.idents.push_back(id);
          out.values.insert(out.values.end(), x.begin(), x.end());
          out.ends.push_back(iend);
          if (iend != 0) break;
        }
        // The row after them, as the caller's reader finds it.
        int iend = 0;
        TABLAF(rs, id, x, 3, 11, fmt_text, iend);
        out.after = id + " " + std::to_string(x[0]) + " " + std::to_string(iend);
      } catch (const rt::ProgramStop&) {
        out.stop = "program";
      } catch (const rt::ProcessStop&) {
        out.stop = "process";
      }
      out.listing = console.str();
      units.close_all();
      // The step is over: its copy of the pipe goes, and the writer stops there (a bad row
      // is refused when read: the rest of the pipe is never read).
      units.release_copies();
      if (writer.joinable()) writer.join();
      return out;
    };
    const Read one = read(false);
    EXPECT_EQ(one.stop, c.stop);
    for (int threads : {1, 2, 4}) {
      unit_test::ThreadCount count(threads);
      const Read got = read(true);
      EXPECT_EQ(got.idents, one.idents) << threads;
      EXPECT_EQ(got.ends, one.ends) << threads;
      ASSERT_EQ(got.values.size(), one.values.size()) << threads;
      EXPECT_EQ(
          std::memcmp(got.values.data(), one.values.data(), got.values.size() * sizeof(double)), 0)
          << threads;
      EXPECT_EQ(got.stop, one.stop) << threads;
      EXPECT_EQ(got.listing, one.listing) << threads;
      EXPECT_EQ(got.after, one.after) << threads;
    }
  }
}

}  // namespace
