// Portable files: the character stream (GETCAR), its numbers and strings (GETNUM, GETCHA),
// the header and dictionary (DSPP) and the cases (LIRSPS).
#include <cmath>
#include <string>
#include <vector>

#include "exchange/exchange.h"
#include "exchange/exchange_state.h"
#include "runtime/units.h"

using namespace exchange;

namespace {

const std::string kSignature = "0SPSSPORT";
constexpr int kLine = 80;
constexpr long long kMaxString = 65535;  // longest string the reader takes

int digit30(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'T') return c - 'A' + 10;
  return -1;
}

int current_ordinal(RunState& rs) {
  int u = rs.extuni.EXTCOU - 11;
  return u >= 0 && u < 4 ? u : 0;
}

PortableStream& stream(RunState& rs) { return state(rs).portable[current_ordinal(rs)]; }

// Reads lines into the window until it holds a character past `next`; false at the end.
bool fill(RunState& rs, PortableStream& s) {
  const int unit = rs.extuni.EXTCOU;
  while (s.next >= s.window.size() || !s.signature) {
    if (s.end_of_file) return false;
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
    // A line is 80 characters: a shorter one was cut of its trailing blanks. A longer one is
    // taken whole.
    if (line.size() < static_cast<std::size_t>(kLine)) line.resize(kLine, ' ');
    for (char c : line)
      if (static_cast<unsigned char>(c) >= 32) s.window += c;
    if (!s.signature) {
      std::size_t at = s.window.find(kSignature);
      if (at != std::string::npos) {
        s.signature = true;
        s.window.erase(0, at);
        s.next = 0;
      } else if (s.window.size() > kSignature.size()) {
        s.window.erase(0, s.window.size() - (kSignature.size() - 1));
      }
    }
  }
  return true;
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
  if (s.pushed) {
    s.pushed = false;
    return s.pushed_char;
  }
  if (!fill(rs, s)) {
    listing(rs, {" fin de fichier $F", rs.extuni.EXTCOU});
    listing(rs, {static_cast<long>(s.next), static_cast<long>(s.window.size())});
    stop(rs);
  }
  return s.window[s.next++];
}

void GETNUM(RunState& rs, int id1, double& x, long long& n, int id2, bool* missing) {
  ExchangeState& st = state(rs);
  if (missing) *missing = false;
  n = 0;
  x = 0.0;
  double integer = 0.0;
  double sign = 1.0;
  int count = 0;
  double fraction = 0.0;
  double scale = 1.0;
  bool in_fraction = false;
  for (;;) {
    char c = GETCAR(rs);
    ++count;
    if (c == '/') break;
    if (c == '-' && count == 1) {
      sign = -1.0;
      continue;
    }
    if (c == '-' || c == '+') {
      const bool up = c == '+';
      double e = 0.0;
      for (;;) {
        char d = GETCAR(rs);
        if (d == '/') break;
        int v = digit30(d);
        if (v < 0) {
          console(rs, {"ERREUR hors alphabet spss: ascii=", static_cast<int>(static_cast<unsigned char>(d)),
                       std::string(1, d)});
          console(rs, {"le traitement continu, caractere ignore"});
          continue;
        }
        e = e * 30 + v;
      }
      double power = std::pow(30.0, up ? e : -e);
      double value = sign * (integer + fraction) * power;
      x = value;
      n = std::isfinite(value) && std::fabs(value) < 9.2e18 ? static_cast<long long>(value) : 0;
      return;
    }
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
      listing(rs, {"DSPSS GETNUM Incompris * quand nb=", static_cast<long long>(integer),
                   " nc=", count});
      listing(rs, {"   pour le fichier spss ", id2, " appel=", id1});
      stop(rs);
    }
    if (c == '.' && !in_fraction) {
      in_fraction = true;
      continue;
    }
    int v = digit30(c);
    if (in_fraction) {
      if (v < 0) {
        listing(rs, {"DSPSS: GETNUM: ERREUR hors alphabet spss: ascii=",
                     static_cast<int>(static_cast<unsigned char>(c)), std::string(1, c)});
        listing(rs, {"  le traitement continue, caractere ignore"});
        window_lines(rs, "  position dans la \"ligne:\" ");
        continue;
      }
      scale /= 30.0;
      fraction += v * scale;
      continue;
    }
    if (v < 0) {
      listing(rs, {"DSPSS: GETNUM: ERREUR hors alphabet spss: ascii=",
                   static_cast<int>(static_cast<unsigned char>(c)), std::string(1, c)});
      window_lines(rs, "  position jin  dans la \"ligne:\" ");
      window_lines(rs, "  position jout dans la \"ligne:\" ");
      listing(rs, {"   pour le fichier spss ", id2, " appel:", id1});
      listing(rs, {"  le traitement est termine"});
      st.number_error = true;
      x = integer;
      n = integer < 9.2e18 ? static_cast<long long>(integer) : 0;
      return;
    }
    integer = integer * 30 + v;
  }
  x = sign * (integer + fraction);
  n = integer < 9.2e18 ? static_cast<long long>(sign * integer) : 0;
}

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
  len = static_cast<int>(std::min<long long>(length, 16));
}

