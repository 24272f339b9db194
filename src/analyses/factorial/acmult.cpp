#include "analyses/factorial/acmult.h"

#include <algorithm>
#include <map>
#include <cmath>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "analyses/factorial/acm_common.h"
#include "analyses/factorial/acm_results.h"
#include "cards/program_cards.h"
#include "cards/labels_factorial.h"
#include "program/grafac.h"
#include "program/stofac.h"
#include "cards/cards.h"
#include "listing/diagon.h"
#include "cards/reader_state.h"
#include "listing/listing_util.h"
#include "workfiles/tables.h"
#include "opener/defuni.h"
#include "monitor/progstart.h"
#include "state/run_state.h"
#include "runtime/stop.h"

using namespace cards;
using namespace listing;
using namespace workfiles;

namespace acm {

using program::Next;
using program::put_a;
using program::put_i;

namespace {

using cards::labels::acmult::OPTIONS_LABEL;
using cards::labels::acmult::PARAM_LABEL;
constexpr std::string_view ORGAN_LABEL =
    "ORGAN (ORGANISATION DES NQ QUESTIONS, 1=ACTIVE, 0=SUPPLEMENTAIRE) :";
using cards::labels::acmult::MODSUP_LABEL;
constexpr std::string_view GRAPHE_LABEL =
    "GRAPHE (NGR DEMANDES DE GRAPHIQUES) : X,Y,GI,GJ,NCHAR,OPT,NPAGE,CADRE";
constexpr std::string_view LISTE_LABEL = "LISTE (LECTURE DU TABLEAU DES DONNEES - A,F) :";

constexpr int CARD_OPTIONS = cards::ACMULT_CARDS.ordinal("OPTIONS"),
              CARD_ORGAN = cards::ACMULT_CARDS.ordinal("ORGAN"),
              CARD_MODSUP = cards::ACMULT_CARDS.ordinal("MODSUP"),
              CARD_GRAPHE = cards::ACMULT_CARDS.ordinal("GRAPHE"),
              CARD_LISTE = cards::ACMULT_CARDS.ordinal("LISTE");

constexpr int DEFAULT_NJMAX = 300, DEFAULT_MODMAX = 20;

using listing::truncated;

}  // namespace

// ---- Cards -------------------------------------------------------------------------------

// CARACM: the cards that follow OPTIONS.
int CARACM(program::Frame& f, int NQ, int NQ2, int MODSUP, int& NGR, long long& NEEDPL,
           std::span<char> fmt, Cards& cards, int NF, int NI, int NJMAX) {
  const size_t nq = static_cast<size_t>(std::max(NQ, 0));
  cards.ORGAN.assign(nq, 1);
  if (NQ2 != 0) {
    if (program::read_card(f, {.code = "80I1",
                               .label = ORGAN_LABEL,
                               .card = CARD_ORGAN,
                               .nival = NQ,
                               .ival = cards.ORGAN}) != 0)
      return 1;
    long long zeros = 0;  // values are the user's: summed without overflow
    for (int v : cards.ORGAN) zeros += 1 - static_cast<long long>(v);
    if (zeros != NQ2) {
      f.line("");
      f.line(" PROBLEME POUR LES QUESTIONS SUPPLEMENTAIRES");
      std::string l = " NQ2 =";
      put_i(l, NQ2, 3);
      l += "      NOMBRE DE ZEROS DANS L'INSTRUCTION ORGAN =";
      put_i(l, zeros, 3);
      f.line(l);
      return 1;
    }
  }

  cards.MSQ.clear();
  cards.MSM.clear();
  for (int k = 0; k < MODSUP; ++k) {
    cards::Keywords<MODSUP_LABEL> v;
    if (program::read_keywords<PROGRAMS>(f, "16I5", CARD_MODSUP, v) != 0) return 1;
    cards.MSQ.push_back(v.get<"NUMQ">());
    cards.MSM.push_back(v.get<"MODAL">());
  }

  NEEDPL = 0;
  for (auto& r : cards.REQ) r.fill(0);
  if (NGR > 0) {
    NGR = std::min(NGR, 8);
    std::array<int, 80> buf{};
    if (program::read_card(f, {.code = "80I1",
                               .label = GRAPHE_LABEL,
                               .card = CARD_GRAPHE,
                               .nival = 10 * NGR,
                               .ival = buf}) != 0)
      return 1;
    bool individuals = false;
    for (size_t r = 0; r < 8; ++r) {
      std::copy_n(buf.begin() + static_cast<std::ptrdiff_t>(10 * r), 10, cards.REQ[r].begin());
      if (cards.REQ[r][2] != 0) individuals = true;
    }
    for (const auto& r : cards.REQ) {
      if (r[0] > NF || r[1] > NF) {
        f.free_line({});
        f.free_line({"ACMULT89:"});
        f.free_line({"ERREUR: ci dessus graphe demande facteur > NF"});
        f.free_line({});
        throw rt::ProcessStop{1};
      }
    }
    if (!plot_pages_valid(f, cards.REQ)) return 1;
    if (individuals) NEEDPL = static_cast<long long>(NI) + NJMAX + 1;
    NEEDPL = 3 * NEEDPL + NF;
  }

  cards.QNAMES.assign(nq, std::string(4, ' '));
  if (program::read_card(f, {.code = "LIST",
                             .label = LISTE_LABEL,
                             .card = CARD_LISTE,
                             .nnames = NQ,
                             .names = cards.QNAMES,
                             .text = fmt}) != 0)
    return 1;
  for (auto& n : cards.QNAMES) n.resize(4, ' ');
  return 0;
}

// ---- Reading the data --------------------------------------------------------------------

int category_code(double x) {
  // The nearest integer: a code written as -1 is -1, and 2.98 or 3.02 (a code that went
  // through a computation) is 3.
  if (std::isnan(x)) return 0;
  constexpr double lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
  return static_cast<int>(std::clamp(std::round(x), lo, hi));
}

std::string category_name(std::string_view question, int code, int rank) {
  std::string q(question);
  q.resize(4, ' ');
  const std::string digits = std::to_string(code);
  std::string s;
  if (digits.size() <= 3) {
    // The question's first characters, then the code: SEX1, AG12, Q105, SE-1.
    s = q.substr(0, 4 - digits.size()) + digits;
  } else {
    // A code too wide for the name: the question's first character, then "#" and the
    // category's rank within its question (the listing says which code each stands for);
    // from rank 100, "#" and the rank in three base-36 digits, a name still its own.
    if (rank < 100) {
      s = q.substr(0, 1) + "#" + (rank < 10 ? "0" : "") + std::to_string(rank);
    } else {
      constexpr const char* digits36 = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
      s = "#";
      for (int d = 36 * 36, r = rank; d > 0; r %= d, d /= 36) s += digits36[r / d % 36];
    }
  }
  s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
  s.resize(4, ' ');
  return s;
}

bool next_row(program::Frame& f, const RowSource& src, std::string& ident, std::span<double> x) {
  if (src.replay) {
    program::ScratchFile s2(f.rs, f.factor_scratch);
    const int st = s2.read(ident, {}, x);
    if (st == rt::IOSTAT_END) return false;
    check_io(f.rs, s2, st);
    return true;
  }
  if (!program::read_row(f, ident, x, static_cast<int>(x.size()))) return false;
  ident.resize(4, ' ');
  return true;
}

void keep_row(program::Frame& f, const RowSource& src, const std::string& ident,
              std::span<const double> x) {
  if (src.replay) return;
  program::ScratchFile s2(f.rs, f.factor_scratch);
  check_io(f.rs, s2, s2.write(ident, {}, x));
}

void restart_data(program::Frame& f, RowSource& src) {
  if (src.card_input) {
    src.replay = true;
    return;
  }
  rewind_table(f.rs, f.data_unit);
}

bool rows_checked(program::Frame& f, Settings& s, int rows) {
  program::Params p;
  // A table shorter than the card says is said once, on the pass that goes on.
  p.NI = s.short_said ? rows : std::max(s.NI_announced, rows);
  p.NI1 = s.NI1;
  p.NI2 = s.NI2;
  if (program::check_row_count(f, p, rows, true) != Next::Go) return false;
  s.short_said = true;
  s.NI1 = p.NI1;
  return true;
}

int place_categories(const std::vector<Found>& found, int NQ, Categories& cat) {
  const size_t nq = static_cast<size_t>(NQ);
  cat.NJ = static_cast<int>(found.size());
  cat.NCATQ.assign(nq, 0);
  for (const Found& e : found) ++cat.NCATQ[static_cast<size_t>(e.q)];
  cat.OFFQ.assign(nq, 0);
  for (size_t q = 1; q < nq; ++q) cat.OFFQ[q] = cat.OFFQ[q - 1] + cat.NCATQ[q - 1];
  const size_t nj = found.size();
  cat.CODES.assign(nj, 0);
  cat.COUNTS.assign(nj, 0);
  cat.ACTIVE.assign(nj, 0);
  std::vector<int> filled(nq, 0);
  for (const Found& e : found) {
    const size_t q = static_cast<size_t>(e.q);
    const size_t at = static_cast<size_t>(cat.OFFQ[q] + filled[q]++);
    cat.CODES[at] = e.code;
    cat.COUNTS[at] = e.count;
    cat.ACTIVE[at] = e.active;
  }
  int maxq = 0;
  for (int n : cat.NCATQ) maxq = std::max(maxq, n);
  return maxq;
}

void sort_and_flag(const Settings& s, const Cards& cards, bool rare_on_active, Categories& cat) {
  cat.FLAGS.assign(static_cast<size_t>(cat.NJ), 0);
  std::vector<size_t> order;
  std::vector<int> codes, counts, active;
  for (size_t q = 0; q < cat.NCATQ.size(); ++q) {
    const size_t off = static_cast<size_t>(cat.OFFQ[q]), n = static_cast<size_t>(cat.NCATQ[q]);
    if (n == 0) continue;
    if (n == 1) {
      cat.FLAGS[off] = 0;  // a question that does not vary takes no part in the analysis
      continue;
    }
    order.resize(n);
    for (size_t k = 0; k < n; ++k) order[k] = off + k;
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return cat.CODES[a] < cat.CODES[b]; });
    codes.resize(n);
    counts.resize(n);
    active.resize(n);
    for (size_t k = 0; k < n; ++k) {
      codes[k] = cat.CODES[order[k]];
      counts[k] = cat.COUNTS[order[k]];
      active[k] = cat.ACTIVE[order[k]];
    }
    for (size_t k = 0; k < n; ++k) {
      const size_t at = off + k;
      cat.CODES[at] = codes[k];
      cat.COUNTS[at] = counts[k];
      cat.ACTIVE[at] = active[k];
      int flag = 1;
      const int count = rare_on_active ? active[k] : counts[k];
      // A category that no active individual takes has no mass: it is supplementary in
      // both programs, so that their category files hold the same records.
      if (cards.ORGAN[q] == 0 || count <= s.EFFMIN || active[k] == 0) flag = 0;
      for (size_t m = 0; m < cards.MSQ.size(); ++m) {
        if (cards.MSQ[m] == static_cast<int>(q) + 1 && cards.MSM[m] == codes[k]) {
          flag = 0;
          break;
        }
      }
      cat.FLAGS[at] = flag;
    }
  }
  cat.NJ1 = 0;
  for (int v : cat.FLAGS) cat.NJ1 += v;
  cat.NJ2 = cat.NJ - cat.NJ1;
}

