// The import phase: the driver line by mode, the import program of factor tables, trees,
// partitions and class centres, in the statistics system's statements or as export steps
// of ZVSXPT.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "interface_harness.h"
#include "opener/monitor_text.h"

using interface_test::Harness;
using monitor_text::fit;

namespace {

// A file that cannot be opened gives an empty vector, just as an empty file does. Tests that need
// the difference ask rt::file_exists. Trailing blanks are kept, so the expected lines must have
// them too.
std::vector<std::string> file_lines(const Harness& h, const std::string& name) {
  std::vector<std::string> out;
  std::ifstream in(h.path(name));
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// A step 001 with the libraries X (entry 1) and RES (entry 2, SASV5XPT, res.xpt); output
// data set k named RES.<member> unless set otherwise.
struct Import {
  // The destructor's body runs before the members are destroyed, so the working directory is left
  // before the harness removes it.
  Harness h;
  char here[4096]{};

  Import() {
    EXPECT_NE(getcwd(here, sizeof here), nullptr);
    // The program and driver files are named without a directory, so they land in the temporary
    // one only while it is current.
    EXPECT_EQ(chdir(h.dir.c_str()), 0);
    InterfaceState& st = h.rs.iface;
    st.ficsas.step = 1;
    // The digits "001" start the names of the step's files, such as 001.SAS and 001.E1.
    st.ficsas.digits = step_digits(1);
    DEBSAS& d = st.debsas;
    d.librefs = 2;
    d.libref_names[0] = fit("X", 8);
    d.engines[0] = fit("SASV5XPT", 8);
    d.paths[0] = fit("in.xpt", 64);
    d.libref_names[1] = fit("RES", 8);
    d.engines[1] = fit("SASV5XPT", 8);
    d.paths[1] = fit("res.xpt", 64);
    // Unit 7 receives the driver lines and must be open before SASAPR runs. Replacing the file
    // starts each object with an empty driver.
    rt::OpenSpec spec{"$.NXT", rt::Status::Replace, rt::Action::ReadWrite, rt::Form::Formatted, 0};
    EXPECT_EQ(h.units.open(7, spec), 0);
  }
  ~Import() { EXPECT_EQ(chdir(here), 0); }

  // Output k is entry 3 + k of the data set names, so OUT= is entry 4 and OUT2= entry 5. Both
  // parts are padded to eight characters.
  void output(int k, const std::string& libref, const std::string& member) {
    h.rs.iface.debsas.first_parts[static_cast<std::size_t>(3 + k)] = fit(libref, 8);
    h.rs.iface.debsas.members[static_cast<std::size_t>(3 + k)] = fit(member, 8);
  }
  // Runs SASAPR; returns the stop's status or -1.
  int run(int iapres) {
    WorkArea area(4000);
    const int status = h.stop_of([&] { SASAPR(h.rs, area, 4000, iapres, 1, 501, 751); });
    // Closing the units completes the files before program() and driver() read them. It also
    // closes unit 7, so an object serves one run and each case builds a new one.
    h.units.close_all();
    return status;
  }
  std::vector<std::string> program(const std::string& name = "001.SAS") const {
    return file_lines(h, name);
  }
  std::vector<std::string> driver() const { return file_lines(h, "$.NXT"); }
};

TEST(Import, FactorTablesInStatementsOfTheStatisticsSystem) {
  // The RES.FAC example: two factors, rows only.
  Import t;
  t.output(1, "RES", "FAC");
  // REIFAC holds the row code, the column code, the number of factors, then the active and
  // supplementary rows and the active and supplementary columns. The 4 expected in "relecture de
  // nv=" is the 2 factors plus _INER and _POID, not the 4 columns given here.
  t.h.rs.iface.tabprc.REIFAC = {1, 0, 2, 12, 0, 4, 0};
  EXPECT_EQ(t.run(1), -1);
  const std::vector<std::string> want = {
      "libname RES      SASV5XPT",
      " 'res.xpt                                                         ';",
      "DATA RES.FAC          ; infile '001.E1';",
      "  * relecture de nv=           4 ;",
      "INPUT _NOM     $ 1-4 (_INER   _POID   _F1     _F2     )(E15.8)",
      " ; run;",
  };
  EXPECT_EQ(t.program(), want);
  EXPECT_EQ(t.driver(), std::vector<std::string>{"SAS 001.SAS"});
}

// A record holds five values, and the first gives two of them to _INER and _POID. Ten factors
// therefore split into 3, 5 and 2. Three factors fill the first record exactly, and a bare "#  2"
// follows.
TEST(Import, InputLinesByNumberOfFactors) {
  struct Case {
    int nf;
    std::vector<std::string> input;
  };
  const std::vector<Case> cases = {
      {3, {"INPUT _NOM     $ 1-4 (_INER   _POID   _F1     _F2     _F3     )(E15.8)", "#  2"}},
      {10,
       {"INPUT _NOM     $ 1-4 (_INER   _POID   _F1     _F2     _F3     )(E15.8)",
        "#  2 (_F4     -_F8     )(E15.8)", "#  3 (_F9     -_F10    )(E15.8)"}},
      {8,
       {"INPUT _NOM     $ 1-4 (_INER   _POID   _F1     _F2     _F3     )(E15.8)",
        "#  2 (_F4     -_F8     )(E15.8)"}},
  };
  for (const Case& c : cases) {
    Import t;
    t.output(1, "RES", "FAC");
    t.h.rs.iface.tabprc.REIFAC = {1, 0, c.nf, 20, 0, 20, 0};
    EXPECT_EQ(t.run(1), -1);
    std::vector<std::string> lines = t.program();
    // Five lines surround the INPUT lines: libname, path, DATA and the comment before them, and
    // the run line after.
    ASSERT_EQ(lines.size(), 5 + c.input.size()) << c.nf;
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 4, lines.end() - 1), c.input) << c.nf;
  }
}

