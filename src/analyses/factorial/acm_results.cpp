#include "analyses/factorial/acm_results.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "program/grafac.h"
#include "state/run_state.h"
#include "runtime/format.h"

namespace acm {

using program::check_io;
using program::put_a;
using program::put_i;

double axis_root(double lambda) { return lambda > NULL_EIGENVALUE ? std::sqrt(lambda) : 0.0; }

// FACACM: coordinates of the categories and the individuals, to the factor scratch file.
void FACACM(RunState& rs, const std::vector<std::string>& NAMES2, std::span<const double> c,
            std::span<const double> VAL, std::span<double> U, double AKT,
            const program::FactorRecords& records, int scratch1) {
  const int NI = records.NI, NI1 = records.NI1, NJ = records.NJ, NJ1 = records.NJ1,
            NJ2 = records.NJ2, NF = records.NF, scratch2 = records.scratch;
  const size_t nf = static_cast<size_t>(NF), nj = static_cast<size_t>(NJ),
               nj1 = static_cast<size_t>(NJ1), nj2 = static_cast<size_t>(NJ2);
  program::ScratchFile s1(rs, scratch1), s2(rs, scratch2);

  // Principal coordinates of the active categories, in place of the eigenvectors, and
  // their weighted means (0 unless some category of an active question is left out).
  std::vector<double> mu(nf), m(nf, 0.0);
  for (size_t a = 0; a < nf; ++a) {
    mu[a] = axis_root(VAL[a]);
    double* u = U.data() + a * nj1;
    for (size_t j = 0; j < nj1; ++j) {
      const double g = c[j] > 0.0 ? u[j] * mu[a] * std::sqrt(AKT / c[j]) : 0.0;
      m[a] += g * c[j] / AKT;
      u[j] = g;
    }
  }

  // One pass over the individuals: distances, coordinates by the transition formula, the
  // categories' inertia sums and the supplementary categories' sums.
  std::vector<double> T(nj, 0.0), H(nf * nj2, 0.0), z(nj), F(nf);
  std::string ident;
  double w = 0.0;
  check_io(rs, s2, s2.rewind());
  for (int i = 0; i < NI; ++i) {
    check_io(rs, s1, s1.read(ident, {&w, 1}, z));
    const bool active = i < NI1;
    double d = 0.0;
    for (size_t j = 0; j < nj; ++j) {
      if (!(c[j] > 0.0)) continue;
      const double dev = NI1 * z[j] - c[j];
      const double t = dev * dev / c[j];
      if (j < nj1) d += t;
      if (active) T[j] += t;
    }
    d /= AKT;
    std::fill(F.begin(), F.end(), 0.0);
    for (size_t j = 0; j < nj1; ++j) {
      if (z[j] == 0.0) continue;
      for (size_t a = 0; a < nf; ++a) F[a] += U[a * nj1 + j] * z[j];
    }
    for (size_t a = 0; a < nf; ++a) F[a] = mu[a] > 0.0 ? (NI1 * F[a] / AKT - m[a]) / mu[a] : 0.0;
    if (nj2 > 0 && active) {
      for (size_t k = 0; k < nj2; ++k) {
        const double zk = z[nj1 + k];
        if (zk == 0.0) continue;
        for (size_t a = 0; a < nf; ++a) H[k * nf + a] += F[a] * zk;
      }
    }
    const double head[2] = {d, w};
    check_io(rs, s2, s2.write(ident, head, F));
  }
  check_io(rs, s1, s1.rewind());

  // Supplementary categories: the barycentres of the active individuals that have them.
  for (size_t k = 0; k < nj2; ++k) {
    const double ck = c[nj1 + k];
    for (size_t a = 0; a < nf; ++a) {
      double& h = H[k * nf + a];
      h = ck != 0.0 && mu[a] > 0.0 ? h / ck / mu[a] : 0.0;
    }
  }

  for (size_t j = 0; j < nj; ++j) {
    const double head[2] = {T[j] / NI1, c[j]};
    if (j < nj1) {
      for (size_t a = 0; a < nf; ++a) F[a] = U[a * nj1 + j];
    } else {
      std::copy_n(H.begin() + static_cast<std::ptrdiff_t>((j - nj1) * nf), nf, F.begin());
    }
    check_io(rs, s2, s2.write(NAMES2[j], head, F));
  }
  check_io(rs, s2, s2.rewind());
}

namespace {

// The aids of one element of a factor table: s its inertia term, p its weight, F its
// coordinates; N the divisor of the weights.
struct Aids : program::ElementAids {
  void compute(std::span<const double> VAL, double N, double TRACE, double s, double p,
               std::span<const double> F) {
    const size_t nf = F.size();
    reset(static_cast<int>(nf));
    for (size_t a = 0; a < nf; ++a) {
      const double vp = F[a] * F[a] * p;
      COR[a] = s > 0.0 ? vp / s : vp;
      // A null axis has zero coordinates: its contributions print as 0.
      CTR[a] = VAL[a] > NULL_EIGENVALUE ? vp / (VAL[a] * N) : 0.0;
      QLT += COR[a];
    }
    POID = p / N;
    INR = TRACE > NULL_EIGENVALUE ? s / (TRACE * N) : 0.0;
  }
};

// Prints count records of scratch 2 as one part of a factor table, or reads them over.
void print_part(program::Frame& f, program::ScratchFile& s2, std::string_view word,
                int first_number, int count, bool print, std::span<const double> VAL, double N,
                double TRACE, int NF) {
  Aids aids;
  program::print_factor_part(
      f, s2, word, first_number, count, print, NF,
      [&](const double(&head)[2], std::span<const double> F) -> const program::ElementAids& {
        aids.compute(VAL, N, TRACE, head[0], head[1], F);
        return aids;
      });
}

// Factors shown in a factor table: at most 7, at most 3 on an 80-column listing.
int factors_shown(const RunState& rs, int NF) {
  return std::min(NF, rs.unites.LARGIM == 80 ? 3 : 7);
}

}  // namespace

// IMPIND: factor table of the individuals.
void IMPIND(program::Frame& f, std::span<const double> VAL, double N, double TRACE, int NF, int NI,
            int NI1, int NI2, int scratch2, int IMPFI) {
  (void)NI;
  program::ScratchFile s2(f.rs, scratch2);
  print_part(f, s2, " I1 ", 1, NI1, program::prints_active(IMPFI), VAL, N, TRACE, NF);
  print_part(f, s2, "ISUP", NI1 + 1, NI2, program::prints_supplementary(IMPFI), VAL, N, TRACE, NF);
}

namespace {

// The active part of the category table, question by question: its own page counter
// counts the question summaries and their rules like element lines.
class QuestionTable {
 public:
  QuestionTable(program::Frame& f, int nf) : f_(f), nf_(nf), shown_(factors_shown(f.rs, nf)) {
    dashes_ = std::string(24 + 15 * static_cast<size_t>(shown_), '-');
    ctr_total_.assign(static_cast<size_t>(nf), 0.0);
  }

