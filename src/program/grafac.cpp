/*
 * Turns plot requests into labelled points read in sequence from the factor scratch file, and
 * hands each set to PLOTPT. draw_plots sizes one set of tables to cover the largest request and
 * passes it to GRAFAC, which refills it from the start for each request. Rows come before columns
 * in the file, so the reading position must stay in step with the record counts. plot_pages_valid
 * works apart from this path and only checks page counts.
 */
#include "program/grafac.h"

#include <algorithm>
#include <vector>

#include "listing/plotpt.h"
#include "state/run_state.h"
#include "runtime/format.h"
#include "runtime/stop.h"

using namespace listing;

namespace {

// Positions of the request's words.
constexpr int REQ_X = 0, REQ_Y = 1, REQ_GI = 2, REQ_GJ = 3, REQ_NCHAR = 5, REQ_OPT = 6,
              REQ_NPAGE = 7, REQ_CADRE = 8;

// First and last element (from 1) of a set of count elements, active first, that a GI or GJ
// value selects: 1 the active ones, 2 the supplementary ones, any other value all.
struct Range {
  int first, last;
};
// With count 10 and active 7, 1 gives 1 to 7, 2 gives 8 to 10 and 3 gives 1 to 10. When all are
// active, 2 gives first = count + 1, an empty range that selects nothing.
Range selected(int which, int count, int active) {
  if (which == 1) return {1, active};
  if (which == 2) return {active + 1, count};
  return {1, count};
}

[[noreturn]] void factor_beyond_nf(RunState& rs) {
  const int listing = rs.unites.IIMPR;
  rt::write_free(rs.units, listing, {});
  rt::write_free(rs.units, listing, {"ANCOMP89:"});
  rt::write_free(rs.units, listing, {"ERREUR: ci dessus graphe demande facteur > NF"});
  rt::write_free(rs.units, listing, {});
  throw rt::ProcessStop{1};
}

}  // namespace

// Draws the factor planes that the plot requests ask for.
void GRAFAC(RunState& rs, std::span<std::string> labels, std::span<double> x, std::span<double> y,
            std::span<int> ix, std::span<int> iy, std::span<double> coord, int P,
            const program::PlotRequests& requests, std::string_view title,
            const program::FactorRecords& records) {
  const int NI = records.NI, NI1 = records.NI1, NJ = records.NJ, NJ1 = records.NJ1;
  const int NF = records.NF;
  program::ScratchFile facts(rs, records.scratch);
  const size_t capacity = std::min({static_cast<size_t>(std::max(P, 0)), labels.size(), x.size(),
                                    y.size(), ix.size(), iy.size()});
  // Never more factors than the coordinate vector holds.
  const int nf =
      static_cast<int>(std::min<long long>(std::max(NF, 0), static_cast<long long>(coord.size())));
  std::string ident;
  double head[2] = {0.0, 0.0};

  for (const auto& q : requests) {
    const int X = q[REQ_X], Y = q[REQ_Y], GI = q[REQ_GI], GJ = q[REQ_GJ];
    // The programs refuse such a request when they read the card; the coordinates of a
    // record hold NF factors and nothing beyond them is ever read.
    if (X > nf || Y > nf) factor_beyond_nf(rs);
    // This test follows the NF check, so a request with too high a factor stops the run even when
    // it asks for no rows or columns.
    if (X < 1 || Y < 1 || (GI == 0 && GJ == 0)) continue;

    // F is a view of coord that each read overwrites, so a point must be added before the next
    // record is read.
    const std::span<double> F = coord.first(static_cast<size_t>(nf));
    size_t n = 0;
    auto read_record = [&] {
      const int st = facts.read(ident, head, F);
      if (st != 0) program::scratch_failure(rs, facts.unit(), st);
    };
    auto add_point = [&] {
      // Points beyond the capacity are dropped, but their records are still read.
      if (n >= capacity) return;
      ident.resize(4, ' ');
      labels[n] = ident;
      x[n] = F[static_cast<size_t>(X - 1)];
      y[n] = F[static_cast<size_t>(Y - 1)];
      ++n;
    };

    const int st = facts.rewind();
    if (st != 0) program::scratch_failure(rs, facts.unit(), st);
    if (GI != 0) {
      const Range r = selected(GI, NI, NI1);
      // Unselected rows are read too, up to NI, because the columns start right after the last
      // row.
      for (int i = 1; i <= NI; ++i) {
        read_record();
        if (i >= r.first && i <= r.last) add_point();
      }
    }
    if (GJ != 0) {
      // Without rows to plot, their records must still be passed over, or the first rows would be
      // taken for columns.
      if (GI == 0 && NI > 0) {
        const int skipped = facts.skip(NI);
        if (skipped != 0) program::scratch_failure(rs, facts.unit(), skipped);
      }
      const Range r = selected(GJ, NJ, NJ1);
      // Reading can stop at the last selected column, since the next request rewinds the file.
      for (int j = 1; j <= r.last; ++j) {
        read_record();
        if (j >= r.first) add_point();
      }
    }

    if (n < 2) continue;
    int nchar = q[REQ_NCHAR];
    int opt = q[REQ_OPT];
    // A nonzero CADRE reaches PLOTPT as a change of sign: NPAGE 2 becomes -2.
    int npage = q[REQ_CADRE] != 0 ? -q[REQ_NPAGE] : q[REQ_NPAGE];
    PLOTPT(rs, static_cast<int>(n), x.first(n), y.first(n),
           {.h = X, .v = Y, .NCHAR = nchar, .NPAGE = npage, .OPT = opt}, ix.first(n), iy.first(n),
           labels.first(n), title);
  }
}

bool plot_pages_valid(program::Frame& f, const program::PlotRequests& requests) {
  constexpr int max_pages = 9;
  for (size_t r = 0; r < requests.size(); ++r) {
    const int pages = requests[r][REQ_NPAGE];
    // The sign does not count towards the width: -9 passes and -10 is refused.
    if (pages > max_pages || pages < -max_pages) {
      f.free_line({});
      f.free_line({"ERREUR: graphe", static_cast<int>(r + 1), "NPAGE=", pages});
      f.free_line({"la largeur d'un graphe est au plus de 9 pages"});
      return false;
    }
  }
  return true;
}

void draw_plots(program::Frame& f, const program::Params& p,
                const program::PlotRequests& requests) {
  const bool rows =
      std::any_of(requests.begin(), requests.end(), [](const auto& q) { return q[REQ_GI] != 0; });
  // With NI 20 and NJ 5, P is 26 if some request shows rows, otherwise 6. Negative counts are
  // taken as 0, so P is at least 1.
  const int P = std::max(0, (rows ? std::max(p.NI, 0) : 0) + std::max(p.NJ, 0) + 1);
  const size_t n = static_cast<size_t>(P);
  std::vector<std::string> labels(n, std::string(4, ' '));
  std::vector<double> x(n), y(n), coord(static_cast<size_t>(std::max(p.NF, 0)));
  std::vector<int> ix(n), iy(n);
  GRAFAC(f.rs, labels, x, y, ix, iy, coord, P, requests, f.title,
         {.NI = p.NI,
          .NI1 = p.NI1,
          .NI2 = p.NI2,
          .NJ = p.NJ,
          .NJ1 = p.NJ1,
          .NJ2 = p.NJ2,
          .NF = p.NF,
          .scratch = f.factor_scratch});
}
