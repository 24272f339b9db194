// The steps of REGQOX, VIZURU and ACMULT: the reader of the supplementary modalities, the
// notes on bad steps, and runs of the generated steps against protocols written by hand
// (ACMULT also against independent reference values of FactoMineR's MCA).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "../../analyses/acmult_harness.h"
#include "analyses/regression/regqox.h"
#include "analyses/regression/vizuru.h"
#include "interface/front/front.h"
#include "interface/interface.h"
#include "interface/steps/frame.h"
#include "interface/steps/acmult_steps.h"
#include "../interface_harness.h"

namespace {

namespace fs = std::filesystem;
using interface_test::Harness;

fs::path steps_fixture(const std::string& name) {
  return fs::path(ZEVAN_TEST_DATA) / "interface" / "fixtures" / "steps" / name;
}

// The console's lines without trailing blanks.
std::vector<std::string> trimmed_lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    // On a line of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole line
    // is erased and an empty one is kept in its place.
    l.erase(l.find_last_not_of(' ') + 1);
    out.push_back(l);
  }
  return out;
}

// ---- LIRMOD ---------------------------------------------------------------------------

TEST(Lirmod, ItemsNamesAndFaults) {
  // QUES1 and QUES2 share their first four letters, so the cases can tell a match on the whole
  // name from one on a four-byte cut; QUES alone must match neither.
  const std::vector<std::string> questions = {"Q1", "Q2", "QUES1", "QUES2", "QSUP"};
  std::string many;
  // One item more than the 100 that LIRMOD accepts, with a line end after each eighth item so that
  // the list also runs over several cards.
  for (int k = 0; k < 101; ++k) many += "Q1=(1) " + std::string(k % 8 == 7 ? "\n" : "");
  struct Case {
    std::string text;
    int count;
    std::vector<int> numq, modal;
    std::string message;  // the line of the fault, empty when none
  } cases[] = {
      {"Q1=(3) q2=(1)\n", 2, {1, 2}, {3, 1}, ""},
      {" ques2 = ( 12 )\nQSUP=(4)\n", 2, {4, 5}, {12, 4}, ""},
      {"QUES1=(2) QUES2=(5)\n", 2, {3, 4}, {2, 5}, ""},  // whole names, not their first four
      {"Q1=(3) Q2=(X)\n", 1, {1}, {3}, "      ERREUR DANS LA VALEUR D'UNE MODALITE"},
      {"QUES=(1)\n", 0, {}, {}, "      LA QUESTION QUES N'EST PAS DANS LA LISTE VAR"},
      {"QUESTION1=(1)\n", 0, {}, {}, "      LE NOM DE QUESTION QUESTION1 A PLUS DE 8 CARACTERES"},
      {"Q1(1)\n", 0, {}, {}, "      L'ELEMENT Q11) N'A PAS DE SIGNE ="},
      {"Q1=(1) Q2=(\n2)\n", 1, {1}, {1}, "      L'ELEMENT Q2= N'EST PAS TERMINE PAR )"},
      {many, 100, {}, {}, "      ) DEPASSE LE MAXIMUM AUTORISE"},
  };
  // A new Harness for each case keeps the console and unit 35 free of what the case before left
  // there. The digits are set to step 1 to agree with the file name 001.35, since a card file of
  // another step is not read.
  for (const Case& c : cases) {
    Harness h;
    h.rs.iface.ficsas.digits = step_digits(1);
    rt::OpenSpec spec{h.write("001.35", c.text), rt::Status::Old, rt::Action::Read,
                      rt::Form::Formatted, 0};
    ASSERT_EQ(h.units.open(PARMCARD_UNIT, spec), 0);
    std::vector<int> numq, modal;
    // The start value is neither 0 nor 1, so a case passes only if LIRMOD sets the flag itself, on
    // success as well as on a fault.
    int error = -1;
    const int n = LIRMOD(h.rs, questions, numq, modal, error);
    // On a fault the count is that of the items accepted before it: "Q1=(3) Q2=(X)" gives 1, and
    // the list of 101 items gives 100.
    EXPECT_EQ(n, c.count) << c.text;
    EXPECT_EQ(error, c.message.empty() ? 0 : 1) << c.text;
    // Cases without expected lists check the count and the flag only; the 101-item case relies on
    // this, as its 100 pairs are not spelled out.
    if (!c.numq.empty()) {
      EXPECT_EQ(numq, c.numq) << c.text;
      EXPECT_EQ(modal, c.modal) << c.text;
    }
    if (!c.message.empty()) {
      const auto lines = trimmed_lines(h.console.str());
      // The whole line has to be equal, so a message with something added before or after it does
      // not pass.
      EXPECT_NE(std::find(lines.begin(), lines.end(), c.message), lines.end())
          << c.text << h.console.str();
    }
  }
  // A question listed twice cannot be told apart.
  Harness h;
  h.rs.iface.ficsas.digits = step_digits(1);
  rt::OpenSpec spec{h.write("001.35", "Q1=(1)\n"), rt::Status::Old, rt::Action::Read,
                    rt::Form::Formatted, 0};
  ASSERT_EQ(h.units.open(PARMCARD_UNIT, spec), 0);
  std::vector<int> numq, modal;
  int error = 0;
  // The fault lies in the list of questions and not in the cards, which are well formed; the name
  // Q1 finds two places and LIRMOD must not pick one of them.
  LIRMOD(h.rs, {"Q1", "Q1"}, numq, modal, error);
  EXPECT_EQ(error, 1);
  EXPECT_NE(h.console.str().find("      LA QUESTION Q1 EST AMBIGUE"), std::string::npos);
  // No in-line cards in the step.
  Harness none;
  none.rs.iface.ficsas.digits = step_digits(1);
  // Nothing was opened on the card unit of this harness, and the reader must come back with no
  // items instead of failing on the unit.
  EXPECT_EQ(LIRMOD(none.rs, {"Q1"}, numq, modal, error), 0);
  EXPECT_EQ(error, 1);
}