  void element(int number, const std::string& ident, const Aids& a, std::span<const double> F) {
    std::string l = " ";
    put_i(l, number, 4);
    l += '!';
    put_a(l, ident, 4);
    l += '!';
    put_i(l, program::nint(1000.0 * a.QLT), 4);
    put_i(l, program::nint(1000.0 * a.POID), 5);
    put_i(l, program::nint(1000.0 * a.INR), 4);
    l += '!';
    for (size_t k = 0; k < static_cast<size_t>(shown_); ++k) {
      put_i(l, program::nint(1000.0 * F[k]), 5);
      put_i(l, program::nint(1000.0 * a.COR[k]), 5);
      put_i(l, program::nint(1000.0 * a.CTR[k]), 4);
      l += '!';
    }
    counted(l, false);
    inr_total_ += a.INR;
    for (size_t k = 0; k < static_cast<size_t>(nf_); ++k) ctr_total_[k] += a.CTR[k];
  }

  // The summary of one question and the rule under it.
  void summary(const std::string& qname, double inr, std::span<const double> ctr) {
    std::string l = "     !";
    put_a(l, qname, 4);
    l += "!        ";
    put_i(l, program::nint(1000.0 * inr), 5);
    l += '!';
    for (size_t k = 0; k < static_cast<size_t>(shown_); ++k) {
      l += "        ";
      put_i(l, program::nint(1000.0 * ctr[k]), 6);
      l += '!';
    }
    counted(l, false);
    counted(" " + dashes_, true);
  }

  // The total line and its rule; the last question's rule stands above it.
  void finish() {
    std::string l = "     !    !        ";
    put_i(l, program::nint(1000.0 * inr_total_), 5);
    l += '!';
    for (size_t k = 0; k < static_cast<size_t>(shown_); ++k) {
      l += "        ";
      put_i(l, program::nint(1000.0 * ctr_total_[k]), 6);
      l += '!';
    }
    f_.line(l);
    f_.line(" " + dashes_);
  }

