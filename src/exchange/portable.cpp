// Portable files: the character stream (GETCAR), its numbers and strings (GETNUM, GETCHA),
// the header and dictionary (DSPP) and the cases (LIRSPS).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "exchange/exchange.h"
#include "exchange/exchange_state.h"
#include "runtime/text.h"
#include "runtime/units.h"

using namespace exchange;

namespace {

// The leading 0 belongs to the mark: fill leaves the window starting at it, so the first character
// DSPP gets from GETCAR is the tag 0.
const std::string kSignature = "0SPSSPORT";
constexpr int kLine = 80;
constexpr long long kMaxString = 65535;  // longest string the reader takes

// The digits run 0 to 9, then A to T for 10 to 29; -1 stands for anything else, lower case
// included, and callers end or skip on it.
int digit30(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'T') return c - 'A' + 10;
  return -1;
}

// Units 11 to 14 give 0 to 3; another unit falls back to 0, so the index stays within the four
// streams.
int current_ordinal(RunState& rs) {
  int u = rs.extuni.EXTCOU - 11;
  return u >= 0 && u < 4 ? u : 0;
}

PortableStream& stream(RunState& rs) { return state(rs).portable[current_ordinal(rs)]; }

// Reads lines into the window until it holds a character past `next`; false at the end.
bool fill(RunState& rs, PortableStream& s) {
  const int unit = rs.extuni.EXTCOU;
  // Until the signature is found the loop goes on even with characters in the window, so no caller
  // sees the text in front of it.
  while (s.next >= s.window.size() || !s.signature) {
    if (s.end_of_file) return false;
    // Characters already handed out are dropped once there are more than 4096: the window stays
    // small on a long file without being shifted at each line.
    if (s.next > 4096 && s.signature) {
      s.window.erase(0, s.next);
      s.next = 0;
    }
    std::string line;
    int st = rs.units.read_line(unit, line);
    if (st == rt::IOSTAT_END) {
      s.end_of_file = true;
      if (!s.signature) {
        listing(rs, {"DSPSS.FOR : pas trouve debut table spss", " pour $F", unit});
        stop(rs);
      }
      return false;
    }
    if (st != 0) {
      console(rs, {"erreur de lecture xport spss", st});
      listing(rs, {"DSPSS: erreur de lecture Transport spss:", st});
      stop(rs);
    }
    // A system file (.sav, .zsav) begins with its own mark: it is no portable file, and the
    // user is told so rather than that no table begins in it.
    if (!s.signature && s.window.empty() && (line.starts_with("$FL2") || line.starts_with("$FL3"))) {
      listing(rs, {"DSPSS: " + rs.units.name(unit) +
                   " est un fichier systeme spss (.sav), pas un fichier portable: enregistrez-le "
                   "en portable (.por), par EXPORT OUTFILE= de spss ou pspp, ou write_por de "
                   "haven"});
      stop(rs);
    }
    // A line is 80 characters: a shorter one was cut of its trailing blanks. A longer one is
    // taken whole.
    if (line.size() < static_cast<std::size_t>(kLine)) line.resize(kLine, ' ');
    // Line ends leave no trace in the window: a number, a string or the signature may begin on one
    // line and finish on the next.
    for (char c : line)
      if (static_cast<unsigned char>(c) >= 32) s.window += c;
    if (!s.signature) {
      std::size_t at = s.window.find(kSignature);
      if (at != std::string::npos) {
        s.signature = true;
        s.window.erase(0, at);
        s.next = 0;
      } else if (s.window.size() > kSignature.size()) {
        // The last 8 characters stay, one less than the signature's 9: a signature begun at the
        // end of one line is still found once the next line is added.
        s.window.erase(0, s.window.size() - (kSignature.size() - 1));
      }
    }
  }
  return true;
}

// ---- exact value of a base-30 number -----------------------------------------------------
//
// A number is its digits D, an integer, times 30 to the power k (k counts the exponent and,
// negatively, the fraction digits). The double is D x 30^k rounded once, to nearest even.

using Big = std::vector<std::uint32_t>;  // little-endian 32-bit words, no leading zero word

