#include "listing/plotpt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../support/unit_support.h"
#include "state/run_state.h"
#include "runtime/units.h"

using namespace listing;

namespace {

using unit_test::ConsoleRun;
using unit_test::fixtures;
using unit_test::read_file;

const std::string test_title = "PLAN FACTORIEL DU TEST DES NUAGES DE POINTS ETIQUETES, AXES 1 ET 2";

struct Cloud {
  std::vector<std::string> labels;
  std::vector<double> x, y;
};

std::map<std::string, Cloud> load_clouds() {
  std::ifstream in(fixtures + "plotpt_clouds.txt");
  std::map<std::string, Cloud> clouds;
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("cloud ", 0) != 0) continue;
    std::istringstream head(line.substr(6));
    std::string name;
    int n = 0;
    head >> name >> n;
    Cloud& c = clouds[name];
    for (int i = 0; i < n && std::getline(in, line); ++i) {
      c.labels.push_back(line.substr(0, 4));
      std::istringstream values(line.substr(4));
      double x, y;
      values >> x >> y;
      c.x.push_back(x);
      c.y.push_back(y);
    }
  }
  return clouds;
}

// One plot drawn on a listing captured from the console unit.
struct Plot : ConsoleRun {
  Cloud cloud;
  std::vector<int> ix, iy;

  Plot(const Cloud& c, int width) : cloud(c) {
    rs.unites.LARGIM = 80;
    rs.unites.LONLIG = width;
    ix.assign(c.x.size(), 0);
    iy.assign(c.x.size(), 0);
  }
  // Draws with the caller's variables, which take the values drawn with.
  std::string draw_with(int& nchar, int& npage, int& opt, int n = -1) {
    const PlotRequest drawn =
        PLOTPT(rs, n < 0 ? static_cast<int>(cloud.x.size()) : n, cloud.x, cloud.y,
               {.h = 1, .v = 2, .NCHAR = nchar, .NPAGE = npage, .OPT = opt}, ix, iy, cloud.labels,
               test_title);
    nchar = drawn.NCHAR;
    npage = drawn.NPAGE;
    opt = drawn.OPT;
    return console.str();
  }
  std::string draw(int nchar, int npage, int opt, int n = -1) {
    return draw_with(nchar, npage, opt, n);
  }
};

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string l;
  while (std::getline(in, l)) lines.push_back(l);
  return lines;
}

// A cloud with the given points piled in one cell (plus two corner points).
Cloud pile(int count) {
  Cloud c;
  c.labels = {"LO", "HI"};
  c.x = {-1.0, 1.0};
  c.y = {-1.0, 1.0};
  for (int i = 0; i < count; ++i) {
    c.labels.push_back("P" + std::to_string(i + 1));
    c.x.push_back(0.1 + 1e-6 * i);
    c.y.push_back(0.1);
  }
  return c;
}

}  // namespace

// Listings compared with texts drawn by an independent program (fixtures/plotpt_listing.f90,
// gfortran): the four overlap options, superposed points, the clipped frame and strips, at
// line widths 80 and 132.
TEST(Plotpt, GoldenListings) {
  const auto clouds = load_clouds();
  std::ifstream in(fixtures + "plotpt_cases.txt");
  std::string line;
  int cases = 0;
  while (std::getline(in, line)) {
    if (line.rfind("case ", 0) != 0) continue;
    std::istringstream fields(line.substr(5));
    std::string golden, cloud;
    int nchar, npage, opt, width;
    fields >> golden >> cloud >> nchar >> npage >> opt >> width;
    SCOPED_TRACE(golden);
    ASSERT_EQ(clouds.count(cloud), 1u);
    Plot p(clouds.at(cloud), width);
    EXPECT_EQ(p.draw(nchar, npage, opt), read_file(fixtures + golden));
    ++cases;
  }
  EXPECT_GT(cases, 0);
}