void name_categories(const Cards& cards, int NQ, Categories& cat) {
  cat.CATNAMES.assign(static_cast<size_t>(cat.NJ), std::string(4, ' '));
  for (size_t q = 0; q < static_cast<size_t>(NQ); ++q)
    for (int k = 0; k < cat.NCATQ[q]; ++k) {
      const size_t at = static_cast<size_t>(cat.OFFQ[q] + k);
      cat.CATNAMES[at] = category_name(cards.QNAMES[q], cat.CODES[at], k + 1);
    }
  cat.NAMES2.clear();
  for (int flag : {1, 0})
    for (size_t j = 0; j < cat.CATNAMES.size(); ++j)
      if (cat.FLAGS[j] == flag) cat.NAMES2.push_back(cat.CATNAMES[j]);
}

void print_rank_names(program::Frame& f, const Cards& cards, int NQ, const Categories& cat) {
  for (size_t q = 0; q < static_cast<size_t>(NQ); ++q)
    for (int k = 0; k < cat.NCATQ[q]; ++k) {
      const size_t at = static_cast<size_t>(cat.OFFQ[q] + k);
      if (std::to_string(cat.CODES[at]).size() <= 3) continue;
      std::string l = " LA MODALITE ";
      put_a(l, cat.CATNAMES[at], 4);
      l += " DE LA VARIABLE ";
      put_a(l, cards.QNAMES[q], 4);
      l += " A LE CODE " + std::to_string(cat.CODES[at]);
      f.line(l);
    }
  // Two categories of one name (the first letters of two questions alike, and their codes
  // or ranks): the listing and the factor file cannot tell them apart but by their order.
  std::map<std::string, size_t> first;  // name -> the first category that bears it
  std::vector<size_t> question(cat.CATNAMES.size());
  for (size_t q = 0; q < static_cast<size_t>(NQ); ++q)
    for (int k = 0; k < cat.NCATQ[q]; ++k) question[static_cast<size_t>(cat.OFFQ[q] + k)] = q;
  // One line each within 80 columns (codes of eleven characters at most), the first ten,
  // then how many in all.
  constexpr int SHOWN = 10;
  int count = 0;
  for (size_t at = 0; at < cat.CATNAMES.size(); ++at) {
    const auto [it, fresh] = first.emplace(cat.CATNAMES[at], at);
    if (fresh) continue;
    if (++count > SHOWN) continue;
    const size_t was = it->second;
    std::string l = " ATTENTION : NOM ";
    put_a(l, cat.CATNAMES[at], 4);
    l += " : " + std::string(cards.QNAMES[question[was]].substr(0, 4)) + " CODE " +
         std::to_string(cat.CODES[was]) + " ET " +
         std::string(cards.QNAMES[question[at]].substr(0, 4)) + " CODE " +
         std::to_string(cat.CODES[at]);
    f.line(l);
  }
  if (count > SHOWN) {
    std::string l = " ATTENTION : EN TOUT";
    put_i(l, count, 8);
    l += " MODALITES ONT LE NOM D'UNE AUTRE";
    f.line(l);
  }
}