// Sets a to a x m + add in place. The largest step, (2^32 - 1)^2 + (2^32 - 1), still fits 64 bits.
// Zero is the empty vector, and it stays empty when 0 is added, so no leading zero word appears.
void big_mul_add(Big& a, std::uint32_t m, std::uint32_t add) {
  std::uint64_t carry = add;
  for (auto& w : a) {
    std::uint64_t t = static_cast<std::uint64_t>(w) * m + carry;
    w = static_cast<std::uint32_t>(t);
    carry = t >> 32;
  }
  if (carry) a.push_back(static_cast<std::uint32_t>(carry));
}

// Length in bits: {1} gives 1, {0, 1} gives 33, zero gives 0. It looks at the last word only,
// which must therefore not be zero.
int big_bits(const Big& a) {
  if (a.empty()) return 0;
  int top = 32;
  while (top > 0 && !(a.back() >> (top - 1) & 1u)) --top;
  return static_cast<int>(a.size() - 1) * 32 + top;
}

bool big_bit(const Big& a, int i) {
  const std::size_t w = static_cast<std::size_t>(i) / 32;
  return w < a.size() && (a[w] >> (i % 32) & 1u);
}

// bits must not be negative. The tests on b are needed for multiples of 32: they move whole words,
// and shifting a 32-bit word by 32 is undefined.
Big big_shl(const Big& a, int bits) {
  if (a.empty()) return a;
  Big r(static_cast<std::size_t>(bits / 32), 0u);
  const int b = bits % 32;
  std::uint32_t carry = 0;
  for (std::uint32_t w : a) {
    r.push_back(b ? (w << b) | carry : w);
    carry = b ? w >> (32 - b) : 0;
  }
  if (carry) r.push_back(carry);
  return r;
}

int big_cmp(const Big& a, const Big& b) {
  // More words means a larger number only because no leading zero word is kept; big_sub trims its
  // result for that reason.
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (std::size_t i = a.size(); i-- > 0;)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  return 0;
}

void big_sub(Big& a, const Big& b) {  // a >= b
  std::int64_t borrow = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // t is at least -2^32, so a single borrow of 2^32 brings it back into the range of a word.
    std::int64_t t = static_cast<std::int64_t>(a[i]) - borrow - (i < b.size() ? b[i] : 0);
    borrow = t < 0;
    a[i] = static_cast<std::uint32_t>(t + (borrow << 32));
  }
  while (!a.empty() && a.back() == 0) a.pop_back();
}

// q x 2^-s, q below 2^64, plus whether nonzero bits were dropped below q: rounded to a double.
double round_scaled(std::uint64_t q, bool sticky, int s) {
  if (q == 0) return 0.0;
  int bits = 64;
  while (!(q >> (bits - 1) & 1u)) --bits;
  const int e = bits - 1 - s;                                // the value lies in [2^e, 2^(e+1))
  // At e = -1074 one bit is left; at -1075 none is, and the value rounds to zero or to the
  // smallest subnormal.
  const int precision = e >= -1022 ? 53 : 53 - (-1022 - e);  // fewer bits when subnormal
  const int drop = bits - precision;
  // Up to 53 bits convert exactly and a power of two adds no error. sticky can be passed over
  // here: exact_value sets it only with a q of at least 62 bits.
  if (drop <= 0) return std::ldexp(static_cast<double>(q), -s);
  if (drop > 64) return 0.0;
  // A shift by 64 is undefined on a 64-bit word, so that case is spelled out: nothing is kept and
  // all of q is remainder.
  const std::uint64_t kept = drop == 64 ? 0 : q >> drop;
  const std::uint64_t rest = drop == 64 ? q : q & ((std::uint64_t{1} << drop) - 1);
  const std::uint64_t half = std::uint64_t{1} << (drop - 1);
  // With drop = 2, a remainder of 3 goes up and 1 goes down; 2 is a tie, which goes up when
  // nonzero bits were lost below q or when kept is odd.
  const bool up = rest > half || (rest == half && (sticky || (kept & 1u)));
  return std::ldexp(static_cast<double>(kept + (up ? 1 : 0)), drop - s);
}