// ---- Runs of the interface --------------------------------------------------------------

class InterfaceRun : public ancorr_test::ProtocolRun {
 public:
  // The table maps the MEMBER1 names to the programs; sas() hands it to the monitor, so a step run
  // with -++ reaches the same functions that are listed here.
  InterfaceRun() { programs = {{"ACMULT", ACMULT}, {"REGQOX", REGQOX}, {"VIZURU", VIZURU}}; }
  void copy_step_fixture(const std::string& name) const {
    fs::copy_file(steps_fixture(name), dir() / name, fs::copy_options::overwrite_existing);
  }
  // Runs the statistics-system program text with the interface option given ("-+" prepares
  // the steps, "-++" runs them too); returns the exit status.
  int sas(const std::string& option, const std::string& text) {
    // The text goes into the run's directory under the fixed name passed to zevan_main below, so a
    // second call on the same object replaces the first program.
    write("prog.sas", text);
    const fs::path back = fs::current_path();
    // The programs name their libraries by bare file names such as 'steps.xpt', and the tests look
    // for the step files in dir(), so the interface has to work from there. The current directory
    // belongs to the whole process, hence the return to the old one before the tests go on.
    fs::current_path(dir());
    ::setenv("ZEVAN_CLOCK", "2026-01-02 10:20:30.40", 1);
    std::istringstream keyboard;
    int status = 0;
    {
      // The inner block ends the life of the unit table while the run's directory is still the
      // current one, and before the caller reads the console or the files of the step.
      rt::UnitTable units(console_, keyboard);
      MonitorSetup setup{programs, W_VURED, exchange_readers()};
      status = zevan_main(units, {option, "-R", "prog.sas"}, setup);
    }
    fs::current_path(back);
    return status;
  }
  // What sas() printed is kept apart from console(), which the tests read after run(); a second
  // sas() call would add to this text and not replace it.
  std::string sas_console() const { return console_.str(); }

