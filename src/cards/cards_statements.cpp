// The statement reader of the card language and its value readers: keyword=value items,
// positional lists and request cards.
#include <algorithm>
#include <climits>

#include "cards/cards.h"
#include "cards/cards_internal.h"
#include "cards/program_cards.h"
#include "cards/reader_state.h"
#include "state/run_state.h"
#include "runtime/format.h"
#include "runtime/stop.h"
#include "runtime/text.h"
#include "runtime/unicode.h"
#include "runtime/units.h"

namespace cards {

using namespace cards_detail;

namespace {

// Raises the letters of a card line as the accent mode says.
void convert_line(const RunState& rs, std::string& line) {
  const ACCENT& acc = rs.accent;
  // Accented letters are raised with the others (a title's RÉPARTITION), as UTF-8 or as
  // single bytes.
  if (acc.MODACC == 0 && rs.unites.MAJMIN == 'A' - 'a') {
    line = rt::raised_latin(line);
    return;
  }
  for (char& ch : line) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (acc.MODACC == 1) {
      ch = static_cast<char>(acc.TABI2A[c]);
    } else if (acc.MODACC == 2) {
      ch = static_cast<char>(acc.TABA2I[c]);
    } else if (c >= 'a' && c <= 'z') {
      ch = static_cast<char>(c + rs.unites.MAJMIN);
    }
  }
}

}  // namespace

// Reads the next piece of the current statement of the card input.
int LECREP(RunState& rs, std::string& piece, int unit, bool batch, bool echo) {
  CardState& cs = reader_state(rs).cards;
  const int iimpr = rs.unites.IIMPR;
  cs.terminator = ' ';
  piece.clear();
  cs.raw_piece.clear();
  bool skipping = true;
  if (!rs.units.opened(unit)) {
    rt::write_free(rs.units, iimpr, {"lecrep: ERREUR: ", unit, " pas ouvert"});
    rt::write_free(rs.units, iimpr, {"  abandon"});
    return 1;
  }
  for (;;) {
    if (cs.column > static_cast<int>(std::max<std::size_t>(
                        cs.line.size(), static_cast<std::size_t>(LINE_LENGTH)))) {
      std::string line;
      int st = read_card_line(rs, unit, line);
      if (st == rt::IOSTAT_END) {
        rt::write_free(rs.units, iimpr, {"lecrep: ERREUR: fin prematuree du fichier parametre"});
        if (cs.comment)
          rt::write_free(rs.units, iimpr, {"       NOTE: commentaire par /* en cours!"});
        rt::write_free(rs.units, iimpr, {"    peut-etre manque-t-il un ; en fin de ligne!"});
        return 1;
      }
      if (st != 0) {
        report_line_error(rs, iimpr, "lecrep", st, unit, line);
        return 1;
      }
      std::string raw = line;
      convert_line(rs, line);
      if (batch && echo) put(rs, iimpr, std::string(11, ' ') + line);
      blank_comments(cs, line);
      // Raising keeps every byte in its place; what a comment blanked is blank in both.
      if (raw.size() != line.size()) raw = line;
      for (std::size_t k = 0; k < line.size(); ++k)
        if (line[k] == ' ') raw[k] = ' ';
      cs.raw_line = std::move(raw);
      cs.line = std::move(line);
      cs.column = 1;
      skipping = true;
    }
    while (cs.column <= static_cast<int>(cs.line.size())) {
      char c = cs.line[cs.column - 1];
      ++cs.column;
      if (skipping && c == ' ') continue;
      skipping = false;
      piece += c;
      cs.raw_piece += static_cast<std::size_t>(cs.column - 2) < cs.raw_line.size()
                          ? cs.raw_line[cs.column - 2]
                          : c;
      if (c == ';') {
        cs.terminator = ';';
        break;
      }
    }
    if (!piece.empty()) return 0;
  }
}

// Splits the card name off the front of a statement piece.
int NOMINS(std::string& piece, std::string& name) {
  std::size_t sep = piece.find_first_of(" ;");
  if (sep == std::string::npos || sep == 0 || sep > 10) return 1;
  name = padded(std::string_view(piece).substr(0, sep), 10);
  std::size_t rest = piece.find_first_not_of(' ', sep);
  piece = rest == std::string::npos ? std::string() : piece.substr(rest);
  return 0;
}