double exact_value(const std::vector<int>& digits, long long k) {
  std::size_t first = 0;
  while (first < digits.size() && digits[first] == 0) ++first;
  if (first == digits.size()) return 0.0;
  // With the leading zeros skipped, the value lies from 30^(k+nd-1) up to 30^(k+nd), so k + nd
  // alone gives its size for the two bounds that follow.
  const long long nd = static_cast<long long>(digits.size() - first);
  // Past these bounds the value is above the largest double or below half the smallest.
  if (k + nd > 230) return HUGE_VAL;
  if (k + nd < -225) return 0.0;
  // 30^10 is 590,490,000,000,000, below 2^53: ten digits and ten powers are the most this short
  // way takes here.
  if (nd <= 10 && k >= -10 && k <= 10) {
    // D and 30^|k| are exact doubles: one operation rounds once.
    double d = 0.0, p = 1.0;
    for (std::size_t i = first; i < digits.size(); ++i) d = d * 30 + digits[i];
    for (long long i = 0; i < (k < 0 ? -k : k); ++i) p *= 30;
    return k < 0 ? d / p : d * p;
  }
  Big num;
  for (std::size_t i = first; i < digits.size(); ++i)
    big_mul_add(num, 30, static_cast<std::uint32_t>(digits[i]));
  if (k >= 0) {
    for (long long i = 0; i < k; ++i) big_mul_add(num, 30, 0);
    // The top 64 bits become q; of the bits below them only whether one is set matters. The value
    // is then q x 2^shift, hence the -shift passed as s.
    const int bits = big_bits(num);
    const int shift = bits > 64 ? bits - 64 : 0;
    std::uint64_t q = 0;
    for (int i = 63; i >= 0; --i) q = q << 1 | (big_bit(num, i + shift) ? 1u : 0u);
    bool sticky = false;
    for (int i = 0; i < shift && !sticky; ++i) sticky = big_bit(num, i);
    return round_scaled(q, sticky, -shift);
  }
  Big den{1u};
  for (long long i = 0; i < -k; ++i) big_mul_add(den, 30, 0);
  // q = floor(D 2^s / 30^-k) lies in [2^61, 2^63).
  const int s = big_bits(den) - big_bits(num) + 62;
  if (s >= 0)
    num = big_shl(num, s);
  else
    den = big_shl(den, -s);
  std::uint64_t q = 0;
  // Long division, one quotient bit at a time from the top. num ends as the remainder, and a
  // nonzero remainder is what makes the quotient sticky.
  for (int i = 63; i >= 0; --i) {
    Big part = big_shl(den, i);
    if (big_cmp(num, part) >= 0) {
      big_sub(num, part);
      q |= std::uint64_t{1} << i;
    }
  }
  return round_scaled(q, !num.empty(), s);
}

void window_lines(RunState& rs, const char* what) {
  ExchangeState& st = state(rs);
  listing(rs, {what, static_cast<long>(st.portable[0].window.size()),
               static_cast<long>(st.portable[1].window.size()),
               static_cast<long>(st.portable[2].window.size()),
               static_cast<long>(st.portable[3].window.size())});
}

}  // namespace

char GETCAR(RunState& rs) {
  PortableStream& s = stream(rs);
  // A pushed-back character comes out first and leaves `next` where it is. There is room for one
  // only; DSPP uses it to read the tag 7 again.
  if (s.pushed) {
    s.pushed = false;
    return s.pushed_char;
  }
  // Running out of characters ends the run, so callers need no test for it. The end of the cases
  // has to be recognised from the filler instead, as LIRSPS does.
  if (!fill(rs, s)) {
    listing(rs, {" fin de fichier $F", rs.extuni.EXTCOU});
    listing(rs, {static_cast<long>(s.next), static_cast<long>(s.window.size())});
    stop(rs);
  }
  return s.window[s.next++];
}

