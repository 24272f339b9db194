// DXPORTAS: the dictionary of a transport-library member named by DATA= or DATACAH=, read on
// the slot's own unit and left positioned on the first observation for the record reader.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "exchange/exchange_state.h"
#include "exchange/interface_readers.h"
#include "runtime/units.h"
#include "state/interface_messages.h"

using namespace exchange;

namespace {

// Finds one member in a transport file by reading forward only, and loads its variables into the
// slot's dictionary entries. DXPORTAS goes from the library's first record to the member header,
// the variable count, the descriptors, their padding and the observation header, so each read
// depends on the one before having taken its exact size. The slot then keeps the observation
// length and the record count for later reading. The helpers in the exchange namespace also serve
// the other dictionary readers.
constexpr int kMaxVariables = 80;

void line(RunState& rs, std::initializer_list<rt::OutItem> items) {
  rt::write_free(rs.units, rs.iface.parsas.listing, items);
}

[[noreturn]] void read_error(RunState& rs) {
  line(rs, {"erreur en lisant base xport"});
  fatal_stop(rs, " ");
}

std::string text_of(const unsigned char* p, int n) {
  return std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n));
}

}  // namespace

namespace exchange {

// The first exact match wins, and the scan is bounded by both the declared count and the names
// held. When nothing matches, found is false and the libref itself comes back, so that callers can
// name it in their message; it must not then be used as a path.
std::string libname_path(RunState& rs, int slot, bool& found) {
  const DEBSAS& d = rs.iface.debsas;
  const std::string& libref = d.first_parts[static_cast<std::size_t>(slot - 1)];
  for (int e = 0; e < d.librefs && e < static_cast<int>(d.libref_names.size()); ++e) {
    if (d.libref_names[static_cast<std::size_t>(e)] == libref) {
      found = true;
      return d.paths[static_cast<std::size_t>(e)];
    }
  }
  found = false;
  return libref;
}

// Does not return, and callers rely on that to keep their descriptor loops within the limit. The
// limit printed is this file's constant; DPC603AS tests against its own, so the two must change
// together.
void too_many_variables(RunState& rs, const char* reader, int count) {
  line(rs, {std::string(reader) + ": Le tableau SAS analysé contient", count, " variables"});
  line(rs, {" La limite est de ", kMaxVariables, " variables"});
  line(rs, {" ARRET DE LA PROCEDURE"});
  fatal_stop(rs, "Erreur 2401");
}

// Exactly 64 characters: a shorter path is padded with blanks, a longer one loses its end.
std::string dictionary_path(std::string_view path) {
  std::string p(path);
  p.resize(64, ' ');
  return p;
}

}  // namespace exchange