// With iapres 1 a code of 1 asks for the active table, 2 for the supplementary one and 3 for both.
// Rows use E1 and E2, columns E3 and E4. A supplementary table also needs elements: row code 3
// with ni2 = 0 gives E1 alone.
TEST(Import, OutputTablesByCodes) {
  // name of each DATA line's output file, by result kind and codes
  struct Case {
    int iapres, rows, columns, ni2, nj2;
    std::vector<std::string> files;
  };
  const std::vector<Case> cases = {
      {1, 1, 1, 3, 0, {"001.E1", "001.E3"}},
      {1, 3, 0, 0, 0, {"001.E1"}},  // no supplementary rows: the active table only
      {1, 3, 3, 2, 1, {"001.E1", "001.E2", "001.E3", "001.E4"}},
      {1, 2, 0, 2, 0, {"001.E2"}},
      {2, 0, 1, 0, 0, {"001.E2"}},  // the sub-table analysis: columns in table 2
      {2, 2, 0, 2, 0, {}},          // and no supplementary table
  };
  for (const Case& c : cases) {
    Import t;
    // All four outputs are named in every case, so the files found depend only on the codes and
    // counts.
    for (int k = 1; k <= 4; ++k) t.output(k, "RES", "T" + std::to_string(k));
    t.h.rs.iface.tabprc.REIFAC = {c.rows, c.columns, 2, 10, c.ni2, 6, c.nj2};
    EXPECT_EQ(t.run(c.iapres), -1);
    std::vector<std::string> files;
    for (const std::string& l : t.program()) {
      // The six characters after the first quote are the file name, as in infile '001.E1'.
      if (l.starts_with("DATA ")) files.push_back(l.substr(l.find('\'') + 1, 6));
    }
    EXPECT_EQ(files, c.files) << c.iapres << " " << c.rows << " " << c.columns;
  }
}