// Points falling on a taken cell, option by option.
TEST(Plotpt, OverlapOptions) {
  const Cloud three = pile(3);
  {  // 1: the first point in input order is shown, the line counts each hidden point
    Plot p(three, 80);
    const std::string out = p.draw(4, 1, 1);
    EXPECT_NE(out.find("P1  "), std::string::npos);
    EXPECT_EQ(out.find("P2"), std::string::npos);
    EXPECT_EQ(out.find("NOMBRE DE POINTS SUPERPOSES"), std::string::npos);
    bool counted = false;
    for (const std::string& l : lines_of(out))
      if (l.find("P1") != std::string::npos) counted = l.substr(l.size() - 5) == " 2 01";
    EXPECT_TRUE(counted);
  }
  {  // 3: the hidden points are listed after the plot with the label shown
    Plot p(three, 80);
    const std::string out = p.draw(4, 1, 3);
    EXPECT_NE(out.find("\n NOMBRE DE POINTS SUPERPOSES :   2\n\n  P2  (P1  )  P3  (P1  )\n"),
              std::string::npos);
  }
  {  // 4: the cell counts its points; one character shows the digit only
    Plot wide(three, 80);
    const std::string out = wide.draw(2, 1, 4);
    EXPECT_NE(out.find("3*"), std::string::npos);
    EXPECT_EQ(out.find("P1"), std::string::npos);
    Plot narrow(three, 80);
    int shown = 0;
    for (const std::string& l : lines_of(narrow.draw(1, 1, 4)))
      if (l.size() == 79 && l.substr(0, 74).find('3') != std::string::npos) {
        EXPECT_EQ(l.substr(74), " 3 01");
        ++shown;
      }
    EXPECT_EQ(shown, 1);
  }
  {  // 2: the second label goes one line down in the same column
    Plot p(pile(2), 80);
    const auto lines = lines_of(p.draw(4, 1, 2));
    std::size_t row = 0;
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i].find("P1  ") != std::string::npos) row = i;
    ASSERT_GT(row, 0u);
    ASSERT_LT(row + 1, lines.size());
    EXPECT_EQ(lines[row + 1].find("P2  "), lines[row].find("P1  "));
    EXPECT_EQ(lines[row].substr(lines[row].size() - 5), " 1 01");
  }
}

// The bounded lists: at most 200 superposed pairs are listed though all are counted, and a
// carry list reaching 100 labels is emptied.
TEST(Plotpt, ListLimits) {
  {
    Plot p(pile(251), 80);
    const std::string out = p.draw(4, 1, 3);
    EXPECT_NE(out.find(" NOMBRE DE POINTS SUPERPOSES : 250\n"), std::string::npos);
    EXPECT_NE(out.find("P201(P1  )"), std::string::npos);
    EXPECT_EQ(out.find("P202(P1  )"), std::string::npos);
  }
  {
    // 120 points in one cell: the first is shown, the next 100 fill the carry list, which
    // is emptied, and the last 19 wait; the line after shows the first of these.
    Plot p(pile(120), 132);
    const auto lines = lines_of(p.draw(4, 1, 2));
    bool seen = false;
    for (const std::string& l : lines)
      if (l.find("P1  ") != std::string::npos) {
        EXPECT_EQ(l.substr(l.size() - 9), " 19  0  1");
        seen = true;
      }
    EXPECT_TRUE(seen);
    EXPECT_NE(p.console.str().find("P102"), std::string::npos);
    EXPECT_EQ(p.console.str().find("P101"), std::string::npos);
  }
}

// Defaults are stored back in the caller's variables; the line width is raised to the
// printer width and stays raised.
TEST(Plotpt, DefaultsStoredBack) {
  const auto clouds = load_clouds();
  struct Case {
    int nchar, npage, opt;
    int want_nchar, want_npage, want_opt;
  };
  const Case cases[] = {
      {0, 0, 0, 4, 1, 3}, {5, 1, 7, 4, 1, 7}, {-2, -1, 4, 4, -1, 4}, {2, 3, 1, 2, 3, 1}};
  for (const Case& c : cases) {
    Plot p(clouds.at("mixed"), 0);
    p.rs.unites.LARGIM = 132;
    int nchar = c.nchar, npage = c.npage, opt = c.opt;
    p.draw_with(nchar, npage, opt);
    EXPECT_EQ(nchar, c.want_nchar);
    EXPECT_EQ(npage, c.want_npage);
    EXPECT_EQ(opt, c.want_opt);
    EXPECT_EQ(p.rs.unites.LONLIG, 132);
  }
  // NCHAR 5 draws as NCHAR 4, OPT 7 as OPT 3.
  Plot a(clouds.at("mixed"), 80), b(clouds.at("mixed"), 80);
  EXPECT_EQ(a.draw(5, 1, 7), b.draw(4, 1, 3));
}