 private:
  std::ostringstream console_;
};

// Looks for each wanted line from the place of the one before, so other lines may stand between
// them but the order must hold. The lines are compared whole, without their trailing blanks. The
// ASSERT leaves only this function, so the calling test goes on with its next case.
void expect_in_order(const std::string& text, const std::vector<std::string>& wanted,
                     const std::string& what) {
  const std::vector<std::string> lines = trimmed_lines(text);
  std::size_t at = 0;
  for (const std::string& want : wanted) {
    while (at < lines.size() && lines[at] != want) ++at;
    ASSERT_LT(at, lines.size()) << what << ": [" << want << "]\n" << text;
  }
}

// Put last in the wanted lines of each case below, so the stop has to come after the notes.
const std::string kStop = "      ERROR: ARRET ANORMAL DE LA PROCEDURE ZEVAN";

// Every note of the three procedures on a bad step: its text, the stop, status 1.
TEST(RegressionAcmultSteps, NotesOnBadSteps) {
  // The three beginnings are correct but incomplete, and each case adds the statements that bring
  // in its fault. NIB + NIT + NIA is 20 + 8 + 4 = 32 for X.REG and 24 + 3 + 3 = 30 for X.VIZ, so
  // the sample sizes are not what is refused.
  const std::string reg =
      "PROC ZEVAN MEMBER1=REGQOX DATA=X.REG NIB=20 NIT=8 NIA=4;\nVARTEST ECH;\nIDEN ID;\n";
  const std::string viz =
      "PROC ZEVAN MEMBER1=VIZURU DATA=X.VIZ NIB=24 NIT=3 NIA=3;\nVARTEST ECH;\nIDEN ID;\n"
      "VAR SLEN SWID PLEN;\n";
  const std::string acm = "PROC ZEVAN MEMBER1=ACMULT DATA=X.ACM;\nIDEN ID;\nVAR Q1 Q2 Q3;\n";
  struct Case {
    std::string step;
    // Notes are cut after 70 characters, even inside a word, so one note can need two wanted
    // lines: "... SELON LA VARIABL" and then "     E VARTEST". A step with two faults lists both
    // notes before the single stop, which shows that the checks go on after the first one.
    std::vector<std::string> lines;
  } cases[] = {
      {reg + "VAR CYL DISP;\nVARDEP MPG;\nREGRES TYPREG=8;\nRUN;\n",
       {"      NOTE: LE PARAMETRE TYPREG (=  8 ) DOIT ETRE COMPRIS ENTRE 0 ET 7", kStop}},
      {reg + "VAR CYL DISP;\nVARDEP MPG HP;\nVARPOI WT;\nRUN;\n",
       {"      NOTE: LA LISTE VARPOI EST INTERDITE DANS CE PROGRAMME",
        "      NOTE: LA LISTE VARDEP DOIT CONTENIR UNE SEULE VARIABLE", kStop}},
      {reg + "VAR CYL DISP;\nRUN;\n",
       {"      NOTE: LA LISTE VARDEP EST OBLIGATOIRE DANS CE PROGRAMME", kStop}},
      {reg + "VAR CYL DISP;\nVARDEP MPG;\nREGRES KBMAX=3;\nRUN;\n",
       {"      NOTE: DANS L'INSTRUCTION REGRES , LES PARAMETRES SUIVANTS SONT INTERD",
        "            KBMAX", kStop}},
      {viz + "VQUANTI PWID;\nRUN;\n",
       {"      NOTE: LE PARAMETRE KBMAX DE L'INSTRUCTION VOISIN EST OBLIGATOIRE", kStop}},
      // The class counts of VQUALI come from the in-line cards: none here, too few there.
      {viz + "VQUALI SPEC;\nREGRES KBMAX=5;\nRUN;\n",
       {"      NOTE: ERREUR DANS LES PARMCARDS", kStop}},
      {viz + "VQUALI SPEC PWID;\nREGRES KBMAX=5;\nPARMCARD;\n3\n;\nRUN;\n",
       {"      NOTE: ERREUR DANS LES PARMCARDS", kStop}},
      {"PROC ZEVAN MEMBER1=VIZURU DATA=X.ACM;\nVARTEST Q2;\nIDEN ID;\nVAR Q1;\nVQUANTI Q3;\n"
       "REGRES KBMAX=2;\nRUN;\n",
       {"      NOTE: LE FICHIER DATA N'A PAS ETE PREALABLEMENT TRIE SELON LA VARIABL",
        "     E VARTEST", kStop}},
      {acm + "PARAM NF=0;\nRUN;\n",
       {"      NOTE: LE PARAMETRE NF (  0 ) A UNE VALEUR INCOHERENTE", kStop}},
      {acm + "PARAM NF=-2;\nRUN;\n",
       {"      NOTE: LE PARAMETRE NF ( -2 ) A UNE VALEUR INCOHERENTE", kStop}},
      {acm + "VARPOI Q4;\nVQUALI Q4;\nRUN;\n",
       {"      NOTE: LA LISTE VARPOI EST INTERDITE DANS CE PROGRAMME",
        "      NOTE: LES LISTES VQUALI, VARCAH, VARPAR SONT INTERDITES DANS CE PROGR", "     AMME",
        kStop}},
      {acm + "PARAM MODSUP;\nPARMCARD;\nQ1=(1) Q4=(2)\n;\nRUN;\n",
       {"      LA QUESTION Q4 N'EST PAS DANS LA LISTE VAR",
        "      NOTE: ERREUR DANS LES PARMCARDS DONNANT LES MODALITES SUPPLEMENTAIRES", kStop}},
  };
  for (const Case& c : cases) {
    InterfaceRun run;
    run.copy_step_fixture("steps.xpt");
    // Preparing with -+ is enough here, as the notes come from the preparation; the LIBNAME is put
    // in front because the steps name their data sets in library X.
    EXPECT_EQ(run.sas("-+", "LIBNAME X XPORT 'steps.xpt';\n" + c.step), 1) << c.step;
    expect_in_order(run.sas_console(), c.lines, c.step);
  }
}

