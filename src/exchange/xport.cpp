// Transport libraries: the member search and variable descriptors (DXPORT), the byte reader
// of 80-byte records (LIXPO), and the IBM hexadecimal floating point of their numbers.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cctype>
#include <cstring>
#include <string>

#include "exchange/exchange.h"
#include "exchange/exchange_state.h"
#include "runtime/units.h"
#include "runtime/text.h"

using namespace exchange;

// Byte 0 holds the sign in its top bit and a power of 16 biased by 64; up to seven more bytes hold
// the fraction. Numbers stored in fewer than 8 bytes are padded with zero bytes. For 41 10 00...,
// the exponent is 1 and the fraction 2^52, so ldexp(2^52, 4 - 56) gives 1.0.
double ibm_to_double(const unsigned char* bytes, int length) {
  if (length < 1) return 0.0;
  uint64_t fraction = 0;
  for (int k = 1; k < 8; ++k) fraction = (fraction << 8) | (k < length ? bytes[k] : 0);
  // A zero fraction gives 0.0 whatever byte 0 holds, so a caller to whom that byte matters has to
  // look at it before converting.
  if (fraction == 0) return 0.0;
  const int exponent = (bytes[0] & 0x7f) - 64;
  // 56 fraction bits, rounded once to double.
  double v = std::ldexp(static_cast<double>(fraction), 4 * exponent - 56);
  return (bytes[0] & 0x80) ? -v : v;
}

// Returns false for an infinity, a NaN or a magnitude of 16^63 or more, with out left as eight
// zero bytes. Values too small for the format also give zero bytes, but return true. For 1.0,
// frexp gives 0.5 and e2 = 1, so e16 = 1, the fraction is 2^52 and the bytes are 41 10 00...
bool double_to_ibm(double v, unsigned char out[8]) {
  std::memset(out, 0, 8);
  if (v == 0.0) return true;
  if (!std::isfinite(v)) return false;
  const bool negative = v < 0;
  int e2 = 0;
  const double fr = std::frexp(std::fabs(v), &e2);  // |v| = fr * 2^e2, fr in [0.5, 1)
  // |v| = f * 16^e16 with f in [1/16, 1).
  int e16 = e2 >= 0 ? (e2 + 3) / 4 : -((-e2) / 4);
  // 4 * e16 exceeds e2 by 0 to 3, so the scaling is by 2^53 to 2^56: the 53 significant bits of
  // the double become a whole number and the cast drops none.
  uint64_t fraction = static_cast<uint64_t>(std::ldexp(fr, 56 + e2 - 4 * e16));
  if (fraction >> 56) fraction >>= 4, ++e16;
  if (e16 + 64 > 127) return false;
  if (e16 + 64 < 0) return true;  // below the smallest value: zero
  out[0] = static_cast<unsigned char>((e16 + 64) | (negative ? 0x80 : 0));
  for (int k = 7; k >= 1; --k, fraction >>= 8) out[k] = static_cast<unsigned char>(fraction & 0xff);
  return true;
}

namespace exchange {

// Copies up to n bytes to buf and returns how many were delivered. pos counts the bytes already
// consumed, and record keeps the current 80-byte record between calls, so the two must stay
// paired: from pos 0, a request for 140 bytes loads two records and the next call resumes at
// record[60].
int xport_bytes(RunState& rs, int unit, long& pos, std::array<unsigned char, 80>& record, int n,
                unsigned char* buf, bool header_ends, XportFetch& how) {
  how = XportFetch::Delivered;
  int delivered = 0;
  for (int i = 0; i < n; ++i) {
    const long place = pos % 80;  // place - 1 of the next byte in its record
    if (place == 0) {
      if (!rs.units.opened(unit)) {
        how = XportFetch::NotOpen;
        return delivered;
      }
      for (int k = 0; k < 80; ++k) {
        // read_byte is given positions counted from 1, hence pos + 1 + k. A last record shorter
        // than 80 bytes counts as the end, and none of its bytes are delivered.
        if (read_byte(rs, unit, pos + 1 + k, record[static_cast<std::size_t>(k)]) != 0) {
          // The position stays at the end of the last whole record, so a further call
          // meets the end again.
          how = XportFetch::Ended;
          return delivered;
        }
      }
      // A header is looked for only at a record boundary. pos is not advanced, so a later call
      // without header_ends loads the same record again and delivers it.
      if (header_ends &&
          std::memcmp(record.data(), kHeaderRecord.data(), kHeaderRecord.size()) == 0) {
        how = XportFetch::Header;
        return delivered;
      }
    }
    ++pos;
    buf[i] = record[static_cast<std::size_t>(place)];
    ++delivered;
  }
  return delivered;
}

}  // namespace exchange

