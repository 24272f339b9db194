/*
 * Turns tables of factor coordinates, weights and inertias into interpretation aids per element
 * and axis, then lists, summarises and plots them. aid_program runs run_program under a guard: it
 * reads the parameter cards, opens the inputs, checks the memory need, and has LECAFC fill the
 * tables held in one Run. relative_weights then rescales if needed, and CALAFC, or CALAID when
 * run.pca is set, writes one aid record per element to two scratch units. GRAAFC reads those
 * records back in sequence, so their order and the rewinds matter. Elements are numbered with the
 * rows first and the columns from NI on, and in each set the active ones come before the
 * supplementary ones.
 */
#include "analyses/aids/aidafc.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <string>

#include "analyses/aids/aidafc_internal.h"
#include "cards/program_cards.h"
#include "cards/labels_aids.h"
#include "workfiles/fmtstd.h"
#include "numeric/need.h"
#include "listing/plotpt.h"
#include "workfiles/short_file.h"
#include "workfiles/tables.h"
#include "opener/defuni.h"
#include "monitor/progstart.h"
#include "runtime/format.h"
#include "runtime/record.h"
#include "runtime/stop.h"
#include "state/run_state.h"

using namespace listing;
using namespace numeric;
using namespace workfiles;

using program::Next;
using program::put_i;

