/*
 * Compares the levels of a classification tree with those of trees built from shuffled data.
 * run_classification works through the callbacks set in SIMCAH: classify saves the cloud's rows to
 * a scratch file and builds the observed tree, then after appends its levels and starts SIMNIV.
 * For each simulation SIMNIV rereads the rows, permutes the coordinates within each element,
 * classifies again and prints the tree; two summary tables follow. The callbacks share one
 * Simulation, and the order of the file's records must match the order in which SIMNIV reads them.
 * GENALE supplies the random draws from a state kept in RunState.
 */
#include "analyses/classification/simcah.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <numeric>
#include <vector>

#include "analyses/classification/cah2co.h"
#include "analyses/classification/frame.h"
#include "listing/listing_util.h"
#include "runtime/format.h"
#include "state/program.h"
#include "state/run_state.h"
#include "cards/labels_classification.h"

namespace classification {

namespace {

using listing::at;

// Limit that SIMCAH's defaults put on NSIM. The summary headings give a simulation's number two
// columns, enough for 10.
constexpr int MAX_SIMULATIONS = 10;

using listing::truncated;

// Filled in two steps: classify sets the sizes, then after sets HASARD and SUMLEV, all before
// SIMNIV reads them.
struct Simulation {
  int NI = 0, NJ = 0, NPLACE = 0, NSIM = 0, HASARD = 0;
  int row_file = 0;
  double SUMLEV = 0.0;  // sum of the observed levels
};

// The rows of the cloud as the simulations start from them: one record per element, its
// weight and its coordinates.
void write_rows(Frame& f, int unit, const Cloud& c) {
  program::ScratchFile file(f.rs, unit);
  const size_t nj = at(c.NJ);
  for (int i = 0; i < c.NI; ++i) {
    const double w[1] = {c.W[at(i)]};
    // Coordinates lie by rows in X, so element i starts at i * nj. SIMNIV reads back records of
    // this same shape, one weight and NJ values.
    program::check_io(f.rs, file,
                      file.write("LIGN", w, std::span<const double>(c.X.data() + at(i) * nj, nj)));
  }
}

// The duzeriram of the level indices of one simulated tree.
void simulation_duzeriram(const Frame& f, const Hierarchy& t, double sum) {
  const bool narrow = f.rs.unites.LARGIM == 80;
  const int W = narrow ? 40 : 50;
  const std::string dashes = program::rule(' ', narrow ? 78 : 128);
  f.line("");
  f.line(dashes);
  f.line(" !  J  ! I(J) ! A(J)! B(J)! T(J)!     DUZERIRAMME DES INDICES DE NIVEAU");
  f.line(dashes);
  const int NI = t.NI, N2 = t.N2();
  // The last node is the top of the tree, and its level sets the scale of the bars. With NI = 5
  // the nodes listed run from 9 down to 6.
  const double top = t.LEVEL[at(N2)];
  double total = 0.0;
  for (int J = N2; J >= NI + 1; --J) {
    const double L = t.LEVEL[at(J)];
    total += L;
    // A top level of 0 leaves no scale for the bars: one star each. A level equal to the top
    // one gets the full bar, whatever W * L / top rounds to.
    const long long stars = top <= 0.0 ? 1
                            : L >= top ? W
                                       : std::clamp<long long>(truncated(W * L / top), 1, W);
    std::string l = " !";
    put_i(l, J, 5);
    l += '!';
    // Levels are printed in thousandths, rounded by adding 0.5 before the cut: 0.0127 gives 13.
    put_i(l, truncated(1000.0 * L + 0.5), 6);
    l += '!';
    put_i(l, t.A[at(J)], 5);
    l += '!';
    put_i(l, t.B[at(J)], 5);
    l += '!';
    // The level's share of the sum, in thousandths, is cut without rounding: 12.7 is printed as
    // 12.
    put_i(l, truncated(ratio_or_zero(1000.0 * L, sum)), 5);
    l += '!';
    l.append(at(static_cast<int>(stars)), '*');
    // Only a full bar on wide paper reaches 50 stars; narrow bars stop at 40.
    if (stars == 50) l += '!';
    f.line(l);
  }
  f.line("");
  f.line(" INERTIE TOTALE =" + rt::write_text(rt::Format::parse("(E15.8)"), {total}));
}

// One summary table in blocks of simulations: the observed value, the largest simulated one
// and each simulation's, node by node from the top.
void summary(const Frame& f, std::string_view title, std::string_view observed_head,
             std::string_view max_head, std::string_view sim_word, int NI, int NSIM,
             const std::function<long long(int J)>& observed,
             const std::function<long long(int s, int J)>& simulated) {
  const int N2 = 2 * NI - 1;
  // NSIM = 7 on narrow paper gives one table for simulations 1 to 5 and another for 6 and 7, each
  // repeating the observed and largest values.
  const int per_block = f.rs.unites.LARGIM == 80 ? 5 : 10;
  auto field = [](std::string& l, long long v) {
    put_i(l, v, 6);
    l += "  !";
  };
  for (int first = 0; first < NSIM; first += per_block) {
    const int last = std::min(NSIM, first + per_block);
    f.line("");
    f.line(title);
    f.line("");
    std::string h = " !  J  !";
    h += observed_head;
    h += '!';
    h += max_head;
    h += '!';
    for (int s = first; s < last; ++s) {
      h += "  ";
      h += sim_word;
      put_i(h, s + 1, 2);
      h += "  !";
    }
    f.line(h);
    f.line(program::rule(' ', at(24 + 9 * (last - first))));
    for (int J = N2; J >= NI + 1; --J) {
      std::string l = " !";
      put_i(l, J, 5);
      l += '!';
      field(l, observed(J));
      // The largest value is taken over all NSIM simulations, not just the block's, so it is the
      // same in each block. Simulation 0 exists here because the outer loop runs only when NSIM is
      // at least 1.
      long long most = simulated(0, J);
      for (int s = 1; s < NSIM; ++s) most = std::max(most, simulated(s, J));
      field(l, most);
      for (int s = first; s < last; ++s) field(l, simulated(s, J));
      f.line(l);
    }
  }
}

// SIMNIV: the simulations, their duzerirams and the two summary tables. The observed tree's
// levels are read back from the last record of the row file.
void SIMNIV(Frame& f, const Simulation& sim, Hierarchy& observed) {
  const int NI = sim.NI, NJ = sim.NJ, N2 = 2 * NI - 1, NSIM = sim.NSIM;
  // HASARD chooses where in the generator's sequence the simulations begin.
  skip_draws(f.rs, sim.HASARD);
  // Each simulation has N2 + 1 places, so node J keeps its own number as its index.
  std::vector<double> levels(at(NSIM) * at(N2 + 1), 0.0), sums(at(NSIM), 0.0);
  Cloud c;
  c.NI = NI;
  c.NJ = NJ;
  c.X.assign(at(NI) * at(NJ), 0.0);
  c.W.assign(at(NI), 0.0);
  std::vector<double> values(at(NJ));
  std::vector<int> perm(at(NJ));
  Hierarchy t;
  program::ScratchFile rows(f.rs, sim.row_file);
  std::string ident;
  for (int s = 0; s < NSIM; ++s) {
    // Each simulation shuffles the saved rows, not the result of the one before.
    program::check_io(f.rs, rows, rows.rewind());
    std::string l(1, f.rs.unites.CSAUT);
    l += "SIMULATION";
    put_i(l, s + 1, 3);
    f.line(l);
    f.line("");
    for (int i = 0; i < NI; ++i) {
      double w[1] = {0.0};
      program::check_io(f.rs, rows, rows.read(ident, w, values));
      c.W[at(i)] = w[0];
      // Shuffles one element's coordinates: for r from NJ down to 2, place r is swapped with a
      // random place from 1 to r. The element keeps its weight and its set of values, but they
      // change columns. This takes NJ - 1 draws per element, so changing the loop would change the
      // simulations that follow for a given HASARD.
      std::iota(perm.begin(), perm.end(), 0);
      for (int r = NJ; r >= 2; --r) {
        const float u = GENALE(f.rs);
        // As the draw is a four-byte real, so is the product.
        int j = static_cast<int>(static_cast<float>(r) * u + 1.0f);
        // The float u can round up to exactly 1, which gives r + 1: with r = 4, j would be 5 and
        // fall outside the places still to be shuffled.
        if (j > r) j = r;
        std::swap(perm[at(j - 1)], perm[at(r - 1)]);
      }
      for (int k = 0; k < NJ; ++k) c.row(i)[k] = values[at(perm[at(k)])];
    }
    // The centre and the tree are cleared so that nothing from the previous simulation enters this
    // one.
    c.G.assign(at(NJ), 0.0);
    t.reset(NI);
    // An error of the classification ends the simulations, without summary tables.
    if (!VOIRED(f, c, sim.NPLACE, t, sums[at(s)], f.row_scratch, f.factor_scratch)) return;
    std::copy(t.LEVEL.begin(), t.LEVEL.end(), levels.begin() + at(s) * at(N2 + 1));
    simulation_duzeriram(f, t, sums[at(s)]);
  }
  // The row file now stands at the record of the observed levels.
  std::vector<double> observed_levels(at(N2 - NI));
  // Holds NI - 1 levels, for nodes NI + 1 to N2. The read is right only after a pass that has read
  // exactly NI rows since the last rewind.
  program::check_io(f.rs, rows, rows.read(ident, observed_levels));
  std::copy(observed_levels.begin(), observed_levels.end(), observed.LEVEL.begin() + NI + 1);
  f.page_eject();
  auto level = [&](int s, int J) { return levels[at(s) * at(N2 + 1) + at(J)]; };
  summary(
      f, " TABLEAU RESUME DES INDICES DE NIVEAU DE LA HIERARCHIE", "  I(J)  ", " MAX IS ", "IS", NI,
      NSIM, [&](int J) { return truncated(1000.0 * observed.LEVEL[at(J)] + 0.5); },
      [&](int s, int J) { return truncated(1000.0 * level(s, J) + 0.5); });
  for (int k = 0; k < 4; ++k) f.line("");
  summary(
      f, " TABLEAU RESUME DES TAUX", "  T(J)  ", " MAX TS ", "TS", NI, NSIM,
      [&](int J) {
        // Each tree is measured against its own sum of levels: SUMLEV for the observed one,
        // sums[s] for simulation s.
        return truncated(ratio_or_zero(1000.0 * observed.LEVEL[at(J)], sim.SUMLEV) + 0.5);
      },
      [&](int s, int J) {
        return truncated(ratio_or_zero(1000.0 * level(s, J), sums[at(s)]) + 0.5);
      });
}

}  // namespace

// Multiplies the state by a constant modulo 2^36 and returns the new state divided by 2^36. State
// and constant are held as three base-4096 digits, S[0] and M1 the highest, so the product is
// formed digit by digit with carries. From the state 0, 0, 1 the digits become 3823, 4006, 2903
// and the value is about 0.9336. A state of all zeros would stay at zero.
float GENALE(RunState& rs) {
  constexpr int B = 4096, M1 = 3823, M2 = 4006, M3 = 2903;
  auto& S = rs.simulation_draws.S;
  const int p0 = M3 * S[2];
  const int c0 = p0 / B;
  const int p1 = M2 * S[2] + M3 * S[1] + c0;
  const int c1 = p1 / B;
  const int p2 = M1 * S[2] + M2 * S[1] + M3 * S[0] + c1;
  // The remainder drops whatever exceeds 2^36. The digits are replaced only now because p0, p1 and
  // p2 all need the old ones.
  S[0] = p2 % B;
  S[1] = p1 % B;
  S[2] = p0 % B;
  const long double high =
      static_cast<long double>(S[1]) / (1 << 24) + static_cast<long double>(S[0]) / (1 << 12);
  return static_cast<float>(high + static_cast<long double>(S[2]) / 68719476736.0L);
}

// Leaves the state as count calls of GENALE would. A count of 0 or less changes nothing.
void skip_draws(RunState& rs, long long count) {
  // Each draw multiplies the state by A modulo 2^36, so count draws multiply it by A^count:
  // squared and multiplied by the bits of count, as many steps as count has bits.
  constexpr std::uint64_t MASK = (std::uint64_t{1} << 36) - 1;
  constexpr std::uint64_t A = (std::uint64_t{3823} << 24) | (std::uint64_t{4006} << 12) | 2903;
  // A product of two 36-bit numbers can take 72 bits; the mask keeps the low 36, which is the
  // reduction modulo 2^36.
  auto times = [](std::uint64_t x, std::uint64_t y) {
    return static_cast<std::uint64_t>(static_cast<unsigned __int128>(x) * y) & MASK;
  };
  std::uint64_t factor = 1, power = A;
  // For count = 5, binary 101, factor takes in A and then A^4, power having been squared twice in
  // between.
  for (; count > 0; count >>= 1) {
    if (count & 1) factor = times(factor, power);
    power = times(power, power);
  }
  auto& S = rs.simulation_draws.S;
  std::uint64_t x = (static_cast<std::uint64_t>(S[0]) << 24) |
                    (static_cast<std::uint64_t>(S[1]) << 12) | static_cast<std::uint64_t>(S[2]);
  x = times(x, factor);
  // x is below 2^36 after the mask, so the top digit is already under 4096.
  S[0] = static_cast<int>(x >> 24);
  S[1] = static_cast<int>((x >> 12) & 4095);
  S[2] = static_cast<int>(x & 4095);
}

}  // namespace classification

