// The data-set converters on small spreadsheet-text data sets: the TABL layout, identifiers,
// samples, weights, the FACT, PCAH and PART records and their notes.
#include <gtest/gtest.h>

#include <cstring>

#include "interface/steps/converters.h"
#include "opener/monitor_text.h"
#include "slot_fixture.h"

namespace {

using interface_test::file_bytes;
using interface_test::Harness;
using interface_test::set_list;
using interface_test::set_slot;
using interface_test::Variable;

// Slot `slot` over a spreadsheet text whose heading names the columns.
void sheet(Harness& h, int slot, const std::string& text, int columns) {
  // Every column is declared numeric, under C1, C2 and so on instead of the heading's names; a
  // test with a text column has to change TYPDIC afterwards.
  std::vector<Variable> vars;
  for (int c = 1; c <= columns; ++c) vars.push_back({"C" + std::to_string(c), 'N', 1, 0});
  set_slot(h.rs, slot, "ZEVANXCL", h.write("s" + std::to_string(slot) + ".txt", text), vars,
           slot == 1 ? 0 : 100);
}

// The rows of a TABL file of n values per row: identifier and values.
struct Row {
  std::string id;
  std::vector<float> v;
  bool operator==(const Row&) const = default;
};
// Cuts the bytes into records of one 4-byte identifier and n 4-byte floats, 16 bytes a row for n =
// 3. Bytes left over after the last full record are ignored, so a test that cares about the file's
// length has to check it apart.
std::vector<Row> tabl_rows(const std::string& bytes, int n) {
  std::vector<Row> rows;
  const std::size_t size = static_cast<std::size_t>(n + 1) * 4;
  for (std::size_t at = 0; at + size <= bytes.size(); at += size) {
    Row r{bytes.substr(at, 4), {}};
    for (int j = 0; j < n; ++j) {
      float f = 0;
      std::memcpy(&f, bytes.data() + at + 4 + 4 * j, 4);
      r.v.push_back(f);
    }
    rows.push_back(r);
  }
  return rows;
}

// notot counts the values of a written row and n1 the variables taken from list 1. They differ
// once a weight is appended: two variables and a weight give 3 and 2. The other fields keep their
// defaults, and unit 21 has to be opened by the caller.
FicdatRequest tabl_request(int notot, int n1) {
  FicdatRequest r;
  r.NOTOT = notot;
  r.N1 = n1;
  r.L1 = 1;
  r.unit1 = 21;
  return r;
}

TEST(Ficdat, TablRowsWithRankIdentifiers) {
  Harness h;
  sheet(h, 1, "a b c\n1 2 3\n4 5 6.5\n", 3);
  set_list(h.rs, 1, {1, 2, 3});
  OUVDIR(h.rs, 21, h.path("out.tab"));
  FicdatRequest r = tabl_request(3, 3);
  FICDAT(h.rs, r);
  EXPECT_EQ(monitor_text::trim_right(r.format), "(20A4)");
  h.units.close(21);
  const std::string bytes = file_bytes(h.path("out.tab"));
  EXPECT_EQ(bytes.size(), 8u * 4);
  EXPECT_EQ(tabl_rows(bytes, 3), (std::vector<Row>{{"   1", {1, 2, 3}}, {"   2", {4, 5, 6.5f}}}));
  EXPECT_EQ(r.counts[0], 2);
  EXPECT_EQ(r.error, 0);
}

TEST(Ficdat, SamplesWeightsAndTextIdentifiers) {
  // Columns: id, x, y, sample, weight.
  Harness h;
  sheet(h, 1, "id x y s w\nAB 1 2 1 0.5\nC 3 4 1 2\nD 5 6 2 1\nE 7 8 1 3\n", 5);
  // Column 1 was declared numeric by sheet; it holds texts here, so its type is changed before
  // list 4 names it as the identifier.
  h.rs.dicext.TYPDIC[0] = 'A';
  set_list(h.rs, 1, {2, 3});
  set_list(h.rs, 4, {1});  // identifier list: the spreadsheet reads it as text
  set_list(h.rs, 5, {5});
  set_list(h.rs, 7, {4});
  OUVDIR(h.rs, 21, h.path("out.tab"));
  FicdatRequest r = tabl_request(3, 2);
  r.n_sample = 1, r.L_sample = 7;
  r.n_weight = 1, r.L_weight = 5;
  r.n_ident = 1, r.L_ident = 4;
  r.ITYPID = 2;
  r.weighting = 1;
  r.samples = 2;
  r.limits = {10, 10, 0};
  FICDAT(h.rs, r);
  h.units.close(21);
  // Both samples land in unit 21 in the order read, each row with its weight as a third value. The
  // late row E of sample 1 is still written and counted, which makes 3 rows for sample 1 and 1 for
  // sample 2.
  EXPECT_EQ(
      tabl_rows(file_bytes(h.path("out.tab")), 3),
      (std::vector<Row>{
          {"AB  ", {1, 2, 0.5f}}, {"C   ", {3, 4, 2}}, {"D   ", {5, 6, 1}}, {"E   ", {7, 8, 3}}}));
  EXPECT_EQ(r.counts[0], 3);
  EXPECT_EQ(r.counts[1], 1);
  EXPECT_EQ(r.error, 1);  // sample 1 after sample 2
  EXPECT_NE(h.console.str().find("NOTE: LE FICHIER DATA N'A PAS ETE PREALABLEMENT TRIE"),
            std::string::npos);
}

TEST(Ficdat, SampleLimitsSkipObservations) {
  Harness h;
  sheet(h, 1, "x s\n1 1\n2 1\n3 1\n4 2\n5 7\n", 2);
  set_list(h.rs, 1, {1});
  set_list(h.rs, 7, {2});
  OUVDIR(h.rs, 21, h.path("a.tab"));
  OUVDIR(h.rs, 22, h.path("b.tab"));
  FicdatRequest r = tabl_request(1, 1);
  r.n_sample = 1, r.L_sample = 7, r.samples = 2, r.unit2 = 22;
  // Sample 1 may keep two rows and sample 2 five, so the third row of sample 1 is passed over
  // without an error. The row of sample 7 belongs to neither of the two samples and is dropped as
  // well.
  r.limits = {2, 5, 0};
  FICDAT(h.rs, r);
  h.units.close(21);
  h.units.close(22);
  EXPECT_EQ(r.counts[0], 2);
  EXPECT_EQ(r.counts[1], 1);
  EXPECT_EQ(r.error, 0);
  EXPECT_EQ(tabl_rows(file_bytes(h.path("a.tab")), 1),
            (std::vector<Row>{{"   1", {1}}, {"   2", {2}}}));
  // The rank counts every observation accepted by the reader, skipped ones included.
  EXPECT_EQ(tabl_rows(file_bytes(h.path("b.tab")), 1), (std::vector<Row>{{"   4", {4}}}));
}

TEST(Ficdat, FactRecordsAndNumericIdentifiers) {
  Harness h;
  sheet(h, 1, "n x y\n12 1.5 2\n-7.9 3 4\n", 3);
  set_list(h.rs, 1, {2, 3});
  set_list(h.rs, 6, {1});
  FicdatRequest r = tabl_request(2, 2);
  r.kind = 1;
  r.n_ident = 1, r.L_ident = 6, r.ITYPID = 1;
  rt::OpenSpec spec;
  spec.file = h.path("f.fac");
  spec.status = rt::Status::Replace;
  h.units.open(21, spec);
  FICDAT(h.rs, r);
  h.units.close(21);
  EXPECT_EQ(monitor_text::trim_right(r.format), "(A4,5E15.8/(5E15.8))");
  // -7.9 becomes -7: a numeric identifier loses its fraction toward zero instead of being rounded
  // to -8. Two numbers stand between the identifier and the variables, 2 and 1 in the first
  // record, 4 and 1 in the second.
  EXPECT_EQ(file_bytes(h.path("f.fac")),
            "  12 0.20000000E+01 0.10000000E+01 0.15000000E+01 0.20000000E+01\n"
            "  -7 0.40000000E+01 0.10000000E+01 0.30000000E+01 0.40000000E+01\n");
}

TEST(Ficdat, NoObservationEndsTheRun) {
  Harness h;
  sheet(h, 1, "x\n", 1);
  set_list(h.rs, 1, {1});
  OUVDIR(h.rs, 21, h.path("out.tab"));
  FicdatRequest r = tabl_request(1, 1);
  // The heading alone makes a data set without rows. FICDAT then does not return: stop_of catches
  // the stop and hands back its status.
  EXPECT_EQ(h.stop_of([&] { FICDAT(h.rs, r); }), 1);
  EXPECT_NE(h.console.str().find("NOTE: LE FICHIER DATA NE CONTIENT AUCUNE OBSERVATION"),
            std::string::npos);
  EXPECT_NE(h.console.str().find("ERROR: ARRET ANORMAL DE LA PROCEDURE ZEVAN"), std::string::npos);
}

TEST(Ficdat, RanksBeyond9999AreAsterisks) {
  Harness h;
  std::string text = "x\n";
  for (int k = 1; k <= 10000; ++k) text += std::to_string(k % 7) + "\n";
  sheet(h, 1, text, 1);
  set_list(h.rs, 1, {1});
  OUVDIR(h.rs, 21, h.path("out.tab"));
  FicdatRequest r = tabl_request(1, 1);
  r.IDRANG = 1;
  FICDAT(h.rs, r);
  h.units.close(21);
  const auto rows = tabl_rows(file_bytes(h.path("out.tab")), 1);
  ASSERT_EQ(rows.size(), 10000u);
  // The identifier has four characters, so 9999 is the last rank that fits. Rank 10000 is written
  // as asterisks, with a note on the console, and its row is kept.
  EXPECT_EQ(rows[9998].id, "9999");
  EXPECT_EQ(rows[9999].id, "****");
  EXPECT_NE(h.console.str().find("DEPASSENT 9999"), std::string::npos);
}

TEST(Cvpcah, HierarchyRecordsAndTheReaderMode) {
  Harness h;
  h.rs.iface.debsas.total = 0;
  sheet(h, 2, "num p a b d\n4 2 1 2 0.5\n5 3 3 4 1.25\n", 5);
  set_list(h.rs, 6, {1, 2, 3, 4, 5});
  rt::OpenSpec spec;
  spec.file = h.path("t.cah");
  spec.status = rt::Status::Replace;
  h.units.open(21, spec);
  int records = 0, error = 0;
  CVPCAH(h.rs, 5, 6, 21, records, error);
  h.units.close(21);
  EXPECT_EQ(records, 2);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(h.rs.iface.ficsas.MODLEC, "----");
  EXPECT_EQ(file_bytes(h.path("t.cah")),
            "    4    2    1    2 0.50000000E+00\n    5    3    3    4 0.12500000E+01\n");
}

TEST(Cvpcah, WrongListAndEmptyDataSet) {
  Harness h;
  sheet(h, 2, "num p a b\n4 2 1 2\n", 4);
  set_list(h.rs, 6, {1, 2, 3, 4});
  int records = -1, error = 0;
  // Four variables are refused, five being needed. This error is returned to the caller, while the
  // empty data set below ends the run.
  CVPCAH(h.rs, 4, 6, 21, records, error);
  EXPECT_EQ(error, 1);
  EXPECT_EQ(records, 0);
  EXPECT_NE(h.console.str().find("LA LISTE VARCAH EST INCORRECTE"), std::string::npos);

  Harness e;
  sheet(e, 2, "num p a b d\n", 5);
  set_list(e.rs, 6, {1, 2, 3, 4, 5});
  rt::OpenSpec spec;
  spec.file = e.path("t.cah");
  spec.status = rt::Status::Replace;
  e.units.open(21, spec);
  // error and MODLEC are both read after the stop, so CVPCAH has to set them before it ends the
  // run.
  EXPECT_EQ(e.stop_of([&] { CVPCAH(e.rs, 5, 6, 21, records, error); }), 1);
  EXPECT_EQ(error, 3);
  EXPECT_EQ(e.rs.iface.ficsas.MODLEC, "----");
  EXPECT_NE(e.console.str().find("LE FICHIER DATACAH NE CONTIENT AUCUNE OBSERVATION"),
            std::string::npos);
}

TEST(Cvpart, PartitionsAndATablOfTheSecondGroup) {
  Harness h;
  // Columns: two partitions, two values.
  sheet(h, 1, "p1 p2 x y\n1 2.7 10 20\n2 0 30 40\n", 4);
  set_list(h.rs, 1, {1, 2});
  set_list(h.rs, 2, {3, 4});
  rt::OpenSpec spec;
  spec.file = h.path("p.par");
  spec.status = rt::Status::Replace;
  h.units.open(21, spec);
  OUVDIR(h.rs, 22, h.path("p.tab"));
  CvpartRequest r;
  // The four variables split into two groups: list 1 goes to the partition file, list 2 to the
  // binary table of unit 22.
  r.NJ = 4, r.N1 = 2, r.N2 = 2, r.L1 = 1, r.L2 = 2;
  r.part_unit = 21, r.second_unit = 22;
  CVPART(h.rs, r);
  h.units.close(21);
  h.units.close(22);
  EXPECT_EQ(r.rows, 2);
  // The class 0 of p2 in row 2 sets the error, yet both files are written in full.
  EXPECT_EQ(r.error, 1);
  // Classes lose their fraction, 2.7 giving 2, so the maxima are 2 over 1, 2 for p1 and 2 over 2,
  // 0 for p2.
  EXPECT_EQ(r.largest, (std::vector<int>{2, 2}));
  EXPECT_EQ(file_bytes(h.path("p.par")), "   1    1    2\n   2    2    0\n");
  EXPECT_EQ(tabl_rows(file_bytes(h.path("p.tab")), 2),
            (std::vector<Row>{{"   1", {10, 20}}, {"   2", {30, 40}}}));
  EXPECT_NE(
      h.console.str().find(" NOTE: DES CLASSES DES PARTITIONS ONT DES VALEURS NULLES OU NEGATIVES"),
      std::string::npos);
}

TEST(Fmtdef, TextsOfTheKinds) {
  // The texts come 80 characters wide, hence the fit; LOGI shares the text of TABL.
  EXPECT_EQ(FMTDEF("TABL"), monitor_text::fit("(20A4)", 80));
  EXPECT_EQ(FMTDEF("FACT"), monitor_text::fit("(A4,5E15.8/(5E15.8))", 80));
  EXPECT_EQ(FMTDEF("PCAH"), monitor_text::fit("(4I5,E15.8)", 80));
  EXPECT_EQ(FMTDEF("PART"), monitor_text::fit("(A4,15I5,1X,/(16I5))", 80));
  EXPECT_EQ(FMTDEF("LOGI"), monitor_text::fit("(20A4)", 80));
}

}  // namespace