// Without VARTEST the last NIT + NIA observations are the test and anonymous samples.
TEST(RegressionAcmultSteps, RegqoxSamplesWithoutVartest) {
  InterfaceRun run;
  run.copy_step_fixture("steps.xpt");
  // With no VARTEST the sizes alone divide the 32 observations: 25 for the base, then 5 for the
  // test and the last 2 anonymous.
  ASSERT_EQ(run.sas("-+",
                    "LIBNAME X XPORT 'steps.xpt';\nPROC ZEVAN MEMBER1=REGQOX DATA=X.REG "
                    "NIB=25 NIT=5 NIA=2;\nIDEN ID;\nVAR CYL;\nVARDEP MPG;\nRUN;\n"),
            0)
      << run.sas_console();
  const auto cards = run.lines("$$$$$001.5");
  // Stops the test before cards[1] is read from a file that is missing or too short.
  ASSERT_GE(cards.size(), 2u);
  // The card begins with the total and its three parts, 32 = 25 + 5 + 2, each number in five
  // columns.
  EXPECT_EQ(cards[1], "   32   25    5    2    0    0    0    2    3");
  // The table takes 384 bytes: 32 observations of three four-byte items, as many items as the step
  // names variables (ID, CYL and MPG).
  EXPECT_EQ(run.read("$$$$$001.L1").size(), 32u * 3 * 4);
}

