// The classification, partitioning and class-representation steps on the kept tree data
// sets: what each refuses, with its notes and the stop, and the files of a step that passes.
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

const std::string kTrees = std::string(ZEVAN_TEST_DATA) + "/interface/fixtures/trees/";
const std::string kLibs =
    "LIBNAME D XPORT 'usa12.xpt';\nLIBNAME X XPORT 'usa50.xpt';\nLIBNAME W XPORT 'ward12.xpt';\n"
    "LIBNAME H XPORT 'head8.xpt';\nLIBNAME P XPORT 'parts12.xpt';\n";
const std::string kVars = "VAR MURDER ASSAULT URBANPOP RAPE; IDEN ID;";

// Runs the first step of the program in the harness's directory, with the tree data sets
// there; the stop's status, or -1 when the step was generated.
int generate(Harness& h, const std::string& step) {
  for (const char* f : {"usa12.xpt", "usa50.xpt", "ward12.xpt", "head8.xpt", "parts12.xpt"}) {
    std::filesystem::copy_file(kTrees + f, h.path(f));
  }
  char here[4096];
  EXPECT_NE(getcwd(here, sizeof here), nullptr);
  EXPECT_EQ(chdir(h.dir.c_str()), 0);
  WorkArea area(20000);
  std::vector<std::string> names(20000, std::string(8, ' '));
  const int status = h.stop_of([&] {
    // One statement a line: the sysin reader keeps 80 columns.
    std::string text = kLibs + step;
    for (std::size_t at = 0; (at = text.find("; ", at)) != std::string::npos;) text[at + 1] = '\n';
    h.sysin(text);
    h.rs.iface.ficsas.step = 1;
    h.rs.iface.ficsas.digits = step_digits(1);
    int st = 0;
    INIFVS(h.rs, st);
    PASER(h.rs, st);
    int iapres = 0, idv1 = 0, idv2 = 0, idv3 = 0;
    SASAVA(h.rs, area, 20000, iapres, idv1, idv2, idv3, names);
  });
  h.units.close_all();
  EXPECT_EQ(chdir(here), 0);
  return status;
}