// An output name alone starts nothing: no request code is set, so no driver line may appear.
// file_exists is needed as well, because program() is empty for a missing file and for an empty
// one.
TEST(Import, NothingToImport) {
  for (int iapres : {0, 1, 3, 4, 5, 6}) {
    Import t;
    t.output(1, "RES", "FAC");
    EXPECT_EQ(t.run(iapres), -1);
    EXPECT_TRUE(t.driver().empty()) << iapres;
    EXPECT_FALSE(rt::file_exists(t.h.path("001.SAS"))) << iapres;
  }
}

TEST(Import, DriverLineByMode) {
  struct Case {
    std::function<void(FICSAS&)> set;
    std::vector<std::string> driver;
    std::string program;
  };
  const std::vector<Case> cases = {
      {[](FICSAS& f) { f.opt_I = true; }, {";run;", "%inc \"001.SAS\" ; run ;;"}, "001.SAS"},
      {[](FICSAS& f) { f.chained = true; }, {"$* sas prepare dans 001.SAS"}, "001.SAS"},
      {[](FICSAS& f) { f.opt_W = true; }, {"WIN SAS 001.SAS"}, "001.SAS"},
      {[](FICSAS& f) { f.chained = f.integrated = f.opt_9 = true; },
       {"$usr=", "$inc<001.POF"},
       "001.POF"},
  };
  for (const Case& c : cases) {
    Import t;
    t.output(1, "RES", "FAC");
    c.set(t.h.rs.iface.ficsas);
    t.h.rs.iface.tabprc.REIFAC = {1, 0, 2, 12, 0, 4, 0};
    EXPECT_EQ(t.run(1), -1);
    EXPECT_EQ(t.driver(), c.driver);
    EXPECT_FALSE(t.program(c.program).empty()) << c.program;
  }
}

// OUT is neither X nor RES, the two declared entries. With opt_I set no libname lines are written,
// so the DATA statement comes first in the program.
TEST(Import, UndeclaredLibref) {
  // Outside -I the run stops; under -I the DATA statement names lib.member alone.
  Import t;
  t.output(1, "OUT", "FAC");
  t.h.rs.iface.tabprc.REIFAC = {1, 0, 2, 12, 0, 4, 0};
  EXPECT_EQ(t.run(1), 1);
  EXPECT_NE(t.h.console.str().find("**ERREUR: en externe le libname doit être connu"),
            std::string::npos);

  Import i;
  i.output(1, "OUT", "FAC");
  i.h.rs.iface.ficsas.opt_I = true;
  i.h.rs.iface.tabprc.REIFAC = {1, 0, 2, 12, 0, 4, 0};
  EXPECT_EQ(i.run(1), -1);
  const std::vector<std::string> lines = i.program();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "DATA OUT.FAC          ; infile '001.E1';");

  Import m;  // a member without a libref
  m.output(1, "", "FAC");
  m.h.rs.iface.ficsas.opt_I = true;
  m.h.rs.iface.tabprc.REIFAC = {1, 0, 2, 12, 0, 4, 0};
  EXPECT_EQ(m.run(1), -1);
  EXPECT_EQ(m.program()[0], "DATA FAC              ; infile '001.E1';");
}

// 85 factors are cut to 80, so nv is 80 + 2 = 82. After _F1 to _F3, record k starts at factor 5k -
// 6: record 17 starts at 79 and has only _F79 and _F80 left. opt_Q adds the quit line after the
// run line.
TEST(Import, ManyFactorsNoteAndQuitLine) {
  Import t;
  t.output(1, "RES", "FAC");
  t.h.rs.iface.ficsas.opt_Q = true;
  t.h.rs.iface.tabprc.REIFAC = {1, 0, 85, 200, 0, 100, 0};
  EXPECT_EQ(t.run(1), -1);
  // The note is folded in the middle of STOCKER, so the line break belongs to the text searched
  // for.
  EXPECT_NE(t.h.console.str().find("      NOTE: VOUS DEMANDEZ LE STOCKAGE DE   85 FACTEURS - IL"
                                   " N'EN SERA STOCK\n     ER QUE 80"),
            std::string::npos);
  const std::vector<std::string> lines = t.program();
  EXPECT_EQ(lines[3], "  * relecture de nv=          82 ;");
  EXPECT_EQ(lines.back(), " x quindar2.exe ;");
  EXPECT_EQ(lines[lines.size() - 2], " ; run;");
  EXPECT_EQ(lines[lines.size() - 3], "# 17 (_F79    -_F80    )(E15.8)");
}

