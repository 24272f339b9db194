// Plot requests drawn from a factor scratch file: which rows and columns each request
// gathers, the requests skipped, the clipped frame, the stop on a factor beyond those
// computed, and the point tables never overrun.
#include "program/grafac.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "state/run_state.h"
#include "runtime/stop.h"
#include "runtime/units.h"

namespace {

constexpr int kScratch = 17;
constexpr int NI = 4, NI1 = 3, NI2 = 1, NJ = 3, NJ1 = 2, NJ2 = 1, NF = 2;

// Three active rows, one supplementary row, two active columns and one supplementary column,
// each far enough from the others to have a cell of its own.
struct Element {
  const char* id;
  double f1, f2;
};
const Element kElements[] = {{"RA1 ", 1.0, 1.0},  {"RA2 ", -1.0, 0.5}, {"RA3 ", 0.5, -1.0},
                             {"RSUP", 2.0, 2.0},  {"CA1 ", -0.8, 0.3}, {"CA2 ", 0.3, -0.8},
                             {"CSUP", -2.0, -2.0}};

struct Scene {
  std::ostringstream console;
  std::istringstream keyboard;
  rt::UnitTable units{console, keyboard};
  RunState rs{units};

  Scene() {
    rs.unites.IIMPR = rt::CONSOLE_UNIT;
    rt::OpenSpec spec;
    spec.status = rt::Status::Scratch;
    spec.form = rt::Form::Unformatted;
    EXPECT_EQ(units.open(kScratch, spec), 0);
    program::ScratchFile facts(rs, kScratch);
    for (const Element& e : kElements) {
      const double head[2] = {1.0, 1.0}, f[2] = {e.f1, e.f2};
      EXPECT_EQ(facts.write(e.id, head, f), 0);
    }
    facts.rewind();
  }

  // Draws the requests with point tables of P entries; returns the listing.
  std::string draw(const std::vector<std::array<int, 10>>& reqs, int P = NI + NJ + 1) {
    program::PlotRequests table{};
    for (size_t r = 0; r < reqs.size(); ++r) table[r] = reqs[r];
    std::vector<std::string> labels(static_cast<size_t>(P));
    std::vector<double> x(static_cast<size_t>(P)), y(static_cast<size_t>(P)), coord(NF);
    std::vector<int> ix(static_cast<size_t>(P)), iy(static_cast<size_t>(P));
    GRAFAC(rs, labels, x, y, ix, iy, coord, P, table, "ESSAI",
           {.NI = NI,
            .NI1 = NI1,
            .NI2 = NI2,
            .NJ = NJ,
            .NJ1 = NJ1,
            .NJ2 = NJ2,
            .NF = NF,
            .scratch = kScratch});
    return console.str();
  }
};

// The labels of kElements that the listing shows.
std::string shown(const std::string& listing) {
  std::string out;
  for (const Element& e : kElements) {
    const std::string id = std::string(e.id).substr(0, 3);
    if (listing.find(id) != std::string::npos) out += (out.empty() ? "" : " ") + id;
  }
  return out;
}

std::array<int, 10> request(int x, int y, int gi, int gj, int cadre = 0, int npage = 1) {
  return {x, y, gi, gj, 0, 4, 3, npage, cadre, 0};
}

TEST(Grafac, PointsOfEachRequest) {
  struct Case {
    std::array<int, 10> req;
    const char* labels;  // "" when nothing is drawn
  } cases[] = {
      {request(1, 2, 3, 3), "RA1 RA2 RA3 RSU CA1 CA2 CSU"},
      {request(1, 2, 1, 0), "RA1 RA2 RA3"},
      {request(2, 1, 9, 0), "RA1 RA2 RA3 RSU"},
      {request(1, 2, 2, 2), "RSU CSU"},
      {request(1, 2, 0, 1), "CA1 CA2"},
      {request(1, 2, 3, 2), "RA1 RA2 RA3 RSU CSU"},
      {request(1, 2, 2, 0), ""},  // one point only
      {request(1, 2, 0, 2), ""},
      {request(0, 2, 3, 3), ""},  // factor 0: skipped
      {request(1, -1, 3, 3), ""},
      {request(1, 2, 0, 0), ""},  // neither rows nor columns
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.labels);
    Scene s;
    const std::string out = s.draw({c.req});
    EXPECT_EQ(shown(out), c.labels);
    if (*c.labels) {
      std::ostringstream axes;
      axes << "AXE HORIZONTAL( " << c.req[0] << ")--AXE VERTICAL( " << c.req[1] << ")";
      EXPECT_NE(out.find(axes.str()), std::string::npos);
    }
  }
}

TEST(Grafac, EveryRequestReadsTheFileFromItsStart) {
  Scene s;
  const std::string out = s.draw({request(1, 2, 0, 2), request(1, 2, 1, 0), request(1, 2, 0, 1)});
  EXPECT_EQ(shown(out), "RA1 RA2 RA3 CA1 CA2");
  size_t plots = 0;
  for (size_t at = out.find("AXE HORIZONTAL"); at != std::string::npos;
       at = out.find("AXE HORIZONTAL", at + 1))
    ++plots;
  EXPECT_EQ(plots, 2u);
}

TEST(Grafac, CadreAsksForTheClippedFrame) {
  struct Case {
    int cadre, npage;
    bool framed;
  } cases[] = {
      {1, 1, true},
      {0, 1, false},
      // No page count to negate: one page, unframed.
      {1, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "CADRE " << c.cadre << " NPAGE " << c.npage);
    Scene s;
    const std::string out = s.draw({request(1, 2, 3, 3, c.cadre, c.npage)});
    EXPECT_NE(out.find("AXE HORIZONTAL"), std::string::npos);
    EXPECT_EQ(out.find(" - LIMITES IMPOSEES:") != std::string::npos, c.framed);
  }
}

TEST(Grafac, FactorBeyondThoseComputedStops) {
  for (const auto& req : {request(3, 1, 3, 3), request(1, 3, 0, 0)}) {
    Scene s;
    EXPECT_THROW(s.draw({req}), rt::ProcessStop);
    EXPECT_NE(s.console.str().find(" ANCOMP89:\n ERREUR: ci dessus graphe demande facteur > NF\n"),
              std::string::npos);
    EXPECT_EQ(s.console.str().find("AXE"), std::string::npos);
  }
}

TEST(Grafac, PointTablesAreNeverOverrun) {
  Scene s;
  EXPECT_EQ(shown(s.draw({request(1, 2, 3, 3)}, 3)), "RA1 RA2 RA3");
}

}  // namespace