void DXPORTAS(RunState& rs, int slot) {
  BASINT& bases = rs.iface.bases;
  BaseSlot& s = bases.slot(slot);
  const int listing = rs.iface.parsas.listing;
  bool found = false;
  const std::string path = libname_path(rs, slot, found);
  if (!found) {
    ECHERR(rs);
    fatal_stop(rs, " " + path + "pas trouve parmi les libname...");
  }
  // Only trailing blanks and NULs go, so a directory name with a blank inside survives, whereas
  // open_text_base cuts at the first one.
  std::size_t length = path.size();
  while (length > 0 && (path[length - 1] == ' ' || path[length - 1] == '\0')) --length;
  if (length == 0) {
    rs.units.write_line(listing, "=" + path + "=");
    fatal_stop(rs, " chemin vide!");
  }
  const int unit = BASINT::base_unit(slot);
  // A unit still open from an earlier read of this slot is closed first, so that reading starts at
  // the first record. DSNOUV names the slot only once the open has succeeded.
  if (rs.units.opened(unit)) close_base(rs, slot);
  bases.DSNOUV = -1;
  const std::string file = path.substr(0, length);
  if (!rt::file_exists(file)) {
    rs.units.write_line(listing, "");
    rs.units.write_line(listing, "Essai de lecture d'une base SAS XPORT");
    rs.units.write_line(listing, file);
    fatal_stop(rs, "la base demandee en lecture n'existe pas");
  }
  if (const int status = open_base(rs, slot, file); status != 0) {
    rs.units.write_line(listing, "Essai de lecture d'une base SAS XPORT");
    rs.units.write_line(listing, file);
    fatal_stop(rs,
               "la base demandee en lecture ne peut pas etre ouverte: " + rt::iostat_text(status));
  }
  bases.DSNOUV = slot;

  auto read = [&](unsigned char* into, int want) {
    int got = want;
    LIXPAS(rs, slot, got, into, 0);
    return got;
  };
  // Member search: "_FIRST_" takes the first member; the others are passed over silently.
  std::string wanted = rs.iface.debsas.members[static_cast<std::size_t>(slot - 1)];
  wanted.resize(8, ' ');
  unsigned char rec[140];
  int members = 0;
  std::string last_member = "........";
  // Everything moves in 80-byte records, and those without the member key are skipped unread. The
  // record after the key holds the member's name at byte 8.
  for (bool first = true;; first = false) {
    const int got = read(rec, 80);
    if (first && got == 80 && xport_version8(rec)) {
      line(rs, {"DXPORTAS: " + file + " est une librairie xport de version 8, non lue ici"});
      fatal_stop(rs, " ");
    }
    if (got < 80) {
      line(rs, {"Table ", wanted, " non trouvee."});
      if (members > 0) {
        line(rs, {"le fichier contenait:", members, " table(s)."});
        line(rs, {"la derniere table etait: ", last_member});
      }
      fatal_stop(rs, " ");
    }
    if (xport_key(rec) != "HEADERDSCRPT") continue;
    if (read(rec, 80) < 80) read_error(rs);
    last_member = text_of(rec + 8, 8);
    ++members;
    // From here the first member's own name is sought, so the test below ends the search at once.
    if (wanted == "_FIRST_ ") wanted = last_member;
    if (same_name(wanted, last_member)) break;
  }
  // rec still holds the record that named the member; the search stopped without reading further.
  line(rs, {" table xport lue:"});
  line(rs, {" createur         " + text_of(rec, 8)});
  line(rs, {" fileref, etape : " + text_of(rec + 8, 16)});
  line(rs, {" version,systeme: " + text_of(rec + 24, 16)});
  line(rs, {" date, heure   : " + text_of(rec + 64, 16)});
  do {
    if (read(rec, 80) < 80) read_error(rs);
  } while (xport_key(rec) != "HEADERNAMEST");
  int count = 0;
  if (!read_integer(text_of(rec + 52, 6), count) || count < 0) {
    line(rs, {"DXPORTAS: nombre de variables illisible: \"" + text_of(rec + 52, 6) + "\""});
    fatal_stop(rs, " table sas pas reconnue comme xport ???");
  }
  char shown[32];
  std::snprintf(shown, sizeof shown, "%6d", count);
  line(rs, {" la table SAS contient " + std::string(shown) + " variables"});
  // Tested before any descriptor is stored, since each one takes a dictionary entry.
  if (count > kMaxVariables) too_many_variables(rs, "DXPORTAS", count);

  rs.units.write_line(listing, "");
  const int base = rs.extdic.BASDIC[static_cast<std::size_t>(slot - 1)];
  long observation = 0;
  std::vector<XportVariable> variables;
  for (int k = 1; k <= count; ++k) {
    if (read(rec, 140) < 140) read_error(rs);
    const XportVariable v = xport_variable(rec);
    observation += v.length;
    if (rs.iface.ficsas.dict) rs.units.write_line(listing, xport_variable_line(k, v));
    const int e = base + k - 1;
    rs.dicext.NOMDIC[static_cast<std::size_t>(e)] = v.name;
    rs.dicext.WHOLE[static_cast<std::size_t>(e)].clear();
    rs.dicext.TYPDIC[static_cast<std::size_t>(e)] = v.letter;
    rs.dicext.LONDIC[static_cast<std::size_t>(e)] = static_cast<int16_t>(v.length);
    rs.dicext.POSDIC[static_cast<std::size_t>(e)] = static_cast<int16_t>(v.offset + 1);
    variables.push_back(v);
  }
  rs.extdic.NVADIC[static_cast<std::size_t>(slot - 1)] = count;
  // Descriptors of 140 bytes run on without regard to records, and the last record is filled up.
  // Three take 420 bytes, 20 into a record, so 60 are passed over; four take 560 and need none. A
  // short read here shows up in the next one.
  if ((140 * count) % 80 != 0) {
    const int rest = 80 - (140 * count) % 80;
    read(rec, rest);
  }
  if (read(rec, 80) < 80 || xport_key(rec) != "HEADEROBS   ") {
    line(rs, {" table sas pas reconnue comme xport ???"});
    fatal_stop(rs, " ");
  }
  // A damaged descriptor would have the record reader take bytes outside the observation.
  for (std::size_t k = 0; k < variables.size(); ++k) {
    const XportVariable& v = variables[k];
    const bool numeric_too_long = v.letter == 'N' && v.length > 8;
    if (v.length == 0 || numeric_too_long || v.offset + v.length > observation) {
      line(rs, {"DXPORTAS: la variable " + trimmed(v.name) + " sort de l'observation: position " +
                std::to_string(v.offset + 1) + " longueur " + std::to_string(v.length) +
                " observation " + std::to_string(observation)});
      fatal_stop(rs, " descripteur de variable endommage dans la base xport");
    }
  }
  s.LONOBS = observation;
  // The padding has been consumed, so the headers end on a record boundary and the division drops
  // no partial record.
  s.records = s.position / 80;
  s.FICEXT = dictionary_path(path);
}