 private:
  // A line that counts for the page header. A page holds 50 counted lines; the rule under
  // a summary that would open a page is left out, and the next line opens it.
  void counted(const std::string& text, bool rule_under_summary) {
    ++count_;
    if (count_ > 50) {
      if (rule_under_summary && count_ == 51) return;
      header();
      count_ = 1;
    }
    f_.line(text);
  }

  void header() {
    f_.line(std::string(1, f_.rs.unites.CSAUT) + dashes_);
    std::string l = "     ! J1 ! QLT POID INR!";
    for (int a = 1; a <= shown_; ++a) {
      put_i(l, a, 3);
      l += "#F  COR CTR!";
    }
    f_.line(l);
    f_.line(" " + dashes_);
  }

  program::Frame& f_;
  int nf_, shown_;
  int count_ = 50;
  std::string dashes_;
  double inr_total_ = 0.0;
  std::vector<double> ctr_total_;
};

}  // namespace

// IMPMOD: factor table of the categories, the active ones grouped by question.
void IMPMOD(program::Frame& f, std::span<const double> VAL, std::span<const int> OFFQ,
            std::span<const int> NCATQ, std::span<const int> FLAGS,
            const std::vector<std::string>& QNAMES, double AKT, double TRACE,
            const program::FactorRecords& records, int NQ, int IMPFJ) {
  const int NJ1 = records.NJ1, NJ2 = records.NJ2, NF = records.NF, scratch2 = records.scratch;
  program::ScratchFile s2(f.rs, scratch2);
  if (program::prints_active(IMPFJ) && NJ1 > 0) {
    QuestionTable table(f, NF);
    std::vector<double> F(static_cast<size_t>(NF)), ctr(static_cast<size_t>(NF));
    double head[2] = {0.0, 0.0};
    std::string ident;
    Aids aids;
    int number = 0;
    for (int q = 0; q < NQ; ++q) {
      double inr = 0.0;
      std::fill(ctr.begin(), ctr.end(), 0.0);
      bool any = false;
      for (int k = 0; k < NCATQ[static_cast<size_t>(q)]; ++k) {
        if (FLAGS[static_cast<size_t>(OFFQ[static_cast<size_t>(q)] + k)] != 1) continue;
        if (number == NJ1) break;  // no more active records
        check_io(f.rs, s2, s2.read(ident, head, F));
        aids.compute(VAL, AKT, TRACE, head[0], head[1], F);
        table.element(++number, ident, aids, F);
        inr += aids.INR;
        for (size_t a = 0; a < ctr.size(); ++a) ctr[a] += aids.CTR[a];
        any = true;
      }
      if (any) table.summary(QNAMES[static_cast<size_t>(q)], inr, ctr);
    }
    table.finish();
  } else if (NJ1 > 0) {
    check_io(f.rs, s2, s2.skip(NJ1));
  }
  print_part(f, s2, "JSUP", NJ1 + 1, NJ2, program::prints_supplementary(IMPFJ), VAL, AKT, TRACE,
             NF);
}

// GRAACM: the requested factor planes, each drawn as GRAFAC draws it once the request is
// known to stay within the factors computed.
void GRAACM(program::Frame& f, int P, const program::PlotRequests& REQ, const std::string& title,
            const program::FactorRecords& records) {
  const int NF = records.NF;
  const size_t room = static_cast<size_t>(std::max(P, 1));
  std::vector<std::string> labels(room, std::string(4, ' '));
  std::vector<double> x(room), y(room), coord(static_cast<size_t>(std::max(NF, 0)));
  std::vector<int> ix(room), iy(room);
  for (const auto& r : REQ) {
    if (r[0] < 1 || r[1] < 1) continue;
    if (r[0] > NF || r[1] > NF) {
      static constexpr std::string_view kMessage = " ACMULT: ERREUR graphique > NF ignore";
      f.free_line({kMessage});
      rt::write_free(f.rs.units, rt::CONSOLE_UNIT, {kMessage});
      continue;
    }
    program::PlotRequests one{};
    one[0] = r;
    GRAFAC(f.rs, labels, x, y, ix, iy, coord, P, one, title, records);
  }
}

}  // namespace acm
