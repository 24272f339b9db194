// The steps of the programs that read a stored hierarchy (CLACAH, ZOZEVA, HISTPR, SUPCAH,
// COMPQU) prepared from a statistics-system program: the files a step writes, and every
// refusal, with its notes and the stop. Trees: tests/interface/fixtures/trees (twelve
// states); the table of base and test individuals: fixtures/tree_steps/make_samples.R.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../front_end_run.h"
#include "../interface_harness.h"

using interface_test::Harness;

namespace {

// Ends with a slash, because the names of the fixtures are joined to it as plain text.
const std::string kFixtures = std::string(ZEVAN_TEST_DATA) + "/interface/fixtures/";
const std::string kStop = "      ERROR: ARRET ANORMAL DE LA PROCEDURE ZEVAN";

// Runs `zevan -+ -R prog.sas` on text, one statement a line, in h's directory, beside the
// tree and table fixtures.
int prepare(Harness& h, std::string text) {
  // Turns the blank after each semicolon into a line end: "PARAM NP=1; RUN;" becomes two lines.
  // The length does not change, so at stays valid, and the changed place no longer matches when
  // the search resumes there. The lines of in-line cards have their own line ends in the text
  // already.
  for (std::size_t at = 0; (at = text.find("; ", at)) != std::string::npos;) text[at + 1] = '\n';
  for (const char* f :
       {"trees/ward12.xpt", "trees/head8.xpt", "trees/usa12.xpt", "tree_steps/usa15.xpt",
        "tree_steps/miss.txt", "tree_steps/tmiss.txt", "tree_steps/paris.txt",
        "tree_steps/tparis.txt"}) {
    // Only the file name is kept, so that the LIBNAME statements can name the files without a
    // folder. copy_file throws when the target exists, hence one call of prepare() for each
    // Harness.
    std::filesystem::copy_file(kFixtures + f, h.dir / std::filesystem::path(f).filename());
  }
  h.write("prog.sas", text);
  // With -+ the steps are prepared and not run, so the tests look at the files and notes of the
  // interface alone. The exit status is returned for the caller to check.
  return interface_test::run_zevan(h, {"-+", "-R", "prog.sas"});
}

std::string trimmed(const std::string& s) {
  // A line of blanks has no last character to keep and needs its own result; the others keep
  // everything up to that character.
  const std::size_t n = s.find_last_not_of(' ');
  return n == std::string::npos ? "" : s.substr(0, n + 1);
}

std::string file_text(const Harness& h, const std::string& name) {
  // Read as binary so that line ends are compared as written. A file that cannot be opened gives
  // an empty text and no error, so a test that needs the file must look at its content.
  std::ifstream in(h.path(name), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The wanted lines are on the console in this order (trailing blanks aside).
void in_order(const Harness& h, const std::vector<std::string>& wanted, const std::string& what) {
  // w is both the number of wanted lines found and the index of the next one. A console line can
  // meet one wanted line at most, so a text wanted twice has to be printed twice. Lines between
  // the wanted ones are passed over.
  std::size_t w = 0;
  for (const std::string& l : h.lines()) {
    if (w < wanted.size() && trimmed(l) == trimmed(wanted[w])) ++w;
  }
  // When the search falls short, w is the place of the first wanted line not met, and the message
  // names that line before it prints the console.
  EXPECT_EQ(w, wanted.size()) << what << ": missing \"" << (w < wanted.size() ? wanted[w] : "")
                              << "\"\n"
                              << h.console.str();
}

// The letters used by the steps below: T is the tree on twelve states, D a table that fits it, H
// one of only 8 observations for the mismatches, and S the one of 15 with base and test
// individuals.
const std::string kLib =
    "LIBNAME T XPORT 'ward12.xpt'; LIBNAME D XPORT 'usa12.xpt';\n"
    "LIBNAME H XPORT 'head8.xpt'; LIBNAME S XPORT 'usa15.xpt';\n";

TEST(TreeSteps, RefusedSteps) {
  const std::string parmcards = "      NOTE: ERREUR DANS LES PARMCARDS";
  // Only the first 70 characters of a longer note. It goes on with "     RE (   11 CLASSES)", the
  // 11 being the nodes of a tree on 12 elements, and that line is listed only in the case that
  // checks it.
  const std::string mismatch =
      "      NOTE: IL Y A INCOMPATIBILITE ENTRE LE FICHIER DES PARAMETRES DE L'ARB";
  // A step with several faults must list a note for each before it stops, as in the first CLACAH
  // case without a DATACAH. Where sizes disagree, the note gives the count that was compared:
  // SUPCAH with NI2=2 on 15 observations leaves 13 for the base against a tree of 12. With NI=15
  // and NI2=15 nothing is left for the base, which has a note of its own.
  struct Case {
    std::string step;
    std::vector<std::string> lines;  // before the stop line
  } cases[] = {
      // A tree made under NOMISS and IDRANG holds 9 of the 10 observations of miss.txt:
      // under IDRANG too, a step with DATA= counts its observations.
      {"LIBNAME M ZEVANXCL 'miss.txt'; LIBNAME X ZEVANXCL 'tmiss.txt';\n"
       "PROC ZEVAN MEMBER1=CLACAH DATA=M.MISS DATACAH=X.TREE IDRANG; PARAM NP=1;\n"
       "PARMCARD;\n3\n;\nRUN;",
       {mismatch, "            ET LE FICHIER DATA (   10 OBSERVATIONS)",
        "            L'ARBRE N'A PAS LA LIGNE   10: IL LUI FAUT    9 LIGNES"}},
      {"LIBNAME M ZEVANXCL 'miss.txt'; LIBNAME X ZEVANXCL 'tmiss.txt';\n"
       "PROC ZEVAN MEMBER1=IMPCAH DATA=M.MISS DATACAH=X.TREE IDRANG; RUN;",
       {mismatch, "            ET LE FICHIER DATA (   10 OBSERVATIONS)",
        "            L'ARBRE N'A PAS LA LIGNE   10: IL LUI FAUT    9 LIGNES"}},
      {"PROC ZEVAN MEMBER1=CLACAH DATA=H.HEAD8 DATACAH=T.WARD12 IDRANG; PARAM NP=1;\n"
       "PARMCARD;\n4\n;\nRUN;",
       {mismatch, "            ET LE FICHIER DATA (    8 OBSERVATIONS)"}},
      // CLACAH
      {"PROC ZEVAN MEMBER1=CLACAH DATA=D.USA12 IDRANG; PARAM NP=2; VAR MURDER; VARPOI RAPE;"
       " VARSUP C1; VARCLAIR ID; VARJ C2; RUN;",
       {"      NOTE: LE FICHIER DATACAH EST OBLIGATOIRE DANS CE PROGRAMME",
        "      NOTE: LA LISTE VAR EST INTERDITE DANS CE PROGRAMME",
        "      NOTE: LA LISTE VARPOI EST INTERDITE DANS CE PROGRAMME",
        "      NOTE: LES LISTES VARSUP, VARDEP, VQUANTI, VGROUP, INER SONT INTERDITE",
        "      NOTE: LA LISTE VCLAIR EST INTERDITE DANS CE PROGRAMME",
        "      NOTE: LA LISTE VARJ EST INTERDITE DANS CE PROGRAMME"}},
      {"PROC ZEVAN MEMBER1=CLACAH DATACAH=T.WARD12 IDRANG; PARAM NP=2; VARCAH _NUM _P _A _B;"
       " RUN;",
       {"      NOTE: LA LISTE VARCAH EST INCORRECTE"}},
      {"PROC ZEVAN MEMBER1=CLACAH DATACAH=T.WARD12 IDRANG; RUN;",
       {"      NOTE: LE PARAMETRE NP EST OBLIGATOIRE"}},
      {"PROC ZEVAN MEMBER1=CLACAH DATACAH=T.WARD12 IDRANG; PARAM NP=3;\nPARMCARD;\n2 3\n;\nRUN;",
       {parmcards}},
      {"PROC ZEVAN MEMBER1=CLACAH DATACAH=T.WARD12 IDRANG; PARAM NP=2;\nPARMCARD;\n2 X3\n;\n"
       "RUN;",
       {parmcards}},
      {"PROC ZEVAN MEMBER1=CLACAH DATACAH=T.WARD12 IDRANG; PARAM NP=2; RUN;", {parmcards}},
      {"PROC ZEVAN MEMBER1=CLACAH DATA=H.HEAD8 DATACAH=T.WARD12; PARAM NP=1; IDEN ID;\n"
       "PARMCARD;\n2\n;\nRUN;",
       {mismatch, "     RE (   11 CLASSES)",
        "            ET LE FICHIER DATA (    8 OBSERVATIONS)"}},
      {"PROC ZEVAN MEMBER1=CLACAH DATACAH=T.WARD12 IDRANG; PARAM NP=2 NCL=3; RUN;",
       {"      NOTE: DANS L'INSTRUCTION PARAM  , LES PARAMETRES SUIVANTS SONT INTERD",
        "            NCL"}},
      // ZOZEVA
      {"PROC ZEVAN MEMBER1=ZOZEVA DATA=D.USA12 DATACAH=T.WARD12; VARTEST C1 C2; RUN;",
       {"      NOTE: LA LISTE VAR EST OBLIGATOIRE DANS CE PROGRAMME",
        "      NOTE: LA LISTE VARTEST DOIT CONTENIR UNE SEULE VARIABLE"}},
      {"PROC ZEVAN MEMBER1=ZOZEVA DATA=D.USA12 DATACAH=T.WARD12; VAR MURDER; RUN;",
       {"      NOTE: LE PARAMETRE NOEUD EST OBLIGATOIRE"}},
      {"PROC ZEVAN MEMBER1=ZOZEVA DATA=D.USA12 DATACAH=T.WARD12; PARAM NOEUD=1; VAR MURDER ID;"
       " RUN;",
       {"      NOTE: LA LISTE VAR CONTIENT AU MOINS UNE VARIABLE NON-NUMERIQUE"}},
      {"PROC ZEVAN MEMBER1=ZOZEVA DATA=H.HEAD8 DATACAH=T.WARD12; PARAM NOEUD=1; VAR MURDER;"
       " RUN;",
       {mismatch, "            ET LE FICHIER DATA (    8 OBSERVATIONS)"}},
      {"PROC ZEVAN MEMBER1=ZOZEVA DATA=D.USA12 DATACAH=T.WARD12; PARAM NOEUD=2; VAR MURDER;\n"
       "PARMCARD;\n23\n;\nRUN;",
       {parmcards}},
      // HISTPR
      {"PROC ZEVAN MEMBER1=HISTPR DATA=D.USA12 DATACAH=T.WARD12; PARAM IOPT=2; VAR C1 C2;"
       " RUN;",
       {"      NOTE: LE PARAMETRE NNS EST OBLIGATOIRE"}},
      {"PROC ZEVAN MEMBER1=HISTPR DATA=D.USA12 DATACAH=T.WARD12; PARAM NNS=3 IOPT=2;"
       " VAR C1 C2; VARPOI RAPE; RUN;",
       {"      NOTE: LA LISTE VARPOI EST INTERDITE DANS CE PROGRAMME"}},
      {"PROC ZEVAN MEMBER1=HISTPR DATA=D.USA12 DATACAH=T.WARD12 NI2=3; PARAM NNS=3;"
       " GRAPHE X=1; VAR C1; RUN;",
       {"      NOTE: LES PARAMETRES SUIVANTS SONT INTERDITS DANS LA PROC ZEVAN :",
        "                   NI2",
        "      NOTE: LES SEULES INSTRUCTIONS PERMISES SONT LES SUIVANTES :",
        "               TITRE   PARAM"}},
      // SUPCAH and COMPQU
      {"PROC ZEVAN MEMBER1=SUPCAH DATA=S.USA15 DATACAH=T.WARD12; VAR MURDER RAPE; IDEN ID;"
       " RUN;",
       {"      NOTE: LE NOMBRE D'INDIVIDUS TESTS EST NUL"}},
      {"PROC ZEVAN MEMBER1=SUPCAH DATA=S.USA15 DATACAH=T.WARD12 NI2=2; VAR MURDER RAPE;"
       " IDEN ID; RUN;",
       {mismatch, "            ET LE FICHIER DATA (   13 OBSERVATIONS)"}},
      {"PROC ZEVAN MEMBER1=SUPCAH DATA=S.USA15 DATACAH=T.WARD12 NI=15 NI2=15; VAR MURDER;"
       " IDEN ID; RUN;",
       {"      NOTE: LE NOMBRE D'INDIVIDUS DE BASE EST NUL"}},
      {"PROC ZEVAN MEMBER1=COMPQU DATA=S.USA15 DATACAH=T.WARD12; PARAM IOPT=2 NCL=3 HISTO;"
       " VAR MURDER; VARPOI RAPE C1; IDEN ID; RUN;",
       {"      NOTE: DANS L'INSTRUCTION PARAM  , LES PARAMETRES SUIVANTS SONT INTERD",
        "            NCL",
        "      NOTE: DANS L'INSTRUCTION PARAM  , LES OPTIONS SUIVANTES SONT INTERDIT",
        "            HISTO"}},
      {"PROC ZEVAN MEMBER1=COMPQU DATA=S.USA15 DATACAH=T.WARD12; PARAM IOPT=2;"
       " VAR MURDER; VARPOI RAPE C1; IDEN ID ID; RUN;",
       {"      NOTE: LA LISTE VARPOI DOIT CONTENIR UNE SEULE VARIABLE",
        "      NOTE: LA LISTE IDEN DOIT CONTENIR UNE SEULE VARIABLE",
        "      NOTE: LA LISTE VARPOI EST INTERDITE DANS CE PROGRAMME"}},
  };
  for (const Case& c : cases) {
    Harness h;
    // The four libraries are declared for each case, including those that use one or none of them,
    // so a case text needs to hold only its step and any library of its own.
    EXPECT_EQ(prepare(h, kLib + c.step + "\n"), 1) << c.step;
    std::vector<std::string> wanted = c.lines;
    // Added at the end and so looked for last: a stop printed before one of the notes would fail
    // the case.
    wanted.push_back(kStop);
    in_order(h, wanted, c.step);
    // The refused step is the only one in the program, so nothing was prepared and this file must
    // not be there.
    EXPECT_FALSE(std::filesystem::exists(h.path("$$$$$$.ZVN"))) << c.step;
  }
}

// Two identifiers that the cut to four bytes makes one are said, naming both places, in a
// table (FICDAT: the observations) and in a tree's names (the elements of the tree: tparis.txt
// is a tree of paris.txt whose _NOM were written whole, as another tool writes them).
TEST(TreeSteps, IdentifiersMadeOneSaid) {
  Harness h;
  // A status of 0, since identifiers made equal by the cut are a warning and the step is still
  // prepared.
  EXPECT_EQ(prepare(h, "LIBNAME D ZEVANXCL 'paris.txt'; LIBNAME T ZEVANXCL 'tparis.txt';\n"
                       "PROC ZEVAN MEMBER1=IMPCAH DATA=D.PARIS DATACAH=T.TREE; IDEN ID; RUN;\n"),
            0);
  // Here the places are elements of the tree. Paris-01 and Paris-02 differ only in their last
  // byte, so the first four bytes, Pari, are the same for both.
  in_order(h,
           {" ATTENTION: les identificateurs Paris-01 (element de l'arbre 1) et Paris-02"
            " (element de l'arbre 2) deviennent un seul: Pari (quatre octets gardes)"},
           "the tree's names");
  // A separate search from the top of the console, so the test does not fix which of the two
  // warnings is printed first.
  in_order(h,
           {" ATTENTION: les identificateurs Paris-01 (observation 1) et Paris-02 (observation 2)"
            " deviennent un seul: Pari (quatre octets gardes)"},
           "the table's identifiers");
}

// CLACAH under IDRANG reads its ranks "(A4)", whether or not a DATA= data set is counted.
TEST(TreeSteps, RanksReadA4WithData) {
  Harness h;
  // The table of 12 observations agrees with the tree, so the step passes the count that refuses
  // H.HEAD8, and what is left to check is the format it writes.
  EXPECT_EQ(prepare(h, kLib + "PROC ZEVAN MEMBER1=CLACAH DATA=D.USA12 DATACAH=T.WARD12 IDRANG;"
                              " PARAM NP=1;\nPARMCARD;\n4\n;\nRUN;\n"),
            0);
  // The first 80 characters, the title card, are left out, and the text compared starts with the
  // line end behind them. The 4 is the number given in the in-line cards, and the format "(A4)" is
  // filled up with 76 blanks to a card of 80. A file shorter than 80 characters makes substr
  // throw, which also fails the test.
  EXPECT_EQ(file_text(h, "$$$$$001.5").substr(80),
            "\n   12    1    1    1    0\n    4\n(A4)" + std::string(76, ' ') + "\n");
}

// A refused step leaves the files of the steps before it.
TEST(TreeSteps, EarlierStepsKept) {
  // Two steps in one program: the first is correct, the second is refused because HEAD8 has 8
  // observations and the tree 12.
  Harness h;
  EXPECT_EQ(
      prepare(h, kLib + "PROC ZEVAN MEMBER1=CLACAH DATACAH=T.WARD12 IDRANG; PARAM NP=1;\n"
                        "PARMCARD;\n4\n;\nRUN;\n"
                        "PROC ZEVAN MEMBER1=HISTPR DATA=H.HEAD8 DATACAH=T.WARD12; PARAM NNS=2;"
                        " VAR C1; RUN;\n"),
      1);
  // The same cards as in the test above, although this step has no DATA=: the 12 then comes from
  // the tree alone.
  EXPECT_EQ(file_text(h, "$$$$$001.5").substr(80),
            "\n   12    1    1    1    0\n    4\n(A4)" + std::string(76, ' ') + "\n");
  // Three lines of four columns and a line end make 15 characters. They hold the ranks 1, 2 and 3,
  // which under IDRANG stand in place of identifiers.
  EXPECT_EQ(file_text(h, "$$$$$001.L2").substr(0, 15), "   1\n   2\n   3\n");
  // file_text gives an empty text for a missing file, so this one check covers both a file that
  // was removed and one that was emptied.
  EXPECT_FALSE(file_text(h, "$$$$$001.L1").empty());
  // Makes sure that the status 1 comes from the second step and its mismatch, and not from a fault
  // in the first.
  in_order(h, {"            ET LE FICHIER DATA (    8 OBSERVATIONS)", kStop}, "HISTPR");
}

}  // namespace
