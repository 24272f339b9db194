// The record reader of the interface's data sets and the observation reader over it: the
// four engines on small files built here, the missing-value rule and the NOMISS end states.
#include <gtest/gtest.h>

#include <cstring>

#include "../interface/steps/slot_fixture.h"
#include "exchange/observations.h"

namespace {

using interface_test::double_bytes;
using interface_test::Harness;
using interface_test::set_list;
using interface_test::set_slot;
using interface_test::Variable;

// Starts with IEND at -1, which is none of the states these tests expect (0 to 4), so a call that
// left it unset would fail the comparisons.
struct Observation {
  int IEND = -1;
  std::vector<double> X;
  Value8 V4{}, V5{}, V6{};
};

// One DATLEX call over lists 1 (values), 4, 5, 6 (single values) of the current slot.
Observation next(Harness& h, int n1, int nomiss, bool k4 = false, bool k5 = false,
                 bool k6 = false) {
  Observation o;
  // One element more than n1, so that a call for single values alone (n1 = 0) still passes arrays
  // that are not empty.
  std::vector<double> X8(static_cast<std::size_t>(n1) + 1);
  // -99 marks the places the reader did not write; a missing value comes back as 0, so the two
  // cannot be confused.
  o.X.assign(static_cast<std::size_t>(n1) + 1, -99.0);
  std::string buf;
  std::vector<int> cid;
  DATLEX(h.rs,
         {.NJ = n1,
          .N1 = n1,
          .K4 = k4,
          .K5 = k5,
          .K6 = k6,
          .NOMISS = nomiss,
          .L1 = 1,
          .L4 = 4,
          .L5 = 5,
          .L6 = 6},
         cid, X8, o.X, buf, o.V4, o.V5, o.V6, o.IEND);
  // Drops the extra element, so that tests can compare X with a list of exactly n1 values.
  o.X.resize(static_cast<std::size_t>(n1));
  return o;
}

// Takes at most eight bytes, lowest address first: fewer leave zeros at the end, and more would
// write past the array.
Value8 bytes_value(std::initializer_list<int> b) {
  Value8 v{};
  std::size_t k = 0;
  for (int x : b) v[k++] = static_cast<unsigned char>(x);
  return v;
}

TEST(MissingValueRule, CodesOfTheSas603Engine) {
  // On a little-endian machine the last two bytes hold the sign, the exponent and the top of the
  // mantissa. 255, 255 there gives an exponent of all ones with a mantissa that is not zero, which
  // is a NaN and so can never be a real number.
  EXPECT_TRUE(is_missing_value(bytes_value({0, 0, 0, 0, 0, 209, 255, 255})));  // "."
  EXPECT_TRUE(is_missing_value(bytes_value({0, 0, 0, 0, 0, 190, 255, 255})));  // ".A"
  EXPECT_TRUE(is_missing_value(bytes_value({0, 0, 0, 0, 0, 164, 255, 255})));  // ".Z"
  EXPECT_FALSE(is_missing_value(real_value(1.0)));
  EXPECT_FALSE(is_missing_value(real_value(-0.0)));
  // "_" is not one of the codes; its bytes are no number either, so it is never data.
  EXPECT_TRUE(is_missing_value(bytes_value({0, 0, 0, 0, 0, 160, 255, 255})));
  // With 0 as the last byte the exponent is no longer all ones. The same low bytes are then a tiny
  // but ordinary number, and must be kept as data.
  EXPECT_FALSE(is_missing_value(bytes_value({0, 0, 0, 0, 0, 160, 255, 0})));
}

// ---- spreadsheet text ----

// Slot 1 over a spreadsheet text of `columns` columns, all of them in list 1.
void open_sheet(Harness& h, const std::string& text, int columns) {
  // The text's first line holds the column names and is not returned as a row. Column numbers in
  // the lists count from 1. A test may call set_list again afterwards to replace list 1 or to fill
  // lists 4 and 5.
  std::vector<Variable> vars;
  for (int c = 1; c <= columns; ++c) vars.push_back({"C" + std::to_string(c), 'N', 1, 0});
  set_slot(h.rs, 1, "ZEVANXCL", h.write("t.txt", text), vars);
  std::vector<int> all;
  for (int c = 1; c <= columns; ++c) all.push_back(c);
  set_list(h.rs, 1, all);
  h.rs.iface.debsas.DSNCOU = 1;
}

struct Sheet : ::testing::Test {
  Harness h;
  void open(const std::string& text, int columns) { open_sheet(h, text, columns); }
};

TEST(SheetLines, LineEndsOfEveryKindEndTheRow) {
  for (const char* text :
       {"a b\n1 2\n3 4\n", "a b\r\n1 2\r\n3 4\r\n", "a b\r1 2\r3 4", "a b\n1 2\n\n3 4\n"}) {
    // A new harness for each text, so that the reading position of one does not carry over to the
    // next.
    Harness h;
    open_sheet(h, text, 2);
    // The texts also cover a last line without a line end and an empty line between two rows,
    // which must give no observation of its own: the second call returns 3 and 4 in each case.
    auto o1 = next(h, 2, 0);
    auto o2 = next(h, 2, 0);
    auto o3 = next(h, 2, 0);
    EXPECT_EQ(o1.IEND, 0) << text;
    EXPECT_EQ(o1.X, (std::vector<double>{1, 2})) << text;
    EXPECT_EQ(o2.IEND, 0) << text;
    EXPECT_EQ(o2.X, (std::vector<double>{3, 4})) << text;
    EXPECT_EQ(o3.IEND, 1) << text;
  }
}

TEST_F(Sheet, EmptyCellsAreMissingNeverShifted) {
  open("a\tb\tc\n1\t\t3\n\t5\t6\n7\t8\t\n9\n", 3);
  EXPECT_EQ(next(h, 3, 0).X, (std::vector<double>{1, 0, 3}));
  EXPECT_EQ(next(h, 3, 0).X, (std::vector<double>{0, 5, 6}));
  // The tab after 8 opens a third, empty cell, so this row has its three columns; the next line
  // has no tab at all.
  EXPECT_EQ(next(h, 3, 0).X, (std::vector<double>{7, 8, 0}));
  // "9" alone: which columns it fills cannot be told, so the line is refused, by its number.
  EXPECT_EQ(h.stop_of([&] { next(h, 3, 0); }), 1);
  EXPECT_NE(h.console.str().find("ligne 5 du fichier"), std::string::npos) << h.console.str();
}

TEST_F(Sheet, BlanksInsideTabSeparatedCellsShiftNoColumn) {
  // As R's write.table(sep = "\t", quote = FALSE) and pandas' to_csv(sep = "\t") write them.
  open("\tbody mass\tx\nMerc 230\t22.8\t4\nPorsche 914-2\t26\t 5 \n", 3);
  // Leaves the row names out of list 1, as they are not numbers. Were the line cut at blanks, the
  // 230 of "Merc 230" would land in column 2 in place of 22.8.
  set_list(h.rs, 1, {2, 3});
  EXPECT_EQ(next(h, 2, 0).X, (std::vector<double>{22.8, 4}));
  EXPECT_EQ(next(h, 2, 0).X, (std::vector<double>{26, 5}));
}

TEST_F(Sheet, NumbersAreReadWholeWithCommaOrPoint) {
  // The first cell is ten characters long, more than a Value8 holds, so a reader that cut cells at
  // eight bytes before converting would give 12345678.
  open("a b c\n1234567890 3,5 -12.25E1\n", 3);
  auto o = next(h, 3, 0);
  EXPECT_EQ(o.X, (std::vector<double>{1234567890.0, 3.5, -122.5}));
}

TEST_F(Sheet, IdentifierCellsKeepTheirText) {
  open("id x\nA1 2\nLONGNAME12 3\n", 2);
  set_list(h.rs, 4, {1});
  set_list(h.rs, 5, {2});
  // With n1 = 0 no value of list 1 is asked for, though it still names the text column; A1 is
  // therefore never converted to a number. V4 keeps the cell as text, blank-filled or cut to eight
  // bytes, while V5 holds a real.
  auto o = next(h, 0, 0, true, true);
  EXPECT_EQ(std::string(o.V4.begin(), o.V4.end()), "A1      ");
  EXPECT_EQ(value_real(o.V5), 2.0);
  o = next(h, 0, 0, true);
  EXPECT_EQ(std::string(o.V4.begin(), o.V4.end()), "LONGNAME");
}

TEST_F(Sheet, TextThatIsNoNumberStops) {
  open("a\nabc\n", 1);
  // A cell that is not empty and not a number ends the run; it is not turned into a missing value.
  EXPECT_EQ(h.stop_of([&] { next(h, 1, 0); }), 1);
  EXPECT_NE(h.console.str().find("univ: ERREUR: conversion impossibble de: abc"),
            std::string::npos);
}

// Indian groups in a file of decimal commas: the listing says why the cell is refused.
TEST_F(Sheet, IndianGroupsInAFileOfDecimalCommasSayWhy) {
  // The 2,5 of the second column settles the comma as the decimal mark, since a single digit after
  // it is no group. 4,21,878 then has two commas and cannot be a number.
  open("a\tb\n4,21,878\t2,5\n", 2);
  EXPECT_EQ(h.stop_of([&] { next(h, 2, 0); }), 1);
  EXPECT_NE(h.console.str().find("univ: 4,21,878: ses virgules groupent les chiffres a "
                                 "l'indienne, mais la virgule est la marque decimale du fichier"),
            std::string::npos)
      << h.console.str();
}

// The cell's first eight bytes are shown cut before a character that would not fit whole.
TEST_F(Sheet, TextShownCutAtACharacter) {
  open("a\nGr\u00fcnfl\u00e4che\n", 1);
  EXPECT_EQ(h.stop_of([&] { next(h, 1, 0); }), 1);
  // "Grünfl" takes seven bytes in UTF-8 and the next letter needs two, so the cut falls after the
  // seventh. One blank fills the eighth byte and one separates it from the whole cell, hence two
  // blanks.
  EXPECT_NE(h.console.str().find("conversion impossibble de: Gr\u00fcnfl  Gr\u00fcnfl\u00e4che"),
            std::string::npos)
      << h.console.str();
}

TEST_F(Sheet, AfterItsEndTheBaseIsReadAgain) {
  open("a\n1\n2", 1);
  EXPECT_EQ(next(h, 1, 0).X[0], 1);
  EXPECT_EQ(next(h, 1, 0).X[0], 2);  // the last line has no line end
  EXPECT_EQ(next(h, 1, 0).IEND, 1);
  // The end of the text sets DSNOUV back to -1, which makes the next call start again from the
  // first row.
  EXPECT_EQ(h.rs.iface.bases.DSNOUV, -1);
  EXPECT_EQ(next(h, 1, 0).X[0], 1);
}

TEST_F(Sheet, UnknownEngineStops) {
  open("a\n1\n", 1);
  // Changed once the slot is set up, so that the engine's name is all that can cause the stop.
  h.rs.iface.bases.slot(1).engine = "ZVSPSS  ";
  EXPECT_EQ(h.stop_of([&] { next(h, 1, 0); }), 1);
  EXPECT_NE(h.console.str().find("Moteur non supporte en lecture:ZVSPSS"), std::string::npos);
}

// ---- SAS 6.03 data sets ----

// A data set of numeric variables of the given lengths; each record a 4-byte prefix and the
// values' bytes as given.
std::string sas603(const std::vector<int>& lengths, const std::vector<std::string>& records) {
  // The record length counts the 4-byte prefix too: lengths 4, 8 and 8 give 24.
  int lrecl = 4;
  for (int l : lengths) lrecl += l;
  std::string s(216, '\0');
  // The count of variables and the record length are stored on two bytes each, low byte first.
  s[122] = static_cast<char>(lengths.size() & 255);
  s[123] = static_cast<char>(lengths.size() >> 8);
  s[124] = static_cast<char>(lrecl & 255);
  s[125] = static_cast<char>(lrecl >> 8);
  // The descriptors, 106 bytes for each variable, stay zero: types and lengths reach the reader
  // through the slot's variables, which must agree with the lengths given here.
  s += std::string(106 * lengths.size(), '\0');
  for (const std::string& r : records) s += std::string(4, '\0') + r;
  return s;
}

struct Sas603 : ::testing::Test {
  Harness h;
  void open(const std::vector<int>& lengths, const std::vector<std::string>& records) {
    std::vector<Variable> vars;
    for (int l : lengths) vars.push_back({"V", 'N', l, 0});
    set_slot(h.rs, 1, "PCV603", h.write("d.ssd", sas603(lengths, records)), vars);
    std::vector<int> all;
    for (std::size_t c = 1; c <= lengths.size(); ++c) all.push_back(static_cast<int>(c));
    set_list(h.rs, 1, all);
    // Lists 4 to 6 name columns 1 to 3 whatever the number of variables; a test must have those
    // columns before it asks for V4, V5 or V6.
    set_list(h.rs, 4, {1});
    set_list(h.rs, 5, {2});
    set_list(h.rs, 6, {3});
    h.rs.iface.debsas.DSNCOU = 1;
    h.rs.iface.bases.DSNOUV = 0;
  }
};

// The explicit length is needed because the text begins with zero bytes, at which a plain C string
// would end.
const std::string kDot = std::string("\0\0\0\0\0\xD1\xFF\xFF", 8);

TEST_F(Sas603, ShortNumbersFillTheHighBytes) {
  // The four bytes kept are the high half of 1.0, whose low bytes are all zero; put in the low
  // half they would give a quite different number.
  open({4, 8, 8}, {std::string("\0\0\xF0\x3F", 4) + double_bytes(2.5) + double_bytes(-3)});
  auto o = next(h, 3, 0);
  EXPECT_EQ(o.IEND, 0);
  EXPECT_EQ(o.X, (std::vector<double>{1.0, 2.5, -3.0}));
  EXPECT_EQ(next(h, 3, 0).IEND, 1);
  // Unlike the spreadsheet text, a data set that has ended stays ended: another call returns 1
  // again and does not go back to the first record.
  EXPECT_EQ(next(h, 3, 0).IEND, 1);
}

TEST_F(Sas603, MissingValuesAndTheEndStates) {
  const std::string one = double_bytes(1), two = double_bytes(2);
  // Each record has its missing value where one check needs it: third for list 1, then in column 1
  // for V4, column 2 for V5 and column 3 for V6. The calls below depend on this order.
  open({8, 8, 8}, {one + two + kDot, kDot + one + two, one + kDot + two, one + two + kDot});
  // NOMISS 0: the missing third value is 0, later values still converted.
  auto o = next(h, 3, 0);
  EXPECT_EQ(o.IEND, 0);
  EXPECT_EQ(o.X, (std::vector<double>{1, 2, 0}));
  h.rs.iface.bases.DSNOUV = -1;  // from the first observation again
  o = next(h, 3, 1);
  EXPECT_EQ(o.IEND, 2);
  EXPECT_EQ(o.X[0], 1);
  EXPECT_EQ(o.X[1], 2);
  EXPECT_EQ(o.X[2], 0);
  // Single values: a missing V4 never rejects; V5 gives 3, V6 gives 4.
  o = next(h, 0, 1, true, true, true);
  EXPECT_EQ(o.IEND, 0);
  // A missing V4 comes back as eight zero bytes, not as the bytes of the file.
  EXPECT_EQ(o.V4, Value8{});
  o = next(h, 0, 1, true, true, true);
  EXPECT_EQ(o.IEND, 3);
  o = next(h, 0, 1, true, true, true);
  EXPECT_EQ(o.IEND, 4);
}

TEST_F(Sas603, RecordCutShortIsNamed) {
  std::string data = sas603({8, 8, 8}, {double_bytes(1) + double_bytes(2) + double_bytes(3),
                                        double_bytes(4) + double_bytes(5) + double_bytes(6)});
  // Takes 5 bytes off the second record of 28, so that the first one can still be read whole.
  data.resize(data.size() - 5);
  open({8, 8, 8}, {});
  // Replaces the empty data set under the same name; the slot set up by open already points to it.
  h.write("d.ssd", data);
  EXPECT_EQ(next(h, 3, 0).X, (std::vector<double>{1, 2, 3}));
  // A cut gives the same IEND as a normal end. What tells them apart is the message and
  // run_failed.
  EXPECT_EQ(next(h, 3, 0).IEND, 1);
  EXPECT_NE(h.console.str().find(" Incident en lisant un individu SAS ..."), std::string::npos);
  EXPECT_NE(h.console.str().find("base coupee dans l'observation 2"), std::string::npos);
  EXPECT_TRUE(h.rs.program_end.run_failed);
}

// ---- transport libraries ----

// Two records before the observations, then the observations, blank-filled to 80 bytes.
struct XportBase : ::testing::Test {
  Harness h;
  void open(const std::vector<Variable>& vars, long length, const std::string& observations,
            const std::string& tail = "") {
    // Filler for the records before the observations. Its size must match slot.records below: 2
    // records of 80 bytes.
    std::string s(160, 'H');
    std::string obs = observations;
    // Rounds up to whole records, 24 bytes becoming 80, so that the tail begins on a record as a
    // member header does.
    if (obs.size() % 80 != 0) obs.resize((obs.size() / 80 + 1) * 80, ' ');
    s += obs + tail;
    set_slot(h.rs, 1, "SASV5XPT", h.write("t.xpt", s), vars);
    BaseSlot& slot = h.rs.iface.bases.slot(1);
    slot.records = 2;
    slot.LONOBS = length;
    std::vector<int> all;
    for (std::size_t c = 1; c <= vars.size(); ++c) all.push_back(static_cast<int>(c));
    set_list(h.rs, 1, all);
    h.rs.iface.debsas.DSNCOU = 1;
  }
};

TEST_F(XportBase, IbmNumbersAndMissingValues) {
  // IBM form: 0x41 is an exponent of 65 - 64 = 1 in base 16, and the fraction 0x10 is 1/16, so the
  // value is 16 * 1/16 = 1. A first byte of 0x2E, the character ".", followed by zeros is a
  // missing value.
  const std::string one("\x41\x10\0\0\0\0\0\0", 8), dot("\x2E\0\0\0\0\0\0\0", 8);
  // The two observations take 32 bytes of the record; the 48 blanks after them would be three more
  // if the fill were read as data.
  open({{"X", 'N', 8, 1}, {"Y", 'N', 8, 9}}, 16, one + dot + dot + one);
  auto o = next(h, 2, 0);
  EXPECT_EQ(o.X, (std::vector<double>{1, 0}));
  EXPECT_NE(h.console.str().find("**sans rep"), std::string::npos);
  // 46 is 0x2E, the first byte of the missing value, in decimal.
  EXPECT_NE(h.console.str().find("46"), std::string::npos);
  EXPECT_EQ(next(h, 2, 1).IEND, 2);
  EXPECT_EQ(next(h, 2, 0).IEND, 1);  // the blank fill is no observation
}

// The text of list 6 in every observation up to the end of the member.
std::vector<std::string> texts_to_the_end(Harness& h) {
  // List 6 must be set by the caller. NOMISS is 0, so no observation is rejected, and the loop
  // runs until IEND is 1.
  std::vector<std::string> seen;
  for (;;) {
    auto o = next(h, 0, 0, false, false, true);
    if (o.IEND == 1) break;
    seen.emplace_back(o.V6.begin(), o.V6.end());
  }
  return seen;
}

TEST_F(XportBase, BlankObservationsAreDataButTheFillIsNot) {
  // 24 bytes of data leave 56 blanks, as many as seven blank observations. The second observation
  // is blank as well, but data follows it, so a reader can tell it from the fill only by looking
  // ahead.
  open({{"T", 'A', 8, 1}}, 8, "AAAAAAAA        BBBBBBBB");
  set_list(h.rs, 6, {1});
  const std::vector<std::string> seen = texts_to_the_end(h);
  EXPECT_EQ(seen, (std::vector<std::string>{"AAAAAAAA", "        ", "BBBBBBBB"}));
}

TEST_F(XportBase, AValueBeginningWithHeaderThatStartsARecordIsData) {
  // Observations of 40 bytes: the third one starts the second record.
  std::string data;
  // "HEADER goal" lands at byte 80, where a member header could stand. It shares just the first
  // word with one, so testing that word alone would end the member two observations early.
  for (const char* v : {"alpha", "beta", "HEADER goal", "delta"}) {
    std::string t(v);
    t.resize(40, ' ');
    data += t;
  }
  open({{"T", 'A', 40, 1}}, 40, data);
  set_list(h.rs, 6, {1});
  const std::vector<std::string> seen = texts_to_the_end(h);
  EXPECT_EQ(seen, (std::vector<std::string>{"alpha   ", "beta    ", "HEADER g", "delta   "}));
}

TEST_F(XportBase, MemberEndsAtTheNextHeaderAndACutIsNamed) {
  const std::string one("\x41\x10\0\0\0\0\0\0", 8);
  const std::string header = "HEADER RECORD*******MEMBER  HEADER RECORD!!!!!!!";
  // The header follows the 64 blanks that fill the first record, so the third call must pass over
  // the fill and then stop at the header.
  open({{"X", 'N', 8, 1}}, 8, one + one, header + std::string(80 - header.size(), ' '));
  EXPECT_EQ(next(h, 1, 0).IEND, 0);
  EXPECT_EQ(next(h, 1, 0).IEND, 0);
  EXPECT_EQ(next(h, 1, 0).IEND, 1);
  // Meeting the next member's header is a normal end, not a cut.
  EXPECT_FALSE(h.rs.program_end.run_failed);
}

TEST_F(XportBase, FileEndingInsideAnObservationIsNamed) {
  const std::string one("\x41\x10\0\0\0\0\0\0", 8);
  open({{"X", 'N', 8, 1}, {"Y", 'N', 8, 9}}, 16, "");
  // Five observations fill a record; the file ends 12 bytes into the next one.
  std::string data = std::string(160, 'H');
  for (int k = 0; k < 10; ++k) data += one;
  // Written directly, because open would blank-fill the last record to 80 bytes and so complete
  // the sixth observation.
  h.write("t.xpt", data + one + std::string(4, 'x'));
  for (int k = 0; k < 5; ++k) EXPECT_EQ(next(h, 2, 0).IEND, 0);
  EXPECT_EQ(next(h, 2, 0).IEND, 1);
  EXPECT_NE(h.console.str().find("base coupee dans l'observation 6"), std::string::npos);
  EXPECT_TRUE(h.rs.program_end.run_failed);
}

// ---- SPAD text bases ----

TEST(Spad, SignedDecimalValuesAndTheEnd) {
  Harness h;
  const std::string head = "BASE(INDIVIDUS=(";
  const std::string inds = "(1,\"alpha\",x),(2,beta,y))MATRICE_RECTANGLE=(";
  const std::string mat = "(-12.5,3),(4,1E2))";
  const std::string path = h.write("b.txt", head + inds + mat);
  set_slot(h.rs, 1, "SPADV3", path, {{"A", 'N', 1, 0}, {"B", 'N', 1, 0}});
  // Both positions are byte offsets of the first "(" of a group: one among the individuals, one in
  // the matrix. Each observation takes one group from each part, so the two must start at the same
  // individual.
  h.rs.iface.bases.slot(1).individuals = static_cast<long>(head.size());
  h.rs.iface.bases.slot(1).matrix = static_cast<long>(head.size() + inds.size());
  set_list(h.rs, 1, {1, 2});
  set_list(h.rs, 4, {1});
  auto o = next(h, 2, 0, true);
  EXPECT_EQ(o.X, (std::vector<double>{-12.5, 3}));
  // V4 comes from the individual's name, not from column 1 of the matrix, which holds -12.5. The
  // quotes are dropped, and four characters are kept and blank-filled to eight.
  EXPECT_EQ(std::string(o.V4.begin(), o.V4.end()), "alph    ");
  o = next(h, 2, 0, true);
  EXPECT_EQ(o.X, (std::vector<double>{4, 100}));
  const long at = h.rs.iface.bases.slot(1).individuals;
  EXPECT_EQ(next(h, 2, 0).IEND, 1);
  // A call that finds the end leaves the position where it was, so the next call finds the end
  // again.
  EXPECT_EQ(h.rs.iface.bases.slot(1).individuals, at);
  EXPECT_EQ(next(h, 2, 0).IEND, 1);
}

TEST(Spad, TextInTheMatrixStopsAndACutIsNamed) {
  Harness h;
  const std::string head = "BASE(INDIVIDUS=(";
  const std::string inds = "(1,a,x),(2,b,y))MATRICE_RECTANGLE=(";
  // The file ends inside the second matrix group, while the individuals are complete.
  set_slot(h.rs, 1, "SPADV3", h.write("b.txt", head + inds + "(1,2),(3"),
           {{"A", 'N', 1, 0}, {"B", 'N', 1, 0}});
  h.rs.iface.bases.slot(1).individuals = static_cast<long>(head.size());
  h.rs.iface.bases.slot(1).matrix = static_cast<long>(head.size() + inds.size());
  set_list(h.rs, 1, {1, 2});
  EXPECT_EQ(next(h, 2, 0).IEND, 0);
  EXPECT_EQ(next(h, 2, 0).IEND, 1);
  EXPECT_NE(h.console.str().find("base coupee dans l'observation 2"), std::string::npos);

  h.write("b.txt", head + inds + "(1,x2),(3,4))");
  // The earlier calls moved both positions forward, so reading the new text from its start needs
  // them set again along with DSNOUV.
  h.rs.iface.bases.DSNOUV = -1;
  h.rs.iface.bases.slot(1).individuals = static_cast<long>(head.size());
  h.rs.iface.bases.slot(1).matrix = static_cast<long>(head.size() + inds.size());
  EXPECT_EQ(h.stop_of([&] { next(h, 2, 0); }), 1);
  EXPECT_NE(h.console.str().find("conversion impossibble de: x2"), std::string::npos);
}

}  // namespace