// Parses a card label: its card name and the value names after its ":".
int ANALIB(std::string_view label, int expected, LabelParse& parse) {
  parse = LabelParse{};
  std::string lab = padded(label, LINE_LENGTH);
  std::size_t blank = lab.find(' ');
  if (blank == 0 || blank > 10) return 1;
  parse.card = padded(std::string_view(lab).substr(0, blank), 10);
  bool colon = false;
  bool names_form = false;
  int started = 0;
  std::string current;
  bool done = false;
  auto end_name = [&] {
    if (current.empty()) return;
    parse.values.push_back(padded(current, 10));
    current.clear();
    if (static_cast<int>(parse.values.size()) >= expected)
      done = true;
    else
      ++started;
  };
  for (std::size_t k = blank; k < lab.size() && !done; ++k) {
    char c = lab[k];
    if (!colon) {
      if (c == ':') {
        colon = true;
        started = 1;
      }
      continue;
    }
    if (c == ',') {
      end_name();
    } else if (c == ' ') {
      if (started >= expected) end_name();
    } else {
      names_form = true;
      current += c;
      if (current.size() > 10) return 1;
    }
  }
  if (!done) end_name();
  if (!colon) return 3;
  parse.names_form = names_form;
  if (names_form && static_cast<int>(parse.values.size()) < expected) return 2;
  if (static_cast<int>(parse.values.size()) > expected && expected >= 0)
    parse.values.resize(expected);
  return 0;
}

// Value of one character for the number conversion.
int VALCHI(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c == '-') return 10;
  return -1;
}

// Converts decimal digits with an optional leading "-" to an integer.
int CONVEN(std::string_view text, int& value) {
  long long v = 0;
  bool negative = false;
  for (std::size_t k = 0; k < text.size(); ++k) {
    int d = VALCHI(text[k]);
    if (d == 10 && k == 0) {
      negative = true;
      continue;
    }
    if (d < 0 || d > 9) return 1;
    v = v * 10 + d;
    if (v > static_cast<long long>(INT_MAX) + 1) return 1;
  }
  if (negative) v = -v;
  if (v > INT_MAX || v < INT_MIN) return 1;
  value = static_cast<int>(v);
  return 0;
}

namespace {

// A real written as digits with an optional leading "-" and one decimal point.
bool convert_real(std::string_view text, double& value) {
  bool negative = !text.empty() && text[0] == '-';
  std::string_view body = negative ? text.substr(1) : text;
  std::size_t dot = body.find('.');
  std::string_view whole = body.substr(0, dot);
  std::string_view fraction =
      dot == std::string_view::npos ? std::string_view() : body.substr(dot + 1);
  int w = 0, f = 0;
  if (CONVEN(whole, w) != 0 || CONVEN(fraction, f) != 0) return false;
  if (w < 0 || f < 0) return false;
  // The digits are checked; the value is the decimal number they write, correctly rounded.
  std::string digits(whole.empty() ? std::string_view("0") : whole);
  digits += '.';
  digits += fraction;
  if (!rt::read_real_field(digits, 0, value)) return false;
  if (negative) value = -value;
  return true;
}

struct Pair {
  std::string keyword;  // 10 characters
  bool has_value = false;
  int ivalue = 0;
  double rvalue = 0.0;
};

[[noreturn]] void stop_too_long(RunState& rs, int iimpr) {
  rt::write_free(rs.units, iimpr, {"Zavovo89, decrip: ci dessus trop long"});
  throw rt::ProcessStop{1};
}

}  // namespace