namespace {

using cards::labels::simcah::OPTIONS_LABEL;
using cards::labels::simcah::PARAM_LABEL;
constexpr cards::Programs PROGRAM = "SIMCAH";

}  // namespace

void SIMCAH(RunState& rs, int& MEMOIR, int& status) {
  using namespace classification;
  // The callbacks hold references to sim and third_scratch points into it, so it must live until
  // run_classification returns.
  Simulation sim;
  CahProgram prog(TreeOption::NotZero, CahOptionsCard(PROGRAM, OPTIONS_LABEL));
  prog.code = PROGRAM.code();
  prog.banner = {" SIMULATIONS DE CLASSIFICATIONS POUR L'ETUDE DE L'INDICE DE NIVEAU (SIMCAH)"};
  prog.param = classification::CahParamCard(PROGRAM, PARAM_LABEL);
  prog.scratch = true;
  prog.third_scratch = &sim.row_file;
  prog.liste_code = PROGRAM.code();
  prog.defaults = [](Frame& f, CahParams& p) {
    int& NPLACE = p.value(PARAM_LABEL.place("NPLACE"));
    int& NSIM = p.value(PARAM_LABEL.place("NSIM"));
    // A binary table or an unknown input would leave the table unread.
    if (p.LECIJ < 0 || p.LECIJ > 2) {
      invalid_value(f, "LECIJ", p.LECIJ);
      return false;
    }
    if (!place_default(f, NPLACE, p.NI)) return false;
    // NSIM = 0 is accepted and leaves only the observed classification.
    NSIM = std::clamp(NSIM, 0, MAX_SIMULATIONS);
    return true;
  };
  prog.need = [](const CahParams& p) {
    // The 2LL makes the product 64-bit, so a large NI does not overflow int.
    const Words NI = p.NI, NJ = p.NJ, N2 = Words(2LL * p.NI - 1),
                NPLACE = p.value(PARAM_LABEL.place("NPLACE"));
    const Words M3 = max(NJ, max(N2, NPLACE)), M2 = max(N2, NPLACE);
    return NI * NJ + Words(4) * NI + Words(4) * N2 + Words(2) * M3 + M2 + Words(3) * NJ +
           Words(p.value(PARAM_LABEL.place("NSIM"))) * N2;
  };
  prog.classify = [&sim](Frame& f, const CahParams& p, Cloud& c, Hierarchy& t, double& SUMLEV) {
    // Written before VOIRED runs, so the simulations start from the coordinates it was given.
    write_rows(f, sim.row_file, c);
    sim.NI = c.NI;
    sim.NJ = c.NJ;
    sim.NPLACE = p.value(PARAM_LABEL.place("NPLACE"));
    sim.NSIM = p.value(PARAM_LABEL.place("NSIM"));
    f.page_eject();
    return VOIRED(f, c, sim.NPLACE, t, SUMLEV, f.row_scratch, f.factor_scratch) ? Next::Go
                                                                                : Next::Error;
  };
  prog.after = [&sim](Frame& f, const CahParams&, const CahOptions& o, Hierarchy& t,
                      double SUMLEV) {
    const int NI = t.NI, N2 = t.N2();
    program::ScratchFile rows(f.rs, sim.row_file);
    // This record has to follow the NI element records, where SIMNIV expects it after the last
    // row.
    program::check_io(
        f.rs, rows,
        rows.write("NIVE", std::span<const double>(t.LEVEL.data() + NI + 1, at(N2 - NI))));
    const int HASARD = o.value(OPTIONS_LABEL.place("HASARD"));
    // A HASARD of 0 counts as 1, so one draw is skipped in that case too.
    sim.HASARD = HASARD == 0 ? 1 : HASARD;
    sim.SUMLEV = SUMLEV;
    // With no simulation the rows would not be read again, and the file would not stand at the
    // record of levels.
    if (sim.NSIM >= 1) SIMNIV(f, sim, t);
    return Next::Go;
  };
  run_classification(rs, MEMOIR, status, prog);
}