std::vector<std::string> file_lines(const Harness& h, const std::string& name) {
  std::vector<std::string> out;
  std::ifstream in(h.path(name));
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// The console holds each wanted text, in this order.
void in_order(const Harness& h, const std::vector<std::string>& wanted, const std::string& what) {
  const std::string text = h.console.str();
  std::size_t at = 0;
  for (const std::string& w : wanted) {
    const std::size_t found = text.find(w, at);
    ASSERT_NE(found, std::string::npos) << what << ": [" << w << "]\n" << text;
    at = found + w.size();
  }
}

const std::string kStop = " ERROR: ARRET ANORMAL DE LA PROCEDURE ZEVAN";

TEST(ClassifySteps, RefusedSteps) {
  struct Case {
    std::string step;
    std::vector<std::string> lines;
  } cases[] = {
      // An empty VAR list is refused by CAH2CO and CAHVOR too.
      {"PROC ZEVAN MEMBER1=CAH2CO DATA=D.USA12; IDEN ID; RUN;",
       {"LA LISTE VAR EST OBLIGATOIRE DANS CE PROGRAMME", kStop}},
      {"PROC ZEVAN MEMBER1=CAHVOR DATA=D.USA12; PARAM NPLACE=30; " + kVars + " RUN;",
       {"DANS L'INSTRUCTION PARAM  , LES PARAMETRES SUIVANTS SONT INTERD", "NPLACE", kStop}},
      {"PROC ZEVAN MEMBER1=CAH2CO DATA=D.USA12; PARAM IOPT=2; VARPOI RAPE; " + kVars + " RUN;",
       {"LA LISTE VARPOI EST INTERDITE DANS CE PROGRAMME", kStop}},
      {"PROC ZEVAN MEMBER1=CAH2CO DATA=D.USA12 DATACAH=W.WARD12; " + kVars + " RUN;",
       {"LE FICHIER DATACAH EST INTERDIT DANS CE PROGRAMME", kStop}},
      {"PROC ZEVAN MEMBER1=NUEDYN DATA=X.USA50; PARAM NMAX=2; VARTEST S; " + kVars + " RUN;",
       {"LE PARAMETRE NCL N'EST PAS DEFINI", kStop}},
      {"PROC ZEVAN MEMBER1=NUEDYN DATA=X.USA50; PARAM NCL=3; VARTEST S; " + kVars + " RUN;",
       {"LE PARAMETRE NMAX N'EST PAS DEFINI", kStop}},
      {"PROC ZEVAN MEMBER1=NUEDYN DATA=X.USA50; PARAM NCL=700 NMAX=2; VARTEST S; " + kVars +
           " RUN;",
       {"LE PARAMETRE NCL EST SUPERIEUR A 600  (NCL=  700 )", kStop}},
      {"PROC ZEVAN MEMBER1=NUEDYN DATA=X.USA50; PARAM NCL=3 NMAX=2 NTIR=3; " + kVars + " RUN;",
       {"LE PARAMETRE NETAL N'EST PAS DEFINI ALORS QUE NTIR EST EGAL A  \n       3", kStop}},
      {"PROC ZEVAN MEMBER1=NUEDYN DATA=X.USA50; PARAM NCL=3 NMAX=2 NETAL=5; " + kVars + " RUN;",
       {"LA LISTE VARTEST EST OBLIGATOIRE DANS CE PROGRAMME", kStop}},
      {"PROC ZEVAN MEMBER1=NUEDYN DATA=X.USA50; PARAM NCL=4 NMAX=2 NETAL=5; VARTEST S; " + kVars +
           " RUN;",
       {"VOUS ANNONCEZ   20 ELEMENTS ETALONS; ON EN LIT SEULEMENT   15", kStop}},
      // Fewer kernel sizes than classes, and a size that is not a number.
      {"PROC ZEVAN MEMBER1=NUEDYN DATA=X.USA50; PARAM NCL=3 NMAX=2; VARTEST S; " + kVars +
           "\nPARMCARD;\n 4 6\n;\nRUN;",
       {"ERREUR DANS LES PARMCARDS", kStop}},
      {"PROC ZEVAN MEMBER1=NUEDYN DATA=X.USA50; PARAM NCL=2 NMAX=2; VARTEST S; " + kVars +
           "\nPARMCARD;\n 4 x6\n;\nRUN;",
       {"ERREUR DANS LES PARMCARDS", kStop}},
      {"PROC ZEVAN MEMBER1=BOULOP DATA=D.USA12; PARAM NMAX=10; " + kVars + " RUN;",
       {"LE PARAMETRE RAYON EST OBLIGATOIRE ET DOIT  ETRE DIFFERENT DE Z\n     ERO", kStop}},
      {"PROC ZEVAN MEMBER1=BOULOP DATA=D.USA12; PARAM RAYON=2.5; " + kVars + " RUN;",
       {"LE PARAMETRE NMAX EST OBLIGATOIRE ET DOIT ETRE DIFFERENT DE ZER\n     O", kStop}},
      {"PROC ZEVAN MEMBER1=BOULOP; PARAM RAYON=2.5 NMAX=3; RUN;",
       {"LA LISTE VAR EST OBLIGATOIRE DANS CE PROGRAMME",
        "LA LISTE IDEN EST OBLIGATOIRE DANS CE PROGRAMME SI L'OPTION IDR", kStop}},
      {"PROC ZEVAN MEMBER1=REPCAH DATA=D.USA12; PARAM NNS=3; VAR C1 C2; IDEN ID; RUN;",
       {"LE FICHIER DATACAH EST OBLIGATOIRE DANS CE PROGRAMME", kStop}},
      {"PROC ZEVAN MEMBER1=REPCAH DATA=D.USA12 DATACAH=W.WARD12; VAR C1 C2; IDEN ID; RUN;",
       {"LE PARAMETRE NNS EST OBLIGATOIRE", kStop}},
      {"PROC ZEVAN MEMBER1=REPCAH DATA=D.USA12 DATACAH=W.WARD12; PARAM NNS=3; "
       "VARCAH _NUM _P _A _B; VAR C1 C2; IDEN ID; RUN;",
       {"LA LISTE VARCAH EST INCORRECTE", kStop}},
      {"PROC ZEVAN MEMBER1=REPCAH DATA=H.HEAD8 DATACAH=W.WARD12; PARAM NNS=3; VAR C1 C2; "
       "IDEN ID; RUN;",
       {"IL Y A INCOMPATIBILITE ENTRE LE FICHIER DES PARAMETRES DE L'ARB\n     RE (   11 CLASSES)",
        "\n            ET LE FICHIER DATA (    8 OBSERVATIONS)", kStop}},
      {"PROC ZEVAN MEMBER1=REPPAR DATA=P.PARTS12; VAR F1 F2; "
       "VARPAR P1 P2 P3 P4 P5 P6 P7 P8 P9 P10; IDEN ID; RUN;",
       {"LE PARAMETRE NP DOIT ETRE COMPRIS ENTRE 1 ET 9 (ICI NP =   10 )", kStop}},
      // DATACAH= fills list 6 with the tree variables: only the data-set note.
      {"PROC ZEVAN MEMBER1=REPPAR DATA=P.PARTS12 DATACAH=W.WARD12; VAR F1 F2; IDEN ID; RUN;",
       {"LE FICHIER DATACAH EST INTERDIT DANS CE PROGRAMME", kStop}},
      {"PROC ZEVAN MEMBER1=REPPAR DATA=P.PARTS12; VAR F1 F2; IDEN ID; RUN;",
       {"LA LISTE VARPAR EST OBLIGATOIRE DANS CE PROGRAMME", kStop}},
      {"PROC ZEVAN MEMBER1=REPPAR DATA=P.PARTS12; PARAM NNS=2; VAR F1 F2; VARPAR P1; IDEN ID; "
       "RUN;",
       {"LES SEULES INSTRUCTIONS PERMISES SONT LES SUIVANTES :", kStop}},
  };
  for (const Case& c : cases) {
    Harness h;
    EXPECT_EQ(generate(h, c.step), 1) << c.step;
    in_order(h, c.lines, c.step);
  }
}

// With nine partitions REPPAR is accepted; the class counts are those of the data set. With
// no plot request, the partitions' format follows the class counts at once: REPPAR reads no
// request line when NREP is 0.
TEST(ClassifySteps, NinePartitions) {
  Harness h;
  ASSERT_EQ(generate(h,
                     "PROC ZEVAN MEMBER1=REPPAR DATA=P.PARTS12; VAR F1 F2; "
                     "VARPAR P1 P2 P3 P4 P5 P6 P7 P8 P9; IDEN ID; RUN;"),
            -1)
      << h.console.str();
  const std::vector<std::string> cards = file_lines(h, "$$$$$001.5");
  ASSERT_EQ(cards.size(), 4u);
  EXPECT_EQ(cards[1], "   12    0    2    9    0    1    1   -1");
  EXPECT_EQ(cards[2], "    2    3    4    5    6    7    8    9   10");
  EXPECT_EQ(cards[3].substr(0, 1), "(");
}

}  // namespace
