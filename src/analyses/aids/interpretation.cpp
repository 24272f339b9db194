/*
 * Turns the request cards of the interpretation aids into a plan of tables, then selects and draws
 * what such tables show. PLADEM checks each request and fills the per-factor flags and the two
 * summary lists through codes and plan_summary; a request it cannot plan goes to skip_message.
 * EXTREM and CUMCTR expect lists already sorted by ascending key: they gather the kept entries in
 * W, then copy them back to the front of IDX. HISFAC gives each element a line number, sorts on it
 * and prints line by line.
 */
#include "analyses/aids/interpretation.h"

#include <algorithm>
#include <string>

#include "program/frame.h"
#include "numeric/sorts.h"
#include "runtime/format.h"
#include "state/run_state.h"

using namespace numeric;

namespace aids {

using program::put_i;

namespace {

void say(RunState& rs, std::string_view text) { rs.units.write_line(rs.unites.IIMPR, text); }

// The message of a request that cannot be planned.
void skip_message(RunState& rs, std::string_view card, int r) {
  std::string l = " DEMANDE ";
  l += card;
  put_i(l, r, 3);
  l += " IGNOREE : FACTEUR, ENSEMBLE OU ORDRE HORS LIMITES";
  say(rs, "");
  say(rs, l);
}

bool set_choice_ok(int g) { return g >= 0 && g <= 3; }

// The row and column codes of a request, 0 when the set is not asked.
void codes(int GI, int GJ, int& si, int& sj) {
  // Row codes are 1 to 3 and column codes 4 to 6, so GJ = 2 gives sj = 5 and a request for both
  // sets touches two distinct codes.
  si = GI > 0 ? GI : 0;
  sj = GJ > 0 ? GJ + 3 : 0;
}

// The summary entries of one set for one request.
void plan_summary(std::vector<SummaryEntry>& entries, int& count, int& g, int n2,
                  const AidRequest& r, int sign, int NF) {
  if (g == 0) return;
  // This has to come before the test on g below, or a choice of 3 would plan a second table for an
  // empty supplementary set.
  if (n2 == 0) g = 1;
  auto add = [&](int code) {
    SummaryEntry e;
    e.set_code = code * sign;
    // PLADEM does not bound ORDRE for summaries: below 1 it counts as 1, above 3 as 3. Order 2
    // with NBRE = 10 gives kind 4 with 10 on each side; order 3 with NBRE = 80 gives kind 5 with
    // count1 = 80.
    if (r.ORDRE <= 1) {
      e.kind = 1;
    } else if (r.ORDRE == 2) {
      e.kind = r.NBRE == 0 ? 2 : 4;
      e.axis = r.KF;
      if (r.NBRE != 0) e.count1 = e.count2 = r.NBRE;
    } else {
      e.kind = r.NBRE == 0 ? 3 : 5;
      e.axis = r.KF;
      if (r.NBRE != 0) e.count1 = r.NBRE;
    }
    e.first = 1;
    e.last = NF;
    entries.push_back(e);
    ++count;
  };
  if (g < 3) {
    add(g);
  } else {
    add(1);
    add(2);
  }
}

}  // namespace

// PLADEM: turns the request cards into the plan of tables to print.
void PLADEM(RunState& rs, const AidPlan& plan, std::span<AidRequest> recap,
            std::span<AidRequest> resume, std::span<HistRequest> hist, int& NTI, int& NTJ,
            int& present_i, int& present_j, RequestFlags& flags, SummaryList& list) {
  const int NTF = plan.NTF, NTR = plan.NTR, NHI = plan.NHI;
  const int NF = plan.NF, NI2 = plan.NI2, NJ2 = plan.NJ2;
  flags.reset(NF);
  list[0].clear();
  list[1].clear();
  NTI = NTJ = present_i = present_j = 0;
  // RequestFlags::at does no bounds check, so this test must pass before a request's axis is used
  // as an index.
  const auto axis_ok = [&](int kf) { return kf >= 1 && kf <= NF; };

  for (int r = 0; r < NTF; ++r) {
    const AidRequest& q = recap[static_cast<size_t>(r)];
    if (!axis_ok(q.KF) || !set_choice_ok(q.GI) || !set_choice_ok(q.GJ) || q.ORDRE < 1 ||
        q.ORDRE > 3) {
      skip_message(rs, "RECAPI", r + 1);
      continue;
    }
    int si = 0, sj = 0;
    codes(q.GI, q.GJ, si, sj);
    if (si > 0) present_i = 1;
    if (sj > 0) present_j = 1;
    for (int s : {si, sj}) {
      if (s == 0) continue;
      // Slot 1 says that the set is wanted on this factor. Without a limit, slots 2 to 4 ask for
      // order 1 to 3; with one, NBRE itself is stored, in slots 5 and 8 for order 2 and in slot 6
      // for order 3. A later request on the same factor and set overwrites the number.
      if (q.NBRE < 1) {
        flags.at(q.KF, s, 1) = 1;
        flags.at(q.KF, s, q.ORDRE + 1) = 1;
      } else if (q.ORDRE == 2) {
        flags.at(q.KF, s, 1) = 1;
        flags.at(q.KF, s, 5) = q.NBRE;
        flags.at(q.KF, s, 8) = q.NBRE;
      } else if (q.ORDRE >= 3) {
        flags.at(q.KF, s, 1) = 1;
        flags.at(q.KF, s, 6) = q.NBRE;
      }
    }
  }

  for (int r = 0; r < NHI; ++r) {
    HistRequest& q = hist[static_cast<size_t>(r)];
    if (!axis_ok(q.KF) || !set_choice_ok(q.GI) || !set_choice_ok(q.GJ)) {
      skip_message(rs, "DUZERI", r + 1);
      continue;
    }
    if (q.NPAGE == 0) q.NPAGE = 1;
    int si = 0, sj = 0;
    codes(q.GI, q.GJ, si, sj);
    if (si > 0) present_i = 1;
    if (sj > 0) present_j = 1;
    for (int s : {si, sj}) {
      if (s == 0) continue;
      flags.at(q.KF, s, 1) = 1;
      flags.at(q.KF, s, 7) = q.NPAGE;
    }
  }

  for (int r = 0; r < NTR; ++r) {
    AidRequest& q = resume[static_cast<size_t>(r)];
    // The axis is checked only when it orders the table, so entry order accepts any KF.
    if (!set_choice_ok(q.GI) || !set_choice_ok(q.GJ) || (q.ORDRE >= 2 && !axis_ok(q.KF))) {
      skip_message(rs, "RESUME", r + 1);
      continue;
    }
    const int sign = q.CLAIR > 0 ? -1 : 1;
    plan_summary(list[0], NTI, q.GI, NI2, q, sign, NF);
    plan_summary(list[1], NTJ, q.GJ, NJ2, q, sign, NF);
  }
}

// EXTREM: the extreme elements on each side of a factor.
void EXTREM(std::span<int> IDX, std::span<const int> KEY, std::span<int> W, int& N, int& M,
            int& K) {
  // The limits are clamped to the list, so asking for too many keeps what there is. Keys -5, -2,
  // 0, 3, 7 with K = M = 1 keep the first and last positions, the first one negated.
  const int n = std::max(N, 0);
  const int m = std::clamp(M, 0, n);
  const int k = std::clamp(K, 0, n);
  int kept_neg = 0;
  for (int i = 0; i < k; ++i) {
    if (KEY[static_cast<size_t>(i)] >= 0) break;
    W[static_cast<size_t>(i)] = IDX[static_cast<size_t>(i)];
    kept_neg = i + 1;
  }
  // Positions start at 1, so the sign is free to carry the mark. When no negative entry is kept,
  // nothing is marked.
  if (kept_neg > 0) W[static_cast<size_t>(kept_neg - 1)] = -W[static_cast<size_t>(kept_neg - 1)];
  int L = kept_neg;
  for (int i = 0; i < m; ++i) {
    const size_t j = static_cast<size_t>(n - m + i);
    // Only positive keys pass, so an entry already taken from the front cannot be taken again and
    // W needs no more than n entries.
    if (KEY[j] > 0) W[static_cast<size_t>(L++)] = IDX[j];
  }
  M = L - kept_neg;
  K = kept_neg;
  N = L;
  std::copy(W.begin(), W.begin() + L, IDX.begin());
}

// CUMCTR: the elements that carry a given share of a factor's inertia.
void CUMCTR(std::span<int> IDX, std::span<const int> KEY, std::span<int> W,
            std::span<const int> SIGN, int& N, int P, int& NPOS, int& NNEG) {
  const int n = std::max(N, 0);
  // The keys are summed against ten times the percentage, that is, as thousandths of the total: P
  // = 80 gives 800.
  const double T = 10.0 * P;
  double S = 0.0;
  NNEG = NPOS = 0;
  int L = 0;
  // Takes the entry at sorted position k (0-based) on its side when sign allows.
  auto take = [&](int k, int want) {
    // The absolute value lets a marked position be looked up too. Negatives fill W from the front
    // and positives from the back; they cannot meet, since no entry is stored twice.
    const int e = IDX[static_cast<size_t>(k)];
    const int s = SIGN[static_cast<size_t>(std::abs(e) - 1)];
    if (s < 0 && want <= 0) {
      W[static_cast<size_t>(NNEG++)] = e;
    } else if (s > 0 && want >= 0) {
      ++NPOS;
      W[static_cast<size_t>(n - NPOS)] = e;
    }
  };
  for (int i = 1; i <= n; ++i) {
    const int k = n - i;
    S += KEY[static_cast<size_t>(k)];
    // The test is on the sum before this entry. With P = 50 and contributions 300, 250, 200 from
    // the top, those sums are 0, 300 and 550, so two entries are kept.
    if (S - KEY[static_cast<size_t>(k)] > T) break;
    L = i;
    take(k, 0);
  }
  if (L < n) {
    // Each pass completes one side from the entries not yet reached; a side that already has 5
    // gains nothing.
    for (int i = L + 1; i <= n && NNEG < 5; ++i) take(n - i, -1);
    for (int i = L + 1; i <= n && NPOS < 5; ++i) take(n - i, 1);
  }
  if (NNEG > 0) W[static_cast<size_t>(NNEG - 1)] = -W[static_cast<size_t>(NNEG - 1)];
  // The target is never beyond the source, so moving forward reads each positive before it can be
  // overwritten.
  for (int i = 0; i < NPOS; ++i)
    W[static_cast<size_t>(NNEG + i)] = W[static_cast<size_t>(n - NPOS + i)];
  N = NPOS + NNEG;
  std::copy(W.begin(), W.begin() + N, IDX.begin());
}

// HISFAC: the vertical duzeriram of the coordinates of one factor.
void HISFAC(RunState& rs, std::span<const int> V, std::span<const std::string> ident, int N,
            int factor, int& NPAGE, std::string_view set, std::string_view kind) {
  std::string head = "      DUZERIRAMME DU FACTEUR";
  put_i(head, factor, 3);
  head += "   -  ENSEMBLE ";
  program::put_a(head, set, 2);
  head += "    ELEMENTS ";
  program::put_a(head, kind, 16);
  say(rs, head);
  if (N <= 0) return;

  long long vmin = V[0], vmax = V[0];
  for (int i = 1; i < N; ++i) {
    vmin = std::min<long long>(vmin, V[static_cast<size_t>(i)]);
    vmax = std::max<long long>(vmax, V[static_cast<size_t>(i)]);
  }
  const long long R = vmax - vmin;
  // All values equal: a single line takes every element.
  const long long L = R == 0 ? 0 : 53LL * std::max(NPAGE, 1);
  std::vector<int> cls(static_cast<size_t>(N), 0), perm(static_cast<size_t>(N));
  long long Z = -1;
  if (R != 0) {
    const long long low = L * vmin / R;
    for (int i = 0; i < N; ++i)
      cls[static_cast<size_t>(i)] = static_cast<int>(V[static_cast<size_t>(i)] * L / R - low);
    Z = -low;
  }
  // The scan below needs cls in ascending order and perm holding the matching 1-based element
  // positions.
  TRIENT(N, cls, perm);

  // A mark takes 9 columns and an identifier 5: 14 of them end at column 79, 22 at column 119.
  const size_t per_line = rs.unites.LARGIM == 80 ? 14 : 22;
  std::string vmin_mark = " ", vmax_mark = " ";
  put_i(vmin_mark, vmin, 6);
  put_i(vmax_mark, vmax, 6);
  vmin_mark += "!!";
  vmax_mark += "!!";
  const std::string zero_mark = "     0 !!", plain = "       !!", more = "    +++!!";
  size_t at = 0;
  for (long long c = 0; c <= L; ++c) {
    const size_t begin = at;
    while (at < static_cast<size_t>(N) && cls[at] == c) ++at;
    // A line without elements is still printed, which keeps the vertical scale even.
    if (begin == at) {
      if (c == Z) say(rs, zero_mark);
      if (c == L) say(rs, vmax_mark);
      if (c != Z && c != L) say(rs, plain);
      continue;
    }
    std::string l = c == 0 ? vmin_mark : c == Z ? zero_mark : c == L ? vmax_mark : plain;
    size_t on_line = 0;
    for (size_t k = begin; k < at; ++k) {
      if (on_line == per_line) {
        say(rs, l);
        l = more;
        on_line = 0;
      }
      l += ' ';
      program::put_a(l, ident[static_cast<size_t>(perm[k] - 1)], 4);
      ++on_line;
    }
    say(rs, l);
  }
  NPAGE = static_cast<int>(L + 1);
}

}  // namespace aids
