// The LISTE card: the bracketed list, the name lists of FLISTE and external-base cards, and
// the direct FLISTE form.
#include "cards/liste.h"
#include "cards/program_cards.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <tuple>
#include <utility>

#include "cards/reader_state.h"
#include "cards/liste_io.h"
#include "runtime/text.h"
#include "runtime/unicode.h"
#include "state/program.h"
#include "state/run_state.h"

namespace cards {

namespace {

using liste_io::free;
using liste_io::iw;
using liste_io::line;

constexpr int MAX_VARIABLES = 298;  // described variables of one list, and names stored
constexpr int MAX_RECORDS = 10;     // records of one observation
constexpr int MAX_NUMBER = 999;     // start column, width and decimals fit in three digits

const std::string IDEN = "IDEN";
const std::string ROOT_MARK = "-   ";
const std::string DICTIONARY_MARK = "--  ";

// First four bytes of a name, blank-padded; a UTF-8 name is cut before a character that
// would not fit whole.
std::string name4(std::string_view s) { return rt::cut_text(s, 4); }

std::string rtrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Four characters in hexadecimal, in their order.
std::string hex4(std::string_view s) {
  std::string n = name4(s), out;
  char buf[3];
  for (unsigned char c : n) {
    std::snprintf(buf, sizeof buf, "%02X", c);
    out += buf;
  }
  return out;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// One call of DESFMT: the card's whole reading state.
class ListReader {
 public:
  ListReader(RunState& rs, std::string_view given, std::string& piece,
             const PieceReader& next_piece, std::span<char> fmt, std::span<std::string> names,
             int expected, int noprg, int nocart, int iimpr, std::span<double> weights,
             int nweights, int& status)
      : rs_(rs),
        given_(name4(given)),
        piece_(piece),
        next_piece_(next_piece),
        fmt_(fmt),
        names_(names),
        expected_(expected),
        noprg_(noprg),
        nocart_(nocart),
        iimpr_(iimpr),
        weights_(weights),
        nweights_(nweights),
        status_(status) {}

  void run(int list_unit, const std::array<bool, 4>& fliste_marks, bool& name_list);
  bool weights_wanted = false;  // weights taken for a list of one variable too

 private:
  // ---- characters -------------------------------------------------------------------
  bool next_char(char& c) {
    if (pushed_) {
      c = pushed_char_;
      typed_char_ = pushed_typed_;
      pushed_ = false;
      return true;
    }
    while (pos_ >= piece_.size()) {
      if (next_piece_(piece_) != 0) return false;
      pos_ = 0;
    }
    c = piece_[pos_++];
    typed_char_ = typed_at(pos_ - 1, c);
    return true;
  }
  // The character at p of the piece as its user typed it: the statement reader keeps the
  // piece unraised beside it (the piece handed in first has lost its card name in front).
  char typed_at(std::size_t p, char c) const {
    const std::string& typed = reader_state(rs_).cards.raw_piece;
    if (typed.size() < piece_.size()) return c;
    const char t = typed[typed.size() - piece_.size() + p];
    const unsigned char u = static_cast<unsigned char>(t);
    const bool same = t == c || (t >= 'a' && t <= 'z' && t - 32 == c) ||
                      (u >= 0x80 && static_cast<unsigned char>(c) >= 0x80);
    return same ? t : c;
  }
  void push_back(char c) {
    pushed_ = true;
    pushed_char_ = c;
    pushed_typed_ = typed_char_;
  }
  void begin_token() {
    token_.clear();
    typed_token_.clear();
    factor_ = 1.0;
    if (weights_taken_) {
      std::size_t k = stored_.size();
      if (static_cast<int>(k) < nweights_ && k < weights_.size()) weights_[k] = 0.0;
    }
  }
  // A digit, "." or "*" of the weight of the next variable.
  void add_weight(char c) {
    std::size_t k = stored_.size();
    if (static_cast<int>(k) >= nweights_ || k >= weights_.size()) return;
    double& w = weights_[k];
    if (c == '.') {
      factor_ /= 10.0;
    } else if (is_digit(c)) {
      int d = c - '0';
      if (factor_ == 1.0) {
        w = 10.0 * w + d;
      } else {
        w += d * factor_;
        factor_ /= 10.0;
      }
    }
  }
  // The weight of a variable whose name starts: 1.0 unless one was given.
  void name_starts() {
    std::size_t k = stored_.size();
    if (weights_taken_ && static_cast<int>(k) < nweights_ && k < weights_.size() &&
        weights_[k] == 0.0)
      weights_[k] = 1.0;
  }
  bool count_described() {
    if (++described_ > MAX_VARIABLES) {
      line(rs_, iimpr_, " PLUS DE" + iw(MAX_VARIABLES, 4) + " VARIABLES DECRITES");
      return fail();
    }
    return true;
  }
  // What a character between two variables is: part of the next variable's weight (a
  // digit, "." or "*" where the card takes weights), refused (a digit or "*" where it does
  // not, reported), or the start of a name.
  enum class Between { Weight, Refused, Name };
  Between between_variables(char c) {
    if (weights_taken_ && (is_digit(c) || c == '.' || c == '*')) {
      add_weight(c);
      return Between::Weight;
    }
    if (!weights_taken_ && (is_digit(c) || c == '*')) {
      reject_weight();
      return Between::Refused;
    }
    return Between::Name;
  }
  bool reject_weight() {
    free(rs_, iimpr_, {"POIDS DE VARIABLE INTERDIT POUR CE PROGRAMME"});
    free(rs_, iimpr_,
         {" (NOTE: depuis la version 93N les noms de ",
          "variables ne peuvent commencer par un chiffre!"});
    return fail();
  }
  bool fail() {
    status_ = 1;
    return false;
  }
  bool read_error() {
    line(rs_, iimpr_, " ERREUR DANS LA LECTURE DES PARAMETRES");
    return fail();
  }
  void put_name(std::size_t k, const std::string& nm) {
    if (returned_ && k < names_.size() && static_cast<int>(k) < expected_) names_[k] = nm;
  }

  // ---- the bracketed form -------------------------------------------------------------
  bool bracketed();
  bool variable_error(std::string_view what) {
    line(rs_, iimpr_, " DANS LA VARIABLE" + iw(described_, 4) + std::string(what));
    return fail();
  }
  bool close_description();
  bool end_bracketed();

  // ---- the name-list form -------------------------------------------------------------
  bool name_list();
  bool end_name();
  bool store(const std::string& nm);
  bool dictionary_interval(const std::string& end);
  bool root_interval(const std::string& end);
  bool end_name_list();
  bool read_record_format();

  // ---- the direct form ----------------------------------------------------------------
  bool direct_form();

  // ---- common -------------------------------------------------------------------------
  bool set_format(const std::string& text, std::string_view overflow_message);
  void list_trace();
  void blank_unused_names();

  RunState& rs_;
  std::string given_;
  std::string& piece_;
  const PieceReader& next_piece_;
  std::span<char> fmt_;
  std::span<std::string> names_;
  int expected_;
  int noprg_;
  int nocart_;
  int iimpr_;
  std::span<double> weights_;
  int nweights_;
  int& status_;

  int type_ = 0;
  bool ident_ = true;     // the first variable is the row's identifier
  bool returned_ = true;  // the names go to the caller's array
  // A list of the labels a program reads from its own files (the aids' lists): it has no
  // identifier and stores no names, so its names are neither checked nor kept.
  bool labels_only_ = false;
  bool weights_taken_ = false;
  bool fliste_ = false;    // a FLISTE card read as a name list
  bool external_ = false;  // an external-base card
  std::span<const std::string> dictionary_;
  std::vector<std::string> dictionary_whole_;  // its names whole (DICEXT::WHOLE where cut)

  std::size_t pos_ = 0;
  bool pushed_ = false;
  char pushed_char_ = ' ', pushed_typed_ = ' ';
  char typed_char_ = ' ';  // the last character read, as typed
  std::string token_;
  std::string typed_token_;  // token_ as typed
  double factor_ = 1.0;

  ListDescription desc_;
  int described_ = 0;
  std::vector<std::string> stored_;  // the names stored (marks included while pending)
  std::string ident_name_;           // identifier of an external base
  // An external base's names as the card writes them, beside their four bytes: the list's
  // words whole (whole_, and typed_ as their user typed them), the identifier's, and the
  // word being stored.
  std::vector<std::string> whole_, typed_;
  std::string ident_whole_, ident_typed_, whole_pending_, typed_pending_;
  bool pending_entry_ = false;  // the word pending is a dictionary name an interval inserts
  int list_unit_ = 0;
  // The whole word of the name nm being stored, as read and as typed: the card's word, when
  // nm is its four bytes.
  std::pair<std::string, std::string> take_whole(const std::string& nm) {
    const bool card = !whole_pending_.empty() && (pending_entry_ || name4(whole_pending_) == nm);
    pending_entry_ = false;
    std::string whole = card ? whole_pending_ : nm;
    std::string typed = card && typed_pending_.size() == whole.size() ? typed_pending_ : whole;
    whole_pending_.clear();
    typed_pending_.clear();
    return {whole, typed};
  }
  void pop_name() {
    stored_.pop_back();
    whole_.pop_back();
    typed_.pop_back();
  }
  bool have_ident_ = false;
};

void ListReader::run(int list_unit, const std::array<bool, 4>& fliste_marks, bool& name_list) {
  // The type mark that some callers put in the text goes before the text is blanked.
  std::string mark(fmt_.begin(), fmt_.begin() + std::min<std::size_t>(4, fmt_.size()));
  mark.resize(4, ' ');
  std::fill(fmt_.begin(), fmt_.begin() + std::min<std::size_t>(FMTLEC_LENGTH, fmt_.size()), ' ');
  status_ = 0;
  if (!names_.empty()) names_[0] = "    ";
  list_unit_ = list_unit;
  weights_taken_ = nweights_ == expected_ && (nweights_ > 1 || weights_wanted);

  type_ = TYPLIS(noprg_, nocart_);
  if (type_ == 0) {
    free(rs_, iimpr_, {"erreur interne typemod pas trouve!"});
    line(rs_, iimpr_, " ERREUR DANS LE PROGRAMME");
    status_ = 1;
    return;
  }
  ident_ = !IDFACU(noprg_, nocart_);
  returned_ = !NOMSEC(noprg_, nocart_);
  const ListFacts* facts = list_facts(noprg_, nocart_);
  labels_only_ = facts && !facts->identifier && !facts->stores_names;

  // ZODAR2's output list may be marked as one of reals.
  if (noprg_ == program_code("ZODAR2") && nocart_ == ZODAR2_CARDS.ordinal("LISTE_SORTIE")) {
    if (mark == "FLOA") type_ = LIST_REALS;
    free(rs_, iimpr_, {"nom typ==", mark, type_});
  }

  external_ = name_list;
  if (list_unit >= 11 && list_unit <= 14 && fliste_marks[list_unit - 11]) {
    if (!returned_) {
      direct_form();
      return;
    }
    name_list = true;
    fliste_ = true;
  }

  if (!name_list) {
    bracketed();
    return;
  }

  if (external_) {
    const ExternalReaders& readers = rs_.external;
    std::string kind;
    bool available = false;
    switch (base_kind_of_word(given_)) {
      case BaseKind::Transport:
        kind = "SASXLISTE", available = static_cast<bool>(readers.DXPORT);
        break;
      case BaseKind::Portable:
        kind = "SPSSLISTE", available = static_cast<bool>(readers.DSPP);
        break;
      case BaseKind::Spreadsheet:
        kind = "EXCELLISTE", available = static_cast<bool>(readers.DEXCEL);
        break;
      case BaseKind::None:
        break;
    }
    if (!available) {
      line(rs_, iimpr_,
           " LES BASES EXTERNES DE TYPE " + (kind.empty() ? given_ : kind) +
               " NE PEUVENT PAS ENCORE ETRE LUES");
      status_ = 1;
      return;
    }
    if (list_unit >= 11 && list_unit <= 14) {
      int k = list_unit - 11;
      std::size_t first = static_cast<std::size_t>(std::max(0, rs_.extdic.BASDIC[k]));
      std::size_t count = static_cast<std::size_t>(std::max(0, rs_.extdic.NVADIC[k]));
      const std::vector<std::string>& names = rs_.dicext.NOMDIC;
      if (first < names.size())
        dictionary_ = std::span<const std::string>(names).subspan(
            first, std::min(count, names.size() - first));
      for (std::size_t i = 0; i < dictionary_.size(); ++i) {
        const std::string& whole = rs_.dicext.WHOLE[first + i];
        dictionary_whole_.push_back(whole.empty() ? dictionary_[i] : whole);
      }
    }
  }
  this->name_list();
}

// ---- the bracketed form ---------------------------------------------------------------

bool ListReader::bracketed() {
  bool open = false;     // a description is open
  bool started = false;  // a variable's name has started and its description not closed
  int field = 0;         // field counter of the current description
  int records = 1;
  begin_token();
  for (;;) {
    char c;
    if (!next_char(c)) return read_error();
    switch (c) {
      case ' ':
      case '-':
        continue;
      case '(':
        if (open) break;  // a digit is expected: reported below
        if (!started) {
          line(rs_, iimpr_, " PARENTHESE OUVERTE SANS NOM DE VARIABLE AVANT");
          return fail();
        }
        open = true;
        continue;
      case ')':
        if (!open) {
          line(rs_, iimpr_, " PARENTHESE FERMEE SANS PARENTHESE OUVERTE AVANT");
          return fail();
        }
        if (!close_description()) return false;
        open = false;
        started = false;
        begin_token();
        continue;
      case ',':
        if (++field > 3) return variable_error(" IL Y A TROP DE PARAMETRES DE DESCRIPTION");
        continue;
      case '/':
        if (++records > MAX_RECORDS) {
          line(rs_, iimpr_, " PLUS DE 10 ENREGISTREMENTS POUR UNE OBSERVATION");
          return fail();
        }
        desc_.record_ends.push_back(described_);
        continue;
      case ';':
        if (open) {
          line(rs_, iimpr_, " LE NOMBRE DE PARENTHESES OUVERTES ET FERMEES N'EST PAS EQUILIBRE");
          return fail();
        }
        // A name still waiting for its description cannot be read by any format.
        if (started) return variable_error(", PAS DE COLONNE DE DEPART");
        return end_bracketed();
      default:
        break;
    }
    if (open) {
      if (is_digit(c) && field >= 1 && field <= 3) {
        int* v = field == 1   ? &desc_.start.back()
                 : field == 2 ? &desc_.width.back()
                              : &desc_.decimals.back();
        // Bounded so that a long run of digits cannot overflow; checked at ")".
        *v = std::clamp(*v * 10 + (c - '0'), -100000, 100000);
        continue;
      }
      if (c == 'E') {
        if (field == 3) {
          desc_.decimals.back() = -1;
          continue;
        }
        return variable_error(" ON A TROUVE LE CARACTERE E A LA POSITION" + iw(field, 3));
      }
      line(rs_, iimpr_, " DANS LA VARIABLE" + iw(described_, 4) + " ON ATTEND UN CHIFFRE");
      line(rs_, iimpr_, std::string(" A LA PLACE DE ") + c);
      return fail();
    }
    if (started) {
      token_ += c;
      continue;
    }
    // Between variables: a weight, or the start of a name.
    Between kind = between_variables(c);
    if (kind == Between::Weight) continue;
    if (kind == Between::Refused) return false;
    name_starts();
    if (!count_described()) return false;
    desc_.start.push_back(0);
    desc_.width.push_back(0);
    desc_.decimals.push_back(0);
    field = 1;
    token_ = c;
    started = true;
  }
}

bool ListReader::close_description() {
  int& s = desc_.start.back();
  int& w = desc_.width.back();
  int& d = desc_.decimals.back();
  if (s == 0) return variable_error(", PAS DE COLONNE DE DEPART");
  if (w == 0) w = 1;
  // The generated format writes its numbers in at most three digits.
  if (s < 0 || s > MAX_NUMBER || w < 0 || w > MAX_NUMBER || d > MAX_NUMBER)
    return variable_error(", NOMBRE SUPERIEUR A 999 DANS LA DESCRIPTION");
  if (d < -1) return variable_error(", CHIFFRE APRES LE E DE LA DESCRIPTION");
  if (labels_only_) return true;
  std::string nm = name4(token_);
  if (described_ == 1) {
    if (nm != IDEN) {
      line(rs_, iimpr_, " LA PREMIERE VARIABLE NOMMEE N'EST PAS IDEN");
      line(rs_, iimpr_, " ALORS QU'ELLE EST OBLIGATOIRE pour liste.");
      return fail();
    }
    return true;
  }
  if (static_cast<int>(stored_.size()) < expected_) {
    put_name(stored_.size(), nm);
    stored_.push_back(nm);
  }
  return true;
}

bool ListReader::end_bracketed() {
  if (described_ == 0) {
    line(rs_, iimpr_, " ON N'A TROUVE AUCUNE VARIABLE");
    return fail();
  }
  desc_.record_ends.push_back(described_);
  int n = static_cast<int>(stored_.size());
  const ListFacts* facts = list_facts(noprg_, nocart_);
  bool none_expected = facts && !facts->stores_names;
  if (none_expected ? n != 0 : n != expected_) {
    free(rs_, iimpr_, {"noprg=", noprg_});
    free(rs_, iimpr_, {"DESFMT: ERREUR: trouvee liste de ", n, " variables"});
    free(rs_, iimpr_, {"                attendue liste de ", expected_});
    free(rs_, iimpr_, {"   (non comptee la variable IDEN)"});
    return fail();
  }
  int st = 0;
  GENFMT(rs_, iimpr_, desc_, type_, ident_, fmt_, st);
  list_trace();
  return true;
}

// ---- the name-list form ---------------------------------------------------------------

bool ListReader::name_list() {
  bool in_name = false;
  // A blank, ";" or "-" ends the name being read.
  auto close_name = [&] {
    if (!in_name) return true;
    in_name = false;
    if (!end_name()) return false;
    begin_token();
    return true;
  };
  begin_token();
  for (;;) {
    char c;
    if (!next_char(c)) return read_error();
    if (c == ' ' || c == ';') {
      if (!close_name()) return false;
      if (c == ';') return end_name_list();
      continue;
    }
    if (c == '-') {
      if (!close_name()) return false;
      // A mark: "-" for a root interval, "--" for a dictionary interval.
      int dashes = 1;
      char after;
      for (;;) {
        if (!next_char(after)) return read_error();
        if (after != '-') break;
        ++dashes;
      }
      if (dashes >= 3) {
        free(rs_, iimpr_, {"erreur dans liste a -- ...."});
        return fail();
      }
      if (!count_described()) return false;
      if (!store(dashes == 1 ? ROOT_MARK : DICTIONARY_MARK)) return false;
      begin_token();
      push_back(after);
      continue;
    }
    if (c == '(' || c == ')' || c == ',' || c == '/') {
      free(rs_, iimpr_,
           {"c) ERREUR au caractere ", static_cast<int>(pos_), " : ", std::string(1, c)});
      free(rs_, iimpr_, {"caractere invalide dans liste \"", given_, "\""});
      return fail();
    }
    if (in_name) {
      token_ += c;
      typed_token_ += typed_char_;
      continue;
    }
    // An external table's heading may name a column 1990 or 100m: where the card takes no
    // weights, a digit starts a name.
    const bool digit_name = external_ && !weights_taken_ && is_digit(c);
    if (!digit_name) {
      Between kind = between_variables(c);
      if (kind == Between::Weight) continue;
      if (kind == Between::Refused) return false;
    }
    // Letters beyond ASCII are letters: a heading may name a column Âge or Éducation.
    if (!(digit_name || (c >= 'A' && c <= 'Z') || c == '_' ||
          static_cast<unsigned char>(c) >= 0x80)) {
      free(rs_, iimpr_, {"trouve car=", std::string(1, c)});
      free(rs_, iimpr_, {"ERREUR: Premier caracatere de variable non lettre"});
      return fail();
    }
    name_starts();
    if (!count_described()) return false;
    token_ = c;
    typed_token_ = typed_char_;
    in_name = true;
  }
}

bool ListReader::end_name() {
  std::string nm = name4(token_);
  whole_pending_ = token_;
  typed_pending_ = typed_token_;
  if (stored_.size() >= 2) {
    if (stored_.back() == DICTIONARY_MARK) return dictionary_interval(nm);
    if (stored_.back() == ROOT_MARK) return root_interval(nm);
  }
  return store(nm);
}

// Stores a name (or a mark) in the next place of the list.
bool ListReader::store(const std::string& nm) {
  if (labels_only_) {
    free(rs_, iimpr_, {"exception pour 301/302 et 305 ??? $$$$"});
  } else if (fliste_) {
    if (stored_.empty() && nm == IDEN) {
      free(rs_, iimpr_, {"Attention: pour FLISTE on n'indique pas l'identificateur"});
      free(rs_, iimpr_, {"le traitement continue avec nom(1)=IDEN ! "});
    }
  } else if (external_ && !have_ident_) {
    ident_name_ = nm;
    std::tie(ident_whole_, ident_typed_) = take_whole(nm);
    have_ident_ = true;
    return true;
  }
  if (returned_ && static_cast<int>(stored_.size()) >= expected_) {
    free(rs_, iimpr_, {"Erreur: Zavovo89: DESFMT"});
    free(rs_, iimpr_,
         {" le nombre de noms trouves depasse la ", " dimension attendue=", expected_});
    free(rs_, iimpr_, {"nva=", static_cast<int>(stored_.size())});
    free(rs_, iimpr_, {"Execution abandonnee"});
    liste_io::stop();
  }
  if (static_cast<int>(stored_.size()) >= MAX_VARIABLES) {
    free(rs_, iimpr_, {"LISTE excel/sas/spss limitee a ", MAX_VARIABLES, "  variables!"});
    return fail();
  }
  put_name(stored_.size(), nm);
  stored_.push_back(nm);
  auto [whole, typed] = take_whole(nm);
  whole_.push_back(std::move(whole));
  typed_.push_back(std::move(typed));
  return true;
}

bool ListReader::dictionary_interval(const std::string& end) {
  const std::string start = whole_[whole_.size() - 2];
  const std::string start_typed = typed_[typed_.size() - 2];
  const std::string end_whole = whole_pending_.empty() ? end : whole_pending_;
  const std::string end_typed =
      typed_pending_.size() == end_whole.size() ? typed_pending_ : end_whole;
  // Each end is found as a word of the list is (rt::named_entries), in the code of the
  // dictionary's names: names equal to it case aside are refused, a cut word reads the
  // first name it begins.
  std::string all;
  for (const std::string& nm : dictionary_whole_) all += nm + ' ';
  rt::NameCode code = rt::name_code(all);
  rt::NameKeys keys = rt::name_keys(dictionary_whole_, code);
  // Names whose bytes are no UTF-8, where an end names none of them, are read in the code in
  // which the card's words so far name them (rt::code_named_by), as BASCUL reads the list.
  if (rt::named_entries(keys, start_typed, start, code).entries.empty() ||
      rt::named_entries(keys, end_typed, end_whole, code).entries.empty()) {
    std::vector<rt::ListWord> said;
    if (have_ident_) said.push_back({ident_typed_, ident_whole_});
    for (std::size_t k = 0; k + 1 < whole_.size(); ++k)
      if (stored_[k] != DICTIONARY_MARK && stored_[k] != ROOT_MARK)
        said.push_back({typed_[k], whole_[k]});
    said.push_back({end_typed, end_whole});
    const rt::NameCode named_by = rt::code_named_by(dictionary_whole_, code, said);
    if (named_by.code != code.code || named_by.page != code.page) {
      code = named_by;
      keys = rt::name_keys(dictionary_whole_, code);
    }
  }
  // A name is shown in the listing's code: in UTF-8 where the cards are.
  const bool convert = rs_.unites.CODE == rt::TextCode::Utf8 &&
                       code.code != rt::TextCode::Utf8 && code.code != rt::TextCode::Ascii;
  auto listed = [&](const std::string& name) {
    return convert ? rt::name_text(name, code) : rtrim(name);
  };
  auto find_end = [&](const std::string& typed, const std::string& nm) {
    const rt::Naming named = rt::named_entries(keys, typed, nm, code);
    if (named.ambiguous()) {
      free(rs_, iimpr_,
           {"variable ", typed, " : plusieurs variables portent ce nom a la casse pres"});
      for (int e : named.entries)
        free(rs_, iimpr_,
             {"   entree ", e + 1, ": ", listed(dictionary_whole_[static_cast<std::size_t>(e)])});
      free(rs_, iimpr_, {"intervalle -- refuse: aucune n'est lue"});
      liste_io::stop();
    }
    return named.entries.empty() ? -1 : named.entries.front();
  };
  int is = find_end(start_typed, start);
  if (is < 0) {
    free(rs_, iimpr_, {name4(start)});
    free(rs_, iimpr_, {"la variable debut d'intervalle -- n'existe pas"});
    line(rs_, iimpr_, "var non trouvve en hexa: " + hex4(start));
    std::string l;
    for (std::size_t i = 0; i < dictionary_.size(); ++i) {
      l.append(" ").append(hex4(dictionary_[i]));
      if (i % 10 == 9 || i + 1 == dictionary_.size()) line(rs_, iimpr_, l), l.clear();
    }
    liste_io::stop();
  }
  int ie = find_end(end_typed, end_whole);
  if (ie < 0) {
    free(rs_, iimpr_, {"la variable fin d'intervalle -- n'existe pas"});
    line(rs_, iimpr_, "liste des var: " + hex4(end));
    std::string l;
    for (std::size_t i = 0; i < dictionary_.size(); ++i) {
      l.append(" ").append(name4(dictionary_[i]));
      if (i % 10 == 9 || i + 1 == dictionary_.size()) line(rs_, iimpr_, l), l.clear();
    }
    liste_io::stop();
  }
  if (ie < is) {
    free(rs_, iimpr_, {"intervalle a rebrousse poil"});
    liste_io::stop();
  }
  // The names between the ends take the mark's place on; each gets the start's weight. An
  // interval of one name (X -- X) is that name once.
  pop_name();
  if (ie == is) {
    whole_pending_.clear();
    typed_pending_.clear();
    return true;
  }
  double weight = 1.0;
  std::size_t ks = stored_.size() - 1;
  if (weights_taken_ && static_cast<int>(ks) < nweights_ && ks < weights_.size())
    weight = weights_[ks];
  auto store_weighted = [&](const std::string& nm) {
    std::size_t k = stored_.size();
    if (!store(nm)) return false;
    if (weights_taken_ && static_cast<int>(k) < nweights_ && k < weights_.size())
      weights_[k] = weight;
    return true;
  };
  // The names between are words of the list as the listing writes them (in UTF-8 where the
  // cards are: they name their column in the code decided above).
  for (int i = is + 1; i < ie; ++i) {
    whole_pending_ = listed(dictionary_whole_[i]);
    typed_pending_ = whole_pending_;
    pending_entry_ = true;
    if (!store_weighted(convert ? name4(rt::raised_latin(whole_pending_)) : name4(dictionary_[i])))
      return false;
  }
  whole_pending_ = end_whole;
  typed_pending_ = end_typed;
  return store_weighted(end);
}

bool ListReader::root_interval(const std::string& end) {
  pop_name();  // the mark's place is given up
  std::size_t ks = stored_.size() - 1;
  double weight = 1.0;
  if (weights_taken_ && static_cast<int>(ks) < nweights_ && ks < weights_.size())
    weight = weights_[ks];
  std::string current = rtrim(stored_.back());
  if (current.empty() || !is_digit(current.back())) {
    free(rs_, iimpr_, {"- suit un nom de variable sans chiffre"});
    return fail();
  }
  const std::string target = rtrim(end);
  for (;;) {
    // The next name: the trailing number plus one.
    std::size_t first_digit = current.size();
    while (first_digit > 0 && is_digit(current[first_digit - 1])) --first_digit;
    bool all_nines =
        std::all_of(current.begin() + first_digit, current.end(), [](char c) { return c == '9'; });
    if (all_nines) {
      if (current.size() >= 4) {
        free(rs_, iimpr_, {"en cours generation --> ", end});
        free(rs_, iimpr_, {"erreur impossible depasser newnom=", name4(current)});
        return fail();
      }
      current =
          current.substr(0, first_digit) + "1" + std::string(current.size() - first_digit, '0');
    } else {
      std::size_t i = current.size() - 1;
      int carries = 0;
      while (current[i] == '9') {
        current[i] = '0';
        --i;
        if (++carries >= 3) {
          free(rs_, iimpr_, {"ERREUR IMPOSSIBLE "});
          free(rs_, iimpr_, {"erreur impossible depasser newnom=", name4(current)});
          return fail();
        }
      }
      ++current[i];
    }
    int count = static_cast<int>(stored_.size()) + 1;
    // Weight slots bound the list only where the list takes weights.
    if (weights_taken_ && count > nweights_) {
      free(rs_, iimpr_, {"ERREUR liste de variable > ", nweights_});
      return fail();
    }
    if (count > MAX_VARIABLES) {
      free(rs_, iimpr_, {"LISTE f/excel/sas/spss limitee a ", MAX_VARIABLES, " variables!"});
      return fail();
    }
    if (count > expected_) {
      free(rs_, iimpr_, {"LISTE  a-b nv=", count, " depasse NJ=", expected_});
      free(rs_, iimpr_, {"var enregistrees:"});
      std::string l;
      int shown = std::min<int>(expected_, static_cast<int>(names_.size()));
      for (int i = 0; i < shown; ++i) {
        l.append(" ").append(name4(names_[i]));
        if (i % 10 == 9 || i + 1 == shown) line(rs_, iimpr_, l), l.clear();
      }
      return fail();
    }
    std::string nm = name4(current);
    std::size_t k = stored_.size();
    if (weights_taken_ && k < weights_.size()) weights_[k] = weight;
    put_name(k, nm);
    stored_.push_back(nm);
    whole_.push_back(nm);
    typed_.push_back(nm);
    if (current == target) return true;
  }
}

bool ListReader::end_name_list() {
  if (external_) {
    if (!have_ident_) {
      line(rs_, iimpr_, " ON N'A TROUVE AUCUNE VARIABLE");
      return fail();
    }
    std::string letter = rs_.extuni.EXTTYP != BaseKind::None
                             ? std::string(base_word(rs_.extuni.EXTTYP).substr(3, 1))
                             : given_.substr(3, 1);
    std::string text = "###" + letter;
    if (!labels_only_) text += ident_name_;
    for (const auto& nm : stored_) text += nm;
    if (!set_format(text, "LISTE excel/sas/spss limitee a ")) return false;
    if (list_unit_ >= 11 && list_unit_ <= 14) {
      std::vector<std::string>& words = rs_.dicext.LISWORDS[static_cast<std::size_t>(list_unit_ - 11)];
      words.clear();
      if (!labels_only_) words.push_back(ident_whole_);
      words.insert(words.end(), whole_.begin(), whole_.end());
      std::vector<std::string>& typed =
          rs_.dicext.LISTYPED[static_cast<std::size_t>(list_unit_ - 11)];
      typed.clear();
      if (!labels_only_) typed.push_back(ident_typed_);
      typed.insert(typed.end(), typed_.begin(), typed_.end());
    }
  } else if (fliste_) {
    free(rs_, iimpr_, {"Lecture du format fortran:"});
    if (!read_record_format()) return false;
  }
  list_trace();
  blank_unused_names();
  return true;
}

// The record format written in the statements that follow a FLISTE card.
bool ListReader::read_record_format() {
  std::string text;
  bool copied = false;
  bool skipping = false;
  for (;;) {
    if (next_piece_(piece_) != 0) {
      free(rs_, iimpr_, {"DESFMT: ERREUR: durant la lecture du \"format fortran\""});
      return fail();
    }
    pos_ = piece_.size();
    bool ends = !piece_.empty() && piece_.back() == ';';
    if (!copied) {
      if (skipping) {
        skipping = !ends;
        continue;
      }
      if (!piece_.empty() && piece_[0] == '*') {
        skipping = !ends;
        continue;
      }
    }
    text += piece_;
    if (static_cast<int>(text.size()) > FMTLEC_LENGTH) {
      free(rs_, iimpr_, {"Format fortran depasse max=", FMTLEC_LENGTH});
      liste_io::stop();
    }
    copied = true;
    if (ends) break;
  }
  return set_format(text, "");
}

// ---- the direct form --------------------------------------------------------------------

bool ListReader::direct_form() {
  std::string text;
  for (;;) {
    std::string_view rest = std::string_view(piece_).substr(std::min(pos_, piece_.size()));
    std::size_t semi = rest.find(';');
    if (semi != std::string_view::npos) {
      text += rest.substr(0, semi);
      pos_ += semi + 1;
      break;
    }
    text += rest;
    pos_ = piece_.size();
    if (static_cast<int>(text.size()) > FMTLEC_LENGTH) break;
    if (next_piece_(piece_) != 0) return read_error();
    pos_ = 0;
  }
  if (static_cast<int>(text.size()) > FMTLEC_LENGTH) {
    free(rs_, iimpr_, {"Format fortran depasse max=", FMTLEC_LENGTH});
    liste_io::stop();
  }
  return set_format(text, "");
}

// ---- common -----------------------------------------------------------------------------

// Writes text into the caller's format text, blank-padded. A text that the caller's (shorter)
// text cannot hold stops the process, or rejects the card when a message for it is given.
bool ListReader::set_format(const std::string& text, std::string_view overflow_message) {
  std::size_t room = std::min<std::size_t>(FMTLEC_LENGTH, fmt_.size());
  if (text.size() > room) {
    if (!overflow_message.empty()) {
      free(rs_, iimpr_,
           {std::string(overflow_message), static_cast<int>((room - 8) / 4), "  variables!"});
      return fail();
    }
    free(rs_, iimpr_, {"Format fortran depasse max=", static_cast<int>(room)});
    liste_io::stop();
  }
  std::fill(fmt_.begin(), fmt_.begin() + room, ' ');
  std::copy(text.begin(), text.end(), fmt_.begin());
  return true;
}

// The trace of a list whose names are not returned and whose count differs from the one
// expected.
void ListReader::list_trace() {
  int n = static_cast<int>(stored_.size());
  if (!returned_ && n != expected_)
    free(rs_, iimpr_, {"erreur de liste: attendu=", expected_, " trouve=", n, " lisvar=", " F"});
}

// The caller's places past the last name stored are blank, not left from an earlier card.
void ListReader::blank_unused_names() {
  if (!returned_) return;
  std::size_t limit = std::min<std::size_t>(names_.size(), std::max(expected_, 0));
  for (std::size_t k = stored_.size(); k < limit; ++k) names_[k] = "    ";
}

}  // namespace

int TYPLIS(int noprg, int nocart) {
  const cards::ListFacts* facts = cards::list_facts(noprg, nocart);
  return facts ? facts->values : 0;
}

bool IDFACU(int noprg, int nocart) {
  const cards::ListFacts* facts = cards::list_facts(noprg, nocart);
  return facts && !facts->identifier;
}

bool NOMSEC(int noprg, int nocart) {
  const cards::ListFacts* facts = cards::list_facts(noprg, nocart);
  return facts && facts->names_kept;
}

void DESFMT(RunState& rs, std::string_view given_name, std::string& piece,
            const PieceReader& next_piece, std::span<char> fmt, std::span<std::string> names,
            const ListRequest& request, const std::array<bool, 4>& fliste_marks, bool& name_list,
            std::span<double> weights, int& status) {
  ListReader reader(rs, given_name, piece, next_piece, fmt, names, request.expected, request.noprg,
                    request.nocart, request.iimpr, weights, request.nweights, status);
  reader.weights_wanted = request.weights_wanted;
  reader.run(request.list_unit, fliste_marks, name_list);
}

}  // namespace cards
