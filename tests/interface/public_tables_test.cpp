// The statistics-system road on two public tables, run as `zevan -++` would run it: FactoMineR's
// children (ANCORR, supplementary rows and columns) and decathlon (ANCOMP, athletes named by
// a character identifier), as transport libraries and as tab text; children also as a 6.03
// data set and an SPAD base. The data sets, the program and the reference values are those
// of the protocol case interface_public (made by its make_data.R).
//
// Checked: the binary table is the same through the four engines; each analysis gives the
// listing and factor files of a protocol written by hand on the same values; the factor
// files agree with FactoMineR's CA and PCA (eigenvalues 1e-5 relative, coordinates 1e-4).
#include <algorithm>
#include <cmath>
#include <utility>

#include "../analyses/ancorr_harness.h"
#include "analyses/factorial/ancomp.h"
#include "interface/front/front.h"
#include "interface/interface.h"

namespace {

using namespace ancorr_test;

fs::path case_file(const std::string& name) {
  return fs::path(ZEVAN_TEST_DATA) / "protocols" / "interface_public" / name;
}

struct Reference {
  std::vector<double> eig;
  std::vector<std::pair<std::string, std::vector<double>>> rows, cols;
};

Reference load(const std::string& name) {
  Reference r;
  std::ifstream in(case_file(name));
  for (std::string line; std::getline(in, line);) {
    std::istringstream ss(line);
    std::string key, id;
    ss >> key;
    if (key == "eig") {
      int k = 0;
      double v = 0;
      ss >> k >> v;
      r.eig.push_back(v);
    } else if (key == "row" || key == "col") {
      ss >> id;
      id.resize(4, ' ');  // identifiers are four characters in the factor files
      std::vector<double> c;
      for (double v; ss >> v;) c.push_back(v);
      (key == "row" ? r.rows : r.cols).emplace_back(id, c);
    }
  }
  return r;
}

// The listing from the eigenvalues on: what the analysis computed, without the cards echoed.
std::string from_eigenvalues(const std::string& listing) {
  const std::size_t at = listing.find("VALEURS PROPRES");
  EXPECT_NE(at, std::string::npos) << listing;
  return at == std::string::npos ? std::string() : listing.substr(at);
}

class PublicTables : public ::testing::Test {
 protected:
  // The program runs once: eight steps, each preparing its files then running its analysis.
  static void SetUpTestSuite() {
    run_ = new ProtocolRun;
    run_->programs = {{"ANCORR", ANCORR}, {"ANCOMP", ANCOMP}};
    for (const char* f : {"prog.sas", "children.xpt", "children.txt", "CHILDREN.SSD",
                          "children.spad", "decathlon.xpt", "decathlon.txt"})
      fs::copy_file(case_file(f), run_->dir() / f);
    status_ = run_->run_args({"-++", "-R", "prog.sas"}, W_VURED);
  }
  static void TearDownTestSuite() { delete run_; }

  // A protocol written by hand on the same values, in a folder of its own.
  static ProtocolRun& by_hand(const std::string& data, const std::string& protocol) {
    static std::vector<std::unique_ptr<ProtocolRun>> runs;
    runs.push_back(std::make_unique<ProtocolRun>());
    ProtocolRun& r = *runs.back();
    r.programs = {{"ANCORR", ANCORR}, {"ANCOMP", ANCOMP}};
    fs::copy_file(case_file(data), r.dir() / data);
    EXPECT_EQ(r.run(protocol), 0) << r.console();
    return r;
  }