// Here nvf is 5, the 3 factors plus _INER and _POID, while nva counts the one name variable. The
// names come four to a line, and the slash in the format moves to a new record after every five
// values. In an export program the opt_Q line becomes a "$*" comment.
TEST(Import, FactorExportSteps) {
  Import t;
  t.output(1, "RES", "FAC");
  FICSAS& f = t.h.rs.iface.ficsas;
  f.chained = f.integrated = f.opt_9 = f.opt_Q = true;
  t.h.rs.iface.tabprc.REIFAC = {1, 0, 3, 12, 0, 5, 0};
  EXPECT_EQ(t.run(1), -1);
  const std::vector<std::string> want = {
      "$run zvsxpt",
      "$prt=.",
      "$par=.",
      "'file' 'res.xpt                                                         '",
      "'engine' 'SASV5XPT'",
      "'table' 'FAC          '",
      "'infile' '001.e1'",
      "'nva'     1",
      "'nvf'     5",
      "'format' '(a4,255(5E15.0/))'",
      "'noms' ",
      "'_NOM    '  1  8  0 '_INER   '  0  8  2 '_POID   '  0  8  2 '_F1     '  0  8  2 ",
      "'_F2     '  0  8  2 '_F3     '  0  8  2 ",
      "$* x quindar2.exe ;",
  };
  EXPECT_EQ(t.program("001.POF"), want);
}

// The tree's INPUT line is the same for any size: four numbers of five columns each, then one
// E15.8 value.
TEST(Import, Tree) {
  Import t;
  t.output(1, "RES", "ARBRE");
  t.h.rs.iface.tabprc.tree_request = 1;
  EXPECT_EQ(t.run(3), -1);
  const std::vector<std::string> want = {
      "libname RES      SASV5XPT",
      " 'res.xpt                                                         ';",
      "DATA RES.ARBRE        ; infile '001.E1';",
      "INPUT _NUM     1-5 _P      6-10 _A       11-15 _B       16-20 _D       E15.8 ; ",
      "run;",
  };
  EXPECT_EQ(t.program(), want);
}

// The first record has four columns of name and 15 numbers of five columns, and the next ones 16
// numbers. 50 partitions split into 15, 16, 16 and 3. 15 fill the first record and leave a bare "#
// 2", while 31 end exactly with the second. Above 50 the rest is dropped with a note, so 60 gives
// the same lines as 50.
TEST(Import, PartitionInputLines) {
  struct Case {
    int np;
    std::vector<std::string> lines;  // from the INPUT line on
  };
  const std::string first = "INPUT _NOM     $ 1-4 (_P1     - ";
  const std::vector<Case> cases = {
      {1, {first + "_P1     ) (5.)", "; run;"}},
      {3, {first + "_P3     ) (5.)", "; run;"}},
      {15, {first + "_P15    ) (5.)", "#  2", "; run;"}},
      // Continuation lines of a PART record hold sixteen numbers.
      {31, {first + "_P15    ) (5.)", "#  2 (_P16    -_P31    ) (5.)", "; run;"}},
      {50,
       {first + "_P15    ) (5.)", "#  2 (_P16    -_P31    ) (5.)", "#  3 (_P32    -_P47    ) (5.)",
        "#  4 (_P48    -_P50    ) (5.)", "; run;"}},
      {60,
       {first + "_P15    ) (5.)", "#  2 (_P16    -_P31    ) (5.)", "#  3 (_P32    -_P47    ) (5.)",
        "#  4 (_P48    -_P50    ) (5.)", "; run;"}},
  };
  for (const Case& c : cases) {
    Import t;
    t.output(1, "RES", "PART");
    t.h.rs.iface.tabprc.partition_request = 1;
    t.h.rs.iface.tabprc.NP = c.np;
    EXPECT_EQ(t.run(4), -1);
    const std::vector<std::string> lines = t.program();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "* genere par saspar.for; ");
    EXPECT_EQ(lines[3], "DATA RES.PART         ; infile '001.E1';");
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 4, lines.end()), c.lines) << c.np;
    EXPECT_EQ(t.h.console.str().find("DE   60 PARTITIONS - IL N'EN") != std::string::npos,
              c.np > 50);
  }
}

