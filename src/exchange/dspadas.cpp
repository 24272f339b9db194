// DSPADAS: the header and the variables of an SPAD tagged-text base named by DATA= or
// DATACAH=, and where its individuals and its data matrix begin. The file is read on the
// slot's own unit and closed.
#include <cstdio>
#include <string>

#include "exchange/exchange_state.h"
#include "exchange/interface_readers.h"
#include "runtime/units.h"
#include "runtime/text.h"
#include "state/interface_messages.h"

using namespace exchange;

namespace {

bool begins(const std::string& word, std::string_view head) {
  return word.compare(0, head.size(), head) == 0;
}

std::string right(long long n, int width) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%*lld", width, n);
  return buf;
}

}  // namespace

void DSPADAS(RunState& rs, int slot) {
  const int listing = rs.iface.parsas.listing;
  // The run's listing; the interface listing while no program has opened it.
  const int trace = rs.units.opened(rs.unites.IIMPR) ? rs.unites.IIMPR : listing;
  auto stop_with = [&](std::initializer_list<rt::OutItem> items) {
    rt::write_free(rs.units, trace, items);
    close_base(rs, slot);
    fatal_stop(rs, " ");
  };
  rt::write_free(rs.units, rt::CONSOLE_UNIT, {"dspadas debut a4spe=", rs.iface.ficsas.MODLEC});
  const std::string path = open_text_base(rs, slot);
  BaseSlot& s = rs.iface.bases.slot(slot);
  const int base = rs.extdic.BASDIC[static_cast<std::size_t>(slot - 1)];
  std::string word;

  LIRMOT(rs, slot, 1, word);
  if (!begins(word, "BASE")) stop_with({"BASE pas trouve mais ", word});
  LIRSEP(rs, slot, '(');
  // Sections before the header are skipped whole.
  for (;;) {
    LIRMOT(rs, slot, 2, word);
    if (begins(word, "ENTETE") && LIRSEP(rs, slot, '(') == 0) break;
    if (LIRSEP(rs, slot, '(') == 0) LIRSEP(rs, slot, ')');
  }
  int n = 0;
  for (;;) {
    LIRMOT(rs, slot, 3, word);
    if (word[0] == ')') break;
    if (word == "nombre_variables" + std::string(48, ' ')) {
      LIRENT(rs, slot, n);
    } else if (LIRSEP(rs, slot, ',') == 1) {
      break;
    }
  }
  // The base must fit in what is left of the step's dictionary.
  const int room = DICEXT::MAXDIC - base;
  if (n > room) {
    rt::write_free(rs.units, listing,
                   {"DSPADAS: la base annonce", n, " variables; le dictionnaire en admet", room});
    close_base(rs, slot);
    fatal_stop(rs, " base SPAD trop grande pour le dictionnaire");
  }
  // The variables, the individuals, then the matrix. Where "(" is expected and a ")" comes
  // first, the next word is read as the variables' section again.
  for (bool done = false; !done;) {
    LIRMOT(rs, slot, 4, word);
    if (!begins(word, "VARIABLES")) stop_with({"VARIABLES pas trouve mais ", word});
    if (LIRSEP(rs, slot, '(') == 1) continue;
    bool listed = true;
    for (int i = 1; i <= n; ++i) {
      if (LIRSEP(rs, slot, '(') == 1) {
        listed = false;
        break;
      }
      int number = 0;
      LIRENT(rs, slot, number);
      if (number != i) stop_with({"nu var attendu=", i, " trouve ", number});
      LIRMOT(rs, slot, 5, word);
      if (!begins(word, "continu") && !begins(word, "nominal")) stop_with({"type inconnu:", word});
      std::string name, label;
      LIRMOT(rs, slot, 6, name);
      LIRMOT(rs, slot, 7, label);
      label.resize(40);
      std::string entry = rt::cut_text(name, 4);
      for (char& ch : entry) {
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
      }
      entry.resize(8, ' ');
      const int e = base + i - 1;
      rs.dicext.NOMDIC[static_cast<std::size_t>(e)] = entry;
      rs.dicext.WHOLE[static_cast<std::size_t>(e)].clear();
      rs.dicext.TYPDIC[static_cast<std::size_t>(e)] = 'N';
      rs.dicext.LONDIC[static_cast<std::size_t>(e)] = 1;
      rs.dicext.POSDIC[static_cast<std::size_t>(e)] = 0;
      if (rs.iface.ficsas.dict) {
        rs.units.write_line(
            listing, right(i, 4) + " " + entry + " N" + std::string(5 + 8, ' ') + " " + label);
      }
      LIRSEP(rs, slot, ')');
    }
    if (!listed) continue;
    do LIRMOT(rs, slot, 8, word);
    while (!begins(word, "INDIVIDUS"));
    if (LIRSEP(rs, slot, '(') == 1) continue;
    s.individuals = s.position;
    rt::write_free(rs.units, trace, {"noms individeu a ", s.position});
    LIRSEP(rs, slot, ')');
    rt::write_free(rs.units, trace, {"individus fermes a ", s.position});
    do LIRMOT(rs, slot, 9, word);
    while (!begins(word, "MATRICE_RECTANGLE"));
    if (LIRSEP(rs, slot, '(') == 1) continue;
    s.matrix = s.position;
    rt::write_free(rs.units, trace, {"matrice rectangle a ipoint=", s.position});
    done = true;
  }
  rt::write_free(rs.units, trace, {"tete annonce " + right(n, 6) + " col."});
  rs.extdic.NVADIC[static_cast<std::size_t>(slot - 1)] = n;
  s.FICEXT = dictionary_path(path);
  rt::write_free(rs.units, trace,
                 {"dspadas on referme nbase=", BASINT::base_unit(slot), " et return"});
  close_base(rs, slot);
  if (rs.iface.ficsas.dict) rs.units.write_line(listing, "");
}
