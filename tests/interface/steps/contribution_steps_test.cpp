// The steps of the contribution programs: what their checks refuse, and the listings of
// the chained steps (tests/protocols/interface_contributions) against those of the direct
// protocols of the same programs on the same values.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../front_end_run.h"
#include "../interface_harness.h"

using interface_test::Harness;

namespace {

// Prepares the steps of program (no run) in h's directory, one statement a line; returns
// the exit status.
int prepare(Harness& h, std::string program) {
  for (std::size_t at = program.find("; "); at != std::string::npos; at = program.find("; ", at))
    program[at + 1] = '\n';
  h.write("prog.sas", program);
  return interface_test::run_zevan(h, {"-+", "-R", "prog.sas"});
}

std::string trimmed(const std::string& s) {
  const std::size_t n = s.find_last_not_of(' ');
  return n == std::string::npos ? "" : s.substr(0, n + 1);
}

// A message as the interface listing shows it: 5 blanks and 70 characters a line.
std::vector<std::string> shown(const std::string& text) {
  std::vector<std::string> out;
  for (std::size_t at = 0; at < text.size(); at += 70)
    out.push_back(trimmed("     " + text.substr(at, 70)));
  return out;
}

// Each message is on the console, in this order, and the run ends on the stop.
void expect_messages(const Harness& h, const std::vector<std::string>& messages,
                     const std::string& what) {
  std::vector<std::string> lines;
  for (const std::string& l : h.lines()) lines.push_back(trimmed(l));
  std::vector<std::string> wanted;
  for (const std::string& m : messages) {
    for (const std::string& l : shown(m)) wanted.push_back(l);
  }
  for (const std::string& l : shown(" ERROR: ARRET ANORMAL DE LA PROCEDURE ZEVAN"))
    wanted.push_back(l);
  std::size_t at = 0;
  for (const std::string& want : wanted) {
    while (at < lines.size() && lines[at] != want) ++at;
    EXPECT_LT(at, lines.size()) << what << ": [" << want << "]\n" << h.console.str();
  }
}

const std::string kLibs = "LIBNAME D ZEVANXCL 't.txt'; LIBNAME A ZEVANXCL 'tree.txt';\n";
// Four rows; K0 holds a class 0.
const std::string kTable =
    "ID X1 X2 X3 IN W K2 K0\n"
    "A1 1 2 3 4 1 1 1\nA2 2 1 3 4 1 1 0\nA3 5 1 1 4 1 2 1\nA4 1 5 1 4 1 2 1\n";
// A tree of three leaves: it does not match the four rows.
const std::string kTree = "_NUM _P _A _B _D\n4 2 1 2 0.5\n5 3 3 4 1.5\n";

TEST(ContributionSteps, Refusals) {
  std::string parts;
  for (int k = 1; k <= 21; ++k) parts += " K2";
  struct Case {
    std::string step;
    std::vector<std::string> messages;
  } cases[] = {
      {"PROC ZEVAN MEMBER1=CNCAFA DATA=D.T; VAR X1 X2; IDEN ID; RUN;",
       {" NOTE: LE FICHIER DATACAH EST OBLIGATOIRE DANS CE PROGRAMME",
        " NOTE: LA LISTE INER EST OBLIGATOIRE DANS CE PROGRAMME"}},
      {"PROC ZEVAN MEMBER1=CNCAFA DATA=D.T DATACAH=A.T; VAR X1 X2; INER IN W; VARPOI W X3;"
       " IDEN ID; RUN;",
       {" NOTE: LA LISTE VARPOI DOIT CONTENIR UNE SEULE VARIABLE",
        " NOTE: LA LISTE INER DOIT CONTENIR UNE SEULE VARIABLE"}},
      {"PROC ZEVAN MEMBER1=CNCAFA DATA=D.T DATACAH=A.T IDRANG; PARAM NNS=3 NF=2; VAR X1;"
       " INER IN; RUN;",
       {" NOTE: DANS L'INSTRUCTION PARAM  , LES PARAMETRES SUIVANTS SONT INTERDITS :"}},
      {"PROC ZEVAN MEMBER1=CNCAFA DATA=D.T DATACAH=A.T; VAR X1 X2; INER IN; IDEN ID; RUN;",
       {" NOTE: IL Y A INCOMPATIBILITE ENTRE LE FICHIER DES PARAMETRES DE L'ARBRE (    2 CLASSES)",
        "       ET LE FICHIER DES FACTEURS (    4 OBSERVATIONS)"}},
      {"PROC ZEVAN MEMBER1=CNCACR DATA=D.T DATACAH=A.T; PARAM NNS=2; VAR X1 X2; VARPOI W;"
       " VARSUP X3; RUN;",
       {" NOTE: LA LISTE VARPOI EST INTERDITE DANS CE PROGRAMME",
        " NOTE: LA LISTE IDEN EST OBLIGATOIRE DANS CE PROGRAMME SI L'OPTION IDRANG EST ABSENTE",
        " NOTE: LES LISTES VARSUP, VARDEP, VQUANTI, VGROUP, INER SONT INTERDITES DANS CE "
        "PROGRAMME"}},
      {"PROC ZEVAN MEMBER1=CNCACP DATA=D.T DATACAH=A.T; VAR X1 X2; IDEN ID; RUN;",
       {" NOTE: LE PARAMETRE NNS EST OBLIGATOIRE"}},
      {"PROC ZEVAN MEMBER1=CNCACP DATA=D.T DATACAH=A.T; PARAM NNS=2; VAR X1 X2; IDEN ID; RUN;",
       {" NOTE: IL Y A INCOMPATIBILITE ENTRE LE FICHIER DES PARAMETRES DE L'ARBRE (    2 CLASSES)",
        "       ET LE FICHIER DATA (    4 OBSERVATIONS )"}},
      {"PROC ZEVAN MEMBER1=CNPAFA DATA=D.T DATACAH=A.T; VAR X1 X2; INER IN; IDEN ID; RUN;",
       {" NOTE: LE FICHIER DATACAH EST INTERDIT DANS CE PROGRAMME"}},
      {"PROC ZEVAN MEMBER1=CNPAFA DATA=D.T; VAR X1 X2; IDEN ID; RUN;",
       {" NOTE: LA LISTE INER EST OBLIGATOIRE DANS CE PROGRAMME",
        " NOTE: LA LISTE VARPAR EST OBLIGATOIRE DANS CE PROGRAMME"}},
      {"PROC ZEVAN MEMBER1=CNPAFA DATA=D.T; VAR X1 X2; INER IN; VARPAR K2 K0; IDEN ID; RUN;",
       {" NOTE: DES CLASSES DES PARTITIONS ONT DES VALEURS NULLES OU NEGATIVES"}},
      {"PROC ZEVAN MEMBER1=CNPACR DATA=D.T; VAR X1 X2; VARPOI W; VARPAR K2; IDEN ID; RUN;",
       {" NOTE: LA LISTE VARPOI EST INTERDITE DANS CE PROGRAMME"}},
      {"PROC ZEVAN MEMBER1=CNPACP DATA=D.T; VAR X1 X2; VARPAR" + parts + "; IDEN ID; RUN;",
       {" NOTE: LE PARAMETRE NP DOIT ETRE COMPRIS ENTRE 1 ET 20 (ICI NP =   21 )"}},
  };
  for (const Case& c : cases) {
    Harness h;
    h.write("t.txt", kTable);
    h.write("tree.txt", kTree);
    EXPECT_EQ(prepare(h, kLibs + c.step + "\n"), 1) << c.step << h.console.str();
    expect_messages(h, c.messages, c.step);
  }
}

// Every step of CNCACR or CNCACP says so on the interface listing, with the result of the
// names' check, also without the debug option.
TEST(ContributionSteps, CnparLinesOfTheVariablesStep) {
  Harness h;
  h.write("t.txt", kTable);
  h.write("tree.txt", "_NUM _P _A _B _D\n5 2 1 2 0.5\n6 3 3 5 1.5\n7 4 4 6 2.5\n");
  EXPECT_EQ(prepare(h, kLibs + "PROC ZEVAN MEMBER1=CNCACP DATA=D.T DATACAH=A.T; PARAM NNS=2;"
                               " VAR X1 X2 X3; IDEN ID; RUN;\n"),
            0)
      << h.console.str();
  const std::string out = h.console.str();
  EXPECT_NE(out.find(" cncacr p309\n"), std::string::npos) << out;
  EXPECT_NE(out.find(" retour de recnom ierr=           0\n"), std::string::npos) << out;
}

std::vector<std::string> file_lines(const std::string& path) {
  std::vector<std::string> out;
  std::ifstream in(path);
  EXPECT_TRUE(in.good()) << path;
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// The listing from the first page after the echo of the last card on.
std::vector<std::string> after_cards(const std::vector<std::string>& lines) {
  std::size_t at = lines.size();
  for (std::size_t k = 0; k < lines.size(); ++k) {
    if (lines[k].rfind(" INS.", 0) == 0) at = k;
  }
  while (at < lines.size() && (lines[at].empty() || lines[at][0] != '\f')) ++at;
  return {lines.begin() + static_cast<long>(std::min(at, lines.size())), lines.end()};
}

// Each step of the chained case, which reads its values from data sets, lists what the
// direct protocol of its program lists on the same values: the programs read the cards,
// the hierarchy, partition and factor files and the binary tables their steps write.
TEST(ContributionSteps, ChainedListingsAreThoseOfTheDirectProtocols) {
  const std::string root = std::string(ZEVAN_TEST_DATA) + "/protocols/";
  const std::string chained = root + "interface_contributions/expected/$$$$$";
  const std::pair<const char*, const char*> pairs[] = {
      {"CFA.OUT", "cncafa_children/expected/cfa3.lis"},
      {"CCR.OUT", "cncacr_children/expected/children.lis"},
      {"CCP.OUT", "cncacp_usarrests/expected/usarrests.lis"},
      {"PFA.OUT", "cnpafa_usarrests/expected/pfa_table.lis"},
      {"PCR.OUT", "cnpacr_children/expected/table132.lis"},
      {"PCP.OUT", "cnpacp_usarrests/expected/table132.lis"},
  };
  for (const auto& [step, direct] : pairs) {
    const std::vector<std::string> a = after_cards(file_lines(chained + step));
    const std::vector<std::string> b = after_cards(file_lines(root + direct));
    EXPECT_GT(a.size(), 20u) << step;
    EXPECT_EQ(a, b) << step << " against " << direct;
  }
}

}  // namespace