// Reads base-30 digits with an optional sign, fraction and exponent, closed by a slash: 1A/ is 40,
// -1.F/ is -1.5 with n = -1, 1+2/ is 900. id1 and id2 serve only the messages. number_error is
// raised here but not cleared, so a caller clears it before and tests it after.
void GETNUM(RunState& rs, int id1, double& x, long long& n, int id2, bool* missing) {
  ExchangeState& st = state(rs);
  if (missing) *missing = false;
  n = 0;
  x = 0.0;
  double sign = 1.0;
  int count = 0;
  std::vector<int> digits;  // integer and fraction digits, in order
  long long fraction_digits = 0;
  bool in_fraction = false;
  // Converting a double outside the range of long long is undefined, so such a value, or an
  // infinite one, gives 0.
  auto truncated = [](double v) {
    return std::isfinite(v) && std::fabs(v) < 9.2e18 ? static_cast<long long>(v) : 0LL;
  };
  for (;;) {
    char c = GETCAR(rs);
    ++count;
    if (c == '/') break;
    if (c == '-' && count == 1) {
      sign = -1.0;
      continue;
    }
    // A plus, or a minus past the first character, opens the exponent, itself in base 30. 1.F+1/
    // has digits 1 and 15 and k = 1 - 1 = 0, which makes 45.
    if (c == '-' || c == '+') {
      const bool up = c == '+';
      long long e = 0;
      for (;;) {
        char d = GETCAR(rs);
        if (d == '/') break;
        int v = digit30(d);
        if (v < 0) {
          console(rs, {"ERREUR hors alphabet spss: ascii=",
                       static_cast<int>(static_cast<unsigned char>(d)), std::string(1, d)});
          console(rs, {"le traitement continu, caractere ignore"});
          continue;
        }
        // Further digits are read but no longer counted once e reaches a million: e stays at most
        // 29,999,999 and cannot overflow, while already far beyond the range of a double.
        if (e < 1000000) e = e * 30 + v;
      }
      x = sign * exact_value(digits, (up ? e : -e) - fraction_digits);
      n = truncated(x);
      return;
    }
    // The system-missing value is an asterisk and a point with no slash after it, so returning at
    // the point leaves the stream at the next field. x and n stay 0: only *missing tells it from a
    // true zero.
    if (c == '*') {
      if (count == 1) {
        char d = GETCAR(rs);
        if (d == '.') {
          if (missing) *missing = true;
          return;
        }
        console(rs, {"DSPSS: GETNUM: Incompris * suivi de ", std::string(1, d),
                     static_cast<int>(static_cast<unsigned char>(d))});
        stop(rs);
      }
      listing(rs, {"DSPSS GETNUM Incompris * quand nb=",
                   truncated(exact_value(digits, -fraction_digits)), " nc=", count});
      listing(rs, {"   pour le fichier spss ", id2, " appel=", id1});
      stop(rs);
    }
    if (c == '.' && !in_fraction) {
      in_fraction = true;
      continue;
    }
    int v = digit30(c);
    if (in_fraction) {
      // In a fraction a foreign character, a second point included, is skipped and reading goes
      // on; in the integer part it ends the number.
      if (v < 0) {
        listing(rs, {"DSPSS: GETNUM: ERREUR hors alphabet spss: ascii=",
                     static_cast<int>(static_cast<unsigned char>(c)), std::string(1, c)});
        listing(rs, {"  le traitement continue, caractere ignore"});
        window_lines(rs, "  position dans la \"ligne:\" ");
        continue;
      }
      digits.push_back(v);
      ++fraction_digits;
      continue;
    }
    if (v < 0) {
      listing(rs, {"DSPSS: GETNUM: ERREUR hors alphabet spss: ascii=",
                   static_cast<int>(static_cast<unsigned char>(c)), std::string(1, c)});
      window_lines(rs, "  position jin  dans la \"ligne:\" ");
      window_lines(rs, "  position jout dans la \"ligne:\" ");
      listing(rs, {"   pour le fichier spss ", id2, " appel:", id1});
      listing(rs, {"  le traitement est termine"});
      // The offending character is consumed, so it is kept here with whether it came first. From
      // these two LIRSPS tells the filler after the last case from a damaged number.
      st.number_error = true;
      st.number_stop = c;
      st.number_stop_first = count == 1;
      x = exact_value(digits, 0);
      n = truncated(x);
      return;
    }
    digits.push_back(v);
  }
  // n comes from the integer digits alone: a long fraction that rounds x up to the next whole
  // number does not raise n.
  const double integer =
      exact_value(std::vector<int>(digits.begin(), digits.end() - fraction_digits), 0);
  x = sign * exact_value(digits, -fraction_digits);
  n = integer < 9.2e18 ? static_cast<long long>(sign * integer) : 0;
}

// A string is its length in base 30, then exactly that many characters, blanks included: 10/
// announces 30 of them. When the length is unreadable, s and len keep their former contents, so
// number_error must be tested before s is used.
void GETCHA(RunState& rs, int id, std::string& s, int& len) {
  ExchangeState& st = state(rs);
  st.number_error = false;
  double x = 0;
  long long length = 0;
  GETNUM(rs, id, x, length, 0);
  if (st.number_error) return;
  if (length < 0 || length > kMaxString) {
    listing(rs, {"DSPSS: GETCHA: longueur de chaine impossible: " + std::to_string(length)});
    stop(rs);
  }
  std::string got;
  got.reserve(static_cast<std::size_t>(length));
  for (long long i = 0; i < length; ++i) got += GETCAR(rs);
  s = got;
  // len stops at 16 although s holds the whole text.
  len = static_cast<int>(std::min<long long>(length, 16));
}

