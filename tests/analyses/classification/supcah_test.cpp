// SUPCAH: supplementary rows attached to a hierarchy built by CAHVOR, against scipy's first
// nearest active row (fixtures/supcah, made by make_reference.py), their classes against
// R's cut of the same hierarchy, and the refusals of bad input.
#include <fstream>
#include <map>

#include "../ancorr_harness.h"
#include "analyses/classification/cahvor.h"
#include "analyses/classification/supcah.h"

namespace {

namespace fs = std::filesystem;
using ancorr_test::fixture_of;
using ancorr_test::ProtocolRun;

// The harness resolves each $RUN name of a protocol through programs, so the three programs these
// tests name are registered here.
class SupRun : public ProtocolRun {
 public:
  SupRun() { programs = {{"ANCORR", ANCORR}, {"CAHVOR", CAHVOR}, {"SUPCAH", SUPCAH}}; }
  // Puts a fixture of the given program into the run's directory under the same name, so that a
  // protocol can name it after $F11=, $F12= or $F13=. A file already there is overwritten.
  void copy(const std::string& program, const std::string& name) const {
    fs::copy_file(fixture_of(program, name), dir() / name, fs::copy_options::overwrite_existing);
  }
};

// Reads integers separated by blanks or line ends and stops at the first token that is not one. A
// file that cannot be opened gives an empty vector.
std::vector<int> integers(const fs::path& path) {
  std::ifstream in(path);
  std::vector<int> v;
  for (int x; in >> x;) v.push_back(x);
  return v;
}

// The rows of the n-th attachment table of a listing (from 1): supplementary number, the
// number it went to.
std::vector<std::pair<int, int>> table_rows(const std::vector<std::string>& lines, int n) {
  std::vector<std::pair<int, int>> rows;
  int seen = 0;
  size_t k = 0;
  // The two exclusions keep other titles containing the same words out of the count. The loop
  // still advances after the title that completes the count, so k ends on the line below it: a
  // title at index 10 leaves k at 11.
  for (; k < lines.size() && seen < n; ++k)
    if (lines[k].find("ADJONCTION DES ELEMENTS SUPPLEMENTAIRES") != std::string::npos &&
        lines[k].find("REPRESENTATION") == std::string::npos &&
        lines[k].find("AVEC") == std::string::npos)
      ++seen;
  // A listing with fewer than n tables gives no rows, which the callers' size checks turn into a
  // failure when rows are expected.
  if (seen < n) return rows;
  k += 5;  // blank, rule, two headings, rule
  // The table has no end mark: it stops at the first line shorter than 35 characters or not
  // starting with seven blanks. The length test comes first because the second number is cut from
  // characters 30 to 34, counted from 0.
  for (; k < lines.size() && lines[k].size() >= 35 && lines[k].rfind("       ", 0) == 0; ++k)
    rows.emplace_back(std::stoi(lines[k].substr(7, 5)), std::stoi(lines[k].substr(30, 5)));
  return rows;
}

// Builds one CAHVOR step that leaves its hierarchy in tree.cah, the file the SUPCAH steps read as
// $F11. It has no $END, so the caller can append further steps and must close the protocol itself.
std::string cahvor_step(const std::string& data, int NI, int NJ, int IOPT,
                        const std::string& liste) {
  return "$RUN CAHVOR\n$PRT=cah.lis\n$F11=" + data +
         "\n$F21=tree.cah\n$PAR=.\nTITRE t;\n"
         "PARAM NI=" +
         std::to_string(NI) + " NJ=" + std::to_string(NJ) + " IOPT=" + std::to_string(IOPT) +
         " STCAH=1;\nOPTIONS;\n" + liste + "\n";
}

// Each pair is a first column and a width, so every field starts where the one before ends:
// V1(5,12) covers columns 5 to 16 and V2 starts at 17. The children's fields are 8 wide, which the
// hand-written rows below must match.
const std::string IRIS_LISTE = "LISTE IDEN(1,4) V1(5,12) V2(17,12) V3(29,12) V4(41,12);";
const std::string CHILD_LISTE = "LISTE IDEN(1,4) V1(5,8) V2(13,8) V3(21,8) V4(29,8) V5(37,8);";

TEST(SupcahReference, AttachmentsAndClassesAgreeWithScipyAndHclust) {
  struct Case {
    std::string name, liste;
    int NI1, NJ, IOPT;
  };
  for (const Case& c :
       {Case{"iris", IRIS_LISTE, 150, 4, 3}, Case{"children", CHILD_LISTE, 14, 5, 2}}) {
    SCOPED_TRACE(c.name);
    SupRun run;
    run.copy("cahvor", c.name + ".dat");
    run.copy("supcah", c.name + "_sup.dat");
    const std::vector<int> want = integers(fixture_of("supcah", c.name + "_nearest.txt"));
    // Both steps go in one protocol because the second reads the tree.cah written by the first.
    // NI1, NJ, IOPT and the LISTE are the same in both, so the active rows are read just as they
    // were when the tree was built.
    const std::string protocol =
        cahvor_step(c.name + ".dat", c.NI1, c.NJ, c.IOPT, c.liste) +
        "$RUN SUPCAH\n$PRT=sup.lis\n$F11=tree.cah\n$F12=" + c.name + ".dat\n$F13=" + c.name +
        "_sup.dat\n$PAR=.\nTITRE s;\nPARAM NI1=" + std::to_string(c.NI1) +
        " NI2=99 NJ=" + std::to_string(c.NJ) + " IOPT=" + std::to_string(c.IOPT) +
        ";\nOPTIONS NCL=3;\n" + c.liste + "\n$END\n";
    ASSERT_EQ(run.run(protocol), 0) << run.console();
    const auto lines = run.lines("sup.lis");
    const auto nearest = table_rows(lines, 1);
    ASSERT_EQ(nearest.size(), want.size());
    for (size_t k = 0; k < want.size(); ++k) {
      // Supplementary elements are numbered after the active ones: with 150 iris rows the first
      // one is 151.
      EXPECT_EQ(nearest[k].first, c.NI1 + static_cast<int>(k) + 1);
      EXPECT_EQ(nearest[k].second, want[k]) << "supplementary row " << k + 1;
    }
    // Only iris has a reference cut to compare classes with.
    if (c.name != "iris") continue;
    // Classes: the class node of each supplementary row matches R's class (3 classes) of
    // its nearest active row, one to one.
    const std::vector<int> cut = integers(fixture_of("cahvor", "iris_cutree.txt"));
    // With NCL=3 the listing holds a second table, whose second number is the class node instead
    // of the nearest row.
    const auto classes = table_rows(lines, 2);
    ASSERT_EQ(classes.size(), want.size());
    std::map<int, int> ours_to_r, r_to_ours;
    for (size_t k = 0; k < want.size(); ++k) {
      // The cut file holds nine integers per active row, of which the second is the class used
      // here. For nearest row 2 the index is (2 - 1) * 9 + 1 = 10.
      const int r = cut[static_cast<size_t>(want[k] - 1) * 9 + 1];
      // emplace keeps an existing entry, so the value returned is the first one seen for that key
      // and any later disagreement fails. Both directions are needed: one map alone would accept
      // two class nodes falling in the same class of R.
      EXPECT_EQ(ours_to_r.emplace(classes[k].second, r).first->second, r);
      EXPECT_EQ(r_to_ours.emplace(r, classes[k].second).first->second, classes[k].second);
    }
  }
}

// Bad input ends only the program, with its message; the next step still runs.
TEST(SupcahCases, BadInputEndsTheProgramWithItsMessage) {
  struct Case {
    std::string what, param, options, sup, message;
  };
  const std::string row = "T001       1       2       3       4       5\n";
  // The numbers in the messages follow from the 14 active children: NCL=15 is one more than can be
  // formed, and the zero row is reported as element 15, the first after them. For the last two
  // cases only the keyword in the message is checked.
  const std::vector<Case> cases = {
      {"IOPT 4", "IOPT=4", "", row, " IOPT =    4 - ARRET DU PROGRAMME"},
      {"IFORS 2", "IOPT=2", "IFORS=2", row, " IFOR =    2 - ARRET DU PROGRAMME"},
      {"NCL above NI1", "IOPT=2", "NCL=15", row, "  NC  =   15 - ARRET DU PROGRAMME"},
      {"empty supplementary file", "IOPT=2", "", "",
       " ON A LU     0 ENREGISTREMENTS SUR LE FICHIER DES DONNEES SUPPLEMENTAIRES"},
      {"zero supplementary row", "IOPT=2", "", "T001       0       0       0       0       0\n",
       "   15 T001 ELEMENT SUPPLEMENTAIRE DE POIDS NUL"},
      {"LECI1 out of its values", "IOPT=2 LECI1=7", "", row, "LECI1="},
      {"NI2 negative", "IOPT=2 NI2=-1", "", row, "NI2="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SupRun run;
    run.copy("cahvor", "children.dat");
    run.write("sup.dat", c.sup);
    // Three steps: a valid hierarchy, the SUPCAH step with the bad value, then a CAHVOR step with
    // a listing of its own, whose presence shows that the run went on.
    const std::string protocol =
        cahvor_step("children.dat", 14, 5, 2, CHILD_LISTE) +
        "$RUN SUPCAH\n$PRT=sup.lis\n$F11=tree.cah\n$F12=children.dat\n$F13=sup.dat\n$PAR=.\n"
        "TITRE s;\nPARAM NI1=14 NI2=5 NJ=5 " +
        c.param + ";\nOPTIONS " + c.options + ";\n" + CHILD_LISTE +
        "\n$RUN CAHVOR\n$PRT=next.lis\n$F11=children.dat\n$PAR=.\nTITRE n;\n"
        "PARAM NI=14 NJ=5 IOPT=2;\nOPTIONS;\n" +
        CHILD_LISTE + "\n$END\n";
    run.run(protocol);
    const std::string listing = run.read("sup.lis");
    EXPECT_NE(listing.find(c.message), std::string::npos) << listing;
    // No attachment table may be printed after a refusal. The line end in the pattern restricts it
    // to a title that stops there.
    EXPECT_EQ(listing.find("ADJONCTION DES ELEMENTS SUPPLEMENTAIRES\n"), std::string::npos);
    EXPECT_TRUE(run.exists("next.lis"));
  }
}

// A hierarchy file one record short, or with a wrong last node.
TEST(SupcahCases, ShortOrWrongHierarchyFile) {
  for (bool shorter : {true, false}) {
    SupRun run;
    run.copy("cahvor", "children.dat");
    run.copy("supcah", "children_sup.dat");
    run.run(cahvor_step("children.dat", 14, 5, 2, CHILD_LISTE) + "$END\n");
    auto tree = run.lines("tree.cah");
    // Fourteen elements make 13 nodes, numbered 15 to 27. With 12 records kept and NI1=14, one is
    // lacking. With all 13 kept and NI1=13, 12 records are expected, the last being node 2 * 13 -
    // 1 = 25, but the twelfth is 14 + 12 = 26.
    std::string text;
    // The 13 nodes alone, the last one left out for the shorter file.
    for (size_t k = 0; k + (shorter ? 1 : 0) < 13; ++k) text += tree[k] + "\n";
    run.write("tree.cah", text);
    // Read as a hierarchy of 13 elements, the twelfth record is node 26, not 25.
    const std::string NI1 = shorter ? "14" : "13";
    run.run(
        "$RUN SUPCAH\n$PRT=sup.lis\n$F11=tree.cah\n$F12=children.dat\n$F13=children_sup.dat\n"
        "$PAR=.\nTITRE s;\nPARAM NI1=" +
        NI1 + " NI2=5 NJ=5 IOPT=2;\nOPTIONS;\n" + CHILD_LISTE + "\n$END\n");
    const std::string listing = run.read("sup.lis");
    EXPECT_NE(
        listing.find(shorter
                         ? " ON A LU    12 ENREGISTREMENTS SUR LE FICHIER DES PARAMETRES DE L'ARBRE"
                         : " LE DERNIER NOEUD A POUR NUMERO    26, AU LIEU DE    25"),
        std::string::npos)
        << listing;
  }
}

}  // namespace
