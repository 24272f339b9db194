// The LOGI and PART writers: the records of an integer table stored by columns, and the LISTE
// text printed after them, against gfortran's output of the writers' formats (goldens and
// their program in fixtures/integer_table_file).
#include <vector>

#include "workfiles/fmtstd.h"
#include "workfiles/integer_table_file.h"
#include "workfiles/tables.h"
#include "runtime/stop.h"
#include "../support/unit_support.h"

using namespace workfiles;

namespace {

using unit_test::read_file;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

struct Case {
  std::string kind;
  int NJ;
};

TEST(IntegerTableFile, ListeTextMatchesGfortranAndRecordsFollowTheLayout) {
  const std::filesystem::path dir = unit_test::make_test_dir("itf");
  for (const Case& c : {Case{"LOGI", 3}, Case{"LOGI", 5}, Case{"LOGI", 76}, Case{"LOGI", 100},
                        Case{"PART", 15}, Case{"PART", 20}, Case{"PART", 40}}) {
    SCOPED_TRACE(c.kind + " " + std::to_string(c.NJ));
    unit_test::ConsoleRun run;
    const int NI = 2, ld = 3;  // row dimension above the rows written
    std::vector<std::string> names, ids{"AA  ", "BB  "};
    for (int j = 1; j <= c.NJ; ++j) {
      std::string n = "C" + std::to_string(1000 + j).substr(1);
      names.push_back(n);
    }
    std::vector<int> table(static_cast<size_t>(ld * c.NJ), 7);
    for (int j = 0; j < c.NJ; ++j) {
      table[static_cast<size_t>(j * ld)] = j % 2;
      table[static_cast<size_t>(j * ld + 1)] = c.kind == "PART" ? j + 1 : 1 - j % 2;
    }
    const std::string file = (dir / (c.kind + std::to_string(c.NJ))).string();
    rt::OpenSpec spec;
    spec.file = file;
    spec.status = rt::Status::Unknown;
    spec.action = rt::Action::Write;
    ASSERT_EQ(run.units.open(21, spec), 0);
    if (c.kind == "LOGI")
      DJECRI(run.rs, NI, c.NJ, names, ids, table, ld, 21);
    else
      DDECRI(run.rs, NI, c.NJ, names, ids, table, ld, 21);
    const std::vector<std::string> listing = lines_of(run.console.str());
    const size_t head = c.kind == "LOGI" ? 4 : 3;
    ASSERT_GT(listing.size(), head + 2);
    std::string want_head = " SUR LE FICHIER 21, ON A COPIE     2 ENREGISTREMENTS";
    EXPECT_EQ(listing[head], want_head);
    EXPECT_EQ(listing[head + 1], " ET " +
                                     std::string(c.NJ < 10    ? "   "
                                                 : c.NJ < 100 ? "  "
                                                              : " ") +
                                     std::to_string(c.NJ) + " VARIABLES AVEC LA LISTE SUIVANTE :");
    const std::vector<std::string> text(listing.begin() + static_cast<long>(head) + 2,
                                        listing.end());
    std::string lower = c.kind == "LOGI" ? "logical" : "partition";
    EXPECT_EQ(text, lines_of(read_file(unit_test::fixtures + "integer_table_file/" + lower + "_" +
                                       std::to_string(c.NJ) + ".txt")));
    // The records: the identifier, then F values on the first line and G on the next ones.
    const std::vector<std::string> rec = lines_of(read_file(file));
    const int F = c.kind == "LOGI" ? 76 : 15, G = c.kind == "LOGI" ? 80 : 16;
    const int w = c.kind == "LOGI" ? 1 : 5;
    // A record whose values fill its first line exactly is followed by an empty line, as the
    // format goes on to its "/" (the readers pass over empty lines before a record).
    const bool full = c.NJ == F;
    const size_t per_row =
        (c.NJ <= F ? 1 : static_cast<size_t>((c.NJ - F - 1) / G + 2)) + (full ? 1 : 0);
    ASSERT_EQ(rec.size(), 2 * per_row);
    EXPECT_EQ(rec[0].substr(0, 4), "AA  ");
    EXPECT_EQ(rec[per_row].substr(0, 4), "BB  ");
    EXPECT_EQ(rec[0].size(), static_cast<size_t>(4 + w * std::min(F, c.NJ)));
    if (c.kind == "LOGI") {
      EXPECT_EQ(rec[0].substr(4, 3), "010");
    } else {
      EXPECT_EQ(rec[per_row].substr(4, 10), "    1    2");
    }
    if (c.NJ == 100) {
      EXPECT_EQ(rec[1], "010101010101010101010101");
    }
  }
  std::filesystem::remove_all(dir);
}

// A value too wide for its field is never written as asterisks: the write stops before the
// record with the file, the record of the file and the value, and the rows before it stand.
TEST(IntegerTableFile, ValueTooWideForItsFieldStopsTheWrite) {
  const std::filesystem::path dir = unit_test::make_test_dir("itf_wide");
  struct Wide {
    std::string kind;
    int NJ;
    int value;      // put in row 2, last column
    long long rec;  // record of the file that holds it
  };
  for (const Wide& c :
       {Wide{"PART", 3, 100000, 2}, Wide{"PART", 3, -50000, 2}, Wide{"PART", 20, 123456, 4},
        Wide{"LOGI", 3, 10, 2}, Wide{"LOGI", 3, -1, 2}}) {
    SCOPED_TRACE(c.kind + " " + std::to_string(c.value));
    unit_test::ConsoleRun run;
    const std::vector<std::string> ids{"AB", "CD"};
    std::vector<int> table(static_cast<size_t>(2 * c.NJ), 1);
    table.back() = c.value;
    rt::OpenSpec spec;
    spec.status = rt::Status::Unknown;
    spec.action = rt::Action::Write;
    spec.file = (dir / c.kind).string();
    ASSERT_EQ(run.units.open(21, spec), 0);
    try {
      write_integer_rows(run.rs, c.kind, ids, table, 2, c.NJ, 2, 21);
      ADD_FAILURE() << "no stop";
    } catch (const rt::FieldOverflow& e) {
      EXPECT_EQ(e.file, spec.file);
      EXPECT_EQ(e.record, c.rec);
      EXPECT_EQ(e.value, std::to_string(c.value));
      EXPECT_EQ(e.width, c.kind == "PART" ? 5 : 1);
    }
    run.units.close(21);
    const std::string text = read_file(spec.file);
    EXPECT_EQ(text.find('*'), std::string::npos) << text;
    EXPECT_EQ(lines_of(text).size(), static_cast<size_t>(c.rec - 1 - (c.NJ > 15 ? 1 : 0)));
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
