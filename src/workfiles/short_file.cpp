/*
 * Words the messages about files whose row count differs from the announced one: a stop text for a
 * short file, and warnings for rows left over or missing. These functions only write, so ending
 * the program is up to the caller. Both warnings format their numbers with count and go out
 * through warn_rows.
 */
#include "workfiles/short_file.h"

#include <algorithm>
#include <string>

#include "runtime/format.h"
#include "runtime/units.h"
#include "state/run_state.h"

namespace workfiles {

void short_file(RunState& rs, int read, std::string_view file, int unit, ShortForm form,
                std::string_view more) {
  std::string l = " ON A LU";
  rt::append_int_field(l, read, 6);
  l += " ENREGISTREMENTS SUR LE FICHIER";
  std::string u = " DES ";
  u += file;
  if (form != ShortForm::FileOnSecondLine) {
    // u is emptied once joined to l, or the file name would be printed again on the second part.
    l += u;
    u.clear();
  }
  u += more;
  u += " (UNITE";
  rt::append_int_field(u, unit, 3);
  u += " ) - STOP";
  const int listing = rs.unites.IIMPR;
  rs.units.write_line(listing, "");
  if (form == ShortForm::OneLine) {
    rs.units.write_line(listing, l + u);
  } else {
    rs.units.write_line(listing, l);
    rs.units.write_line(listing, u);
  }
}

namespace {

// The counts in six columns, or whole after a blank when wider: a count is never starred.
void count(std::string& l, long v) {
  const std::string digits = std::to_string(v);
  // 42 becomes four blanks and 42; 1234567 becomes one blank and its seven digits.
  l += digits.size() <= 6 ? std::string(6 - digits.size(), ' ') + digits : " " + digits;
}

// The line " ATTENTION : ... - UNITE nn" on the listing, and with the program's name on the
// console when the listing is elsewhere.
void warn_rows(RunState& rs, std::string l, int unit) {
  rt::append_int_field(l, unit, 3);
  rs.units.write_line(rs.unites.IIMPR, "");
  rs.units.write_line(rs.unites.IIMPR, " ATTENTION :" + l);
  if (rs.unites.IIMPR == rt::CONSOLE_UNIT) return;
  const std::string note = " " + rs.etamon.NOMPRG + ":" + l;
  auto& said = rs.program_end.console_notes;
  // The listing gets every warning, but the console gets an identical note only once; another
  // count or unit makes a new note.
  if (std::find(said.begin(), said.end(), note) != said.end()) return;
  said.push_back(note);
  rs.units.write_line(rt::CONSOLE_UNIT, note);
}

}  // namespace

void rows_beyond_announced(RunState& rs, int announced, int unit) {
  // rows_left may be unset, and then nothing is reported.
  if (!rs.external.rows_left) return;
  const long left = rs.external.rows_left(rs, unit);
  if (left <= 0) return;
  std::string l = " ON A LU";
  count(l, announced);
  l += " LIGNES (NI) ET LE FICHIER EN A";
  count(l, left);
  l += " DE PLUS, NON LUES - UNITE";
  warn_rows(rs, l, unit);
}

// Does not compare read with announced: the caller must already know that rows are missing.
void rows_short_of_announced(RunState& rs, int read, int announced, int unit) {
  std::string l = " ON A LU";
  count(l, read);
  l += " LIGNES SUR LES";
  count(l, announced);
  l += " ANNONCEES (NI) - UNITE";
  warn_rows(rs, l, unit);
}

}  // namespace workfiles
