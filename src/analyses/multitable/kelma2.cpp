/*
 * Runs a correspondence analysis of a table whose columns are split into sub-tables: pre-analyses
 * of the sub-tables and of the table of their row totals, then a global analysis of the rows on
 * the axes kept from the active ones. organise lays out positions and columns, LECSTB and ANASTB
 * read the cards, and the methods after them compute and print. Steps hand data on through five
 * sequential scratch files whose read position carries over from one method to the next, so the
 * order of calls in run matters. U, INRINI and INRAPP change content on the way, and most sums are
 * held multiplied by 2^POW2.
 */
#include "analyses/multitable/kelma2.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "cards/program_cards.h"
#include "cards/labels_multitable.h"
#include "program/frame.h"
#include "analyses/multitable/afmult.h"
#include "workfiles/short_file.h"
#include "listing/diagon.h"
#include "cards/reader_state.h"
#include "listing/listing_util.h"
#include "numeric/need.h"
#include "workfiles/fmtstd.h"
#include "listing/plotpt.h"
#include "numeric/products.h"
#include "workfiles/tables.h"
#include "numeric/variance.h"
#include "numeric/trivial_axis.h"
#include "opener/defuni.h"
#include "monitor/progstart.h"
#include "runtime/format.h"
#include "runtime/stop.h"
#include "state/program.h"
#include "state/run_state.h"

using namespace cards;
using namespace listing;
using namespace numeric;
using namespace workfiles;

namespace multitable {

namespace {
using listing::at;
}  // namespace

// Gives each sub-table a position: 0 is the table of row totals, then come the active ones, then
// the supplementary ones, card order kept within each kind. With NT=3, NT2=1, organ 1 0 1 and
// numeros 1 2 3 0 1, POS is 1 3 2 0, NCOL is 2 2 1 1, JCOL is 2 5 4 7 3 and TCOL is 0 6 1. A false
// return leaves s partly filled.
bool organise(int NJ, int NT, int NT2, std::span<const int> numeros, std::span<const int> organ,
              std::span<const int> facteurs, SubTables& s) {
  // The counters below are built with ++ and +=, so they have to start from a fresh object.
  s = SubTables{};
  s.NT = NT;
  s.NT2 = NT2;
  s.NJ = NJ;
  if (NT < 1 || NT2 < 0 || NT2 >= NT || NJ < 1) return false;
  const int NT1 = NT + 1, NTA1 = s.NTA1();
  s.NTA = NT - NT2;
  s.POS.assign(at(NT1), 0);
  for (int t = 0; t < NT; ++t) s.POS[at(t)] = t + 1;
  // Index NT stands for the table of totals: the last number of the FACTEURS list thus lands at
  // position 0.
  s.POS[at(NT)] = 0;
  if (NT2 > 0) {
    // active runs from 1 to NTA1 - 1 and supplementary from NTA1 to NT. The range tests and the
    // one after the loop turn a number of zeros other than NT2 into a false return before POS can
    // go out of range.
    int active = 1, supplementary = NTA1;
    for (int t = 0; t < NT; ++t) {
      if (organ[at(t)] != 0) {
        if (active >= NTA1) return false;
        s.POS[at(t)] = active++;
      } else {
        if (supplementary >= NT1) return false;
        s.POS[at(t)] = supplementary++;
      }
    }
    if (supplementary != NT1) return false;
  }
  s.NCOL.assign(at(NT1), 0);
  // JCOL serves twice: first it holds the variable's position, -1 outside the sub-tables, and in
  // the last loop it becomes the variable's column in the extended row.
  s.JCOL.assign(at(NJ), -1);
  int unassigned = 0;
  for (int j = 0; j < NJ; ++j) {
    const int t = numeros[at(j)];
    // A number of 0 or less puts the variable outside the sub-tables, as a supplementary column;
    // one above NT would read past the end of POS.
    if (t > NT) return false;
    if (t > 0) {
      const int p = s.POS[at(t - 1)];
      ++s.NCOL[at(p)];
      s.JCOL[at(j)] = p;
      if (p >= NTA1) ++s.NJS;
    } else {
      ++unassigned;
    }
  }
  // Supplementary columns are the variables of no sub-table and one column of totals for each
  // supplementary sub-table.
  s.NCS = unassigned + NT2;
  // The table of totals has one column per active sub-table.
  s.NCOL[0] = s.NTA;
  // A sub-table without variables would be a pre-analysis of no column.
  for (int k = 1; k < NT1; ++k)
    if (s.NCOL[at(k)] == 0) return false;
  s.NFAC.assign(at(NT1), 0);
  for (int t = 0; t < NT1; ++t) {
    if (facteurs[at(t)] < 0) return false;
    s.NFAC[at(s.POS[at(t)])] = facteurs[at(t)];
  }
  // For the table of totals 0 means as many factors as it can give; for a sub-table 0 stays 0 and
  // keeps none.
  if (s.NFAC[0] <= 0) s.NFAC[0] = s.NTA - 1;
  // One axis of n columns is trivial, so n - 1 factors is the most there can be: 5 asked of 4
  // columns become 3, and a sub-table of one column keeps 0.
  for (int k = 0; k < NT1; ++k) s.NFAC[at(k)] = std::min(s.NFAC[at(k)], s.NCOL[at(k)] - 1);
  // The same storage holds the packed triangle of cross-products first and the kept coordinates
  // afterwards, so it takes the larger size. With 4 columns and 3 factors that is 12 rather than
  // 10; with 4 columns and 1 factor it is 10 rather than 4.
  auto stok = [&](int k) {
    const long long n = s.NCOL[at(k)];
    return static_cast<int>(std::max<long long>(s.NFAC[at(k)] * n, n * (n + 1) / 2));
  };
  s.COFF.assign(at(NT1), 0);
  s.FOFF.assign(at(NT1), 0);
  s.SOFF.assign(at(NT1), 0);
  s.NSTOK.assign(at(NT1), 0);
  // Offsets are running sums of sizes, so NSTOK[k] has to be set in turn k, before turn k + 1
  // reads it. NFAC must already be capped here.
  for (int k = 0; k < NT1; ++k) {
    if (k > 0) {
      s.COFF[at(k)] = s.COFF[at(k - 1)] + s.NCOL[at(k - 1)];
      s.FOFF[at(k)] = s.FOFF[at(k - 1)] + s.NFAC[at(k - 1)];
      s.SOFF[at(k)] = s.SOFF[at(k - 1)] + s.NSTOK[at(k - 1)];
    }
    s.NSTOK[at(k)] = stok(k);
    s.NCT += s.NCOL[at(k)];
    s.NFT += s.NFAC[at(k)];
    s.NSTO += s.NSTOK[at(k)];
    s.NF2 += s.NFAC[at(k)] * s.NFAC[at(k)];
    s.NCMAX = std::max(s.NCMAX, s.NCOL[at(k)]);
    s.NFMAX = std::max(s.NFMAX, s.NFAC[at(k)]);
    // NFA counts the factors of the table of totals too, while NJA leaves out that table's columns
    // and counts variables alone.
    if (k < NTA1) s.NFA += s.NFAC[at(k)];
    if (k >= 1 && k < NTA1) s.NJA += s.NCOL[at(k)];
  }
  s.NFS = s.NFT - s.NFA;
  std::vector<int> placed(at(NT1), 0);
  // An extended row holds the totals of the active sub-tables, the variables by position, the
  // totals of the supplementary sub-tables from column NCT, then the variables of no sub-table. It
  // has NT + NJ columns, so counter ends at that number.
  int counter = s.NCT + NT2;
  for (int j = 0; j < NJ; ++j) {
    const int p = s.JCOL[at(j)];
    s.JCOL[at(j)] = p > 0 ? s.COFF[at(p)] + placed[at(p)]++ : counter++;
  }
  s.TCOL.assign(at(NT), 0);
  // Active totals are numbered from 0 in the same order as the positions, so the column is the
  // position less 1; pre_analyses counts on this when it fills EXT[k - 1].
  int active = 0, supplementary = 0;
  for (int t = 0; t < NT; ++t)
    s.TCOL[at(t)] = s.POS[at(t)] >= NTA1 ? s.NCT + supplementary++ : active++;
  return true;
}

// One character for a factor's number: 9 gives '9', 10 gives 'A', 35 gives 'Z', and a number out
// of range gives an asterisk.
char factor_char(int t) {
  if (t >= 1 && t <= 9) return static_cast<char>('0' + t);
  if (t >= 10 && t <= 35) return static_cast<char>('A' + t - 10);
  return '*';
}

// Unlike factor_char, 10 gives '0' here, so the letters start one later: 11 gives 'A' and 36 gives
// 'Z'.
char identifier_char(int n) {
  if (n >= 1 && n <= 9) return static_cast<char>('0' + n);
  if (n == 10) return '0';
  if (n >= 11 && n <= 36) return static_cast<char>('A' + n - 11);
  return '*';
}

}  // namespace multitable

namespace {

using multitable::at;
using program::Frame;
using program::half_up;
using program::Next;
using program::nint;
using program::put_a;
using program::put_i;
using program::ScratchFile;

constexpr cards::Programs PROGRAM = "KELMA2";
constexpr int PROGRAM_CODE = PROGRAM.code();
using cards::labels::kelma2::OPTIONS_LABEL;
using cards::labels::kelma2::PARAM_LABEL;
constexpr std::string_view NUMEROS_LABEL =
    "NUMEROS (DES SOUS-TABLEAUX ASSOCIES AUX NJ VARIABLES) :";
constexpr std::string_view ORGAN_LABEL =
    "ORGAN (ORGANISATION DES NT TABLEAUX, 1=ACTIF, 0=SUPPLEMENTAIRE) :";
constexpr std::string_view FACTEURS_LABEL =
    "FACTEURS (NOMBRE DE FACTEURS A EXTRAIRE DANS LES NT+1 PRE-ANALYSES) :";
constexpr std::string_view GRAPHE_LABEL =
    "GRAPHE (NGR DEMANDES DE GRAPHIQUES) : X,Y,GI,GJ,NCHAR,OPT,NPAGE,CADRE";
constexpr std::string_view TABLEAUX_LABEL = "TABLEAUX (NOMS DES NT SOUS-TABLEAUX) :";
constexpr std::string_view LISTE_LABEL = "LISTE (LECTURE DU TABLEAU DES DONNEES - A,F) :";
constexpr std::string_view CARDS_ERROR = " ERREUR DS LES CARTES PARAMETRES";

using multitable::put_f;

// A ratio in thousandths, 0 when the reference is not positive.
long long per_mille(double num, double den) { return den > 0 ? half_up(1000.0 * num / den) : 0; }
// A coordinate in thousandths, halves away from zero.
long long coord(double v) { return nint(1000.0 * v); }

// State of one run. The card fields are set first, but not for good: pre_analyses cuts NI and NI1
// to the rows found, and global_analysis cuts NF to the number of axes there are.
struct Kelma2 {
  explicit Kelma2(RunState& rs) : f(rs, PROGRAM_CODE) {}

