// Factor analyses of a public table of distances that is not Euclidean (R's eurodist),
// checked against independent reference values: with unit masses against R's cmdscale
// (fixtures/anadis/reference.R), with unequal masses and supplementary points against a
// numpy double centring (fixtures/anadis/reference.py). Eigenvalues, coordinates, inertias
// and masses come from the FACT files read back through TABFAC.
#include <algorithm>
#include <cmath>
#include <map>

#include "analyses/factorial/anadis.h"
#include "../../support/reference_file.h"
#include "../ancorr_harness.h"

namespace {

using namespace ancorr_test;

fs::path anadis_fixture(const std::string& name) { return fixture_of("anadis", name); }

struct RefPoint {
  std::string id;
  bool active = true;
  double iner = 0, mass = 1;
  std::vector<double> coord;
};

struct Reference {
  std::vector<double> eig;
  std::vector<RefPoint> points;
};

// eig lines, then point lines: "point ID coords" (unit masses) or
// "point ID active|sup inertia mass coords".
Reference load(const std::string& name, bool with_masses) {
  Reference r;
  unit_test::read_reference(anadis_fixture(name), [&](unit_test::ReferenceLine& l) {
    const std::string& key = l.key;
    std::istringstream& ss = l.fields;
    if (key == "eig") {
      int k;
      double v;
      ss >> k >> v;
      r.eig.push_back(v);
    } else if (key == "point") {
      RefPoint p;
      ss >> p.id;
      if (with_masses) {
        std::string state;
        ss >> state >> p.iner >> p.mass;
        p.active = state == "active";
      }
      p.coord = unit_test::numbers(ss);
      r.points.push_back(p);
    }
  });
  return r;
}

constexpr const char* kNames =
    "VAR ATHE BARC BRUS CALA CHER COLO COPE GENE GIBR HAMB HOOK LISB LYON MADR MARS\n"
    "    MILA MUNI PARI ROME STOC VIEN;\n";

// The axes whose reference eigenvalue is not the null one that the centring leaves.
std::vector<int> proper_axes(const std::vector<double>& eig, int nf) {
  double total = 0;
  for (double v : eig) total += std::abs(v);
  std::vector<int> out;
  for (int k = 0; k < nf; ++k)
    if (std::abs(eig[static_cast<size_t>(k)]) > 1e-12 * total) out.push_back(k);
  return out;
}

// Coordinates axis by axis up to the axis's sign, within 1e-4 of its largest coordinate.
void expect_coordinates(const std::vector<FactRecord>& got, const Reference& ref,
                        const std::vector<int>& axes) {
  ASSERT_EQ(got.size(), ref.points.size());
  for (int k : axes) {
    const size_t a = static_cast<size_t>(k);
    double scale = 0;
    for (const auto& p : ref.points) scale = std::max(scale, std::abs(p.coord[a]));
    const double sign = got[0].F[a] * ref.points[0].coord[a] < 0 ? -1.0 : 1.0;
    for (size_t i = 0; i < got.size(); ++i)
      EXPECT_NEAR(got[i].F[a], sign * ref.points[i].coord[a], 1e-4 * scale)
          << ref.points[i].id << " factor " << k + 1;
  }
}

// |eigenvalue| of each axis: the mass-weighted mean square of the active coordinates.
double axis_inertia(const std::vector<FactRecord>& active, int k) {
  double P = 0, s = 0;
  for (const auto& r : active) {
    P += r.POID;
    s += r.POID * std::pow(r.F[static_cast<size_t>(k)], 2);
  }
  return s / P;
}

// The lines of the listing block that starts after the line beginning with title, up to the
// next page eject.
std::vector<std::string> block(const std::vector<std::string>& listing, const std::string& title) {
  std::vector<std::string> out;
  bool in = false;
  for (const auto& l : listing) {
    if (!in) {
      in = l.rfind("\f" + title, 0) == 0;
      continue;
    }
    if (!l.empty() && l[0] == '\f') break;
    out.push_back(l);
  }
  return out;
}

TEST(AnadisReference, UnitMassesAgreeWithClassicalScaling) {
  const Reference ref = load("eurodist_unit.ref", false);
  const int ni = 21, nf = 21;
  ProtocolRun run;
  run.programs = {{"ANADIS", ANADIS}};
  run.write("eurodist.dat", slurp(anadis_fixture("eurodist.dat")));
  // IPOND 0: the masses of record 2 are not read, every mass is 1. Every axis is kept, so
  // the rebuilt squared distances are the given ones.
  ASSERT_EQ(run.run(std::string("$RUN ANADIS\n$PRT=unit.lis\n$F11=eurodist.dat\n$F21=unit.fac\n"
                                "$PAR=.\nTITRE Distances routieres;\n"
                                "PARAM NI=21 NF=21 ICAR=1 STFI=1;\n"
                                "OPTIONS IOUT=1 IMPVP=-1 IRE=1;\n") +
                    kNames + "$END\n"),
            0)
      << run.console();
  const auto listing = run.lines("unit.lis");
  ASSERT_TRUE(has_line(listing, " FIN NORMALE DU PROGRAMME ANADIS")) << run.read("unit.lis");

  const auto points = run.fact("unit.fac", nf);
  ASSERT_EQ(points.size(), static_cast<size_t>(ni));
  for (const auto& p : points) EXPECT_EQ(p.POID, 1.0);
  const auto axes = proper_axes(ref.eig, nf);
  ASSERT_EQ(axes.size(), 20u);
  // cmdscale's eigenvalues are those of the centred matrix before the division by the total
  // mass P = 21; the axes of negative eigenvalues have real coordinates from |lambda|.
  for (int k : axes) {
    const double want = std::abs(ref.eig[static_cast<size_t>(k)]) / ni;
    EXPECT_NEAR(axis_inertia(points, k), want, 1e-5 * want) << "eigenvalue " << k + 1;
  }
  expect_coordinates(points, ref, axes);

  // The axes of negative eigenvalues count negatively in the rebuilt squared distances.
  const auto given = block(listing, "TABLEAU DES CARRES DES DISTANCES");
  const auto rebuilt = block(listing, "TABLEAU DES DISTANCES RECONSTITUEES");
  ASSERT_GT(given.size(), 20u);
  // The rebuilt table's title is followed by two empty lines, the given one's by one.
  ASSERT_GT(rebuilt.size(), given.size());
  EXPECT_EQ(std::vector<std::string>(rebuilt.begin() + 1,
                                     rebuilt.begin() + 1 + static_cast<long>(given.size())),
            given);
}

TEST(AnadisReference, UnequalMassesAndSupplementaryPointsAgreeWithNumpy) {
  const Reference ref = load("eurodist_masses.ref", true);
  const int nf = 12;
  ProtocolRun run;
  run.programs = {{"ANADIS", ANADIS}};
  run.write("eurodist.dat", slurp(anadis_fixture("eurodist.dat")));
  ASSERT_EQ(run.run(std::string("$RUN ANADIS\n$PRT=masses.lis\n$F11=eurodist.dat\n"
                                "$F21=act.fac\n$F22=sup.fac\n$PAR=.\n"
                                "TITRE Distances routieres et masses;\n"
                                "PARAM NI=21 NI2=3 NF=12 IPOND=1 ICAR=1 STFI=3;\n"
                                "OPTIONS IMPVP=-1;\n"
                                "ORGAN 1 1 1 1 0 1 1 1 1 1 1 0 1 1 1 1 1 1 1 0 1;\n") +
                    kNames + "$END\n"),
            0)
      << run.console();
  ASSERT_TRUE(has_line(run.lines("masses.lis"), " FIN NORMALE DU PROGRAMME ANADIS"))
      << run.read("masses.lis");

  auto points = run.fact("act.fac", nf);
  ASSERT_EQ(points.size(), 18u);
  const std::vector<FactRecord> active = points;
  const auto sup = run.fact("sup.fac", nf);
  points.insert(points.end(), sup.begin(), sup.end());
  ASSERT_EQ(points.size(), ref.points.size());
  // The supplementary points come last in their order, with their names and masses.
  for (size_t i = 0; i < points.size(); ++i) {
    EXPECT_EQ(points[i].id, ref.points[i].id);
    EXPECT_EQ(points[i].POID, ref.points[i].mass) << points[i].id;
    EXPECT_NEAR(points[i].INER, ref.points[i].iner, 1e-5 * ref.points[i].iner) << points[i].id;
  }
  const auto axes = proper_axes(ref.eig, nf);
  ASSERT_EQ(axes.size(), 11u);
  for (int k : axes) {
    const double want = std::abs(ref.eig[static_cast<size_t>(k)]);
    EXPECT_NEAR(axis_inertia(active, k), want, 1e-5 * want) << "eigenvalue " << k + 1;
  }
  expect_coordinates(points, ref, axes);
}

}  // namespace