// ACMULT with NF=-1 is prepared, its cards carrying -1.
TEST(RegressionAcmultSteps, AcmultAcceptsAllFactors) {
  InterfaceRun run;
  run.copy_step_fixture("steps.xpt");
  // -1 is the one value below 1 that passes in these tests: the bad steps above have NF=0 and
  // NF=-2 refused with a note.
  ASSERT_EQ(run.sas("-+",
                    "LIBNAME X XPORT 'steps.xpt';\nPROC ZEVAN MEMBER1=ACMULT DATA=X.ACM;\n"
                    "IDEN ID;\nVAR Q1 Q2 Q3;\nPARAM NF=-1;\nRUN;\n"),
            0)
      << run.sas_console();
  const auto cards = run.lines("$$$$$001.5");
  ASSERT_GE(cards.size(), 2u);
  // The third number is the -1 of the PARAM statement, handed on as it stands and not replaced by
  // a number of factors; before it come the 12 observations and the 3 questions.
  EXPECT_EQ(cards[1], "   12    3   -1    0    0    3    0    0");
}

// The lines of text from the first that contains `from` to the first after it that contains
// `to`, both included.
std::vector<std::string> between(const std::string& text, const std::string& from,
                                 const std::string& to) {
  // Gives an empty list when no line holds the first text, and runs to the end when none holds the
  // last one. Two failed searches would thus compare equal, which is why the callers first require
  // a minimum number of lines.
  const std::vector<std::string> all = trimmed_lines(text);
  std::vector<std::string> out;
  bool in = false;
  for (const std::string& l : all) {
    if (!in && l.find(from) != std::string::npos) in = true;
    if (!in) continue;
    out.push_back(l);
    // The test comes after the push, which keeps the closing line in the result, and it applies to
    // the opening line too.
    if (l.find(to) != std::string::npos) break;
  }
  return out;
}

