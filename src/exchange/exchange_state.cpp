/*
 * Shared ground of the external-base readers: one state object per run, byte-wise file access
 * through a per-unit window, messages and stops, and strict conversion of text to numbers and
 * names. A reader first switches its unit to one-byte records with reopen_by_bytes, then asks for
 * positions through read_byte or load_bytes, which refill the same ByteFile. The number readers
 * return false and leave the caller's value as it was when the text does not fit whole.
 */
#include "exchange/exchange_state.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <unordered_map>

#include "runtime/stop.h"
#include "runtime/text.h"
#include "runtime/units.h"
#include "state/interface_messages.h"

namespace exchange {

namespace {
// Size of the window read_byte fills. load_bytes may have grown the same buffer beyond it, and
// read_byte brings it back to this size on its next miss.
constexpr std::size_t kBlock = 64 * 1024;
}

// The state is made at the first request and then lives with the run, so callers need no set-up
// step.
ExchangeState& state(RunState& rs) {
  if (!rs.exchange) rs.exchange = std::make_shared<ExchangeState>();
  return *rs.exchange;
}

bool reopen_by_bytes(RunState& rs, int unit) {
  if (rs.units.name(unit).empty()) return false;
  // The unit's own file from its start, never a second open: a pipe would wait for a writer
  // that has gone.
  if (ByteFile* f = byte_buffer(rs, unit)) f->forget();
  // A record length of 1 makes the record number a byte position, which read_byte relies on.
  return rs.units.reform(unit, rt::Form::Direct, 1) == 0;
}

// The unit picks the buffer: 12 gives files[1], 92 gives interface_files[1]. A unit outside these
// ranges has no window.
ByteFile* byte_buffer(RunState& rs, int unit) {
  if (unit >= 11 && unit <= 14) return &state(rs).files[static_cast<std::size_t>(unit - 11)];
  if (unit == 91 || unit == 92)
    return &state(rs).interface_files[static_cast<std::size_t>(unit - 91)];
  if (unit == 99) return &state(rs).interface_files[2];
  return nullptr;
}

int read_byte(RunState& rs, int unit, long long pos, unsigned char& c) {
  if (pos < 1) return rt::IOSTAT_BAD_RECORD;
  ByteFile* buffer = byte_buffer(rs, unit);
  // Without a window each byte costs one direct read; pos serves as the record number, both
  // counted from 1.
  if (buffer == nullptr) {
    std::byte b[1];
    int st = rs.units.read_direct(unit, static_cast<long>(pos), b);
    c = static_cast<unsigned char>(b[0]);
    return st;
  }
  ByteFile& f = *buffer;
  long long at = pos - 1;
  // Positions count from 1 and offsets from 0: with bytes 0 to 65535 held, pos 65537 is offset
  // 65536 and causes a refill starting there. A step back before start refills too.
  if (at < f.start || at >= f.start + static_cast<long long>(f.length)) {
    if (f.buffer.size() != kBlock) f.buffer.resize(kBlock);
    f.start = at;
    // Emptied before the read, so that a failure or the end of the file leaves no stale bytes to
    // be served by a later call.
    f.length = 0;
    std::size_t got = 0;
    // From a pipe, what has come: a writer that pauses (tail -f) holds no row already written.
    int st = rs.units.read_direct_bytes(unit, at, f.buffer, got, rt::UnitTable::Wait::Some);
    if (st != 0) return st;
    f.length = got;
    if (got == 0) return rt::IOSTAT_END;
  }
  c = static_cast<unsigned char>(f.buffer[static_cast<std::size_t>(at - f.start)]);
  return 0;
}

// An end of file also returns 0, with length 0, so the caller must look at the length held.
int load_bytes(RunState& rs, int unit, long long at, std::size_t bytes) {
  ByteFile* buffer = byte_buffer(rs, unit);
  if (buffer == nullptr) return rt::IOSTAT_BAD_UNIT;
  ByteFile& f = *buffer;
  // Growing may move the bytes: pointers into the buffer taken earlier must not be used after this
  // call.
  if (f.buffer.size() < bytes) f.buffer.resize(bytes);
  f.start = at;
  f.length = 0;
  std::size_t got = 0;
  const int st = rs.units.read_direct_bytes(unit, at, f.buffer, got, rt::UnitTable::Wait::Some);
  if (st != 0) return st;
  f.length = got;
  return 0;
}

void listing(RunState& rs, std::initializer_list<rt::OutItem> items) {
  rt::write_free(rs.units, rs.unites.IIMPR, items);
}

void console(RunState& rs, std::initializer_list<rt::OutItem> items) {
  rt::write_free(rs.units, rt::CONSOLE_UNIT, items);
}

void stop_after_return(RunState& rs) {
  if (!rs.etamon.DIASUP) {
    // The messages must be out before the wait for the keyboard begins.
    rs.units.flush(rt::CONSOLE_UNIT);
    std::string answer;
    rs.units.read_line(rt::KEYBOARD_UNIT, answer);
  }
  throw rt::ProcessStop{1};
}

void stop(RunState&) { throw rt::ProcessStop{1}; }

void abnormal_end(RunState& rs) { fatal_stop(rs, " "); }

void refuse_table(RunState& rs, std::string_view who, const std::string& why) {
  listing(rs, {std::string(who) + ": " + why});
  listing(rs, {"le tableau est refuse: execution arretee"});
  console(rs, {"ERREUR: " + why});
  throw rt::ProgramStop{};
}

bool word_number(std::string_view word, int& value) {
  std::string t = trimmed(word);
  if (t.empty()) {
    value = 0;
    return true;
  }
  std::size_t i = 0;
  bool negative = false;
  if (t[0] == '-' || t[0] == '+') negative = t[0] == '-', i = 1;
  if (i >= t.size()) return false;
  long v = 0;
  for (; i < t.size(); ++i) {
    if (t[i] < '0' || t[i] > '9') return false;
    v = v * 10 + (t[i] - '0');
    // Tested at each digit, so v cannot overflow however long the word: 1000000 passes, 1000001
    // does not.
    if (v > 1000000) return false;
  }
  value = static_cast<int>(negative ? -v : v);
  return true;
}

// Rebuilds the text in norm in the one spelling strtod needs, so "1.5-3" and "1.5D-3" both become
// "1.5e-3".
bool read_real(std::string_view text, double& value) {
  std::string t = trimmed(text);
  if (t.empty()) return false;
  std::string norm;
  std::size_t i = 0;
  if (t[i] == '+' || t[i] == '-') norm += t[i++];
  int digits = 0;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') norm += t[i++], ++digits;
  if (i < t.size() && t[i] == '.') {
    norm += t[i++];
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') norm += t[i++], ++digits;
  }
  // "5." and ".5" pass, a lone sign or point does not.
  if (digits == 0) return false;
  if (i < t.size()) {
    char e = t[i];
    if (e == 'E' || e == 'e' || e == 'D' || e == 'd')
      ++i;
    else if (e != '+' && e != '-')
      return false;
    // A bare sign was not consumed above, so the next line copies it as the exponent's own sign.
    norm += 'e';
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) norm += t[i++];
    int exp_digits = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') norm += t[i++], ++exp_digits;
    if (exp_digits == 0 || i != t.size()) return false;
  }
  errno = 0;
  char* end = nullptr;
  double v = std::strtod(norm.c_str(), &end);
  // An exponent too large gives infinity in strtod and is refused here.
  if (end != norm.c_str() + norm.size() || !std::isfinite(v)) return false;
  value = v;
  return true;
}

