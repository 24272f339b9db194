#include "listing/plotpt.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include "state/run_state.h"
#include "runtime/format.h"
#include "runtime/units.h"

namespace listing {

namespace {

constexpr int max_pairs = 200;            // superposed pairs listed after a strip
constexpr int max_pages = 9;              // strips of a plot: the one digit of a plot request
constexpr int max_lines = 2000;           // lines of a strip, whatever the cloud
constexpr std::size_t carry_limit = 100;  // a carry list reaching this size is emptied

constexpr char text_axe_h[] = "AXE HORIZONTAL(";
constexpr char text_axe_v[] = ")--AXE VERTICAL(";
constexpr char text_titre[] = ")--TITRE:";
constexpr char text_nombre[] = " NOMBRE DE POINTS :";
constexpr char text_echelle[] = "==ECHELLE :  ";
constexpr char text_caracteres[] = " CARACTERE(S) =";
constexpr char text_ligne[] = "1 LIGNE =";
constexpr char text_limites[] = " - LIMITES IMPOSEES:";
constexpr char text_et[] = " ET";
constexpr char text_sur_h1[] = " SUR L'AXE HORIZON";
constexpr char text_sur_h2[] = "TAL";
constexpr char text_sur_v[] = " SUR L'AXE VERTICAL";
constexpr char text_superposes[] = " NOMBRE DE POINTS SUPERPOSES :";

using Cell = std::array<char, 4>;

Cell cell_of(const char* four) { return {four[0], four[1], four[2], four[3]}; }

Cell cell_of(const std::string& label) {
  Cell c{' ', ' ', ' ', ' '};
  for (std::size_t k = 0; k < 4 && k < label.size(); ++k) c[k] = label[k];
  return c;
}

std::string text_of(const Cell& c) { return std::string(c.data(), 4); }

// Truncation toward zero, saturating instead of overflowing (a value that is not a number
// gives 0).
int trunc_int(double v) {
  if (std::isnan(v)) return 0;
  if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(v);
}

// Formats of the listing, parsed once per call.
struct Layout {
  rt::Format i1 = rt::Format::parse("(I1)");
  rt::Format i2 = rt::Format::parse("(I2)");
  rt::Format i4 = rt::Format::parse("(I4)");
  rt::Format i5 = rt::Format::parse("(I5)");
  rt::Format f8_3 = rt::Format::parse("(F8.3)");
  rt::Format f7_3 = rt::Format::parse("(F7.3)");
  rt::Format counts;  // overlap count, dropped count, strip number
};

std::string edit(const rt::Format& f, int value) { return rt::write_text(f, {value}); }
std::string edit(const rt::Format& f, double value) { return rt::write_text(f, {value}); }

// A cloud with no spread on one of its axes has nothing to draw. A spread that is only
// rounding noise beside the cloud's size counts as none: two computed coordinates that
// should be equal differ in their last bits, and since the vertical scale follows the
// horizontal one such a spread would ask for billions of lines. The resolution is that of
// single precision, the precision the plot is drawn in.
bool flat(double xmin, double xmax, double ymin, double ymax) {
  const double size =
      std::max({std::fabs(xmin), std::fabs(xmax), std::fabs(ymin), std::fabs(ymax)});
  const double noise = std::numeric_limits<float>::epsilon() * size;
  return !(xmax - xmin > noise) || !(ymax - ymin > noise);
}

// The same measure for one axis against its own values only.
bool flat(double lo, double hi) {
  const double size = std::max(std::fabs(lo), std::fabs(hi));
  return !(hi - lo > std::numeric_limits<float>::epsilon() * size);
}

// Narrows [ymin, ymax] to the band of height at most `height` that holds the most values of
// y (the lowest such band on a tie), from its lowest to its highest value (a band of one
// value is widened to `height` toward the values beyond it).
void find_band(std::span<const double> y, double height, double& ymin, double& ymax) {
  std::vector<double> sorted;
  sorted.reserve(y.size());
  for (double v : y)
    if (!std::isnan(v)) sorted.push_back(v);
  if (sorted.empty()) return;
  std::sort(sorted.begin(), sorted.end());
  std::size_t best_first = 0, best_last = 0;
  std::size_t first = 0;
  for (std::size_t last = 0; last < sorted.size(); ++last) {
    while (first < last && !(sorted[last] - sorted[first] <= height)) ++first;
    if (last - first > best_last - best_first) {
      best_first = first;
      best_last = last;
    }
  }
  ymin = sorted[best_first];
  ymax = sorted[best_last];
  if (!(ymax > ymin)) {
    if (best_last + 1 < sorted.size())
      ymax = ymin + height;
    else
      ymin = ymax - height;
  }
}

struct Point {
  int line;
  int column;
  std::string label;
};

// The request as the plot takes it: a width of label outside 1 to 4 is 4, a width of 0 pages
// is 1, an option of 0 is 3.
PlotRequest settled(PlotRequest r) {
  if (r.NCHAR < 1 || r.NCHAR > 4) r.NCHAR = 4;
  if (r.NPAGE == 0) r.NPAGE = 1;
  if (r.OPT == 0) r.OPT = 3;
  return r;
}

// Draws the cloud with a settled request.
void draw(RunState& rs, int n, std::span<double> x, std::span<double> y, const PlotRequest& request,
          std::span<int> ix, std::span<int> iy, std::span<std::string> labels,
          std::string_view title) {
  const int h = request.h, v = request.v;
  const int NCHAR = request.NCHAR, NPAGE = request.NPAGE, OPT = request.OPT;
  UNITES& un = rs.unites;
  if (un.LONLIG < un.LARGIM) un.LONLIG = un.LARGIM;
  const int W = un.LONLIG;
  const int opt = (OPT == 1 || OPT == 2 || OPT == 4) ? OPT : 3;
  const bool clipped = NPAGE < 0;
  const long long pages =
      std::min<long long>(clipped ? -static_cast<long long>(NPAGE) : NPAGE, max_pages);

  // Never more points than every table holds.
  std::size_t count = n > 0 ? static_cast<std::size_t>(n) : 0;
  count = std::min({count, x.size(), y.size(), ix.size(), iy.size(), labels.size()});
  if (count == 0) return;

  double xmin = x[0], xmax = x[0], ymin = y[0], ymax = y[0];
  double sxx = 0.0, syy = 0.0;
  for (std::size_t i = 0; i < count; ++i) {
    xmin = std::min(xmin, x[i]);
    xmax = std::max(xmax, x[i]);
    ymin = std::min(ymin, y[i]);
    ymax = std::max(ymax, y[i]);
    sxx += x[i] * x[i];
    syy += y[i] * y[i];
  }
  // Each axis is first measured against its own values: one far point must not make the
  // other axis's spread look like noise before the band below sets it aside.
  if (flat(xmin, xmax) || flat(ymin, ymax)) return;

  if (clipped) {
    // The frame keeps the body of the cloud: 2.5 times the root mean square of each axis.
    // (A bound of 2.5 times the mean square itself would be in squared units: it would
    // squeeze every cloud smaller than about 0.4 onto its edges and never clip a large
    // one.)
    const double bx = 2.5 * std::sqrt(sxx / static_cast<double>(count));
    const double by = 2.5 * std::sqrt(syy / static_cast<double>(count));
    if (!(ymax < by && -by < ymin && xmax < bx && -bx < xmin)) {
      for (std::size_t i = 0; i < count; ++i) {
        x[i] = std::clamp(x[i], -bx, bx);
        y[i] = std::clamp(y[i], -by, by);
      }
      if (-bx > xmin) xmin = -bx;
      if (xmax > bx) xmax = bx;
      if (-by > ymin) ymin = -by;
      if (ymax > by) ymax = by;
      if (flat(xmin, xmax) || flat(ymin, ymax)) return;
    }
  }

  const int ncol = std::max(1, (W == 80 ? 72 : W - 12) / NCHAR);
  const long long width = pages * ncol;  // grid columns over all strips
  const double sx = (static_cast<double>(width) - 0.0001) / (xmax - xmin);
  const double sy = NCHAR * sx * un.ECHELL;
  // The vertical scale follows the horizontal one, so a cloud far taller than it is wide
  // (one outlier is enough) would ask for millions of lines. The page keeps its scale and
  // shows the band of the cloud that holds the most points; a point above or below it is
  // drawn on the top or bottom line.
  const bool banded = !(sy * (ymax - ymin) + 2.0 <= max_lines);
  if (banded) find_band(y.first(count), (max_lines - 2) / sy, ymin, ymax);
  if (flat(xmin, xmax, ymin, ymax)) return;
  if (banded)
    for (std::size_t i = 0; i < count; ++i) y[i] = std::clamp(y[i], ymin, ymax);
  const int nlin = std::min(trunc_int(sy * (ymax - ymin) + 2.0), max_lines);

  // Grid positions, then the points in order of their lines (stable).
  std::vector<Point> points(count);
  const int last_column = static_cast<int>(std::min<long long>(width, INT_MAX));
  for (std::size_t i = 0; i < count; ++i) {
    points[i].column = std::clamp(trunc_int((x[i] - xmin) * sx + 1.0), 1, last_column);
    points[i].line = trunc_int((ymax - y[i]) * sy + 1.0);
    points[i].label = labels[i];
  }
  const int c0 = trunc_int(1.0 - xmin * sx);
  const int l0 = trunc_int(ymax * sy + 1.0);
  std::stable_sort(points.begin(), points.end(),
                   [](const Point& a, const Point& b) { return a.line < b.line; });
  for (std::size_t i = 0; i < count; ++i) {
    ix[i] = points[i].column;
    iy[i] = points[i].line;
    labels[i] = std::move(points[i].label);
  }
  points.clear();

  Layout fmt;
  fmt.counts = rt::Format::parse(W == 80 ? "(2I2,I1)" : "(3I3)");
  const int unit = un.IIMPR;
  auto put = [&](const std::string& line) { rs.units.write_line(unit, line); };

  std::string padded_title(title.substr(0, 80));
  padded_title.resize(80, ' ');
  const std::string heading = std::string(1, un.CSAUT) + text_axe_h + edit(fmt.i2, h) + text_axe_v +
                              edit(fmt.i2, v) + text_titre +
                              padded_title.substr(0, W == 80 ? 35 : 80);

  // Cells of the current line, and per cell: taken mark (a count for option 4) and the
  // number of carried labels aimed at it on this line.
  std::vector<Cell> cells(static_cast<std::size_t>(ncol) + 2);
  std::vector<int> taken(static_cast<std::size_t>(ncol) + 1);
  std::vector<int> carried(static_cast<std::size_t>(ncol) + 1);
  struct Carry {
    int column;
    Cell label;
  };
  std::vector<Carry> waiting, next_waiting;
  struct Pair {
    Cell hidden, shown;
  };
  std::vector<Pair> pairs;

  std::size_t left = count;  // points of the current strip, at the front of the tables
  for (long long k = 1; k <= pages && left > 0; ++k) {
    put(heading);
    put("");
    if (!clipped) {
      put(text_nombre + edit(fmt.i5, static_cast<int>(count)));
      put(std::string(" ") + text_echelle + edit(fmt.i1, NCHAR) + text_caracteres +
          edit(fmt.f8_3, 1.0 / sx) + "    " + text_ligne + edit(fmt.f8_3, 1.0 / sy));
    } else {
      put(text_nombre + edit(fmt.i5, static_cast<int>(count)) + text_limites +
          edit(fmt.f7_3, xmin) + text_et + edit(fmt.f7_3, xmax) + text_sur_h1 + text_sur_h2);
      put(std::string(45, ' ') + edit(fmt.f7_3, ymin) + text_et + edit(fmt.f7_3, ymax) +
          text_sur_v);
    }

    const long long axis_at = c0 - (k - 1) * ncol;
    const int axis = (axis_at >= 1 && axis_at <= ncol) ? static_cast<int>(axis_at) : 0;
    std::vector<Cell> frame(cells.size()), interior(cells.size());
    for (int c = 1; c <= ncol + 1; ++c) {
      frame[c] = cell_of("----");
      interior[c] = cell_of("    ");
    }
    frame[1] = cell_of("+---");
    frame[ncol + 1] = cell_of("+---");
    if (k == 1) interior[1] = cell_of("!   ");
    if (k < pages)
      interior[ncol + 1] = cell_of("    ");
    else
      interior[ncol + 1] = cell_of("!   ");
    if (axis != 0) {
      frame[axis] = cell_of("+---");
      interior[axis] = cell_of("!   ");
    }

    waiting.clear();
    pairs.clear();
    long superposed = 0;
    std::size_t next = 0;  // points moved on to the next strip
    std::size_t p = 0;     // next point of this strip
    for (int l = 1; l <= nlin; ++l) {
      cells = (l == 1 || l == nlin || l == l0) ? frame : interior;
      std::fill(taken.begin(), taken.end(), opt == 4 ? 1 : 0);
      std::fill(carried.begin(), carried.end(), 0);
      long overlap = 0;
      long dropped = 0;

      if (opt == 2) {
        next_waiting.clear();
        for (const Carry& w : waiting) {
          if (!taken[w.column]) {
            cells[w.column] = w.label;
            taken[w.column] = 1;
          } else {
            next_waiting.push_back(w);
          }
          ++carried[w.column];
        }
      }

      for (; p < left && iy[p] <= l; ++p) {
        const int column = ix[p];
        if (column > ncol) {
          ix[next] = column - ncol;
          iy[next] = iy[p];
          if (next != p) labels[next] = labels[p];
          ++next;
          continue;
        }
        const Cell label = cell_of(labels[p]);
        if (!taken[column]) {
          cells[column] = label;
          taken[column] = 1;
          continue;
        }
        switch (opt) {
          case 1:
            ++overlap;
            break;
          case 2:
            if (carried[column] > 0) {
              cells[column] = label;
              dropped += carried[column];
              carried[column] = 0;
              std::erase_if(next_waiting, [&](const Carry& w) { return w.column == column; });
            } else {
              next_waiting.push_back({column, label});
              if (next_waiting.size() >= carry_limit) next_waiting.clear();
            }
            break;
          case 4: {
            const int seen = taken[column]++;
            cells[column] =
                seen <= 9 ? Cell{static_cast<char>('0' + seen), '*', ' ', ' '} : cell_of("**  ");
            ++overlap;
            break;
          }
          default:
            ++overlap;
            ++superposed;
            if (superposed <= max_pairs) pairs.push_back({label, cells[column]});
            break;
        }
      }
      if (opt == 2) overlap = static_cast<long>(next_waiting.size());

      std::string line(1, ' ');
      line.reserve(static_cast<std::size_t>(ncol * NCHAR) + 12);
      for (int c = 1; c <= ncol; ++c) line.append(cells[c].data(), static_cast<std::size_t>(NCHAR));
      line += cells[ncol + 1][0];
      line += rt::write_text(fmt.counts, {overlap, dropped, k});
      put(line);
      if (opt == 2) waiting.swap(next_waiting);
    }
    waiting.clear();  // labels still waiting after the last line are dropped

    if (superposed != 0) {
      put("");
      put(text_superposes + edit(fmt.i4, static_cast<int>(std::min<long>(superposed, INT_MAX))));
      put("");
      const std::size_t per_line = W == 80 ? 6 : 100;
      std::string line;
      for (std::size_t i = 0; i < pairs.size(); ++i) {
        line += "  " + text_of(pairs[i].hidden) + "(" + text_of(pairs[i].shown) + ")";
        if ((i + 1) % per_line == 0 || i + 1 == pairs.size()) {
          put(line);
          line.clear();
        }
      }
    }
    left = next;
  }
}

}  // namespace

// Draws a labelled cloud of points on the listing as a character grid.
PlotRequest PLOTPT(RunState& rs, int n, std::span<double> x, std::span<double> y,
                   const PlotRequest& request, std::span<int> ix, std::span<int> iy,
                   std::span<std::string> labels, std::string_view title) {
  const PlotRequest drawn = settled(request);
  draw(rs, n, x, y, drawn, ix, iy, labels, title);
  return drawn;
}

}  // namespace listing
