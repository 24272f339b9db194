// UNIV: the record reader of the interface's data sets, for the four engines, and its three
// fronts UNILEC, UNIVAL and UNICOL.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "exchange/exchange.h"
#include "exchange/exchange_state.h"
#include "exchange/interface_readers.h"
#include "exchange/observations.h"
#include "exchange/tab_text.h"
#include "runtime/format.h"
#include "runtime/stop.h"
#include "runtime/text.h"
#include "runtime/units.h"
#include "state/interface_messages.h"

namespace {

enum class Engine { Sas603, Transport, Spreadsheet, Spad };

constexpr std::size_t MAX_CELLS = 2000;
constexpr int SAS_HEADER = 216, SAS_DESCRIPTOR = 106, SAS_MAX_RECORD = 2048;
constexpr std::string_view kCut = " base coupee dans l'observation ";

UnivState& state_of(RunState& rs) { return exchange::state(rs).univ; }

void listing(RunState& rs, std::initializer_list<rt::OutItem> items) {
  rt::write_free(rs.units, rs.iface.parsas.listing, items);
}
bool tracing(const RunState& rs) { return (rs.iface.debsas.debug & 1) != 0; }

// The missing value that the 6.03 engine would pass for the code c ("." or a letter): the
// rule of the observation reader recognises it.
Value8 missing_code(unsigned char c) {
  Value8 v{};
  v[5] = static_cast<unsigned char>(255 - c);
  v[6] = 255;
  v[7] = 255;
  return v;
}

std::string engine_name(RunState& rs, int slot) {
  if (slot < 1 || slot > BASINT::SLOTS) return std::string(8, ' ');
  std::string e = rs.iface.bases.slot(slot).engine;
  e.resize(8, ' ');
  return e;
}

Engine engine_of(RunState& rs, int slot) {
  const std::string e = engine_name(rs, slot);
  if (e == "PCV603  ") return Engine::Sas603;
  if (e == "SASV5XPT") return Engine::Transport;
  if (e == "ZEVANXCL") return Engine::Spreadsheet;
  if (e == "SPADV3  ") return Engine::Spad;
  ARRMES(rs, "Moteur non supporte en lecture:" + e, 39, 1);
  throw rt::ProcessStop{1};
}

// A data set that ends inside an observation: the observations before it are delivered, the
// cut is named, and the run will end on an error.
void report_cut(RunState& rs, long observation, std::string_view what) {
  listing(rs, {std::string(kCut) + std::to_string(observation) + std::string(what)});
  rs.program_end.run_failed = true;
}

// Dictionary entry (0-based) of the k-th variable (from 1) of list l in the current slot.
int entry_of(const RunState& rs, int slot, int l, int k) {
  const DEBSAS& d = rs.iface.debsas;
  const int number =
      d.index[static_cast<std::size_t>(d.starts[static_cast<std::size_t>(l - 1)] + k - 1)];
  return rs.extdic.BASDIC[static_cast<std::size_t>(slot - 1)] + number - 1;
}

int list_count(const RunState& rs, int l) {
  if (l < 1 || l > 10) return 0;
  return rs.iface.parsas.counts[static_cast<std::size_t>(l - 1)];
}

std::string path_of(RunState& rs, int slot) { return rs.iface.bases.slot(slot).FICEXT; }

// ---- SAS 6.03 data sets ---------------------------------------------------------------

void open_603(RunState& rs, int slot, UnivState& u) {
  std::string name = path_of(rs, slot);
  name.resize(64, ' ');
  if (tracing(rs)) listing(rs, {"ouvrir ", std::string_view(name)});
  int n = 0;
  LIRSAS(rs, n, reinterpret_cast<unsigned char*>(name.data()), 64);
  std::vector<unsigned char> header(SAS_HEADER);
  n = SAS_HEADER;
  LIRSAS(rs, n, header.data(), 0);
  if (n < SAS_HEADER) {
    ARRMES(rs, "erreur en ouverture de la base sas", 34, 1);
  }
  u.sas_variables = header[122] | (header[123] << 8);
  u.sas_record = header[124] | (header[125] << 8);
  if (tracing(rs)) listing(rs, {"jjvv=", u.sas_variables, " lrecl=", u.sas_record});
  if (u.sas_record > SAS_MAX_RECORD) {
    rt::write_free(rs.units, rs.iface.parsas.listing,
                   {"lrecl max admissible par cette version=", SAS_MAX_RECORD});
    ARRMES(rs, " ", 1, 1);
  }
  std::vector<unsigned char> descriptor(SAS_DESCRIPTOR);
  for (int v = 0; v < u.sas_variables; ++v) {
    n = SAS_DESCRIPTOR;
    LIRSAS(rs, n, descriptor.data(), 0);
    if (n < SAS_DESCRIPTOR) {
      report_cut(rs, 0, " (dictionnaire incomplet)");
      u.sas_ended = true;
      return;
    }
  }
  // Offsets of the variables in a record, after its 4-byte prefix.
  const int nvar = rs.extdic.NVADIC[static_cast<std::size_t>(slot - 1)];
  const int base = rs.extdic.BASDIC[static_cast<std::size_t>(slot - 1)];
  u.offsets.assign(static_cast<std::size_t>(nvar) + 1, 0);
  int at = 4;
  for (int v = 0; v < nvar; ++v) {
    u.offsets[static_cast<std::size_t>(v)] = at;
    at += std::abs(rs.dicext.LONDIC[static_cast<std::size_t>(base + v)]);
  }
  u.offsets[static_cast<std::size_t>(nvar)] = at;
  u.sas_ended = false;
}

void read_603(RunState& rs, UnivState& u, int& flag) {
  u.record.assign(static_cast<std::size_t>(std::max(u.sas_record, 0)), 0);
  if (u.sas_ended || u.sas_record <= 0) {
    flag = 1;
    return;
  }
  // Byte by byte, so that a record cut short is told apart from the end of the data set.
  int got = 0;
  for (; got < u.sas_record; ++got) {
    int n = 1;
    LIRSAS(rs, n, &u.record[static_cast<std::size_t>(got)], 0);
    if (n < 1) break;
  }
  if (got == u.sas_record) {
    ++u.observations;
    flag = 0;
    if (tracing(rs)) {
      listing(rs, {"lu:", std::string_view(reinterpret_cast<const char*>(u.record.data()),
                                           u.record.size())});
    }
    return;
  }
  flag = 1;
  if (got > 0) {
    rs.units.write_line(rs.iface.parsas.listing, " Incident en lisant un individu SAS ...");
    report_cut(rs, u.observations + 1, " (enregistrement SAS incomplet)");
    int close = -1;
    LIRSAS(rs, close, nullptr, 0);
    u.sas_ended = true;
  }
}

void values_603(RunState& rs, int slot, UnivState& u, int l, std::span<Value8> values) {
  const int base = rs.extdic.BASDIC[static_cast<std::size_t>(slot - 1)];
  const int nvar = rs.extdic.NVADIC[static_cast<std::size_t>(slot - 1)];
  const int n = std::min<int>(list_count(rs, l), static_cast<int>(values.size()));
  for (int k = 1; k <= n; ++k) {
    const int e = entry_of(rs, slot, l, k);
    const int v = e - base;
    Value8& out = values[static_cast<std::size_t>(k - 1)];
    out = Value8{};
    if (v < 0 || v >= nvar || v >= static_cast<int>(u.offsets.size()) - 1) continue;
    const int at = u.offsets[static_cast<std::size_t>(v)];
    const int length = std::abs(rs.dicext.LONDIC[static_cast<std::size_t>(e)]);
    if (at + length > static_cast<int>(u.record.size())) continue;
    const unsigned char* bytes = u.record.data() + at;
    if (rs.dicext.TYPDIC[static_cast<std::size_t>(e)] == 'N') {
      const int L = std::clamp(length, 0, 8);
      std::memcpy(out.data() + (8 - L), bytes, static_cast<std::size_t>(L));
      if (tracing(rs)) listing(rs, {"numerique"});
    } else {
      out.fill(' ');
      std::memcpy(out.data(), bytes, static_cast<std::size_t>(std::min(length, 8)));
    }
    if (tracing(rs)) {
      listing(rs, {"set tabx(", k, 80, value_real(out)});
    }
  }
  if (tracing(rs)) listing(rs, {"univ goto 999"});
}

// ---- Transport libraries --------------------------------------------------------------

void open_transport(RunState& rs, int slot) {
  const BaseSlot& s = rs.iface.bases.slot(slot);
  if (const int status = open_base(rs, slot, s.FICEXT); status != 0) {
    listing(rs, {"i/o erreur dans univ : ", status});
    ARRMES(rs, " ", 1, 1);
  }
  listing(rs, {slot, " repris fin du dict a=", s.records});
  std::array<unsigned char, 80> skip{};
  for (long r = 0; r < s.records; ++r) {
    int n = 80;
    LIXPAS(rs, slot, n, skip.data(), 0);
    if (n < 80) ARRMES(rs, "UNIV: fichier xport corrompu ???", 32, 1);
  }
}

bool all_blank(const std::vector<unsigned char>& bytes, std::size_t n) {
  return std::all_of(bytes.begin(), bytes.begin() + static_cast<long>(n),
                     [](unsigned char c) { return c == ' '; });
}

// The blank fill after the last observation of a member: the observation lies in the
// member's last 80-byte record, whose rest is blank, and no record of the member follows.
bool member_fill(RunState& rs, int slot, long length) {
  const BaseSlot& s = rs.iface.bases.slot(slot);
  const int unit = BASINT::base_unit(slot);
  const long end = s.position;  // bytes consumed, the observation included
  const long record_end = (end + 79) / 80 * 80;
  if (end - length < record_end - 80) return false;  // it began in an earlier record
  for (long p = end + 1; p <= record_end; ++p) {
    unsigned char c = 0;
    if (exchange::read_byte(rs, unit, p, c) != 0) return true;
    if (c != ' ') return false;
  }
  unsigned char c = 0;
  const std::string_view header = exchange::kHeaderRecord;
  for (std::size_t k = 0; k < header.size(); ++k) {
    if (exchange::read_byte(rs, unit, record_end + 1 + static_cast<long>(k), c) != 0) return k == 0;
    if (c != static_cast<unsigned char>(header[k])) return false;
  }
  return true;
}

void read_transport(RunState& rs, int slot, UnivState& u, int& flag) {
  const long length = rs.iface.bases.slot(slot).LONOBS;
  u.record.assign(static_cast<std::size_t>(std::max(length, 0L)), ' ');
  if (length <= 0) {
    flag = 1;
    return;
  }
  int n = static_cast<int>(length);
  LIXPAS(rs, slot, n, u.record.data(), 1);
  if (n < length) {
    flag = 1;
    // Fewer bytes than an observation: the blank fill of the last record, or a cut.
    bool cut = n > 0 && !all_blank(u.record, static_cast<std::size_t>(n));
    // A last record shorter than 80 bytes is not delivered: its bytes count too.
    const long at = rs.iface.bases.slot(slot).position;
    // The header of a next member of the library ends the scan.
    const auto header_at = [&](long p) {
      const std::string_view header = exchange::kHeaderRecord;
      for (std::size_t k = 0; k < header.size(); ++k) {
        unsigned char c = 0;
        if (exchange::read_byte(rs, BASINT::base_unit(slot), p + static_cast<long>(k), c) != 0 ||
            c != static_cast<unsigned char>(header[k]))
          return false;
      }
      return true;
    };
    for (long p = at + 1; p <= at + 80 && !cut; ++p) {
      if ((p - 1) % 80 == 0 && header_at(p)) break;
      unsigned char c = ' ';
      if (exchange::read_byte(rs, BASINT::base_unit(slot), p, c) != 0) break;
      cut = c != ' ';
    }
    if (cut) report_cut(rs, u.observations + 1, " (fichier xport incomplet)");
    return;
  }
  if (all_blank(u.record, u.record.size()) && member_fill(rs, slot, length)) {
    flag = 1;
    return;
  }
  ++u.observations;
  flag = 0;
}

void values_transport(RunState& rs, int slot, UnivState& u, int l, std::span<Value8> values) {
  const int n = std::min<int>(list_count(rs, l), static_cast<int>(values.size()));
  for (int k = 1; k <= n; ++k) {
    const int e = entry_of(rs, slot, l, k);
    Value8& out = values[static_cast<std::size_t>(k - 1)];
    out = Value8{};
    const int at = rs.dicext.POSDIC[static_cast<std::size_t>(e)] - 1;
    const int length = std::abs(rs.dicext.LONDIC[static_cast<std::size_t>(e)]);
    const bool numeric = rs.dicext.TYPDIC[static_cast<std::size_t>(e)] == 'N';
    // A numeric value is read over at least 2 bytes, whatever a damaged descriptor says.
    const int L = numeric ? std::clamp(length, 2, 8) : length;
    if (at < 0 || at + std::max(length, L) > static_cast<int>(u.record.size())) continue;
    const unsigned char* bytes = u.record.data() + at;
    if (numeric) {
      bool zero_fraction = true;
      for (int i = 1; i < L; ++i) zero_fraction = zero_fraction && bytes[i] == 0;
      if (zero_fraction && bytes[0] != 0) {
        listing(rs, {"**sans rep ", static_cast<int>(bytes[0])});
        out = missing_code(bytes[0]);
      } else {
        out = real_value(ibm_to_double(bytes, L));
      }
      if (tracing(rs)) listing(rs, {"numerique"});
    } else {
      out.fill(' ');
      std::memcpy(out.data(), bytes, static_cast<std::size_t>(std::min(length, 8)));
    }
  }
}

// ---- Spreadsheet text -----------------------------------------------------------------

void open_spreadsheet(RunState& rs, int slot, UnivState& u) {
  const BaseSlot& s = rs.iface.bases.slot(slot);
  if (const int status = open_base(rs, slot, s.FICEXT); status != 0) {
    listing(rs, {"i/o erreur dans univ : ", status});
    ARRMES(rs, " ", 1, 1);
  }
  u.ended = false;
  u.lines = exchange::TextLines{};
  u.identifiers = {};
  // The heading line: a tab in it makes the tab the only separator of the rows.
  // Lines of empty cells before it are passed over, as the dictionary's reader did.
  std::string heading;
  BaseSlot& b = rs.iface.bases.slot(slot);
  const int unit = BASINT::base_unit(slot);
  u.ended = exchange::table_line(rs, unit, b.position, heading, u.lines, -1) != 0;
  std::string_view text = exchange::without_bom(heading);
  while (!u.ended && exchange::empty_cells_line(text)) {
    u.ended = exchange::table_line(rs, unit, b.position, heading, u.lines, -1) != 0;
    text = heading;
  }
  b.tabs = text.find('\t') != std::string::npos;
  // The decimal mark is decided at the first value read, when the identifier column is known.
  u.mark = exchange::DecimalMark::Either;
  u.mark_pending = !u.ended;
  u.mark_position = b.position;
  u.mark_lines = u.lines;
}

void close_spreadsheet(RunState& rs, int slot, int status) {
  if (status > 0) rt::write_free(rs.units, rt::CONSOLE_UNIT, {"erreur en 21100 ipoerr=", status});
  close_base(rs, slot);
  listing(rs, {"univ a ferme nbsae=", BASINT::base_unit(slot), " raz nuvert"});
  rs.iface.bases.DSNOUV = -1;
}

// The refusal of the step whose table cannot be read as it stands: the message on the
// interface listing and the console; the other steps are still prepared.
[[noreturn]] void refuse_step_table(RunState& rs, const std::string& why) {
  listing(rs, {why});
  ARRMES(rs, " etape refusee", 14, 0);
  throw rt::ProgramStop{};
}

// One line cut into cells (tab_text_cells); a carriage return, a line feed or both end the
// line, and a blank line or one of empty cells holds no observation. A last line without its
// line end is a line, unless it has fewer cells than the heading: then the file was cut inside
// it. Any other line whose cell count is not the heading's is refused: its values would be
// read under the names of other columns.
void read_spreadsheet(RunState& rs, int slot, UnivState& u, int& flag) {
  u.cells.clear();
  if (u.ended) {
    close_spreadsheet(rs, slot, 0);
    flag = 1;
    return;
  }
  BaseSlot& s = rs.iface.bases.slot(slot);
  const int unit = BASINT::base_unit(slot);
  std::string line;
  long line_start = 0;
  bool open_quote = false;
  for (;;) {
    line_start = s.position + 1;
    const int status = exchange::table_line(
        rs, unit, s.position, line, u.lines, s.tabs ? 1 : 0,
        static_cast<std::size_t>(rs.extdic.NVADIC[static_cast<std::size_t>(slot - 1)]));
    const bool blank = line.find_first_not_of(' ') == std::string::npos;
    if (status != 0) {
      if (blank) {
        close_spreadsheet(rs, slot, status);
        flag = 1;
        return;
      }
      if (status > 0)
        rt::write_free(rs.units, rt::CONSOLE_UNIT, {"erreur en 21100 ipoerr=", status});
      u.ended = true;
    }
    if (blank) continue;
    if (const std::size_t k =
            u.lines.control ? exchange::control_character(line) : std::string::npos;
        k != std::string::npos) {
      refuse_step_table(
          rs, "univ: " + exchange::control_message(
                             static_cast<unsigned char>(line[k]), line_start + static_cast<long>(k),
                             exchange::trimmed(path_of(rs, slot)), u.lines.number));
    }
    exchange::tab_text_cells(line, s.tabs, u.cells, &open_quote);
    if (!exchange::empty_row(u.cells)) break;
    u.cells.clear();
    if (u.ended) {
      close_spreadsheet(rs, slot, 0);
      flag = 1;
      return;
    }
  }
  u.line_start = line_start;
  u.line = u.lines.number;
  // Empty cells at the end of a row are none, before the limit as after it.
  const int heading = rs.extdic.NVADIC[static_cast<std::size_t>(slot - 1)];
  while (static_cast<int>(u.cells.size()) > heading &&
         u.cells.back().find_first_not_of(' ') == std::string::npos)
    u.cells.pop_back();
  if (u.cells.size() > MAX_CELLS) ARRMES(rs, "excel max 2000 colonnes", 23, 1);
  const int count = static_cast<int>(u.cells.size());
  if (u.ended && count < heading && !open_quote) {
    report_cut(rs, u.observations + 1, " (derniere ligne incomplete)");
    u.cells.clear();
    flag = 1;
    return;
  }
  if (count != heading) {
    refuse_step_table(rs, "univ: " + exchange::cell_count_message(
                                         u.line, u.cells.size(), heading,
                                         exchange::trimmed(path_of(rs, slot)), open_quote, s.tabs));
  }
  ++u.observations;
  flag = 0;
}

// Two different identifiers that the eight bytes kept make one are said, the first ten times,
// as the monitor's reader says them.
void note_identifier(RunState& rs, int slot, UnivState& u, std::string_view cell,
                     const std::string& kept) {
  const std::string line = u.identifiers.add(
      cell, kept, u.line, "ligne",
      [&] {
        return "(d'autres identificateurs du fichier " + exchange::trimmed(path_of(rs, slot)) +
               " deviennent un seul: non dits)";
      },
      "huit");
  if (!line.empty()) listing(rs, {line});
}

void values_spreadsheet(RunState& rs, int slot, UnivState& u, int l, std::span<Value8> values) {
  const int base = rs.extdic.BASDIC[static_cast<std::size_t>(slot - 1)];
  const int n = std::min<int>(list_count(rs, l), static_cast<int>(values.size()));
  const bool text = l == 4 && rs.iface.ficsas.MODLEC != "4I1F";
  if (u.mark_pending && !text) {
    // The identifier column (list 4 read as text) says nothing of how numbers are written.
    u.mark_pending = false;
    const int identifier = rs.iface.ficsas.MODLEC != "4I1F" && list_count(rs, 4) > 0
                               ? entry_of(rs, slot, 4, 1) - base
                               : -1;
    // The columns of the lists read as numbers: a save may quote a number holding a comma.
    const int heading = rs.extdic.NVADIC[static_cast<std::size_t>(slot - 1)];
    std::vector<bool> numbers(static_cast<std::size_t>(std::max(heading, 0)), false);
    for (int list = 1; list <= 10; ++list) {
      if (list == 4 && rs.iface.ficsas.MODLEC != "4I1F") continue;
      for (int k = 1; k <= list_count(rs, list); ++k) {
        const int c = entry_of(rs, slot, list, k) - base;
        if (c >= 0 && c < heading) numbers[static_cast<std::size_t>(c)] = true;
      }
    }
    const BaseSlot& b = rs.iface.bases.slot(slot);
    u.mark_witness = exchange::MarkWitness{};
    u.mark_witness.names_base = base;
    u.mark = exchange::file_decimal_mark(rs, BASINT::base_unit(slot), u.mark_position,
                                         u.mark_lines, b.tabs, static_cast<std::size_t>(heading),
                                         identifier, numbers, &u.mark_witness);
    const std::string said =
        exchange::mark_by_other_column_note(u.mark_witness, exchange::trimmed(path_of(rs, slot)));
    if (!said.empty()) listing(rs, {said});
  }
  for (int k = 1; k <= n; ++k) {
    const int column = entry_of(rs, slot, l, k) - base;  // from 0
    Value8& out = values[static_cast<std::size_t>(k - 1)];
    const std::string* cell = column >= 0 && column < static_cast<int>(u.cells.size())
                                  ? &u.cells[static_cast<std::size_t>(column)]
                                  : nullptr;
    if (text) {
      const std::string kept = cell != nullptr ? rt::cut_text(*cell, 8) : "";
      if (k == 1 && cell != nullptr) note_identifier(rs, slot, u, *cell, kept);
      out = text_value(kept);
      continue;
    }
    if (cell == nullptr || cell->empty()) {
      // As a missing value of a transport library.
      listing(rs, {"**sans rep ", static_cast<int>('.')});
      out = missing_code('.');
      continue;
    }
    auto variable = [&] {
      const int entry = entry_of(rs, slot, l, k);
      return entry >= 0 && entry < DICEXT::MAXDIC
                 ? exchange::trimmed(rs.dicext.NOMDIC[static_cast<std::size_t>(entry)])
                 : std::string();
    };
    double v = 0.0;
    const exchange::CellRead read = exchange::table_number(*cell, u.mark, v);
    if (read == exchange::CellRead::Grouped) {
      refuse_step_table(
          rs, "univ: " + exchange::grouped_message(variable(), u.line,
                                                   exchange::trimmed(path_of(rs, slot)), *cell,
                                                   u.mark, &u.mark_witness));
    }
    if (read != exchange::CellRead::Number) {
      // Neither a number nor empty (NA, a word): the table is refused at that line, and the
      // step with it; the other steps are still prepared.
      // Its first eight bytes, cut before a character that would not fit whole.
      ARRMES(rs, "univ: ERREUR: conversion impossibble de: " + rt::cut_text(*cell, 8) + " " + *cell,
             100, 0);
      // Why, where more than "impossible" can be said (on its own line: the message above is
      // cut to its width).
      const std::string cause = exchange::unreadable_cause(*cell, u.mark, &u.mark_witness);
      if (!cause.empty()) listing(rs, {"univ: " + exchange::trimmed(*cell) + ": " + cause});
      // A byte that cannot be seen is shown by its code.
      const std::string seen = exchange::visible_cell(exchange::trimmed(*cell));
      ARRMES(rs,
             "variable " + variable() + " a la ligne " + std::to_string(u.line) + " du fichier " +
                 exchange::trimmed(path_of(rs, slot)) +
                 (seen != exchange::trimmed(*cell) ? " (" + seen + ")" : "") + ": etape refusee",
             100, 0);
      throw rt::ProgramStop{};
    }
    if (u.mark != exchange::DecimalMark::Point && u.mark != exchange::DecimalMark::Both &&
        exchange::thousands_look(*cell)) {
      const std::size_t c = static_cast<std::size_t>(column);
      if (u.comma_noted.size() <= c) u.comma_noted.resize(c + 1, false);
      if (!u.comma_noted[c]) {
        u.comma_noted[c] = true;
        listing(rs, {exchange::decimal_comma_message(
                        variable(), u.line, exchange::trimmed(path_of(rs, slot)), *cell, v)});
      }
    }
    out = real_value(v);
  }
}

// ---- SPAD text bases ------------------------------------------------------------------

// A value of the matrix up to its "," or ")": a signed decimal number. Returns false at the
// end of the file; text that is no number stops the run.
bool spad_number(RunState& rs, int slot, UnivState& u, double& v, bool& missing) {
  std::string text;
  for (;;) {
    unsigned char c = 0;
    if (next_base_byte(rs, slot, c) != 0) return false;
    if (c == ',' || c == ')') break;
    if (c > 32 && c != '"') text.push_back(static_cast<char>(c));
  }
  missing = text.empty();
  v = 0.0;
  if (missing) return true;
  if (!exchange::read_real(text, v)) {
    ARRMES(rs,
           "univ: ERREUR: conversion impossibble de: " + text + " (individu " +
               std::to_string(u.observations + 1) + ")",
           100, 1);
  }
  return true;
}

void read_spad(RunState& rs, int slot, UnivState& u, int& flag) {
  BaseSlot& s = rs.iface.bases.slot(slot);
  s.position = s.individuals;
  if (LIRSEP(rs, slot, '(') == 1) {
    flag = 1;
    return;
  }
  int number = 0;
  LIRENT(rs, slot, number);
  std::string name;
  LIRMOT(rs, slot, 1, name);
  u.spad_name = rt::cut_text(name, 4);
  LIRSEP(rs, slot, ')');
  // After the last individual the list's own ")" comes before any ",": it is left to be met
  // again, so that the next reading finds the end of the list.
  if (LIRSEP(rs, slot, ',') == 1) --s.position;
  s.individuals = s.position;
  s.position = s.matrix;
  const int nvar = rs.extdic.NVADIC[static_cast<std::size_t>(slot - 1)];
  u.spad_values.assign(static_cast<std::size_t>(std::max(nvar, 0)), Value8{});
  bool cut = LIRSEP(rs, slot, '(') != 0;
  for (int v = 0; v < nvar && !cut; ++v) {
    double x = 0.0;
    bool missing = false;
    if (!spad_number(rs, slot, u, x, missing)) {
      cut = true;
      break;
    }
    u.spad_values[static_cast<std::size_t>(v)] = missing ? missing_code('.') : real_value(x);
  }
  if (cut) {
    report_cut(rs, u.observations + 1, " (matrice SPAD incomplete)");
    s.individuals = s.matrix = 0;
    flag = 1;
    u.spad_cut = true;
    return;
  }
  s.matrix = s.position;
  ++u.observations;
  flag = 0;
}

void values_spad(RunState& rs, int slot, UnivState& u, int l, std::span<Value8> values) {
  const int base = rs.extdic.BASDIC[static_cast<std::size_t>(slot - 1)];
  const int n = std::min<int>(list_count(rs, l), static_cast<int>(values.size()));
  if (l == 4) {
    if (n > 0) values[0] = text_value(u.spad_name);
    return;
  }
  for (int k = 1; k <= n; ++k) {
    const int v = entry_of(rs, slot, l, k) - base;
    values[static_cast<std::size_t>(k - 1)] = v >= 0 && v < static_cast<int>(u.spad_values.size())
                                                  ? u.spad_values[static_cast<std::size_t>(v)]
                                                  : Value8{};
  }
}

}  // namespace

