// The fixed-column form of the cards: values in set columns of 80-column lines, with no card
// names and no ";".
#include <climits>

#include "cards/cards.h"
#include "cards/cards_internal.h"
#include "cards/reader_state.h"
#include "state/run_state.h"
#include "runtime/format.h"
#include "runtime/units.h"

namespace cards {

using namespace cards_detail;

namespace {

// Reads the next card line; returns 0 or 1 (end of input or a line that cannot be read).
int next_line(RunState& rs, std::string& line, int ientr, int iimpr, bool batch, bool echo) {
  CardState& cs = reader_state(rs).cards;
  int st = read_card_line(rs, ientr, line);
  if (st == rt::IOSTAT_END) return 1;
  if (st != 0) {
    report_line_error(rs, iimpr, "leclig", st, ientr, line);
    return 1;
  }
  if (batch && echo) put(rs, iimpr, std::string(11, ' ') + line);
  blank_comments(cs, line);
  return 0;
}

// An integer field, blanks not counting (an empty field is 0).
bool integer_field(std::string_view field, int& value) {
  std::string s;
  for (char c : field)
    if (c != ' ') s += c;
  std::size_t k = 0;
  bool negative = false;
  if (k < s.size() && (s[k] == '+' || s[k] == '-')) negative = s[k++] == '-';
  if (k == s.size()) {
    value = 0;
    return k == 0;
  }
  long long v = 0;
  for (; k < s.size(); ++k) {
    if (s[k] < '0' || s[k] > '9') return false;
    v = v * 10 + (s[k] - '0');
    if (v > static_cast<long long>(INT_MAX) + 1) return false;
  }
  if (negative) v = -v;
  if (v > INT_MAX || v < INT_MIN) return false;
  value = static_cast<int>(v);
  return true;
}

// Lines of the values read, for a TEST run.
template <typename Field>
void list_values(RunState& rs, int iimpr, int n, int per_line, Field field) {
  std::string line = " ";
  if (n == 0) put(rs, iimpr, "");
  for (int k = 0; k < n; ++k) {
    line += field(k);
    if ((k + 1) % per_line == 0 || k + 1 == n) {
      put(rs, iimpr, line);
      line = " ";
    }
  }
}

// Rewrites the one-digit fields of each request in the layout of the free form.
void regroup(int kind, int nival, std::span<int> ival) {
  const int group = kind == 3 ? 5 : 10;
  const int requests = (nival + 1) / group;
  for (int r = 0; r < requests; ++r) {
    int c[11] = {0};  // c[1..group]; places beyond the caller's count read as 0
    for (int k = 1; k <= group; ++k) {
      int at = r * group + k - 1;
      c[k] = at < nival ? ival[at] : 0;
    }
    int f[11] = {0};
    switch (kind) {
      case 1:
        f[1] = 10 * c[1] + c[2];
        f[2] = 10 * c[3] + c[4];
        f[3] = c[5];
        f[4] = c[6];
        f[5] = 0;
        f[6] = c[7];
        f[7] = c[8];
        f[8] = c[9];
        f[9] = c[10];
        f[10] = 0;
        break;
      case 2:
        f[1] = 10 * c[1] + c[2];
        f[2] = c[3];
        f[3] = c[4];
        f[4] = c[5];
        f[5] = 0;
        for (int k = 6; k <= 9; ++k) f[k] = c[k];
        f[10] = 0;
        break;
      case 3:
        f[1] = 10 * c[1] + c[2];
        f[2] = c[3];
        f[3] = c[4];
        f[4] = c[5];
        f[5] = 0;
        break;
      case 4:
        f[1] = 10 * c[1] + c[2];
        for (int k = 2; k <= 9; ++k) f[k] = c[k + 1];
        f[10] = 0;
        break;
      case 5:
        f[1] = c[1];
        f[2] = c[2];
        f[3] = 10 * c[3] + c[4];
        for (int k = 4; k <= 9; ++k) f[k] = c[k + 1];
        f[10] = 0;
        break;
      default:
        return;
    }
    for (int k = 1; k <= group; ++k) {
      int at = r * group + k - 1;
      if (at < nival) ival[at] = f[k];
    }
  }
}

}  // namespace

// Reads the next line of the card input in the fixed-column form.
int LECLIG(RunState& rs, std::span<char> text, int ientr, int iimpr, bool batch, bool echo) {
  std::string line;
  int st = next_line(rs, line, ientr, iimpr, batch, echo);
  if (st == 0) fill_text(text, line, LINE_LENGTH);
  return st;
}

// Reads one card in the fixed-column form.
int LECFIX(RunState& rs, int format_index, const CardRead& card, bool tescar, bool impcar,
           std::span<int> ival, std::span<double> rval, std::span<std::string> names,
           std::span<char> text) {
  const bool batch = card.batch;
  const int nival = card.nival, nrval = card.nrval, nnames = card.nnames;
  const int ientr = card.ientr, iimpr = card.iimpr, noprg = card.noprg, nocart = card.nocart;
  std::string line;
  // Reads the card's next line into line and into the caller's text.
  auto read = [&]() -> int {
    if (next_line(rs, line, ientr, iimpr, batch, impcar) != 0) return 1;
    fill_text(text, line, LINE_LENGTH);
    return 0;
  };
  // Fields of `width` columns, per_line a line, as many lines as the count needs (at least
  // one line is read, as a formatted read of an empty list does).
  auto read_fields = [&](int count, int width, int per_line, auto&& take) -> int {
    int k = 0;
    do {
      if (read() != 0) return 1;
      for (int j = 0; j < per_line && k < count; ++j, ++k) {
        if (!take(k, std::string_view(line).substr(j * width, width))) {
          ERRPAR(rs, 12, iimpr);
          return 3;
        }
      }
    } while (k < count);
    return 0;
  };
  auto take_int = [&](int k, std::string_view f) { return integer_field(f, ival[k]); };

  const bool first = nocart <= 1;
  bool name_lines = false;
  int st = 0;
  if (!first) {
    switch (format_index) {
      case 1:  // "A80 "
      case 7:  // "BIZA"
        st = read();
        break;
      case 2:
        st = read_fields(nival, 5, 16, take_int);
        break;
      case 3:
        st = read_fields(nival, 1, 80, take_int);
        break;
      case 4:
        st = read_fields(nnames, 4, 20, [&](int k, std::string_view f) {
          names[k] = std::string(f);
          return true;
        });
        break;
      case 5:
        st = read_fields(nrval, 10, 8, [&](int k, std::string_view f) {
          return rt::read_real_field(f, 5, rval[k]);
        });
        break;
      case 6:
        st = read_fields(nival, 2, 40, take_int);
        break;
      case 8:
        if (!LISFOR(noprg, nocart)) {
          name_lines = true;
          st = read_fields(nnames, 4, 20, [&](int k, std::string_view f) {
            names[k] = std::string(f);
            return true;
          });
        }
        if (st == 0) st = read();
        if (st == 0) {
          // The record-format line is the run-time format: nothing of an earlier text
          // may follow it.
          fill_text(text, line, text.size());
        }
        break;
      default:
        break;
    }
  }
  if (st != 0) return st;

  if (tescar) {
    auto text80 = [&] { return padded(std::string_view(text.data(), text.size()), LINE_LENGTH); };
    if (first) {
      put(rs, iimpr, " " + text80());
    } else {
      switch (format_index) {
        case 1:
          put(rs, iimpr, " " + text80());
          break;
        case 2:
          list_values(rs, iimpr, nival, 16, [&](int k) { return int_field(ival[k], 6); });
          break;
        case 3:
          list_values(rs, iimpr, nival, 80, [&](int k) { return int_field(ival[k], 1); });
          break;
        case 4:
          list_values(rs, iimpr, nnames, 20, [&](int k) { return " " + padded(names[k], 4); });
          break;
        case 5:
          list_values(rs, iimpr, nrval, 8, [&](int k) { return fixed_field(rval[k], 10, 5); });
          break;
        case 6:
          list_values(rs, iimpr, nival, 40, [&](int k) { return int_field(ival[k], 2); });
          break;
        case 8:
          if (name_lines)
            list_values(rs, iimpr, nnames, 20, [&](int k) { return " " + padded(names[k], 4); });
          put(rs, iimpr, " " + text80());
          break;
        default:
          break;
      }
    }
  }
  if (!first && format_index == 3) {
    int kind = REGCHI(noprg, nocart);
    if (kind != 0) regroup(kind, nival, ival);
  }
  return 0;
}

}  // namespace cards