  Frame f;
  // SOFF and NSTOK describe the storage of triangles and coordinates until the second pass of
  // pre_analyses ends; from then on they describe the square factor blocks kept in BLK.
  multitable::SubTables s;
  // Cards.
  int NI = 0, NI2 = 0, NJ = 0, NT = 0, NT2 = 0, NF = 0, LECIJ = 0, STFI = 0, STFJ = 0;
  int IGCOS = 0, NGR = 0, IMPFI = 0;
  int NI1 = 0, NT1 = 0, NTA1 = 0, NTJ = 0;
  int IUFI = 0, IUFJ = 0;
  std::array<std::array<int, 10>, 8> GRREQ{};
  // Largest need estimated for the run, or the end of the stretch that check_end found too long.
  Words NEED = 0;
  Words BASE = 0;
  // Tables of the analysis (positions and extended columns from 0).
  std::vector<double> TOTP, VP, RVP, W, MARG, CHI, U, BLK;
  // PNAME goes by position and CNAME by extended column; names are padded or cut to four
  // characters when the cards are read.
  std::vector<std::string> PNAME, CNAME;
  // Initial and approximated inertia. Both are held multiplied by the grand total until FAJSTB
  // divides them by it; SUJSTB and SUISTB multiply INRINI back.
  double INRINI = 0, INRAPP = 0;
  // Order of U. That table holds the inertia matrix at the end of pre_analyses, its eigenvectors
  // after global_analysis, and cosines once COSSTB has run.
  int NFA = 0;
  // A table of values far from 1 (x1e-200, x1e+250, subnormal counts) is worked on multiplied
  // by 2^POW2, which brings its largest value near 1, so that its products and the initial
  // inertia, formed in units squared, neither under- nor overflow. POW2 is even, so that the
  // square roots of the margins scale exactly too: the results are those of the table in
  // ordinary units. The row scratch file keeps the table's own units; totals, margins and
  // inertias are scaled; the factor files get them back in the table's units.
  int POW2 = 0;
  bool scale_set = false;  // POW2 was chosen from a row with a positive value
  // Sums of the rows for the supplementary columns.
  std::vector<double> FCS, FFS, VFS;
  // t1 holds the extended rows, t2 the rows' pre-analysis coordinates with their inertias and
  // total, t3 the columns' pre-analysis coordinates by position, t4 the global row factors and t5
  // the global column factors. In t5 the order is active variables, active centres, supplementary
  // variables, supplementary centres, variables of no sub-table; STOSTB and GRASTB read it by
  // these counts.
  std::optional<ScratchFile> t1, t2, t3, t4, t5;