// Reads the keyword=value items of a statement.
int DECRIP(RunState& rs, std::string& piece, const std::vector<std::string>& value_names,
           const ValueRead& read, std::span<int> ival, std::span<double> rval) {
  const int nival = read.nival, nrval = read.nrval;
  const bool reals = read.reals;
  const int ientr = read.ientr, iimpr = read.iimpr;
  const bool batch = read.batch, echo = read.echo;
  const int nv = reals ? nrval : nival;
  std::vector<Pair> pairs;
  std::string gathered;
  bool value_open = false;
  bool incomplete = false;  // "=" without a keyword before it or a value after it
  int status = 0;

  bool too_large = false;  // an integer value of digits beyond the largest integer
  auto number_text = [&](std::string_view t) {
    if (reals) return false;
    if (!t.empty() && t[0] == '-') t.remove_prefix(1);
    return !t.empty() && t.find_first_not_of("0123456789") == std::string_view::npos;
  };
  auto close_value = [&]() -> bool {
    Pair& p = pairs.back();
    bool ok = reals ? convert_real(gathered, p.rvalue) : CONVEN(gathered, p.ivalue) == 0;
    if (!ok && number_text(gathered)) too_large = true;
    p.has_value = true;
    gathered.clear();
    value_open = false;
    return ok;
  };

  bool ended = false;
  for (;;) {
    for (char c : piece) {
      if (c == ',' || c == ' ' || c == ';') {
        if (value_open && !gathered.empty() && !close_value()) {
          status = too_large ? 21 : 6;
          break;
        }
        if (c == ';') {
          ended = true;
          break;
        }
      } else if (c == '=') {
        if (value_open || gathered.empty()) incomplete = true;
        pairs.push_back(Pair{padded(gathered, 10)});
        gathered.clear();
        value_open = true;
      } else {
        // A number of more digits than any value is told as too large, not too long.
        gathered += c;  // a value ends with its line: at most a line's length
        if (gathered.size() > 10 && !(value_open && number_text(gathered)))
          stop_too_long(rs, iimpr);
      }
    }
    if (status != 0 || ended) break;
    // The end of a line ends a value; a keyword may go on on the next line.
    if (value_open && !gathered.empty() && !close_value()) {
      status = too_large ? 21 : 6;
      break;
    }
    if (LECREP(rs, piece, ientr, batch, echo) != 0) {
      status = 1;
      break;
    }
  }
  if (status == 0) {
    if (value_open || !gathered.empty()) incomplete = true;
    if (incomplete) {
      status = 3;
    } else if (static_cast<int>(pairs.size()) > nv) {
      status = 4;
    } else {
      for (int k = 0; k < nv; ++k) {
        if (reals)
          rval[k] = 0.0;
        else
          ival[k] = 0;
      }
      for (const Pair& p : pairs) {
        int at = -1;
        for (int k = 0; k < nv && k < static_cast<int>(value_names.size()); ++k) {
          if (value_names[k] == p.keyword) {
            at = k;
            break;
          }
        }
        if (at < 0) {
          status = 5;
          break;
        }
        if (reals)
          rval[at] = p.rvalue;
        else
          ival[at] = p.ivalue;
      }
    }
  }
  if (status != 0) ERRPAR(rs, status, iimpr);
  return status;
}

namespace {

// Drops the blanks just before and just after each "-" and "*".
std::string compact(std::string_view piece) {
  std::string out;
  out.reserve(piece.size());
  for (std::size_t k = 0; k < piece.size(); ++k) {
    char c = piece[k];
    if (c == ' ') {
      if (!out.empty() && (out.back() == '-' || out.back() == '*')) continue;
      std::size_t next = piece.find_first_not_of(' ', k);
      if (next != std::string_view::npos && (piece[next] == '-' || piece[next] == '*')) continue;
    }
    out += c;
  }
  return out;
}

// Splits a name of a series into its root and the value of its trailing digits.
bool split_series_side(std::string_view side, std::string& root, int& number) {
  std::size_t k = side.size();
  while (k > 0 && side[k - 1] >= '0' && side[k - 1] <= '9') --k;
  root = std::string(side.substr(0, k));
  std::string_view digits = side.substr(k);
  while (digits.size() > 1 && digits[0] == '0') digits.remove_prefix(1);
  if (digits.size() > 4) return false;  // above 999 whatever it is
  return CONVEN(digits, number) == 0;
}

struct ListReader {
  RunState& rs;
  int iimpr;
  int nival;
  std::span<int> ival;
  int nnames;
  std::span<std::string> names;
  bool want_names;
  bool count_excess;     // integers beyond nival are counted in excess, not stored
  int count = 0;         // values or names stored so far
  long long excess = 0;  // integers given beyond nival (count_excess only)

  static constexpr int OVERFLOW_NAMES = -1;  // status 1 without an ERRPAR line