namespace {

// ACMULT's flat counts, with the running count and percentage of each question.
void print_flat_counts(program::Frame& f, const Settings& s, const Cards& cards,
                       const Categories& cat) {
  const std::string rule = " " + std::string(72, '-');
  f.line(std::string(1, f.rs.unites.CSAUT) +
         "TRIS A PLAT  (LES MODALITES MISES EN SUPPLEMENTAIRES SONT PRECEDEES D'UN *)");
  f.line("");
  f.line(" VARIABLE  MODALITE     NOM      EFFECTIF  EFFECTIF      %      % CUMULE");
  f.line(std::string(44, ' ') + "CUMULE   ");
  f.line("");
  f.line(rule);
  for (size_t q = 0; q < static_cast<size_t>(s.NQ); ++q) {
    std::string l = "  ";
    put_a(l, cards.QNAMES[q], 4);
    f.line(l);
    long long running = 0;
    double running_pct = 0.0;
    for (int k = 0; k < cat.NCATQ[q]; ++k) {
      const size_t at = static_cast<size_t>(cat.OFFQ[q] + k);
      const double pct = cat.COUNTS[at] * 100.0 / s.NI;
      running += cat.COUNTS[at];
      running_pct += pct;
      l = "           ";
      put_i(l, cat.CODES[at], 5);
      l += cat.FLAGS[at] == 1 ? "       " : "     * ";
      put_a(l, cat.CATNAMES[at], 4);
      l += "    ";
      put_i(l, cat.COUNTS[at], 7);
      l += "   ";
      put_i(l, running, 7);
      l += "     ";
      put_f(l, pct, 7, 2);
      l += "   ";
      put_f(l, running_pct, 7, 2);
      l += "   ";
      f.line(l);
    }
    f.line(rule);
  }
}

}  // namespace

