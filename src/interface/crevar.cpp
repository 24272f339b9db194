// CREVAR: the variable list of one statement turned into dictionary positions of a data set.
#include <algorithm>
#include <string>
#include <vector>

#include "exchange/exchange_state.h"
#include "interface/interface.h"
#include "opener/monitor_text.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "runtime/unicode.h"

using monitor_text::fit;

namespace {

enum class Kind { All, Numeric, Alphabetic };
enum class Pending { None, Numbered, Span };

class ListReader {
 public:
  ListReader(RunState& rs, int l, int slot, std::string_view text, std::string_view typed)
      : rs_(rs),
        list_(l),
        slot_(slot),
        text_(text),
        typed_(typed.size() == text.size() ? typed : text) {}

  void run();

 private:
  [[noreturn]] void fail(const std::string& message) {
    ECHERR(rs_);
    fatal_stop(rs_, message[0] == ' ' ? message : " " + message);
  }
  char at(std::size_t p) const { return p < text_.size() ? text_[p] : ' '; }
  bool ends_list(std::size_t p) const { return p >= text_.size() || text_[p] == ';'; }
  std::string token(bool dash_ends);
  void check_long(const std::string& word, bool in_range);
  // The text from `from` to the reader's place, as typed.
  std::string typed_from(std::size_t from) const {
    return std::string(typed_.substr(from, std::min(pos_, typed_.size()) - from));
  }
  int find(const std::string& name, const std::string& typed);
  int find_or_fail(const std::string& name, const std::string& typed);
  void append(int position);
  void numbered(const std::string& first, const std::string& second);
  void span(int p2, Kind kind);