// Degenerate clouds print nothing, and at once: also those whose spread on one axis is
// only rounding noise (two computed coordinates that should be equal, or that should be 0),
// which would otherwise ask for billions of lines.
TEST(Plotpt, DegenerateCloudPrintsNothing) {
  Cloud vertical{{"A", "B", "C"}, {0.5, 0.5, 0.5}, {0.0, 1.0, 2.0}};
  Cloud horizontal{{"A", "B"}, {0.0, 1.0}, {3.0, 3.0}};
  Cloud single{{"A"}, {1.0}, {2.0}};
  Cloud last_bits{{"X1", "X2"},
                  {0.7301438508304291, 0.73014385083042932},
                  {0.68329346337756847, -0.68329346337756824}};
  Cloud near_zero{{"A", "B", "C"}, {1e-17, -2e-17, 0.0}, {-0.5, 0.2, 0.7}};
  for (const Cloud* c : {&vertical, &horizontal, &single, &last_bits, &near_zero}) {
    Plot p(*c, 80);
    EXPECT_EQ(p.draw(4, 1, 3), "");
    Plot framed(*c, 80);
    EXPECT_EQ(framed.draw(4, -1, 3), "");
  }
  Plot none(single, 80);
  EXPECT_EQ(none.draw(4, 1, 3, 0), "");
}

// The clipped frame changes the caller's coordinates to the bounds, and only when a point
// lies beyond them.
TEST(Plotpt, ClippedFrameChangesCoordinates) {
  const Cloud outlier = load_clouds().at("outlier");
  Plot p(outlier, 80);
  p.draw(4, -1, 3);
  double sxx = 0.0, syy = 0.0;
  for (std::size_t i = 0; i < outlier.x.size(); ++i) {
    sxx += outlier.x[i] * outlier.x[i];
    syy += outlier.y[i] * outlier.y[i];
  }
  const double bx = 2.5 * std::sqrt(sxx / 12.0), by = 2.5 * std::sqrt(syy / 12.0);
  // x and y keep the caller's order (only the labels are reordered); the far points moved.
  for (std::size_t i = 0; i < outlier.x.size(); ++i) {
    if (outlier.labels[i] == "FAR1") {
      EXPECT_DOUBLE_EQ(p.cloud.x[i], bx);
    } else if (outlier.labels[i] == "FAR2") {
      EXPECT_DOUBLE_EQ(p.cloud.y[i], -by);
    } else {
      EXPECT_EQ(p.cloud.x[i], outlier.x[i]);
      EXPECT_EQ(p.cloud.y[i], outlier.y[i]);
    }
  }
  // Inside its bounds a cloud is drawn as it is, under the limits heading, whatever its
  // size: the bounds follow the cloud's spread, so a small cloud is not pressed onto them.
  struct Inside {
    Cloud cloud;
    const char* limits;
  };
  const Inside clouds[] = {
      {{{"A", "B", "C"}, {-1.0, 1.0, 0.5}, {-1.0, 1.0, 0.2}},
       " - LIMITES IMPOSEES: -1.000 ET  1.000 SUR L'AXE HORIZONTAL\n"},
      {{{"A", "B", "C"}, {-0.1, 0.2, 0.05}, {0.0, 0.1, -0.04}},
       " - LIMITES IMPOSEES: -0.100 ET  0.200 SUR L'AXE HORIZONTAL\n"},
      {{{"A", "B", "C"}, {-40.0, 30.0, 90.0}, {10.0, -60.0, 5.0}},
       " - LIMITES IMPOSEES:-40.000 ET 90.000 SUR L'AXE HORIZONTAL\n"},
  };
  for (const Inside& c : clouds) {
    SCOPED_TRACE(c.limits);
    Plot q(c.cloud, 80);
    const std::string out = q.draw(4, -1, 3);
    EXPECT_NE(out.find(c.limits), std::string::npos);
    EXPECT_EQ(q.cloud.x, c.cloud.x);
    EXPECT_EQ(q.cloud.y, c.cloud.y);
    // Every point is drawn in its own cell.
    for (const std::string& label : c.cloud.labels)
      EXPECT_NE(out.find(label + "   "), std::string::npos);
  }
}

