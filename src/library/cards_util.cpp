/*
 * Reads parameter cards as fixed-width lines, reports failures, blanks comments and pads text. The
 * status and line set by read_card_line are what report_line_error prints from.
 */
#include <cstdio>

#include "library/cards_internal.h"
#include "state/run_state.h"
#include "runtime/format.h"
#include "runtime/units.h"

namespace cards_detail {

// On a read failure the caller's line is unchanged; on LINE_TOO_LONG it receives the whole record,
// so the report can show the excess text.
int read_card_line(RunState& rs, int unit, std::string& line) {
  std::string record;
  int st = rs.units.read_line(unit, record);
  if (st != 0) return st;
  if (record.size() > LINE_LENGTH) {
    // Text past column 80 would be lost without a word: such a line is refused.
    if (record.find_first_not_of(' ', LINE_LENGTH) != std::string::npos) {
      line = std::move(record);
      return LINE_TOO_LONG;
    }
    record.resize(LINE_LENGTH);
  }
  record.resize(LINE_LENGTH, ' ');
  line = std::move(record);
  return 0;
}

void report_line_error(RunState& rs, int iimpr, std::string_view reader, int st, int unit,
                       std::string_view line) {
  std::string who(reader);
  if (st == LINE_TOO_LONG) {
    rt::write_free(rs.units, iimpr, {who + ": ERREUR: ligne de plus de 80 colonnes"});
    // For a blank line npos + 1 wraps to 0, giving empty text.
    rs.units.write_line(iimpr, " " + std::string(line.substr(0, line.find_last_not_of(' ') + 1)));
  } else
    rt::write_free(rs.units, iimpr, {who + ": ERREUR de lecture numero", st});
  rt::write_free(rs.units, iimpr, {"    i_ient=", unit});
}

void blank_comments(CardState& cs, std::string& line) {
  for (std::size_t k = 0; k < line.size(); ++k) {
    bool pair_follows = k + 1 < line.size();
    if (cs.comment) {
      if (line[k] == '*' && pair_follows && line[k + 1] == '/') {
        cs.comment = false;
        line[k] = line[k + 1] = ' ';
        ++k;
      } else {
        line[k] = ' ';
      }
    } else if (line[k] == '/' && pair_follows && line[k + 1] == '*') {
      cs.comment = true;
      line[k] = line[k + 1] = ' ';
      ++k;
    }
  }
}

void put(RunState& rs, int unit, std::string_view record) { rs.units.write_line(unit, record); }

std::string padded(std::string_view s, std::size_t n) {
  std::string out(s.substr(0, n));
  out.resize(n, ' ');
  return out;
}

// Clamps n to the span; elements from n on keep their contents.
void fill_text(std::span<char> text, std::string_view s, std::size_t n) {
  if (n > text.size()) n = text.size();
  for (std::size_t i = 0; i < n; ++i) text[i] = i < s.size() ? s[i] : ' ';
}

}  // namespace cards_detail
