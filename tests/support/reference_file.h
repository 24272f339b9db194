#pragma once
// The files of reference values that the fixtures' scripts write (R, numpy): one record a
// line, its first word the record's kind, then its fields. One reader for them all, and for
// the files of plain numbers or lines.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <istream>
#include <sstream>
#include <string>
#include <vector>

namespace unit_test {

// A line of a reference file.
struct ReferenceLine {
  std::string line;           // the whole line
  std::string key;            // its first word
  std::istringstream fields;  // the words after the key

  explicit ReferenceLine(std::string text) : line(std::move(text)), fields(line) { fields >> key; }

  // The identifier of four characters one blank after the key (some end in blanks), and the
  // words after it.
  std::string id4() const { return line.substr(line.find(' ') + 1, 4); }
  std::istringstream after_id4() const {
    return std::istringstream(line.substr(line.find(' ') + 6));
  }
};

// The lines of a file; the test fails when it cannot be read.
inline std::vector<std::string> file_lines(const std::filesystem::path& path) {
  std::ifstream in(path);
  EXPECT_TRUE(in.is_open()) << "cannot read " << path;
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// take(ReferenceLine&) for every line of the reference file, in order; the test fails when
// the file holds none (a test that loops over the records would otherwise check nothing).
template <class Take>
void read_reference(const std::filesystem::path& path, Take&& take) {
  std::vector<std::string> lines = file_lines(path);
  EXPECT_FALSE(lines.empty()) << "no reference values in " << path;
  for (std::string& l : lines) {
    ReferenceLine r(std::move(l));
    take(r);
  }
}

// The words left in `in` read as numbers ("NaN" and "Inf" too); a word that is not a number
// fails the test (a damaged fixture), and the numbers before it are returned.
inline std::vector<double> numbers(std::istream& in) {
  std::vector<double> v;
  for (std::string t; in >> t;) {
    char* end = nullptr;
    const double x = std::strtod(t.c_str(), &end);
    if (end != t.c_str() + t.size()) {
      ADD_FAILURE() << "not a number in a reference file: " << t;
      break;
    }
    v.push_back(x);
  }
  return v;
}

inline std::vector<double> numbers(const std::string& text) {
  std::istringstream in(text);
  return numbers(in);
}

// Every number of a file of numbers.
inline std::vector<double> file_numbers(const std::filesystem::path& path) {
  std::ifstream in(path);
  EXPECT_TRUE(in.is_open()) << "cannot read " << path;
  return numbers(in);
}

}  // namespace unit_test