  // More integers than the program's table holds: the run cannot go on.
  [[noreturn]] void too_long(bool interval) {
    if (interval)
      rt::write_free(rs.units, iimpr,
                     {"Liste en cours trop longue ", "longueur attendue: ", nival});
    else
      rt::write_free(rs.units, iimpr, {"Liste en cours trop longue"});
    throw rt::ProcessStop{1};
  }

  // `left` integers of a token that find no place: counted as excess when the program asked
  // for it (the ones that fit are stored), otherwise the run stops.
  void overflow(long long left, bool interval) {
    if (!count_excess) too_long(interval);
    excess = std::min<long long>(excess + left, INT_MAX);
  }

  void store(int v) { ival[count++] = v; }

  int add_name(const std::string& name) {
    if (count >= nnames) {
      rt::write_free(rs.units, iimpr, {"LA LISTE COMPTE PLUS DE VARIABLE QUE ATTENDU"});
      return OVERFLOW_NAMES;
    }
    names[count++] = padded(name, 4);
    return 0;
  }

  int name_token(const std::string& tok) {
    std::size_t dash = tok.find('-');
    if (dash == std::string::npos) return add_name(tok);
    if (tok.find('-', dash + 1) != std::string::npos) return 15;
    std::string root1, root2;
    int first = 0, last = 0;
    if (!split_series_side(std::string_view(tok).substr(0, dash), root1, first) ||
        !split_series_side(std::string_view(tok).substr(dash + 1), root2, last))
      return 15;
    if (root1.empty() || root1 != root2 || last > 999) return 15;
    if (first > last) return 16;
    std::size_t cut = last < 10 ? 3 : last < 100 ? 2 : 1;
    std::string root = root1.substr(0, cut);
    for (int n = first; n <= last; ++n) {
      int st = add_name(root + std::to_string(n));
      if (st != 0) return st;
    }
    return 0;
  }

  int integer_token(const std::string& tok) {
    std::size_t star = tok.find('*');
    std::size_t dash = tok.find('-');
    if (star != std::string::npos) {
      if (tok.find('*', star + 1) != std::string::npos || dash != std::string::npos) return 12;
      int n = 0, v = 0;
      if (CONVEN(std::string_view(tok).substr(0, star), n) != 0 || n < 1) return 12;
      if (CONVEN(std::string_view(tok).substr(star + 1), v) != 0) return 12;
      const int fit = std::min(n, nival - count);
      if (n > fit) overflow(n - fit, false);
      for (int k = 0; k < fit; ++k) store(v);
      return 0;
    }
    if (dash != std::string::npos) {
      if (tok.find('-', dash + 1) != std::string::npos) return 12;
      int a = 0, b = 0;
      if (CONVEN(std::string_view(tok).substr(0, dash), a) != 0 ||
          CONVEN(std::string_view(tok).substr(dash + 1), b) != 0 || a < 1 || b < 1)
        return 12;
      if (a > b) return 13;
      const long long n = static_cast<long long>(b) - a + 1;
      const int fit = static_cast<int>(std::min<long long>(n, nival - count));
      if (n > fit) overflow(n - fit, true);
      for (int k = 0; k < fit; ++k) store(a + k);
      return 0;
    }
    int v = 0;
    if (CONVEN(tok, v) != 0) return 12;
    if (count < nival)
      store(v);
    else
      overflow(1, false);
    return 0;
  }

  int token(const std::string& tok) { return want_names ? name_token(tok) : integer_token(tok); }
};

}  // namespace

// Reads a positional list of integers or names.
int LECLIS(RunState& rs, std::string& piece, int nival, std::span<int> ival, int nnames,
           std::span<std::string> names, bool want_names, int ientr, int iimpr, bool batch,
           bool echo) {
  if (!want_names)
    for (int k = 0; k < nival; ++k) ival[k] = 0;
  ListReader reader{rs,     iimpr, nival,      ival,
                    nnames, names, want_names, reader_state(rs).cards.count_excess};
  std::string tok;
  int status = 0;
  bool ended = false;
  for (;;) {
    std::string text = compact(piece);
    for (char c : text) {
      if (c == ' ' || c == ',' || c == ';') {
        if (!tok.empty()) {
          status = reader.token(tok);
          tok.clear();
          if (status != 0) break;
        }
        if (c == ';') {
          ended = true;
          break;
        }
      } else {
        tok += c;
        if (tok.size() > 20) {
          status = 11;
          break;
        }
      }
    }
    if (status != 0 || ended) break;
    // A line end separates tokens.
    if (!tok.empty()) {
      status = reader.token(tok);
      tok.clear();
      if (status != 0) break;
    }
    if (LECREP(rs, piece, ientr, batch, echo) != 0) {
      status = 1;
      break;
    }
  }
  if (!want_names)
    reader_state(rs).cards.list_count =
        static_cast<int>(std::min<long long>(reader.count + reader.excess, INT_MAX));
  if (status == ListReader::OVERFLOW_NAMES) return 1;
  if (status == 0 && want_names && reader.count != nnames) status = 17;
  if (status != 0) ERRPAR(rs, status, iimpr);
  return status;
}