// FactoMineR's tea survey in a transport file (fixtures/steps/make_tea_xpt.R): a step with
// supplementary individuals (VARTEST), questions (VARSUP) and a supplementary modality
// (PARMCARD), run with -++, gives the listing and the factor files of the protocol written
// by hand on the same table, and agrees with the MCA reference values of the program's own
// tests (analyses/fixtures/acmult/acmult_specific.ref, made by reference.R).
TEST(RegressionAcmultSteps, AcmultOnTeaAgreesWithDirectProtocolAndReference) {
  InterfaceRun step;
  step.copy_step_fixture("tea.xpt");
  // The step leaves to the interface what the hand protocol below has to count itself: 300
  // individuals of which 20 are supplementary through ECH, and 6 + 2 questions. The card
  // "pric=(1)" is in lower case and indented on purpose, as names must be found in spite of both.
  ASSERT_EQ(step.sas("-++",
                     "LIBNAME X XPORT 'tea.xpt';\n"
                     "PROC ZEVAN MEMBER1=ACMULT DATA=X.TEA OUT1=X.I1 OUT2=X.I2 OUT3=X.J1 "
                     "OUT4=X.J2;\nTITRE 'The';\nPARAM NF=5 EFFMIN=7 MODSUP IMPFI IMPFJ;\n"
                     "VAR TEA HOW SUGA PACK WHER PRIC;\nVARSUP SEX BREA;\nVARTEST ECH;\n"
                     "IDEN ID;\nPARMCARD;\n  pric=(1)\n;\nRUN;\n"),
            0)
      << step.sas_console();
  InterfaceRun hand;
  fs::copy_file(acmult_test::fixture("tea.dat"), hand.dir() / "tea.dat");
  // The same analysis in the program's own terms. NQ=8 counts the six VAR and the two VARSUP
  // questions, and ORGAN marks the first with 1 and the others with 0. NUMQ=6 is PRIC, the sixth
  // question of the list. The options IMPFI and IMPFJ of the step stand here as the value 3.
  ASSERT_EQ(hand.run("$RUN ACMULT\n$PRT=acm.lis\n$F11=tea.dat\n$F21=i1.fac\n$F22=i2.fac\n"
                     "$F23=j1.fac\n$F24=j2.fac\n$PAR=.\nTITRE The;\n"
                     "PARAM NI=300 NQ=8 NF=5 NI2=20 NQ2=2 STFI=3 STFJ=3;\n"
                     "OPTIONS EFFMIN=7 MODSUP=1 IMPFI=3 IMPFJ=3;\nORGAN 1 1 1 1 1 1 0 0;\n"
                     "MODSUP NUMQ=6 MODAL=1;\n"
                     "LISTE IDEN(1,4) TEA(5,3) HOW(8,3) SUGA(11,3) PACK(14,3) WHER(17,3)\n"
                     "  PRIC(20,3) SEX(23,3) BREA(26,3);\n$END\n"),
            0)
      << hand.console();
  const auto cards = step.lines("$$$$$001.5");
  ASSERT_GE(cards.size(), 5u);
  // The first five numbers are those of the hand PARAM: NI=300, NQ=8, NF=5, NI2=20 and NQ2=2.
  EXPECT_EQ(cards[1], "  300    8    5   20    2    3    3    3");
  EXPECT_EQ(cards[2], "  300   20    7    1    0    0    3    3    0");
  // One digit a question in the order VAR then VARSUP, equal to the ORGAN line of the hand
  // protocol.
  EXPECT_EQ(cards[3], "11111100");
  // The name pric of the in-line card has become its rank, 6, followed by the modality 1.
  EXPECT_EQ(cards[4], "    6    1");

  // The listing from the flat counts to the end, and the factor files.
  const auto listed = between(step.sas_console(), "TRIS A PLAT", "FIN NORMALE DU PROGRAMME");
  ASSERT_GT(listed.size(), 100u) << step.sas_console();
  EXPECT_EQ(listed, between(hand.read("acm.lis"), "TRIS A PLAT", "FIN NORMALE DU PROGRAMME"));
  const char* const files[4][2] = {{"$$$$$001.E1", "i1.fac"},
                                   {"$$$$$001.E2", "i2.fac"},
                                   {"$$$$$001.E3", "j1.fac"},
                                   {"$$$$$001.E4", "j2.fac"}};
  for (const auto& f : files) {
    // Two empty texts would be equal, so the hand file must have content before the comparison
    // means anything.
    EXPECT_FALSE(hand.read(f[1]).empty()) << f[1];
    EXPECT_EQ(step.read(f[0]), hand.read(f[1])) << f[0];
  }

  // Against the reference: the eigenvalues as the variance of the active individuals'
  // coordinates, every coordinate up to the sign of its axis.
  struct Element {
    std::string id;
    std::vector<double> coord;
  };
  std::vector<double> eig;
  std::vector<Element> cats, inds;
  {
    std::ifstream in(acmult_test::fixture("acmult_specific.ref"));
    for (std::string line; std::getline(in, line);) {
      std::istringstream ss(line);
      std::string key;
      ss >> key;
      // The number of the axis is read only to get past it; the values are kept in the order of
      // the lines, which therefore has to be that of the axes.
      if (key == "eig") {
        int k = 0;
        double v = 0;
        ss >> k >> v;
        eig.push_back(v);
      } else if (key == "cat" || key == "ind") {
        Element e;
        // The identifier is cut out by position, four characters after the key and one blank,
        // because reading it as a word would lose its blanks. For a "cat" line at is 4: the
        // identifier takes positions 4 to 7 and the rest starts at 9.
        const std::size_t at = line.find(' ') + 1;
        e.id = line.substr(at, 4);
        std::istringstream rest(line.substr(at + 5));
        std::string state, t;
        double mass = 0;
        // The state word, and the mass that only "cat" lines have, are read and dropped; without
        // this the coordinates would start from the wrong column.
        rest >> state;
        if (key == "cat") rest >> mass;
        for (std::size_t a = 0; a < 5; ++a) {
          rest >> t;
          e.coord.push_back(std::stod(t));
        }
        (key == "cat" ? cats : inds).push_back(e);
      }
    }
  }
  ASSERT_EQ(eig.size(), 5u);
  std::vector<ancorr_test::FactRecord> got_inds = step.fact("$$$$$001.E1", 5);
  std::vector<ancorr_test::FactRecord> got_cats = step.fact("$$$$$001.E3", 5);
  // Checked before the supplementary records are added: 300 - 20 = 280 active individuals, the
  // divisor of the variance below.
  ASSERT_EQ(got_inds.size(), 280u);
  // The supplementary records go behind the active ones, which keeps indexes 0 to 279 for the
  // active individuals and gives the order in which the reference is compared.
  for (const auto& r : step.fact("$$$$$001.E2", 5)) got_inds.push_back(r);
  for (const auto& r : step.fact("$$$$$001.E4", 5)) got_cats.push_back(r);
  // check() runs over the records found and reads the reference at the same index, so unequal
  // sizes would take it past the end.
  ASSERT_EQ(got_inds.size(), inds.size());
  ASSERT_EQ(got_cats.size(), cats.size());
  std::vector<double> sign(5);
  for (std::size_t a = 0; a < 5; ++a) {
    double l = 0;
    // No mean is taken off, because the coordinates of the active individuals are centred on each
    // axis; the sum of squares over 280 is then the variance, which is the eigenvalue.
    for (std::size_t i = 0; i < 280; ++i) l += got_inds[i].F[a] * got_inds[i].F[a];
    EXPECT_NEAR(l / 280.0, eig[a], 1e-5 * eig[a]) << "eigenvalue " << a + 1;
    // An axis of the analysis may come out reversed. The first individual settles it: 0.4 against
    // a reference of -0.4 has a negative product and gives -1. The one sign then serves for
    // individuals and categories alike, since turning an axis turns both clouds together.
    sign[a] = got_inds[0].F[a] * inds[0].coord[a] < 0 ? -1.0 : 1.0;
  }
  const auto check = [&](const std::vector<ancorr_test::FactRecord>& got,
                         const std::vector<Element>& want) {
    for (std::size_t k = 0; k < got.size(); ++k) {
      // Records and reference are matched by place, so a difference in order shows up here and not
      // only as wrong coordinates.
      EXPECT_EQ(got[k].id, want[k].id);
      for (std::size_t a = 0; a < 5; ++a) {
        const double w = sign[a] * want[k].coord[a];
        // The relative part allows 0.00005 on a coordinate of 0.5; the fixed 1e-7 keeps a
        // coordinate near zero from having to agree exactly.
        EXPECT_NEAR(got[k].F[a], w, 1e-4 * std::abs(w) + 1e-7) << want[k].id << " " << a + 1;
      }
    }
  };
  check(got_cats, cats);
  check(got_inds, inds);
}