Discovery discover_categories(program::Frame& f, const Settings& s, RowSource& src,
                              bool stop_when_full) {
  const size_t nq = static_cast<size_t>(s.NQ);
  program::ScratchFile s2(f.rs, f.factor_scratch);
  check_io(f.rs, s2, s2.rewind());

  Discovery d;
  std::vector<std::vector<int>> of_question(nq);
  std::vector<double> x(nq);
  std::string ident;
  for (int i = 0; i < s.NI; ++i) {
    if (!next_row(f, src, ident, x)) break;
    ++d.rows;
    const int active = i < s.NI1 ? 1 : 0;
    for (size_t q = 0; q < nq && !(stop_when_full && d.full); ++q) {
      const int c = category_code(x[q]);
      bool known = false;
      for (int e : of_question[q]) {
        Found& entry = d.found[static_cast<size_t>(e)];
        if (entry.code == c) {
          ++entry.count;
          entry.active += active;
          known = true;
          break;
        }
      }
      if (known) continue;
      if (static_cast<long long>(d.found.size()) >= s.NJMAX) {
        d.full = true;
        ++d.NJ;
        continue;
      }
      ++d.NJ;
      of_question[q].push_back(static_cast<int>(d.found.size()));
      d.found.push_back(Found{static_cast<int>(q), c, 1, active});
    }
    // Rows that follow the cards are all kept, for the next pass to read them back.
    if (stop_when_full && d.full && !(src.card_input && !src.replay)) break;
    keep_row(f, src, ident, x);
  }
  check_io(f.rs, s2, s2.rewind());
  return d;
}