// The first format reads one record, enough for 1 or 5 partitions. 30 partitions need the repeated
// group of 16 numbers for the continuation records.
TEST(Import, PartitionExportSteps) {
  struct Case {
    int np;
    std::string format;
    std::vector<std::string> names;
  };
  const std::vector<Case> cases = {
      {1, "'format' '(a4,15f5.0/)'", {"'noms'  '_NOM    ' 1 4 0  '_P1     ' 0 4 0 "}},
      {5,
       "'format' '(a4,15f5.0/)'",
       {"'noms'  '_NOM    ' 1 4 0  '_P1     ' 0 4 0  '_P2     ' 0 4 0  '_P3     ' 0 4 0 ",
        " '_P4     ' 0 4 0  '_P5     ' 0 4 0 "}},
      {30, "'format' '(a4,15f5.0/(16f5.0))'", {}},
  };
  for (const Case& c : cases) {
    Import t;
    t.output(1, "RES", "PART");
    FICSAS& f = t.h.rs.iface.ficsas;
    f.chained = f.integrated = f.opt_9 = true;
    t.h.rs.iface.tabprc.partition_request = 1;
    t.h.rs.iface.tabprc.NP = c.np;
    EXPECT_EQ(t.run(4), -1);
    const std::vector<std::string> lines = t.program("001.POF");
    ASSERT_GE(lines.size(), 12u);
    EXPECT_EQ(lines[5], "'table' 'PART         '");
    const std::string count = std::to_string(c.np);
    // The count is right-justified in five columns, so 30 is preceded by three blanks.
    EXPECT_EQ(lines[8], "'nvf' " + std::string(5 - count.size(), ' ') + count);
    EXPECT_EQ(lines[9], c.format);
    if (!c.names.empty()) {
      EXPECT_EQ(std::vector<std::string>(lines.begin() + 10, lines.end() - 1), c.names);
    }
    EXPECT_EQ(lines.back(), "$run ");
  }
  // Without a LIBNAME entry nothing is exported, and the listing says so.
  Import t;
  // An undeclared libref ends a factor import in statements with status 1. Here the run returns
  // normally and leaves only the note.
  t.output(1, "OUT", "PART");
  FICSAS& f = t.h.rs.iface.ficsas;
  f.chained = f.integrated = f.opt_9 = true;
  t.h.rs.iface.tabprc.partition_request = 1;
  t.h.rs.iface.tabprc.NP = 2;
  EXPECT_EQ(t.run(4), -1);
  EXPECT_TRUE(t.program("001.POF").empty());
  EXPECT_NE(t.h.console.str().find("      NOTE: OUT.PART SANS LIBNAME, 001.E1 NON EXPORTE"),
            std::string::npos);
}

