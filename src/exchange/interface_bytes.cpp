// The byte readers of the interface's bases: the slots' files on units 91 and 92, transport
// records (LIXPAS), SAS 6.03 data sets on unit 99 (LIRSAS), and the scanners of SPAD text
// bases (LIRMOT, LIRENT, LIRSEP).
#include <climits>
#include <cstring>
#include <string>

#include "exchange/exchange_state.h"
#include "exchange/interface_readers.h"
#include "runtime/units.h"
#include "state/interface_messages.h"

using namespace exchange;

namespace {

BaseSlot& slot_of(RunState& rs, int slot) { return rs.iface.bases.slot(slot); }

// Drops NULs as well as blanks, since LIRSAS passes a raw 64-byte field; an all-blank name becomes
// empty, which LIRSAS tests for.
std::string host_name(std::string_view path) {
  std::size_t end = path.size();
  while (end > 0 && (path[end - 1] == ' ' || path[end - 1] == '\0')) --end;
  return std::string(path.substr(0, end));
}

int open_by_bytes(RunState& rs, int unit, const std::string& file) {
  rt::OpenSpec spec;
  spec.file = file;
  spec.status = rt::Status::Old;
  spec.action = rt::Action::Read;
  spec.form = rt::Form::Direct;
  spec.recl = 1;
  // Bytes buffered for this unit come from the file it held before, so they are forgotten ahead of
  // the open.
  if (ByteFile* f = byte_buffer(rs, unit)) f->forget();
  return rs.units.open(unit, spec);
}

// A read failure of a scanner: the position, then the stop.
[[noreturn]] void scanner_failure(RunState& rs, int slot, int unit) {
  rt::write_free(rs.units, unit, {"erreur en ipoint=", slot_of(rs, slot).position});
  ARRMES(rs, " ", 1, 1);
  throw rt::ProcessStop{1};
}

// Turns every nonzero status, end of file included, into a stop, so the scanners' loops need no
// end test of their own.
unsigned char scanned_byte(RunState& rs, int slot, int message_unit) {
  unsigned char c = 0;
  if (next_base_byte(rs, slot, c) != 0) scanner_failure(rs, slot, message_unit);
  return c;
}

}  // namespace

int open_base(RunState& rs, int slot, const std::string& path) {
  const int unit = BASINT::base_unit(slot);
  const std::string file = host_name(path);
  slot_of(rs, slot).position = 0;
  int status = open_by_bytes(rs, unit, file);
  if (status == rt::IOSTAT_ALREADY_OPEN) {
    // Both slots name the same file: the other slot gives it up and reopens it when read.
    const int other = rs.units.unit_of(rt::resolve_existing(file));
    // Slots are 1 and 2, so 3 - slot is the other one. A file held by any other unit keeps the
    // already-open status.
    if (other == BASINT::base_unit(3 - slot)) {
      rs.units.close(other);
      if (rs.iface.bases.DSNOUV == 3 - slot) rs.iface.bases.DSNOUV = -1;
      status = open_by_bytes(rs, unit, file);
    }
  }
  return status;
}

void close_base(RunState& rs, int slot) {
  const int unit = BASINT::base_unit(slot);
  rs.units.close(unit);
  if (ByteFile* f = byte_buffer(rs, unit)) f->forget();
}

int next_base_byte(RunState& rs, int slot, unsigned char& c) {
  BaseSlot& s = slot_of(rs, slot);
  // position counts the bytes already consumed while read_byte counts from 1: at position 0 the
  // byte asked for is 1.
  const int status = read_byte(rs, BASINT::base_unit(slot), s.position + 1, c);
  if (status == 0) ++s.position;
  return status;
}

void LIXPAS(RunState& rs, int slot, int& n, unsigned char* buf, int flag) {
  if (n <= 0) return;
  BaseSlot& s = slot_of(rs, slot);
  XportFetch how = XportFetch::Delivered;
  n = xport_bytes(rs, BASINT::base_unit(slot), s.position, s.record, n, buf, flag > 0, how);
  // A header stop gives the caller n = 0, whatever count xport_bytes returned.
  if (how == XportFetch::Header) n = 0;
}

