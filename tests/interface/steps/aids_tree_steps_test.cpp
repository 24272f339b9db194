// The steps of AIDAFC/AIDACP (factor records of an earlier analysis) and of IMPCAH (a stored
// tree): their files and cards, their requests, and their notes on bad input, on data sets
// written by haven (the scripts beside the protocol cases that own them).
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../interface_harness.h"
#include "interface/steps/frame.h"

using interface_test::Harness;

namespace {

// Each step test puts a PROC ZEVAN program and its transport files into a fresh Harness folder,
// lets generate run the step there, then reads back either the files it wrote or the listing. A
// status of -1 leads to comparisons of the card file, the unit assignments and the data files; a
// status of 1 leads to an ordered search for the notes, ending with this stop line. The last test
// runs nothing: it compares recorded listings of the two programs. Apart from constant strings the
// tests share no state, but generate changes the process's working directory while it runs.
const std::string kStop = "      ERROR: ARRET ANORMAL DE LA PROCEDURE ZEVAN";
// No step here has a TITRE statement, so the first card is expected to be this default title,
// padded to 80 columns.
const std::string kNoTitle = "--- execution de zevansas sans titre --------";
const std::string kData = std::string(ZEVAN_TEST_DATA) + "/protocols/";

// A file that cannot be opened gives an empty vector, so a missing output shows up as a failed
// comparison or line count. Trailing blanks are kept, and the expected strings have to include
// them.
std::vector<std::string> file_lines(const Harness& h, const std::string& name) {
  std::vector<std::string> out;
  std::ifstream in(h.path(name));
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// A string of blanks only, or an empty one, gives an empty string: find_last_not_of then returns
// npos, and npos + 1 would wrap to 0.
std::string trimmed(const std::string& s) {
  const std::size_t n = s.find_last_not_of(' ');
  return n == std::string::npos ? "" : s.substr(0, n + 1);
}

// Runs the first step of text, one statement a line, over the data sets of a protocol case,
// copied into the harness's folder. Returns the stop's status, or -1 when the step was
// generated.
int generate(Harness& h, std::string text, const std::vector<std::string>& files) {
  // The blank after each semicolon is overwritten by a newline, so "IDEN ID; VARJ F1;" becomes two
  // lines of unchanged total length. Advancing at with ++ puts the next search past that
  // semicolon. Statements must therefore be separated by exactly "; " to be split, and a semicolon
  // at the very end is left alone.
  for (std::size_t at = 0; (at = text.find("; ", at)) != std::string::npos;) text[++at] = '\n';
  for (const std::string& f : files) {
    // Only the file name is kept, because the LIBNAME statements name the data sets without a
    // folder. copy_file throws if the target exists, so generate can be called only once with the
    // same files on one Harness.
    std::filesystem::copy_file(kData + f, h.path(std::filesystem::path(f).filename()));
  }
  // The working directory belongs to the whole process. It is saved here and restored below, so
  // that relative names in the step resolve inside the harness's folder and later tests start from
  // where they were.
  char here[4096];
  EXPECT_NE(getcwd(here, sizeof here), nullptr);
  EXPECT_EQ(chdir(h.dir.c_str()), 0);
  // The area and the table of eight-character names are both sized to the 4000 passed to SASAVA;
  // the three figures have to be changed together.
  WorkArea area(4000);
  std::vector<std::string> names(4000, std::string(8, ' '));
  // The step number and its digits are set before the calls, and the tests then look for files
  // with 001 in their names. The calls run in this order on the same h.rs, and a stop in one of
  // them skips the rest.
  const int status = h.stop_of([&] {
    h.sysin(text);
    h.rs.iface.ficsas.step = 1;
    h.rs.iface.ficsas.digits = step_digits(1);
    int st = 0, iapres = 0, idv1 = 0, idv2 = 0, idv3 = 0;
    INIFVS(h.rs, st);
    PASER(h.rs, st);
    SASAVA(h.rs, area, 4000, iapres, idv1, idv2, idv3, names);
  });
  // Units are closed before returning because the tests reopen the written files at once through
  // their own streams.
  h.units.close_all();
  EXPECT_EQ(chdir(here), 0);
  return status;
}

// The wanted lines are on the listing in this order (trailing blanks aside).
void in_order(const Harness& h, const std::vector<std::string>& wanted, const std::string& what) {
  // Lines are compared whole, so a note that the listing breaks over two lines must be given as
  // two wanted strings. Other lines may stand between the wanted ones.
  std::vector<std::string> lines;
  for (const std::string& l : h.lines()) lines.push_back(trimmed(l));
  std::size_t at = 0;
  for (const std::string& want : wanted) {
    while (at < lines.size() && lines[at] != want) ++at;
    // The position is not advanced after a match, so two equal wanted strings in a row can be met
    // by one listing line. A failed assertion leaves only this helper; the calling loop goes on
    // with its next case.
    ASSERT_LT(at, lines.size()) << what << ": [" << want << "]\n" << h.console.str();
  }
}

// The text must not exceed 80 characters: the subtraction is unsigned and would wrap to a huge
// count.
std::string pad80(const std::string& s) { return s + std::string(80 - s.size(), ' '); }

// The order of files does not matter, but their names must match those in kLibs below.
const std::vector<std::string> kTree = {"interface_impcah_xport/tree10.xpt",
                                        "interface_impcah_xport/usa10.xpt"};
const std::string kLibs = "LIBNAME T XPORT 'tree10.xpt'; LIBNAME U XPORT 'usa10.xpt';\n";

// IMPCAH: the three ways to the identifier file, and the cards.
TEST(ImpcahStep, IdentifierPathsAndCards) {
  // In the first card the second number follows NCL (4, 2 and 3), and is 10 when no PARAM gives
  // it. The third is the count of clear characters: two variables of 8 give 16, and each
  // identifier line is then 4 + 16 = 20 wide. An empty idents means that only the number of lines
  // is checked.
  struct Case {
    std::string step;
    std::vector<std::string> cards;   // after the title
    std::vector<std::string> idents;  // the identifier file
  } cases[] = {
      {"PROC ZEVAN MEMBER1=IMPCAH DATACAH=T.TREE10 IDRANG; PARAM NCL=4 HISTO DESCRI;",
       {"   10    4    0    1    1", "   80    1", pad80("(A4)")},
       {"   1", "   2", "   3", "   4", "   5", "   6", "   7", "   8", "   9", "  10"}},
      // The last PARAM statement decides.
      {"PROC ZEVAN MEMBER1=IMPCAH DATA=U.USA10 DATACAH=T.TREE10; PARAM HISTO; PARAM NCL=2;"
       " IDEN ID;",
       {"   10    2    0    1    1", "    0    0", pad80("(A4)")},
       {"AL  ", "AK  ", "AZ  ", "AR  ", "CA  ", "CO  ", "CT  ", "DE  ", "FL  ", "GA  "}},
      // Clear names of two 8-character variables.
      {"PROC ZEVAN MEMBER1=IMPCAH DATA=U.USA10 DATACAH=T.TREE10; IDEN ID; VARCLAIR NAME1 NAME2;",
       {"   10   10   16    1    1", "    0    0", pad80("(A4,76A1/(80A1))")},
       // The readers supply no text for the clear names: they are blank.
       {"AL" + std::string(18, ' '), "AK" + std::string(18, ' '), "AZ" + std::string(18, ' '),
        "AR" + std::string(18, ' '), "CA" + std::string(18, ' '), "CO" + std::string(18, ' '),
        "CT" + std::string(18, ' '), "DE" + std::string(18, ' '), "FL" + std::string(18, ' '),
        "GA" + std::string(18, ' ')}},
      // Ten numeric variables of the tree's own data set name its leaves; they have no
      // labels, so no clear characters.
      {"PROC ZEVAN MEMBER1=IMPCAH DATA=T.TREE10 DATACAH=T.TREE10; PARAM NCL=3;"
       " VARJ _NUM _P _A _B _D _NUM _P _A _B _D;",
       {"   10    3    0    1    1", "    0    0", pad80("(A4)")},
       {}},
  };
  for (const Case& c : cases) {
    Harness h;
    ASSERT_EQ(generate(h, kLibs + c.step + " RUN;", kTree), -1) << c.step << h.console.str();
    std::vector<std::string> cards = {pad80(kNoTitle)};
    cards.insert(cards.end(), c.cards.begin(), c.cards.end());
    EXPECT_EQ(file_lines(h, "$$$$$001.5"), cards) << c.step;
    const std::vector<std::string> step = file_lines(h, "$$$$$001.zvn");
    // The lines are counted back from the end of the file; without this guard a short file would
    // make the unsigned index wrap.
    ASSERT_GE(step.size(), 3u);
    EXPECT_EQ(step[step.size() - 3], "$F11=001.L1 ");
    EXPECT_EQ(step[step.size() - 2], "$F12=001.L2 ");
    // A binary tree over ten leaves has nine joining nodes, numbered after the leaves, hence nine
    // lines starting at 11.
    EXPECT_EQ(file_lines(h, "$$$$$001.L1").size(), 9u);
    EXPECT_EQ(file_lines(h, "$$$$$001.L1")[0], "   11    2    1   10 0.11415924E+01");
    if (c.idents.empty()) {
      // The VARJ list names five variables twice, which makes the ten names the tree needs.
      EXPECT_EQ(file_lines(h, "$$$$$001.L2").size(), 10u);
    } else {
      EXPECT_EQ(file_lines(h, "$$$$$001.L2"), c.idents) << c.step;
    }
  }
}

TEST(ImpcahStep, BadInput) {
  struct Case {
    // The first step breaks several rules at once and expects all their notes before the stop, so
    // checking must not end at the first error. The size cases rest on the tree's 9 classes, which
    // need 10 leaves: VARTEST GROUP leaves 7 observations, and the VARJ list has 4 names.
    std::string step;
    std::vector<std::string> lines;
  } cases[] = {
      {"PROC ZEVAN MEMBER1=IMPCAH DATA=U.USA10; VAR GROUP; VARCLAIR NAME1; VARJ ID;",
       {"      NOTE: LE FICHIER DATACAH EST OBLIGATOIRE DANS CE PROGRAMME",
        "      NOTE: LA LISTE VARCAH DOIT ETRE DONNEE POUR DECRIRE LE FICHIER DATACA",
        "      NOTE: LA LISTE VAR EST INTERDITE DANS CE PROGRAMME",
        "      NOTE: ON NE PEUT PAS AVOIR SIMULTANEMEMT LES LISTES VARCLAIR ET VARJ",
        "      NOTE: LA LISTE IDEN EST OBLIGATOIRE DANS CE PROGRAMME SI L'OPTION IDR", kStop}},
      {"PROC ZEVAN MEMBER1=IMPCAH DATACAH=T.TREE10; VARCAH _NUM _P _A _B;",
       {"      NOTE: LA LISTE VARCAH EST INCORRECTE", kStop}},
      {"PROC ZEVAN MEMBER1=IMPCAH DATACAH=T.TREE10 IDRANG; PARAM NCL=12;",
       {"      NOTE: ON DEMANDE NCL =   12 CLASSES",
        "            MAIS ON N'A LU QUE   10 OBSERVATIONS", kStop}},
      {"PROC ZEVAN MEMBER1=IMPCAH DATA=U.USA10 DATACAH=T.TREE10; IDEN ID; VARTEST GROUP;",
       {"      NOTE: IL Y A INCOMPATIBILITE ENTRE LE FICHIER DES PARAMETRES DE L'ARB",
        "     RE (    9 CLASSES)", "            ET LE FICHIER DATA (    7 OBSERVATIONS)", kStop}},
      {"PROC ZEVAN MEMBER1=IMPCAH DATA=U.USA10 DATACAH=T.TREE10; VARJ ID NAME1 NAME2 GROUP;",
       {"      NOTE: IL Y A INCOMPATIBILITE ENTRE LE FICHIER DES PARAMETRES DE L'ARB",
        "     RE (    9 CLASSES)", "            ET LA LISTE VARJ (    4 OBSERVATIONS)", kStop}},
      {"PROC ZEVAN MEMBER1=IMPCAH DATA=U.USA10 DATACAH=T.TREE10; IDEN ID; VARCLAIR GROUP;",
       {"      NOTE: LA LISTE VARCLAIR CONTIENT UNE VARIABLE NUMERIQUE", kStop}},
      {"PROC ZEVAN MEMBER1=IMPCAH DATACAH=T.TREE10 IDRANG; GRAPHE X=1;",
       {"      NOTE: LES SEULES INSTRUCTIONS PERMISES SONT LES SUIVANTES :",
        "               TITRE   PARAM", kStop}},
  };
  for (const Case& c : cases) {
    Harness h;
    // The status is checked with EXPECT, so the listing is still searched when the status is
    // wrong.
    EXPECT_EQ(generate(h, kLibs + c.step + " RUN;", kTree), 1) << c.step;
    in_order(h, c.lines, c.step);
  }
}

const std::vector<std::string> kFactors = {"interface_aidafc_xport/facteurs.xpt"};
const std::string kLib = "LIBNAME X XPORT 'facteurs.xpt';\n";
// The leading blank lets this text follow a semicolon directly and still be split into separate
// lines by generate.
const std::string kLists = " VAR F1 F2 F3; INER INER; VARPOI POIDS;";

// AIDAFC and AIDACP: counts, files and the request cards.
TEST(AidesStep, FilesAndRequestCards) {
  struct Case {
    // The data set has 24 elements, so NJ=4 leaves the 20 that opens the first card. The second
    // card counts the RESUME, RECAPI, DUZERI and GRAPHE requests. In the long case the DUZERI with
    // KF=4 is dropped because there are three factors, as are the AIDES naming no table and two of
    // the three plots, leaving 1 of each. The RESUME card " 13121 20" begins with KF=1, ORDRE=3, 1
    // for IP and 2 for JS, and ends with the larger of 5 and 20.
    std::string step;
    std::vector<std::string> cards;  // after the title
  } cases[] = {
      {"PROC ZEVAN MEMBER1=AIDACP DATA=X.FACTEURS NJ=4 IDRANG;" + kLists,
       {"   20    4    3    0    0    0    0    1   -1    1   -1", "    0    0    0    0"}},
      // One request per AIDES statement, RESUME first; NBRE the larger of NOMBRE and
      // POURC; plots outside the factors or without a set dropped.
      {"PROC ZEVAN MEMBER1=AIDAFC DATA=X.FACTEURS NJ=4 NI2=2 NJ2=1 IDRANG;" + kLists +
           " AIDES RESUME RECAPI KF=1 ORDRE=3 IP JS CLAIR NOMBRE=5 POURC=20;"
           " AIDES RECAPI KF=2 IS CLAIR; AIDES DUZERI KF=3 NPAGE=2 JP; AIDES DUZERI KF=4 IP;"
           " AIDES KF=1 IP; GRAPHE X=1 Y=3 IP JP CONTRI MODIF NCHAR=2 NPAGE=3;"
           " GRAPHE X=1 Y=4 IP; GRAPHE X=1 Y=2;",
       {"   20    4    3    2    1    0    0    1   -1    1   -1", "    1    1    1    1",
        " 13121 20", " 21200  0", " 3201", " 1 3112131"}},
  };
  for (const Case& c : cases) {
    Harness h;
    ASSERT_EQ(generate(h, kLib + c.step + " RUN;", kFactors), -1) << c.step << h.console.str();
    std::vector<std::string> cards = {pad80(kNoTitle)};
    cards.insert(cards.end(), c.cards.begin(), c.cards.end());
    EXPECT_EQ(file_lines(h, "$$$$$001.5"), cards) << c.step;
    const std::vector<std::string> step = file_lines(h, "$$$$$001.zvn");
    ASSERT_GE(step.size(), 3u);
    EXPECT_EQ(step[step.size() - 3], "$F11=001.L1 ");
    EXPECT_EQ(step[step.size() - 2], "$F13=001.L3 ");
    // Each record is two lines: the identifier and five values, then an empty line.
    const std::vector<std::string> all = file_lines(h, "$$$$$001.L1");
    const std::vector<std::string> columns = file_lines(h, "$$$$$001.L3");
    // 24 elements at two lines each make 48. The assertion also protects the end() - 8 below.
    ASSERT_EQ(all.size(), 48u);
    // The four columns are the last elements, so their eight lines close the full file and are
    // repeated alone in the L3 file.
    EXPECT_EQ(std::vector<std::string>(all.end() - 8, all.end()), columns);
    EXPECT_EQ(all[0].substr(0, 19), "   1 0.83879399E+01");
    // With IDRANG an element is identified by its rank, so the first column after 20 rows is 21.
    EXPECT_EQ(columns[0].substr(0, 4), "  21");
  }
}

// Nine RESUME requests (the parser takes nine statements): eight to a card line, the last
// request of a line without its trailing blank.
TEST(AidesStep, RequestCardLines) {
  std::string step = "PROC ZEVAN MEMBER1=AIDAFC DATA=X.FACTEURS NJ=4 IDRANG;" + kLists;
  for (int k = 0; k < 9; ++k) step += " AIDES RESUME IP;";
  Harness h;
  ASSERT_EQ(generate(h, kLib + step + " RUN;", kFactors), -1) << h.console.str();
  std::string resume;
  // A request is 10 characters wide with its trailing blank, so eight fill 80 columns and the
  // comparison below cuts the line to 79. The ninth goes on a line of its own, giving five cards
  // with the title, sizes and counts.
  for (int k = 0; k < 8; ++k) resume += " 01100  0 ";
  const std::vector<std::string> cards = file_lines(h, "$$$$$001.5");
  ASSERT_EQ(cards.size(), 5u);
  EXPECT_EQ(cards[2], "    9    0    0    0");
  EXPECT_EQ(cards[3], resume.substr(0, 79));
  EXPECT_EQ(cards[4], " 01100  0");
}

TEST(AidesStep, NamesAndLabels) {
  Harness h;
  // IDRANG is absent here, so the identifiers come from the IDEN variable, and the L2 file that
  // holds them is expected among the assignments.
  const std::string step = "PROC ZEVAN MEMBER1=AIDAFC DATA=X.FACTEURS NJ=4;" + kLists +
                           " IDEN ID; VARCLAIR NOM1 NOM2 ID; VARJ F1 F2 F3 INER;";
  ASSERT_EQ(generate(h, kLib + step + " RUN;", kFactors), -1) << h.console.str();
  EXPECT_EQ(file_lines(h, "$$$$$001.5"),
            (std::vector<std::string>{pad80(kNoTitle),
                                      "   20    4    3    0    0   16    0    1    1    1   -1",
                                      "    0    0    0    0", pad80("(4X,16A1)")}));
  const std::vector<std::string> step_lines = file_lines(h, "$$$$$001.zvn");
  // These are the four lines before the last one. Their order is part of the check: F14, for the
  // VARJ names, comes ahead of F11 to F13.
  const std::vector<std::string> f(step_lines.end() - 5, step_lines.end() - 1);
  EXPECT_EQ(f, (std::vector<std::string>{"$F14=001.L4 ", "$F11=001.L1 ", "$F12=001.L2 ",
                                         "$F13=001.L3 "}));
  const std::vector<std::string> names = file_lines(h, "$$$$$001.L2");
  // There is one name line per element, rows first and then columns, so index 23 is the fourth
  // column. Each is 20 wide: 4 for the identifier and 16 for the clear name.
  ASSERT_EQ(names.size(), 24u);
  EXPECT_EQ(names[0], "AL" + std::string(18, ' '));
  EXPECT_EQ(names[23], "RAPE                ");
  // VARJ lists four variables, as NJ=4 demands, and each gives one blank line of 20 characters.
  EXPECT_EQ(file_lines(h, "$$$$$001.L4"), std::vector<std::string>(4, std::string(20, ' ')));
}

TEST(AidesStep, BadInput) {
  struct Case {
    // The counts in the notes come from the same 24 elements: NI=30 with NJ=4 would need 34, NJ=30
    // would leave NI at -6, and three VARJ names do not cover NJ=4.
    std::string step;
    std::vector<std::string> lines;
  } cases[] = {
      {"PROC ZEVAN MEMBER1=AIDAFC DATA=X.FACTEURS NI=30 NJ=4 IDRANG;" + kLists,
       {"      NOTE: ON A LU   24 ELEMENTS SUR LE FICHIER DATA",
        "            VOUS DITES AVOIR  NI+NJ (=   30 +     4 ) ELEMENTS", kStop}},
      {"PROC ZEVAN MEMBER1=AIDAFC DATA=X.FACTEURS NJ=30 IDRANG;" + kLists,
       {"      NOTE: ON A LU   24 ELEMENTS SUR LE FICHIER DATA",
        "            VOUS DITES AVOIR NJ =   30 VARIABLES - NI EST DONC INFERIEUR OU",
        "      EGAL A 0", kStop}},
      {"PROC ZEVAN MEMBER1=AIDAFC DATA=X.FACTEURS NJ=4 IDRANG;"
       " VAR F1 F2; VARTEST F3; VARPOI POIDS INER; VARCLAIR NOM1; VQUALI F3;",
       {"      NOTE: LA LISTE VARTEST EST INTERDITE DANS CE PROGRAMME",
        "      NOTE: LA LISTE VARPOI DOIT CONTENIR UNE SEULE VARIABLE",
        "      NOTE: LA LISTE INER EST OBLIGATOIRE DANS CE PROGRAMME",
        "      NOTE: LES LISTES VQUALI, VARCAH, VARPAR SONT INTERDITES DANS CE PROGR", kStop}},
      {"PROC ZEVAN MEMBER1=AIDAFC DATA=X.FACTEURS NJ=4;" + kLists + " VARCLAIR NOM1;",
       {"      NOTE: LA LISTE IDEN EST OBLIGATOIRE DANS CE PROGRAMME SI L'OPTION IDR", kStop}},
      {"PROC ZEVAN MEMBER1=AIDAFC DATA=X.FACTEURS NJ=4 IDRANG;" + kLists + " VARCLAIR F1;",
       {"      NOTE: LA LISTE VARCLAIR CONTIENT UNE VARIABLE NUMERIQUE", kStop}},
      {"PROC ZEVAN MEMBER1=AIDAFC DATA=X.FACTEURS NJ=4 IDRANG;" + kLists + " VARJ F1 F2 F3;",
       {"      NOTE: INCOMPATIBILITE ENTRE NJ =    4 VARIABLES DANS LE FICHIER DATA",
        "            ET    3 NOMS DE VARIABLES DANS LA LISTE VARJ", kStop}},
      {"PROC ZEVAN MEMBER1=AIDAFC DATA=X.FACTEURS NJ=4 IDRANG;" + kLists +
           " AIDES RESUME ORDRE=4 KF=1 IP;",
       {"      NOTE: LE PARAMETRE ORDRE (= 4) DOIT ETRE COMPRIS ENTRE 1 ET 3", kStop}},
      {"PROC ZEVAN MEMBER1=AIDAFC DATA=X.FACTEURS NJ=4 IDRANG;" + kLists +
           " AIDES RECAPI ORDRE=2 IP;",
       {"      NOTE: QUAND ORDRE=2 OU 3, LE PARAMETRE KF EST OBLIGATOIRE", kStop}},
      {"PROC ZEVAN MEMBER1=AIDAFC DATA=X.FACTEURS NJ=4 IDRANG;" + kLists + " AIDES RESUME KF=1;",
       {"      NOTE: IL FAUT AU MOINS L'UNE DES OPTIONS SUIVANTES: IP, IS, JP OU JS", kStop}},
      {"PROC ZEVAN MEMBER1=AIDAFC DATA=X.FACTEURS NJ=4 IDRANG;" + kLists + " PARAM NF=2;",
       {"      NOTE: LES SEULES INSTRUCTIONS PERMISES SONT LES SUIVANTES :",
        "               TITRE  GRAPHE   AIDES", kStop}},
  };
  for (const Case& c : cases) {
    Harness h;
    EXPECT_EQ(generate(h, kLib + c.step + " RUN;", kFactors), 1) << c.step;
    in_order(h, c.lines, c.step);
  }
}

// The program's listings of a step run at once (-++) and of a protocol written by hand with
// free-form cards on the files the step converted: each program run, from the echo of its
// last card to its normal end, is the same.
std::vector<std::string> program_runs(const std::string& file, const std::string& banner) {
  std::ifstream in(kData + file);
  // run collects the lines of the current program run, and runs the finished ones. A run with no
  // normal end before the file ends is never added, so it shows up as a missing entry.
  std::vector<std::string> runs, run;
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    // Lines before the banner are skipped, which keeps whatever else is on the listing out of the
    // comparison.
    if (line.find(banner) != std::string::npos) inside = true;
    if (inside) run.push_back(line);
    if (inside && line.find("FIN NORMALE DU PROGRAMME") != std::string::npos) {
      std::size_t last = 0;  // the label of the last card; its echo follows
      for (std::size_t k = 0; k < run.size(); ++k)
        if (run[k].starts_with(" INS.")) last = k;
      std::string text;
      // Starting at last + 2 skips both the label and the echoed card, because free-form cards
      // need not be laid out like generated ones. If the label is within the last two lines, the
      // text is empty.
      for (std::size_t k = last + 2; k < run.size(); ++k) text += run[k] + "\n";
      runs.push_back(text);
      run.clear();
      inside = false;
    }
  }
  return runs;
}

TEST(StepListings, AgreeWithTheDirectProtocols) {
  struct Case {
    std::string step, direct, banner;
  } cases[] = {
      {"interface_aidafc_xport", "interface_aidafc_direct",
       "AIDE A L'INTERPRETATION D'UNE ANALYSE DES CORRESPONDANCES (AIDAFC)"},
      {"interface_impcah_xport", "interface_impcah_direct",
       "REPRESENTATION D'UNE CLASSIFICATION HIERARCHIQUE (IMPCAH)"},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> step = program_runs(c.step + "/expected/stdout", c.banner);
    // The count is checked on its own because two unreadable listings would both give empty lists
    // and compare equal.
    EXPECT_EQ(step.size(), 2u) << c.step;
    EXPECT_EQ(step, program_runs(c.direct + "/expected/stdout", c.banner)) << c.step;
  }
}

}  // namespace
