#pragma once
// The pieces the import generators share: the lines of the import program (written on the
// step-file unit), the LIBNAME lines, and the head of an export step of ZVSXPT.
#include <string>
#include <vector>

#include "state/run_state.h"

namespace import {

// One line of the import program.
void line(RunState& rs, const std::string& text);
// Output file k of the step: prefix, step digits, "." letter k ("E" or "e").
std::string output_file(const RunState& rs, int k, char letter);
// The path of LIBNAME entry ilib (1-based) in 64 characters, zero bytes as blanks.
std::string library_path(const RunState& rs, int ilib);
// "libname" with the libref and engine of entry ilib, then the quoted path.
void libname_lines(RunState& rs, int ilib);
// "$run zvsxpt", "$prt=.", "$par=." and the file, engine, table and infile lines of an
// export of output file k to the data set `text` (lib.member, 17 characters).
void export_head(RunState& rs, int ilib, const std::string& text, int k);
// The variables line of an export step: four entries a line, each the quoted name and
// three numbers of `width` columns. first_on_key_line: the entries begin on the "'noms'"
// line, each after a blank; otherwise on the lines after it.
struct NameEntry {
  std::string name;
  int type, width, decimals;
};
void name_entries(RunState& rs, const std::vector<NameEntry>& entries, int width,
                  bool first_on_key_line);
// An INPUT continuation line: "#", the next line number in three columns, the names in
// parentheses, then tail.
void continuation(RunState& rs, int& number, const std::string& names, const std::string& tail);

}  // namespace import