namespace {

// Skips one value of a variable's type: a string or a number.
void skip_value(RunState& rs, bool text) {
  std::string s;
  int len = 0;
  double x = 0;
  long long n = 0;
  if (text) GETCHA(rs, 30, s, len);
  else GETNUM(rs, 31, x, n, 0);
}

}  // namespace

void DSPP(RunState& rs, int n, int& /*ierr*/, int& nvar) {
  const int unit = 10 + n;
  const int u = n - 1;
  EXTUNI& ext = rs.extuni;
  if (ext.dictionary_read[u] > 0) {
    listing(rs, {"dspss.for: dspp double appel pour", n});
    stop(rs);
  }
  ext.dictionary_read[u] = 1;
  ext.EXTCOU = unit;
  PortableStream& s = state(rs).portable[u];
  s = PortableStream{};
  listing(rs, {""});
  listing(rs, {" Lecture Transport SPSS $F" + two_digits(unit)});
  rs.units.rewind(unit);
  ExchangeState& st = state(rs);
  const int base = rs.extdic.BASDIC[u];
  long long count = -1;
  int k = 0;  // variables read
  std::string text;
  int len = 0;
  double x = 0;
  long long number = 0;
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
      case '1': GETCHA(rs, 3, text, len), check("systeme"), listing(rs, {"Systeme  : ", text}); break;
      case '2': GETCHA(rs, 4, text, len), check("site"), listing(rs, {"Site     : ", text}); break;
      case '3': GETCHA(rs, 5, text, len), check("file"), listing(rs, {"File     : ", text}); break;
      case '4': {
        GETNUM(rs, 6, x, count, 0);
        check("nombre de variables");
        listing(rs, {"# de var.: ", count});
        listing(rs, {""});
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
        const char letter = f[0] == 1 ? 'A' : 'N';
        if (ext.VERBEU[u]) {
          char line[200];
          std::snprintf(line, sizeof line, "%4d%4lld%4lld%4lld %c %4lld%4lld%4lld%4lld %s", k,
                        f[5], tag_width, f[0], letter, f[1], f[2], f[3], f[4], name.c_str());
          rs.units.write_line(rs.unites.IIMPR, line);
        }
        std::string stored = name.substr(0, std::min<std::size_t>(4, name.size()));
        stored.resize(8, ' ');
        rs.dicext.NOMDIC[base + k - 1] = stored;
        rs.dicext.TYPDIC[base + k - 1] = letter;
        break;
      }
      // Missing values and the label of the variable just read.
      case '8': case '9': case 'A': case 'B': {
        if (k == 0) {
          listing(rs, {"SPSS: paragraphe inconnu: ", std::string(1, tag)});
          stop(rs);
        }
        const bool text_var = rs.dicext.TYPDIC[base + k - 1] == 'A';
        skip_value(rs, text_var);
        if (tag == 'B') skip_value(rs, text_var);
        check("valeur manquante");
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
        bool text_var = false;
        for (long long v = 0; v < vars; ++v) {
          GETCHA(rs, 14, text, len);
          check("value label");
          listing(rs, {"value label pour ", text});
          std::string four = text.substr(0, std::min<std::size_t>(4, text.size()));
          four.resize(4, ' ');
          for (int i = 0; i < k; ++i)
            if (rs.dicext.NOMDIC[base + i].compare(0, 4, four) == 0)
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
        s.reals.assign(k, 0.0);
        s.missing.assign(k, false);
        s.texts.assign(k, std::string(16, ' '));
        return;
      }
      default:
        listing(rs, {"SPSS: paragraphe inconnu: ", std::string(1, tag)});
        stop(rs);
    }
  }
}