// n goes in as the bytes wanted and comes out as the bytes delivered. The end of the file gives no
// message, so callers must compare n with what they asked for; only a unit that is not open stops
// the run.
void LIXPO(RunState& rs, int& n, unsigned char* buf) {
  if (n <= 0) return;
  const int unit = rs.extuni.EXTCOU;
  if (unit < 11 || unit > 14) {
    n = 0;
    return;
  }
  const int u = unit - 11;
  XportFetch how = XportFetch::Delivered;
  n = xport_bytes(rs, unit, rs.extuni.POSOCT[u], state(rs).xpt_record[u], n, buf, false, how);
  if (how == XportFetch::NotOpen) {
    listing(rs, {"LIXPO: pas ouvert ?????"});
    stop(rs);
  }
}

namespace {

std::string text_of(const unsigned char* p, int n) {
  return std::string(reinterpret_cast<const char*>(p), n);
}

}  // namespace

namespace exchange {

bool xport_version8(const unsigned char* first_record) {
  return text_of(first_record, 20) == kHeaderRecord && text_of(first_record + 20, 7) == "LIBV8  ";
}

// Member names equal case aside, in every script (Города and ГОРОДА).
bool same_name(std::string_view a, std::string_view b) {
  return rt::same_letters(trimmed(a), trimmed(b));
}

// Joins columns 1-6 and 21-26, enough to tell the header records apart: "HEADER
// RECORD*******NAMESTR" gives "HEADERNAMEST". Shorter words keep their blanks, as in "HEADEROBS
// ".
std::string xport_key(const unsigned char* record) {
  return text_of(record, 6) + text_of(record + 20, 6);
}

// Decodes one variable descriptor; d must hold at least 88 bytes. The offset is big-endian and
// counted from 0: bytes 1 and 4 give 260.
XportVariable xport_variable(const unsigned char* d) {
  XportVariable v;
  v.name = text_of(d + 8, 8);
  v.label = text_of(d + 16, 40);
  v.format = text_of(d + 56, 8);
  // Puts a dot after the format name, at the first blank that follows a character: "DATE    "
  // becomes "DATE.   ". A blank format or one filling all eight characters is unchanged.
  for (int i = 1; i < 8; ++i) {
    if (v.format[i] == ' ' && v.format[i - 1] != ' ') {
      v.format[i] = '.';
      break;
    }
  }
  const unsigned char type = d[1];
  v.letter = type == 1 ? 'N' : type == 2 ? 'A' : static_cast<char>(type);
  v.length = d[5];
  v.offset = d[86] * 256 + d[87];
  return v;
}

std::string xport_variable_line(int k, const XportVariable& v) {
  char line[200];
  std::snprintf(line, sizeof line, "%4d %-8s %c %3d %-8s %s", k, v.name.c_str(), v.letter, v.length,
                v.format.c_str(), v.label.c_str());
  return line;
}

}  // namespace exchange

