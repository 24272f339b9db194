// Our formatted and free-form transfers against the texts that gfortran's runtime
// produced for the same cases (tests/runtime/goldens/make-goldens.sh made them).
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/format.h"
#include "runtime/units.h"

namespace {

// Binary mode keeps each line's bytes as stored, so a carriage return would count as a difference.
// A file that cannot be opened records a failure and gives no lines.
std::vector<std::string> read_lines(const std::string& name) {
  std::ifstream in(std::string(ZEVAN_TEST_DATA) + "/runtime/goldens/" + name, std::ios::binary);
  EXPECT_TRUE(in.good()) << name;
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// The lines of each "@ label" block of a file, by label, in order.
struct Blocks {
  std::vector<std::string> labels;
  std::map<std::string, std::vector<std::string>> lines;
};

// Lines before the first label are dropped. A label that occurs twice is listed twice, and both
// its blocks gather under one key.
Blocks blocks(const std::string& name) {
  Blocks b;
  std::string current;
  for (const std::string& line : read_lines(name)) {
    if (line.rfind("@ ", 0) == 0) {
      current = line.substr(2);
      b.labels.push_back(current);
      // Creates the entry even when no line follows, so a block without lines is still present.
      b.lines[current];
    } else if (!current.empty()) {
      b.lines[current].push_back(line);
    }
  }
  return b;
}

// The whole text must be a number: from_chars stops at the first character it cannot use, and a
// stop before the end fails the test. It ignores the locale and refuses a leading plus sign.
double parse_double(const std::string& s) {
  double v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  EXPECT_EQ(r.ptr, s.data() + s.size()) << s;
  return v;
}

// Comparing bits shows a difference in the last place and tells -0 from 0, as decimal text might
// not; 1.0 gives 3FF0000000000000.
std::string hex_bits(double v) {
  char buf[20];
  std::snprintf(buf, sizeof buf, "%016llX", (unsigned long long)std::bit_cast<std::uint64_t>(v));
  return buf;
}

std::string hex_bits(float v) {
  char buf[12];
  std::snprintf(buf, sizeof buf, "%08X", (unsigned)std::bit_cast<std::uint32_t>(v));
  return buf;
}

// A label missing from the golden file yields an empty list through operator[], so a case that
// writes any record then fails instead of being passed over.
TEST(FormatGolden, WritesAsTheReferenceRuntime) {
  Blocks cases = blocks("write_cases.txt");
  Blocks golden = blocks("write_cases.golden");
  ASSERT_FALSE(cases.labels.empty());
  for (const std::string& label : cases.labels) {
    SCOPED_TRACE(label);
    const std::vector<std::string>& lines = cases.lines[label];
    ASSERT_FALSE(lines.empty());
    ASSERT_EQ(lines[0].substr(0, 2), "F ");
    std::string text = lines[0].substr(2);
    // Texts, integers and reals, in the order the reference program writes them.
    std::vector<std::string> texts;
    std::vector<int> lens;
    std::vector<long long> ints;
    std::vector<double> reals;
    std::string shape;
    for (size_t k = 1; k < lines.size(); ++k) {
      const std::string& l = lines[k];
      if (l.empty() || l[0] == '#') continue;
      if (l[0] == 'C') {
        // The first colon ends the length, so the text may hold colons itself: "C4:A:B" gives
        // length 4 and text "A:B".
        size_t colon = l.find(':');
        lens.push_back(std::stoi(l.substr(1, colon - 1)));
        texts.push_back(l.substr(colon + 1));
        shape += 'C';
      } else if (l[0] == 'I') {
        ints.push_back(std::stoll(l.substr(2)));
        shape += 'I';
      } else if (l[0] == 'R') {
        reals.push_back(parse_double(l.substr(2)));
        shape += 'R';
      }
    }
    // True when the items repeat text, integer, text, as in shape "CICCIC"; "CCI" has a length
    // divisible by 3 but fails the comparison.
    bool triples = !shape.empty() && shape.size() % 3 == 0;
    for (size_t k = 0; triples && k < shape.size(); k += 3) {
      triples = shape.compare(k, 3, "CIC") == 0;
    }
    // Every text takes the length of its variable: 4 and 1 in triples, else the last one.
    for (size_t k = 0; k < texts.size(); ++k) {
      size_t len = size_t(triples ? (k % 2 == 0 ? 4 : 1) : lens.back());
      texts[k].resize(len, ' ');
    }
    std::vector<rt::OutItem> items;
    if (triples) {
      // Triple k owns integer k and texts 2k and 2k+1, so the second triple takes ints[1],
      // texts[2] and texts[3].
      for (size_t k = 0; k < ints.size(); ++k) {
        items.emplace_back(texts[2 * k]);
        items.emplace_back(ints[k]);
        items.emplace_back(texts[2 * k + 1]);
      }
    } else {
      for (const auto& t : texts) items.emplace_back(t);
      for (long long i : ints) items.emplace_back(i);
      for (double r : reals) items.emplace_back(r);
    }
    rt::Format fmt = rt::Format::parse(text);
    std::vector<std::string> records;
    int st = fmt.write(items, [&](std::string_view r) {
      records.emplace_back(r);
      return 0;
    });
    EXPECT_EQ(st, 0);
    EXPECT_EQ(records, golden.lines[label]);
  }
}

TEST(FormatGolden, ReadsAsTheReferenceRuntime) {
  Blocks cases = blocks("read_cases.txt");
  Blocks golden = blocks("read_cases.golden");
  ASSERT_FALSE(cases.labels.empty());
  for (const std::string& label : cases.labels) {
    SCOPED_TRACE(label);
    std::string text, types;
    bool internal = false;
    std::vector<std::string> records;
    for (const std::string& l : cases.lines[label]) {
      if (l.rfind("F ", 0) == 0) text = l.substr(2);
      if (l == "M internal") internal = true;
      // The type list starts after "T ", and a lone "T" means no items. Likewise a lone ">" below
      // is an empty record, not a missing one.
      if (l.rfind("T", 0) == 0) types = l.size() > 2 ? l.substr(2) : "";
      if (l.rfind(">", 0) == 0) records.push_back(l.size() > 2 ? l.substr(2) : "");
    }
    // Items start as the reference program sets them, so that items left unread show.
    std::deque<std::string> texts;
    // Deques, because the items write through to these elements: emplacing at the end of a deque
    // leaves earlier elements where they are, while a growing vector would move them.
    std::deque<int> ints;
    std::deque<double> reals;
    std::deque<float> singles;
    std::vector<rt::InItem> items;
    std::istringstream tokens(types);
    std::string tok, order;
    while (tokens >> tok) {
      switch (tok[0]) {
        case 'C': {
          int len = std::stoi(tok.substr(1));
          // The reference program holds the texts in one array of one length.
          if (!texts.empty()) {
            ASSERT_EQ(size_t(len), texts.back().size());
          }
          texts.push_back(std::string(size_t(len), '?'));
          items.emplace_back(texts.back(), len);
          break;
        }
        case 'I':
          ints.push_back(-7777);
          items.emplace_back(ints.back());
          break;
        case 'R':
          reals.push_back(-7777.0);
          items.emplace_back(reals.back());
          break;
        case 'S':
          singles.push_back(-7777.0f);
          items.emplace_back(singles.back());
          break;
      }
      // Keeps one letter per run of equal types, so "C4 C4 I R" gives "CIR".
      if (order.empty() || order.back() != tok[0]) order += tok[0];
    }
    // The reference program reads texts, then integers, reals and singles.
    ASSERT_TRUE(order.find_first_not_of("CIRS") == std::string::npos);
    // Each letter must come strictly later in "CIRS" than the one before, so a type that comes
    // back, as in "CIC", is refused. The results below are listed by type and would otherwise not
    // follow the reading order.
    for (size_t k = 1; k < order.size(); ++k) {
      ASSERT_LT(std::string("CIRS").find(order[k - 1]), std::string("CIRS").find(order[k]));
    }
    size_t next = 0;
    // The index next is shared with the check after the read, where it tells how many records were
    // taken.
    rt::RecordSource source = [&](std::string& r) {
      if (next >= records.size()) return rt::IOSTAT_END;
      r = records[next++];
      return 0;
    };
    int st;
    if (text == "*") {
      st = rt::read_free(items, source);
    } else {
      st = rt::Format::parse(text).read(
          items, source, internal ? rt::Format::Source::Internal : rt::Format::Source::File);
    }
    std::vector<std::string> got;
    // After a failure only the kind of status is compared: END for the end of the records, ERR for
    // every other non-zero status.
    if (st == 0) {
      got.push_back("status OK");
      for (const auto& t : texts) got.push_back("C [" + t + "]");
      for (int i : ints) got.push_back("I " + std::to_string(i));
      for (double r : reals) got.push_back("R " + hex_bits(r));
      for (float f : singles) got.push_back("S " + hex_bits(f));
      // Shows where the read left the file, so a format that takes one record too many or too few
      // fails even when its values are right.
      if (!internal) got.push_back("next " + (next < records.size() ? records[next] : "END"));
    } else {
      got.push_back(st == rt::IOSTAT_END ? "status END" : "status ERR");
    }
    EXPECT_EQ(got, golden.lines[label]);
  }
}

TEST(FormatGolden, FreeFormLinesAsTheReferenceRuntime) {
  Blocks cases = blocks("free_cases.txt");
  Blocks golden = blocks("free_cases.golden");
  ASSERT_FALSE(cases.labels.empty());
  for (const std::string& label : cases.labels) {
    SCOPED_TRACE(label);
    std::deque<std::string> texts;
    std::vector<rt::OutItem> items;
    for (const std::string& l : cases.lines[label]) {
      if (l.empty() || l[0] == '#') continue;
      // The bound keeps a line of one letter from throwing: substr may start at the end of a text
      // but not beyond it.
      std::string v = l.substr(std::min<size_t>(2, l.size()));
      switch (l[0]) {
        case 'I':
          items.emplace_back(std::stoi(v));
          break;
        case 'L':
          items.emplace_back(std::stoll(v));
          break;
        case 'D':
          items.emplace_back(parse_double(v));
          break;
        case 'S': {
          // Converted straight to float, since going through double could round twice and change
          // the last bit.
          float f = 0;
          std::from_chars(v.data(), v.data() + v.size(), f);
          items.emplace_back(f);
          break;
        }
        case 'C':
          // The last bar closes the text, so trailing blanks are kept and bars may occur inside:
          // "C ab |" gives "ab " with its blank.
          texts.push_back(l.substr(2, l.rfind('|') - 2));
          items.emplace_back(texts.back());
          break;
      }
    }
    // New streams and units for each case, so the console holds the output of this case alone.
    std::ostringstream console;
    std::istringstream keyboard;
    rt::UnitTable units(console, keyboard);
    ASSERT_EQ(rt::write_free(units, rt::CONSOLE_UNIT, items), 0);
    // The unit may still hold the line in its buffer, so it is flushed before the console text is
    // read.
    units.flush(rt::CONSOLE_UNIT);
    // Stops the test unless there is exactly one golden line, which also guards the index 0 below.
    ASSERT_EQ(golden.lines[label].size(), 1u);
    EXPECT_EQ(console.str(), golden.lines[label][0] + "\n");
  }
}

}  // namespace
