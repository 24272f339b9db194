#pragma once
// Line-printer scatter plot: a cloud of labelled points drawn on the listing as a grid of
// characters, framed, with the axes x = 0 and y = 0, in vertical strips when wider than
// one page.
#include <span>
#include <string>
#include <string_view>

struct RunState;

namespace listing {

// How PLOTPT draws: the axes named in the heading, the labels' width, the plot's width and
// what becomes of points on a taken cell. PLOTPT reads it and returns it as drawn.
struct PlotRequest {
  int h = 0;      // number of the horizontal axis, printed in the heading
  int v = 0;      // number of the vertical axis, printed in the heading
  int NCHAR = 4;  // characters shown per label, 1 to 4; any other value is drawn as 4
  int NPAGE = 1;  // width of the plot in pages (strips); 0 is drawn as 1; a negative value
                  // clips the frame to 2.5 times the root mean square of each axis, |NPAGE|
                  // pages wide; never more than 9 pages are drawn
  int OPT = 3;    // points falling on a taken cell: 1 dropped and counted, 2 carried to the
                  // next lines, 3 listed after the plot, 4 counted in the cell; 0 is drawn as
                  // 3, and any value but 1, 2 and 4 acts as 3
};

// PLOTPT: draws the n points (x[i], y[i]) labelled labels[i] on the listing unit IIMPR.
//   request the axes, the labels' width, the plot's width and its option (PlotRequest)
//   ix, iy  work: grid column and line of each point
//   labels  each point's label (its first 4 characters, blank-padded)
//   title   the plot's title (its first 80 characters, blank-padded)
// A strip has at most 2000 lines: when the cloud is so much taller than wide that its scale
// would need more, the strip shows the band of the cloud that holds the most points, and the
// points above or below it are drawn on its top or bottom line.
// Afterwards: x and y clamped in place when the frame was clipped or banded; labels, ix and iy
// reordered by grid line (the front holding the points of the last strip); LONLIG of the
// run state raised to LARGIM when smaller. A cloud of fewer than two distinct x or y values
// prints nothing; values that differ only by rounding noise beside the cloud's size
// (below single-precision resolution) count as equal. Only the first n entries of each
// table are used, and never more than the shortest table holds.
// Returns the request as drawn (NCHAR, NPAGE and OPT replaced as above), for a caller that
// keeps them for its next plot.
PlotRequest PLOTPT(RunState& rs, int n, std::span<double> x, std::span<double> y,
                   const PlotRequest& request, std::span<int> ix, std::span<int> iy,
                   std::span<std::string> labels, std::string_view title);

}  // namespace listing