namespace aidafc {

namespace {

constexpr std::string_view BANNER =
    " AIDE A L'INTERPRETATION D'UNE ANALYSE DES CORRESPONDANCES (AIDAFC)";
constexpr std::string_view BANNER_PCA =
    " AIDE A L'INTERPRETATION D'UNE ANALYSE EN COMPOSANTES PRINCIPALES (AIDACP)";
using cards::labels::aid::DEMANDES_LABEL;
using cards::labels::aid::PARAM_LABEL;
// The programs that run on this file's steps.
constexpr cards::Programs PROGRAMS = "AIDAFC AIDACP";
constexpr std::string_view RESUME_LABEL = "RESUME (NTR DEMANDES) : KF,ORDRE,GI,GJ,CLAIR,NBRE";
constexpr std::string_view RECAPI_LABEL = "RECAPI (NTF DEMANDES) : KF,ORDRE,GI,GJ,NBRE";
constexpr std::string_view DUZERI_LABEL = "DUZERI (NHI DEMANDES) : KF,NPAGE,GI,GJ";
constexpr std::string_view GRAPHE_LABEL =
    "GRAPHE (NGR DEMANDES) : X,Y,GI,GJ,NCHAR,CONTRI,NPAGE,CADRE";
constexpr std::array<program::CardLabel, 2> LISTE_LABELS = {
    "LISTE (LECTURE DES IDENTIFICATEURS DU PREMIER ENSEMBLE - A) :",
    "LISTE (LECTURE DES IDENTIFICATEURS DU SECOND ENSEMBLE - A) :"};

// Ten requests of ten digits fill exactly the 100 values that LECAFC reads a card into, and
// read_requests fills an array of ten; a larger limit needs both enlarged.
constexpr int MAX_REQUESTS = 10;
// Sixteen characters are the four names of four that an aid record stores for the identifier in
// clear, so this limit is tied to write_record and read_record.
constexpr int MAX_CLEAR = 16;

Next card_error() { return Next::Error; }

// Checks one input switch: a value that names no input of a needed table is refused.
bool switch_ok(Run& run, std::string_view name, int value, bool needed) {
  // The value -1, no input, passes only for a table that is not needed: LECNJ = -1 is accepted
  // with NCARJ = 0 and refused with NCARJ = 3.
  if (value == 1 || value == 2 || (!needed && value == -1)) return true;
  run.f.line("");
  std::string l = " VALEUR DE ";
  l += name;
  l += " NON PREVUE (1 OU 2) :";
  put_i(l, value, 5);
  program::refuse(run.f, {l});
  return false;
}

// Opens one input: 2 the card input, 1 the input of the ordinal, -1 none.
Next open_input(Run& run, int sw, int ordinal, int& unit, int& status) {
  // With the switch at -1 the unit stays 0; LECAFC then skips the table, because its count is zero
  // too.
  unit = 0;
  if (sw == 2) {
    unit = run.f.rs.unites.IENTR;
  } else if (sw == 1) {
    // A failed opening leaves its code in status for the caller and ends the run through
    // Next::Return, not as a card error.
    DEFUNI(run.f.rs, "LECT", "OUVE", unit, ordinal, status);
    if (status != 0) return Next::Return;
  }
  return Next::Go;
}

// The end-of-file message of a short input.
void short_file(Run& run, int read, std::string_view what, int unit) {
  ::short_file(run.f.rs, read, what, unit,
               run.pca ? ShortForm::OneLine : ShortForm::FileOnSecondLine);
}

// A request takes ten one-digit values, of which the fifth and tenth are not used. The digits 1 3
// 1 0 0 1 0 2 5 0 give KF 1, ORDRE 3, GI 1, GJ 0, CLAIR 1 and NBRE 25. RECAPI has no CLAIR, so its
// caller passes clear as false and the field is set to 0.
void read_requests(std::array<aids::AidRequest, 10>& req, std::span<const int> v, int n,
                   bool clear) {
  for (int r = 0; r < n; ++r) {
    const int* g = v.data() + 10 * r;
    aids::AidRequest& q = req[static_cast<size_t>(r)];
    q.KF = g[0];
    q.ORDRE = g[1];
    q.GI = g[2];
    q.GJ = g[3];
    q.CLAIR = clear ? g[5] : 0;
    q.NBRE = 100 * g[6] + 10 * g[7] + g[8];
    // Under ORDRE 3, a count of 98 is kept while 99 and 250 both become 0.
    if (q.ORDRE == 3 && q.NBRE >= 99) q.NBRE = 0;
  }
}

// LECAFC: the request cards, the LISTE cards of the identifiers in clear and every input
// record. Returns 0, or 1 after a card error or a short file.
int LECAFC(Run& run) {
  program::Frame& f = run.f;
  // One buffer serves all four request cards; it is zeroed again before each later one so that no
  // digit of the previous card can remain in it.
  std::vector<int> v(100, 0);
  if (run.NTR > 0) {
    if (program::read_card(f, {.code = "80I1",
                               .label = RESUME_LABEL,
                               .card = cards::AID_CARDS.ordinal("RESUME"),
                               .nival = 10 * run.NTR,
                               .ival = v}) != 0)
      return 1;
    read_requests(run.resume, v, run.NTR, true);
  }
  if (run.NTF > 0) {
    std::fill(v.begin(), v.end(), 0);
    if (program::read_card(f, {.code = "80I1",
                               .label = RECAPI_LABEL,
                               .card = cards::AID_CARDS.ordinal("RECAPI"),
                               .nival = 10 * run.NTF,
                               .ival = v}) != 0)
      return 1;
    read_requests(run.recap, v, run.NTF, false);
  }
  if (run.NHI > 0) {
    std::fill(v.begin(), v.end(), 0);
    if (program::read_card(f, {.code = "80I1",
                               .label = DUZERI_LABEL,
                               .card = cards::AID_CARDS.ordinal("DUZERI"),
                               .nival = 5 * run.NHI,
                               .ival = v}) != 0)
      return 1;
    // These requests take five digits each, of which the first four are kept.
    for (int r = 0; r < run.NHI; ++r) {
      const int* g = v.data() + 5 * r;
      run.hist[static_cast<size_t>(r)] = {g[0], g[1], g[2], g[3]};
    }
  }
  if (run.NGR > 0) {
    std::fill(v.begin(), v.end(), 0);
    if (program::read_card(f, {.code = "80I1",
                               .label = GRAPHE_LABEL,
                               .card = cards::AID_CARDS.ordinal("GRAPHE"),
                               .nival = 10 * run.NGR,
                               .ival = v}) != 0)
      return 1;
    for (int r = 0; r < run.NGR; ++r) {
      const int* g = v.data() + 10 * r;
      auto& q = run.graph[static_cast<size_t>(r)];
      q[0] = g[0];
      q[1] = g[1];
      // An axis above NF would index past the coordinates of a record when GRAAFC reads entry X -
      // 1. The run leaves by ProcessStop with code 1 here, unlike the other card errors, which
      // return 1. An axis below 1 is left to GRAAFC.
      if (q[0] > run.NF || q[1] > run.NF) {
        const int out = f.listing();
        f.line("");
        rt::write_free(f.rs.units, out, {run.pca ? "AIDACP89:" : "AIDAFC89:"});
        rt::write_free(f.rs.units, out, {"  ERREUR: ci dessus facteur demande > NF"});
        rt::write_free(f.rs.units, out, {"  execution abandonnee."});
        throw rt::ProcessStop{1};
      }
      // The fifth digit is skipped, so NCHAR comes from the sixth. The digits 1 2 1 1 0 4 0 1 1 0
      // ask for axes 1 and 2, both sets at 1, NCHAR 4, CONTRI 0, NPAGE 1 and CADRE 1.
      q[2] = g[2];
      q[3] = g[3];
      q[4] = g[5];
      q[5] = g[6];
      q[6] = g[7];
      q[7] = g[8];
    }
  }
  const std::array<int, 2> ncar = {run.NCARI, run.NCARJ};
  constexpr std::array<int, 2> liste_cards = {cards::AID_CARDS.ordinal("LISTE_I"),
                                              cards::AID_CARDS.ordinal("LISTE_J")};
  for (int s = 0; s < 2; ++s) {
    // A set without characters in clear has no LISTE card, so none may be read for it: the next
    // card would be taken in its place.
    if (ncar[static_cast<size_t>(s)] <= 0) continue;
    std::string& fmt = run.ident_format[static_cast<size_t>(s)];
    fmt.assign(800, ' ');
    std::string names[1] = {"    "};
    if (program::read_card(f, {.code = "LIST",
                               .label = LISTE_LABELS[static_cast<size_t>(s)],
                               .card = liste_cards[static_cast<size_t>(s)],
                               .nnames = 0,
                               .names = names,
                               .text = std::span<char>(fmt.data(), fmt.size())}) != 0)
      return 1;
    // A name lies on its own line: a card that gives fewer characters there is refused
    // before any name is read.
    const int want = ncar[static_cast<size_t>(s)];
    if (const int got = line_characters(fmt, 0, want); got < want) {
      program::refuse(f, line_characters_refusal(s == 0 ? "NCARI" : "NCARJ", want, got));
      return 1;
    }
  }

  std::string fact_format;
  FMTSTD(f.rs, "FACT", fact_format);
  const int nf = run.NF;
  // The index e runs over the whole table, rows and columns together, while short_file is given e
  // - first, the number of records read from this input alone.
  auto read_facts = [&](int first, int count, int unit, std::string_view what) {
    for (int e = first; e < first + count; ++e) {
      int iend = 0;
      // The table grows a record at a time: a file whose records hold fewer than NF
      // coordinates is refused at its first record, before NIJ x NF words are filled.
      run.F.resize((static_cast<size_t>(e) + 1) * static_cast<size_t>(nf), 0.0);
      // The span is built for each element after the resize, as its words exist only from then on.
      // With NF = 3, element 2 owns words 6 to 8.
      std::span<double> coords(run.F.data() + static_cast<size_t>(e) * static_cast<size_t>(nf),
                               static_cast<size_t>(nf));
      TABFAC(f.rs, run.ident[static_cast<size_t>(e)], run.inertia[static_cast<size_t>(e)],
             run.weight[static_cast<size_t>(e)], coords, nf, unit, fact_format, iend);
      if (iend != 0) {
        short_file(run, e - first, what, unit);
        return false;
      }
    }
    return true;
  };
  auto read_clear = [&](int first, int count, int n, int unit, const std::string& fmt,
                        std::string_view what) {
    std::vector<std::string> ch(static_cast<size_t>(n), "    ");
    // TABALF takes the format as writable characters, so it works on a copy and the format kept in
    // Run stays as read.
    std::string text(fmt);
    for (int e = first; e < first + count; ++e) {
      int iend = 0;
      TABALF(f.rs, ch, n, unit, std::span<char>(text.data(), text.size()), iend);
      if (iend != 0) {
        short_file(run, e - first, what, unit);
        return false;
      }
      std::string& c = run.clear[static_cast<size_t>(e)];
      // The identifier is padded to its full sixteen characters, which write_record relies on.
      // Only the first character of each name read is kept, and n cannot pass sixteen because
      // run_program has cut NCARI and NCARJ.
      c.assign(MAX_CLEAR, ' ');
      for (int k = 0; k < n; ++k) c[static_cast<size_t>(k)] = ch[static_cast<size_t>(k)][0];
    }
    return true;
  };
  // The inputs are read in a fixed order: row factors, row identifiers, column factors, column
  // identifiers. Those whose switch is 2 share the card input and follow one another there, so
  // changing the order would read one table as another.
  if (!read_facts(0, run.NI, run.unit_FI, "FACTEURS LIGNES")) return 1;
  if (run.NCARI > 0 &&
      !read_clear(0, run.NI, run.NCARI, run.unit_NI, run.ident_format[0], "IDENTIFICATEURS LIGNES"))
    return 1;
  if (run.NJ > 0) {
    if (!read_facts(run.NI, run.NJ, run.unit_FJ, "FACTEURS COLONNES")) return 1;
    if (run.NCARJ > 0 &&
        !read_clear(run.NI, run.NJ, run.NCARJ, run.unit_NJ, run.ident_format[1],
                    run.pca ? "IDENTICATEURS COLONNES" : "IDENTIFICATEURS COLONNES"))
      return 1;
  }
  return 0;
}

long long half(double v) { return program::half_up(v); }

// Weights are relative: when the totals over the reference elements (weight, inertia, the
// axes' inertias) pass the doubles, every weight and every inertia in the weights' unit (all
// but those of AIDACP's variables, which are variances) is divided by the power of two that
// brings the largest weight below 1: the aids, ratios of those, keep their bits. A weight
// that this brings below the doubles is refused, naming its record. False after a refusal.
bool relative_weights(Run& run) {
  // The reference elements must be those that the aids are later computed from: the active rows
  // for AIDACP, otherwise the active columns, or the active rows when there are no columns. With
  // NI = 10, NJ = 5 and NJ2 = 1, a correspondence analysis starts at element 10 and takes 4.
  const int first = run.pca || run.NJ < 1 ? 0 : run.NI;
  const int count = run.pca ? run.NI1 : run.NJ >= 1 ? run.NJ1 : run.NI1;
  const Totals t = reference_totals(run.F, run.weight, run.inertia, run.NF, first, count);
  // reference_totals has already divided the inertias by PT; multiplying back tests the undivided
  // sums, which are the ones that can overflow.
  bool finite = std::isfinite(t.PT) && std::isfinite(t.IT * t.PT);
  for (double v : t.VP) finite = finite && std::isfinite(v * t.PT);
  if (finite) return true;
  double largest = 0.0;
  for (double w : run.weight) largest = std::max(largest, std::fabs(w));
  // Zero and infinity have no usable exponent for ilogb, so the weights are then left unchanged.
  if (!std::isfinite(largest) || largest == 0.0) return true;
  // A largest weight of 12 has exponent 3, so the shift is 4 and the weight becomes 12 / 16 =
  // 0.75.
  run.weight_shift = std::ilogb(largest) + 1;
  const int in_unit = run.pca ? run.NI : run.NIJ;
  for (int e = 0; e < run.NIJ; ++e) {
    double& w = run.weight[static_cast<size_t>(e)];
    // A weight that was already zero stays zero and is no reason to refuse; only one that the
    // scaling itself pushes below the normal range, where bits are lost, counts.
    const bool had = w != 0.0;
    w = std::ldexp(w, -run.weight_shift);
    if (e < in_unit) {
      double& m = run.inertia[static_cast<size_t>(e)];
      m = std::ldexp(m, -run.weight_shift);
    }
    if (had && std::fabs(w) < DBL_MIN) {
      const bool row = e < run.NI;
      // The record number given is counted from 1 within its own set: with NI = 10, element 12 is
      // column record 3.
      program::far_weight(run.f, row ? e + 1 : e - run.NI + 1, run.ident[static_cast<size_t>(e)],
                          row ? "FACTEURS LIGNES" : "FACTEURS COLONNES");
      return false;
    }
  }
  return true;
}

// CALAFC: the totals over the reference elements, then the aids of every element, written
// as one aid record per element on the scratch unit of its set. Returns false (after its
// message) when a total needed as a divisor is zero.
bool CALAFC(Run& run) {
  const int nf = run.NF;
  const int first = run.NJ >= 1 ? run.NI : 0;
  const int count = run.NJ >= 1 ? run.NJ1 : run.NI1;
  const Totals t = reference_totals(run.F, run.weight, run.inertia, nf, first, count);
  run.PT = t.PT;
  run.IT = t.IT;
  run.VP = t.VP;
  // Written as a negated comparison so that a total that is not a number is refused along with
  // zero and negative ones.
  if (!(t.PT > 0.0) || !std::isfinite(t.PT)) {
    program::refuse(run.f, {"", " LE POIDS TOTAL DES ELEMENTS ACTIFS DE REFERENCE EST NUL"});
    return false;
  }
  for (int k = 0; k < nf; ++k) {
    if (!(t.VP[static_cast<size_t>(k)] > 0.0)) {
      // No contribution to an axis of zero inertia can be measured.
      run.f.line("");
      std::string l = " L'INERTIE DU FACTEUR";
      put_i(l, k + 1, 3);
      l += " EST NULLE SUR LES ELEMENTS ACTIFS DE REFERENCE";
      program::refuse(run.f, {l});
      return false;
    }
  }
  AidRecord r;
  // Supplementary elements get their aids here too, measured against totals to which they did not
  // contribute.
  for (int e = 0; e < run.NIJ; ++e) {
    const std::span<const double> f(run.F.data() + static_cast<size_t>(e) * static_cast<size_t>(nf),
                                    static_cast<size_t>(nf));
    double q = 0.0;
    // A negative q comes from a negative weight, for which no cosine exists; the value is shown on
    // the console and the run stops with code 1.
    if (!element_aids(f, run.weight[static_cast<size_t>(e)], run.inertia[static_cast<size_t>(e)], t,
                      r, q)) {
      rt::write_free(run.f.rs.units, rt::CONSOLE_UNIT,
                     {"aidafc89: erreur q=", static_cast<float>(q)});
      throw rt::ProcessStop{1};
    }
    r.ident = run.ident[static_cast<size_t>(e)];
    r.clear = run.clear[static_cast<size_t>(e)];
    // Records are written in table order, which is how GRAAFC later tells an active element from a
    // supplementary one: by its position alone.
    run.write_record(e < run.NI ? 0 : 1, r);
  }
  run.rewind(0);
  run.rewind(1);
  return true;
}

// The work-array need of the three stages.
Words need_of(const Run& run) {
  // The counts become Words before they are multiplied, so the products are not formed in int. For
  // a correspondence analysis with NI = 10, NJ = 5, NF = 3 and both NTR and NTF positive, reading
  // needs 15 * 10 + 27 = 177, listing 156 + 20 * 10 = 356 and the summaries 147 + 200 = 347.
  const Words NI = run.NI, NJ = run.NJ, NF = run.NF, MX = std::max(run.NI, run.NJ);
  const Words reading = (NI + NJ) * (NF + 7) + Words(9) * NF;
  const Words listing = run.NTR > 0 ? Words(52) * NF + (Words(3) * NF + 11) * MX : Words(49) * NF;
  const Words recap =
      run.NTF > 0 || run.NHI > 0 ? Words(49) * NF + Words(run.pca ? 21 : 20) * MX : Words(0);
  Words plots = 0;
  if (run.pca && run.NGR > 0) {
    // The plot arrays: four of the point capacity and one record's NF words. The need is
    // known before the plot cards are read, so the capacity is the larger one.
    plots = Words(4) * max(NJ + 13, NI + NJ + 1) + NF;
  }
  // The need is the largest stage, not the sum: 356 in that example.
  return max(max(reading, listing), max(recap, plots));
}

// Next::Error reports a refused card or table, Next::Return a failed opening whose code is in
// status, and Next::Go a full run. The need stays 0 for the caller until the counts are known.
Next run_program(Run& run, int& MEMOIR, int& status, Words& need) {
  program::Frame& f = run.f;
  DEBPRG(f.rs, f.MODBAT, f.rs.unites.IENTR, f.rs.unites.IIMPR);
  program::banner(f, run.pca ? BANNER_PCA : BANNER);
  if (program::read_title(f) != Next::Go) return card_error();
  cards::Keywords<PARAM_LABEL> p;
  if (program::read_keywords<PROGRAMS>(f, "16I5", cards::AID_CARDS.ordinal("PARAM"), p) != 0)
    return card_error();
  run.NI = p.get<"NI">();
  run.NJ = p.get<"NJ">();
  run.NF = p.get<"NF">();
  run.NI2 = p.get<"NI2">();
  run.NJ2 = p.get<"NJ2">();
  run.NCARI = p.get<"NCARI">();
  run.NCARJ = p.get<"NCARJ">();
  run.LECFI = p.get<"LECFI">();
  run.LECNI = p.get<"LECNI">();
  run.LECFJ = p.get<"LECFJ">();
  run.LECNJ = p.get<"LECNJ">();
  for (int* sw : {&run.LECFI, &run.LECNI, &run.LECFJ, &run.LECNJ})
    if (*sw == 0) *sw = 1;
  // This follows the defaulting of 0 to 1, so a table that the counts rule out is switched off
  // whatever its card said, and no file is opened for it.
  if (run.NJ == 0) run.LECFJ = -1;
  if (run.NCARI == 0) run.LECNI = -1;
  if (run.NCARJ == 0) run.LECNJ = -1;

  // Counts that no table can have: nothing sensible could be read or printed.
  if (run.NI < 1 || run.NJ < 0 || run.NF < 1 || run.NI2 < 0 || run.NI2 > run.NI || run.NJ2 < 0 ||
      run.NJ2 > run.NJ) {
    return program::refuse(f, {"", " PARAMETRES INCOMPATIBLES (NI, NJ, NF, NI2, NJ2)"});
  }
  if (!switch_ok(run, "LECFI", run.LECFI, true) ||
      !switch_ok(run, "LECNI", run.LECNI, run.NCARI > 0) ||
      !switch_ok(run, "LECFJ", run.LECFJ, run.NJ > 0) ||
      !switch_ok(run, "LECNJ", run.LECNJ, run.NCARJ > 0))
    return Next::Error;
  Next next = Next::Go;
  // The ordinals 1 to 4 are fixed to the four inputs, so a file keeps its number even when the
  // ones before it are absent or on cards.
  if ((next = open_input(run, run.LECFI, 1, run.unit_FI, status)) != Next::Go) return next;
  if ((next = open_input(run, run.LECNI, 2, run.unit_NI, status)) != Next::Go) return next;
  if ((next = open_input(run, run.LECFJ, 3, run.unit_FJ, status)) != Next::Go) return next;
  if ((next = open_input(run, run.LECNJ, 4, run.unit_NJ, status)) != Next::Go) return next;
  // Supplementary elements are the last of their set: NI = 10 with NI2 = 2 leaves elements 0 to 7
  // active.
  run.NI1 = run.NI - run.NI2;
  run.NJ1 = run.NJ - run.NJ2;

  cards::Keywords<DEMANDES_LABEL> d;
  if (program::read_keywords<PROGRAMS>(f, "16I5", cards::AID_CARDS.ordinal("DEMANDES"), d) != 0)
    return card_error();
  // The request counts are held to 0 to 10 before need_of and LECAFC use them as sizes.
  run.NTR = std::clamp(d.get<"NTR">(), 0, MAX_REQUESTS);
  run.NTF = std::clamp(d.get<"NTF">(), 0, MAX_REQUESTS);
  run.NHI = std::clamp(d.get<"NHI">(), 0, MAX_REQUESTS);
  run.NGR = std::clamp(d.get<"NGR">(), 0, MAX_REQUESTS);
  // More than sixteen characters are cut to sixteen: NCARI = 20 reads 16. This must precede
  // LECAFC, which sizes its reading by these counts.
  run.NCARI = std::min(run.NCARI, MAX_CLEAR);
  run.NCARJ = std::min(run.NCARJ, MAX_CLEAR);

  need = need_of(run);
  // The check comes before the tables are allocated, so a request too large for MEMOIR ends
  // without taking the storage.
  if (fit(need, MEMOIR) != Fit::Within) return program::check_memory(f, need, MEMOIR);
  run.NIJ = run.NI + run.NJ;

  DEFUNI(f.rs, "TRAV", "OUVE", run.scratch[0], 1, status);
  if (status != 0) return Next::Return;
  DEFUNI(f.rs, "TRAV", "OUVE", run.scratch[1], 2, status);
  if (status != 0) return Next::Return;

  const size_t nij = static_cast<size_t>(run.NIJ);
  run.F.clear();
  // Room for the whole table is reserved but not filled; LECAFC then extends it element by element
  // without the storage moving.
  run.F.reserve(nij * static_cast<size_t>(run.NF));
  run.weight.assign(nij, 0.0);
  run.inertia.assign(nij, 0.0);
  run.ident.assign(nij, "    ");
  run.clear.assign(nij, std::string(MAX_CLEAR, ' '));
  if (LECAFC(run) != 0) return Next::Error;
  // The rescaling has to fall between reading and computing, since the aids divide by the very
  // totals that may overflow.
  if (!relative_weights(run)) return Next::Error;
  if (!(run.pca ? CALAID(run) : CALAFC(run))) return Next::Error;

  // PLADEM sets these from all the requests together: NTI and NTJ decide whether a set is listed,
  // present_i and present_j whether it is summarised.
  int NTI = 0, NTJ = 0, present_i = 0, present_j = 0;
  aids::RequestFlags flags;
  aids::SummaryList list;
  aids::PLADEM(f.rs,
               {.NTF = run.NTF,
                .NTR = run.NTR,
                .NHI = run.NHI,
                .NF = run.NF,
                .NI2 = run.NI2,
                .NJ2 = run.NJ2},
               run.recap, run.resume, run.hist, NTI, NTJ, present_i, present_j, flags, list);
  if (NTI != 0) LISAFC(run, 0, list[0]);
  // The test on NJ guards against a request that names the column set when no column table was
  // read.
  if (NTJ != 0 && run.NJ > 0) LISAFC(run, 1, list[1]);
  if (present_i != 0) (run.pca ? RECAPF : RECAFC)(run, 0, flags);
  if (present_j != 0 && run.NJ > 0) (run.pca ? RECAPF : RECAFC)(run, 1, flags);
  if (run.NGR > 0) GRAAFC(run);
  return Next::Go;
}

}  // namespace

// Sums over count elements from first on, then divides by the total weight. For weights 1 and 3
// with coordinates 2 and 0 on an axis, PT is 4 and VP is (1 * 4 + 3 * 0) / 4 = 1.
Totals reference_totals(std::span<const double> F, std::span<const double> weight,
                        std::span<const double> inertia, int NF, int first, int count) {
  Totals t;
  t.VP.assign(static_cast<size_t>(NF), 0.0);
  for (int e = first; e < first + count; ++e) {
    const double p = weight[static_cast<size_t>(e)];
    t.PT += p;
    t.IT += inertia[static_cast<size_t>(e)];
    for (int k = 0; k < NF; ++k) {
      const double x = F[static_cast<size_t>(e) * static_cast<size_t>(NF) + static_cast<size_t>(k)];
      t.VP[static_cast<size_t>(k)] += p * x * x;
    }
  }
  // With a zero total the sums stay undivided, which avoids a division by zero; CALAFC then
  // refuses the run on PT.
  if (t.PT != 0.0) {
    t.IT /= t.PT;
    for (double& vp : t.VP) vp /= t.PT;
  }
  return t;
}

// Computes the aids in thousandths. For x = 0.5, p = 0.2, m = 0.1, PT = 1 and VP = 0.1, q is 50,
// so CTA is 50, CTR 50 / 0.1 = 500, COR 50 / 0.1 = 500, COS 707 and RHO2 500. False means a
// negative q, which is left in the argument for the caller's message; the record is then
// incomplete.
bool element_aids(std::span<const double> f, double p, double m, const Totals& t, AidRecord& r,
                  double& q) {
  const int nf = static_cast<int>(f.size());
  r.size(nf);
  r.inertia = m;
  r.weight = p;
  // The squared distance of an element of no weight is not defined: it is written 0.
  r.RHO2 = p > 0.0 ? static_cast<int>(half(1000.0 * m / p)) : 0;
  double S = 0.0;
  for (size_t k = 0; k < f.size(); ++k) {
    const double x = f[k];
    r.coord[k] = x;
    r.COORD[k] = static_cast<int>(program::nint(1000.0 * x));
    // q has two meanings in turn: first the element's part of the axis inertia, which CTA and CTR
    // need, then, once divided by m, its squared cosine for COR and COS. The lines cannot change
    // places.
    q = x * x * p * 1000.0;
    r.CTA[k] = static_cast<int>(half(q / t.PT));
    r.CTR_real[k] = q / (t.VP[k] * t.PT);
    r.CTR[k] = static_cast<int>(half(r.CTR_real[k]));
    // An element of zero inertia keeps q undivided.
    if (m > 0.0) q /= m;
    r.COR[k] = static_cast<int>(half(q));
    if (q < 0.0) return false;
    r.COS[k] = static_cast<int>(half(1000.0 * std::sqrt(q / 1000.0)));
    // The running sum uses the unrounded values: two axes of 333.4 each print COR 333, but
    // CORCUMUL reaches 667.
    S += q;
    r.CORCUMUL[k] = static_cast<int>(half(S));
    // The contribution takes the sign of the coordinate, so its side of the axis is kept: a
    // coordinate of -0.3 with CTR 120 gives -120.
    r.signed_CTR[k] = x < 0.0 ? -r.CTR[k] : r.CTR[k];
  }
  return true;
}

// Every per-axis value is reset as well as sized, so a record reused for the next element carries
// nothing over. The identifiers, weight, inertia and RHO2 are not touched.
void AidRecord::size(int nf) {
  const size_t n = static_cast<size_t>(nf);
  coord.assign(n, 0.0);
  CTR_real.assign(n, 0.0);
  for (auto* v : {&COORD, &CTR, &COR, &COS, &CTA, &CORCUMUL, &signed_CTR}) v->assign(n, 0);
}

// The aid record: identifier, inertia, weight, identifier in clear, RHO2, then per axis
// the coordinate, COORD, CTR, COR, COS, CTA, CORCUMUL, signed CTR and the real CTR; four
// bytes per item (sixteen for the identifier in clear), eight for the reals: weights,
// inertias and coordinates of tables in any units, beyond 1e38 or below 1e-38, keep
// their values.
void Run::write_record(int set, const AidRecord& r) {
  rt::RecordBuilder b;
  b.add_name(r.ident).add_double(r.inertia).add_double(r.weight);
  // The identifier in clear must be padded to sixteen characters beforehand: substr throws when
  // the text is shorter than the starting position.
  for (int w = 0; w < 4; ++w)
    b.add_name(std::string_view(r.clear).substr(static_cast<size_t>(4 * w), 4));
  b.add_int(r.RHO2);
  for (size_t k = 0; k < r.coord.size(); ++k) {
    // read_record takes these seven integers back by position, so a change of order here has to be
    // made there too.
    b.add_double(r.coord[k]).add_int(r.COORD[k]).add_int(r.CTR[k]).add_int(r.COR[k]);
    b.add_int(r.COS[k]).add_int(r.CTA[k]).add_int(r.CORCUMUL[k]).add_int(r.signed_CTR[k]);
    b.add_double(r.CTR_real[k]);
  }
  const int unit = scratch[static_cast<size_t>(set)];
  const int st = f.rs.units.write_record(unit, b.bytes());
  if (st != 0) program::scratch_failure(f.rs, unit, st);
}

// Takes the next record of the set; there is no access by element number, so a caller must read
// past those it does not want.
void Run::read_record(int set, AidRecord& r) {
  const int unit = scratch[static_cast<size_t>(set)];
  std::vector<std::byte> bytes;
  int st = f.rs.units.read_record(unit, bytes);
  if (st != 0) program::scratch_failure(f.rs, unit, st);
  // NF does not travel in the record: it must be the same as when the record was written.
  r.size(NF);
  rt::RecordCursor c(bytes);
  // Each step runs only while the ones before it succeeded, so a record that is too short is
  // noticed at its first absent item and reported at the end.
  bool ok = c.get_name(r.ident) && c.get_double(r.inertia) && c.get_double(r.weight);
  r.clear.clear();
  for (int w = 0; w < 4 && ok; ++w) {
    std::string part;
    ok = c.get_name(part);
    r.clear += part;
  }
  int32_t i = 0;
  ok = ok && c.get_int(i);
  r.RHO2 = i;
  for (size_t k = 0; ok && k < r.coord.size(); ++k) {
    int32_t v[7] = {};
    ok = c.get_double(r.coord[k]) && c.get_ints(v) && c.get_double(r.CTR_real[k]);
    r.COORD[k] = v[0];
    r.CTR[k] = v[1];
    r.COR[k] = v[2];
    r.COS[k] = v[3];
    r.CTA[k] = v[4];
    r.CORCUMUL[k] = v[5];
    r.signed_CTR[k] = v[6];
  }
  if (!ok) program::scratch_failure(f.rs, unit, rt::IOSTAT_BAD_RECORD);
}

// Needed between writing and reading, and again before each new pass over the records.
void Run::rewind(int set) {
  const int unit = scratch[static_cast<size_t>(set)];
  const int st = f.rs.units.rewind(unit);
  if (st != 0) program::scratch_failure(f.rs, unit, st);
}

// GRAAFC: the factor planes of the graph requests.
void GRAAFC(Run& run) {
  program::Frame& f = run.f;
  static constexpr std::array<std::string_view, 3> PARTS = {"PRINCIPAUX      ", "SUPPLEMENTAIRES ",
                                                            "PRINC. + SUPPL. "};
  std::vector<std::string> labels;
  std::vector<double> x, y;
  AidRecord r;
  for (int q = 0; q < run.NGR; ++q) {
    const auto& g = run.graph[static_cast<size_t>(q)];
    const int X = g[0], Y = g[1], GI = g[2], GJ = g[3];
    // An axis below 1 ends the plots altogether, while a set number out of range skips only its
    // own request.
    if (X < 1 || Y < 1) return;
    if (GI == 0 && GJ == 0) continue;
    if (GI < 0 || GI > 3 || GJ < 0 || GJ > 3) {
      f.line("");
      std::string l = " DEMANDE GRAPHE";
      put_i(l, q + 1, 3);
      l += " IGNOREE : FACTEUR, ENSEMBLE OU ORDRE HORS LIMITES";
      f.line(l);
      continue;
    }
    const bool CONTRI = g[5] != 0;
    // Earlier printing or an earlier plot may have left the units partway through, and gather
    // counts elements from the first record.
    run.rewind(0);
    run.rewind(1);
    std::string l(1, f.rs.unites.CSAUT);
    l += "GRAPHIQUE   -   AXE HORIZONTAL :";
    put_i(l, X, 3);
    l += " ; AXE VERTICAL :";
    put_i(l, Y, 3);
    f.line(l);
    if (GI != 0)
      f.line(std::string(11, ' ') + "ENSEMBLE I" + std::string(5, ' ') +
             std::string(PARTS[static_cast<size_t>(GI - 1)]));
    if (GJ != 0)
      f.line(std::string(11, ' ') + "ENSEMBLE J" + std::string(5, ' ') +
             std::string(PARTS[static_cast<size_t>(GJ - 1)]));
    labels.clear();
    x.clear();
    y.clear();
    bool active_seen = false;
    // Adds the points of one set. G = 1 takes the active elements, 2 the supplementary ones, 3
    // both: with N = 10 and N1 = 8 these are elements 0 to 7, 8 to 9 and 0 to 9.
    auto gather = [&](int set, int G, int N, int N1, double scale) {
      if (G == 0 || N == 0) return;
      const int from = G == 2 ? N1 : 0;
      const int to = G == 1 ? N1 : N;
      // The mean contribution of an active element in thousandths: 125 for 8 active ones.
      const double threshold = N1 > 0 ? 1000.0 / N1 : 0.0;
      // The loop starts at 0 even for supplementary elements, because the active records ahead of
      // them can be passed only by reading them.
      for (int e = 0; e < to; ++e) {
        run.read_record(set, r);
        if (e < from) continue;
        const bool active = e < N1;
        if (CONTRI && active) {
          active_seen = true;
          // One of the two axes is enough to keep the point. The real contribution is compared,
          // not the rounded one: 124.6 prints as 125 but is below a mean of 125 and is left out.
          if (!(r.CTR_real[static_cast<size_t>(X - 1)] >= threshold ||
                r.CTR_real[static_cast<size_t>(Y - 1)] >= threshold))
            continue;
        }
        labels.push_back(r.ident);
        x.push_back(scale * r.coord[static_cast<size_t>(X - 1)]);
        y.push_back(scale * r.coord[static_cast<size_t>(Y - 1)]);
      }
    };
    gather(0, GI, run.NI, run.NI1, 1.0);
    // AIDACP draws the variables beside the individuals on the individuals' scale, and
    // alone inside the unit circle.
    gather(1, GJ, run.NJ, run.NJ1, run.pca && GI > 0 ? std::sqrt(run.PT) : 1.0);
    // Twelve stars, one every 30 degrees, mark the unit circle when the variables are drawn alone.
    // They count as points, so such a plot is drawn even for a single variable.
    if (run.pca && GI <= 0) {
      static constexpr double C[12][2] = {
          {1, 0},  {0.866, 0.5},   {0.5, 0.866},   {0, 1},  {-0.5, 0.866}, {-0.866, 0.5},
          {-1, 0}, {-0.866, -0.5}, {-0.5, -0.866}, {0, -1}, {0.5, -0.866}, {0.866, -0.5}};
      for (const auto& c : C) {
        labels.push_back("*   ");
        x.push_back(c[0]);
        y.push_back(c[1]);
      }
    }
    // The note appears once the filter has been applied to some active element, even if it left
    // none out.
    if (CONTRI && active_seen) {
      f.line("");
      if (run.pca) {
        f.line(" *POUR LES ELEMENTS PRINCIPAUX, NE SONT REPORTES QUE CEUX AYANT UNE");
        f.line(" CONTRIBUTION RELATIVE A L'UN DES FACTEURS SUPERIEURE A LA MOYENNE");
      } else {
        f.line(" *POUR LES ELEMENTS PRINCIPAUX, NE SONT REPORTES QUE CEUX AYANT UNE ");
        f.line("  CONTRIBUTION RELATIVE A L'UN DES FACTEURS SUPERIEURE A LA MOYENNE");
      }
      f.line("");
    }
    const int n = static_cast<int>(labels.size());
    // Fewer than two points give no plot, though the headings are already printed.
    if (n >= 2) {
      // The frame is passed to PLOTPT as a negative page count: with CADRE set, NPAGE 0 becomes -1
      // and 2 becomes -2; without it, NPAGE goes through unchanged.
      int NCHAR = g[4];
      // A framed plot of no page count is framed on one page.
      int NPAGE = g[7] != 0 ? -std::max(std::abs(g[6]), 1) : g[6];
      int OPT = 3;
      std::vector<int> ix(labels.size()), iy(labels.size());
      PLOTPT(f.rs, n, x, y, {.h = X, .v = Y, .NCHAR = NCHAR, .NPAGE = NPAGE, .OPT = OPT}, ix, iy,
             labels, f.title);
    }
  }
}

}  // namespace aidafc

void aidafc::aid_program(RunState& rs, int code, int& MEMOIR, int& status) {
  Run run(rs, code);
  Words need = 0;
  // The need is captured by reference, so end_program receives whatever run_program had set by the
  // time it ended.
  const Next next = program::guarded(run.f, [&] { return run_program(run, MEMOIR, status, need); });
  program::end_program(run.f, next, need, MEMOIR);
}

// AIDAFC: interpretation aids of a correspondence analysis.
void AIDAFC(RunState& rs, int& MEMOIR, int& status) {
  // AIDACP enters the same way; the program code is all that differs in what the two pass on.
  aidafc::aid_program(rs, program_code("AIDAFC"), MEMOIR, status);
}