// A BOULOP step parsed against the hair and eye colour table, whose VAR names become the
// names of the centre variables.
struct CentreRun : Import {
  explicit CentreRun(int weights) {
    std::filesystem::copy_file(
        std::string(ZEVAN_TEST_DATA) + "/protocols/interface_ancorr_xport/two_members.xpt",
        h.path("two_members.xpt"));
    // The state comes from a real parse, because the centre variables take their names from the
    // VAR statement. INIFVS comes before PASER, and -1 below means that neither stopped.
    const int status = h.stop_of([&] {
      h.sysin(
          "LIBNAME X XPORT 'two_members.xpt';\nLIBNAME RES XPORT 'res.xpt';\n"
          "PROC ZEVAN MEMBER1=BOULOP DATA=X.HAIREYE OUT=RES.PART OUT2=RES.CENTRES;\n"
          "VAR BROWN BLUE HAZEL GREEN;\nIDEN ID;\nRUN;\n");
      int st = 0;
      INIFVS(h.rs, st);
      PASER(h.rs, st);
    });
    EXPECT_EQ(status, -1);
    h.units.close(9);
    // The generated files without the directory prefix, the driver lines on their own file.
    h.rs.iface.pascom.prefix_length = 0;
    rt::OpenSpec spec{"$.NXT", rt::Status::Replace, rt::Action::ReadWrite, rt::Form::Formatted, 0};
    EXPECT_EQ(h.units.open(7, spec), 0);
    TABPRC& t = h.rs.iface.tabprc;
    // These requests are written after PASER, so they replace whatever the parse left there. NV is
    // 4 to match the four names of the VAR list.
    t.partition_request = 1;
    t.NP = 1;
    t.centre_request = 1;
    t.NV = 4;
    t.centre_weights = weights;
  }
};

// Only the end of each program is compared, since want describes the centre part and other lines
// may stand before it. The centres go to the second output, hence RES.CENTRES and 001.E2.
TEST(Import, CentresNamedByTheVarList) {
  CentreRun plain(0);
  EXPECT_EQ(plain.run(5), -1);
  const std::vector<std::string> lines = plain.program();
  const std::vector<std::string> want = {
      "* genere par sascgr.for ;",
      "libname RES      SASV5XPT",
      " 'res.xpt                                                         ';",
      "DATA RES.CENTRES      ; infile '001.E2';",
      "INPUT _NOM     $ 1-4 (   BROWN    BLUE   HAZEL   GREEN)(E15.8)",
      "; run;",
  };
  ASSERT_GE(lines.size(), want.size());
  EXPECT_EQ(std::vector<std::string>(lines.end() - static_cast<long>(want.size()), lines.end()),
            want);

  // With weights: the weight, the inertia passed over, three names on the first line; a
  // record of five values ends with an empty line.
  CentreRun weighted(1);
  // With NV at 3 the last VAR name, GREEN, is left out. The name takes columns 1 to 4, the weight
  // 5 to 19 and the inertia 20 to 34, which is why the variables start at @35.
  weighted.h.rs.iface.tabprc.NV = 3;
  EXPECT_EQ(weighted.run(5), -1);
  const std::vector<std::string> w = weighted.program();
  ASSERT_GE(w.size(), 3u);
  EXPECT_EQ(w[w.size() - 3],
            "INPUT _NOM     $ 1-4 _POID    E15.8 @35 (   BROWN    BLUE   HAZEL)(E15.8)");
  EXPECT_EQ(w[w.size() - 2], "#  2");

  // The export keeps the inertia that the INPUT line passes over, so nvf is 6: _POID, _INER and
  // four variables. Six values need a second record, which the repeated group of the format reads.
  CentreRun exported(1);
  FICSAS& f = exported.h.rs.iface.ficsas;
  f.chained = f.integrated = f.opt_9 = true;
  EXPECT_EQ(exported.run(5), -1);
  const std::vector<std::string> e = exported.program("001.POF");
  const std::vector<std::string> tail = {
      "'infile' '001.e2'",
      "'nva'     1",
      "'nvf'     6",
      "'format' '(a4,5E15.0/(5E15.0))'",
      "'noms'  '_NOM    ' 1 4 0  '_POID   ' 0 8 2  '_INER   ' 0 8 2  'BROWN   ' 0 8 2 ",
      " 'BLUE    ' 0 8 2  'HAZEL   ' 0 8 2  'GREEN   ' 0 8 2 ",
      "$run ",
  };
  ASSERT_GE(e.size(), tail.size());
  EXPECT_EQ(std::vector<std::string>(e.end() - static_cast<long>(tail.size()), e.end()), tail);
}

}  // namespace