// LECACM: one pass over the data.
int LECACM(program::Frame& f, Settings& s, const Cards& cards, Categories& cat, RowSource& src) {
  // Once the room of NJMAX categories is full, every value not in the table still counts,
  // so that the count shows the room needed.
  const Discovery d = discover_categories(f, s, src, false);
  const std::vector<Found>& found = d.found;
  const long long NJ = d.NJ;
  const int rows = d.rows;
  s.NI = rows;

  if (d.full) {
    const int nj = static_cast<int>(std::min<long long>(NJ, std::numeric_limits<int>::max()));
    f.line("");
    std::string l = " LE NOMBRE DE MODALITES (=";
    put_i(l, nj, 5);
    l += ")  DEPASSE LE NOMBRE MAXIMUM DONNE =";
    put_i(l, s.NJMAX, 5);
    f.line(l);
    f.line(RESUMES);
    s.NJMAX = nj;
    restart_data(f, src);
    return 1;
  }

  if (!rows_checked(f, s, rows)) return 2;

  const int maxq = place_categories(found, s.NQ, cat);
  if (maxq > s.MODMAX) {
    f.line("");
    std::string l = " LE MAXIMUM DE MODALITES PAR QUESTION (=";
    put_i(l, maxq, 5);
    l += ") DEPASSE LE MAXIMUM AUTORISE =";
    put_i(l, s.MODMAX, 5);
    f.line(l);
    f.line(RESUMES);
    s.MODMAX = maxq;
    restart_data(f, src);
    return 1;
  }
  sort_and_flag(s, cards, false, cat);
  name_categories(cards, s.NQ, cat);
  print_flat_counts(f, s, cards, cat);
  print_rank_names(f, cards, s.NQ, cat);
  return 0;
}

// ---- The disjunctive coding and the matrix ---------------------------------------------

namespace {

// Analysis order, column sums, the accumulated matrix and scratch 1. Returns the total of the
// active categories of the active individuals.
double code_individuals(program::Frame& f, const Settings& s, const Categories& cat, Matrix& m) {
  const size_t nj = static_cast<size_t>(cat.NJ), nj1 = static_cast<size_t>(cat.NJ1),
               nq = static_cast<size_t>(s.NQ);
  // Analysis order: for each question, its active categories take the next active
  // positions and the others the next supplementary ones.
  m.order.assign(nj, 0);
  std::vector<size_t> position(nj);
  size_t next_active = 0, next_sup = nj1;
  for (size_t j = 0; j < nj; ++j) {
    const size_t at = cat.FLAGS[j] == 1 ? next_active++ : next_sup++;
    m.order[at] = static_cast<int>(j);
    position[j] = at;
  }
  m.c.assign(nj, 0.0);
  m.S.assign(nj1 * nj1, 0.0);

  program::ScratchFile s1(f.rs, f.row_scratch), s2(f.rs, f.factor_scratch);
  check_io(f.rs, s1, s1.rewind());
  check_io(f.rs, s2, s2.rewind());
  std::vector<double> x(nq), z(nj, 0.0);
  std::vector<size_t> ones, active_ones;
  std::string ident;
  double akt = 0.0;
  const double weight = 1.0;
  for (int i = 0; i < s.NI; ++i) {
    check_io(f.rs, s2, s2.read(ident, {}, x));
    for (size_t j : ones) z[j] = 0.0;
    ones.clear();
    active_ones.clear();
    for (size_t q = 0; q < nq; ++q) {
      const int code = category_code(x[q]);
      const auto first = cat.CODES.begin() + cat.OFFQ[q];
      const auto last = first + cat.NCATQ[q];
      const auto it = std::lower_bound(first, last, code);
      if (it == last || *it != code) continue;
      const size_t at = position[static_cast<size_t>(it - cat.CODES.begin())];
      z[at] = 1.0;
      ones.push_back(at);
      if (at < nj1) active_ones.push_back(at);
    }
    if (i < s.NI1) {
      for (size_t j : ones) m.c[j] += 1.0;
      if (!active_ones.empty()) {
        for (size_t a : active_ones)
          for (size_t b : active_ones)
            if (b <= a) m.S[b * nj1 + a] += 1.0;
        akt += static_cast<double>(active_ones.size());
      }
    }
    check_io(f.rs, s1, s1.write(ident, {&weight, 1}, z));
  }
  check_io(f.rs, s1, s1.rewind());
  check_io(f.rs, s2, s2.rewind());
  return akt;
}

// The matrix of the analysis from the accumulated one, with the trivial factor removed.
void scale_matrix(const Settings& s, Matrix& m, int NJ1) {
  const size_t nj1 = static_cast<size_t>(NJ1);
  for (size_t j = 0; j < nj1; ++j) {
    if (m.c[j] == 0.0) continue;
    for (size_t k = 0; k <= j; ++k) {
      if (m.c[k] == 0.0) continue;
      const double r = std::sqrt(m.c[j] * m.c[k]);
      double& v = m.S[k * nj1 + j];
      v = s.NI1 * v / (m.AKT * r) - r / m.AKT;
    }
  }
}

// The disjunctive table in bands: the column sums always, the rows when IOUT asks.
void print_disjunctive(program::Frame& f, const Settings& s, const Categories& cat,
                       const Matrix& m) {
  int K = program::decimal_print_scale(m.AKT);
  if (K > 0) K = 0;
  const double scale = std::pow(10.0, K);
  const int w = program::band_width(f.rs);
  const int bands = program::band_count(cat.NJ, w);
  program::ScratchFile s1(f.rs, f.row_scratch);
  std::vector<double> z(static_cast<size_t>(cat.NJ));
  std::string ident;
  double weight = 0.0;
  for (int b = 0; b < bands; ++b) {
    const int first = b * w, last = std::min((b + 1) * w, cat.NJ);
    const std::string rule = " " + std::string(12 + 6 * static_cast<size_t>(last - first), '-');
    if (s.IOUT != 0) f.page_eject();
    if (K != 0)
      program::exponent_line(f, " LES POIDS DES LIGNES ET DES COLONNES SONT MULTIPLIES PAR  10 **",
                             K);
    f.line(rule);
    f.line(program::names_line(cat.NAMES2, first, last));
    f.line(rule);
    std::string l = " PJ(J)  !";
    for (int j = first; j < last; ++j)
      put_i(l, truncated(scale * m.c[static_cast<size_t>(j)] + 0.5), 6);
    put_i(l, truncated(scale * m.AKT + 0.5), 6);
    f.line(l);
    f.line(rule);
    if (s.IOUT != 0) {
      for (int i = 0; i < s.NI; ++i) {
        check_io(f.rs, s1, s1.read(ident, {&weight, 1}, z));
        l = " ";
        put_a(l, ident, 4);
        l += "   !";
        for (int j = first; j < last; ++j) put_i(l, truncated(z[static_cast<size_t>(j)] + 0.05), 6);
        put_i(l, truncated(scale * weight + 0.5), 6);
        f.line(l);
      }
    }
    check_io(f.rs, s1, s1.rewind());
  }
}

}  // namespace

