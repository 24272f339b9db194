#pragma once
// Multiple factor analysis of a table whose columns fall into groups of variables, each
// group quantitative or qualitative (0/1 indicator columns).
#include <string>
#include <string_view>

struct RunState;

// AFMULT: the program's main routine (program code 225), run by the launcher.
void AFMULT(RunState& rs, int& MEMOIR, int& status);

namespace multitable {

// Name of a partial point or axis: the first 3 characters of prefix and n in 1 digit
// (n from 0 to 9), or its first 2 characters and n in 2 digits (10 to 99). mode 2 gives
// back the last name built. A number of 100 or more is an error (false) and also gives the
// last name built.
struct NameBuilder {
  std::string last = "    ";
  bool build(std::string_view prefix, int n, std::string& name, int mode = 1);
};

// Fw.d as the C library prints it, w asterisks when it is longer: a zero before the point
// always shows (w asterisks when only it does not fit), unlike listing::put_f.
void put_f(std::string& out, double v, int w, int d);

}  // namespace multitable