// Finds the member, loads its descriptors into the dictionary from BASDIC[n - 1], which must be
// set beforehand, and leaves the position at the first observation. NTODIC is not advanced here.
// ierr is only set on failure, to 1, so the caller must clear it first; on success table holds the
// name asked for, or the member found for "*" or _FIRST_.
void DXPORT(RunState& rs, int n, int& ierr, int& nvar, std::string& table) {
  if (n < 1 || n > 4) {
    listing(rs, {"dxport.for: ERREUR NUMFI=", n});
    stop(rs);
  }
  const int unit = 10 + n;
  const int u = n - 1;
  EXTUNI& ext = rs.extuni;
  if (ext.dictionary_read[u] > 0) {
    listing(rs, {"call cpte=", ext.dictionary_read[0], ext.dictionary_read[1],
                 ext.dictionary_read[2], ext.dictionary_read[3]});
    listing(rs, {"DXPORT: ERREUR: double appel "});
    listing(rs, {"EXECUTION ABANDONNEE"});
    stop(rs);
  }
  // Set before anything is read, so an attempt that fails also uses up the unit's single call.
  ext.dictionary_read[u] = 1;
  if (!rs.units.opened(unit)) {
    listing(rs, {"unite non oiuverte"});
    stop(rs);
  }
  const std::string file = rs.units.name(unit);
  bool reopened = reopen_by_bytes(rs, unit);
  // LIXPO takes its unit and position from these two fields, so both must be set before the first
  // read. Position 0 also forces a fresh record to be loaded.
  ext.POSOCT[u] = 0;
  ext.EXTCOU = unit;
  listing(rs, {""});
  listing(rs, {" Lecture librairie Xport SAS pour $F" + two_digits(unit)});
  if (!reopened || !rs.units.opened(unit)) {
    listing(rs, {"DXPORT.FOR: ERREUR: base sas non ouverte:", unit});
    stop(rs);
  }
  // Padding to eight characters lets a bare "*" match the blank-filled comparison below.
  if (table.size() < 8) table.resize(8, ' ');

  unsigned char rec[140];
  int members = 0;
  std::string last_member;
  bool first_record = true;
  auto read80 = [&](unsigned char* into) {
    int got = 80;
    LIXPO(rs, got, into);
    return got;
  };
  for (;;) {
    int got = read80(rec);
    if (got < 80) {
      listing(rs, {"DXPORT: lu seulement ll=", got});
      if (table[0] == '*') table = "_FIRST_ ";
      listing(rs, {""});
      listing(rs, {" Table ", table, " non trouvee. pour $F" + two_digits(unit)});
      if (members > 0) {
        listing(rs, {"le fichier contenait:", members, " table(s)."});
        listing(rs, {"la derniere table etait: ", last_member});
      }
      ierr = 1;
      return;
    }
    if (first_record) {
      first_record = false;
      if (xport_version8(rec)) {
        listing(rs, {"DXPORT: ", file, " est une librairie xport de version 8, non lue ici"});
        ierr = 1;
        return;
      }
    }
    // Every record is examined in turn, so the observations of members passed over are read
    // through as well.
    if (xport_key(rec) != "HEADERDSCRPT") continue;
    // The record after this header carries the member name in columns 9-16.
    if (read80(rec) < 80) {
      listing(rs, {"erreur en lisant base xport"});
      ierr = 1;
      return;
    }
    std::string member = text_of(rec + 8, 8);
    last_member = member;
    ++members;
    // "*" becomes _FIRST_, which then takes the name of the member just found, so the name test
    // below succeeds at once.
    if (table.compare(0, 8, "*       ") == 0) table = "_FIRST_ ";
    if (table.compare(0, 8, "_FIRST_ ") == 0) {
      listing(rs, {""});
      listing(rs, {"table _FIRST_ demandee, trouvee: ", member});
      table = member;
    }
    // Leaving the loop here keeps the member's descriptor record in rec, and the listing lines
    // that follow print from it.
    if (same_name(table.substr(0, 8), member)) break;
    console(rs, {"Table xport ignoree:", member});
  }
  listing(rs, {""});
  listing(rs, {" table xport lue: ", text_of(rec, 8)});
  listing(rs, {" fileref, etape : ", text_of(rec + 8, 16)});
  listing(rs, {" version,systeme: ", text_of(rec + 24, 16)});
  listing(rs, {" date, heure    : ", text_of(rec + 64, 16)});
  for (;;) {
    if (read80(rec) < 80) {
      listing(rs, {"erreur en lisant base xport"});
      ierr = 1;
      return;
    }
    if (xport_key(rec) == "HEADERNAMEST") break;
  }
  int count = 0;
  if (!read_integer(text_of(rec + 52, 6), count) || count < 0) {
    listing(rs, {"DXPORT: nombre de variables illisible: \"", text_of(rec + 52, 6), "\""});
    ierr = 1;
    return;
  }
  char shown[16];
  std::snprintf(shown, sizeof shown, "%5d", count);
  listing(rs, {" Nombre de var. : " + std::string(shown)});
  listing(rs, {""});
  // Checked before any entry is written: with BASDIC equal to NTODIC, as COMP sets it, the last
  // index stays below MAXDIC.
  if (count + rs.extdic.NTODIC > DICEXT::MAXDIC) {
    listing(rs, {"deja chargees:", rs.extdic.NTODIC, " ici=", count});
    listing(rs, {"DXPORT.FOR: ERREUR nb var limite a ", DICEXT::MAXDIC});
    stop(rs);
  }
  const int base = rs.extdic.BASDIC[u];
  long observation = 0;
  std::vector<std::pair<int, int>> extents;  // offset, length per variable
  for (int k = 1; k <= count; ++k) {
    int got = 140;
    LIXPO(rs, got, rec);
    if (got < 140) {
      console(rs, {"erreur en cours lecture variable"});
      ierr = 1;
      return;
    }
    const XportVariable v = xport_variable(rec);
    const char letter = v.letter;
    const int length = v.length;
    const int offset = v.offset;
    const std::string& name = v.name;
    // The observation length is the sum of the variable lengths; the extents are kept because it
    // is known only after the last descriptor.
    observation += length;
    extents.emplace_back(offset, length);
    if (ext.VERBEU[u]) rs.units.write_line(rs.unites.IIMPR, xport_variable_line(k, v));
    const int e = base + k - 1;
    rs.dicext.NOMDIC[e] = name;
    rs.dicext.WHOLE[e].clear();
    rs.dicext.TYPDIC[e] = letter;
    // A negative length marks a character variable in the dictionary, and positions there count
    // from 1.
    rs.dicext.LONDIC[e] = static_cast<int16_t>(letter == 'A' ? -length : length);
    rs.dicext.POSDIC[e] = static_cast<int16_t>(offset + 1);
  }
  rs.extdic.NVADIC[u] = count;
  nvar = count;
  // Descriptors are packed without regard to records, and the last record is filled out. Three
  // take 420 bytes, 20 into the sixth record, so 60 are skipped; four take exactly seven records.
  // Without this, the OBS header would be read out of step.
  if ((140 * count) % 80 != 0) {
    int rest = 80 - (140 * count) % 80;
    LIXPO(rs, rest, rec);
  }
  // From here on a failure leaves nvar and the dictionary entries filled in, so ierr must be
  // tested before they are used.
  if (read80(rec) < 80 || xport_key(rec) != "HEADEROBS   ") {
    listing(rs, {" table sas pas reconnue comme xport ???"});
    ierr = 1;
    return;
  }
  // A descriptor whose value passes the end of the observation would be read elsewhere.
  for (std::size_t k = 0; k < extents.size(); ++k) {
    // Offset 8 with length 8 in a 12-byte observation is refused, since 16 exceeds 12; so is a
    // zero length.
    if (extents[k].second == 0 || extents[k].first + extents[k].second > observation) {
      listing(rs, {"DXPORT: la variable " + trimmed(rs.dicext.NOMDIC[base + k]) +
                   " sort de l'observation: position " + std::to_string(extents[k].first + 1) +
                   " longueur " + std::to_string(extents[k].second) + " observation " +
                   std::to_string(observation)});
      ierr = 1;
      return;
    }
  }
  ext.LONOBS[u] = observation;
  listing(rs, {""});
}