void LIRSPS(RunState& rs, int nl, std::string& ident, std::string& cv, std::span<double> rv,
            std::span<int> iv, int nv, int nc, int& iend, std::string_view kind,
            std::string_view fmt) {
  iend = 1;
  const int u = current_ordinal(rs);
  PortableStream& s = state(rs).portable[u];
  ExchangeState& st = state(rs);
  const int count = std::min<int>(rs.extdic.NVADIC[u], static_cast<int>(s.reals.size()));
  const int base = rs.extdic.BASDIC[u];
  for (int k = 0; k < count; ++k) {
    const char t = rs.dicext.TYPDIC[base + k];
    st.number_error = false;
    if (t == 'A') {
      std::string text;
      int len = 0;
      GETCHA(rs, 21, text, len);
      if (!st.number_error) {
        text.resize(16, ' ');
        s.texts[k] = text.substr(0, 16);
      }
    } else if (t == 'N') {
      double x = 0;
      long long n = 0;
      bool missing = false;
      GETNUM(rs, 22, x, n, 0, &missing);
      s.reals[k] = x;
      s.missing[k] = missing;
    } else {
      console(rs, {"type spss inconnu: ", std::string(1, t)});
      stop(rs);
    }
    if (st.number_error) return;
  }
  const long row = ++s.cases;
  for (int L = 2; L <= nl + nv; ++L) {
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
    if (L == 2 && kind != "FF" && t == 'N') {
      listing(rs, {"la variable IDEN doit etre de type alpha8"});
      return;
    }
    if (t == 'A') {
      const std::string& value = s.texts[k - 1];
      if (L == 2 && nl == 2) ident = value.substr(0, 4);
      if (kind == "A1" || (L == 3 && kind == "AA")) {
        if (nc > 16) {
          listing(rs, {"AOUI: au plus 16 caracteres par valeur, demandes: " + std::to_string(nc)});
          return;
        }
        if (static_cast<int>(cv.size()) < nc) cv.resize(static_cast<std::size_t>(nc), ' ');
        for (int i = 0; i < nc; ++i) cv[i] = value[i];
      }
    } else if (kind == "AF" || kind == "AI" || kind == "FF") {
      if (s.missing[k - 1]) {
        listing(rs, {"AOUI: valeur manquante pour la variable " +
                     trimmed(rs.dicext.NOMDIC[base + k - 1]) + " au cas " + std::to_string(row) +
                     " du fichier " + rs.units.name(rs.extuni.EXTCOU)});
        listing(rs, {"les programmes n'acceptent pas de donnees manquantes: execution arretee"});
        stop(rs);
      }
      if (!std::isfinite(s.reals[k - 1])) {
        listing(rs, {"Erreur conversion numerique: valeur non finie pour la variable " +
                     trimmed(rs.dicext.NOMDIC[base + k - 1]) + " au cas " + std::to_string(row)});
        return;
      }
      const int i = L - nl - 1;
      if (kind == "AI") {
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