void LIRSAS(RunState& rs, int& n, unsigned char* buf, int len) {
  BASINT& b = rs.iface.bases;
  const int unit = BASINT::SAS_UNIT;
  const int listing = rs.iface.parsas.listing;
  if (n < 0) {
    rs.units.close(unit);
    return;
  }
  // Opening starts from a clean state: the position and the end mark of an earlier data set would
  // otherwise carry over into this one.
  if (n == 0) {
    rs.units.close(unit);
    b.sas_position = 0;
    b.sas_end = false;
    if (len != 64) {
      rs.units.write_line(listing, "LIRSAS: Erreur longueur nom");
      ARRMES(rs, " ", 1, 1);
    }
    const std::string name(reinterpret_cast<const char*>(buf), 64);
    const std::string file = host_name(name);
    if (file.empty() || !rt::file_exists(file)) {
      rs.units.write_line(listing, "");
      rs.units.write_line(listing, "Essai de lecture d'une base sas V603: " + name);
      ARRMES(rs, "la base demandee en lecture n'existe pas", 50, 1);
    }
    if (const int status = open_by_bytes(rs, unit, file); status != 0) {
      rs.units.write_line(listing, "");
      rs.units.write_line(listing, "Essai de lecture d'une base sas V603: " + name);
      ARRMES(rs, "erreur en ouverture de la base sas " + rt::iostat_text(status), 100, 1);
    }
    return;
  }
  if (b.sas_end) {
    n = 0;
    return;
  }
  // All or nothing for the caller: with n = 8 and five bytes left, five reach buf and move the
  // position, but n becomes 0 and sas_end holds until the next open.
  for (int i = 0; i < n; ++i) {
    const int status = read_byte(rs, unit, b.sas_position + 1, buf[i]);
    if (status != 0) {
      rt::write_free(rs.units, listing, {"LIRSAS (V603 PC) erreur fortran:", status});
      n = 0;
      b.sas_end = true;
      return;
    }
    ++b.sas_position;
  }
}

// The "=" or "," that ends the word is consumed. Quotes are not stored, but they protect blanks,
// "=" and commas after the first character: "A,B"= gives A,B.
void LIRMOT(RunState& rs, int slot, int /*id*/, std::string& word) {
  word.assign(64, ' ');
  int stored = 0;
  bool quoted = false;
  for (;;) {
    const unsigned char c = scanned_byte(rs, slot, rt::CONSOLE_UNIT);
    if (c == '"') {
      quoted = !quoted;
      continue;
    }
    if (c == ',' && stored == 0) continue;
    if (!quoted && (c == '=' || c == ',')) return;
    if (!quoted && c <= 32) continue;
    // Beyond 64 characters each new one overwrites the last place, so the scan still reaches the
    // delimiter without writing outside word.
    word[static_cast<std::size_t>(stored < 64 ? stored : 63)] = static_cast<char>(c);
    if (stored < 64) ++stored;
  }
}

// Anything other than a digit, "," or ")" is passed over, so "1 2," gives 12, and ")" alone gives
// 0. The delimiter is consumed.
void LIRENT(RunState& rs, int slot, int& n) {
  long long v = 0;
  for (;;) {
    const unsigned char c = scanned_byte(rs, slot, rt::CONSOLE_UNIT);
    if (c == ',' || c == ')') break;
    if (c >= '0' && c <= '9') {
      v = 10 * v + (c - '0');
      if (v > INT_MAX) v = INT_MAX;  // held at the largest integer rather than wrapped
    }
  }
  n = static_cast<int>(v);
}

int LIRSEP(RunState& rs, int slot, char c) {
  const int listing = rs.iface.parsas.listing;
  int depth = 0;
  for (;;) {
    const unsigned char b = scanned_byte(rs, slot, listing);
    // A quoted string is skipped whole, so separators inside it never count.
    if (b == '"') {
      while (scanned_byte(rs, slot, listing) != '"') {
      }
      continue;
    }
    // Looking for ")" from just inside a group, "A(1,2),B)" takes depth to 1 and back to 0, and
    // the last ")" matches.
    if (c == ')') {
      if (b == '(') {
        ++depth;
      } else if (b == ')') {
        if (depth == 0) return 0;
        --depth;
      }
      continue;
    }
    // This ")" is consumed too, so after a return of 1 the position is already past the group's
    // end.
    if (b == ')') return 1;
    if (b == static_cast<unsigned char>(c)) return 0;
  }
}
