// The sysin stream: the statistics-system program and its includes read as one stream of
// characters, comments dropped, each line echoed with its number on the interface listing.
#include <string>

#include "interface/interface.h"
#include "opener/monitor_text.h"

using monitor_text::fit;
using monitor_text::right_aligned;
using monitor_text::trim_right;

namespace {

constexpr int MAIN_UNIT = 71;
constexpr int MAX_DEPTH = 10;

int unit_at_depth(const FICSAS& f) { return f.depth <= 1 && f.console_sysin ? 0 : 70 + f.depth; }

}  // namespace

// OPENFI: the stack of the sysin file and its includes.
void OPENFI(RunState& rs, std::string& name, char mode) {
  FICSAS& f = rs.iface.ficsas;
  if (mode == 'O') {
    f.depth = 0;
    f.console_sysin = false;
    mode = 'I';
  }
  if (mode == 'I') {
    if (f.depth >= MAX_DEPTH) fatal_stop(rs, "trop de include imbriques");
    ++f.depth;
    f.sysin_unit = 70 + f.depth;
    const std::string file(trim_right(name));
    rt::OpenSpec spec{file, rt::Status::Old, rt::Action::Read, rt::Form::Formatted, 0};
    if (file.empty() || rs.units.open(f.sysin_unit, spec) != 0) {
      fatal_stop(rs, "openfi: Erreur ouverture fichier");
    }
    const std::string opened = rs.units.name(f.sysin_unit);
    if (opened.empty()) fatal_stop(rs, "openfi: Erreur ouverture fichier");
    name = monitor_text::at_least(opened, 80);
    return;
  }
  if (mode == 'B') {
    if (f.sysin_unit != 0) rs.units.close(f.sysin_unit);
    --f.depth;
    f.sysin_unit = unit_at_depth(f);
    return;
  }
  fatal_stop(rs, " appel invalide inc ????");
}

// CARSYS: the next character of the stream.
void CARSYS(RunState& rs, char& ch, bool upcase) {
  FICSAS& f = rs.iface.ficsas;
  LEXSAS& lx = rs.iface.lexsas;
  // Once the main file is exhausted every request reports its end: reading on would start
  // the rewound file again.
  if (lx.end_of_input) return;
  bool in_comment = false;
  bool slash_pending = false;
  bool star = true;  // the "*" of an opening "/*" also counts for its end
  for (;;) {
    if (lx.pushed) {
      lx.pushed = false;
      ch = lx.pushed_char;
      lx.typed = lx.pushed_typed;
      return;
    }
    if (lx.column >= 80) {
      for (;;) {
        ++lx.lines;
        if (lx.echo) lx.pending_echo += right_aligned(lx.lines, 5) + "?";
        std::string record;
        const int unit = f.sysin_unit == 0 ? rt::KEYBOARD_UNIT : f.sysin_unit;
        const int st = rs.units.read_line(unit, record);
        if (st > 0) {
          fatal_stop(rs, " erreur de lecture du fichier sysin: " + rt::iostat_text(st));
        }
        if (st != 0) {
          if (f.depth > 1) {
            std::string none;
            OPENFI(rs, none, 'B');
            continue;
          }
          if (lx.echo) {
            rs.units.write_line(rs.iface.parsas.listing, lx.pending_echo);
            lx.pending_echo.clear();
          }
          if (f.sysin_unit != 0) rs.units.rewind(f.sysin_unit);
          lx.end_of_input = true;
          return;
        }
        lx.line = fit(record, 80);
        if (lx.echo) {
          rs.units.write_line(rs.iface.parsas.listing,
                              lx.pending_echo + " " + std::string(trim_right(lx.line)));
          lx.pending_echo.clear();
        }
        if (monitor_text::past_column(record, 80)) {
          // The statements past column 80 would be lost without a word.
          lx.column = 80;
          ECHERR(rs);
          fatal_stop(rs, " ligne " + std::to_string(lx.lines) +
                             " de plus de 80 colonnes: texte perdu apres la colonne 80");
        }
        lx.column = 0;
        break;
      }
    }
    ++lx.column;
    char c = lx.line[static_cast<std::size_t>(lx.column - 1)];
    if (in_comment) {
      if (star && c == '/') {
        in_comment = false;
      } else {
        star = c == '*';
      }
      continue;
    }
    const char typed = c;
    if (upcase && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (slash_pending) {
      slash_pending = false;
      if (c == '*') {
        in_comment = true;
        continue;
      }
      lx.pushed = true;
      lx.pushed_char = c;
      lx.pushed_typed = typed;
      ch = '/';
      lx.typed = '/';
      return;
    }
    if (c == '/') {
      slash_pending = true;
      continue;
    }
    ch = c;
    lx.typed = typed;
    return;
  }
}

// MOTSYS: the next keyword and the character that ended it.
void MOTSYS(RunState& rs, std::string& word, char& delim) {
  LEXSAS& lx = rs.iface.lexsas;
  word.assign(8, ' ');
  char c = ' ';
  do {
    CARSYS(rs, c, true);
    if (lx.end_of_input) {
      delim = ';';
      return;
    }
  } while (c == ' ');
  if (c == ';') {
    delim = ';';
    return;
  }
  if (c == '*') {
    word[0] = '*';
    delim = '*';
    return;
  }
  word[0] = c;
  for (int n = 1;; ++n) {
    CARSYS(rs, c, true);
    if (lx.end_of_input) fatal_stop(rs, " fin2 inatendue du fichier sysin...");
    if (c == ' ' || c == ';' || c == '=' || c == '.') {
      delim = c;
      return;
    }
    if (n >= 8) {
      ECHERR(rs);
      fatal_stop(rs, " mot de plus de 8 caractères ...");
    }
    word[static_cast<std::size_t>(n)] = c;
  }
}

// MOTEGA: compares two keywords, recording k for the caller.
bool MOTEGA(RunState& rs, std::string_view a, std::string_view b, int k) {
  rs.iface.parsas.number = k;
  return fit(a, 8) == fit(b, 8);
}
