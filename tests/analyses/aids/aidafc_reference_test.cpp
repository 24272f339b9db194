// AIDAFC on the factor files that ANCORR writes for two public tables, checked against the
// independent reference values of those analyses (fixtures/ancorr/reference.R, FactoMineR's
// CA): axis inertias, and every aid of every element as the listings print it.
#include <cmath>
#include <map>
#include <regex>

#include "analyses/aids/aidafc.h"
#include "analyses/aids/aidafc_internal.h"
#include "../../support/reference_file.h"
#include "../ancorr_harness.h"

namespace {

using namespace ancorr_test;

// One element of the reference, with values as fractions that the test multiplies by 1000 before
// comparing them with the listings. The three vectors hold one value per axis.
struct RefElement {
  std::string id;
  double mass = 0, inr = 0;
  std::vector<double> coord, cos2, ctr;
};

struct Reference {
  // NI and NJ include the supplementary elements that NI2 and NJ2 count, so the active columns
  // number NJ - NJ2.
  int NI = 0, NJ = 0, NI2 = 0, NJ2 = 0, NF = 0;
  std::vector<double> eig;
  std::vector<RefElement> sets[2];  // rows, columns: active first
};

// Fills the reference from keyed lines. The table line has to come before the row and col lines,
// since its NF sizes their vectors; with NF still 0 they would stay empty.
Reference load(const std::string& name) {
  Reference r;
  unit_test::read_reference(fixture(name), [&](unit_test::ReferenceLine& l) {
    const std::string& key = l.key;
    std::istringstream& ss = l.fields;
    if (key == "table") {
      ss >> r.NI >> r.NJ >> r.NI2 >> r.NJ2 >> r.NF;
    } else if (key == "eig") {
      int k;
      double v;
      // The axis number is read only to step over it: eigenvalues are stored in file order.
      ss >> k >> v;
      r.eig.push_back(v);
    } else if (key == "row" || key == "col") {
      RefElement e;
      e.id = l.id4();
      std::istringstream rest = l.after_id4();
      std::string state;
      // state is read to reach the numbers, then dropped. Nothing here sorts, so the active-first
      // order of the sets is the order of the lines in the file.
      rest >> state >> e.mass >> e.inr;
      for (auto* v : {&e.coord, &e.cos2, &e.ctr}) {
        v->resize(static_cast<size_t>(r.NF));
        for (auto& x : *v) rest >> x;
      }
      r.sets[key == "row" ? 0 : 1].push_back(e);
    }
  });
  return r;
}

// One row of a recapitulative table at width 132 without identifiers in clear.
struct RecapRow {
  std::string id;
  long long COORD, POIDS, RHO2, FREQ, INERT, CTA, CTR, COS, COR, CORCUMUL;
};

// The rows of the recapitulative tables, by set (0 rows, 1 columns) and axis.
std::map<std::pair<int, int>, std::vector<RecapRow>> recap_rows(const std::vector<std::string>& l) {
  // A heading sets the current axis and set, and the rows below are filed under that pair until
  // the next heading. A table continued under a repeated heading keeps growing the same list.
  std::map<std::pair<int, int>, std::vector<RecapRow>> out;
  const std::regex axis_line("^      TABLEAU RECAPITULATIF DU FACTEUR +([0-9]+)$");
  // Ten cells of nine characters, each closed by "!", so a new cell starts every 10 characters.
  const std::regex row("^ !   [ 0-9]{4}  !  (.{4})   !((?:[ 0-9-]{9}!){10})$");
  int axis = 0, set = 0;
  for (size_t i = 0; i < l.size(); ++i) {
    std::smatch m;
    if (std::regex_match(l[i], m, axis_line)) {
      axis = std::stoi(m[1]);
      // The set is read from the line after the heading; the bounds check covers a heading that
      // ends the listing.
      set = i + 1 < l.size() && l[i + 1].find("ENSEMBLE J") != std::string::npos ? 1 : 0;
    } else if (std::regex_match(l[i], m, row)) {
      RecapRow r;
      r.id = m[1];
      const std::string v = m[2];
      // The pointers follow the printed order of the columns, which decides where each number
      // lands.
      long long* f[] = {&r.COORD, &r.POIDS, &r.RHO2, &r.FREQ, &r.INERT,
                        &r.CTA,   &r.CTR,   &r.COS,  &r.COR,  &r.CORCUMUL};
      for (size_t k = 0; k < 10; ++k) *f[k] = std::stoll(v.substr(10 * k, 9));
      out[{set, axis}].push_back(r);
    }
  }
  return out;
}

struct Case {
  const char* name;
  const char* ancorr;  // the analysis and its FACT files
  const char* gather;  // $ lines that make one FACT file per set
};

// In haireye ANCORR writes rows.fac and cols.fac itself. In children it writes four files, and cat
// joins them with the active part first, the order the reference sets use. ORGAN 5*1 3*0 gives the
// same split: 5 active columns out of 8, with NJ2=3.
const Case kCases[] = {
    {"haireye",
     "$L132\n"
     "$RUN ANCORR\n"
     "$PRT=ancorr.lis\n"
     "$F11=haireye.dat\n"
     "$F21=rows.fac\n"
     "$F23=cols.fac\n"
     "$PAR=.\n"
     "TITRE Couleur des cheveux et des yeux;\n"
     "PARAM NI=4 NJ=4 NF=5 STFI=1 STFJ=1;\n"
     "OPTIONS IMPVP=-1;\n"
     "LISTE IDEN(1,4) BROW(5,8) BLUE(13,8) HAZE(21,8) GREE(29,8);\n",
     ""},
    {"children",
     "$L132\n"
     "$RUN ANCORR\n"
     "$PRT=ancorr.lis\n"
     "$F11=children.dat\n"
     "$F21=rows_act.fac\n"
     "$F22=rows_sup.fac\n"
     "$F23=cols_act.fac\n"
     "$F24=cols_sup.fac\n"
     "$PAR=.\n"
     "TITRE Enfants;\n"
     "PARAM NI=18 NJ=8 NF=9 NI2=4 NJ2=3 STFI=3 STFJ=3;\n"
     "OPTIONS IMPVP=-1;\n"
     "ORGAN 5*1 3*0;\n"
     "LISTE IDEN(1,4) UNQU(5,8) CEP(13,8) BEPC(21,8) HIGH(29,8) UNIV(37,8)\n"
     "  THIR(45,8) FIFT(53,8) MORE(61,8);\n",
     "$DOS cat rows_act.fac rows_sup.fac > rows.fac\n"
     "$DOS cat cols_act.fac cols_sup.fac > cols.fac\n"},
};

class AidafcReference : public ::testing::TestWithParam<Case> {};

// ANCORR and AIDAFC run in one protocol, the second on the FACT files of the first. The inertias
// recomputed from those files, the summary tables and the recapitulative tables are then compared
// with the reference in turn.
TEST_P(AidafcReference, AidsAgreeWithIndependentCorrespondenceAnalysis) {
  const Case& c = GetParam();
  const Reference ref = load(std::string(c.name) + ".ref");
  // NF comes from the reference, not from the PARAM line of ANCORR, and drives the AIDAFC request,
  // the FACT reader and the listing parser alike.
  const int NF = ref.NF;
  ProtocolRun run;
  run.programs.push_back({"AIDAFC", AIDAFC});
  run.copy_fixture(std::string(c.name) + ".dat");
  std::string prot = c.ancorr;
  prot += "$RUN AIDAFC\n";
  prot += c.gather;
  prot += "$PRT=aid.lis\n$F11=rows.fac\n$F13=cols.fac\n$PAR=.\nTITRE Aides;\n";
  prot += "PARAM NI=" + std::to_string(ref.NI) + " NJ=" + std::to_string(ref.NJ) +
          " NF=" + std::to_string(NF) + " NI2=" + std::to_string(ref.NI2) +
          " NJ2=" + std::to_string(ref.NJ2) + ";\n";
  prot += "DEMANDES NTR=1 NTF=" + std::to_string(NF) + ";\n";
  prot += "RESUME KF=1 ORDRE=1 GI=3 GJ=3;\n";
  // One request per axis, so that each (set, axis) pair looked up below has its table. ORDRE=1
  // keeps the entry order, on which the comparison by index relies.
  for (int k = 1; k <= NF; ++k) prot += "RECAPI KF=" + std::to_string(k) + " ORDRE=1 GI=3 GJ=3;\n";
  prot += "$END\n";
  ASSERT_EQ(run.run(prot), 0) << run.console();
  const auto listing = run.lines("aid.lis");
  ASSERT_TRUE(has_line(listing, " FIN NORMALE DU PROGRAMME AIDAFC")) << run.read("aid.lis");

  // Axis inertias over the reference set (the active columns) against the eigenvalues.
  const auto rows = run.fact("rows.fac", NF);
  const auto cols = run.fact("cols.fac", NF);
  ASSERT_EQ(rows.size(), static_cast<size_t>(ref.NI));
  ASSERT_EQ(cols.size(), static_cast<size_t>(ref.NJ));
  std::vector<double> F, w, m;
  for (const auto* set : {&rows, &cols})
    for (const auto& r : *set) {
      F.insert(F.end(), r.F.begin(), r.F.end());
      w.push_back(r.POID);
      m.push_back(r.INER);
    }
  // The elements lie rows first, then columns, with NF coordinates each. NI and NJ - NJ2 pick out
  // the active columns: in children, the 5 elements after the first 18, without the last 3.
  const aidafc::Totals t = aidafc::reference_totals(F, w, m, NF, ref.NI, ref.NJ - ref.NJ2);
  for (int k = 0; k < NF; ++k)
    EXPECT_NEAR(t.VP[static_cast<size_t>(k)] / ref.eig[static_cast<size_t>(k)], 1.0, 1e-5) << k;

  // Summary tables: QLT, POID, INR, and per axis COORD, COR, CTR; the active CTR totals.
  const auto summary = factor_lines(listing, NF);
  ASSERT_EQ(summary.size(), static_cast<size_t>(ref.NI + ref.NJ));
  // An axis of a correspondence analysis is defined only up to its sign, so the two analyses may
  // orient it differently. The first row settles each axis: 1 when both coordinates lie on the
  // same side, -1 otherwise. That sign must then fit the other rows and the columns.
  std::vector<double> sign(static_cast<size_t>(NF), 0.0);
  for (int k = 0; k < NF; ++k) {
    const double a = ref.sets[0][0].coord[static_cast<size_t>(k)];
    sign[static_cast<size_t>(k)] =
        (summary[0].coord[static_cast<size_t>(k)] >= 0) == (a >= 0) ? 1.0 : -1.0;
  }
  // want is already in thousandths, and one unit either way absorbs rounding: 123.6 accepts 123 or
  // 124, not 125.
  auto near = [](long long got, double want, const std::string& what) {
    EXPECT_LE(std::fabs(static_cast<double>(got) - want), 1.0)
        << what << " " << got << " vs " << want;
  };
  for (size_t i = 0; i < summary.size(); ++i) {
    const int set = i < static_cast<size_t>(ref.NI) ? 0 : 1;
    const RefElement& e = ref.sets[set][set == 0 ? i : i - static_cast<size_t>(ref.NI)];
    const auto& p = summary[i];
    ASSERT_EQ(p.id, e.id);
    double qlt = 0;
    for (double x : e.cos2) qlt += x;
    near(p.QLT, 1000 * qlt, e.id + " QLT");
    near(p.POID, 1000 * e.mass, e.id + " POID");
    near(p.INR, 1000 * e.inr, e.id + " INR");
    for (size_t k = 0; k < static_cast<size_t>(NF); ++k) {
      near(p.coord[k], 1000 * sign[k] * e.coord[k], e.id + " COORD");
      near(p.COR[k], 1000 * e.cos2[k], e.id + " COR");
      near(p.CTR[k], 1000 * e.ctr[k], e.id + " CTR");
    }
  }
  for (const std::string word : {" I1 ", " J1 "}) {
    const std::regex total("^     !    !        [ 0-9]{5}!((?: {8}[ 0-9]{6}!)+)$");
    // The pattern of a total line has no set name, so the first one after the word's heading is
    // taken.
    bool after_word = false;
    for (const auto& l : listing) {
      if (l.rfind("     !" + word + "!", 0) == 0) after_word = true;
      std::smatch mt;
      if (after_word && std::regex_match(l, mt, total)) {
        const std::string v = mt[1];
        // Each axis takes 15 characters: 8 blanks, 6 for the number and "!". Active contributions
        // sum to 1, hence 1000.
        for (size_t k = 0; k < static_cast<size_t>(NF); ++k)
          EXPECT_NEAR(std::stoi(v.substr(15 * k + 8, 6)), 1000, 1) << word << k;
        break;
      }
    }
    EXPECT_TRUE(after_word) << word;
  }

  // Recapitulative tables: every aid of every element on every axis.
  const auto recap = recap_rows(listing);
  for (int set = 0; set < 2; ++set)
    for (int k = 1; k <= NF; ++k) {
      const auto it = recap.find({set, k});
      ASSERT_NE(it, recap.end()) << set << " " << k;
      ASSERT_EQ(it->second.size(), ref.sets[set].size());
      for (size_t i = 0; i < it->second.size(); ++i) {
        const RecapRow& r = it->second[i];
        const RefElement& e = ref.sets[set][i];
        const size_t a = static_cast<size_t>(k - 1);
        const double x = sign[a] * e.coord[a];
        // The squared distance to the centre, coord^2 / cos2 on the best represented axis
        // (a supplementary profile may lie partly outside the factor space).
        size_t best = 0;
        // The largest cos2 keeps the divisor away from zero. A coord of 0.3 with a cos2 of 0.9
        // gives 0.09 / 0.9 = 0.1, compared as 100.
        for (size_t b = 1; b < e.cos2.size(); ++b)
          if (e.cos2[b] > e.cos2[best]) best = b;
        const double d2 = e.coord[best] * e.coord[best] / e.cos2[best];
        near(r.COORD, 1000 * x, e.id + " COORD");
        near(r.CTR, 1000 * e.ctr[a], e.id + " CTR");
        near(r.COR, 1000 * e.cos2[a], e.id + " COR");
        near(r.COS, 1000 * std::sqrt(e.cos2[a]), e.id + " COS");
        near(r.CTA, 1000 * e.mass * x * x, e.id + " CTA");
        near(r.FREQ, 1000 * e.mass, e.id + " FREQ");
        near(r.RHO2, 1000 * d2, e.id + " RHO2");
        double cum = 0;
        // Axis a is included, so on the last axis the sum equals the QLT of the summary tables.
        for (size_t b = 0; b <= a; ++b) cum += e.cos2[b];
        near(r.CORCUMUL, 1000 * cum, e.id + " CORCUMUL");
      }
    }
}

// googletest needs these suffixes to be unique and made of letters and digits, which binds the
// name of a new case.
INSTANTIATE_TEST_SUITE_P(Tables, AidafcReference, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