double build_matrix(program::Frame& f, const Settings& s, const Categories& cat, Matrix& m) {
  const double original = code_individuals(f, s, cat, m);
  // Every active individual counts for each active question, whether or not its category
  // of that question takes part in the analysis.
  m.AKT = static_cast<double>(s.NQ - s.NQ2) * s.NI1;
  scale_matrix(s, m, cat.NJ1);
  return original;
}

// BURACM: disjunctive coding, matrix, and the disjunctive table.
void BURACM(program::Frame& f, const Settings& s, const Cards& cards, const Categories& cat,
            Matrix& m) {
  (void)cards;
  const double original = build_matrix(f, s, cat, m);
  f.free_line({"AKT original=", static_cast<float>(original)});
  f.free_line({"AKT corrige:", static_cast<float>(m.AKT)});
  print_disjunctive(f, s, cat, m);
}

// ---- The main routine --------------------------------------------------------------------

namespace {

// Words of the work array in each phase, as the program carves it.
struct Needs {
  // ORGAN, MODSUP pairs, question names.
  static Words cards(const Settings& s) {
    return Words(2) * s.NQ + Words(2) * std::max(s.MODSUP, 1);
  }
  static Words data(const Settings& s, bool specific) {
    const Words nq = s.NQ, njmax = s.NJMAX, modmax = s.MODMAX;
    return cards(s) + Words(3) * nq +
           (specific ? Words(9) * njmax + Words(4) * modmax : Words(8) * njmax + Words(3) * modmax);
  }
  static Words analysis(const Settings& s, const Categories& cat, bool individuals_drawn) {
    const Words nj = cat.NJ, nj1 = cat.NJ1;
    const Words start = cards(s) + Words(3) * s.NQ + Words(9) * nj;
    Words need = start + max(nj1 * nj1 + DIAGON_WORK(cat.NJ1, s.NF), Words(s.NF) * nj);
    if (individuals_drawn)
      need = max(need, Words(3) * (Words(s.NI) + Words(s.NJMAX) + 1) + Words(s.NF));
    return need;
  }
};

bool draws_individuals(const Settings& s, const Cards& cards) {
  if (s.NGR <= 0) return false;
  for (const auto& r : cards.REQ)
    if (r[2] != 0) return true;
  return false;
}

// Whether the step binds a file to the unit through one of its $F lines.
bool step_names_unit(const RunState& rs, int unit) {
  for (const StepEntry& e : rs.ruvoru.entries)
    if (e.unit == unit || e.unit == -unit) return true;
  return false;
}

bool writes_supplementary_categories(int STFJ) { return STFJ == 2 || STFJ == 3; }

// The incompatibility message of parameters that leave nothing to analyse.
void incompatible(program::Frame& f, const Settings& s) {
  f.line("");
  std::string l = " INCOMPATIBILITE DANS LES PARAMETRES NI,NJ,NF,NI2,NJ2 :";
  for (int v : {s.NI, s.NQ, s.NF, s.NI2, s.NQ2}) put_i(l, v, 5);
  program::refuse(f, {l, ""});
}

// From the end of the cards to the end of the program. Returns how the program ends and,
// through need, the last need computed.
Next analyse(program::Frame& f, Settings& s, Cards& cards, Categories& cat, Words& need,
             int& MEMOIR, int& status, const Variant& v) {
  // Reading passes, until the categories fit their room.
  RowSource src;
  src.card_input = f.data_unit == f.rs.unites.IENTR;
  for (;;) {
    need = Needs::data(s, v.specific);
    if (const Next fits = program::check_memory(f, need, MEMOIR); fits != Next::Go) return fits;
    const int r = v.specific ? LECSPE(f, s, cards, cat, src) : LECACM(f, s, cards, cat, src);
    if (r == 1) continue;
    if (r != 0) return Next::Error;
    break;
  }
  if (s.NF == -1) return Next::Go;

  program::Params p;
  p.NI = s.NI;
  p.NJ = cat.NJ;
  p.NF = s.NF;
  p.NI2 = s.NI2;
  p.NJ2 = cat.NJ2;
  const long long bound =
      std::min(static_cast<long long>(s.NI) - s.NI2, 0LL + cat.NJ - cat.NJ2) - 1;
  if (program::reduce_factors(f, p, bound) != Next::Go) return Next::Error;
  s.NF = p.NF;

  const bool individuals = draws_individuals(s, cards);
  need = Needs::analysis(s, cat, individuals);
  if (const Next fits = program::check_memory(f, need, MEMOIR); fits != Next::Go) return fits;

  // The supplementary categories' FACT output, when neither a supplementary question nor a
  // MODSUP card opened it: opened now when the step names its file, even with no category
  // left supplementary by the data, so that the file is this run's (empty then) and never
  // one an earlier run left.
  if (f.fact_units[3] == 0 && writes_supplementary_categories(s.STFJ) &&
      step_names_unit(f.rs, 24)) {
    DEFUNI(f.rs, "ECRI", "OUVE", f.fact_units[3], 4, status);
    if (status != 0) return Next::Return;
  }

  Matrix m;
  if (v.specific)
    MATSPE(f, s, cards, cat, m);
  else
    BURACM(f, s, cards, cat, m);

  // Diagonalisation.
  f.page_eject();
  if (v.specific) {
    std::string l = " VARIANCE DU NUAGE (SOMME DES VALEURS PROPRES) =  ";
    put_f(l, m.VAR, 15, 8);
    f.line(l);
  }
  std::vector<double> VAL;
  double TRACE = 0.0;
  if (program::diagonalise(f, m.S, VAL, cat.NJ1, s.NF, s.IMPVP, TRACE) != 0) {
    program::diagonalisation_failure(f);
    return Next::Error;
  }
  // Only after a successful diagonalisation: a failed one must leave no eigenvalues behind
  // for the follow-up job to take as results.
  if (v.specific) write_eigenvalues(f, VAL);

  const program::FactorRecords records{.NI = s.NI,
                                       .NI1 = s.NI1,
                                       .NI2 = s.NI2,
                                       .NJ = cat.NJ,
                                       .NJ1 = cat.NJ1,
                                       .NJ2 = cat.NJ2,
                                       .NF = s.NF,
                                       .scratch = f.factor_scratch};
  FACACM(f.rs, cat.NAMES2, m.c, VAL, m.S, m.AKT, records, f.row_scratch);

  program::OutputSteps out;
  out.print_tables = [&] {
    if (s.IMPFI != 0) {
      IMPIND(f, VAL, s.NI1, TRACE, s.NF, s.NI, s.NI1, s.NI2, f.factor_scratch, s.IMPFI);
    } else {
      program::ScratchFile s2(f.rs, f.factor_scratch);
      check_io(f.rs, s2, s2.skip(s.NI));
    }
    if (s.IMPFJ != 0)
      IMPMOD(f, VAL, cat.OFFQ, cat.NCATQ, cat.FLAGS, cards.QNAMES, m.AKT, TRACE, records, s.NQ,
             s.IMPFJ);
  };
  out.plots = [&] {
    const int P = cat.NJ + 1 + (individuals ? s.NI : 0);
    GRAACM(f, P, cards.REQ, f.title, records);
  };
  out.factor_files = [&] {
    std::vector<double> work(static_cast<size_t>(s.NF));
    STOFAC(f.rs, work, records,
           {.STFI = s.STFI,
            .STFJ = s.STFJ,
            .u1 = f.fact_units[0],
            .u2 = f.fact_units[1],
            .u3 = f.fact_units[2],
            .u4 = f.fact_units[3]});
    // The fourth output asked for and no category supplementary: the file stays empty.
    if (f.fact_units[3] != 0 && cat.NJ2 == 0) {
      f.line("");
      f.line(" AUCUNE MODALITE SUPPLEMENTAIRE : FICHIER DES MODALITES SUPPLEMENTAIRES VIDE");
    }
  };
  // A negative NGR asks for no plot: CARACM read no GRAPHE card for it.
  program::factor_outputs(s.IMPFI, s.IMPFJ, std::max(s.NGR, 0), s.STFI, s.STFJ, out);
  return Next::Go;
}

}  // namespace

