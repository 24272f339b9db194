// The ANCORR/ANCOMP step on real rows, through the front end: the counts the converter finds
// decide NI, NI2 and NF on the cards; weights reach the binary table; samples out of order,
// wrong variables and data sets cut inside an observation of each engine end the run on a
// clear message, with the rows before the cut converted.
#include <cmath>
#include <cstring>

#include "../analyses/ancorr_harness.h"
#include "analyses/factorial/ancomp.h"
#include "interface/front/front.h"
#include "interface/interface.h"

namespace {

using namespace ancorr_test;

// A tab text of n rows: an identifier, columns V1..Vk of small positive counts, then the
// extra columns given per row.
std::string sheet(int n, int k, const std::vector<std::string>& extra_names = {},
                  const std::vector<std::vector<std::string>>& extra = {}) {
  std::ostringstream t;
  t << "ID";
  for (int j = 1; j <= k; ++j) t << "\tV" << j;
  for (const auto& e : extra_names) t << "\t" << e;
  t << "\n";
  for (int i = 1; i <= n; ++i) {
    t << "R" << i;
    for (int j = 1; j <= k; ++j) t << "\t" << (i * 7 + j * 3) % 11 + 1 + (i == j ? 9 : 0);
    if (!extra.empty())
      for (const auto& cell : extra[static_cast<std::size_t>(i - 1)]) t << "\t" << cell;
    t << "\n";
  }
  return t.str();
}

std::string vars(int from, int to) {
  std::string s;
  for (int j = from; j <= to; ++j) s += " V" + std::to_string(j);
  return s;
}

struct StepRun {
  ProtocolRun r;
  int status = -1;
  StepRun(const std::string& data_name, const std::string& data, const std::string& prog,
          const char* mode = "-+") {
    r.programs = {{"ANCORR", ANCORR}, {"ANCOMP", ANCOMP}};
    r.write(data_name, data);
    r.write("prog.sas", prog);
    status = r.run_args({mode, "-R", "prog.sas"}, W_VURED);
  }
  bool said(const std::string& text) const { return r.console().find(text) != std::string::npos; }
  // The PARAM card of the first step.
  std::string param() const {
    const auto cards = r.lines("$$$$$001.5");
    return cards.size() > 1 ? cards[1] : std::string();
  }
};

std::string step(const std::string& proc, const std::string& statements) {
  return "LIBNAME E ZEVANXCL 't.txt';\nPROC ZEVAN MEMBER1=" + proc + ";\n" + statements + "RUN;\n";
}

TEST(P201Rows, CountsOfTheDataSetMakeTheCards) {
  struct Case {
    const char* what;
    int rows, columns;
    std::string proc, statements;
    const char* param;  // the PARAM card
    bool attention;     // the NF reduction is announced
  } cases[] = {
      {"ten active, two supplementary, 50 rows", 50, 12, "ANCORR DATA=E.T IDRANG OUT1=E.A OUT3=E.B",
       "VAR" + vars(1, 10) + ";\nVARSUP V11 V12;\n", "   50   12    7    0    2    3    1    1",
       false},
      {"five rows lower NF to the 4 axes of the analysis", 5, 12, "ANCORR DATA=E.T IDRANG",
       "VAR" + vars(1, 10) + ";\nVARSUP V11 V12;\n", "    5   12    4    0    2    3    0    0",
       true},
      {"four active columns give 3 axes", 20, 5, "ANCORR DATA=E.T IDRANG",
       "VAR" + vars(1, 4) + ";\nVARSUP V5;\n", "   20    5    3    0    1    3    0    0", true},
      {"a principal component analysis keeps one axis per active column", 20, 5,
       "ANCOMP DATA=E.T IDRANG", "VAR" + vars(1, 4) + ";\nVARSUP V5;\n",
       "   20    5    4    0    1    0    3    0    0", true},
      {"one row lowers NF to 1", 1, 12, "ANCORR DATA=E.T IDRANG",
       "VAR" + vars(1, 10) + ";\nVARSUP V11 V12;\n", "    1   12    1    0    2    3    0    0",
       true},
      {"one active variable lowers NF to 1", 20, 3, "ANCORR DATA=E.T IDRANG",
       "VAR V1;\nVARSUP V2 V3;\n", "   20    3    1    0    2    3    0    0", true},
      {"NI2 3: the last three of ten rows are supplementary", 10, 4, "ANCORR DATA=E.T NI2=3 IDRANG",
       "PARAM NF=2;\nVAR" + vars(1, 4) + ";\n", "   10    4    2    3    0    3    0    0", false},
  };
  for (const Case& c : cases) {
    StepRun run("t.txt", sheet(c.rows, c.columns), step(c.proc, c.statements));
    EXPECT_EQ(run.status, 0) << c.what << run.r.console();
    EXPECT_EQ(run.param(), c.param) << c.what;
    EXPECT_EQ(run.said("ATTENTION: NF ruduru fonction de NI1/NJ1"), c.attention) << c.what;
    // Rows of a rank identifier and the values as 4-byte reals.
    EXPECT_EQ(run.r.read("$$$$$001.L1").size(),
              static_cast<std::size_t>(c.rows * (4 + 4 * c.columns)))
        << c.what;
  }
}

// NI2 at or above the rows leaves no base row: the data set is empty for the analysis, not
// an NF the user never set.
TEST(P201Rows, NoBaseRowLeftByNi2) {
  for (const char* ni2 : {"10", "12"}) {
    StepRun run("t.txt", sheet(10, 4),
                step(std::string("ANCORR DATA=E.T IDRANG NI2=") + ni2, "VAR" + vars(1, 4) + ";\n"));
    EXPECT_EQ(run.status, 1) << ni2;
    EXPECT_TRUE(run.said("LE FICHIER DATA NE CONTIENT AUCUNE OBSERVATION")) << run.r.console();
    EXPECT_FALSE(run.said("LE PARAMETRE NF")) << ni2;
  }
}

TEST(P201Rows, TestSamplesComeAfterTheBaseRows) {
  // VARTEST 1,1,2,2: two base rows then two test rows.
  StepRun ordered("t.txt", sheet(4, 3, {"T"}, {{"1"}, {"1"}, {"2"}, {"2"}}),
                  step("ANCORR DATA=E.T IDRANG", "PARAM NF=1;\nVAR V1 V2 V3;\nVARTEST T;\n"));
  EXPECT_EQ(ordered.status, 0) << ordered.r.console();
  EXPECT_EQ(ordered.param(), "    4    3    1    2    0    3    0    0");
  // 1,2,1: a base row after a test row.
  StepRun unordered("t.txt", sheet(3, 3, {"T"}, {{"1"}, {"2"}, {"1"}}),
                    step("ANCORR DATA=E.T IDRANG", "VAR V1 V2 V3;\nVARTEST T;\n"));
  EXPECT_EQ(unordered.status, 1);
  EXPECT_TRUE(
      unordered.said("NOTE: LE FICHIER DATA N'A PAS ETE PREALABLEMENT TRIE SUIVANT LA VARIA"))
      << unordered.r.console();
  EXPECT_TRUE(unordered.said("ERROR: ARRET ANORMAL DE LA PROCEDURE ZEVAN"));
  EXPECT_TRUE(unordered.r.read("$$$$$001.5").empty());  // no cards
}

TEST(P201Rows, WeightsFollowTheValuesAndTheAnalysisRuns) {
  std::vector<std::vector<std::string>> w;
  for (int i = 1; i <= 6; ++i) w.push_back({std::to_string(i % 3 + 1)});
  StepRun run(
      "t.txt", sheet(6, 4, {"W"}, w),
      step("ANCOMP DATA=E.T IDRANG OUT1=E.A", "PARAM NF=2;\nVAR" + vars(1, 4) + ";\nVARPOI W;\n"),
      "-++");
  ASSERT_EQ(run.status, 0) << run.r.console();
  EXPECT_EQ(run.param(), "    6    4    2    0    0    1    3    1    0");
  const std::string table = run.r.read("$$$$$001.L1");
  ASSERT_EQ(table.size(), 6u * (4 + 4 * 5));
  for (int i = 0; i < 6; ++i) {
    float weight = 0;
    std::memcpy(&weight, table.data() + i * 24 + 4 + 16, 4);
    EXPECT_EQ(weight, static_cast<float>((i + 1) % 3 + 1)) << "row " << i + 1;
  }
  // ANCOMP weighs each row's factor record.
  const auto rows = run.r.fact("$$$$$001.E1", 2);
  ASSERT_EQ(rows.size(), 6u);
  for (int i = 0; i < 6; ++i)
    EXPECT_NEAR(rows[static_cast<std::size_t>(i)].POID, (i + 1) % 3 + 1, 1e-6);
}

TEST(P201Rows, TextInTheActiveListStopsTheStep) {
  const fs::path data = fs::path(ZEVAN_TEST_DATA) / "protocols" / "interface_public";
  // A character variable of a transport library: note 28 alone, then the stop.
  StepRun typed("c.xpt", slurp(data / "children.xpt"),
                "LIBNAME X XPORT 'c.xpt';\nPROC ZEVAN MEMBER1=ANCORR DATA=X.CHILDREN IDRANG;\n"
                "VAR ID CEP;\nRUN;\n");
  EXPECT_EQ(typed.status, 1);
  EXPECT_TRUE(typed.said("LA LISTE VAR CONTIENT AU MOINS UNE VARIABLE NON-NUMERIQUE"))
      << typed.r.console();
  EXPECT_FALSE(typed.said("NOTE: LA LISTE VARSUP"));
  // A tab text's columns are all numbers in its dictionary: the text stops the reading.
  StepRun sheet_text("t.txt", sheet(4, 2, {"C"}, {{"a"}, {"b"}, {"c"}, {"d"}}),
                     step("ANCORR DATA=E.T IDRANG", "VAR V1 V2 C;\n"));
  EXPECT_EQ(sheet_text.status, 1);
  EXPECT_TRUE(sheet_text.said("conversion impossibble de: a")) << sheet_text.r.console();
}

// Data sets cut inside their fourth observation: three rows converted, the cut named, the
// run ends on an error.
TEST(P201Rows, DataSetsCutInsideAnObservation) {
  const fs::path data = fs::path(ZEVAN_TEST_DATA) / "protocols" / "interface_public";
  const std::string xpt = slurp(data / "children.xpt");
  const std::size_t obs = xpt.find("HEADER RECORD*******OBS") + 80;  // first observation
  const std::string ssd = slurp(data / "CHILDREN.SSD");
  const std::string spad = slurp(data / "children.spad");
  std::size_t fourth = spad.find("MATRICE_RECTANGLE=(") + 18;
  for (int k = 0; k < 4; ++k) fourth = spad.find('(', fourth + 1);
  const std::string txt = slurp(data / "children.txt");
  std::size_t line5 = 0;
  for (int k = 0; k < 4; ++k) line5 = txt.find('\n', line5 + 1);
  struct Case {
    const char* engine;
    std::string file, bytes, member;
  } cases[] = {
      // A transport library is read by whole 80-byte records: cut after the third record,
      // inside the fourth observation (bytes 216 to 288 of the member's data).
      {"XPORT", "c.xpt", xpt.substr(0, obs + 240), "CHILDREN"},
      {"V603", "CHILDREN.SSD", ssd.substr(0, 216 + 9 * 106 + 3 * 76 + 30), "CHILDREN"},
      {"SPADV3", "c.spad", spad.substr(0, fourth + 9), "CHILDREN"},
      {"ZEVANXCL", "c.txt", txt.substr(0, line5 + 12), "CHILDREN"},
  };
  for (const Case& c : cases) {
    const std::string path = std::string(c.engine) == "V603" ? "." : c.file;
    const std::string names =
        std::string(c.engine) == "SPADV3" ? "UNQU CEP BEPC HIGH" : "UNQUALIF CEP BEPC HIGHSCHO";
    StepRun run(c.file, c.bytes,
                "LIBNAME L " + std::string(c.engine) + " '" + path + "';\n" +
                    "PROC ZEVAN MEMBER1=ANCORR DATA=L." + c.member + " IDRANG;\nVAR " + names +
                    ";\nRUN;\n");
    EXPECT_EQ(run.status, 1) << c.engine << run.r.console();
    EXPECT_TRUE(run.said(" base coupee dans l'observation 4")) << c.engine << run.r.console();
    EXPECT_EQ(run.r.read("$$$$$001.L1").size(), 3u * (4 + 4 * 4)) << c.engine;
    EXPECT_EQ(run.param(), "    3    4    2    0    0    3    0    0") << c.engine;
  }
}

}  // namespace

