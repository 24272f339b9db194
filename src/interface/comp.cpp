// COMP: the value of one keyword of a statement, stored in the parser's tables; a data set
// to read is opened through the reader of its engine.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <string>

#include "interface/interface.h"
#include "opener/monitor_text.h"
#include "runtime/format.h"

using monitor_text::fit;

namespace {

[[noreturn]] void value_error(RunState& rs, const std::string& message) {
  ECHERR(rs);
  fatal_stop(rs, message);
}

// The next character; the end of the stream inside a value is fatal.
char next(RunState& rs) {
  char c = ' ';
  CARSYS(rs, c, true);
  if (rs.iface.lexsas.end_of_input) value_error(rs, " fin inatendue du fichier sysin...");
  return c;
}

// Skips to the "=" that must follow a text or numeric keyword.
void to_equals(RunState& rs, char& c) {
  while (c != '=') {
    if (c != ' ') {
      const int code = static_cast<unsigned char>(c);
      rt::write_free(rs.units, rs.iface.parsas.listing,
                     {"caractere invalide: ", std::string(1, c), " ascii:", code});
      value_error(rs, " parametre non suivi de =");
    }
    c = next(rs);
  }
}

double read_number(RunState& rs, char& c) {
  bool negative = false, signed_ = false, point = false, any_digit = false;
  long long integer = 0, part = 0;
  int digits = 0;
  for (c = next(rs);; c = next(rs)) {
    if (c == ' ' && digits == 0 && !point) continue;
    if (c == ' ' || c == ';') break;
    if ((c == '-' || c == '+') && digits == 0 && !signed_ && !point) {
      signed_ = true;
      negative = c == '-';
      continue;
    }
    if (c >= '0' && c <= '9') {
      if (digits >= 9) value_error(rs, " nombre de plus de 9 chiffres refuse");
      part = 10 * part + (c - '0');
      ++digits;
      any_digit = true;
      continue;
    }
    if (c == '.' && !point) {
      point = true;
      integer = part;
      part = 0;
      digits = 0;
      continue;
    }
    value_error(rs, " on doit trouver une valeur numérique ...");
  }
  // "NF=;" gives no value: taken as 0, it would pass for one.
  if (!any_digit) value_error(rs, " valeur numerique absente apres le signe =");
  double value =
      point ? static_cast<double>(integer) + static_cast<double>(part) * std::pow(10.0, -digits)
            : static_cast<double>(part);
  return negative ? -value : value;
}

// A library holds many tables and an export replaces only its own member; a file of one
// table (portable, tab text) is replaced whole, so where the export steps write the outputs
// (-9 -A), an output to a file that the program text has already read or written would
// destroy that data: it is refused here, before any step runs.
void note_file_use(RunState& rs, int entry, bool output) {
  DEBSAS& d = rs.iface.debsas;
  std::string path = d.paths[static_cast<std::size_t>(entry)];
  path = path.substr(0, path.find_first_of(std::string_view(" \0", 2)));
  if (path.empty()) return;
  std::error_code ec;
  std::filesystem::path file = std::filesystem::absolute(rt::resolve_existing(path), ec);
  if (ec) return;
  file = std::filesystem::weakly_canonical(file, ec).lexically_normal();
  const std::string key = file.string();
  const bool used = std::find(d.files_used.begin(), d.files_used.end(), key) != d.files_used.end();
  const std::string engine = fit(d.engines[static_cast<std::size_t>(entry)], 8);
  if (output && used && rs.iface.ficsas.integrated &&
      (engine == "ZVSPSS  " || engine == "ZEVANXCL")) {
    rs.units.write_line(rs.iface.parsas.listing,
                        "NOTE: la sortie " + path +
                            " est un fichier d'une seule table deja lu ou ecrit par ce programme:"
                            " elle le remplacerait");
    value_error(rs, " sortie refusee: fichier deja lu ou ecrit");
  }
  if (!used) d.files_used.push_back(key);
}

}  // namespace

int COMP(RunState& rs, std::string_view key, char type, int j, int k) {
  InterfaceState& st = rs.iface;
  PARSAS& p = st.parsas;
  char c = p.delim;
  const bool in_table = j >= 1 && j <= PARSAS::PARAMS && k >= 1 && k <= PARSAS::SLOTS;
  if (type == 'A' && in_table) p.is_text[j - 1][k - 1] = true;
  if (fit(key, 8) != p.word) return 0;
  if (type == 'O') {
    if (in_table) p.options[j - 1][k - 1] = 1;
    return 1;
  }
  if (type == 'A' || type == 'N') {
    to_equals(rs, c);
    if (type == 'N') {
      const double v = read_number(rs, c);
      if (in_table) p.values[j - 1][k - 1] = v;
    } else {
      std::string text;
      for (c = next(rs); c == ' '; c = next(rs)) {
      }
      for (; c != ' ' && c != ';'; c = next(rs)) {
        if (text.size() == 8) value_error(rs, " valeur alphanumérique de plus de 8 car.");
        text += c;
      }
      if (in_table) p.texts[k - 1][j - 1] = fit(text, 8);
    }
    p.delim = c;
    return 1;
  }
  // A data set: libref.member.
  DEBSAS& d = st.debsas;
  const std::size_t slot = static_cast<std::size_t>(j - 1);
  std::string word;
  char delim = ' ';
  MOTSYS(rs, word, delim);
  if (st.lexsas.end_of_input) value_error(rs, " fin inatendue du fichier sysin...");
  if (word == std::string(8, ' ')) value_error(rs, " missing file name");
  if (delim == ' ' || delim == ';') {
    rt::write_free(rs.units, p.listing, {"ERREUR: comp.for en 380 data= sans fileref"});
    value_error(rs, " missing  fileref.");
  }
  if (delim != '.') value_error(rs, " erreur separateur fileref?table!");
  int entry = -1;
  for (int e = 0; e < d.librefs; ++e) {
    if (d.libref_names[static_cast<std::size_t>(e)] == word) {
      entry = e;
      break;
    }
  }
  if (entry < 0) value_error(rs, " libref sans libname");
  if (slot < d.first_parts.size()) d.first_parts[slot] = word;
  MOTSYS(rs, word, delim);
  if (st.lexsas.end_of_input) value_error(rs, " fin inatendue du fichier sysin...");
  if (slot < d.members.size()) d.members[slot] = word;
  p.delim = delim;
  const std::string& engine = d.engines[static_cast<std::size_t>(entry)];
  note_file_use(rs, entry, type == 'W');
  if (type == 'W') return 1;

  const InterfaceReader reader = engine_reader(engine);
  if (reader == nullptr) {
    rs.units.write_line(p.listing, " moteur inconnu=" + engine);
    fatal_stop(rs, " ");
  }
  if (j < 1 || j > BASINT::SLOTS) fatal_stop(rs, " emplacement de table invalide en lecture");
  st.bases.slot(j).engine = engine;
  rs.extdic.BASDIC[slot] = rs.extdic.NTODIC;
  rs.extdic.NVADIC[slot] = 0;
  reader(rs, j);
  rs.extdic.NTODIC += rs.extdic.NVADIC[slot];
  p.delim = delim;
  return 1;
}
