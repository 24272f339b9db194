#include <algorithm>
#include <cstdio>

#include "cards/cards_internal.h"
#include "state/run_state.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace cards {

namespace cards_detail {

int read_card_line(RunState& rs, int unit, std::string& line) {
  std::string record;
  int st = rs.units.read_line(unit, record);
  if (st != 0) return st;
  // The listing echoes the cards: its code is that of the first line beyond ASCII.
  if (rs.unites.CODE == rt::TextCode::Ascii) rs.unites.CODE = rt::text_code(record);
  // The 80 columns are characters: in a UTF-8 line, the bytes of its first 80 characters.
  std::size_t columns = static_cast<std::size_t>(LINE_LENGTH);
  if (record.size() > LINE_LENGTH && rt::is_utf8(record)) {
    std::size_t characters = 0;
    columns = 0;
    while (columns < record.size() && characters < LINE_LENGTH) {
      ++columns;
      while (columns < record.size() &&
             (static_cast<unsigned char>(record[columns]) & 0xC0) == 0x80)
        ++columns;
      ++characters;
    }
  }
  if (record.size() > columns) {
    // Text past column 80 would be lost without a word: such a line is refused.
    if (record.find_first_not_of(' ', columns) != std::string::npos) {
      line = std::move(record);
      return LINE_TOO_LONG;
    }
    record.resize(columns);
  }
  record.resize(std::max(columns, static_cast<std::size_t>(LINE_LENGTH)), ' ');
  line = std::move(record);
  return 0;
}

void report_line_error(RunState& rs, int iimpr, std::string_view reader, int st, int unit,
                       std::string_view line) {
  std::string who(reader);
  if (st == LINE_TOO_LONG) {
    rt::write_free(rs.units, iimpr, {who + ": ERREUR: ligne de plus de 80 colonnes"});
    rs.units.write_line(iimpr, " " + std::string(line.substr(0, line.find_last_not_of(' ') + 1)));
  } else {
    rt::write_free(rs.units, iimpr, {who + ": ERREUR de lecture numero", st});
    if (st == rt::IOSTAT_LONG_RECORD)
      rs.units.write_line(
          iimpr, " " + rt::long_line_text(rs.units.name(unit), rs.units.records_done(unit) + 1));
  }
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

void fill_text(std::span<char> text, std::string_view s, std::size_t n) {
  if (n > text.size()) n = text.size();
  // A UTF-8 text is cut before a character that would not fit whole.
  const std::size_t kept = rt::cut_length(s, n);
  for (std::size_t i = 0; i < n; ++i) text[i] = i < kept ? s[i] : ' ';
}

}  // namespace cards_detail

}  // namespace cards