void UNIV(RunState& rs, int op, int& flag, std::span<Value8> values, int /*count*/, int list) {
  const int slot = rs.iface.debsas.DSNCOU;
  const Engine engine = engine_of(rs, slot);
  UnivState& u = state_of(rs);
  BASINT& b = rs.iface.bases;
  if (op != 2 && op != 3) {
    flag = 0;
    if ((engine == Engine::Sas603 || engine == Engine::Spad) && tracing(rs))
      listing(rs, {"appeljnput =", slot, " ouvert:", b.DSNOUV});
    // The base is opened again when another slot was read last, or when a dictionary
    // reader closed its file since.
    const int unit = engine == Engine::Sas603 ? BASINT::SAS_UNIT : BASINT::base_unit(slot);
    if (b.DSNOUV != slot || !rs.units.opened(unit)) {
      u = UnivState{};
      u.slot = slot;
      switch (engine) {
        case Engine::Sas603:
          open_603(rs, slot, u);
          break;
        case Engine::Transport:
          open_transport(rs, slot);
          break;
        case Engine::Spreadsheet:
          open_spreadsheet(rs, slot, u);
          break;
        case Engine::Spad: {
          listing(rs, {"**info: revouverture du fichier par UNIV."});
          if (const int status = open_base(rs, slot, b.slot(slot).FICEXT); status != 0) {
            listing(rs, {"i/o erreur dans univ : ", status});
            ARRMES(rs, " ", 1, 1);
          }
          break;
        }
      }
      b.DSNOUV = slot;
    } else if (u.slot != slot) {
      u = UnivState{};
      u.slot = slot;
    }
    switch (engine) {
      case Engine::Sas603:
        read_603(rs, u, flag);
        break;
      case Engine::Transport:
        read_transport(rs, slot, u, flag);
        break;
      case Engine::Spreadsheet:
        read_spreadsheet(rs, slot, u, flag);
        break;
      case Engine::Spad:
        if (u.spad_cut) {
          flag = 1;
        } else {
          read_spad(rs, slot, u, flag);
        }
        break;
    }
    return;
  }
  if (list < 1 || list > 10) return;
  if (op == 3) {
    switch (engine) {
      case Engine::Sas603:
        for (int c = 0; c < 8; ++c) listing(rs, {"ERREURRRRRRRRRRRRRRRR tab1!"});
        break;
      case Engine::Spad:
        listing(rs, {"SPAD VARY!"});
        break;
      default:
        listing(rs, {"vary pas supporté"});
        break;
    }
    return;
  }
  switch (engine) {
    case Engine::Sas603:
      values_603(rs, slot, u, list, values);
      break;
    case Engine::Transport:
      values_transport(rs, slot, u, list, values);
      break;
    case Engine::Spreadsheet:
      values_spreadsheet(rs, slot, u, list, values);
      break;
    case Engine::Spad:
      values_spad(rs, slot, u, list, values);
      break;
  }
}

void UNILEC(RunState& rs, int& iend) {
  std::span<Value8> none;
  UNIV(rs, 1, iend, none, 0, 0);
}

void UNIVAL(RunState& rs, int list, std::span<Value8> values) {
  if (!values.empty()) values[0] = Value8{};
  int flag = 0;
  UNIV(rs, 2, flag, values, 0, list);
}

void UNICOL(RunState& rs, int list, int /*k*/, Value8& slot) {
  int flag = 0;
  UNIV(rs, 3, flag, std::span<Value8>(&slot, 1), 0, list);
}