// Steps of REGQOX and VIZURU run with -++ give the listings of protocols written by hand on
// the same values (fixtures/steps/make_steps.R: the text tables hold what the data sets
// hold), from the first result after the cards to the end; VIZURU with IOPT 1 reads the
// factor file of its step.
TEST(RegressionAcmultSteps, RegressionStepsGiveTheListingsOfHandProtocols) {
  // Common to the two VIZURU cases; REGRES is left to each, as KBMAX must be given and differs
  // between them (10 and 5).
  const std::string viz =
      "PROC ZEVAN MEMBER1=VIZURU DATA=X.VIZ NIB=24 NIT=3 NIA=3;\nTITRE 'Iris';\n"
      "VAR SLEN SWID PLEN;\nVQUANTI PWID;\nVARPOI WGHT;\nVARTEST ECH;\n"
      "IDEN ID;\n";
  // Each case pairs a step with a protocol that says the same in the program's terms. In the first
  // VIZURU case KB2=15 is above KBMAX=10, and the matching hand line is VOISINS 3 10, so the step
  // must bring the bound down. The last step gives no IOPT and is set against IOPT=1.
  struct Case {
    std::string program, step, hand, anchor;
  } cases[] = {
      {"REGQOX",
       "PROC ZEVAN MEMBER1=REGQOX DATA=X.REG NIB=20 NIT=8 NIA=4;\nTITRE 'Consommation';\n"
       "REGRES TYPREG=2 NGR1=3 IMPYY;\nVAR CYL DISP HP WT;\nVARDEP MPG;\nVARTEST ECH;\n"
       "IDEN ID;\nRUN;\n",
       "$RUN REGQOX\n$F11=reg.txt\n$PAR=.\nTITRE Consommation;\n"
       "PARAM NI=32 NIB=20 NIT=8 NJ=5 NPA=2 NUM=5;\nOPTIONS NYY=1 NGR1=3;\nSEUILS;\n"
       "LISTE IDEN(1,4) CYL(15,10) DISP(25,10) HP(35,10) WT(45,10) MPG(5,10);\n$END\n",
       "VARIABLES EXPLICATIVES"},
      {"VIZURU",
       viz + "VQUALI SPEC;\nPARAM IOPT=3;\nREGRES KBMAX=10 KB1=3 KB2=15 IMPVOIS;\n"
             "PARMCARD;\n3\n;\nRUN;\n",
       "$RUN VIZURU\n$F11=viz.txt\n$PAR=.\nTITRE Iris;\n"
       "PARAM NIB=24 NIT=3 NIA=3 NJ1=3 NJ2=2 KBMAX=10 IOPT=3 IPOND=1;\n"
       "OPTIONS NQUANT=1 NQUALI=1 NESTIM=2 IVOIS=1;\nQUANT PWID;\nQUALI SPEC;\nCLASSES 3;\n"
       "VOISINS 3 10;\nORGAN 0 0 0 1 1;\n"
       "LISTE IDEN(1,4) SLEN(5,10) SWID(15,10) PLEN(25,10) PWID(35,10) SPEC(45,10)\n"
       "  WGHT(55,10);\n$END\n",
       "VOISINS  1 A 10"},
      {"VIZURU", viz + "REGRES KBMAX=5 IMPVOIS IMPAFF;\nRUN;\n",
       "$RUN VIZURU\n$F11=fact.txt\n$F12=viz.txt\n$PAR=.\nTITRE Iris;\n"
       "PARAM NIB=24 NIT=3 NIA=3 NJ1=3 NJ2=1 NFSTOC=3 KBMAX=5 IOPT=1 IPOND=1;\n"
       "OPTIONS NQUANT=1 NESTIM=1 IVOIS=1 IAFF=1;\nQUANT PWID;\nVOISINS 5;\n"
       "LISTE IDEN(1,4) PWID(35,10) WGHT(55,10);\n$END\n",
       "VOISINS  1 A  5"},
  };
  for (const Case& c : cases) {
    InterfaceRun step;
    step.copy_step_fixture("steps.xpt");
    ASSERT_EQ(step.sas("-++", "LIBNAME X XPORT 'steps.xpt';\n" + c.step), 0) << step.sas_console();
    InterfaceRun hand;
    // Both text tables are copied for each case, so that the table of cases need not say which one
    // its protocol reads.
    hand.copy_step_fixture("reg.txt");
    hand.copy_step_fixture("viz.txt");
    // Has to follow the run of the step, which writes this file. Only the last protocol reads it,
    // as fact.txt on F11: its individuals then have the same factors in both runs.
    fs::copy_file(step.dir() / "$$$$$001.L1", hand.dir() / "fact.txt");
    ASSERT_EQ(hand.run(c.hand), 0) << hand.console();
    // With the program's name in it, the closing line also proves that the program asked for is
    // the one that ended normally.
    const std::string end = "FIN NORMALE DU PROGRAMME " + c.program;
    const auto listed = between(step.sas_console(), c.anchor, end);
    // Guards against an anchor that is not found, when both lists would be empty and equal.
    ASSERT_GT(listed.size(), 20u) << c.step << step.sas_console();
    EXPECT_EQ(listed, between(hand.console(), c.anchor, end)) << c.step;
  }
}

}  // namespace