  static ProtocolRun* run_;
  static int status_;
};
ProtocolRun* PublicTables::run_ = nullptr;
int PublicTables::status_ = -1;

const char kChildrenByHand[] =
    "$RUN ANCORR\n$L132\n$PRT=hand.lis\n$F11=children.dat\n"
    "$F21=rows.fac\n$F22=rowsup.fac\n$F23=cols.fac\n$F24=colsup.fac\n$PAR=.\n"
    "TITRE ENFANTS;\n"
    "PARAM NI=18 NJ=8 NF=4 NI2=4 NJ2=3 STFI=3 STFJ=3;\n"
    "OPTIONS IOUT=0 IMPVP=1 IMPFI=3 IMPFJ=3;\n"
    "ORGAN 5*1 3*0;\n"
    "LISTE IDEN(1,4) UNQU(5,8) CEP(13,8) BEPC(21,8) HIGH(29,8) UNIV(37,8)\n"
    "  THIR(45,8) FIFT(53,8) MORE(61,8);\n"
    "$END\n";

const char kDecathlonByHand[] =
    "$RUN ANCOMP\n$L132\n$PRT=hand.lis\n$F11=decathlon.dat\n"
    "$F21=rows.fac\n$F23=cols.fac\n$F24=colsup.fac\n$PAR=.\n"
    "TITRE DECATHLON;\n"
    "PARAM NI=41 NJ=12 NF=5 NI2=0 NJ2=2 IPOND=0 STFI=1 STFJ=3;\n"
    "OPTIONS IOUT=0 IMPVP=1 IMPFI=3 IMPFJ=3;\n"
    "ORGAN 10*1 2*0;\n"
    "LISTE IDEN(1,4) X100(5,20) LONG(25,20) SHOT(45,20) HIGH(65,20) X400(85,20)\n"
    "  X110(105,20) DISC(125,20) POLE(145,20) JAVE(165,20) X150(185,20)\n"
    "  RANK(205,20) POIN(225,20);\n"
    "$END\n";

TEST_F(PublicTables, EveryStepRunsItsAnalysis) {
  ASSERT_EQ(status_, 0) << run_->console();
  for (const char* lis : {"$$$$$CXPORT.OUT", "$$$$$CTAB.OUT", "$$$$$RXPORT.OUT", "$$$$$RTAB.OUT",
                          "$$$$$R603.OUT", "$$$$$RSPAD.OUT"})
    EXPECT_TRUE(has_line(run_->lines(lis), " FIN NORMALE DU PROGRAMME ANCORR")) << lis;
  for (const char* lis : {"$$$$$DXPORT.OUT", "$$$$$DTAB.OUT"})
    EXPECT_TRUE(has_line(run_->lines(lis), " FIN NORMALE DU PROGRAMME ANCOMP")) << lis;
}

TEST_F(PublicTables, TheTableIsTheSameThroughEveryEngine) {
  ASSERT_EQ(status_, 0) << run_->console();
  // 18 rows of a 4-byte identifier and 8 four-byte reals.
  const std::string xport = run_->read("$$$$$003.L1");
  EXPECT_EQ(xport.size(), 18u * 36u);
  for (const char* other : {"$$$$$004.L1", "$$$$$005.L1", "$$$$$006.L1"})
    EXPECT_EQ(run_->read(other), xport) << other;
  // Identified by name, through transport and tab text.
  EXPECT_EQ(run_->read("$$$$$002.L1"), run_->read("$$$$$001.L1"));
  EXPECT_EQ(run_->read("$$$$$008.L1"), run_->read("$$$$$007.L1"));
  EXPECT_EQ(run_->read("$$$$$001.L1").substr(0, 4), "MONE");
  EXPECT_EQ(run_->read("$$$$$007.L1").substr(0, 4), "SEBR");
}

TEST_F(PublicTables, ChildrenGivesTheAnalysisOfAProtocolWrittenByHand) {
  ASSERT_EQ(status_, 0) << run_->console();
  ProtocolRun& hand = by_hand("children.dat", kChildrenByHand);
  const std::string want = from_eigenvalues(hand.read("hand.lis"));
  for (const char* lis : {"$$$$$CXPORT.OUT", "$$$$$CTAB.OUT"})
    EXPECT_EQ(from_eigenvalues(run_->read(lis)), want) << lis;
  const char* const mine[2][4] = {{"$$$$$001.E1", "$$$$$001.E2", "$$$$$001.E3", "$$$$$001.E4"},
                                  {"$$$$$002.E1", "$$$$$002.E2", "$$$$$002.E3", "$$$$$002.E4"}};
  const char* const theirs[4] = {"rows.fac", "rowsup.fac", "cols.fac", "colsup.fac"};
  for (const auto& step : mine)
    for (int k = 0; k < 4; ++k) {
      EXPECT_FALSE(hand.read(theirs[k]).empty());
      EXPECT_EQ(run_->read(step[k]), hand.read(theirs[k])) << step[k];
    }
}

TEST_F(PublicTables, DecathlonGivesTheAnalysisOfAProtocolWrittenByHand) {
  ASSERT_EQ(status_, 0) << run_->console();
  ProtocolRun& hand = by_hand("decathlon.dat", kDecathlonByHand);
  const std::string want = from_eigenvalues(hand.read("hand.lis"));
  for (const char* lis : {"$$$$$DXPORT.OUT", "$$$$$DTAB.OUT"})
    EXPECT_EQ(from_eigenvalues(run_->read(lis)), want) << lis;
  const char* const mine[2][3] = {{"$$$$$007.E1", "$$$$$007.E3", "$$$$$007.E4"},
                                  {"$$$$$008.E1", "$$$$$008.E3", "$$$$$008.E4"}};
  const char* const theirs[3] = {"rows.fac", "cols.fac", "colsup.fac"};
  for (const auto& step : mine)
    for (int k = 0; k < 3; ++k) {
      EXPECT_FALSE(hand.read(theirs[k]).empty());
      EXPECT_EQ(run_->read(step[k]), hand.read(theirs[k])) << step[k];
    }
}

// Eigenvalues as the weighted variances of the active rows' coordinates, then every
// coordinate, each axis up to its sign (taken from the first row), within 1e-4 of the
// axis's largest coordinate.
void expect_reference(const std::vector<FactRecord>& rows, int active,
                      const std::vector<FactRecord>& cols, const Reference& ref) {
  const std::size_t nf = ref.eig.size();
  ASSERT_EQ(rows.size(), ref.rows.size());
  ASSERT_EQ(cols.size(), ref.cols.size());
  double W = 0;
  for (int i = 0; i < active; ++i) W += rows[static_cast<std::size_t>(i)].POID;
  for (std::size_t a = 0; a < nf; ++a) {
    double l = 0;
    for (int i = 0; i < active; ++i)
      l += rows[static_cast<std::size_t>(i)].POID *
           std::pow(rows[static_cast<std::size_t>(i)].F[a], 2);
    EXPECT_NEAR(l / W, ref.eig[a], 1e-5 * ref.eig[a]) << "eigenvalue " << a + 1;
  }
  for (std::size_t a = 0; a < nf; ++a) {
    const double sign = rows[0].F[a] * ref.rows[0].second[a] < 0 ? -1.0 : 1.0;
    for (const auto* set : {&ref.rows, &ref.cols}) {
      const auto& got = set == &ref.rows ? rows : cols;
      double scale = 0;
      for (const auto& e : *set) scale = std::max(scale, std::abs(e.second[a]));
      for (std::size_t k = 0; k < set->size(); ++k) {
        EXPECT_EQ(got[k].id, (*set)[k].first);
        EXPECT_NEAR(got[k].F[a], sign * (*set)[k].second[a], 1e-4 * scale)
            << (*set)[k].first << " factor " << a + 1;
      }
    }
  }
}

std::vector<FactRecord> joined(const ProtocolRun& r, const std::vector<std::string>& files,
                               int nf) {
  std::vector<FactRecord> out;
  for (const auto& f : files) {
    auto part = r.fact(f, nf);
    out.insert(out.end(), part.begin(), part.end());
  }
  return out;
}

TEST_F(PublicTables, ChildrenAgreesWithAnIndependentCorrespondenceAnalysis) {
  ASSERT_EQ(status_, 0) << run_->console();
  expect_reference(joined(*run_, {"$$$$$001.E1", "$$$$$001.E2"}, 4), 14,
                   joined(*run_, {"$$$$$001.E3", "$$$$$001.E4"}, 4), load("children.ref"));
}

TEST_F(PublicTables, DecathlonAgreesWithAnIndependentPrincipalComponentAnalysis) {
  ASSERT_EQ(status_, 0) << run_->console();
  expect_reference(joined(*run_, {"$$$$$007.E1"}, 5), 41,
                   joined(*run_, {"$$$$$007.E3", "$$$$$007.E4"}, 5), load("decathlon.ref"));
}

}  // namespace