// A count larger than the tables, or tables of different lengths, never reach beyond the
// shortest table (the sanitizer builds check the bounds).
TEST(Plotpt, CountBeyondTablesIsBounded) {
  const Cloud mixed = load_clouds().at("mixed");
  Plot full(mixed, 80);
  const std::string want = full.draw(4, 1, 3);
  Plot over(mixed, 80);
  EXPECT_EQ(over.draw(4, 1, 3, 1000), want);

  Cloud shorter = mixed;
  shorter.labels.resize(5);
  Plot cut(shorter, 80);
  int nchar = 4, npage = 1, opt = 3;
  cut.draw_with(nchar, npage, opt, 16);
  EXPECT_NE(cut.console.str().find(" NOMBRE DE POINTS :    5"), std::string::npos);
}

// Afterwards the labels and grid positions are in order of their lines.
TEST(Plotpt, LabelsReorderedByLine) {
  Cloud c{{"LOW", "TOP", "MID", "MID2"}, {0.0, 1.0, 0.2, 0.8}, {-1.0, 1.0, 0.0, 0.0}};
  Plot p(c, 80);
  p.draw(4, 1, 1);
  EXPECT_EQ(p.cloud.labels, (std::vector<std::string>{"TOP", "MID", "MID2", "LOW"}));
  for (std::size_t i = 1; i < p.iy.size(); ++i) EXPECT_LE(p.iy[i - 1], p.iy[i]);
  EXPECT_EQ(p.iy.front(), 1);
  EXPECT_EQ(p.ix[0], 72 / 4);
}

// However wide the request and whatever the cloud, a plot stays a few pages: at most nine
// strips, and a point far above or below the body of the cloud is drawn on the edge instead
// of stretching the vertical scale (one coordinate of 1.5e299 would ask for millions of
// lines).
TEST(Plotpt, WidthAndOutliersAreBounded) {
  Cloud wide;
  for (int i = 0; i < 40; ++i) {
    wide.labels.push_back("W" + std::to_string(i));
    wide.x.push_back(i);
    wide.y.push_back(i % 3);
  }
  Plot many(wide, 80);
  const auto strips = lines_of(many.draw(1, 9999, 3));
  EXPECT_EQ(std::count_if(strips.begin(), strips.end(),
                          [](const std::string& l) { return l.find("AXE HORIZONTAL(") == 1; }),
            9);

  const Cloud outliers{{"A", "B", "C", "FARU", "FARD"},
                       {0.0, 1.0, 0.5, 0.25, 0.75},
                       {0.0, 1.0, 0.5, 1.5e299, -1.5e299}};
  for (int npage : {1, -1}) {
    SCOPED_TRACE(npage);
    Plot p(outliers, 80);
    const auto l = lines_of(p.draw(4, npage, 3));
    // 4 heading lines, then 45 plot lines: the body's scale, 18 columns by 2.4 lines a column.
    ASSERT_EQ(l.size(), 4u + 45u);
    EXPECT_NE(l[4].find("FARU"), std::string::npos);
    EXPECT_NE(l[4].find("B   "), std::string::npos);
    EXPECT_NE(l[47].find("FARD"), std::string::npos);
    EXPECT_NE(l[47].find("A   "), std::string::npos);
    EXPECT_EQ(p.cloud.y[3], 1.0);
    EXPECT_EQ(p.cloud.y[4], 0.0);
  }

  // A tall cloud with no outlier keeps its scale, cut to the band that holds most points.
  Cloud tall{{"T1", "T2", "T3", "T4"}, {0.0, 1.0, 0.3, 0.6}, {0.0, 1e4, 5.0, 9.0}};
  Plot t(tall, 80);
  const auto tl = lines_of(t.draw(4, 1, 3));
  EXPECT_LE(tl.size(), 4u + 2000u);
  EXPECT_NE(tl[4].find("T2"), std::string::npos);
}