bool read_integer(std::string_view text, int& value) {
  std::string t = trimmed(text);
  if (t.empty()) return false;
  // from_chars takes no leading plus, so it is stepped over.
  std::size_t i = t[0] == '+' ? 1 : 0;
  int v = 0;
  auto [p, ec] = std::from_chars(t.data() + i, t.data() + t.size(), v);
  if (ec != std::errc() || p != t.data() + t.size() || i == t.size()) return false;
  // With the plus skipped, "+-5" would otherwise read as -5.
  if (i == 1 && t.size() > 1 && t[1] == '-') return false;
  value = v;
  return true;
}

std::string entry_word(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%4d", n);
  return std::string(buf).substr(0, 4);
}

// Only blanks go; tabs stay. An all-blank text becomes empty.
std::string trimmed(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && s[b] == ' ') ++b;
  while (e > b && s[e - 1] == ' ') --e;
  return std::string(s.substr(b, e - b));
}

std::string listed_name(const RunState& rs, std::string_view name, rt::NameCode code,
                        bool utf8_words) {
  const bool utf8_listing = utf8_words || rs.unites.CODE == rt::TextCode::Utf8;
  if (!utf8_listing || code.code == rt::TextCode::Utf8 || code.code == rt::TextCode::Ascii)
    return std::string(name);
  return rt::name_text(name, code);
}

std::string two_digits(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", n);
  return buf;
}

std::vector<std::string> unique_names(std::vector<std::string> names, std::vector<int>* clashes) {
  // The names taken, by their key (names equal case aside are one, in their code decided
  // once from all of them), with the name that took each; and for a name met again, the
  // number to try next, so that a thousand names alike cost a thousand looks, not a million.
  std::string all;
  for (std::string& name : names) {
    // For an all-blank name the search gives npos, and npos + 1 is 0, so the name becomes empty.
    name.erase(name.find_last_not_of(' ') + 1);
    all += name + ' ';
  }
  const rt::NameCode code = rt::name_code(all);
  auto key = [&](const std::string& name) { return rt::name_key(name, code); };
  std::unordered_map<std::string, int> taken;
  std::unordered_map<std::string, int> next_number;
  taken.reserve(names.size());
  if (clashes != nullptr) clashes->assign(names.size(), -1);
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::string& name = names[i];
    const std::string given = key(name);
    const auto at = taken.find(given);
    if (at != taken.end()) {
      if (clashes != nullptr) (*clashes)[i] = at->second;
      // The later one ends in a number, in place of its last characters.
      const std::string stem = name;
      // The reference stays valid through the loop, since next_number gets no insertion there; k
      // keeps its value for the next name with this key.
      int& k = next_number.try_emplace(given, 1).first->second;
      for (;; ++k) {
        const std::string number = std::to_string(k);
        // Each try cuts the name as given, not the previous try: with 1 AVERYLON keeps seven
        // characters, AVERYLO1, and with 10 six, AVERYL10.
        name = stem.substr(0, rt::characters_length(stem, 8 - number.size(), code.code)) + number;
        if (!taken.contains(key(name))) break;
      }
      ++k;
    }
    // The final name is what is recorded, so a later name given as AVERYLO1 meets the one made
    // here and becomes AVERYLO2.
    taken.emplace(key(name), static_cast<int>(i));
  }
  return names;
}

}  // namespace exchange