  RunState& rs_;
  int list_, slot_;
  std::string_view text_, typed_;
  std::size_t pos_ = 0;
  std::vector<int> elements_;
  // The slot's names, made ready once for the list's words.
  bool keyed_ = false;
  rt::NameCode code_;
  rt::NameKeys keys_;
  std::vector<std::string> entries_;  // the names as the data set writes them
  // The words of the list found so far, as typed and as read: with a word not found, they
  // decide the code of a tab text's heading that its bytes did not tell.
  std::vector<std::pair<std::string, std::string>> said_;
};

// The characters of one name from pos_: up to a blank, ";", the end, or a "-" when
// dash_ends.
std::string ListReader::token(bool dash_ends) {
  std::string word;
  while (pos_ < text_.size()) {
    const char c = text_[pos_];
    if (c == ' ' || c == ';' || (dash_ends && c == '-')) break;
    word += c;
    ++pos_;
  }
  return word;
}

// Words past 8 characters: only the special words may be longer.
void ListReader::check_long(const std::string& word, bool in_range) {
  auto current = [&](std::size_t k) {
    return std::string(1, k < word.size() ? word[k] : at(pos_));
  };
  if (word.starts_with("_NUMERIC")) {
    if (word == "_NUMERIC_") return;
    const std::size_t k = word.size() > 8 && word[8] == '_' ? 9 : 8;
    fail("invalid _NUMERIC  " + current(k));
  }
  if (word.starts_with("_CHARACT")) {
    if (word == "_CHARACTER_") return;
    static const char kRest[] = "ER_";
    std::size_t k = 8;
    while (k < 11 && k < word.size() && word[k] == kRest[k - 8]) ++k;
    fail("invalid _CHARACT  " + current(k));
  }
  // Eight characters: a UTF-8 QUANTITÉ is eight of them in nine bytes.
  const std::size_t eight = rt::characters_length(word, 8);
  if (eight == word.size()) return;
  if (in_range && word.starts_with("ALPHABET")) {
    if (word == "ALPHABETI" || word == "ALPHABETIC") return;
    std::size_t k = 8;
    if (word[8] == 'I') k = word.size() > 9 && word[9] == 'C' ? 10 : 9;
    fail("invalid _ALPHABETI  " + current(k));
  }
  fail("nom de variable de plus de 8 car " + word.substr(0, eight));
}

// Position (from 1) of the name in the slot's dictionary; 0 when it is not there. Names are
// compared without case, as the statistics systems do; a name that several variables hold
// (long names cut to eight characters) is refused: taking one would read the wrong column.
int ListReader::find(const std::string& name, const std::string& typed) {
  if (slot_ < 1 || slot_ > 4) return 0;
  // A tab text's names are matched in the code of its heading, decided from all of its bytes:
  // a one-byte QUANTITÉ is not a cut UTF-8 name.
  const bool tab_text =
      slot_ <= BASINT::SLOTS && rs_.iface.bases.slot(slot_).engine.starts_with("ZEVANXCL");
  const int base = rs_.extdic.BASDIC[slot_ - 1];
  const int n = rs_.extdic.NVADIC[slot_ - 1];
  if (!keyed_) {
    std::vector<std::string> entries;
    std::string all;
    for (int k = 0; k < n && base + k < DICEXT::MAXDIC; ++k) {
      // The name as the data set writes it, where its entry is raised.
      const std::string* whole = base + k < 0 ? nullptr : &rs_.dicext.WHOLE[base + k];
      entries.push_back(whole == nullptr  ? std::string()
                        : !whole->empty() ? *whole
                                          : rs_.dicext.NOMDIC[base + k]);
      all += entries.back() + ' ';
    }
    // Accented letters too are matched without case (Déli and DÉLI, Судья and СУДЬЯ); a name
    // as written reads its own entry before those equal to it case aside.
    code_ = tab_text ? rt::NameCode{rs_.iface.bases.slot(slot_).heading_code,
                                    rs_.iface.bases.slot(slot_).heading_page}
                     : rt::name_code(all);
    keys_ = rt::name_keys(entries, code_);
    entries_ = std::move(entries);
    keyed_ = true;
  }
  // Eight characters of the word: in the heading's code, or in UTF-8 where the word is UTF-8
  // and the heading is not (a UTF-8 ΗΛΙΚΙΑ names a Windows-1253 one whole).
  auto eight = [&](const std::string& word) {
    const rt::TextCode own = rt::text_code(word, true);
    if (tab_text && own == rt::TextCode::Utf8 && code_.code != own)
      return word.substr(0, rt::characters_length(word, 8, own));
    return rt::cut_text(word, 8, tab_text ? code_.code : own);
  };
  const std::string key = eight(name);
  const std::string typed_key = eight(typed);
  // The word as typed first, then as read, then case aside: VAR TOTAL reads TOTAL beside
  // Total; names equal to it case aside, none written so, are refused.
  std::vector<int> found;
  auto look = [&] {
    for (int e : rt::named_entries(keys_, typed_key, key, code_, false).entries)
      found.push_back(e + 1);
  };
  look();
  // A tab text's heading read in no code for sure: the code in which this word and those
  // before it name their columns (rt::code_named_by), for the data set's later lists too.
  if (found.empty() && tab_text) {
    std::vector<rt::ListWord> words;
    for (const auto& [t, k] : said_) words.push_back({t, k});
    words.push_back({typed_key, key});
    const rt::NameCode named_by = rt::code_named_by(entries_, code_, words, false);
    if (named_by.code != code_.code || named_by.page != code_.page) {
      code_ = named_by;
      keys_ = rt::name_keys(entries_, code_);
      BaseSlot& b = rs_.iface.bases.slot(slot_);
      b.heading_code = code_.code;
      b.heading_page = code_.page;
      look();
    }
  }
  if (found.size() == 1) said_.emplace_back(typed_key, key);
  if (found.size() > 1) {
    for (int k : found) {
      rs_.units.write_line(rs_.iface.parsas.listing, "   entree " + std::to_string(k) + ": " +
                                                         entries_[static_cast<std::size_t>(k - 1)]);
    }
    fail("variable " + name + " ambigue: plusieurs variables portent ce nom");
  }
  return found.empty() ? 0 : found.front();
}

int ListReader::find_or_fail(const std::string& name, const std::string& typed) {
  const int p = find(name, typed);
  if (p > 0) return p;
  rs_.units.write_line(rs_.iface.parsas.listing, "");
  rt::write_free(rs_.units, rs_.iface.parsas.listing,
                 {"Utilisez l'option DICT avant data= pour lister le dict"});
  // A tab text: what its heading holds.
  if (slot_ >= 1 && slot_ <= BASINT::SLOTS &&
      rs_.iface.bases.slot(slot_).engine.starts_with("ZEVANXCL")) {
    const BaseSlot& b = rs_.iface.bases.slot(slot_);
    for (const std::string& note : b.heading_notes)
      rs_.units.write_line(rs_.iface.parsas.listing, " " + note);
    const std::string coding =
        exchange::encoding_note(name, b.heading_code, exchange::trimmed(b.FICEXT), b.heading_page);
    if (!coding.empty()) rs_.units.write_line(rs_.iface.parsas.listing, " " + coding);
  }
  fail("variable " + name + " non trouvee.");
}

void ListReader::append(int position) {
  const DEBSAS& d = rs_.iface.debsas;
  if (static_cast<int>(elements_.size()) >= DEBSAS::LIST_MAX ||
      d.total + static_cast<int>(elements_.size()) >= DEBSAS::INDEX_MAX) {
    fail("liste de plus de " + std::to_string(DEBSAS::LIST_MAX) +
         " variables: les procedures n'en acceptent pas davantage");
  }
  elements_.push_back(position);
}

// name1-name2: the names of a letter part and every number from the first to the second.
void ListReader::numbered(const std::string& first, const std::string& second) {
  std::size_t s1 = first.size();
  while (s1 > 0 && first[s1 - 1] >= '0' && first[s1 - 1] <= '9') --s1;
  if (s1 == first.size()) fail(" - suit un nom de variable sans chiffre à la fin  ");
  const std::string letters = first.substr(0, s1);
  const std::size_t d1 = first.size() - s1;
  if (!second.starts_with(letters)) fail("Pour -, la partie alpha doit etre identique");
  std::size_t s2 = second.size();
  while (s2 > 0 && second[s2 - 1] >= '0' && second[s2 - 1] <= '9') --s2;
  if (s2 == second.size()) fail("Erreur intervalle");
  if (s2 != s1) fail("Pour -, la partie alpha doit etre de meme longueur");
  // Names are at most 8 characters, so both numbers fit.
  const int n1 = std::stoi(first.substr(s1));
  const int n2 = std::stoi(second.substr(s2));
  if (n2 < n1) fail(" Intervalle - à rebrousse poil");
  if (n2 > 999) fail(" Numero de variable en fin de liste > 999");
  elements_.pop_back();  // the first name, listed when it was read
  for (int k = n1; k <= n2; ++k) {
    std::string digits = std::to_string(k);
    std::string name;
    if (k < 10 && d1 <= 3) {
      name = letters + std::string(d1 - 1, '0') + digits;
    } else if (k >= 10 && k < 100 && d1 <= 3) {
      name = letters + (d1 == 3 ? "0" : "") + digits;
    } else if (k >= 100) {
      name = letters + digits;
    }
    const int p = find(name, name);
    if (p == 0) fail(" " + fit(name, 8) + " non trouvee");
    append(p);
  }
}

// name1--name2 and the typed ranges: the variables after name1 up to name2.
void ListReader::span(int p2, Kind kind) {
  const int p1 = elements_.empty() ? 0 : elements_.back();
  if (p2 <= p1) fail("CREVAR: intervalle à rebrousse poil !");
  const int base = rs_.extdic.BASDIC[slot_ - 1];
  for (int p = p1 + 1; p <= p2; ++p) {
    const char type = rs_.dicext.TYPDIC[base + p - 1];
    if (kind == Kind::Numeric && type == 'A') continue;
    if (kind == Kind::Alphabetic && type == 'N') continue;
    append(p);
  }
}

void ListReader::run() {
  DEBSAS& d = rs_.iface.debsas;
  PARSAS& p = rs_.iface.parsas;
  const std::size_t l = static_cast<std::size_t>(list_ - 1);
  if (d.starts[l] != 0) {
    rt::write_free(rs_.units, p.listing, {"CREVAR.FOR: ERREUR : nb pas nul"});
    throw rt::ProcessStop{1};
  }
  d.starts[l] = d.total;
  p.counts[l] = 0;
  SETDSN(rs_, slot_);

  for (;;) {
    while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
    if (ends_list(pos_)) break;
    const std::size_t name_at = pos_;
    std::string name = token(true);
    const std::string name_typed = typed_from(name_at);
    check_long(name, false);
    if (name == "_ALL_" || name == "_NUMERIC_" || name == "_CHARACTER_") {
      const int n = slot_ >= 1 && slot_ <= 4 ? rs_.extdic.NVADIC[slot_ - 1] : 0;
      const int base = n > 0 ? rs_.extdic.BASDIC[slot_ - 1] : 0;
      for (int k = 1; k <= n; ++k) {
        const char type = rs_.dicext.TYPDIC[base + k - 1];
        if (name == "_NUMERIC_" && type != 'N') continue;
        if (name == "_CHARACTER_" && type != 'A') continue;
        append(k);
      }
      continue;
    }
    append(find_or_fail(name, name_typed));
    if (at(pos_) != '-') continue;
    ++pos_;
    // A range: its second name, after a type word or a second dash when there is one.
    Pending pending = Pending::Numbered;
    Kind kind = Kind::All;
    while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
    std::string second;
    std::size_t second_at = pos_;
    for (;;) {
      if (ends_list(pos_)) fail("Erreur intervalle");
      const std::size_t from = pos_;
      second_at = from;
      second = token(true);
      if (at(pos_) != '-' || pending != Pending::Numbered) {
        if (at(pos_) == '-') second += token(false);  // a further "-" belongs to the name
        break;
      }
      if (second.empty()) {
        pending = Pending::Span;  // "--"
      } else if (second == "NUMERIC") {
        pending = Pending::Span, kind = Kind::Numeric;
      } else if (second == "ALPHABET" || second == "ALPHABETI" || second == "ALPHABETIC") {
        pending = Pending::Span, kind = Kind::Alphabetic;
      } else {
        pos_ = from;  // not a type word: the "-" is part of the second name
        second = token(false);
        break;
      }
      ++pos_;
      while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
    }
    check_long(second, true);
    if (pending == Pending::Numbered) {
      numbered(name, second);
    } else {
      span(find_or_fail(second, typed_from(second_at)), kind);
    }
  }
  p.counts[l] = static_cast<int>(elements_.size());
  for (std::size_t k = 0; k < elements_.size(); ++k) {
    d.index[static_cast<std::size_t>(d.total) + k] = elements_[k];
  }
  d.total += static_cast<int>(elements_.size());
}

}  // namespace

// CREVAR: builds list l from the list text of a statement.
void CREVAR(RunState& rs, int l, int slot, std::string_view text, int nchars, int maxchars,
            std::string_view typed) {
  if (l < 1 || l > 10) return;
  int n = nchars < 0 ? 0 : nchars;
  if (n > maxchars) n = maxchars;
  if (static_cast<std::size_t>(n) > text.size()) n = static_cast<int>(text.size());
  const std::string_view kept = text.substr(0, static_cast<std::size_t>(n));
  ListReader(rs, l, slot, kept, typed.size() >= kept.size() ? typed.substr(0, kept.size()) : kept)
      .run();
}
