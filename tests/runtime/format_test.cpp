// Run-time formats: parsing, errors and the transfers that the goldens do not show
// (texts in memory, units, failures that must be reported and never crash or hang).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/format.h"
#include "runtime/format_impl.h"
#include "runtime/stop.h"
#include "runtime/units.h"

namespace {

std::vector<std::string> records(const rt::Format& f, std::initializer_list<rt::OutItem> it) {
  return f.write(it);
}

TEST(FormatParse, MalformedTextsGiveTheirOffset) {
  struct Case {
    const char* text;
    int offset;
    const char* message;  // part of the message
  } cases[] = {
      {"", 0, "empty"},
      {"   ", 0, "empty"},
      {"(A4,F8)", 6, "'.' expected"},
      {"(A4,F8.)", 7, "decimals expected"},
      {"(A4,I)", 5, "width expected"},
      {"(A4,F8.2", 8, "missing closing parenthesis"},
      {"(A4,2(I5)", 9, "missing closing parenthesis"},
      {"A4)", 2, "without an opening"},
      {"(A4,Q8.2)", 4, "unknown edit descriptor 'Q'"},
      {"(A4,,F8.2)", 4, "unexpected ','"},
      {"(,A4)", 1, "unexpected ','"},
      {"(A4,0F8.2)", 4, "repeat count must be positive"},
      {"(A4,T0)", 5, "at least 1"},
      {"(A0)", 2, "width must be positive"},
      {"(I10000)", 2, "width larger than 9999"},
      {"(10000I5)", 1, "repeat count larger than 9999"},
      {"(A4,'abc)", 4, "quoted text not closed"},
      {"(3'x')", 1, "repeat count before a quoted text"},
      {"(2T5)", 1, "repeat count before T"},
      {"(A4,5)", 5, "edit descriptor expected"},
      {"(A4,5", 5, "edit descriptor expected"},
      {"(A4,BN,I5)", 4, "unknown edit descriptor 'B'"},
      {"(I5,9999(9999(X)))", 8, "too many edits"},
      // An empty group transfers nothing, however often it is repeated: it would spin.
      {"(A4,9999(9999(9999())),4F8.0)", 18, "empty group"},
      {"(I5,())", 4, "empty group"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    rt::Format f;
    rt::FormatError err;
    ASSERT_FALSE(rt::Format::try_parse(c.text, f, err));
    EXPECT_EQ(err.offset, c.offset);
    EXPECT_NE(err.message.find(c.message), std::string::npos) << err.message;
  }
  EXPECT_THROW(rt::Format::parse("(F8)"), rt::FormatError);
}

TEST(FormatParse, DeepNestingIsBoundedNotACrash) {
  std::string deep = std::string(17, '(') + "I5" + std::string(17, ')');
  rt::Format f;
  rt::FormatError err;
  EXPECT_FALSE(rt::Format::try_parse("(" + deep + ")", f, err));
  std::string ok = "(" + std::string(15, '(') + "I5" + std::string(15, ')') + ")";
  EXPECT_TRUE(rt::Format::try_parse(ok, f, err)) << err.message;
  EXPECT_EQ(records(f, {7}), std::vector<std::string>{"    7"});
}

TEST(FormatParse, EnclosingParenthesesAndCaseAreOptional) {
  std::initializer_list<rt::OutItem> items = {"ABCD", 1.5, -2.25, 3.0, 4.0};
  auto expected = records(rt::Format::parse("(A4,2(1X,F8.2))"), items);
  for (const char* text : {"A4,2(1X,F8.2)", "a4,2(1x,f8.2)", "  (a4, 2(1x f8.2)) ;rest"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(records(rt::Format::parse(text), items), expected);
  }
  EXPECT_EQ(rt::Format::parse("3(2X,F6.1)").write({1.25, -22.75, 333.35}),
            rt::Format::parse("(3(2X,F6.1))").write({1.25, -22.75, 333.35}));
  EXPECT_EQ(rt::Format::parse("(A4,5F8.2)").text(), "(A4,5F8.2)");
}

TEST(FormatTransfer, ItemsThatCannotBeTransferredAreErrors) {
  std::vector<std::string> out;
  auto sink = [&](std::string_view r) {
    out.emplace_back(r);
    return 0;
  };
  struct Case {
    const char* text;
    std::vector<rt::OutItem> items;
  };
  std::vector<Case> cases = {
      {"(I5)", {1.5}},
      {"(F8.2)", {3}},
      {"(A4)", {3}},
      {"(E15.8)", {"ABCD"}},
      {"(Z8)", {1.0}},
      {"(E15.0)", {1.0}},               // no significant digit to write
      {"()", {1}},                      // no edit takes the item
      {"(A4,(2X))", {"ABCD", "EFGH"}},  // the repeated part takes no item
      {"('x')", {1}},
      {"(200(9999X),A1)", {"A"}},       // a record of two million characters
      {"(3I5)", {1, 2.5, 3}},           // a real inside a run of integers
      {"(104(9999X),2I9999)", {1, 2}},  // a run of integers past the record limit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(rt::Format::parse(c.text).write(c.items, sink), rt::IOSTAT_FORMAT);
  }

  int i = 0;
  double x = 0;
  std::string t;
  auto one = [](const char* rec) {
    return [rec, done = false](std::string& r) mutable {
      if (done) return rt::IOSTAT_END;
      done = true;
      r = rec;
      return 0;
    };
  };
  auto read = [](const char* text, rt::InItem item, auto source) {
    return rt::Format::parse(text).read(std::vector<rt::InItem>{item}, source);
  };
  EXPECT_EQ(read("(I5)", x, one("  1.5")), rt::IOSTAT_FORMAT);
  EXPECT_EQ(read("(F5.0)", i, one("  1.5")), rt::IOSTAT_FORMAT);
  EXPECT_EQ(read("(A4)", i, one("ABCD")), rt::IOSTAT_FORMAT);
  EXPECT_EQ(read("(Z8)", i, one("FF")), rt::IOSTAT_FORMAT);
  EXPECT_EQ(read("(I11)", i, one(" 3000000000")), rt::IOSTAT_FORMAT);
  EXPECT_EQ(read("(F8.2)", x, one("  1.5E")), rt::IOSTAT_FORMAT);
  EXPECT_EQ(read("(A4)", {t, 4}, one("")), 0);
  EXPECT_EQ(t, "    ");
}

TEST(FormatTransfer, SinkAndSourceStatusesComeBack) {
  rt::Format f = rt::Format::parse("(A4,F8.2/F8.2)");
  std::vector<rt::OutItem> items = {"ABCD", 1.0, 2.0};
  int calls = 0;
  EXPECT_EQ(f.write(items, [&](std::string_view) { return ++calls == 1 ? 0 : 5; }), 5);
  EXPECT_EQ(calls, 2);

  std::string id;
  double a = 0, b = 0;
  int fetched = 0;
  auto source = [&](std::string& r) {
    if (++fetched > 1) return 7;
    r = "ABCD    1.00";
    return 0;
  };
  EXPECT_EQ(f.read(std::vector<rt::InItem>{{id, 4}, a, b}, source), 7);
  EXPECT_EQ(id, "ABCD");
  EXPECT_EQ(a, 1.0);
}

TEST(FormatTransfer, DefaultFormatIsEmpty) {
  rt::Format f;
  EXPECT_EQ(f.text(), "");
  EXPECT_EQ(f.write({}), std::vector<std::string>{""});
  std::vector<std::string> out;
  EXPECT_EQ(f.write(std::vector<rt::OutItem>{1}, [&](std::string_view) { return 0; }),
            rt::IOSTAT_FORMAT);
}

TEST(FormatText, InternalRecords) {
  // One record: running past it is the end of the text; numeric fields end at their
  // width only, commas included.
  int a = 0, b = 0;
  rt::Format i3 = rt::Format::parse("(I3)");
  EXPECT_EQ(rt::read_text("  1", i3, {a}), 0);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(rt::read_text("  1", i3, {a, b}), rt::IOSTAT_END);
  double x = 0, y = 0;
  EXPECT_EQ(rt::read_text(" 1.5, 2.5", rt::Format::parse("(2F10.0)"), {x, y}), rt::IOSTAT_FORMAT);
  // The two-digit unit of a $F line: blanks count for nothing.
  EXPECT_EQ(rt::read_text("1 ", rt::Format::parse("(I2)"), {a}), 0);
  EXPECT_EQ(a, 1);

  std::vector<std::string> recs = {"  1", "  2", "  3"};
  int c = 0;
  std::vector<rt::InItem> items = {a, b, c};
  EXPECT_EQ(rt::read_text(recs, rt::Format::parse("(I3/I3/I3)"), items), 0);
  EXPECT_EQ((std::vector<int>{a, b, c}), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(rt::read_text(recs, rt::Format::parse("(I3)"), items), 0);  // by reversion
  EXPECT_EQ(rt::read_text(std::span(recs).first(2), rt::Format::parse("(I3)"), items),
            rt::IOSTAT_END);

  EXPECT_EQ(rt::write_text(rt::Format::parse("(I3,'|',F5.1/I3)"), {7, 2.25, 8}), "  7|  2.2");
  EXPECT_EQ(rt::write_text(rt::Format::parse("(I3)"), {1.0}), "");
}

TEST(FormatText, TextItemsOfFourCharacters) {
  // A word of four characters read and written through shorter and longer A edits.
  std::string w1, w2, w3;
  EXPECT_EQ(
      rt::read_text("ABCDEFGHIJKLMN", rt::Format::parse("(A3,A5,A6)"), {{w1, 4}, {w2, 4}, {w3, 4}}),
      0);
  EXPECT_EQ(w1, "ABC ");
  EXPECT_EQ(w2, "EFGH");
  EXPECT_EQ(w3, "KLMN");
  EXPECT_EQ(rt::write_text(rt::Format::parse("(A3,'|',A5,'|',A6,'|',A)"),
                           {"ABCD", "ABCD", "ABCD", "ABCD"}),
            "ABC| ABCD|  ABCD|ABCD");
}

TEST(FormatUnits, WriteThenReadAFile) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("zevan-format-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::string file = (dir / "fact.txt").string();
  std::ostringstream console;
  std::istringstream keyboard;
  rt::UnitTable units(console, keyboard);
  rt::OpenSpec spec;
  spec.file = file;
  spec.status = rt::Status::Replace;
  ASSERT_EQ(units.open(21, spec), 0);
  rt::Format fact = rt::Format::parse("(A4,5E15.8/(5E15.8))");
  std::vector<rt::OutItem> row = {"E001", 0.5, 0.25, 1.0, 2.0, 3.0, 4.0};
  EXPECT_EQ(rt::write_unit(units, 21, fact, row), 0);
  EXPECT_EQ(rt::write_unit(units, 21, fact, {"E002", 1.5}), 0);
  EXPECT_EQ(rt::write_free(units, 21, {"fin", 2}), 0);
  ASSERT_EQ(units.close(21), 0);

  spec.status = rt::Status::Old;
  spec.action = rt::Action::Read;
  ASSERT_EQ(units.open(11, spec), 0);
  std::string id;
  double v[6] = {};
  std::vector<rt::InItem> items = {{id, 4}, v[0], v[1], v[2], v[3], v[4], v[5]};
  std::string buffer;
  EXPECT_EQ(rt::read_unit(units, 11, fact, items, buffer), 0);
  EXPECT_EQ(id, "E001");
  EXPECT_EQ(v[5], 4.0);
  EXPECT_EQ(rt::read_unit(units, 11, fact, {{id, 4}, v[0]}), 0);
  EXPECT_EQ(id, "E002");
  EXPECT_EQ(v[0], 1.5);
  std::string word;
  int n = 0;
  EXPECT_EQ(rt::read_free_unit(units, 11, {{word, 3}, n}), 0);
  EXPECT_EQ(word, "fin");
  EXPECT_EQ(n, 2);
  EXPECT_EQ(rt::read_unit(units, 11, fact, items), rt::IOSTAT_END);
  units.close(11);
  fs::remove_all(dir);
}

// A value that its field cannot hold: a listing shows asterisks, a file takes nothing of the
// write and the stop names the record of the file (records read and written before count)
// and the value in full. Infinity and NaN are refused the same way, whatever the width.
TEST(FormatUnits, ValueTooWideForAFileFieldStopsTheWrite) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("zevan-wide-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ostringstream console;
  std::istringstream keyboard;
  rt::UnitTable units(console, keyboard);
  rt::OpenSpec spec;
  spec.status = rt::Status::Replace;
  spec.file = (dir / "page.lis").string();
  spec.listing = true;
  ASSERT_EQ(units.open(46, spec), 0);
  spec.listing = false;
  spec.file = (dir / "table.txt").string();
  ASSERT_EQ(units.open(21, spec), 0);
  const rt::Format row = rt::Format::parse("(A4,3F8.1/(3F8.1))");
  const rt::Format counts = rt::Format::parse("(A4,3I5)");
  EXPECT_EQ(rt::write_unit(units, 46, row, {"R1", 1.0, 1e7, 2.0}), 0);
  EXPECT_EQ(rt::write_unit(units, 21, row, {"R1", 1.0, 2.0, 3.0, 4.0}), 0);
  struct Wide {
    rt::Format fmt;
    std::vector<rt::OutItem> items;
    long long record;
    std::string value;
    bool not_finite = false;
  };
  const rt::Format wide = rt::Format::parse("(A4,2E15.8)");
  const double inf = std::numeric_limits<double>::infinity();
  for (const Wide& c :
       {Wide{row, {"R2", 1.0, 2.0, 3.0, 1.5e150}, 4, "1.5E+150"},
        Wide{row, {"R2", -1e6, 2.0}, 3, "-1000000"}, Wide{counts, {"R2", 1, 154286}, 3, "154286"},
        Wide{wide, {"R2", 1.0, -inf}, 3, "-Infinity", true},
        Wide{row, {"R2", std::nan(""), 2.0}, 3, "NaN", true}}) {
    SCOPED_TRACE(c.value);
    try {
      rt::write_unit(units, 21, c.fmt, c.items);
      ADD_FAILURE() << "no stop";
    } catch (const rt::FieldOverflow& e) {
      EXPECT_EQ(e.file, spec.file);
      EXPECT_EQ(e.record, c.record);
      EXPECT_EQ(e.value, c.value);
      EXPECT_EQ(e.not_finite, c.not_finite);
    }
  }
  EXPECT_EQ(rt::write_unit(units, 21, counts, {"R3", 1, 99999}), 0);
  units.close(21);
  units.close(46);
  std::ifstream file(spec.file), page((dir / "page.lis").string());
  std::stringstream f, p;
  f << file.rdbuf();
  p << page.rdbuf();
  EXPECT_EQ(f.str(), "  R1     1.0     2.0     3.0\n     4.0\n  R3    199999\n");
  EXPECT_EQ(p.str(), "  R1     1.0********     2.0\n\n");
  fs::remove_all(dir);
}

TEST(FormatFree, LinesAndValues) {
  EXPECT_EQ(rt::free_line({}), "");
  EXPECT_EQ(rt::free_line({"noprg=", 101}), " noprg=         101");
  EXPECT_EQ(rt::free_line({"x", 2.5f}), " x   2.50000000    ");

  // Values across records, quoted texts, repeats, empty values and "/".
  std::vector<std::string> recs = {"'KEY, ''A''', 2*3", ",,", "1.5D2 / 9"};
  size_t next = 0;
  auto source = [&](std::string& r) {
    if (next >= recs.size()) return rt::IOSTAT_END;
    r = recs[next++];
    return 0;
  };
  std::string key;
  int a = 0, b = 0, c = -1;
  double x = 0, y = -1;
  EXPECT_EQ(rt::read_free(std::vector<rt::InItem>{{key, 10}, a, b, c, x, y}, source), 0);
  EXPECT_EQ(key, "KEY, 'A'  ");
  EXPECT_EQ(a, 3);
  EXPECT_EQ(b, 3);
  EXPECT_EQ(c, -1);
  EXPECT_EQ(x, 150.0);
  EXPECT_EQ(y, -1);
}

// Random format texts and records: every outcome is a value or a status, never a crash
// or a hang (the sanitizer build checks the memory side).
TEST(FormatRobustness, RandomTextsAndRecords) {
  std::mt19937 gen(12345);
  const std::string alphabet = "(),/'\"AIFEDZXTaifedx0123456789. -+*:;$";
  std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<int> len(0, 24);
  int parsed = 0;
  for (int n = 0; n < 20000; ++n) {
    std::string text;
    for (int k = len(gen); k > 0; --k) text += alphabet[pick(gen)];
    rt::Format f;
    rt::FormatError err;
    if (!rt::Format::try_parse(text, f, err)) {
      EXPECT_GE(err.offset, 0);
      EXPECT_LE(size_t(err.offset), text.size());
      continue;
    }
    ++parsed;
    std::vector<rt::OutItem> out = {"ABCD", 12, -3.5, 1e300};
    size_t records = 0;
    f.write(out, [&](std::string_view) { return ++records > 1000 ? 1 : 0; });
    std::string t;
    int i = 0;
    double x = 0;
    float s = 0;
    std::string rec;
    for (int k = len(gen) * 3; k > 0; --k) rec += alphabet[pick(gen)];
    size_t reads = 0;
    f.read(std::vector<rt::InItem>{{t, 4}, i, x, s}, [&](std::string& r) {
      if (++reads > 50) return rt::IOSTAT_END;
      r = rec;
      return 0;
    });
  }
  EXPECT_GT(parsed, 100);
}

// The single-field editors are the format's own edits: the same text as a one-edit format,
// the zero before the point left out only when it alone does not fit.
TEST(FormatFields, SingleFieldsAreTheFormatsEdits) {
  struct Real {
    double v;
    int w, d;
    const char* text;
  } reals[] = {
      {0.5, 10, 5, "   0.50000"},
      {-0.05, 10, 5, "  -0.05000"},
      {0.5, 4, 3, ".500"},
      {-0.5, 5, 3, "-.500"},
      {0.5, 3, 3, "***"},
      {9999.99999, 10, 5, "9999.99999"},
      {-999.99999, 10, 5, "-999.99999"},
      {99999.5, 10, 5, "**********"},
      {2.5, 8, 0, "      2."},
      {0.126, 7, 2, "   0.13"},
      {-0.001, 6, 2, " -0.00"},
      {12.345, 8, 2, "   12.35"},
  };
  for (const Real& c : reals) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(rt::fixed_field(c.v, c.w, c.d), c.text);
    const std::string edit = "(F" + std::to_string(c.w) + "." + std::to_string(c.d) + ")";
    EXPECT_EQ(rt::write_text(rt::Format::parse(edit), {c.v}), c.text);
  }
  EXPECT_EQ(rt::int_field(-42, 4), " -42");
  EXPECT_EQ(rt::int_field(12345, 4), "****");
  std::string line = "X";
  rt::append_int_field(line, 7, 3);
  rt::append_fixed_field(line, 1.5, 6, 2);
  EXPECT_EQ(line, "X  7  1.50");
}

// An F edit gives the digits of the value's exact binary form rounded to d decimals, ties to
// even, at every scale: against the library's own conversion, on values drawn over the whole
// range of magnitudes, on exact ties and about the 64-bit limits of the scaled value.
TEST(FormatFields, FixedEditIsCorrectlyRoundedAtEveryScale) {
  auto expected = [](double v, int d) {
    char buf[400];
    char* end = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::fixed, d).ptr;
    std::string s = (std::signbit(v) ? "-" : "") + std::string(buf, end) + (d == 0 ? "." : "");
    return s.size() > 60 ? std::string(60, '*') : std::string(60 - s.size(), ' ') + s;
  };
  std::vector<double> values = {
      0.0,    -0.0,     0.5,    1.5,  2.5,   0.125, 0.375,     1e-300,    5e-324,          1e15,
      1e18,   1.8e19,   9.3e18, 1e19, 1e300, 0.045, 1.0000005, 2.0000005, 1234567.8901235, 1.5e-6,
      2.5e-6, 0.9999995};
  for (double t = 0.5; t < 1e6; t *= 2.0) values.push_back(t + 0.5);  // exact ties at d = 0
  std::mt19937_64 gen(20261215);
  std::uniform_real_distribution<double> mantissa(1.0, 2.0);
  std::uniform_int_distribution<int> exponent(-70, 70);
  for (int k = 0; k < 200000; ++k) {
    const double v = std::ldexp(mantissa(gen), exponent(gen));
    values.push_back(k % 2 ? -v : v);
  }
  for (double v : values)
    for (int d : {0, 1, 2, 3, 6, 9, 12, 18, 19}) {
      const std::string want = expected(v, d);
      char got[60];
      rt::fmt_detail::edit_fixed(got, 60, d, v);
      ASSERT_EQ(std::string(got, 60), want) << v << " d=" << d;
    }
}

// An E edit gives the d significant digits of the value's exact binary form, ties to even, and
// the exponent they go with: against the library's scientific conversion, on every d up to 19,
// over millions of values of every magnitude (random bit patterns take in subnormals and the
// extremes), exact ties at few digits, and the values about each 9.99..5 that round up to the
// next power of ten.
TEST(FormatFields, ExponentEditIsCorrectlyRoundedAtEveryScale) {
  auto expected = [](double v, int d) {
    const double a = std::fabs(v);
    std::string digits(size_t(d), '0');
    int e10 = 0;
    if (a != 0) {
      char buf[64];
      char* end = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, d - 1).ptr;
      const char* e = std::find(buf, end, 'e');
      digits = std::string(buf, 1) + (d > 1 ? std::string(buf + 2, size_t(d - 1)) : "");
      int x = 0;
      std::from_chars(e + (e[1] == '+' ? 2 : 1), end, x);
      e10 = x + 1;
    }
    char expo[16];
    const int ae = std::abs(e10);
    if (ae <= 99)
      std::snprintf(expo, sizeof expo, "E%c%02d", e10 < 0 ? '-' : '+', ae);
    else
      std::snprintf(expo, sizeof expo, "%c%03d", e10 < 0 ? '-' : '+', ae);
    std::string s = (std::signbit(v) ? "-0." : "0.") + digits + expo;
    return std::string(60 - s.size(), ' ') + s;
  };
  std::vector<double> values = {0.0,
                                -0.0,
                                0.125,
                                0.375,
                                2.5,
                                1.5,
                                1e-300,
                                1e300,
                                5e-324,
                                2.2250738585072014e-308,
                                1.7976931348623157e308,
                                1e22,
                                1e23};
  for (int n = 1; n < 4096; n += 2)  // odd multiples of small powers of two: exact ties
    for (int j : {1, 2, 3, 4, 6, 8, 10, 20, 30}) values.push_back(std::ldexp(double(n), -j));
  for (int j = -300; j <= 300; ++j)  // about each power of ten, and each 9.99..5 below one
    for (int d = 1; d <= 17; ++d) {
      const double p = std::pow(10.0, j);
      double x = p * (1.0 - 0.5 * std::pow(10.0, -d));
      for (int k = 0; k < 3; ++k) x = std::nextafter(x, 0.0);
      for (int k = 0; k < 7; ++k, x = std::nextafter(x, 1e308)) values.push_back(x);
      values.push_back(p);
      values.push_back(std::nextafter(p, 0.0));
    }
  std::mt19937_64 gen(20261216);
  for (int k = 0; k < 2000000; ++k) {  // every magnitude, subnormals included
    const double v = std::bit_cast<double>(gen());
    if (std::isfinite(v)) values.push_back(v);
  }
  std::uniform_real_distribution<double> mantissa(1.0, 2.0);
  std::uniform_int_distribution<int> exponent(-80, 130);  // where factor files' values lie
  for (int k = 0; k < 2000000; ++k) {
    const double v = std::ldexp(mantissa(gen), exponent(gen));
    values.push_back(k % 2 ? -v : v);
  }
  const int every_d[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
  for (size_t i = 0; i < values.size(); ++i) {
    const double v = values[i];
    // Each random value at two values of d, the picked values at every d.
    const bool picked = i < values.size() - 4000000;
    for (int d : every_d) {
      if (!picked && d != 8 && d != every_d[i % 19]) continue;
      const std::string want = expected(v, d);
      char got[60];
      ASSERT_TRUE(rt::fmt_detail::edit_exp(got, 60, d, v, 'E'));
      ASSERT_EQ(std::string(got, 60), want) << v << " d=" << d;
    }
  }
}

// A real field reads as the decimal conversion reads it, to the bit, in double and in single
// precision: random digits (up to 20, about the exactness limits of the short way), points
// anywhere or none (implied decimals then), exponents about the powers that are exact and
// beyond them.
TEST(FormatFields, DecimalFieldsReadAsTheDecimalConversion) {
  std::mt19937_64 gen(20261217);
  for (int k = 0; k < 1000000; ++k) {
    const int digits = 1 + int(gen() % 20);
    std::string text = gen() % 2 ? "-" : "";
    // Without a point (one field in four) the field takes the edit's implied decimals.
    const int point = gen() % 4 == 0 ? -1 : int(gen() % (digits + 1));
    const int implied = point < 0 ? int(gen() % 6) : 0;
    for (int i = 0; i < digits; ++i) {
      if (i == point) text += '.';
      text += char('0' + gen() % 10);
    }
    if (point == digits) text += '.';
    const int expo = gen() % 3 == 0 ? int(gen() % 61) - 30 : 0;
    if (expo != 0) text += (gen() % 2 ? "E" : "e") + std::to_string(expo);
    const std::string field = std::string(gen() % 3, ' ') + text + std::string(gen() % 2, ' ');
    std::string scaled = text.substr(0, text.find_first_of("Ee"));
    scaled += "e" + std::to_string(expo - implied);
    text = scaled;
    const char* first = text.data() + (text[0] == '-' ? 1 : 0);
    double want = 0;
    float want4 = 0;
    std::from_chars(first, text.data() + text.size(), want);
    // Beyond the range of a float: the reading's own rule (infinity or zero), tested apart.
    const bool float_range =
        std::from_chars(first, text.data() + text.size(), want4).ec == std::errc();
    if (text[0] == '-') {
      want = -want;
      want4 = -want4;
    }
    double got = 1;
    float got4 = 1;
    ASSERT_TRUE(rt::fmt_detail::read_real_field(field, implied, got)) << field;
    ASSERT_TRUE(rt::fmt_detail::read_real4_field(field, implied, got4)) << field;
    ASSERT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(want)) << field;
    if (float_range) {
      ASSERT_EQ(std::bit_cast<std::uint32_t>(got4), std::bit_cast<std::uint32_t>(want4)) << field;
    }
  }
}

// A field read alone is read as the format reads it, correctly rounded: a mantissa scaled by
// a power of ten would round twice (3 with one implied decimal would give 0.30000000000000004).
TEST(FormatFields, RealFieldsAreCorrectlyRoundedAndFinite) {
  struct Case {
    const char* field;
    int implied;
    bool ok;
    double v;
  } cases[] = {
      {"     3", 1, true, 0.3},
      {"         3", 5, true, 3e-5},
      {" 12345", 3, true, 12.345},
      {"1.5E2", 0, true, 150.0},
      {" -2.5D-1", 0, true, -0.25},
      {"1.5+3", 0, true, 1500.0},
      {"      ", 3, true, 0.0},
      {"1 2 3", 1, true, 12.3},
      {"abc", 0, false, 0},
      {"NaN", 0, false, 0},
      {"-Inf", 0, false, 0},
      {"Infinity", 0, false, 0},
      {"1e999", 0, false, 0},
      {"1.5.2", 0, false, 0},
      {"  12", 0, true, 12.0},
      {"  -7", 2, true, -0.07},
      {"+123456789", 4, true, 12345.6789},
      {"9007199254740993", 0, true, 9007199254740992.0},  // beyond 2^53: rounds to even
      {"12345678901234567", 17, true, 0.12345678901234567},
      {"1-2", 0, true, 0.01},
      // Exponents of many digits: past the short path, never an overflow of its own count.
      {"1.0E00002", 0, true, 100.0},
      {"   1.0E12345678901", 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    double v = -7.0;
    EXPECT_EQ(rt::read_real_field(c.field, c.implied, v), c.ok);
    EXPECT_EQ(v, c.ok ? c.v : -7.0);
  }
  // The integer fields take the sign of a zero and read as reals of one word the same way.
  double z = 1.0;
  EXPECT_TRUE(rt::read_real_field("  -0", 0, z));
  EXPECT_TRUE(z == 0.0 && std::signbit(z));
  float f = 0.0f;
  EXPECT_TRUE(rt::fmt_detail::read_real4_field("   3", 1, f));
  EXPECT_EQ(f, 0.3f);
}

// Fields of every kind a table holds or a user may type: counts with blanks around them,
// signs, leading zeros, blanks inside, points, exponents, tabs, commas, letters, more digits
// than a double holds, the edge of 2^53. Drawn for the differential tests below.
std::string random_field(std::mt19937_64& gen, int w) {
  std::uniform_int_distribution<int> kind(0, 9), small(0, 4), chance(0, 99);
  std::string digits;
  auto some_digits = [&](int n) {
    std::string d;
    for (int k = 0; k < n; ++k) d += char('0' + gen() % 10);
    return d;
  };
  std::string f;
  switch (kind(gen)) {
    case 0:
      f = std::string(size_t(w), ' ');
      break;  // blank
    case 1:
    case 2:
    case 3: {  // a count, right-aligned as written
      f = some_digits(1 + int(gen() % size_t(std::min(w, 18))));
      if (chance(gen) < 20) f = (chance(gen) < 70 ? "-" : "+") + f;
      if (chance(gen) < 10) f += std::string(size_t(small(gen)), ' ');  // left-aligned
      break;
    }
    case 4:
      f = std::to_string(9007199254740990LL + gen() % 6);
      break;
    case 5:
      f = some_digits(1 + small(gen)) + "." + some_digits(small(gen));
      break;
    case 6:
      f = some_digits(1 + small(gen)) + (chance(gen) < 50 ? "E" : "D") +
          (chance(gen) < 50 ? "-" : "+") + some_digits(1 + small(gen) % 3);
      break;
    case 7:
      f = some_digits(1 + small(gen)) + " " + some_digits(1 + small(gen));
      break;
    case 8:
      f = chance(gen) < 50 ? "-" : "+";
      break;
    default: {  // anything
      const std::string alphabet = " 0123456789+-.EeDdxQ\t,";
      for (int k = 0; k < w; ++k) f += alphabet[gen() % alphabet.size()];
    }
  }
  if (f.size() > size_t(w)) f = f.substr(f.size() - size_t(w));
  return std::string(size_t(w) - f.size(), ' ') + f;
}

// The quick reading of a count gives the bits the general reading gives, and takes every
// field it can: blanks, and digits with a sign between blanks; the fields it leaves read as
// they always have.
TEST(FormatFields, CountFieldsReadAsTheGeneralPath) {
  std::mt19937_64 gen(79);
  int quick = 0, fields = 0;
  for (int n = 0; n < 300000; ++n) {
    const int w = 1 + int(gen() % 20);
    const int d = int(gen() % 26);
    const std::string f = random_field(gen, w);
    double general = -7.0, fast = -7.0;
    const bool ok = rt::fmt_detail::read_real_field(f, d, general);
    ++fields;
    if (!rt::fmt_detail::read_count_field(f.data(), w, d, fast)) {
      ASSERT_EQ(fast, -7.0) << '"' << f << "\" d=" << d;
      // The general reading of a field refused here is the same without the quick one.
      ASSERT_EQ(rt::fmt_detail::read_real_field_not_count(f, d, fast), ok) << '"' << f << '"';
      ASSERT_EQ(std::bit_cast<std::uint64_t>(fast), std::bit_cast<std::uint64_t>(general))
          << '"' << f << "\" d=" << d;
      continue;
    }
    ++quick;
    ASSERT_TRUE(ok) << '"' << f << '"';
    ASSERT_EQ(std::bit_cast<std::uint64_t>(fast), std::bit_cast<std::uint64_t>(general))
        << '"' << f << "\" d=" << d;
  }
  EXPECT_GT(quick, fields / 4);
  struct Case {
    const char* field;
    int d;
    bool quick;
  } cases[] = {{"    ", 0, true},
               {"   7", 0, true},
               {"-  7", 0, false},
               {"0007", 2, true},
               {" -0 ", 0, true},
               {"1 2 ", 0, false},
               {"1.  ", 0, false},
               {"  +3", 23, false},
               {"12345678901234567", 0, false},
               {"9007199254740993", 0, false}};
  for (const Case& c : cases) {
    double v = 0.0;
    EXPECT_EQ(rt::fmt_detail::read_count_field(c.field, int(std::strlen(c.field)), c.d, v), c.quick)
        << c.field;
  }
}

// A run of edits (2000F4.0) reads a record as the same edits written one by one, whose fields
// each go the general way: the same values to the bit, the same status, the same values left
// untouched after a field that cannot be read, on records cut short, with tabs, commas and
// bad fields, in files and in texts, into reals, 4-byte reals, integers and a row of reals.
TEST(FormatTransfer, RunOfEditsReadsAsTheEditsOneByOne) {
  std::mt19937_64 gen(20261216);
  constexpr double kUntouched = -12345.5;
  for (int n = 0; n < 6000; ++n) {
    const int count = 2 + int(gen() % 12), w = 1 + int(gen() % 9), d = int(gen() % 4);
    const char letter = "FFFEDI"[gen() % 6];
    const std::string edit =
        std::string(1, letter) + std::to_string(w) + (letter == 'I' ? "" : "." + std::to_string(d));
    const int split = gen() % 3 == 0 ? 1 + int(gen() % size_t(count - 1)) : count;
    // "(A4,nE/mE)" against "(A4,E,E,...,E/E,...)"
    std::string run = "(A4," + std::to_string(split) + edit, one = "(A4";
    for (int k = 0; k < count; ++k) one += (k == split ? "/" : ",") + edit;
    if (split < count) run += "/" + std::to_string(count - split) + edit;
    run += ")";
    one += ")";
    const rt::Format fr = rt::Format::parse(run), fo = rt::Format::parse(one);
    std::vector<std::string> recs(2);
    for (int r = 0; r < 2; ++r) {
      recs[size_t(r)] = r == 0 ? "ID01" : "";
      for (int k = 0; k < count; ++k) {
        std::string f = random_field(gen, w);
        if (gen() % 40 == 0) f[gen() % f.size()] = gen() % 2 ? ',' : '\t';
        recs[size_t(r)] += f;
      }
      if (gen() % 4 == 0) recs[size_t(r)].resize(gen() % (recs[size_t(r)].size() + 1));
    }
    const auto kind = gen() % 2 ? rt::Format::Source::File : rt::Format::Source::Internal;
    const auto shortness = gen() % 2 ? rt::Format::Short::Blanks : rt::Format::Short::Missing;
    const int target = letter == 'I' ? 2 : int(gen() % 3);  // real, real4, integer, row
    auto read = [&](const rt::Format& f, bool row, std::vector<double>& x, std::vector<float>& s,
                    std::vector<int>& iv, std::string& id) {
      x.assign(size_t(count), kUntouched);
      s.assign(size_t(count), -1.5f);
      iv.assign(size_t(count), -99);
      id = "????";
      size_t next = 0;
      rt::RecordSource source = [&](std::string& r) {
        if (next >= recs.size()) return rt::IOSTAT_END;
        r = recs[next++];
        return 0;
      };
      std::string buffer;
      std::vector<rt::InItem> items{rt::InItem(id, 4)};
      if (row) return f.read_reals(items, x, source, kind, buffer, shortness);
      for (int k = 0; k < count; ++k) {
        if (target == 0)
          items.emplace_back(x[size_t(k)]);
        else if (target == 1)
          items.emplace_back(s[size_t(k)]);
        else
          items.emplace_back(iv[size_t(k)]);
      }
      return f.read(items, source, kind, buffer, shortness);
    };
    for (bool row : {false, true}) {
      std::vector<double> xr, xo;
      std::vector<float> sr, so;
      std::vector<int> ir, io;
      std::string idr, ido;
      const int str = read(fr, row, xr, sr, ir, idr), sto = read(fo, row, xo, so, io, ido);
      SCOPED_TRACE(run + " row=" + std::to_string(row) + " [" + recs[0] + "|" + recs[1] + "]");
      ASSERT_EQ(str, sto);
      ASSERT_EQ(idr, ido);
      ASSERT_EQ(std::memcmp(xr.data(), xo.data(), xr.size() * sizeof(double)), 0);
      ASSERT_EQ(std::memcmp(sr.data(), so.data(), sr.size() * sizeof(float)), 0);
      ASSERT_EQ(ir, io);
    }
  }
}

}  // namespace