void run_program(RunState& rs, int& MEMOIR, int& status, const Variant& v) {
  program::Frame f(rs, PROGRAM_CODE);
  if (program::start_program(f, v.banner, status) != Next::Go) return;

  auto error_end = [&] { program::end_error(f); };
  if (program::read_title(f) != Next::Go) return error_end();
  reader_state(rs).cards.libprg.set(1, f.title);

  program::Params p;
  if (program::read_params(f, program::ParamCard(PROGRAMS, PARAM_LABEL, "NQ", "NQ2"), p) !=
      Next::Go)
    return error_end();
  // The frame's opens, with the supplementary questions in place of the supplementary
  // columns: the fourth output is opened for them.
  const Next opened = program::open_data_and_outputs(f, p, status);
  if (opened != Next::Go) return program::end_program(f, opened, 0, MEMOIR);
  Settings s;
  s.NI = p.NI;
  s.NI_announced = p.NI;
  s.NQ = p.NJ;
  s.NF = p.NF;
  s.NI2 = p.NI2;
  s.NQ2 = p.NJ2;
  s.LECIJ = p.LECIJ;
  s.STFI = p.STFI;
  s.STFJ = p.STFJ;
  s.NI1 = p.NI1;

  cards::Keywords<OPTIONS_LABEL> o;
  if (program::read_keywords<PROGRAMS>(f, "16I5", CARD_OPTIONS, o) != 0) return error_end();
  s.NJMAX = o.get_or<"NJMAX">(DEFAULT_NJMAX);
  s.MODMAX = o.get_or<"MODMAX">(DEFAULT_MODMAX);
  s.EFFMIN = o.get<"EFFMIN">();
  s.MODSUP = o.get<"MODSUP">();
  s.IOUT = o.get<"IOUT">();
  s.IMPVP = o.get<"IMPVP">();
  s.IMPFI = o.get<"IMPFI">();
  s.IMPFJ = o.get<"IMPFJ">();
  s.NGR = o.get<"NGR">();

  // Supplementary categories named on MODSUP cards have their FACT output too.
  if (s.MODSUP > 0 && f.fact_units[3] == 0 && writes_supplementary_categories(s.STFJ)) {
    DEFUNI(rs, "ECRI", "OUVE", f.fact_units[3], 4, status);
    if (status != 0) return;
  }

  // Counts that leave no question or a negative number of individuals to read.
  if (s.NQ < 1 || s.NQ2 < 0 || s.NQ2 > s.NQ || s.NI2 < 0) {
    incompatible(f, s);
    return error_end();
  }

  Words need = Needs::cards(s);
  if (const Next fits = program::check_memory(f, need, MEMOIR); fits != Next::Go)
    return program::end_program(f, fits, need, MEMOIR);
  Cards cards;
  long long NEEDPL = 0;
  std::string& fmt = reader_state(rs).liste.FMTLEC[0];
  if (CARACM(f, s.NQ, s.NQ2, s.MODSUP, s.NGR, NEEDPL, std::span<char>(fmt.data(), fmt.size()),
             cards, s.NF, s.NI, s.NJMAX) != 0)
    return error_end();

  Categories cat;
  const Next next =
      program::guarded(f, [&] { return analyse(f, s, cards, cat, need, MEMOIR, status, v); });
  program::end_program(f, next, need, MEMOIR);
}

}  // namespace acm

// ACMULT: multiple correspondence analysis.
void ACMULT(RunState& rs, int& MEMOIR, int& status) {
  static const acm::Variant kAcmult{
      {" Z E V A N - 90 -", "", " ACMULT - ANALYSE DES CORRESPONDANCES MULTIPLES", ""}, false};
  acm::run_program(rs, MEMOIR, status, kAcmult);
}