  Next run(int& MEMOIR, int& status);
  Next check_params();
  Next LECSTB();
  Next read_graphs(int& MEMOIR);
  Next check_end(Words end, int& MEMOIR);
  Next ANASTB();
  void organisation_listing();
  Next pre_analyses();
  void second_pass();
  Next global_analysis();
  void FAISTB();
  void FAJSTB();
  void COSSTB();
  void SUJSTB();
  void SUISTB();
  void STOSTB(int& status);
  void GRASTB();
  void factor_header(int nfp);
  void supplementary_header(int nfp);
  void supplementary_line(const std::string& name, long long FR, long long IN, long long QLT,
                          const double* g, const std::vector<double>& C, double cor_den);
  // Factors that fit on one listing line: 20 characters of row heading and 15 per factor make 65
  // for 3 factors and 125 for 7. Factors beyond these are still computed and filed.
  int shown() const { return std::min(NF, f.rs.unites.LARGIM == 80 ? 3 : 7); }
  // A row's sums and extended values as the row scratch file holds them, in the scaled units.
  void scale_record(std::vector<double>& SUBT, std::vector<double>& EXT) const {
    if (POW2 == 0) return;
    for (double& v : SUBT) v = std::ldexp(v, POW2);
    for (double& v : EXT) v = std::ldexp(v, POW2);
  }
  // A total or an inertia of the scaled units in the table's own.
  double raw(double v) const { return POW2 == 0 ? v : std::ldexp(v, -POW2); }
  void io(const ScratchFile& file, int st) { program::check_io(f.rs, file, st); }
  // U as a column-major NFA x NFA table, indices from 0.
  double& u(int r, int c) { return U[at(r) + at(c) * at(NFA)]; }
};

// ---- Cards and the frame -------------------------------------------------------------------

Next Kelma2::check_params() {
  // Counts that no table can follow, said plainly rather than carved into nothing.
  if (NI < 1 || NI2 < 0 || NI2 >= NI || NJ < 1 || NT < 1 || NT2 < 0 || NT2 >= NT || NF < 1) {
    // At least one active row and one active sub-table must remain, which is why NI2 and NT2 have
    // to stay below NI and NT. The six numbers are printed together so that the wrong one can be
    // found.
    f.line(CARDS_ERROR);
    std::string l = " NI,NI2,NJ,NT,NT2,NF :";
    for (int x : {NI, NI2, NJ, NT, NT2, NF}) put_i(l, x, 8);
    f.line(l);
    return Next::Error;
  }
  // 0 is let through here because run turns it into 1.
  if (LECIJ < 0 || LECIJ > 3) {
    std::string l = " VALEUR DE LECIJ NON PREVUE (0, 1, 2 OU 3) :";
    put_i(l, LECIJ, 5);
    f.line(l);
    return Next::Error;
  }
  return Next::Go;
}

// Reads the cards in their fixed order, opens the units in between and then chains the steps.
// Return is given where status or MEMOIR already carries the outcome, Error where a card or the
// data cannot be used.
Next Kelma2::run(int& MEMOIR, int& status) {
  static constexpr std::string_view BANNER[] = {
      " Z E V A N  - 87 -", "", " ANALYSE DES CORRESPONDANCES PAR SOUS-TABLEAUX (KELMA2)", ""};
  if (program::start_program(f, BANNER, status) != Next::Go) return Next::Return;
  if (program::read_title(f) != Next::Go) return Next::Error;
  cards::Keywords<PARAM_LABEL> v;
  if (program::read_keywords<PROGRAM>(f, "16I5", cards::KELMA2_CARDS.ordinal("PARAM"), v) != 0)
    return Next::Error;
  NI = v.get<"NI">(), NI2 = v.get<"NI2">(), NJ = v.get<"NJ">(), NT = v.get<"NT">(),
  NT2 = v.get<"NT2">(), NF = v.get<"NF">();
  LECIJ = v.get<"LECIJ">(), STFI = v.get<"STFI">(), STFJ = v.get<"STFJ">();
  if (check_params() != Next::Go) return Next::Error;
  if (LECIJ == 0) LECIJ = 1;
  // With 2 the rows follow on the current input unit, so there is nothing to open; 1 opens the
  // data unit as LECT and 3 as LBIN.
  if (LECIJ == 2) {
    f.data_unit = f.rs.unites.IENTR;
  } else {
    DEFUNI(f.rs, LECIJ == 1 ? "LECT" : "LBIN", "OUVE", f.data_unit, 1, status);
    if (status != 0) return Next::Return;
  }
  if (STFI > 0) {
    DEFUNI(f.rs, "ECRI", "OUVE", IUFI, 1, status);
    if (status != 0) return Next::Return;
  }
  if (STFJ > 0) {
    DEFUNI(f.rs, "ECRI", "OUVE", IUFJ, 2, status);
    if (status != 0) return Next::Return;
  }
  cards::Keywords<OPTIONS_LABEL> o;
  if (program::read_keywords<PROGRAM>(f, "16I5", cards::KELMA2_CARDS.ordinal("OPTIONS"), o) != 0)
    return Next::Error;
  IGCOS = o.get<"IGCOS">(), NGR = o.get<"NGR">(), IMPFI = o.get<"IMPFI">();
  if (NGR < 0) {
    std::string l = " LE NOMBRE DE GRAPHIQUES NGR NE PEUT ETRE NEGATIF :";
    put_i(l, NGR, 5);
    f.line(l);
    return Next::Error;
  }
  // The three extra scratch units take numbers 3 to 5, as 1 and 2 go to the factor files of the
  // rows and of the columns.
  int units[3] = {};
  for (int k = 0; k < 3; ++k) {
    DEFUNI(f.rs, "TRAV", "OUVE", units[k], k + 3, status);
    if (status != 0) return Next::Return;
  }
  t1.emplace(f.rs, f.row_scratch);
  t2.emplace(f.rs, f.factor_scratch);
  t3.emplace(f.rs, units[0]);
  t4.emplace(f.rs, units[1]);
  t5.emplace(f.rs, units[2]);
  NI1 = NI - NI2;
  // This first stretch depends on NT and NJ alone, so it can be tested before the lists of
  // sub-tables are read. When MEMOIR is too small even for that, it leaves with the size of the
  // stretch.
  const Words stretch_a = Words(8) * (Words(NT) + 1) + NT + NJ;
  if (fit(stretch_a, MEMOIR) != Fit::Within) {
    if (fit(stretch_a, MEMOIR) == Fit::Beyond) return program::check_memory(f, stretch_a, MEMOIR);
    f.line("");
    f.line(" LE PROGRAMME NE PEUT TESTER LE PARAMETRE MEMOIR QU'AVEC UNE");
    std::string l = " PLACE MEMOIRE AU MOINS EGALE A ";
    put_i(l, stretch_a.count(), 10);
    f.line(l);
    MEMOIR = stretch_a.words();
    return Next::Return;
  }
  NT1 = NT + 1;
  NTA1 = NT1 - NT2;
  NTJ = NT + NJ;
  return program::guarded(f, [&] {
    Next n = LECSTB();
    if (n != Next::Go) return n;
    // Need of the whole run.
    const long long NFS1 = std::max(s.NFS, 1);
    const Words nf(NF), nfa(s.NFA), ncm(s.NCMAX);
    BASE = Words(8) * NT1 + NTA1 + Words(4) * NTJ + s.NFA + s.NFT;
    const Words ANA = nfa * s.NFA + s.NSTO + s.NFT + NT1 + NTJ + ncm * s.NCMAX + s.NCMAX +
                      Words(3) * std::max(s.NFA, s.NCMAX);
    const Words S = s.NCS > 0 ? nf * (s.NFS + s.NCS) + s.NFS : Words(0);
    const Words R1 = NI2 > 0 ? Words(NT1) + NTJ + nf * 3 + nf * s.NJA : Words(0);
    const Words R2 = nfa * 4 + NTA1 + NF + 36;
    const Words R3 = nf * 4 + nf * s.NTA + s.NFMAX + NT;
    const Words R4 = Words(s.NFT) + NTJ + NT1 + nf * 5;
    // The output steps run one after the other and share the same space, so the longest of R1 to
    // R4 counts, not their sum. S is added apart because the sums for supplementary columns last
    // from FAISTB to SUJSTB.
    const Words OUT = nf * s.NFA + s.NF2 + S + max(max(R1, R2), max(R3, R4));
    NEED = BASE + max(ANA, OUT);
    (void)NFS1;
    if ((n = read_graphs(MEMOIR)) != Next::Go) return n;
    if ((n = check_end(BASE + ANA, MEMOIR)) != Next::Go) return n;
    if ((n = ANASTB()) != Next::Go) return n;
    // Stretch C, then D, E, F and G from the same start.
    const Words kept = BASE + nf * s.NFA + s.NF2;
    const Words nfl(NF);
    Words c_end = kept;
    Words d_start = kept;
    if (s.NCS > 0) {
      // The sums FCS, FFS and VFS stay in use until SUJSTB, so with supplementary columns the
      // later stretches start behind them.
      d_start = kept + nfl * s.NCS + nfl * NFS1 + NFS1;
      c_end = d_start + Words(NTJ) + s.NFT + NT1 + NF + nfl * 4;
    } else {
      c_end = kept + Words(s.NFT) + NF + nfl * 4;
    }
    if ((n = check_end(c_end, MEMOIR)) != Next::Go) return n;
    // Has to come before FAJSTB, which divides the two inertias by the grand total: the row
    // listing compares them with row inertias that are still multiplied by it.
    FAISTB();
    if ((n = check_end(d_start + NT + s.NFMAX + nfl * s.NTA + nfl * 4, MEMOIR)) != Next::Go)
      return n;
    // Reads the active records of t3 and leaves the file in front of the supplementary ones, where
    // SUJSTB goes on reading.
    FAJSTB();
    if ((n = check_end(d_start + NTA1 + s.NFA + Words(3) * (s.NFA + 12) + NF, MEMOIR)) != Next::Go)
      return n;
    // Comes after FAISTB and FAJSTB because it replaces the eigenvectors in U, which both of them
    // use, by cosines.
    COSSTB();
    if (s.NCS > 0) {
      const Words nt21(std::max(NT2, 1));
      if ((n = check_end(d_start + s.NCMAX + nt21 * 2 + nfl * 4, MEMOIR)) != Next::Go) return n;
      // Appends to t5 and so has to run before SUISTB, which rewinds that file to read it.
      SUJSTB();
    }
    if (NI2 != 0) {
      if ((n = check_end(d_start + NT1 + NTJ + NF + nfl * s.NJA + nfl * 2, MEMOIR)) != Next::Go)
        return n;
      SUISTB();
    }
    // A factor file that cannot be closed has had DEFUNI's report; the graphs still follow.
    if (IUFI + IUFJ > 0) STOSTB(status);
    if (NGR != 0) {
      // Row points are counted as soon as one request draws rows, whichever request it is, since
      // the space must suit the largest graph.
      bool rows = false;
      for (const auto& q : GRREQ) rows = rows || q[2] != 0;
      const Words npts = rows ? Words(NTJ) + NI + 1 : Words(NTJ) + 1;
      if ((n = check_end(Words(3) * npts + NF, MEMOIR)) != Next::Go) return n;
      GRASTB();
    }
    return Next::Go;
  });
}

// Tests the end of one stretch. On a refusal NEED takes that stretch's end in place of the
// estimate for the whole run.
Next Kelma2::check_end(Words end, int& MEMOIR) {
  const Next n = program::check_memory(f, end, MEMOIR);
  if (n == Next::Memory) NEED = end;
  return n;
}

Next Kelma2::LECSTB() {
  // Below 10 sub-tables a number takes one column, so a card holds 80 of them; from 10 on it takes
  // two columns and a card holds 40.
  const char* code = NT < 10 ? "80I1" : "40I2";
  std::vector<int> numeros(at(NJ), 0), organ(at(NT), 0), facteurs(at(NT1), 0);
  if (program::read_list_card(f, code, NUMEROS_LABEL, cards::KELMA2_CARDS.ordinal("NUMEROS"), NJ,
                              numeros) != 0)
    return Next::Error;
  // The ORGAN list is read when there are supplementary sub-tables; without any, organ stays at
  // zero and organise does not look at it.
  if (NT2 > 0 && program::read_list_card(f, "80I1", ORGAN_LABEL,
                                         cards::KELMA2_CARDS.ordinal("ORGAN"), NT, organ) != 0)
    return Next::Error;
  // The card order puts FACTEURS after ORGAN: read it before judging the organisation.
  const bool counts_ok = [&] {
    if (NT2 == 0) return true;
    return std::count(organ.begin(), organ.end(), 0) == NT2;
  }();
  const bool numbers_ok =
      std::all_of(numeros.begin(), numeros.end(), [&](int t) { return t <= NT; });
  if (!counts_ok || !numbers_ok) {
    f.line(CARDS_ERROR);
    return Next::Error;
  }
  if (program::read_list_card(f, "16I5", FACTEURS_LABEL, cards::KELMA2_CARDS.ordinal("FACTEURS"),
                              NT1, facteurs) != 0)
    return Next::Error;
  if (!multitable::organise(NJ, NT, NT2, numeros, organ, facteurs, s)) {
    f.line(CARDS_ERROR);
    return Next::Error;
  }
  // A single active sub-table gives the table of totals one column and so no factor; it must then
  // keep two factors itself, which takes at least 3 columns.
  if (s.NFA < 2) {
    // The global analysis needs a cloud of two dimensions at least.
    f.line(" L'ANALYSE GLOBALE DEMANDE AU MOINS DEUX FACTEURS CONSERVES DANS LES");
    f.line(" PRE-ANALYSES ACTIVES (TABLEAU DES MARGES COMPRIS)");
    return Next::Error;
  }
  return Next::Go;
}

Next Kelma2::read_graphs(int& MEMOIR) {
  Words graph_need = 0;
  if (NGR != 0) {
    // The card buffer has room for 8 requests of 10 digits, so a larger NGR is cut to 8.
    NGR = std::min(NGR, 8);
    std::array<int, 80> buf{};
    if (program::read_card(f, {.code = "80I1",
                               .label = GRAPHE_LABEL,
                               .card = cards::KELMA2_CARDS.ordinal("GRAPHE"),
                               .nival = NGR * 10,
                               .ival = buf}) != 0)
      return Next::Error;
    long long npts = NTJ + 1;
    // Runs over the eight places even when fewer were asked: those past NGR stay at zero, and
    // GRASTB passes over a request whose axis number is below 1.
    for (int r = 0; r < 8; ++r) {
      std::copy(buf.begin() + 10 * r, buf.begin() + 10 * r + 10, GRREQ[at(r)].begin());
      const auto& q = GRREQ[at(r)];
      // NF is still the number asked for on the card. global_analysis may lower it afterwards, so
      // GRASTB tests the axes again; here the process stops instead of returning an error.
      if (q[0] > NF || q[1] > NF) {
        f.free_line({});
        f.free_line({"KELMA289:"});
        f.free_line({"ERREUR: ci dessus graphe demande facteur > NF"});
        f.free_line({});
        throw rt::ProcessStop{1};
      }
      // A request with rows needs room for the NI rows beside the NT + NJ columns.
      if (q[2] != 0) npts = static_cast<long long>(NTJ) + NI + 1;
    }
    graph_need = Words(3) * npts + NF;
  }
  NEED = max(graph_need, NEED);
  const Next n = program::check_memory(f, NEED, MEMOIR);
  return n;
}

// ---- Pre-analyses and global analysis -----------------------------------------------------

void Kelma2::organisation_listing() {
  const int per_line = f.rs.unites.LARGIM == 132 ? 20 : 10;
  auto names = [&](std::string l, int first, int last) {
    for (int c = first, k = 0; c < last; ++c, ++k) {
      if (k > 0 && k % per_line == 0) {
        f.line(l);
        // Continuation lines are indented by 10 characters, the width of the mark, the name and
        // the blanks in front of the first line's names.
        l = std::string(10, ' ');
      }
      l += ' ';
      put_a(l, CNAME[at(c)], 4);
    }
    f.line(l);
  };
  f.line("");
  f.line("");
  f.line(" LISTE DES SOUS-TABLEAUX ET DES VARIABLES CORRESPONDANTES");
  f.line(" (LES SOUS-TABLEAUX A METTRE EN SUPPLEMENTAIRE SONT INDIQUES PAR UN *)");
  for (int k = 0; k < NT1; ++k) {
    f.line("");
    std::string l = " ";
    l += k < NTA1 ? ' ' : '*';
    l += ' ';
    put_a(l, PNAME[at(k)], 4);
    l += "   ";
    names(l, s.COFF[at(k)], s.COFF[at(k)] + s.NCOL[at(k)]);
  }
  // NCS counts the totals of the NT2 supplementary sub-tables too, so a larger value means that
  // some variables belong to no sub-table.
  if (s.NCS > NT2) {
    f.line("");
    f.line("");
    f.line(" LISTE DES VARIABLES SUPPLEMENTAIRES");
    f.line("");
    names(std::string(10, ' '), s.NCT + NT2, NTJ);
  }
}

// Files the names from the two cards under the positions and columns that organise worked out,
// prints the organisation and goes on to the pre-analyses. LECSTB must have filled s before.
Next Kelma2::ANASTB() {
  // Cards of the names.
  std::vector<std::string> tnames(at(NT), std::string(4, ' '));
  if (program::read_card(f, {.code = "20A4",
                             .label = TABLEAUX_LABEL,
                             .card = cards::KELMA2_CARDS.ordinal("TABLEAUX"),
                             .nnames = NT,
                             .names = tnames}) != 0)
    return Next::Error;
  CNAME.assign(at(NTJ), std::string(4, ' '));
  PNAME.assign(at(NT1), std::string(4, ' '));
  for (int t = 0; t < NT; ++t) {
    tnames[at(t)].resize(4, ' ');
    // A sub-table's name is needed twice: on its column of totals, where it labels the centre of
    // gravity, and on its position, where it labels the pre-analysis.
    CNAME[at(s.TCOL[at(t)])] = tnames[at(t)];
    PNAME[at(s.POS[at(t)])] = tnames[at(t)];
  }
  PNAME[0] = "TOT ";
  std::vector<std::string> vnames(at(NJ), std::string(4, ' '));
  std::string& fmt = reader_state(f.rs).liste.FMTLEC[0];
  if (program::read_card(f, {.code = "LIST",
                             .label = LISTE_LABEL,
                             .card = cards::KELMA2_CARDS.ordinal("LISTE"),
                             .nnames = NJ,
                             .names = vnames,
                             .text = std::span<char>(fmt.data(), fmt.size())}) != 0)
    return Next::Error;
  for (int j = 0; j < NJ; ++j) {
    vnames[at(j)].resize(4, ' ');
    CNAME[at(s.JCOL[at(j)])] = vnames[at(j)];
  }
  organisation_listing();
  return pre_analyses();
}

// Goes through the rows twice. The first pass files them on t1 and sums margins and
// cross-products, from which the pre-analyses are computed. The second reads the active rows back,
// turns them into coordinates on the kept axes, and sums the inertias and the matrix U that
// global_analysis diagonalises. It leaves t1 just after the active rows, where SUISTB can go on
// when FAISTB has not read the file again.
Next Kelma2::pre_analyses() {
  MARG.assign(at(NTJ), 0.0);
  TOTP.assign(at(NT1), 0.0);
  CHI.assign(at(NTA1), 0.0);
  std::vector<double> STORE(at(s.NSTO), 0.0);
  std::vector<double> EXT(at(NTJ), 0.0), SUBT(at(NT1), 0.0), x(at(NJ), 0.0);
  std::string ident;
  // Adds the row's cross-products of position k, divided by its total d, to the packed upper
  // triangle of k; and its values to the margins.
  auto accumulate = [&](const std::vector<double>& ext, int k, double d) {
    const int n = s.NCOL[at(k)], c = s.COFF[at(k)];
    double* tri = STORE.data() + s.SOFF[at(k)];
    const double* e = ext.data() + c;
    // For a row 2, 3, 5 with total 10 the factors a are 0.2, 0.3 and 0.5, and the triangle
    // receives 0.4, 0.6, 1.0, then 0.9, 1.5, then 2.5. Line j of the triangle has n - j terms,
    // which a zero value must still step over or the following lines would land in the wrong
    // place.
    for (int j = 0; j < n; ++j) {
      MARG[at(c + j)] += e[j];
      const double a = e[j] / d;
      if (a == 0.0) {
        tri += n - j;
        continue;
      }
      for (int jj = j; jj < n; ++jj) *tri++ += a * e[jj];
    }
  };
  auto block_sum = [&](int k) {
    double t = 0;
    const int c = s.COFF[at(k)];
    for (int j = 0; j < s.NCOL[at(k)]; ++j) t += EXT[at(c + j)];
    return t;
  };
  // The scale of the rows read so far: 1 while their largest value is an ordinary number,
  // else the even power of two that brings it into [1/4, 1). A row of larger values than the
  // earlier ones brings what is summed already to its scale (exact, but for terms that
  // become negligible).
  auto rescale_for = [&](const std::vector<double>& row) {
    double largest = 0.0;
    for (double v : row) largest = std::max(largest, std::abs(v));
    // A row of zeros says nothing about the scale, and an infinite value has no usable power of
    // two, so both leave it as it is.
    if (!(largest > 0.0) || !std::isfinite(largest)) return;
    const int want = numeric::far_power_of_two(largest, 64, true);
    // Larger values ask for a smaller power, so once set the scale can go down but not up.
    if (scale_set && want >= POW2) return;
    if (scale_set) {
      // The cross-products are divided by a row total, so they grow in proportion to the table
      // like the margins, and one factor suits the three tables of sums.
      for (double& v : STORE) v = std::ldexp(v, want - POW2);
      for (double& v : MARG) v = std::ldexp(v, want - POW2);
      for (double& v : TOTP) v = std::ldexp(v, want - POW2);
    }
    POW2 = want;
    scale_set = true;
  };
  std::vector<double> SUBTS, EXTS;         // a row in the scaled units
  std::vector<double> sums(at(NTJ), 0.0);  // the active columns' totals in the table's units
  double least = 0.0;                      // the least positive total of an active row
  std::string least_ident;
  int rows = 0;
  for (int i = 0; i < NI; ++i) {
    if (!program::read_row(f, ident, x, NJ)) break;
    ++rows;
    const bool active = i < NI1;
    for (int j = 0; j < NJ; ++j) EXT[at(s.JCOL[at(j)])] = x[at(j)];
    // The row's total takes in the active sub-tables alone; supplementary sub-tables and variables
    // of no sub-table do not weigh on it.
    SUBT[0] = 0;
    for (int k = 1; k < NTA1; ++k) {
      SUBT[at(k)] = block_sum(k);
      SUBT[0] += SUBT[at(k)];
      EXT[at(k - 1)] = SUBT[at(k)];
    }
    for (int k = NTA1; k < NT1; ++k) {
      SUBT[at(k)] = block_sum(k);
      EXT[at(s.NCT + k - NTA1)] = SUBT[at(k)];
    }
    // The row is filed before scaling, because a later row may still change POW2; scale_record
    // applies the final power when the row is read back.
    io(*t1, t1->write(ident, SUBT, EXT));
    // Supplementary rows count for the scale as well, since SUISTB multiplies them by the same
    // power, although they enter none of the sums.
    rescale_for(x);
    if (!active) continue;
    for (int j = 0; j < NTJ; ++j) sums[at(j)] += EXT[at(j)];
    if (SUBT[0] > 0.0 && (least == 0.0 || SUBT[0] < least)) {
      least = SUBT[0];
      least_ident = ident;
    }
    SUBTS = SUBT;
    EXTS = EXT;
    scale_record(SUBTS, EXTS);
    for (int k = 1; k < NTA1; ++k) {
      TOTP[at(k)] += SUBTS[at(k)];
      // A row that is empty in this sub-table is left out: its total would be a zero divisor.
      if (SUBTS[at(k)] > 0) accumulate(EXTS, k, SUBTS[at(k)]);
    }
    TOTP[0] += SUBTS[0];
    if (SUBTS[0] > 0) accumulate(EXTS, 0, SUBTS[0]);
    for (int k = NTA1; k < NT1; ++k) {
      TOTP[at(k)] += SUBTS[at(k)];
      if (SUBTS[at(k)] > 0) accumulate(EXTS, k, SUBTS[at(k)]);
      // These columns of totals lie in no analysed block, so accumulate does not reach them and
      // their margin is summed here.
      MARG[at(s.NCT + k - NTA1)] += SUBTS[at(k)];
    }
    for (int j = s.NCT + NT2; j < NTJ; ++j) MARG[at(j)] += EXTS[at(j)];
  }
  if (rows == 0) {
    short_file(f.rs, rows, "DONNEES", f.data_unit, ShortForm::TwoLines);
    return Next::Error;
  }
  // Supplementary rows are known by their place, the last NI2 of NI. With rows missing, the limit
  // between active and supplementary would be wrong, so the run stops; without supplementary rows
  // a short table is accepted.
  if (NI2 >= 1 && rows != NI) {
    f.line("");
    f.line(" PROBLEME DANS LE NOMBRE DE LIGNES DU TABLEAU");
    std::string l = " NI =";
    put_i(l, rows, 5);
    l += "     NI1 =";
    put_i(l, NI1, 5);
    l += "     NI2 =";
    put_i(l, NI2, 5);
    f.line(l);
    return Next::Error;
  }
  if (rows < NI)
    rows_short_of_announced(f.rs, rows, NI, f.data_unit);
  else
    rows_beyond_announced(f.rs, NI, f.data_unit);
  // From here on the counts are those of the rows found, which the reading loops on the scratch
  // files depend on.
  NI = rows;
  NI1 = NI - NI2;
  if (!std::isfinite(raw(TOTP[0]))) {
    // Counts near the largest real: their total has no value to divide by.
    return program::refuse(
        f, {"", " LE TOTAL DES LIGNES ACTIVES DU TABLEAU DEPASSE LE PLUS GRAND REEL"});
  }
  // A column or a row whose total is not 0 but whose share of its table's total is beyond the
  // reals (one column x1e+200 beside others x1e-200) has a mass no real holds.
  auto far_total = [&](bool column, const std::string& name, double total, int k) {
    for (const std::string& l : listing::far_total_lines(
             column, name, std::log10(total), std::log10(TOTP[at(k)]) - POW2 * std::log10(2.0),
             "DE SON TABLEAU"))
      f.line(l);
    return Next::Error;
  };
  for (int k = 0; k < NTA1; ++k) {
    // The negated comparisons below also catch a quotient that is not a number. A table with no
    // positive total is passed over, having nothing to divide by.
    if (!(TOTP[at(k)] > 0.0)) continue;
    for (int c = s.COFF[at(k)]; c < s.COFF[at(k)] + s.NCOL[at(k)]; ++c)
      if (sums[at(c)] > 0.0 && !(MARG[at(c)] / TOTP[at(k)] >= DBL_MIN))
        return far_total(true, CNAME[at(c)], sums[at(c)], k);
  }
  if (least > 0.0 && TOTP[0] > 0.0 && !(std::ldexp(least, POW2) / TOTP[0] >= DBL_MIN))
    return far_total(false, least_ident, least, 0);
  io(*t1, t1->rewind());
  f.page_eject();
  // The pre-analyses, the supplementary ones too.
  RVP.assign(at(s.NFT), 0.0);
  // The work matrix has the size of the widest table and serves for each position in turn, so
  // columns are ld apart even when n is smaller.
  const int ld = std::max(s.NCMAX, 1);
  std::vector<double> WM(at(ld) * at(ld)), WV(at(ld)), D(at(ld)), E(at(ld));
  std::vector<int> IW(at(ld));
  std::vector<double> rec(at(std::max(s.NFMAX, 1)));
  for (int k = 0; k < NT1; ++k) {
    const int n = s.NCOL[at(k)], c = s.COFF[at(k)], nfac = s.NFAC[at(k)];
    std::fill(WM.begin(), WM.end(), 0.0);
    const double* tri = STORE.data() + s.SOFF[at(k)];
    for (int j = 0; j < n; ++j)
      for (int jj = j; jj < n; ++jj, ++tri) {
        // Dividing the summed products by the square root of both margins gives the symmetric
        // matrix of a correspondence analysis. A column with a zero margin is not divided.
        double v = *tri;
        const double mj = MARG[at(c + j)], mjj = MARG[at(c + jj)];
        if (mj > 0 && mjj > 0) v /= numeric::sqrt_product(mj, mjj);
        WM[at(j) + at(jj) * at(ld)] = v;
        WM[at(jj) + at(j) * at(ld)] = v;
      }
    std::string l = " SOUS-TABLEAU  ";
    l += PNAME[at(k)];
    l += "   -";
    put_i(l, nfac, 5);
    f.line(l + " FACTEURS CONSERVES");
    f.line("");
    int ierr = 0;
    double trace = 0;
    if (n >= 2) {
      // One vector more than the factors kept is asked for, because the first place goes to the
      // trivial axis; the kept axes are read from column 1 on.
      DIAGON(f.rs, WM, WV, D, E, IW,
             {.N = n, .LDA = ld, .NPRT = n, .NVEC = nfac + 1, .IMP = 0, .ITRIV = 1}, ierr, trace);
      if (ierr != 0) {
        f.line("");
        l = " ERREUR DANS LA DIAGONALISATION DU SOUS-TABLEAU ";
        return program::refuse(f, {l + PNAME[at(k)]});
      }
      std::vector<double> trivial(at(n));
      // The square roots of the column margins are the trivial eigenvector, with eigenvalue 1: the
      // lines of the matrix multiplied by them give them back.
      for (int j = 0; j < n; ++j) trivial[at(j)] = std::sqrt(std::max(MARG[at(c + j)], 0.0));
      numeric::remove_trivial_axis(WM, n, ld, WV, nfac + 1, trivial);
    }
    // A pre-analysis of one column keeps no factor: nothing to diagonalise.
    f.line("");
    f.line("");
    f.line("");
    for (int t = 0; t < nfac; ++t) {
      // A rounding error can leave a tiny negative eigenvalue, which counts as 0. The square root
      // is kept in RVP because the transition formulas divide by it.
      const double r = std::sqrt(std::max(WV[at(t + 1)], 0.0));
      RVP[at(s.FOFF[at(k)] + t)] = r;
      for (int j = 0; j < n; ++j) {
        double& g = WM[at(j) + at(t + 1) * at(ld)];
        const double mj = MARG[at(c + j)];
        // Turns the component of a unit eigenvector into the column's coordinate. With r = 0.5, a
        // total of 100 and a margin of 25 the factor is 0.5 x 2 = 1.
        if (mj > 0) g *= r * std::sqrt(TOTP[at(k)] / mj);
        // The triangle of this position has been copied into WM, so its storage can now take the
        // coordinates, n for each factor, which the second pass needs.
        STORE[at(s.SOFF[at(k)] + t * n + j)] = g;
      }
    }
    // Columns are filed for each position in order, those of a one-column sub-table too, with no
    // coordinates; the readers of t3 count on one record per column.
    for (int j = 0; j < n; ++j) {
      for (int t = 0; t < nfac; ++t) rec[at(t)] = WM[at(j) + at(t + 1) * at(ld)];
      const double m[1] = {MARG[at(c + j)]};
      io(*t3, t3->write(CNAME[at(c + j)], m, std::span<const double>(rec.data(), at(nfac))));
    }
  }
  // Second pass, then the global analysis.
  NFA = s.NFA;
  W.assign(at(NTJ), 0.0);
  U.assign(at(NFA) * at(NFA), 0.0);
  INRINI = INRAPP = 0;
  std::vector<double> PSI(at(s.NFT), 0.0);
  for (int i = 0; i < NI1; ++i) {
    io(*t1, t1->read(ident, SUBT, EXT));
    scale_record(SUBT, EXT);
    double INR = 0, INA = 0;
    const double s1 = SUBT[0];
    auto chi_cell = [&](int j) {
      // Expected value under independence and the cell's share of the chi-square: a row total of
      // 10, a margin of 6 and a grand total of 30 expect 2, and an observed 5 gives 9 / 2 = 4.5. A
      // cell that expects nothing counts for 0.
      const double e = TOTP[0] > 0 ? numeric::mul_div(s1, MARG[at(j)], TOTP[0]) : 0.0;
      if (e <= 0) return 0.0;
      const double d = EXT[at(j)] - e;
      return numeric::mul_div(d, d, e);
    };
    auto transition = [&](int k, double rk) {
      const int n = s.NCOL[at(k)], c = s.COFF[at(k)];
      // Coordinate of the row on axis t of pre-analysis k: the mean of the column coordinates
      // weighted by the row's values, divided by the square root of the eigenvalue. It is 0 when
      // the row is empty there or the axis has no inertia.
      for (int t = 0; t < s.NFAC[at(k)]; ++t) {
        const double d = SUBT[at(k)] * RVP[at(s.FOFF[at(k)] + t)];
        double F = 0;
        if (d > 0) {
          const double* g = STORE.data() + s.SOFF[at(k)] + t * n;
          for (int j = 0; j < n; ++j) F += g[j] * EXT[at(c + j)];
          F /= d;
        }
        PSI[at(s.FOFF[at(k)] + t)] = rk * F;
      }
    };
    for (int k = 0; k < NTA1; ++k) {
      // RK moves a coordinate from the weights of sub-table k to those of the whole table: the
      // row's share in the sub-table corrects the profile, and the root of the ratio of totals
      // corrects the distance. The table of totals has the global weights already, hence 1.
      double RK = 0;
      if (k == 0)
        RK = 1;
      else if (s1 > 0 && TOTP[at(k)] > 0)
        RK = std::sqrt(TOTP[0] / TOTP[at(k)]) * SUBT[at(k)] / s1;
      const int n = s.NCOL[at(k)], c = s.COFF[at(k)];
      if (k >= 1) {
        double D2 = 0;
        for (int j = c; j < c + n; ++j) {
          const double e =
              TOTP[at(k)] > 0 ? numeric::mul_div(SUBT[at(k)], MARG[at(j)], TOTP[at(k)]) : 0.0;
          if (e > 0) D2 += numeric::mul_div(EXT[at(j)] - e, EXT[at(j)] - e, e);
          CHI[at(k)] += chi_cell(j);
        }
        // D2 + SUBT[k] is the sum of x^2 / e, so the term comes to TOTP[0] times the sum of x^2 /
        // margin. With a grand total of 20, a sub-table total of 10, margins 5 and 5 and a row 1,
        // 3, D2 is 1 and the term is 20 x 4 x 5 / 10 = 40, as is 20 x (1/5 + 9/5).
        if (TOTP[at(k)] > 0)
          INR += numeric::mul_mul_div(TOTP[0], SUBT[at(k)], D2 + SUBT[at(k)], TOTP[at(k)]);
      } else {
        for (int j = 0; j < s.NTA; ++j) W[at(j)] += chi_cell(j);
      }
      transition(k, RK);
      for (int t = 0; t < s.NFAC[at(k)]; ++t) {
        const double p = PSI[at(s.FOFF[at(k)] + t)];
        INA += p * p * s1;
      }
    }
    // With the sum of the terms above, this gives the row's chi-square against the whole active
    // table, that is its inertia times the grand total.
    if (s1 > 0) INR = INR / s1 - s1;
    INRINI += INR;
    INRAPP += INA;
    // Sums the products of the active coordinates, weighted by the row total, in the lower
    // triangle alone; the division by the grand total and the other half come after the loop.
    for (int c = 0; c < NFA; ++c) {
      const double pc = PSI[at(c)] * s1;
      if (pc == 0.0) continue;
      double* col = U.data() + at(c) * at(NFA);
      for (int r = c; r < NFA; ++r) col[r] += PSI[at(r)] * pc;
    }
    for (int k = NTA1; k < NT1; ++k) {
      const int m = s.NCT + k - NTA1;
      W[at(m)] += chi_cell(m);
      // Supplementary coordinates are kept without the change of weights; FAISTB brings in the
      // ratio of the row's totals when it sums them.
      transition(k, 1.0);
      const int c = s.COFF[at(k)];
      for (int j = c; j < c + s.NCOL[at(k)]; ++j) W[at(j)] += chi_cell(j);
    }
    for (int j = s.NCT + NT2; j < NTJ; ++j) W[at(j)] += chi_cell(j);
    const double head[3] = {INR, INA, s1};
    io(*t2, t2->write(ident, head, PSI));
  }
  // The inertia matrix of the approximated cloud.
  for (int c = 0; c < NFA; ++c)
    for (int r = c; r < NFA; ++r) {
      const double v = TOTP[0] > 0 ? u(r, c) / TOTP[0] : 0.0;
      u(r, c) = v;
      u(c, r) = v;
    }
  io(*t3, t3->rewind());
  // The coordinates in STORE have served, and the storage is laid out again for square blocks of
  // factors. As a block of nk x nk is no larger than the nk x n it replaces, the blocks fit.
  s.SOFF[0] = 0;
  for (int k = 0; k < NT1; ++k) {
    s.NSTOK[at(k)] = s.NFAC[at(k)] * s.NFAC[at(k)];
    if (k > 0) s.SOFF[at(k)] = s.SOFF[at(k - 1)] + s.NSTOK[at(k - 1)];
  }
  // The diagonal blocks, and the approximated inertia of the active variables.
  const int nf1 = s.NFAC[0];
  std::vector<double> margins(at(s.NTA) * at(std::max(nf1, 1)), 0.0);  // TOT coordinates
  std::string name;
  for (int k = 0; k < NTA1; ++k) {
    const int a = s.FOFF[at(k)], nk = s.NFAC[at(k)];
    for (int cc = 0; cc < nk; ++cc)
      for (int r = 0; r < nk; ++r) STORE[at(s.SOFF[at(k)] + cc * nk + r)] = u(a + r, a + cc);
    const int n = s.NCOL[at(k)], c = s.COFF[at(k)];
    if (k == 0) {
      for (int t = 0; t < n; ++t) {
        double m[1];
        io(*t3, t3->read(name, m, std::span<double>(margins.data() + at(t) * at(nf1), at(nf1))));
      }
      continue;
    }
    // Coordinates, in the table of totals, of the column that stands for this sub-table; each
    // column of the sub-table is placed from this centre.
    const double* wk = margins.data() + at(k - 1) * at(nf1);
    double T = 0;
    for (int l = 0; l < nf1; ++l) T += wk[l] * wk[l];
    for (int j = 0; j < n; ++j) {
      double m[1];
      io(*t3, t3->read(name, m, std::span<double>(rec.data(), at(nk))));
      double Q1 = 0, Q2 = 0;
      for (int t = 0; t < nk; ++t) {
        const double rt = RVP[at(a + t)];
        if (rt <= 0) continue;
        for (int t2 = 0; t2 < nk; ++t2) {
          const double rt2 = RVP[at(a + t2)];
          if (rt2 > 0) Q1 += rec[at(t)] * rec[at(t2)] * u(a + t, a + t2) / (rt * rt2);
        }
        for (int l = 0; l < nf1; ++l) {
          const double rl = RVP[at(l)];
          if (rl > 0) Q2 += rec[at(t)] * wk[l] * u(a + t, l) / (rt * rl);
        }
      }
      const double xj = MARG[at(c + j)];
      double v = 0;
      // Squared length of the column's coordinates in the approximated cloud, times its mass: Q1
      // is the part inside the sub-table, T the part of its centre and Q2 the product of the two.
      // The axes are not orthogonal over the sub-tables, which is why U enters. Unlike the W of
      // other columns, this one is already divided by the grand total.
      if (TOTP[at(k)] > 0 && TOTP[0] > 0)
        v = xj * (Q1 / TOTP[at(k)] + T / TOTP[0] +
                  2.0 * Q2 / numeric::sqrt_product(TOTP[at(k)], TOTP[0]));
      W[at(c + j)] = v;
    }
    // Adds up the inertias of the centres, which make the initial inertia of the table of totals;
    // COSSTB takes them off the sub-tables again.
    CHI[0] += W[at(k - 1)];
  }
  BLK.assign(STORE.begin(), STORE.begin() + s.NF2);
  return global_analysis();
}

Next Kelma2::global_analysis() {
  std::string l(1, f.rs.unites.CSAUT);
  f.line(l + "ANALYSE DU TABLEAU GLOBAL");
  l = " INERTIE DU NUAGE APPROCHE / INERTIE DU NUAGE INITIAL  (EN MILLIEMES) =";
  // With no initial inertia (a table of independent rows) the ratio prints as 0.
  put_f(l, INRINI > 0 ? 1000.0 * INRAPP / INRINI : 0.0, 8, 2);
  f.line(l);
  f.line("");
  for (int k = 0; k < NT1; ++k) {
    l = "     SOUS-TABLEAU  ";
    l += PNAME[at(k)];
    l += "   -";
    put_i(l, s.NFAC[at(k)], 5);
    f.line(l + " FACTEURS CONSERVES");
  }
  // The lower NF holds for the rest of the run, which is why later methods size their tables from
  // the field and not from the card.
  if (NFA < NF) {
    f.line("");
    l = " VOUS AVEZ DEMANDE D'EXTRAIRE";
    put_i(l, NF, 4);
    f.line(l + " FACTEURS DANS L'ANALYSE GLOBALE");
    l = " IL NE PEUT EN ETRE EXTRAIT QUE";
    put_i(l, NFA, 4);
    f.line(l);
    NF = NFA;
  }
  VP.assign(at(NFA), 0.0);
  std::vector<double> D(at(NFA)), E(at(NFA));
  std::vector<int> IW(at(NFA));
  int ierr = 0;
  double trace = 0;
  // U enters as the inertia matrix and leaves with the global axes in its first NF columns. ITRIV
  // is 0 here, against 1 in the pre-analyses, since the trivial axes were left out of the
  // coordinates.
  DIAGON(f.rs, U, VP, D, E, IW,
         {.N = NFA, .LDA = NFA, .NPRT = NFA, .NVEC = NF, .IMP = 0, .ITRIV = 0}, ierr, trace);
  if (ierr != 0) {
    return program::refuse(f, {"", " ERREUR DANS LA DIAGONALISATION DE L'ANALYSE GLOBALE"});
  }
  io(*t2, t2->rewind());
  io(*t3, t3->rewind());
  return Next::Go;
}

// ---- Rows, columns and cosines ------------------------------------------------------------

void Kelma2::factor_header(int nfp) {
  // The width of 15 per factor matches the row cells: 6 for the coordinate, 4 for COR, 4 for CTR
  // and the bar.
  std::string r = " " + std::string(19, '-') + std::string(at(15) * at(nfp), '-');
  f.line(r);
  std::string t = "   NOM! FR  IN  QLT!";
  for (int k = 1; k <= nfp; ++k) {
    t += "  F";
    put_i(t, k, 1);
    t += "   COR CTR!";
  }
  f.line(t);
  f.line(r);
}

// Computes and files the global factors of the active rows from t2 and the axes in U. With
// supplementary columns it reads t1 alongside, row by row, and gathers the sums that SUJSTB turns
// into coordinates; both files must then give the same row.
void Kelma2::FAISTB() {
  const int nfp = shown();
  const bool print = IMPFI != 0;
  const bool sums = s.NCS > 0;  // the sums of the supplementary columns
  const int NFS1 = std::max(s.NFS, 1);
  if (print) {
    f.line(std::string(1, f.rs.unites.CSAUT) + "FACTEURS APPROCHES SUR I");
    f.line("");
    f.line(" 1ERE LIGNE : NUAGE APPROCHE ; 2NDE LIGNE : NUAGE INITIAL");
    f.line("");
    factor_header(nfp);
  }
  if (sums) {
    FCS.assign(at(s.NCS) * at(NF), 0.0);
    FFS.assign(at(NFS1) * at(NF), 0.0);
    VFS.assign(at(NFS1), 0.0);
    // The supplementary blocks have had no values of their own so far, since pre_analyses filled
    // the active ones alone, so they start from zero before being summed.
    for (int k = NTA1; k < NT1; ++k)
      std::fill(BLK.begin() + s.SOFF[at(k)], BLK.begin() + s.SOFF[at(k)] + s.NSTOK[at(k)], 0.0);
    io(*t1, t1->rewind());
  }
  std::vector<double> PSI(at(s.NFT)), FI(at(NF)), SUBT(at(NT1)), EXT(at(NTJ));
  std::string ident;
  for (int i = 0; i < NI1; ++i) {
    if (sums) {
      io(*t1, t1->read(ident, SUBT, EXT));
      scale_record(SUBT, EXT);
    }
    double head[3];
    io(*t2, t2->read(ident, head, PSI));
    const double a = head[0], b = head[1], p = head[2];
    for (int fk = 0; fk < NF; ++fk) {
      double v = 0;
      // Projects the row on global axis fk: its coordinates on the pre-analysis axes weighted by
      // the axis's components.
      for (int t = 0; t < NFA; ++t) v += PSI[at(t)] * u(t, fk);
      FI[at(fk)] = v;
    }
    if (sums)
      for (int t = 0; t < s.NCS; ++t)
        for (int fk = 0; fk < NF; ++fk)
          FCS[at(t) * at(NF) + at(fk)] += EXT[at(s.NCT + t)] * FI[at(fk)];
    const double rech[2] = {raw(b), raw(p)};
    io(*t4, t4->write(ident, rech, FI));
    if (sums && NT2 > 0 && p > 0) {
      // cnt numbers the supplementary factors through, from 0, in the order of the positions;
      // SUJSTB finds the same number as FOFF less NFA.
      int cnt = 0;
      for (int k = NTA1; k < NT1; ++k) {
        const int nk = s.NFAC[at(k)];
        const double sk = SUBT[at(k)];
        for (int uu = 0; uu < nk; ++uu, ++cnt) {
          const double v = PSI[at(s.FOFF[at(k)] + uu)];
          // Row weight p times the square of sk x v / p, the coordinate brought to the whole row's
          // weight. A row with no active total is left out above because of this division.
          VFS[at(cnt)] += sk * sk * v * v / p;
          for (int fk = 0; fk < NF; ++fk) FFS[at(cnt) * at(NF) + at(fk)] += FI[at(fk)] * v * sk;
          for (int w = 0; w < nk; ++w)
            BLK[at(s.SOFF[at(k)] + uu * nk + w)] += sk * sk * v * PSI[at(s.FOFF[at(k)] + w)] / p;
        }
      }
    }
    if (!print) continue;
    std::string l1 = "  ", l2 = "      !    ";
    put_a(l1, ident, 4);
    l1 += '!';
    double S = 0;
    std::string f1, f2;
    for (int fk = 0; fk < nfp; ++fk) {
      // The row's inertia on the axis, times the grand total. Divided by b or a it is a squared
      // cosine, in the approximated or the initial cloud; divided by the axis's inertia and the
      // grand total it is the row's contribution.
      const double C = p * FI[at(fk)] * FI[at(fk)];
      S += C;
      put_i(f1, coord(FI[at(fk)]), 6);
      put_i(f1, per_mille(C, b), 4);
      put_i(f1, VP[at(fk)] > 0 && TOTP[0] > 0 ? half_up(1000.0 * C / VP[at(fk)] / TOTP[0]) : 0, 4);
      f1 += '!';
      f2 += "      ";
      put_i(f2, per_mille(C, a), 4);
      f2 += "    !";
    }
    put_i(l1, per_mille(p, TOTP[0]), 4);
    put_i(l1, per_mille(b, INRAPP), 4);
    put_i(l1, per_mille(S, b), 4);
    l1 += '!';
    put_i(l2, per_mille(a, INRINI), 4);
    put_i(l2, per_mille(S, a), 4);
    l2 += '!';
    f.line(l1 + f1);
    f.line(l2 + f2);
  }
  io(*t2, t2->rewind());
}

// Computes the column factors without reading the rows again, from the pre-analysis coordinates in
// t3 and the axes in U. Records go to t5 with the variables first and the centres after them, an
// order SUISTB and STOSTB rely on.
void Kelma2::FAJSTB() {
  const int nfp = shown();
  const double tot = TOTP[0];
  if (tot > 0) {
    // From here on the two inertias are plain ones. A method that still compares them with sums
    // multiplied by the grand total has to multiply them back.
    INRINI /= tot;
    INRAPP /= tot;
  }
  const int nf1 = s.NFAC[0];
  std::vector<double> ICG(at(NT), 0.0), C(at(std::max(s.NFMAX, 1))), GC(at(s.NTA) * at(NF)),
      G(at(NF));
  std::string name;
  for (int k = 0; k < s.NTA; ++k) {
    double m[1];
    io(*t3, t3->read(name, m, std::span<double>(C.data(), at(nf1))));
    CNAME[at(k)] = name;
    MARG[at(k)] = m[0];
    double q = 0;
    for (int t = 0; t < nf1; ++t) q += C[at(t)] * C[at(t)];
    ICG[at(k)] = tot > 0 ? m[0] * q / tot : 0.0;
    for (int fk = 0; fk < NF; ++fk) {
      double v = 0;
      for (int t = 0; t < nf1; ++t)
        if (RVP[at(t)] > 0) v += u(t, fk) * C[at(t)] / RVP[at(t)];
      // Coordinate of the centre of gravity of sub-table k on the global axis. It is computed
      // first because the variables of the sub-table are placed from it.
      GC[at(k) * at(NF) + at(fk)] = std::sqrt(std::max(VP[at(fk)], 0.0)) * v;
    }
  }
  auto header = [&](std::string_view title) {
    f.line(std::string(1, f.rs.unites.CSAUT) + std::string(title));
    f.line("");
    factor_header(nfp);
  };
  // One element's line; the ratios of its coordinates' Cf to the factor's inertia (ctr_den)
  // and to the element's inertia (cor_den).
  auto element = [&](const std::string& nm, double fr, double in, const double* g,
                     const std::function<double(int)>& cf, double cor_den, bool cor_tot) {
    std::string l = "  ", tail;
    put_a(l, nm, 4);
    l += '!';
    double S = 0;
    for (int fk = 0; fk < nfp; ++fk) {
      const double Cf = cf(fk);
      S += Cf;
      put_i(tail, coord(g[fk]), 6);
      put_i(tail, per_mille(Cf, cor_den), 4);
      put_i(tail, per_mille(Cf, VP[at(fk)] * (cor_tot ? tot : 1.0)), 4);
      tail += '!';
    }
    put_i(l, fr, 4);
    put_i(l, in, 4);
    put_i(l, per_mille(S, cor_den), 4);
    f.line(l + '!' + tail);
  };
  header("FACTEURS APPROCHES SUR J");
  for (int sp = 1; sp < NTA1; ++sp) {
    const int n = s.NCOL[at(sp)], a = s.FOFF[at(sp)], ns = s.NFAC[at(sp)];
    const double ts = TOTP[at(sp)];
    const double scale = ts > 0 ? tot / ts : 0.0;
    for (int uu = 0; uu < n; ++uu) {
      const int j = s.COFF[at(sp)] + uu;
      double m[1];
      io(*t3, t3->read(name, m, std::span<double>(C.data(), at(ns))));
      CNAME[at(j)] = name;
      MARG[at(j)] = m[0];
      for (int fk = 0; fk < NF; ++fk) {
        double v = 0;
        for (int t = 0; t < ns; ++t)
          if (RVP[at(a + t)] > 0) v += u(a + t, fk) * C[at(t)] / RVP[at(a + t)];
        // A variable's coordinate is its deviation inside the sub-table, brought to the global
        // weights by tot / ts, plus the coordinate of the sub-table's centre.
        G[at(fk)] =
            std::sqrt(std::max(VP[at(fk)], 0.0) * scale) * v + GC[at(sp - 1) * at(NF) + at(fk)];
      }
      // Inertia times the grand total, as the rows': POID x F^2 / INER is the squared cosine.
      const double head[2] = {W[at(j)] * raw(tot), raw(MARG[at(j)])};
      io(*t5, t5->write(name, head, G));
      // The listing takes inertia and mass both multiplied by the grand total, so their ratio is
      // the squared cosine; the last argument makes the contribution use the same factor.
      const double wt = W[at(j)] * tot;
      element(
          name, per_mille(MARG[at(j)], tot), per_mille(W[at(j)], INRINI), G.data(),
          [&](int fk) { return MARG[at(j)] * G[at(fk)] * G[at(fk)]; }, wt, true);
    }
    f.line(" " + std::string(19, '-') + std::string(at(15) * at(nfp), '-'));
  }
  header("FACTEURS APPROCHES SUR LES CENTRES DE GRAVITE DES SOUS-TABLEAUX");
  for (int k = 0; k < s.NTA; ++k) {
    const double* g = GC.data() + at(k) * at(NF);
    // For the centres the mass is a share of the grand total and the inertia a plain one, so the
    // contribution is divided by the axis's inertia alone.
    const double share = tot > 0 ? TOTP[at(k + 1)] / tot : 0.0;
    const double head[2] = {ICG[at(k)] * raw(tot), raw(TOTP[at(k + 1)])};
    io(*t5, t5->write(CNAME[at(k)], head, std::span<const double>(g, at(NF))));
    element(
        CNAME[at(k)], per_mille(TOTP[at(k + 1)], tot), per_mille(ICG[at(k)], INRAPP), g,
        [&](int fk) { return g[fk] * g[fk] * share; }, ICG[at(k)], false);
  }
}

// Prints what each active pre-analysis gives to the global axes and what the axes take from it,
// then the cosines between both sets of axes, and draws them if asked. On the way the eigenvectors
// in U are overwritten by the cosines.
void Kelma2::COSSTB() {
  const std::string title = "REPRESENTATION DES COSINUS";
  std::vector<double> TINA(at(NTA1), 0.0), RVA(at(NFA), 0.0), CHIP(at(NTA1), 0.0);
  const double tot = TOTP[0];
  for (int k = 0; k < NTA1; ++k) {
    const int a = s.FOFF[at(k)], nk = s.NFAC[at(k)];
    for (int t = 0; t < nk; ++t) {
      // Inertia of axis t in the approximated cloud: the eigenvalue itself for the table of
      // totals, the diagonal of the block for a sub-table, whose axes carry other weights than in
      // their own pre-analysis.
      const double d =
          k == 0 ? RVP[at(a + t)] * RVP[at(a + t)] : BLK[at(s.SOFF[at(k)] + t * nk + t)];
      RVA[at(a + t)] = std::sqrt(std::max(d, 0.0));
      TINA[at(k)] += d;
    }
    // The sum in CHI measures the sub-table's variables from the global centre; taking off the
    // inertia of its own centre leaves what lies inside the sub-table.
    if (tot > 0) CHIP[at(k)] = k == 0 ? CHI[0] / tot : CHI[at(k)] / tot - W[at(k - 1)] / tot;
  }
  // s(k, f): the share of global axis f carried by the rows of pre-analysis k.
  std::vector<double> share(at(NTA1) * at(NF), 0.0);
  for (int k = 0; k < NTA1; ++k)
    for (int fk = 0; fk < NF; ++fk) {
      double v = 0;
      // The squared components over the axes of table k. With axes of unit length the shares of
      // one global axis add up to 1 over the tables, so the printed column totals about 1000.
      for (int t = s.FOFF[at(k)]; t < s.FOFF[at(k)] + s.NFAC[at(k)]; ++t) v += u(t, fk) * u(t, fk);
      share[at(k) * at(NF) + at(fk)] = v;
    }
  const int B = f.rs.unites.LARGIM == 80 ? 3 : 7;
  // Number of blocks of B factors: 9 factors at 7 per block give 8 / 7 + 1 = 2 blocks, F1 to F7
  // and F8 to F9.
  const int blocks = (NF - 1) / B + 1;
  auto titles = [&](std::string t, int first, int last) {
    for (int fk = first; fk < last; ++fk) {
      t += "     F";
      put_i(t, fk + 1, 1);
      t += "     ";
    }
    f.line(t);
  };
  auto rule = [&](int dashes, int nfb) {
    f.line(" " + std::string(at(dashes), '-') + std::string(at(12) * at(nfb), '-'));
  };
  // Prints the sub-tables first and the table of totals last, below a rule, although its position
  // is 0.
  auto order = [&](const std::function<void(int)>& row, int dashes, int nfb) {
    for (int k = 1; k < NTA1; ++k) row(k);
    rule(dashes, nfb);
    row(0);
  };
  f.line(std::string(1, f.rs.unites.CSAUT) +
         "INERTIE FOURNIE AUX FACTEURS PAR LES SOUS-TABLEAUX ET LE TABLEAU DES MARGES");
  f.line(" INA : INERTIE D'UN TABLEAU / INERTIE TOTALE  DANS LE NUAGE APPROCHE");
  for (int b = 0; b < blocks; ++b) {
    const int first = b * B, last = std::min(first + B, NF);
    f.line("");
    f.line("");
    titles("    TABLEAU  INA  ", first, last);
    rule(17, last - first);
    order(
        [&](int k) {
          std::string l = "      ";
          put_a(l, PNAME[at(k)], 4);
          l += ' ';
          put_i(l, per_mille(TINA[at(k)], INRAPP), 5);
          l += "  ";
          for (int fk = first; fk < last; ++fk) {
            put_i(l, half_up(1000.0 * share[at(k) * at(NF) + at(fk)]), 8);
            l += "    ";
          }
          f.line(l);
        },
        17, last - first);
  }
  f.line("");
  f.line("");
  f.line("");
  f.line(" INERTIE EXTRAITE PAR LES FACTEURS AUX SOUS-TABLEAUX ET AU TABLEAU DES MARGES");
  f.line("");
  f.line(" INI  : INERTIE D'UN TABLEAU / INERTIE TOTALE  DANS LE NUAGE INITIAL");
  f.line(" RAP  : INERTIE APPROCHEE / INERTIE INITIALE");
  f.line(" QLTA : QUALITE DE LA REPRESENTATION DANS LE NUAGE APPROCHE");
  f.line(" QLTI : QUALITE DE LA REPRESENTATION DANS LE NUAGE INITIAL");
  for (int b = 0; b < blocks; ++b) {
    const int first = b * B, last = std::min(first + B, NF);
    f.line("");
    f.line("");
    titles("    TABLEAU  INI    RAP   QLTA   QLTI  ", first, last);
    rule(38, last - first);
    order(
        [&](int k) {
          double S = 0;
          std::vector<double> v(at(NF), 0.0);
          // The sum runs over the NF factors, not just those of the block, so the quality columns
          // come out the same in each block.
          for (int fk = 0; fk < NF; ++fk) {
            if (TINA[at(k)] > 0)
              v[at(fk)] = VP[at(fk)] * share[at(k) * at(NF) + at(fk)] / TINA[at(k)];
            S += v[at(fk)];
          }
          std::string l = "      ";
          put_a(l, PNAME[at(k)], 4);
          l += ' ';
          const long long vals[4] = {per_mille(CHIP[at(k)], INRINI),
                                     per_mille(TINA[at(k)], CHIP[at(k)]), half_up(1000.0 * S),
                                     per_mille(S * TINA[at(k)], CHIP[at(k)])};
          for (long long x : vals) {
            put_i(l, x, 5);
            l += "  ";
          }
          for (int fk = first; fk < last; ++fk) {
            put_i(l, half_up(1000.0 * v[at(fk)]), 8);
            l += "    ";
          }
          f.line(l);
        },
        38, last - first);
  }
  // Cosines between the pre-analyses' axes and the global axes, into the rows of U.
  const int nfp = shown();
  f.line("");
  f.line("");
  f.line("");
  f.line(" COSINUS DES ANGLES ENTRE LES AXES D'INERTIE DES SOUS-TABLEAUX PUIS DU TABLEAU");
  f.line(" DES MARGES ET LES AXES D'INERTIE DE L'ANALYSE GLOBALE");
  f.line("");
  f.line(" COS2 : SOMMES DES COSINUS CARRES");
  f.line("");
  titles(" TABLEAU  AXE   COS2  ", 0, nfp);
  rule(21, nfp);
  order(
      [&](int k) {
        for (int t = 0; t < s.NFAC[at(k)]; ++t) {
          const int r = s.FOFF[at(k)] + t;
          double c2 = 0;
          for (int fk = 0; fk < NF; ++fk) {
            double& c = u(r, fk);
            // The cosine replaces the eigenvector's component: the component times the root of the
            // global eigenvalue, divided by the root of the axis's own inertia. An axis without
            // inertia gets 0. The division must be done once per row of U, which holds because
            // order visits each table once.
            c = RVA[at(r)] > 0 ? std::sqrt(std::max(VP[at(fk)], 0.0)) * c / RVA[at(r)] : 0.0;
            c2 += c * c;
          }
          std::string l = "   ";
          put_a(l, PNAME[at(k)], 4);
          l += ' ';
          put_i(l, t + 1, 5);
          l += "  ";
          put_i(l, half_up(1000.0 * c2), 5);
          l += "  ";
          for (int fk = 0; fk < nfp; ++fk) {
            put_i(l, coord(u(r, fk)), 8);
            l += "    ";
          }
          f.line(l);
        }
        if (k >= 1) f.line("");
      },
      21, nfp);
  if (IGCOS == 0) return;
  if (NF < 2) {
    // One global axis gives no plane to draw the cosines on.
    f.line("");
    f.line(" UN SEUL FACTEUR DANS L'ANALYSE GLOBALE : PAS DE REPRESENTATION DES COSINUS");
    return;
  }
  // Room for the axes of the active pre-analyses and 12 points that mark the circle of radius 1,
  // one every 30 degrees (0.866 is the cosine of 30), inside which the cosines lie.
  const int n = NFA + 12;
  std::vector<double> X(at(n)), Y(at(n));
  std::vector<std::string> labels(at(n));
  for (int k = 0; k < NTA1; ++k)
    for (int t = 0; t < s.NFAC[at(k)]; ++t) {
      const int r = s.FOFF[at(k)] + t;
      X[at(r)] = u(r, 0);
      Y[at(r)] = u(r, 1);
      std::string lab(4, ' ');
      // Example: the third factor of the sub-table at position 2 is labelled 2-3, and the first
      // factor of the table of totals T-1.
      lab[0] = k == 0 ? 'T' : multitable::identifier_char(k);
      lab[1] = '-';
      lab[2] = multitable::factor_char(t + 1);
      labels[at(r)] = lab;
    }
  static constexpr double CX[12] = {1,  0.866,  0.5,  0, -0.5, -0.866,
                                    -1, -0.866, -0.5, 0, 0.5,  0.866};
  static constexpr double CY[12] = {0, 0.5,  0.866,  1,  0.866,  0.5,
                                    0, -0.5, -0.866, -1, -0.866, -0.5};
  for (int c = 0; c < 12; ++c) {
    X[at(NFA + c)] = CX[c];
    Y[at(NFA + c)] = CY[c];
    labels[at(NFA + c)] = "*   ";
  }
  std::vector<int> ix(at(n)), iy(at(n));
  int NCHAR = 4, NPAGE = 1, OPT = 3;
  PLOTPT(f.rs, n, X, Y, {.h = 1, .v = 2, .NCHAR = NCHAR, .NPAGE = NPAGE, .OPT = OPT}, ix, iy,
         labels, title);
  f.line("");
  f.line("");
  f.line("");
  f.line(" LES FACTEURS DES SOUS-TABLEAUX SONT REPRESENTES DE LA FACON SUIVANTE : X-Y");
  f.line("");
  f.line(" X : IDENTIFICATEUR DU SOUS-TABLEAU (VOIR LA TABLE DE CORRESPONDANCE)");
  f.line(" Y : NUMERO DU FACTEUR (1 A 9 PUIS A POUR 10, B POUR 11...)");
  f.line("");
  f.line("       TABLE DE CORRESPONDANCE :");
  f.line(" NOM DU SS-TABLEAU   IDENTIFICATEUR  X");
  for (int k = 0; k < NTA1; ++k) {
    std::string l = "      ";
    put_a(l, PNAME[at(k)], 4);
    l += std::string(16, ' ');
    l += "   ";
    l += k == 0 ? 'T' : multitable::identifier_char(k);
    f.line(l);
  }
}

// ---- Supplementary elements, factor files and graphs --------------------------------------

void Kelma2::supplementary_header(int nfp) {
  const std::string r = " " + std::string(19, '-') + std::string(at(15) * at(nfp), '-');
  f.line(r);
  std::string t = "   NOM! FR  IN  QLT!";
  for (int k = 1; k <= nfp; ++k) {
    t += "  F";
    put_i(t, k, 1);
    // The place of CTR stays blank, since supplementary elements take no part in building the
    // axes, but the width stays 15.
    t += "   COR    !";
  }
  f.line(t);
  f.line(r);
}

// One element line of a supplementary element: coordinates g and their Cf in C, the squared
// cosines relative to cor_den (0 when it is not positive).
void Kelma2::supplementary_line(const std::string& name, long long FR, long long IN, long long QLT,
                                const double* g, const std::vector<double>& C, double cor_den) {
  std::string l = "  ";
  put_a(l, name, 4);
  l += '!';
  put_i(l, FR, 4);
  put_i(l, IN, 4);
  put_i(l, QLT, 4);
  l += '!';
  for (int fk = 0; fk < shown(); ++fk) {
    put_i(l, coord(g[fk]), 6);
    put_i(l, per_mille(C[at(fk)], cor_den), 4);
    l += "    !";
  }
  f.line(l);
}

// Places the supplementary columns on the global axes from the sums gathered by FAISTB. It goes on
// reading t3 where FAJSTB stopped and appends to t5 the variables of the supplementary sub-tables,
// their centres, then the variables of no sub-table.
void Kelma2::SUJSTB() {
  const int nfp = shown();
  const double tot = TOTP[0];
  const double inr = INRINI * tot;  // the initial inertia times the grand total
  auto fcs = [&](int t, int fk) -> double& { return FCS[at(t) * at(NF) + at(fk)]; };
  auto ffs = [&](int c, int fk) -> double& { return FFS[at(c) * at(NF) + at(fk)]; };
  // Columns outside the pre-analyses, by the transition formula.
  for (int t = 0; t < s.NCS; ++t) {
    const double m = MARG[at(s.NCT + t)];
    if (m <= 0) continue;
    for (int fk = 0; fk < NF; ++fk)
      fcs(t, fk) = VP[at(fk)] > 0 ? fcs(t, fk) / (std::sqrt(VP[at(fk)]) * m) : 0.0;
  }
  std::vector<double> C(at(std::max(s.NCMAX, 1))), G(at(NF)), Cf(at(NF));
  std::string name;
  auto element = [&](const std::string& nm, double w, double mass, double fr_base,
                     const double* g) {
    // The quality adds the squared cosines of the factors printed, although the record filed holds
    // the NF coordinates.
    double S = 0;
    for (int fk = 0; fk < NF; ++fk) {
      Cf[at(fk)] = mass * g[fk] * g[fk];
      if (fk < nfp) S += Cf[at(fk)];
    }
    const double head[2] = {raw(w), raw(fr_base)};
    io(*t5, t5->write(nm, head, std::span<const double>(g, at(NF))));
    supplementary_line(nm, per_mille(fr_base, tot), per_mille(w, inr), per_mille(S, w), g, Cf, w);
  };
  const std::string rule = " " + std::string(19, '-') + std::string(at(15) * at(nfp), '-');
  if (NT2 > 0) {
    std::vector<double> RINI(at(NT2), 0.0), RAPP(at(NT2), 0.0);
    f.line(std::string(1, f.rs.unites.CSAUT) +
           "FACTEURS SUR LES ELEMENTS DES SOUS-TABLEAUX SUPPLEMENTAIRES");
    f.line("");
    supplementary_header(nfp);
    for (int t = 0; t < NT2; ++t) {
      // c0 is the number of the sub-table's first factor among the supplementary ones, which is
      // how FFS and VFS are laid out.
      const int sp = NTA1 + t, nk = s.NFAC[at(sp)], c0 = s.FOFF[at(sp)] - s.NFA;
      const double ts = TOTP[at(sp)];
      for (int uu = 0; uu < nk; ++uu) {
        const int c = c0 + uu;
        // Brings the three sums to their final scale: VFS to the variance the cosines below are
        // divided by, the block to inertias in the approximated cloud, FFS to the coefficients
        // that turn pre-analysis coordinates into global ones. The factor in ts is common to VFS
        // and FFS squared, so it drops out of the cosine.
        VFS[at(c)] = ts > 0 ? VFS[at(c)] * tot / (ts * ts) : 0.0;
        double* row = BLK.data() + s.SOFF[at(sp)] + uu * nk;
        for (int w = 0; w < nk; ++w) row[w] = ts > 0 ? row[w] / ts : 0.0;
        const double r = RVP[at(s.FOFF[at(sp)] + uu)];
        for (int fk = 0; fk < NF; ++fk) {
          const double d = std::sqrt(std::max(VP[at(fk)], 0.0)) * r * ts;
          ffs(c, fk) = d > 0 ? ffs(c, fk) / d : 0.0;
        }
        // The diagonal of the block adds up to the approximated inertia of the sub-table.
        RAPP[at(t)] += row[uu];
      }
      for (int uu = 0; uu < s.NCOL[at(sp)]; ++uu) {
        const int j = s.COFF[at(sp)] + uu;
        double m[1];
        io(*t3, t3->read(name, m, std::span<double>(C.data(), at(nk))));
        RINI[at(t)] += W[at(j)];
        for (int fk = 0; fk < NF; ++fk) {
          // As for the active variables: the coordinate of the sub-table's centre plus the
          // deviation inside the sub-table.
          double v = fcs(t, fk);
          for (int k = 0; k < nk; ++k) v += C[at(k)] * ffs(c0 + k, fk);
          G[at(fk)] = v;
        }
        element(CNAME[at(j)], W[at(j)], MARG[at(j)], MARG[at(j)], G.data());
      }
      f.line(rule);
    }
    f.line("");
    f.line("");
    f.line("");
    f.line(" FACTEURS SUR LES CENTRES DE GRAVITE DES SOUS-TABLEAUX SUPPLEMENTAIRES");
    f.line("");
    supplementary_header(nfp);
    for (int t = 0; t < NT2; ++t) {
      const int sp = NTA1 + t, j = s.NCT + t;
      // The variables' inertias were summed from the global centre; without the centre's own
      // share, and divided by the grand total, they give the initial inertia inside the sub-table,
      // comparable to RAPP.
      RINI[at(t)] = tot > 0 ? (RINI[at(t)] - W[at(j)]) / tot : 0.0;
      element(CNAME[at(j)], W[at(j)], TOTP[at(sp)], TOTP[at(sp)], &fcs(t, 0));
    }
    // Inertia of the supplementary sub-tables extracted by the global axes.
    f.line(std::string(1, f.rs.unites.CSAUT) +
           "INERTIE EXTRAITE PAR LES FACTEURS AUX SOUS-TABLEAUX SUPPLEMENTAIRES");
    f.line("");
    f.line(" RAP  : INERTIE APPROCHEE / INERTIE INITIALE");
    f.line(" QLTA : QUALITE DE LA REPRESENTATION DANS LE NUAGE APPROCHE");
    f.line(" QLTI : QUALITE DE LA REPRESENTATION DANS LE NUAGE INITIAL");
    const int B = f.rs.unites.LARGIM == 80 ? 3 : 7;
    for (int first = 0; first < NF; first += B) {
      const int last = std::min(first + B, NF);
      f.line("");
      f.line("");
      std::string l = "    TABLEAU  RAP   QLTA   QLTI  ";
      for (int fk = first; fk < last; ++fk) {
        l += "     F";
        put_i(l, fk + 1, 1);
        l += "     ";
      }
      f.line(l);
      f.line(" " + std::string(32, '-') + std::string(at(12) * at(last - first), '-'));
      for (int t = 0; t < NT2; ++t) {
        const int sp = NTA1 + t, nk = s.NFAC[at(sp)], c0 = s.FOFF[at(sp)] - s.NFA;
        const double ts = TOTP[at(sp)];
        std::vector<double> v(at(NF), 0.0);
        double S = 0;
        for (int fk = 0; fk < NF; ++fk) {
          for (int uu = 0; uu < nk; ++uu) {
            const double r = RVP[at(s.FOFF[at(sp)] + uu)], x = ffs(c0 + uu, fk);
            v[at(fk)] += r * r * x * x;
          }
          // Share of the approximated inertia taken by axis fk; ts / tot brings the sub-table's
          // weights to those of the whole table. A sub-table with no approximated inertia shows 0.
          v[at(fk)] = tot > 0 && RAPP[at(t)] > 0 ? v[at(fk)] * ts / tot / RAPP[at(t)] : 0.0;
          S += v[at(fk)];
        }
        l = "      ";
        put_a(l, CNAME[at(s.NCT + t)], 4);
        l += ' ';
        for (long long x : {per_mille(RAPP[at(t)], RINI[at(t)]), half_up(1000.0 * S),
                            per_mille(S * RAPP[at(t)], RINI[at(t)])}) {
          put_i(l, x, 5);
          l += "  ";
        }
        for (int fk = first; fk < last; ++fk) {
          put_i(l, half_up(1000.0 * v[at(fk)]), 8);
          l += "    ";
        }
        f.line(l);
      }
    }
    f.line("");
    f.line("");
    f.line("");
    f.line(" COSINUS DE L'ANGLE ENTRE LES AXES D'INERTIE DES SOUS-TABLEAUX SUPPLEMENTAIRES");
    f.line(" ET LES AXES D'INERTIE OBTENUS");
    f.line("");
    f.line(" COS2 : SOMME DES COSINUS CARRES");
    f.line("");
    std::string l = " TABLEAU  AXE   COS2  ";
    for (int fk = 0; fk < nfp; ++fk) {
      l += "     F";
      put_i(l, fk + 1, 1);
      l += "     ";
    }
    f.line(l);
    f.line(" " + std::string(22, '-') + std::string(at(12) * at(nfp), '-'));
    for (int t = 0; t < NT2; ++t) {
      const int sp = NTA1 + t, nk = s.NFAC[at(sp)], c0 = s.FOFF[at(sp)] - s.NFA;
      for (int uu = 0; uu < nk; ++uu) {
        const int c = c0 + uu;
        const double r = RVP[at(s.FOFF[at(sp)] + uu)];
        std::vector<double> cs(at(NF), 0.0);
        double c2 = 0;
        for (int fk = 0; fk < NF; ++fk) {
          // Multiplying by r takes out the division made when FFS was scaled, and the root of the
          // variance turns the product into a cosine; an axis without variance shows 0.
          cs[at(fk)] = VFS[at(c)] > 0 ? ffs(c, fk) * r / std::sqrt(VFS[at(c)]) : 0.0;
          c2 += cs[at(fk)] * cs[at(fk)];
        }
        l = "   ";
        put_a(l, CNAME[at(s.NCT + t)], 4);
        l += ' ';
        put_i(l, uu + 1, 5);
        l += "  ";
        put_i(l, half_up(1000.0 * c2), 5);
        l += "  ";
        for (int fk = 0; fk < nfp; ++fk) {
          put_i(l, coord(cs[at(fk)]), 8);
          l += "    ";
        }
        f.line(l);
      }
    }
  }
  if (s.NCS > NT2) {
    f.line(std::string(1, f.rs.unites.CSAUT) + "FACTEURS SUR LES ELEMENTS SUPPLEMENTAIRES DE J");
    f.line("");
    supplementary_header(nfp);
    // The first NT2 entries of FCS are the centres printed above; the variables of no sub-table
    // come after them.
    for (int t = NT2; t < s.NCS; ++t) {
      const int j = s.NCT + t;
      element(CNAME[at(j)], W[at(j)], MARG[at(j)], MARG[at(j)], &fcs(t, 0));
    }
  }
}

// Places the supplementary rows on the global axes as means of the active variables' coordinates.
// t1 must stand just after the active rows, where pre_analyses or FAISTB leaves it, and the
// results are appended to t4 behind those of the active rows.
void Kelma2::SUISTB() {
  const int nfp = shown();
  const double tot = TOTP[0];
  std::vector<double> GJ(at(s.NJA) * at(NF)), FI(at(NF)), C(at(NF)), SUBT(at(NT1)), EXT(at(NTJ));
  std::string ident;
  io(*t5, t5->rewind());
  // The first NJA records of t5 are the active variables in extended column order, so record c
  // belongs to column NTA + c.
  for (int c = 0; c < s.NJA; ++c) {
    double head[2];
    io(*t5, t5->read(ident, head, std::span<double>(GJ.data() + at(c) * at(NF), at(NF))));
  }
  f.line(std::string(1, f.rs.unites.CSAUT) + "FACTEURS SUR LES ELEMENTS SUPPLEMENTAIRES DE I");
  f.line("");
  supplementary_header(nfp);
  for (int i = 0; i < NI2; ++i) {
    io(*t1, t1->read(ident, SUBT, EXT));
    scale_record(SUBT, EXT);
    const double p = SUBT[0];
    std::fill(FI.begin(), FI.end(), 0.0);
    std::fill(C.begin(), C.end(), 0.0);
    double D = 0, S = 0;
    long long FR = 0, IN = 0, QLT = 0;
    if (p > 0) {
      for (int c = 0; c < s.NJA; ++c) {
        const int j = s.NTA + c;
        const double x = EXT[at(j)];
        const double e = tot > 0 ? p * MARG[at(j)] / tot : 0.0;
        // D is the row's chi-square against the active margins, that is inertia times the grand
        // total; divided by the row's total it becomes the squared distance to the centre.
        if (e > 0) D += (x - e) * (x - e) / e;
        for (int fk = 0; fk < NF; ++fk) FI[at(fk)] += x * GJ[at(c) * at(NF) + at(fk)] / p;
      }
      const double D2 = D / p;
      for (int fk = 0; fk < NF; ++fk) {
        FI[at(fk)] = VP[at(fk)] > 0 ? FI[at(fk)] / std::sqrt(VP[at(fk)]) : 0.0;
        // These are squared cosines already, which is why supplementary_line gets 1.0 as divisor.
        // A row with no active total keeps zeros throughout but is still filed and printed, so
        // that the count of records in t4 holds.
        C[at(fk)] = D2 > 0 ? FI[at(fk)] * FI[at(fk)] / D2 : 0.0;
        if (fk < nfp) S += C[at(fk)];
      }
      QLT = half_up(1000.0 * S);
      FR = per_mille(p, tot);
      IN = per_mille(D, INRINI * tot);
    }
    const double head[2] = {raw(D), raw(p)};
    io(*t4, t4->write(ident, head, FI));
    supplementary_line(ident, FR, IN, QLT, FI.data(), C, 1.0);
  }
}

// Copies the factors from the scratch files to the files asked for and closes them. If closing the
// row file fails, the column file is not written.
void Kelma2::STOSTB(int& status) {
  std::string fmt;
  FMTST7(f.rs, "FACT", fmt);
  std::string ident;
  std::vector<double> F(at(NF));
  double head[2];
  auto copy = [&](ScratchFile& from, int count, int unit) {
    for (int k = 0; k < count; ++k) {
      io(from, from.read(ident, head, F));
      ECRFAC(f.rs, ident, head[0], head[1], F, NF, unit, fmt);
    }
  };
  if (IUFI != 0) {
    io(*t4, t4->rewind());
    copy(*t4, NI, IUFI);
    DEFUNI(f.rs, "ECRI", "FERM", IUFI, 1, status);
    if (status != 0) return;
  }
  if (IUFJ == 0) return;
  io(*t5, t5->rewind());
  // The output has the variables first and the centres at the end, while t5 has each group of
  // centres after its variables. As the file is read in sequence, the centres are held in memory
  // on the way.
  copy(*t5, s.NJA, IUFJ);
  struct Centre {
    std::string id;
    double head[2];
    std::vector<double> F;
  };
  std::vector<Centre> centres(at(NT));
  auto keep = [&](int k) {
    Centre& c = centres[at(k)];
    c.F.assign(at(NF), 0.0);
    io(*t5, t5->read(c.id, c.head, c.F));
  };
  for (int k = 0; k < s.NTA; ++k) keep(k);
  // The counts follow the order in which FAJSTB and SUJSTB wrote t5; changing the order there
  // means changing it here.
  copy(*t5, s.NJS, IUFJ);
  // The supplementary centres follow the supplementary variables whenever there are
  // supplementary sub-tables.
  for (int k = s.NTA; k < NT; ++k) keep(k);
  copy(*t5, s.NCS - NT2, IUFJ);
  for (const Centre& c : centres) ECRFAC(f.rs, c.id, c.head[0], c.head[1], c.F, NF, IUFJ, fmt);
  DEFUNI(f.rs, "ECRI", "FERM", IUFJ, 2, status);
}

// Draws the requested graphs, reading the factors again from the start of t4 and t5 for each of
// them.
void Kelma2::GRASTB() {
  std::vector<double> X, Y, F(at(NF));
  std::vector<std::string> labels;
  std::string ident;
  double head[2];
  auto take = [&](ScratchFile& from, int count, bool keep, int h, int v) {
    for (int k = 0; k < count; ++k) {
      io(from, from.read(ident, head, F));
      // Unwanted records are still read, because the file can reach the wanted ones behind them in
      // no other way.
      if (!keep) continue;
      X.push_back(F[at(h - 1)]);
      Y.push_back(F[at(v - 1)]);
      labels.push_back(ident);
    }
  };
  for (const auto& q : GRREQ) {
    const int h = q[0], v = q[1], GI = q[2], GJ = q[3];
    // An axis beyond the factors the global analysis kept has no coordinate to draw.
    if (h < 1 || v < 1 || h > NF || v > NF || (GI == 0 && GJ == 0)) continue;
    X.clear();
    Y.clear();
    labels.clear();
    io(*t4, t4->rewind());
    io(*t5, t5->rewind());
    if (GI != 0) {
      // GI is 1 for the active rows, 2 for the supplementary ones, and another value but 0 for
      // both; GJ does the same for the columns, with the centres of gravity among them.
      take(*t4, NI1, GI != 2, h, v);
      if (GI != 1) take(*t4, NI2, true, h, v);
    }
    if (GJ != 0) {
      take(*t5, s.NTA + s.NJA, GJ != 2, h, v);
      if (GJ != 1) take(*t5, s.NCS + s.NJS, true, h, v);
    }
    const int n = static_cast<int>(X.size());
    // A graph with fewer than two points is not drawn.
    if (n < 2) continue;
    // A non-zero frame digit is passed on as a negative number of pages.
    int NCHAR = q[5], OPT = q[6], NPAGE = q[8] != 0 ? -q[7] : q[7];
    std::vector<int> ix(at(n)), iy(at(n));
    PLOTPT(f.rs, n, X, Y, {.h = h, .v = v, .NCHAR = NCHAR, .NPAGE = NPAGE, .OPT = OPT}, ix, iy,
           labels, f.title);
  }
}

}  // namespace

void KELMA2(RunState& rs, int& MEMOIR, int& status) {
  program::run_struct<Kelma2>(rs, MEMOIR, status);
}