namespace {

using Layout = RequestLayout;

void lay_out(Layout layout, const std::vector<int>& t, int* g) {
  auto digits = [&](int v, int* d) {
    d[0] = v / 100;
    d[1] = v / 10 - 10 * (v / 100);
    d[2] = v - 10 * (v / 10);
  };
  switch (layout) {
    case Layout::A:
      for (int k : {0, 1, 2, 3}) g[k] = t[k];
      g[4] = 0;
      for (int k : {4, 5, 6, 7}) g[k + 1] = t[k];
      g[9] = 0;
      break;
    case Layout::B:
      for (int k : {0, 1, 2}) g[k] = t[k];
      g[3] = g[4] = 0;
      for (int k : {3, 4, 5, 6}) g[k + 2] = t[k];
      g[9] = 0;
      break;
    case Layout::C:
      for (int k : {0, 1, 2, 3}) g[k] = t[k];
      g[4] = 0;
      g[5] = t[4];
      digits(t[5], g + 6);
      g[9] = 0;
      break;
    case Layout::D:
      for (int k : {0, 1, 2, 3}) g[k] = t[k];
      g[4] = g[5] = 0;
      digits(t[4], g + 6);
      g[9] = 0;
      break;
    case Layout::E:
      for (int k : {0, 1, 2, 3}) g[k] = t[k];
      g[4] = 0;
      break;
    case Layout::F:
      for (int k = 0; k < 9; ++k) g[k] = t[k];
      g[9] = 0;
      break;
    case Layout::G:
      for (int k = 0; k < 8; ++k) g[k] = t[k];
      g[8] = g[9] = 0;
      break;
  }
}

}  // namespace

// The request cards are those of the programs' plans (program_cards.h).
int REQCAR(int noprg, int nocart) { return request_row(noprg, nocart); }

int REGCHI(int noprg, int nocart) {
  const RequestFacts* facts = request_facts(REQCAR(noprg, nocart));
  return facts ? facts->kind : 0;
}

// Number of value names that the label of request card row `row` holds.
int request_value_names(int row) {
  const RequestFacts* facts = request_facts(row);
  return facts ? facts->names : 0;
}

// Reads the request statements of a request card.
int LECREQ(RunState& rs, std::string& piece, std::span<int> ival, int nival,
           const std::vector<std::string>& value_names, int ientr, int iimpr, bool batch,
           std::string_view card4, int row, bool echo) {
  const RequestFacts* facts = request_facts(row);
  if (!facts) return 2;
  const RequestFacts& rr = *facts;
  const int group = rr.layout == Layout::E ? 5 : 10;
  const int requests = nival / group;
  const int nv = rr.names;
  int status = 0;
  for (int r = 1; r <= requests && status == 0; ++r) {
    if (r > 1) {
      std::string name;
      if (LECREP(rs, piece, ientr, batch, echo) != 0) {
        status = 1;
        break;
      }
      if (piece.size() < 4 || NOMINS(piece, name) != 0 || name.substr(0, 4) != card4) {
        status = 2;
        break;
      }
    }
    std::vector<int> t(nv, 0);
    if (DECRIP(rs, piece, value_names,
               {.nival = nv, .ientr = ientr, .iimpr = iimpr, .batch = batch, .echo = echo}, t,
               {}) != 0)
      return 3;
    lay_out(rr.layout, t, ival.data() + (r - 1) * group);
  }
  if (status != 0) ERRPAR(rs, status, iimpr);
  return status;
}

}  // namespace cards