namespace {

// One value of a variable's type: a string or a number.
void read_value(RunState& rs, bool text, std::string& s, double& x) {
  int len = 0;
  long long n = 0;
  if (text)
    GETCHA(rs, 30, s, len);
  else
    GETNUM(rs, 31, x, n, 0);
}

// A text compared as the systems compare strings: trailing blanks do not count.
std::string without_trailing_blanks(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

bool declared_missing(const PortableStream::Declared& d, double x) {
  // Exact equality is enough: the declaration and the case both go through exact_value, so the
  // same written number gives the same double. Ranges include both ends.
  if (std::find(d.values.begin(), d.values.end(), x) != d.values.end()) return true;
  for (const auto& [low, high] : d.ranges)
    if (x >= low && x <= high) return true;
  return false;
}

bool declared_missing(const PortableStream::Declared& d, const std::string& text) {
  return std::find(d.texts.begin(), d.texts.end(), without_trailing_blanks(text)) != d.texts.end();
}

}  // namespace

// Takes one record a turn, chosen by its tag, until F, and leaves the stream at the first case for
// LIRSPS. A record must be consumed whole even when its content is only listed: otherwise the next
// tag would be taken from the middle of it.
void DSPP(RunState& rs, int n, int& /*ierr*/, int& nvar) {
  const int unit = 10 + n;
  const int u = n - 1;
  EXTUNI& ext = rs.extuni;
  if (ext.dictionary_read[u] > 0) {
    listing(rs, {"dspss.for: dspp double appel pour", n});
    stop(rs);
  }
  ext.dictionary_read[u] = 1;
  // Set before the first GETCAR, which finds its stream through EXTCOU.
  ext.EXTCOU = unit;
  PortableStream& s = state(rs).portable[u];
  // The rewind needs a fresh stream with it: an old window, end-of-file mark or case count would
  // otherwise carry over.
  s = PortableStream{};
  listing(rs, {""});
  listing(rs, {" Lecture Transport SPSS $F" + two_digits(unit)});
  rs.units.rewind(unit);
  ExchangeState& st = state(rs);
  const int base = rs.extdic.BASDIC[u];
  // Stays -1 until record 4 announces the count, and records 7 and F refuse to go on with it.
  long long count = -1;
  int k = 0;  // variables read
  std::string text;
  int len = 0;
  double x = 0;
  long long number = 0;
  // To be called before the text just read is used: after a failed GETCHA, text still holds the
  // previous string.
  auto check = [&](const char* what) {
    if (st.number_error) {
      listing(rs, {"DSPSS: ", what, " illisible dans le fichier $F" + two_digits(unit)});
      stop(rs);
    }
  };
  for (;;) {
    st.number_error = false;
    const char tag = GETCAR(rs);
    switch (tag) {
      case '0': {
        std::string sig;
        // The signature's 0 was taken as the tag; these nine are SPSSPORT and the character after
        // it.
        for (int i = 0; i < 9; ++i) sig += GETCAR(rs);
        listing(rs, {"spssport : ", sig});
        GETCHA(rs, 1, text, len);
        check("date");
        listing(rs, {"date     : ", text});
        GETCHA(rs, 2, text, len);
        check("heure");
        listing(rs, {"heure    : ", text});
        break;
      }
      case '1':
        GETCHA(rs, 3, text, len), check("systeme"), listing(rs, {"Systeme  : ", text});
        break;
      case '2':
        GETCHA(rs, 4, text, len), check("site"), listing(rs, {"Site     : ", text});
        break;
      case '3':
        GETCHA(rs, 5, text, len), check("file"), listing(rs, {"File     : ", text});
        break;
      case '4': {
        GETNUM(rs, 6, x, count, 0);
        check("nombre de variables");
        listing(rs, {"# de var.: ", count});
        listing(rs, {""});
        // The count plus NTODIC must fit MAXDIC, tested before any record 7 writes an entry.
        if (count < 0 || count + rs.extdic.NTODIC > DICEXT::MAXDIC) {
          listing(rs, {"DSPSS.FOR: ERREUR nb var limite a ", DICEXT::MAXDIC});
          stop(rs);
        }
        GETNUM(rs, 7, x, number, 0);  // the precision record
        check("precision");
        break;
      }
      case '6':  // the weight variable
        GETCHA(rs, 8, text, len);
        check("variable de poids");
        break;
      case '7': {
        if (count < 0 || k >= count) {
          listing(rs, {"DSPSS: plus de variables que annonce: " + std::to_string(count)});
          stop(rs);
        }
        // The tag and the width read as one number, as the listing shows it.
        s.pushed = true, s.pushed_char = '7';
        // With a width of 8 the characters 78/ give 7 x 30 + 8 = 218.
        long long tag_width = 0;
        GETNUM(rs, 9, x, tag_width, 0);
        check("largeur");
        GETCHA(rs, 10, text, len);
        check("nom");
        std::string name = text;
        long long f[6] = {};
        for (auto& v : f) {
          GETNUM(rs, 11, x, v, 0);
          check("format");
        }
        ++k;
        // The first format number alone decides between text and number. The letter then governs
        // how missing values and cases are read, so a wrong one would put the reader out of step
        // with the stream.
        const char letter = f[0] == 1 ? 'A' : 'N';
        if (ext.VERBEU[u]) {
          char line[200];
          std::snprintf(line, sizeof line, "%4d%4lld%4lld%4lld %c %4lld%4lld%4lld%4lld %s", k, f[5],
                        tag_width, f[0], letter, f[1], f[2], f[3], f[4], name.c_str());
          rs.units.write_line(rs.unites.IIMPR, line);
        }
        // Four bytes, never part of a character.
        std::string stored = rt::cut_text(name, 4);
        stored.resize(8, ' ');
        rs.dicext.NOMDIC[base + k - 1] = stored;
        // The whole name too: a list names GROUPB, not the first of GROUPA and GROUPB.
        rs.dicext.WHOLE[base + k - 1] = name;
        rs.dicext.TYPDIC[base + k - 1] = letter;
        // names and declared grow together, one entry a variable: the missing values that follow
        // go to declared.back(), and LIRSPS finds them by the variable's index.
        s.names.push_back(name);
        s.declared.emplace_back();
        break;
      }
      // Missing values and the label of the variable just read.
      case '8':
      case '9':
      case 'A':
      case 'B': {
        if (k == 0) {
          listing(rs, {"SPSS: paragraphe inconnu: ", std::string(1, tag)});
          stop(rs);
        }
        const bool text_var = rs.dicext.TYPDIC[base + k - 1] == 'A';
        std::string t1, t2;
        double x1 = 0, x2 = 0;
        read_value(rs, text_var, t1, x1);
        if (tag == 'B') read_value(rs, text_var, t2, x2);
        check("valeur manquante");
        PortableStream::Declared& d = s.declared.back();
        constexpr double kInf = std::numeric_limits<double>::infinity();
        if (text_var) {
          // Only single values are kept for a text variable; the bounds of 9, A and B were read
          // just to pass over them.
          if (tag == '8') d.texts.push_back(without_trailing_blanks(t1));
        } else if (tag == '8') {
          d.values.push_back(x1);
        } else if (tag == '9') {
          d.ranges.emplace_back(-kInf, x1);  // LOWEST THRU x
        } else if (tag == 'A') {
          d.ranges.emplace_back(x1, kInf);  // x THRU HIGHEST
        } else {
          d.ranges.emplace_back(x1, x2);
        }
        break;
      }
      case 'C':
        GETCHA(rs, 12, text, len);
        check("label");
        listing(rs, {"label= ", text});
        break;
      case 'D': {
        listing(rs, {"Value label "});
        long long vars = 0;
        GETNUM(rs, 13, x, vars, 0);
        check("value label");
        listing(rs, {"le fichier compte var label ", vars});
        // Labels are only listed, yet the type matters: a text value is a length and characters, a
        // number is digits and a slash. When no name matches, the values are read as numbers.
        bool text_var = false;
        for (long long v = 0; v < vars; ++v) {
          GETCHA(rs, 14, text, len);
          check("value label");
          listing(rs, {"value label pour ", text});
          // The whole name: GROUPN and GROUPS share their first four letters.
          for (int i = 0; i < k && i < static_cast<int>(s.names.size()); ++i)
            if (same_name(s.names[static_cast<std::size_t>(i)], text))
              text_var = rs.dicext.TYPDIC[base + i] == 'A';
        }
        long long labels = 0;
        GETNUM(rs, 15, x, labels, 0);
        check("value label");
        listing(rs, {"la var compte codes=", labels});
        for (long long l = 0; l < labels; ++l) {
          std::string value;
          if (text_var) {
            GETCHA(rs, 16, value, len);
          } else {
            GETNUM(rs, 17, x, number, 0);
            value = rt::free_line({x});
          }
          GETCHA(rs, 18, text, len);
          check("value label");
          listing(rs, {value, "-->", text});
        }
        break;
      }
      case 'E': {  // documents
        long long lines = 0;
        GETNUM(rs, 19, x, lines, 0);
        check("document");
        for (long long l = 0; l < lines; ++l) GETCHA(rs, 20, text, len), check("document");
        break;
      }
      case 'F': {
        if (count < 0 || k != count) {
          listing(rs, {"DSPSS: variables lues " + std::to_string(k) + ", annoncees " +
                       std::to_string(count)});
          stop(rs);
        }
        if (ext.VERBEU[u]) listing(rs, {""});
        rs.extdic.NVADIC[u] = k;
        nvar = k;
        // One slot a variable, refilled at each case; LIRSPS also limits its count by the size of
        // reals.
        s.reals.assign(k, 0.0);
        s.missing.assign(k, false);
        s.texts.assign(k, std::string(16, ' '));
        return;
      }
      default:
        // Nothing tells the length of an unknown record, so it cannot be skipped.
        listing(rs, {"SPSS: paragraphe inconnu: ", std::string(1, tag)});
        stop(rs);
    }
  }
}

namespace {

// A missing value, system-missing or declared, where the analysis needs a number.
[[noreturn]] void missing_case(RunState& rs, int entry, long row) {
  listing(rs,
          {"AOUI: valeur manquante pour la variable " + trimmed(rs.dicext.NOMDIC[entry]) +
           " au cas " + std::to_string(row) + " du fichier " + rs.units.name(rs.extuni.EXTCOU)});
  listing(rs, {"les programmes n'acceptent pas de donnees manquantes: execution arretee"});
  stop(rs);
}

}  // namespace

void LIRSPS(RunState& rs, int nl, std::string& ident, std::string& cv, std::span<double> rv,
            std::span<int> iv, int nv, int nc, int& iend, RowKind kind,
            std::string_view fmt) {
  // Only a case delivered in full sets this to 0; the end of the data and a refused request both
  // return with 1.
  iend = 1;
  const int u = current_ordinal(rs);
  PortableStream& s = state(rs).portable[u];
  ExchangeState& st = state(rs);
  const int count = std::min<int>(rs.extdic.NVADIC[u], static_cast<int>(s.reals.size()));
  const int base = rs.extdic.BASDIC[u];
  // Fields have no fixed width, so the whole case is read in file order, even the variables nobody
  // asks for.
  for (int k = 0; k < count; ++k) {
    const char t = rs.dicext.TYPDIC[base + k];
    st.number_error = false;
    if (t == 'A') {
      std::string text;
      int len = 0;
      GETCHA(rs, 21, text, len);
      if (!st.number_error) {
        // The text is compared whole, before it is cut to 16 characters.
        s.missing[k] = declared_missing(s.declared[k], text);
        text.resize(16, ' ');
        s.texts[k] = text.substr(0, 16);
      }
    } else if (t == 'N') {
      double x = 0;
      long long n = 0;
      bool missing = false;
      GETNUM(rs, 22, x, n, 0, &missing);
      s.reals[k] = x;
      // A missing value is only noted here. The run stops later if that variable is asked for as a
      // number, so the others may have gaps.
      s.missing[k] = missing || declared_missing(s.declared[k], x);
    } else {
      console(rs, {"type spss inconnu: ", std::string(1, t)});
      stop(rs);
    }
    // Z lies beyond the digit T, so GETNUM reports the filler as an error, directly or through the
    // length GETCHA reads.
    if (st.number_error) {
      // The data end where a case begins with the writer's filler; anywhere else the file
      // was cut inside a case.
      if (k == 0 && st.number_stop_first && st.number_stop == 'Z') return;
      listing(rs, {"AOUI: fichier " + rs.units.name(rs.extuni.EXTCOU) + " coupe dans le cas " +
                   std::to_string(s.cases + 1) + " (variable " +
                   trimmed(rs.dicext.NOMDIC[base + k]) + ")"});
      listing(rs, {"le tableau est incomplet: execution arretee"});
      stop(rs);
    }
  }
  const long row = ++s.cases;
  for (int L = 2; L <= nl + nv; ++L) {
    // Each field of fmt is four characters holding a variable's number from 1: L = 2 takes
    // characters 4 to 7. A field past the end of fmt is read as blanks.
    std::size_t at = static_cast<std::size_t>(L - 1) * 4;
    std::string field = at + 4 <= fmt.size() ? std::string(fmt.substr(at, 4)) : "    ";
    int k = 0;
    if (!word_number(field, k)) {
      listing(rs, {"dspss.for impossible utilise", field});
      stop(rs);
    }
    if (k < 1 || k > count) {
      listing(rs, {"demande impossible diction. sas/spss/excel:", field});
      return;
    }
    const char t = rs.dicext.TYPDIC[base + k - 1];
    if (L == 2 && t == 'N') {
      listing(rs, {"la variable IDEN doit etre de type alpha8"});
      return;
    }
    if (t == 'A' && L >= nl + 1 && (kind == RowKind::Reals || kind == RowKind::Integers)) {
      // A character variable where a number is wanted: its text is read as a number, as the
      // transport reader does; a text that is not a number is refused.
      const std::string& value = s.texts[k - 1];
      const std::string name = trimmed(rs.dicext.NOMDIC[base + k - 1]);
      if (s.missing[k - 1]) missing_case(rs, base + k - 1, row);
      double x = 0;
      if (trimmed(value).empty() || !read_real(value, x) || !std::isfinite(x) ||
          (kind == RowKind::Integers && !(std::fabs(std::trunc(x)) < 2147483647.0))) {
        listing(rs, {"Erreur conversion numerique: " + value + " (variable " + name + " au cas " +
                     std::to_string(row) + ")"});
        listing(rs,
                {"une variable texte lue comme nombre doit contenir un nombre: execution arretee"});
        stop(rs);
      }
      // Values follow the nl leading fields: with nl = 2, L = 3 fills index 0.
      const int i = L - nl - 1;
      if (kind == RowKind::Integers) {
        if (i >= 0 && i < static_cast<int>(iv.size())) iv[i] = static_cast<int>(std::trunc(x));
      } else if (i >= 0 && i < static_cast<int>(rv.size())) {
        rv[i] = x;
      }
    } else if (t == 'A') {
      const std::string& value = s.texts[k - 1];
      if (L == 2 && nl == 2) ident = rt::cut_text(value, 4);  // never part of a character
      // Each text field copied here starts again at the front of cv, so with Letters the last one
      // asked for remains.
      if (kind == RowKind::Letters || (L == 3 && kind == RowKind::IdentAndLetter)) {
        if (nc > 16) {
          listing(rs, {"AOUI: au plus 16 caracteres par valeur, demandes: " + std::to_string(nc)});
          return;
        }
        if (static_cast<int>(cv.size()) < nc) cv.resize(static_cast<std::size_t>(nc), ' ');
        // Stays within value because each stored text is padded to exactly 16 characters and nc is
        // at most 16.
        for (int i = 0; i < nc; ++i) cv[i] = value[i];
      }
    } else if (kind == RowKind::Reals || kind == RowKind::Integers) {
      if (s.missing[k - 1]) missing_case(rs, base + k - 1, row);
      // exact_value gives infinity for a number too large for a double, and it is refused here.
      if (!std::isfinite(s.reals[k - 1])) {
        listing(rs, {"Erreur conversion numerique: valeur non finie pour la variable " +
                     trimmed(rs.dicext.NOMDIC[base + k - 1]) + " au cas " + std::to_string(row)});
        return;
      }
      // A leading field gives a negative index, such as L = 3 with nl = 3: it passes the same
      // checks but is not stored.
      const int i = L - nl - 1;
      if (kind == RowKind::Integers) {
        // Truncation is toward zero, -3.9 giving -3; the largest magnitude taken is 2147483646.
        double t2 = std::trunc(s.reals[k - 1]);
        if (!(std::fabs(t2) < 2147483647.0)) {
          listing(rs, {"Erreur conversion numerique: ", s.reals[k - 1]});
          return;
        }
        if (i >= 0 && i < static_cast<int>(iv.size())) iv[i] = static_cast<int>(t2);
      } else if (i >= 0 && i < static_cast<int>(rv.size())) {
        rv[i] = s.reals[k - 1];
      }
    }
  }
  iend = 0;
}
