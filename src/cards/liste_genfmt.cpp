// The record format of a bracketed list, generated from its description table.
#include <algorithm>

#include "cards/liste.h"
#include "cards/liste_io.h"

namespace cards {

namespace {

constexpr int TEXT_MAX = FMTLEC_LENGTH;

}  // namespace

// AJOCAR: appends one character to a format text under generation.
void AJOCAR(RunState& rs, int iimpr, std::string& text, int& length, char c) {
  if (static_cast<int>(text.size()) < TEXT_MAX) text.resize(TEXT_MAX, ' ');
  if (length >= TEXT_MAX) {
    liste_io::free(rs, iimpr, {"le format genere depasse ", TEXT_MAX});
    for (int k = 0; k < TEXT_MAX / 80; ++k)
      liste_io::line(rs, iimpr, std::string(" ").append(text, k * 80, 80));
    liste_io::free(rs, iimpr, {"execution abandonnee"});
    liste_io::stop();
  }
  text[length++] = c;
}

// AJONUM: appends the digits of a number from 0 to 999, without leading zeros.
void AJONUM(RunState& rs, int iimpr, std::string& text, int& length, int value) {
  int rest = value;
  bool written = false;
  for (int divisor : {100, 10, 1}) {
    int q = rest / divisor;
    if (q != 0 || written) {
      AJOCAR(rs, iimpr, text, length, static_cast<char>('0' + q % 10));
      written = true;
    }
    rest -= q * divisor;
  }
}

// GENFMT: the record format that reads one observation of a bracketed list.
void GENFMT(RunState& rs, int iimpr, const ListDescription& desc, int type, bool ident,
            std::span<char> fmt, int& status) {
  status = 0;
  const auto& s = desc.start;
  const auto& w = desc.width;
  const auto& d = desc.decimals;

  std::string text(TEXT_MAX, ' ');
  int len = 0;
  auto put = [&](char c) { AJOCAR(rs, iimpr, text, len, c); };
  auto num = [&](int v) { AJONUM(rs, iimpr, text, len, v); };

  // Gap before variable j (0-based): from the end of the variable before it in the list,
  // also when that one lies in the previous record.
  auto gap = [&](int j) { return j == 0 ? s[0] - 1 : s[j] - (s[j - 1] + w[j - 1]); };

  put('(');
  const int records = static_cast<int>(desc.record_ends.size());
  int previous_end = 0;
  for (int k = 0; k < records; ++k) {
    int first = previous_end;            // 0-based first variable of the record
    int last = desc.record_ends[k] - 1;  // 0-based last variable of the record
    previous_end = desc.record_ends[k];
    if (last < first) {
      put('/');
      continue;
    }
    if (first == 0 && ident) {
      if (s[0] != 1) {
        num(s[0] - 1);
        put('X');
        put(',');
      }
      put('A');
      num(w[0]);
      put(',');
      first = 1;
    }
    int j = first;
    while (j <= last) {
      int g = gap(j);
      if (g < 0) {
        put('T');
        num(s[j]);
        put(',');
        g = 0;
      }
      int m = 1;
      while (j + m <= last && d[j + m] == d[j] && w[j + m] == w[j] && gap(j + m) == g) ++m;
      if (m > 1) num(m);
      if (g != 0) {
        if (m > 1) put('(');
        num(g);
        put('X');
        put(',');
      }
      switch (type) {
        case LIST_INTEGERS:
          put('I');
          num(w[j]);
          break;
        case LIST_CHARACTERS: {
          bool wrap = m > 1 && g == 0;
          if (wrap) put('(');
          num(w[j]);
          put('A');
          put('1');
          if (wrap) put(')');
          break;
        }
        default:
          if (d[j] < 0) {
            put('E');
            num(w[j]);
            put('.');
            put('8');
          } else {
            put('F');
            num(w[j]);
            put('.');
            if (d[j] == 0)
              put('0');
            else
              num(d[j]);
          }
          break;
      }
      if (m > 1 && g != 0) put(')');
      put(',');
      j += m;
    }
    if (k < records - 1) put('/');
  }
  // The last character written (a "," or the "/" of an empty last record) closes the format.
  if (len > 1)
    text[len - 1] = ')';
  else
    put(')');

  // A caller's text shorter than 1200 characters must still hold the whole format.
  if (len > static_cast<int>(fmt.size())) {
    liste_io::free(rs, iimpr, {"le format genere depasse ", static_cast<int>(fmt.size())});
    liste_io::line(rs, iimpr, std::string(" ").append(text, 0, len));
    liste_io::free(rs, iimpr, {"execution abandonnee"});
    liste_io::stop();
  }
  std::fill(fmt.begin(), fmt.end(), ' ');
  std::copy_n(text.begin(), std::min<std::size_t>(fmt.size(), TEXT_MAX), fmt.begin());
}

}  // namespace cards
