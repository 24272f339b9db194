// BASCUL: turns the names of an external table's list into dictionary entry numbers.
#include <algorithm>
#include <string>
#include <vector>

#include "exchange/exchange.h"
#include "exchange/exchange_state.h"
#include "exchange/tab_text.h"
#include "runtime/text.h"
#include "runtime/unicode.h"
#include "runtime/units.h"

using namespace exchange;

namespace {

constexpr int kWords = 300;            // 4-character words of a run-time format
const std::string kInterval = "--  ";  // the interval mark of a list

std::string word_at(const std::string& fmt, int w) {
  std::size_t at = static_cast<std::size_t>(w - 1) * 4;
  std::string s = at < fmt.size() ? fmt.substr(at, 4) : std::string();
  s.resize(4, ' ');
  return s;
}

bool blank(const std::string& w) { return w.find_first_not_of(' ') == std::string::npos; }

}  // namespace

void BASCUL(RunState& rs, int unit, std::string& fmt, int nval, int& iend, RowKind kind) {
  if (fmt.size() < 4 * kWords) fmt.resize(4 * kWords, ' ');
  fmt[1] = '*';
  const char letter = fmt[3];
  if (letter != 'S') {
    if (!rs.units.opened(unit)) {
      listing(rs, {"unite ", unit, " non ouverte frappez return"});
      stop_after_return(rs);
    }
    if (!reopen_by_bytes(rs, unit)) {
      listing(rs, {"unite ", unit, " ne peut pas etre relue par octet"});
      iend = 1;
      return;
    }
  }
  const int ioff = kind == RowKind::Letters ? 1 : 2;
  EXTUNI& ext = rs.extuni;
  ext.EXTTYP = base_kind_of_letter(letter);
  if (ext.EXTTYP == BaseKind::None) {
    console(rs, {"erreur type de fichier importe dans bascul RETURN"});
    stop_after_return(rs);
  }
  if (unit < 11 || unit > 14) {
    listing(rs, {"lecture sas/spss/excel limitee a $f11 a $f14"});
    listing(rs, {"lecture demandee pour unite logique=", unit});
    iend = 1;
    return;
  }
  ext.EXTCOU = unit;
  const int u = unit - 11;
  state(rs).rows[u] = 0;
  state(rs).ahead[u].reset();
  state(rs).list_words[u].clear();
  state(rs).identifiers[u] = {};
  state(rs).tab_read[u] = letter == 'E';
  const int last = nval + ioff;
  if (nval < 0 || last > kWords) {
    listing(rs, {"BASCUL: la liste demandee depasse " + std::to_string(kWords) +
                 " mots: " + std::to_string(last)});
    iend = 1;
    return;
  }

  std::vector<std::string> words(kWords + 1);  // words[1] .. words[300]
  for (int w = 1; w <= kWords; ++w) words[w] = word_at(fmt, w);
  auto write_back = [&] {
    for (int w = 2; w <= kWords; ++w) fmt.replace(static_cast<std::size_t>(w - 1) * 4, 4, words[w]);
  };

  // Resolution: each list name becomes the entry that holds it (rt::named_entries): the name
  // written as the word, as typed then as read; else the one name equal to it case aside
  // (several are refused); else those that the word's first four characters begin, of which
  // the first is read, as the heading's note said.
  const int base = rs.extdic.BASDIC[u];
  const int count = rs.extdic.NVADIC[u];
  const std::vector<std::string>& names = rs.dicext.NOMDIC;
  // A tab text's names are read in the code of its heading, decided once from all of its
  // bytes (a one-byte name keeps its four bytes whatever its last one looks like); the other
  // bases' in the code of all of their names.
  const bool tab_text = letter == 'E';
  const rt::TextCode code = state(rs).heading_code[u];
  std::vector<std::string> entries;
  std::string all;
  for (int i = 1; i <= count; ++i) {
    const int e = base + i - 1;
    if (e < 0 || e >= static_cast<int>(names.size())) break;
    const std::string& whole = rs.dicext.WHOLE[static_cast<std::size_t>(e)];
    entries.push_back(whole.empty() ? names[e] : whole);
    all += entries.back() + ' ';
  }
  // The card's words whole, where DESFMT kept them for this list, and as typed.
  const std::vector<std::string>& card_words = rs.dicext.LISWORDS[u];
  const std::vector<std::string>& typed_words = rs.dicext.LISTYPED[u];
  // Each word of the list to resolve: its place, as typed, as read.
  struct ListWord {
    int w;
    std::string typed, whole;
  };
  std::vector<ListWord> list;
  for (int w = 2; w <= last; ++w) {
    const std::string& word = words[w];
    if (blank(word) || word == kInterval) continue;
    const std::size_t at = static_cast<std::size_t>(w - 2);
    // A name an interval inserted is written as the dictionary writes it (abcd), its word
    // raised as the entry is (ABCD).
    const std::string four =
        at < card_words.size() ? rt::cut_text(card_words[at], 4) : std::string();
    const bool card = at < card_words.size() &&
                      (four == word || rt::raised_ascii(four, rt::text_code(four, true)) == word);
    std::string whole = card ? card_words[at] : word;
    std::string typed =
        card && at < typed_words.size() && typed_words[at].size() == whole.size() ? typed_words[at]
                                                                                  : whole;
    list.push_back({w, std::move(typed), std::move(whole)});
  }
  // A tab text's heading that its bytes read in no code for sure is read in the one where
  // the card's words name its names (Windows-1250 beside 1252, Big5, ...): the rows and the
  // notes follow it.
  rt::NameCode name_code =
      tab_text ? rt::NameCode{code, state(rs).heading_page[u]} : rt::name_code(all);
  if (tab_text) {
    std::vector<rt::ListWord> said;
    for (const ListWord& l : list) said.push_back({l.typed, l.whole});
    name_code = rt::code_named_by(entries, name_code, said);
    state(rs).heading_code[u] = name_code.code;
    state(rs).heading_page[u] = name_code.page;
  }
  const rt::NameKeys keys = rt::name_keys(entries, name_code);
  bool refused = false;
  // The listing is in the protocol's code: where it is UTF-8 (a word of the card is) and the
  // file is not, the names it shows are converted to UTF-8.
  bool utf8_card = false;
  for (const std::string& typed : typed_words.empty() ? card_words : typed_words)
    utf8_card = utf8_card || rt::text_code(typed) == rt::TextCode::Utf8;
  auto shown = [&](const std::string& name) {
    return trimmed(listed_name(rs, name, name_code, utf8_card));
  };
  iend = 0;
  // The words resolved here: a name may begin with a digit (a heading 1990), and an entry
  // number of 1000 has no blank in front.
  std::vector<bool> resolved(kWords + 1, false);
  for (const ListWord& l : list) {
    const int w = l.w;
    const std::string word = words[w];
    const std::string& typed = l.typed;
    const rt::Naming named = rt::named_entries(keys, typed, l.whole, name_code);
    std::vector<int> found;
    for (int e : named.entries) found.push_back(e + 1);
    // The names are shown as the file writes them, whole.
    auto show_entries = [&] {
      for (int i : found)
        listing(rs, {"   entree " + std::to_string(i) + ": " +
                     shown(entries[static_cast<std::size_t>(i - 1)])});
    };
    if (named.ambiguous()) {
      listing(rs, {"variable ", trimmed(typed),
                   " : plusieurs variables portent ce nom a la casse pres, aucune n'est lue:"});
      show_entries();
      refused = true;
      resolved[static_cast<std::size_t>(w)] = true;
      continue;
    }
    if (found.size() > 1) {
      listing(rs, {"variable ", word,
                   " : plusieurs variables commencent ainsi, la premiere est lue:"});
      show_entries();
    }
    if (!found.empty()) {
      words[w] = entry_word(found[0]);
      resolved[static_cast<std::size_t>(w)] = true;
    }
  }
  if (nval >= 1) {
    std::string coding;
    for (int w = 2; w <= last; ++w) {
      const std::string& word = words[w];
      if (word[0] == ' ' || resolved[static_cast<std::size_t>(w)]) continue;
      // A word of digits that no name holds is an entry number, unless the tab text's
      // heading is what the list names (its names may begin with a digit).
      if (word[0] >= '0' && word[0] <= '9' && letter != 'E') continue;
      if (word == kInterval) {
        if (w == 2 || w == last) {
          listing(rs, {"ZAVOVO89(bascul):"});
          listing(rs, {"-- en debut ou en fin de liste, arret"});
          iend = 1;
          write_back();
          return;
        }
        continue;
      }
      listing(rs, {"variable ", word, " pas trouvee."});
      if (coding.empty() && letter == 'E')
        coding = encoding_note(word, name_code.code, trimmed(rs.units.name(unit)), name_code.page);
      iend = 1;
    }
    // What the heading holds, once: the names the list looked for are not in it.
    if (iend == 1 && letter == 'E') {
      for (const std::string& note : state(rs).heading_notes[u]) listing(rs, {note});
      if (!coding.empty()) listing(rs, {coding});
    }
    if (iend == 1 || refused) {
      iend = 1;
      write_back();
      return;
    }

    // Interval expansion: a -- b becomes a, a + 1, ..., b.
    for (int w = 2; w <= last; ++w) {
      if (words[w] != kInterval) continue;
      int a = 0, b = 0;
      word_number(words[w - 1], a);
      if (w + 1 <= kWords) word_number(words[w + 1], b);
      if (b - a - 1 <= 0) {
        listing(rs, {"la liste ", words[w - 1] + "--" + (w + 1 <= kWords ? words[w + 1] : "    "),
                     " ne contient aucune variable!"});
        listing(rs, {"supprimez --"});
        iend = 1;
        write_back();
        return;
      }
      const int inserted = b - a - 1;
      int last_used = kWords;
      while (last_used > w && blank(words[last_used])) --last_used;
      if (last_used + inserted - 1 > kWords) {
        listing(rs, {"BASCUL: la liste developpee depasse " + std::to_string(kWords) + " mots"});
        iend = 1;
        write_back();
        return;
      }
      std::vector<std::string> fill;
      for (int e = a + 1; e < b; ++e) fill.push_back(entry_word(e));
      words.erase(words.begin() + w);
      words.insert(words.begin() + w, fill.begin(), fill.end());
      words.resize(kWords + 1, std::string(4, ' '));
    }

    // Count check: the expanded list must fill the request.
    int nonblank = 0;
    for (int w = 2; w <= last; ++w) nonblank += !blank(words[w]);
    if (blank(words[last])) {
      listing(rs, {"pas trouve le bon nombre de variables"});
      listing(rs, {"nombre de variables attendues:", last - 1});
      if (ioff == 2) listing(rs, {"(y compris la var IDEN)"});
      listing(rs, {"nombre de variables dans la liste:", nonblank});
      iend = 1;
    }
  }
  if (refused) iend = 1;
  write_back();
}