namespace {

// The front end names a tab text's columns in the heading's own code: a one-byte name is not
// a cut UTF-8 one whatever its last byte, and names match without case in Cyrillic and Greek.
TEST(P201Rows, VarNamesMatchedInTheHeadingsCode) {
  const struct {
    const char* what;
    std::string heading;  // the two columns' names
    std::string var;      // the VAR statement's names, in the same code
  } cases[] = {
      {"Windows-1252 Quantité", "Quantit\xE9\tCo\xFBt", "QUANTIT\xC9 CO\xDBT"},
      {"Windows-1251 Судья, місто", "\xD1\xF3\xE4\xFC\xFF\t\xEC\xB3\xF1\xF2\xEE",
       "\xD1\xD3\xC4\xDC\xDF \xCC\xB2\xD1\xD2\xCE"},
      {"Windows-1253 Πόλη, ώρα", "\xD0\xFC\xEB\xE7\t\xFE\xF1\xE1", "\xD0\xBC\xCB\xC7 \xBF\xD1\xC1"},
      {"UTF-8 Судья, Πόλη: eight bytes", "Судья\tΠόλη", "СУДЬ ΠΌΛΗ"},
      {"UTF-8 Quantité: eight characters in nine bytes", "Quantité\tCoût", "QUANTITÉ COÛT"},
  };
  for (const auto& c : cases) {
    std::string data = "ID\t" + c.heading + "\nr1\t3\t4\nr2\t5\t1\nr3\t2\t6\n";
    StepRun run("t.txt", data, step("ANCORR DATA=E.T", "PARAM NF=1;\nVAR " + c.var + ";\nIDEN ID;\n"));
    EXPECT_EQ(run.status, 0) << c.what << "\n" << run.r.console();
    EXPECT_FALSE(run.said("non trouvee")) << c.what;
  }
}

}  // namespace
