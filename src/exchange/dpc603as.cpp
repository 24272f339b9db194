// DPC603AS: the header and the variable descriptors of a SAS 6.03 data set (the member's
// .SSD file in the libref's directory), read through LIRSAS on unit 99 and closed.
#include <cstdio>
#include <string>

#include "exchange/exchange_state.h"
#include "exchange/interface_readers.h"
#include "runtime/units.h"
#include "state/interface_messages.h"

using namespace exchange;

namespace {

// Turns the binary header and the descriptors behind it into dictionary entries for one slot.
// Control runs straight down DPC603AS: build the member's file name, open it, read the header,
// then take one descriptor per variable; a short read or an impossible length stops the run.
// Entries are laid from the slot's BASDIC base, and the variable count is stored only after the
// last descriptor has passed.
constexpr int kHeader = 216, kDescriptor = 106, kMaxVariables = 80;

// Low byte first, whatever the host's order: bytes 2C 01 give 44 + 256 = 300. The result is never
// negative.
int le16(const unsigned char* p) { return p[0] | (p[1] << 8); }

}  // namespace

void DPC603AS(RunState& rs, int slot) {
  const int listing = rs.iface.parsas.listing;
  bool found = false;
  const std::string path = libname_path(rs, slot, found);
  if (!found) {
    ECHERR(rs);
    fatal_stop(rs, "  pas trouvé parmi les libname.. " + path);
  }
  std::size_t length = path.size();
  while (length > 0 && (path[length - 1] == ' ' || path[length - 1] == '\0')) --length;
  if (length == 0) fatal_stop(rs, " chemin vide!");
  const std::string& member = rs.iface.debsas.members[static_cast<std::size_t>(slot - 1)];
  // An absent character gives npos, the largest value, so min falls back on the size or on 8.
  // "VENTES  " gives 6.
  const std::size_t member_length = std::min<std::size_t>(
      std::min(member.find(' '), member.find('\0')), std::min<std::size_t>(member.size(), 8));
  // The directory and the member joined by the run's directory separator ($SEP=).
  const std::string file =
      path.substr(0, length) + rs.unites.CSEPAR + member.substr(0, member_length) + ".SSD";
  // LIRSAS is handed exactly 64 bytes; a longer name would lose its end in the resize below.
  if (file.size() > 64) fatal_stop(rs, " nom de base sas de plus de 64 caracteres: " + file);
  std::string name = file;
  name.resize(64, ' ');
  // n carries the request in and the byte count out: 0 with the name opens, a size reads, -1
  // closes. It must be set again before each call.
  int n = 0;
  LIRSAS(rs, n, reinterpret_cast<unsigned char*>(name.data()), 64);

  unsigned char header[kHeader];
  n = kHeader;
  LIRSAS(rs, n, header, 0);
  if (n < kHeader) {
    n = -1;
    LIRSAS(rs, n, nullptr, 0);
    fatal_stop(rs, " fichier vide/incomplet");
  }
  const int count = le16(header + 122);
  const int record_length = le16(header + 124);
  if (count > kMaxVariables) too_many_variables(rs, "DPC603AS", count);
  const int base = rs.extdic.BASDIC[static_cast<std::size_t>(slot - 1)];
  int values = 4;  // the record prefix
  for (int i = 1; i <= count; ++i) {
    unsigned char d[kDescriptor];
    n = kDescriptor;
    LIRSAS(rs, n, d, 0);
    if (n < kDescriptor) {
      n = -1;
      LIRSAS(rs, n, nullptr, 0);
      ARRMES(rs, " fichier incomplet ou vide", 26, 0);
      fatal_stop(rs, " fin de fichier en lisant dictionnaire");
    }
    const std::string vname(reinterpret_cast<const char*>(d + 8), 8);
    const char letter = d[0] == 1 ? 'N' : 'A';
    const int vlength = d[4];
    // A damaged descriptor would have the record reader take bytes outside the record or
    // outside its 8-byte value.
    values += vlength;
    // values already counts this variable, so it is where its bytes end, prefix included. In a
    // record of 15, lengths 8 and 3 end at 12 and 15 and pass; one more variable would stop the
    // run.
    if (vlength == 0 || (letter == 'N' && vlength > 8) || values > record_length) {
      n = -1;
      LIRSAS(rs, n, nullptr, 0);
      rt::write_free(rs.units, listing,
                     {"DPC603AS: variable " + trimmed(vname) + " longueur", vlength,
                      " fin de valeur", values, " enregistrement", record_length});
      fatal_stop(rs, " descripteur de variable endommage dans la base sas");
    }
    const int e = base + i - 1;
    rs.dicext.NOMDIC[static_cast<std::size_t>(e)] = vname;
    rs.dicext.WHOLE[static_cast<std::size_t>(e)].clear();
    rs.dicext.TYPDIC[static_cast<std::size_t>(e)] = letter;
    rs.dicext.LONDIC[static_cast<std::size_t>(e)] = static_cast<int16_t>(vlength);
    // Positions count from 1, after the 4-byte prefix: lengths 8 and 3 start at 5 and 13.
    rs.dicext.POSDIC[static_cast<std::size_t>(e)] = static_cast<int16_t>(values - vlength + 1);
    if (rs.iface.ficsas.dict) {
      char number[16];
      std::snprintf(number, sizeof number, "%5d", i);
      rs.units.write_line(listing, " " + std::string(number) + " " + vname + " " + letter);
    }
  }
  if (rs.iface.lexsas.echo) {
    char number[16];
    std::snprintf(number, sizeof number, "%5d", count);
    ARRMES(rs, "PCV603," + std::string(number) + " variable(s) in file:  " + name, 80, 0);
    if (count <= 0) {
      rs.units.write_line(listing, "peut-etre base mal lue ou erreur d'\"engine\"");
      rs.units.write_line(listing, "");
    }
  }
  rs.extdic.NVADIC[static_cast<std::size_t>(slot - 1)] = count;
  rs.iface.bases.slot(slot).FICEXT = name;
  n = -1;
  LIRSAS(rs, n, nullptr, 0);
  rs.iface.bases.DSNOUV = 0;
}
