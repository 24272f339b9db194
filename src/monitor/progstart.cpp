/*
 * Opens a program's card input and listing, prints the dated header box, writes the closing lines
 * and has the step's files closed. DEBPRG stores the two units in rs.unites before TETPRG runs,
 * since the header and the closing lines find the listing there. FINNOR marks the end as normal in
 * rs.program_end when no write was lost; FINPRG then calls RUVORU, which reads that mark to decide
 * whether the outputs take their new content. FINNOR therefore has to come before FINPRG.
 */
#include "monitor/progstart.h"

#include <string>

#include "opener/defuni.h"
#include "opener/monitor_text.h"
#include "state/run_state.h"
#include "monitor/ruvoru.h"
#include "runtime/clock.h"
#include "runtime/format.h"
#include "runtime/stop.h"
#include "runtime/units.h"

namespace {

// Build identification shown in the header box.
constexpr const char* kBuildDate = " 30 Juillet 1999    ";
// With kBuildDate this makes 26 characters; the programme line of the box does not go through
// boxed, so another length would move its closing star.
constexpr const char* kVersion = "93N3b ";
constexpr const char* kPlatform = "   Windows 32 bits";

constexpr int kBoxWidth = 42;

std::string i10(int value) { return monitor_text::right_aligned(value, 10); }

std::string i2(int value) { return monitor_text::right_aligned(value, 2); }

// Fits the text to 40 columns, cutting what is longer, so that the line ends at column 43 like the
// row of stars.
std::string boxed(std::string_view inside) {
  std::string line = " *" + std::string(inside);
  line.resize(kBoxWidth, ' ');
  return line + "*";
}

// The end lines of ABANDO and FINNOR.
void end_lines(RunState& rs, const char* title, const char* first_label, int first, int memoir) {
  rt::UnitTable& units = rs.units;
  int listing = rs.unites.IIMPR;
  units.write_line(listing, "");
  rt::write_free(units, listing, {title, rs.etamon.NOMPRG});
  units.write_line(listing, "");
  units.write_line(listing, std::string(first_label) + i10(first));
  units.write_line(listing, " PLACE MEMOIRE DEMANDEE   :" + i10(memoir));
}

// The time "hh:mm:ss  " and the date "dd/mm/yyyy" of one moment.
void moment_texts(int day, int month, int year, int hour, int minute, int second, std::string& time,
                  std::string& date) {
  // A leading zero becomes a blank: 9 h 5 min 7 s gives " 9: 5: 7  ".
  time = i2(hour) + ":" + i2(minute) + ":" + i2(second) + "  ";
  date = i2(day) + "/" + i2(month) + "/" + monitor_text::right_aligned(year, 4);
}

}  // namespace

void DEBPRG(RunState& rs, bool& MODBAT, int& card_unit, int& listing_unit) {
  MODBAT = true;
  rs.extuni.announced_rows = 0;
  int error = 0;
  int card = 45;
  int listing = 46;
  DEFUNI(rs, "ENTR", "OUVE", card, 1, error);
  // Tried only once the cards are open, so that error still holds the first failure.
  if (error == 0) DEFUNI(rs, "IMPR", "OUVE", listing, 1, error);
  if (error != 0) {
    rs.units.write_line(rt::CONSOLE_UNIT, "execution abandonnee suite a erreur $F05 ou $F06");
    ARRPRG();
  }
  card_unit = card;
  listing_unit = listing;
  rs.unites.IENTR = card;
  rs.unites.IIMPR = listing;
  TETPRG(rs);
}

void TETPRG(RunState& rs) {
  DATHEU& d = rs.datheu;
  HEUDAT(d.day, d.month, d.year, d.hour, d.minute, d.second, d.hundredths);
  std::string time;
  std::string date;
  moment_texts(d.day, d.month, d.year, d.hour, d.minute, d.second, time, date);

  int listing = rs.unites.IIMPR;
  if (!rs.units.opened(listing)) {
    rs.units.write_line(rt::CONSOLE_UNIT, "pas ouvert");
    throw rt::ProcessStop{1};
  }
  const std::string stars = " " + std::string(kBoxWidth, '*');
  const std::string empty = boxed("");
  const std::string lines[] = {
      std::string(1, rs.unites.CSAUT),
      " ",
      " ",
      stars,
      empty,
      " *  B I B L I O T H E Q U E    Z E V A N  *",
      empty,
      boxed(kPlatform),
      empty,
      std::string(" * programme: ") + kBuildDate + kVersion + "  *",
      " * execution le: " + date + "  a: " + time.substr(0, 9) + " *",
      stars,
      " ",
      " ",
      " ",
      " ",
  };
  for (const std::string& line : lines) rs.units.write_line(listing, line);
}

// Leaves program_end.normal as it is, where FINNOR sets it.
void ABANDO(RunState& rs, int need, int memoir) {
  end_lines(rs, "ABANDON DU PROGRAMME ", " PLACE MEMOIRE NECESSAIRE :", need, memoir);
}

void FINNOR(RunState& rs, int used, int memoir) {
  // A program whose output did not all reach its files has not ended normally, whatever
  // it computed: it ends on an error instead.
  check_step_writes(rs);
  // Files the program opened itself, outside the step's table, count as much.
  std::string lost;
  if (rs.units.first_loss(lost) != 0) rs.program_end.write_lost(lost);
  if (rs.program_end.lost_write) {
    rs.units.write_line(rs.unites.IIMPR, "");
    rs.units.write_line(rs.unites.IIMPR,
                        " ERREUR EN ECRITURE DU FICHIER " + rs.program_end.lost_file);
    rs.units.write_line(rs.unites.IIMPR, " ARRET DU PROGRAMME");
    return;
  }
  end_lines(rs, "FIN NORMALE DU PROGRAMME ", " PLACE MEMOIRE UTILISEE   :", used, memoir);
  rs.program_end.normal = true;
}

// RUVORU does not use the unit on FIN, so a dummy is passed.
void FINPRG(RunState& rs, int /*status*/) {
  int ignored = 0;
  RUVORU(rs, ignored, "FIN");
}

void HEUDAT(int& day, int& month, int& year, int& hour, int& minute, int& second, int& hundredths) {
  // One reading of the clock fills all the fields, so they belong to the same instant even around
  // midnight.
  rt::DateTime now = rt::now();
  day = now.day;
  month = now.month;
  year = now.year;
  hour = now.hour;
  minute = now.minute;
  second = now.second;
  hundredths = now.hundredths;
}

void DATTXT(std::string& time, std::string& date) {
  int day, month, year, hour, minute, second, hundredths;
  HEUDAT(day, month, year, hour, minute, second, hundredths);
  moment_texts(day, month, year, hour, minute, second, time, date);
}

// Thrown as an exception, so the callers' code after the call is skipped.
void ARRPRG() { throw rt::ProcessStop{1}; }
