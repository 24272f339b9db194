// The description of a public contingency table checked against independent reference values
// (fixtures/dscorr/reference.R: R's chisq.test residuals and prop.table): every integer of
// the frequency, contribution, profile and RO2 prints, to within one unit, and the row and
// column of zeros left out of every print after the data.
#include <map>

#include "analyses/factorial/dscorr.h"
#include "../../support/reference_file.h"
#include "../ancorr_harness.h"

namespace {

using namespace ancorr_test;

fs::path dscorr_fixture(const std::string& name) { return fixture_of("dscorr", name); }

// Where a print puts its column names and its numbers.
struct Layout {
  std::string header;  // a band's head line begins with this
  size_t names_from;   // the "  NAME" fields of the head line begin here
  std::string tag;     // a line of column values (FJ, RO2) begins with this, or ""
  size_t tag_from;     // its I6 fields begin here
  bool margin;         // a row line has its margin or RO2 in columns 6-11
  size_t values_from;  // a row line's I6 cells begin here
};

const std::map<std::string, Layout> kLayouts = {
    {"FREQ", {"       ", 5, "", 0, false, 5}},
    {"CONTRI", {"         FI ", 12, "  FJ", 11, true, 11}},
    {"PROFI", {"         FI ", 12, "  FJ", 11, true, 11}},
    {"PROFJ", {"         FI ", 12, "  FJ", 11, true, 11}},
    {"ROI.ABS", {"        RO2 ", 12, "", 0, true, 11}},
    {"ROI.REL", {"        RO2 ", 12, "", 0, true, 11}},
    {"ROJ.ABS", {"       ", 7, "  RO2", 7, false, 7}},
    {"ROJ.REL", {"       ", 7, "  RO2", 7, false, 7}},
};

std::string trim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The printed integers by "PRINT ROW COL"; the rows are those of known identifiers.
std::map<std::string, int> parse(const std::vector<std::string>& listing,
                                 const std::vector<std::string>& row_ids,
                                 std::vector<std::string>& stray) {
  std::map<std::string, int> out;
  std::string section;
  std::vector<std::string> cols;
  auto known = [&](const std::string& id) {
    return std::find(row_ids.begin(), row_ids.end(), id) != row_ids.end();
  };
  for (const std::string& l : listing) {
    if (!l.empty() && l[0] == '\f') {
      cols.clear();
      if (l.find("FREQUENCES ABSOLUES") != std::string::npos)
        section = "FREQ";
      else if (l.find("CONTRIBUTIONS RELATIVES SIGNEES") != std::string::npos)
        section = "CONTRI";
      else if (l.find("PROFILS DES ELEMENTS DE I") != std::string::npos)
        section = "PROFI";
      else if (l.find("PROFILS DES ELEMENTS DE J") != std::string::npos)
        section = "PROFJ";
      else if (l.find("AU RO2(I)") != std::string::npos)
        section = "ROI.ABS";
      else if (l.find("AU RO2(J)") != std::string::npos)
        section = "ROJ.ABS";
      else if (l.find("CONTRIBUTIONS RELATIVES * 1000") != std::string::npos)
        section = section.substr(0, 3) + ".REL";
      else if (l.find("TABLEAU DES DONNEES") != std::string::npos)
        section = "DATA";
      else
        section = "OTHER";
      continue;
    }
    if (section == "DATA" || section == "OTHER" || section.empty()) continue;
    if (l.rfind(" NULL", 0) == 0) stray.push_back(section + ": " + l);
    const Layout& lay = kLayouts.at(section);
    auto cells = [&](const std::string& row, size_t from) {
      for (size_t c = 0; c < cols.size() && from + 6 * (c + 1) <= l.size(); ++c)
        out[section + " " + row + " " + cols[c]] = std::stoi(l.substr(from + 6 * c, 6));
    };
    if (!lay.tag.empty() && l.rfind(lay.tag, 0) == 0) {
      cells(trim(lay.tag.substr(2)), lay.tag_from);
    } else if (l.rfind(lay.header, 0) == 0 && l.size() > lay.header.size()) {
      cols.clear();
      for (size_t k = lay.names_from; k + 2 < l.size(); k += 6)
        cols.push_back(trim(l.substr(k + 2, 4)));
      if (l.find("ZERO") != std::string::npos) stray.push_back(section + ": " + l);
    } else if (l.size() > 5 && known(trim(l.substr(1, 4)))) {
      const std::string row = trim(l.substr(1, 4));
      if (lay.margin) out[section + " " + row + " *"] = std::stoi(l.substr(5, 6));
      cells(row, lay.values_from);
    }
  }
  return out;
}

TEST(DscorrReference, ChildrenTableAllPrints) {
  std::map<std::string, int> want;
  std::vector<std::string> row_ids;
  unit_test::read_reference(dscorr_fixture("children.ref"), [&](unit_test::ReferenceLine& l) {
    const std::string& print = l.key;
    std::string row, col;
    int v = 0;
    l.fields >> row >> col >> v;
    want[print + " " + row + " " + col] = v;
    const bool margin = row == "FJ" || row == "RO2";
    if (!margin && std::find(row_ids.begin(), row_ids.end(), row) == row_ids.end())
      row_ids.push_back(row);
  });
  ASSERT_EQ(row_ids.size(), 14u);

  ProtocolRun run;
  run.programs = {{"DSCORR", DSCORR}};
  run.write("children.dat", slurp(dscorr_fixture("children.dat")));
  ASSERT_EQ(run.run("$RUN DSCORR\n"
                    "$PRT=ds.lis\n"
                    "$F11=children.dat\n"
                    "$PAR=.\n"
                    "TITRE Enfants;\n"
                    "PARAM NI=15 NJ=9;\n"
                    "OPTIONS IOUT=1 FRABS=1 CONTRI=1 PROFI=1 PROFJ=1 HISTI=1 HISTJ=1 ROI=1 ROJ=1;\n"
                    "LISTE IDEN(1,4) UNQU(5,6) CEP(11,6) ZERO(17,6) BEPC(23,6) HIGH(29,6)\n"
                    "  UNIV(35,6) THIR(41,6) FIFT(47,6) MORE(53,6);\n"
                    "$END\n"),
            0)
      << run.console();
  const auto listing = run.lines("ds.lis");
  std::vector<std::string> stray;
  const auto got = parse(listing, row_ids, stray);
  EXPECT_TRUE(stray.empty()) << stray.front();
  // The data print keeps the row and the column of zeros; the frequencies have neither.
  EXPECT_TRUE(has_line(listing, " NULL     0     0     0     0     0     0     0     0     0"));
  EXPECT_TRUE(has_line(listing, " NOMBRE DE LIGNES   :    14"));
  EXPECT_TRUE(has_line(listing, " NOMBRE DE COLONNES :     8"));

  for (const auto& [key, value] : want) {
    const auto it = got.find(key);
    if (it == got.end()) {
      ADD_FAILURE() << "not printed: " << key;
      continue;
    }
    EXPECT_NEAR(it->second, value, 1) << key;
  }
  EXPECT_EQ(got.size(), want.size());
}

}  // namespace
