// The card reference of docs/ against the programs' plans and labels:
//   check_cards ROOT        (ROOT: the source tree, with src/ and docs/)
// Built from the plans (cards/program_cards.h, state/program.h) and the labels
// (cards/program_labels.h) alone, without the project's libraries, so that `make docs-check`
// needs no build of the project. For every program that reads cards:
// - its section "## NAME" of a page of docs/ (or, for programs that read the same cards under
//   the same labels, the section of one of them or a shared section of the page that names
//   it) has a card table ("| Card | Read ... |") whose rows are the cards of its plan, in the
//   plan's order (a LISTE card of any name is written `LISTE`), numbered as the plan numbers
//   them where the table has a "#" column;
// - each keyword card's row names the keywords of its label (its names in backquotes, but
//   those of cards), in the label's order; a program with no plan (it reads no LISTE card)
//   has the rows of the cards its labels give;
// - the keyword tables ("| Keyword | Meaning | ...", "| Keyword | Card | ..."), both ways:
//   each keyword a row of the program's own section (or a twin's) names is held by the label of
//   one of its keyword cards (by the label of the card the row gives, where the table has a
//   "Card" column), and each keyword of each of its labels has a row there or in a shared
//   section of the page; a row of a shared section names a keyword that some program of the
//   page holds (on the card the row gives, if any). Rows given to a request card (GRAPHE,
//   REPRES: its value names are in its program's source, not in the label headers) are read
//   for their card alone;
// - a card written with its keywords in the text (`PARAM NI,NJ,NNS`) names them all, in order.
// Each fault names the page, the program and the card. The labels each program reads are tied
// to it in LABELS below; a label the headers declare (as the compiler sees them: build.sh) that
// no line there ties to a program is refused, so that a new keyword card cannot pass unchecked.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "cards/program_cards.h"
#include "cards/program_labels.h"
#include "state/program.h"

namespace {

namespace fs = std::filesystem;
using cards::CardLabel;

// A label of cards/program_labels.h, with the name it is declared under.
struct NamedLabel {
  std::string_view name;  // "ancorr::PARAM_LABEL"
  const CardLabel* label;
};
#define LABEL(ns, var) \
  NamedLabel { #ns "::" #var, &cards::labels::ns::var }

// The labels each program reads its keyword cards under: the programs, blank-separated, and
// the label; the card is the label's first word.
struct LabelUse {
  std::string_view programs;
  NamedLabel label;
};
const LabelUse LABELS[] = {
    {"ANCORR ANCOMP ACPPON", LABEL(standard, OPTIONS_LABEL)},
    {"ANCORR", LABEL(ancorr, PARAM_LABEL)},
    {"ANCOMP", LABEL(ancomp, PARAM_LABEL)},
    {"ACPPON", LABEL(acppon, PARAM_LABEL)},
    {"ACMULT ACMSPE", LABEL(acmult, PARAM_LABEL)},
    {"ACMULT ACMSPE", LABEL(acmult, OPTIONS_LABEL)},
    {"ACMULT ACMSPE", LABEL(acmult, MODSUP_LABEL)},
    {"ANADIS", LABEL(anadis, PARAM_LABEL)},
    {"ANADIS", LABEL(anadis, OPTIONS_LABEL)},
    {"DSCORR", LABEL(dscorr, PARAM_LABEL)},
    {"DSCORR", LABEL(dscorr, OPTIONS_LABEL)},
    {"CAHVOR CAH2CO CAH2IN", LABEL(cah, CAH_OPTIONS_LABEL)},
    {"CAHVOR", LABEL(cahvor, PARAM_LABEL)},
    {"CAH2CO", LABEL(cah2co, PARAM_LABEL)},
    {"CAH2IN", LABEL(cah2in, PARAM_LABEL)},
    {"SIMCAH", LABEL(simcah, PARAM_LABEL)},
    {"SIMCAH", LABEL(simcah, OPTIONS_LABEL)},
    {"CAHDIS", LABEL(cahdis, PARAM_LABEL)},
    {"CAHDIS", LABEL(cahdis, OPTIONS_LABEL)},
    {"NUEDYN", LABEL(nuedyn, PARAM_LABEL)},
    {"NUEDYN", LABEL(nuedyn, OPTIONS_LABEL)},
    {"BOULOP", LABEL(boulop, PARAM_LABEL)},
    {"BOULOP", LABEL(boulop, CLASSE_LABEL)},
    {"CLACAH", LABEL(clacah, PARAM_LABEL)},
    {"IMPCAH", LABEL(impcah, PARAM_LABEL)},
    {"IMPCAH", LABEL(impcah, OPTIONS_LABEL)},
    {"SUPCAH", LABEL(supcah, PARAM_LABEL)},
    {"SUPCAH", LABEL(supcah, OPTIONS_LABEL)},
    {"COMPQU", LABEL(compqu, PARAM_LABEL)},
    {"COMPQU", LABEL(compqu, OPTIONS_LABEL)},
    {"HISTPR", LABEL(histpr, PARAM_LABEL)},
    {"ZOZEVA", LABEL(zozeva, PARAM_LABEL)},
    {"AIDAFC AIDACP", LABEL(aid, PARAM_LABEL)},
    {"AIDAFC AIDACP", LABEL(aid, DEMANDES_LABEL)},
    {"DOVURO", LABEL(dovuro, PARAM_LABEL)},
    {"DOVURO", LABEL(dovuro, OPTIONS_LABEL)},
    {"REPCAH", LABEL(repcah, PARAM_LABEL)},
    {"REPCAH", LABEL(repcah, OPTIONS_LABEL)},
    {"REPPAR", LABEL(reppar, PARAM_LABEL)},
    {"CNCACR CNCACP", LABEL(cnca, PARAM_LABEL)},
    {"CNCAFA", LABEL(cncafa, PARAM_LABEL)},
    {"CNINFO", LABEL(cninfo, PARAM_LABEL)},
    {"CNINFO", LABEL(cninfo, OPTIONS_LABEL)},
    {"CNPAFA", LABEL(cnpafa, PARAM_LABEL)},
    {"CNPAFA", LABEL(cnpafa, OPTION_LABEL)},
    {"CNPACR CNPACP", LABEL(cnpa, PARAM_LABEL)},
    {"CNPACR CNPACP", LABEL(cnpa, OPTIONS_LABEL)},
    {"AFMULT", LABEL(afmult, PARAM_LABEL)},
    {"AFMULT", LABEL(afmult, OPTIONS_LABEL)},
    {"KELMA2", LABEL(kelma2, PARAM_LABEL)},
    {"KELMA2", LABEL(kelma2, OPTIONS_LABEL)},
    {"BARYC2", LABEL(baryc2, PARAM_LABEL)},
    {"BARYC2", LABEL(baryc2, OPTIONS_LABEL)},
    {"BARYC3", LABEL(baryc3, PARAM_LABEL)},
    {"BARYC3", LABEL(baryc3, OPTIONS_LABEL)},
    {"RIVER2", LABEL(river2, PARAM_LABEL)},
    {"RIVER2", LABEL(river2, OPTIONS_LABEL)},
    {"VADOR3", LABEL(vador3, PARAM_LABEL)},
    {"VADOR3", LABEL(vador3, OPTIONS_LABEL)},
    {"RAZUD2", LABEL(razud2, PARAM_LABEL)},
    {"REREZ3", LABEL(rerez3, PARAM_LABEL)},
    {"REGQOX", LABEL(regqox, PARAM_LABEL)},
    {"REGQOX", LABEL(regqox, OPTIONS_LABEL)},
    {"REGQOX", LABEL(regqox, SEUILS_LABEL)},
    {"VIZURU", LABEL(vizuru, PARAM_LABEL)},
    {"VIZURU", LABEL(vizuru, OPTIONS_LABEL)},
    {"REREZI", LABEL(rerezi, PARAM_LABEL)},
    {"REREZI", LABEL(rerezi, OPTION_LABEL)},
    {"ZADURE", LABEL(zadure, PARAM_LABEL)},
    {"ZADURE", LABEL(zadure, OPTION_LABEL)},
    {"VADAZ1", LABEL(vadaz1, PARAM_LABEL)},
    {"VADAZ1", LABEL(vadaz1, RECOD_LABEL)},
    {"VADAZ1", LABEL(vadaz1, BCODE_LABEL)},
    {"VADAZ1", LABEL(vadaz1, CCODE_LABEL)},
    {"VADAZ1", LABEL(vadaz1, DCODE_LABEL)},
    {"VADAZ1", LABEL(vadaz1, ECODE_LABEL)},
    {"ZODAR2", LABEL(zodar2, PARAM_LABEL)},
    {"ZODAR2", LABEL(zodar2, RECOD_LABEL)},
    {"VEDUZI", LABEL(veduzi, PARAM_LABEL)},
    {"VEDUZI", LABEL(veduzi, OPTIONS_LABEL)},
    {"DUZERI", LABEL(duzeri, PARAM_LABEL)},
    {"DUZERI", LABEL(duzeri, OPTION_LABEL)},
    {"ZORAZI", LABEL(zorazi, PARAM_LABEL)},
    {"ZORAZI", LABEL(zorazi, OPTION_LABEL)},
    {"RUDURU", LABEL(ruduru, PARAM_LABEL)},
    {"RUDURU", LABEL(ruduru, OPTIONS_LABEL)},
    {"VIZEVU", LABEL(vizevu, PARAM_LABEL)},
    {"VIZEVU", LABEL(vizevu, OPTIONS_LABEL)},
};
#undef LABEL

std::set<std::string> faults;
void fault(const std::string& text) { faults.insert(text); }

std::vector<std::string> words(std::string_view text) {
  std::vector<std::string> out;
  std::istringstream in{std::string(text)};
  for (std::string w; in >> w;) {
    while (!w.empty() && w.back() == ',') w.pop_back();
    if (!w.empty()) out.push_back(w);
  }
  return out;
}

std::string trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return std::string(s);
}

std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : ",") + n;
  return out.empty() ? "none" : out;
}

// The card a label is written for: its first word.
std::string label_card(const CardLabel& label) {
  std::string_view t = label.text();
  return std::string(t.substr(0, t.find_first_of(" (:")));
}

std::vector<std::string> label_keywords(const CardLabel& label) {
  std::vector<std::string> out;
  for (int k = 0; k < label.keywords(); ++k) out.emplace_back(label.keyword(k));
  return out;
}

// A card as the pages write it: every LISTE card is typed LISTE.
std::string doc_name(std::string_view plan_name) {
  return cards::is_liste(plan_name) ? "LISTE" : std::string(plan_name);
}

struct KeywordCard {
  std::string name;  // the label's name, for messages
  std::vector<std::string> keywords;
};

// What a program reads: its plan's cards and the labels of its keyword cards.
struct Program {
  std::string name;
  const cards::CardPlan* plan = nullptr;
  std::vector<std::string> cards;                // in the plan's order, as the pages write them
  std::map<std::string, KeywordCard> keyworded;  // by card
};

// Whether a label of the program's keyword cards holds the keyword.
bool holds(const Program& p, const std::string& keyword) {
  for (const auto& [card, k] : p.keyworded)
    if (std::find(k.keywords.begin(), k.keywords.end(), keyword) != k.keywords.end()) return true;
  return false;
}

// The program's keyword cards and their labels, for messages: "PARAM: NI,NJ; OPTIONS: IOUT".
std::string keyword_cards(const Program& p) {
  std::string out;
  for (const auto& [card, k] : p.keyworded)
    out += (out.empty() ? "" : "; ") + card + ": " + joined(k.keywords);
  return out.empty() ? "it has none" : out;
}

// A table of a page: its header's cells and its rows' cells.
struct Table {
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> rows;
  int line = 0;
  int column(std::string_view title) const {
    for (std::size_t k = 0; k < header.size(); ++k)
      if (header[k] == title) return static_cast<int>(k);
    return -1;
  }
  bool is_card_table() const {
    return column("Card") >= 0 &&
           std::any_of(header.begin(), header.end(),
                       [](const std::string& h) { return h.rfind("Read", 0) == 0; });
  }
  bool is_keyword_table() const { return !header.empty() && header[0] == "Keyword"; }
};

struct Section {
  std::string page;     // "docs/classification.md"
  std::string heading;  // the words after "## " ("" before the first)
  std::string text;
  std::vector<Table> tables;
};

std::vector<std::string> cells(const std::string& line) {
  std::vector<std::string> out;
  std::string s = trim(line);
  if (s.size() < 2) return out;
  s = s.substr(1, s.back() == '|' ? s.size() - 2 : s.size() - 1);
  std::size_t from = 0;
  for (;;) {
    std::size_t to = s.find('|', from);
    out.push_back(trim(
        std::string_view(s).substr(from, to == std::string::npos ? std::string::npos : to - from)));
    if (to == std::string::npos) break;
    from = to + 1;
  }
  return out;
}

std::vector<Section> read_page(const fs::path& file, const std::string& page) {
  std::vector<Section> sections(1);
  sections[0].page = page;
  std::ifstream in(file);
  std::string line;
  bool in_table = false;
  for (int n = 1; std::getline(in, line); ++n) {
    if (line.rfind("## ", 0) == 0) {
      sections.push_back({page, trim(std::string_view(line).substr(3)), "", {}});
      in_table = false;
      continue;
    }
    Section& s = sections.back();
    s.text += line + "\n";
    if (line.rfind("|", 0) != 0) {
      in_table = false;
      continue;
    }
    if (!in_table) {
      s.tables.push_back({cells(line), {}, n});
      in_table = true;
    } else if (line.find_first_not_of("|-: ") != std::string::npos) {
      s.tables.back().rows.push_back(cells(line));
    }
  }
  return sections;
}

bool is_identifier(std::string_view s) {
  if (s.empty() || s[0] < 'A' || s[0] > 'Z') return false;
  return std::all_of(s.begin(), s.end(),
                     [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
}

// The names in backquotes of a text, in order.
std::vector<std::string> backquoted(std::string_view text) {
  std::vector<std::string> out;
  for (std::size_t from = 0;;) {
    std::size_t a = text.find('`', from);
    if (a == std::string_view::npos) break;
    std::size_t b = text.find('`', a + 1);
    if (b == std::string_view::npos) break;
    out.emplace_back(text.substr(a + 1, b - a - 1));
    from = b + 1;
  }
  return out;
}

std::set<std::string> every_card_name;

// The keywords a cell of a card table names: its names in backquotes, each once, but the names
// of cards (`DTABLE`, `OPTION`) that the label does not hold.
std::vector<std::string> cell_keywords(std::string_view cell,
                                       const std::vector<std::string>& label) {
  std::vector<std::string> out;
  for (const std::string& q : backquoted(cell)) {
    if (!is_identifier(q) || std::find(out.begin(), out.end(), q) != out.end()) continue;
    if (every_card_name.count(q) && std::find(label.begin(), label.end(), q) == label.end())
      continue;
    out.push_back(q);
  }
  return out;
}

std::string ordinal(std::size_t k) {
  static const char* const suffix[] = {"st", "nd", "rd"};
  return std::to_string(k) + (k >= 1 && k <= 3 ? suffix[k - 1] : "th");
}

// The rows of a card table against the plan, by the longest common sequence: a card of the
// plan that no row keeps is missing, a row that no card keeps is extra (or the card out of
// place, when its name is elsewhere in the plan), a missing card and an extra row in one place
// are a row renamed.
void compare_cards(const std::string& where, const Program& p, const Table& t) {
  const int card = t.column("Card");
  const int number = t.column("#");
  std::vector<std::string> rows;
  for (const auto& r : t.rows) {
    std::vector<std::string> q = backquoted(card < static_cast<int>(r.size()) ? r[card] : "");
    rows.push_back(q.empty() ? (card < static_cast<int>(r.size()) ? r[card] : "") : q[0]);
  }
  // The keywords of a keyword card's row, as its label holds them.
  auto keywords = [&](const std::string& name, const std::vector<std::string>& row) {
    auto kw = p.keyworded.find(name);
    const std::size_t last = t.header.size() - 1;
    if (kw == p.keyworded.end() || last >= row.size()) return;
    const std::vector<std::string> given = cell_keywords(row[last], kw->second.keywords);
    if (given != kw->second.keywords)
      fault(where + ": card " + name + ": the row names the keywords " + joined(given) +
            ", its label (" + kw->second.name + ") holds " + joined(kw->second.keywords));
  };
  // A program with no plan: the rows of its keyword cards.
  if (!p.plan) {
    for (const auto& [name, k] : p.keyworded) {
      auto at = std::find(rows.begin(), rows.end(), name);
      if (at == rows.end())
        fault(where + ": card " + name + ": the card of the label " + k.name +
              " has no row in the card table");
      else
        keywords(name, t.rows[static_cast<std::size_t>(at - rows.begin())]);
    }
    return;
  }
  const std::vector<std::string>& plan = p.cards;
  const std::size_t n = plan.size(), m = rows.size();
  std::vector<std::vector<int>> lcs(n + 1, std::vector<int>(m + 1, 0));
  for (std::size_t i = n; i-- > 0;)
    for (std::size_t j = m; j-- > 0;)
      lcs[i][j] =
          plan[i] == rows[j] ? lcs[i + 1][j + 1] + 1 : std::max(lcs[i + 1][j], lcs[i][j + 1]);
  std::size_t i = 0, j = 0;
  auto in_plan = [&](const std::string& name) {
    return std::count(plan.begin(), plan.end(), name);
  };
  auto in_rows = [&](const std::string& name) {
    return std::count(rows.begin(), rows.end(), name);
  };
  while (i < n || j < m) {
    if (i < n && j < m && plan[i] == rows[j]) {
      if (number >= 0 && number < static_cast<int>(t.rows[j].size()) &&
          t.rows[j][number] != std::to_string(i + 1))
        fault(where + ": card " + plan[i] + ": its row is numbered " + t.rows[j][number] +
              ", the plan reads it " + ordinal(i + 1));
      keywords(plan[i], t.rows[j]);
      ++i, ++j;
    } else if (i < n && j < m && lcs[i + 1][j] == lcs[i][j] && lcs[i][j + 1] == lcs[i][j] &&
               in_rows(plan[i]) < in_plan(plan[i]) && in_plan(rows[j]) < in_rows(rows[j])) {
      fault(where + ": card " + plan[i] + ": the " + ordinal(i + 1) + " card of the plan is " +
            plan[i] + ", the table's row " + std::to_string(j + 1) + " names it " + rows[j]);
      ++i, ++j;
    } else if (i < n && (j == m || lcs[i + 1][j] >= lcs[i][j + 1])) {
      fault(where + ": card " + plan[i] + ": the " + ordinal(i + 1) + " card of the plan" +
            (in_rows(plan[i]) >= in_plan(plan[i]) ? " is out of its place in the card table"
                                                  : " has no row in the card table"));
      ++i;
    } else {
      // A row of a card the plan holds as often is the card out of its place, said above.
      if (in_plan(rows[j]) == 0)
        fault(where + ": card " + rows[j] + ": the card table's row " + std::to_string(j + 1) +
              " is no card of the program's plan");
      else if (in_rows(rows[j]) > in_plan(rows[j]))
        fault(where + ": card " + rows[j] + ": the card table has " +
              std::to_string(in_rows(rows[j])) + " rows of it, the plan " +
              std::to_string(in_plan(rows[j])));
      ++j;
    }
  }
}

// Every label the headers declare, as the compiler sees them: the list build.sh makes from the
// debug entries of the label headers, one DECLARED(ns::NAME) per variable of cards::labels;
// a variable that is no CardLabel gives none.
template <typename T>
constexpr const CardLabel* as_label(const T* v) {
  if constexpr (std::is_same_v<std::remove_cv_t<T>, CardLabel>)
    return v;
  else
    return nullptr;
}
const NamedLabel DECLARED_LABELS_LIST[] = {
#define DECLARED(name) NamedLabel{#name, as_label(&cards::labels::name)},
#include DECLARED_LABELS
#undef DECLARED
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: check_cards ROOT (the source tree, with src/ and docs/)\n");
    return 2;
  }
  const fs::path root = argv[1];
  std::error_code error;
  if (!fs::is_directory(root / "docs", error) || !fs::is_directory(root / "src", error)) {
    std::fprintf(stderr, "check_cards: %s holds no docs/ and src/\n", argv[1]);
    return 2;
  }

  // The programs and their plans.
  std::map<std::string, Program> programs;
  for (const cards::CardPlan* plan : cards::CARD_PLANS) {
    for (const cards::PlanCard& c : plan->cards)
      if (!c.name.empty()) every_card_name.insert(doc_name(c.name));
    for (const std::string& name : words(plan->programs)) {
      Program& p = programs[name];
      if (p.plan) fault(name + ": read by two plans");
      p.name = name;
      p.plan = plan;
      for (const cards::PlanCard& c : plan->cards)
        if (!c.name.empty()) p.cards.push_back(doc_name(c.name));
    }
  }
  std::set<std::string> table_names;
  for (const ProgramName& n : PROGRAM_NAMES) table_names.insert(n.name);
  for (const auto& [name, p] : programs)
    if (!table_names.count(name)) fault(name + ": a plan names it, the table of programs does not");

  // The labels of each program's keyword cards.
  std::set<std::string> tied;
  for (const LabelUse& use : LABELS) {
    tied.insert(std::string(use.label.name));
    const std::string card = label_card(*use.label.label);
    for (const std::string& name : words(use.programs)) {
      if (!table_names.count(name)) {
        fault("the label " + std::string(use.label.name) + " is tied to " + name +
              ", which is no program");
        continue;
      }
      // A program that reads no LISTE card may have no plan: its labels give its keyword cards.
      auto p = programs.try_emplace(name, Program{name, nullptr, {}, {}}).first;
      if (p->second.plan &&
          std::find(p->second.cards.begin(), p->second.cards.end(), card) == p->second.cards.end())
        fault(name + ": the label " + std::string(use.label.name) + " is of a card " + card +
              ", which its plan lacks");
      if (!p->second.keyworded
               .emplace(card,
                        KeywordCard{std::string(use.label.name), label_keywords(*use.label.label)})
               .second)
        fault(name + ": card " + card + ": two labels");
    }
  }
  for (const ProgramName& n : PROGRAM_NAMES)
    if (n.code != 0 && !programs.count(n.name))
      fault(std::string(n.name) +
            ": no plan of cards nor label names the program, which reads cards");
  for (const NamedLabel& d : DECLARED_LABELS_LIST)
    if (d.label && !tied.count(std::string(d.name)))
      fault("the label cards::labels::" + std::string(d.name) +
            " is tied to no program: add it to LABELS in tests/docs/cards/check_cards.cc");

  // The pages.
  std::vector<Section> sections;
  std::vector<fs::path> pages;
  for (const auto& e : fs::directory_iterator(root / "docs"))
    if (e.path().extension() == ".md") pages.push_back(e.path());
  std::sort(pages.begin(), pages.end());
  for (const fs::path& f : pages)
    for (Section& s : read_page(f, "docs/" + f.filename().string()))
      sections.push_back(std::move(s));
  std::map<std::string, const Section*> own;
  for (const Section& s : sections)
    if (programs.count(s.heading)) {
      if (own.count(s.heading))
        fault(s.page + ": " + s.heading + ": a second section of the program");
      own[s.heading] = &s;
    }

  // Programs that read the same cards under the same labels.
  auto twins = [&](const Program& a, const Program& b) {
    if (a.plan != b.plan || a.keyworded.size() != b.keyworded.size()) return false;
    for (const auto& [card, k] : a.keyworded) {
      auto o = b.keyworded.find(card);
      if (o == b.keyworded.end() || o->second.name != k.name) return false;
    }
    return true;
  };
  auto card_table = [](const Section& s) -> const Table* {
    for (const Table& t : s.tables)
      if (t.is_card_table()) return &t;
    return nullptr;
  };
  // The shared sections of a page: those that are no program's.
  auto shared = [&](const std::string& page) {
    std::vector<const Section*> out;
    for (const Section& s : sections)
      if (s.page == page && !programs.count(s.heading)) out.push_back(&s);
    return out;
  };

  int checked_cards = 0, checked_keywords = 0, checked_rows = 0;
  for (const auto& [name, p] : programs) {
    auto at = own.find(name);
    if (at == own.end()) {
      fault(name + ": no section \"## " + name + "\" on any page of docs/");
      continue;
    }
    const Section& s = *at->second;
    const std::string where = s.page + ": " + name;

    // The sections that speak for the program: its own, its twins', the page's shared ones.
    std::vector<const Section*> speaking{&s};
    for (const auto& [other, q] : programs)
      if (other != name && twins(p, q) && own.count(other)) speaking.push_back(own[other]);
    for (const Section* x : shared(s.page)) speaking.push_back(x);

    const Table* table = card_table(s);
    for (std::size_t k = 1; !table && k < speaking.size(); ++k) {
      const Section& x = *speaking[k];
      const bool names_it =
          programs.count(x.heading) || x.text.find("`" + name + "`") != std::string::npos;
      if (names_it) table = card_table(x);
    }
    if (!table) {
      fault(where +
            ": no card table (\"| Card | Read ... |\") in its section, nor in that of a program "
            "that reads "
            "the same cards");
    } else {
      compare_cards(where, p, *table);
      checked_cards += static_cast<int>(p.plan ? p.cards.size() : p.keyworded.size());
      for (const auto& [c, k] : p.keyworded)
        checked_keywords += static_cast<int>(k.keywords.size());
    }

    // Cards written with their keywords in the text: `PARAM NI,NJ,NNS`.
    for (const std::string& q : backquoted(s.text)) {
      std::size_t blank = q.find(' ');
      if (blank == std::string::npos) continue;
      auto kw = p.keyworded.find(q.substr(0, blank));
      const std::string list = q.substr(blank + 1);
      if (kw == p.keyworded.end() || list.find(',') == std::string::npos ||
          list.find('=') != std::string::npos)
        continue;
      std::vector<std::string> given;
      std::stringstream in(list);
      for (std::string w; std::getline(in, w, ',');) given.push_back(trim(w));
      if (given != kw->second.keywords)
        fault(where + ": card " + kw->first + ": the text gives its keywords as " + joined(given) +
              ", its label (" + kw->second.name + ") holds " + joined(kw->second.keywords));
    }

    // The keyword tables ("| Keyword | ..."), both ways. Each keyword that a row of a table of
    // the program's own section (or a twin's) names is a keyword of one of its keyword cards:
    // of the card the row gives it, where the table has a "Card" column. Each keyword of each
    // of its keyword cards has a row: in a table of those sections, or in a table of a shared
    // section of the page (whose rows are held against the page's programs below).
    std::set<std::pair<std::string, std::string>> rowed;  // (the row's card or "", keyword)
    for (const Section* x : speaking)
      for (const Table& t : x->tables) {
        if (!t.is_keyword_table()) continue;
        const bool own_rows = programs.count(x->heading) > 0;
        const int card = t.column("Card");
        const std::string table = "the keyword table (line " + std::to_string(t.line) + ")";
        for (const auto& r : t.rows) {
          const std::string on =
              card >= 0 && card < static_cast<int>(r.size()) ? trim(r[card]) : "";
          auto kw = p.keyworded.find(on);
          // A card of the plan read under no label of the headers (a request card: GRAPHE,
          // REPRES) has its value names in its program's source: its rows are not checked.
          if (!on.empty() && kw == p.keyworded.end() &&
              std::find(p.cards.begin(), p.cards.end(), on) != p.cards.end())
            continue;
          if (own_rows && !on.empty() && kw == p.keyworded.end()) {
            fault(x->page + ": " + name + ": " + table + " gives a row the card " + on +
                  ", which is no keyword card of the program (" + keyword_cards(p) + ")");
            continue;
          }
          for (const std::string& q : backquoted(r[0])) {
            if (!is_identifier(q)) continue;
            rowed.insert({on, q});
            if (!own_rows) continue;
            ++checked_rows;
            if (kw != p.keyworded.end()) {
              const std::vector<std::string>& held = kw->second.keywords;
              if (std::find(held.begin(), held.end(), q) == held.end())
                fault(x->page + ": " + name + ": card " + kw->first + ": " + table +
                      " gives it a keyword " + q + ", its label (" + kw->second.name +
                      ") holds none of that name");
            } else if (!holds(p, q)) {
              fault(x->page + ": " + name + ": " + table + " has a row " + q +
                    ", which no label of the program's cards holds (" + keyword_cards(p) + ")");
            }
          }
        }
      }
    for (const auto& [c, k] : p.keyworded)
      for (const std::string& w : k.keywords)
        if (!rowed.count({c, w}) && !rowed.count({"", w}))
          fault(where + ": card " + c + ": its keyword " + w + " (" + k.name +
                ") has no row in a keyword table (\"| Keyword | Meaning |\") of the section, nor "
                "of a shared section of the page");
  }

  // The keyword tables of the shared sections: each keyword on a card whose label holds it
  // in at least one program of the page.
  for (const Section& x : sections) {
    if (programs.count(x.heading)) continue;
    std::set<std::pair<std::string, std::string>> held;  // (card, keyword)
    for (const Section& s : sections)
      if (s.page == x.page && programs.count(s.heading))
        for (const auto& [c, k] : programs[s.heading].keyworded)
          for (const std::string& w : k.keywords) held.insert({c, w});
    std::set<std::string> page_cards;  // every card of the page's programs
    for (const Section& s : sections)
      if (s.page == x.page && programs.count(s.heading))
        page_cards.insert(programs[s.heading].cards.begin(), programs[s.heading].cards.end());
    if (held.empty()) continue;  // a page of no program's (the front end's)
    const std::string where =
        x.page + ": " + (x.heading.empty() ? "the top of the page" : x.heading);
    for (const Table& t : x.tables) {
      const int card = t.column("Card");
      if (!t.is_keyword_table()) continue;
      for (const auto& r : t.rows) {
        // A table that gives no card: each keyword held by some card of a program of the page.
        if (card < 0) {
          for (const std::string& q : backquoted(r[0])) {
            bool anywhere = false;
            for (const auto& h : held) anywhere = anywhere || h.second == q;
            if (is_identifier(q) && !anywhere)
              fault(where + ": the keyword table (line " + std::to_string(t.line) +
                    ") has a row " + q +
                    ", which no label holds in the programs of the page");
          }
          continue;
        }
        if (card >= static_cast<int>(r.size())) continue;
        const std::string on = trim(r[card]);
        bool keyword_card = false;
        for (const auto& h : held) keyword_card = keyword_card || h.first == on;
        if (!keyword_card) {
          if (!page_cards.count(on))
            fault(where + ": the keyword table (line " + std::to_string(t.line) +
                  ") gives a row the card " + on + ", which no program of the page reads");
          continue;
        }
        for (const std::string& q : backquoted(r[0]))
          if (is_identifier(q) && !held.count({on, q}))
            fault(where + ": card " + on + ": the keyword table (line " + std::to_string(t.line) +
                  ") gives it a keyword " + q +
                  ", which no label of that card holds in the programs of the page");
      }
    }
  }

  for (const std::string& f : faults) std::printf("%s\n", f.c_str());
  if (!faults.empty()) {
    std::printf(
        "docs-check: %zu faults: the pages of docs/ are to follow the plans "
        "(cards/program_cards.h) and the "
        "labels (cards/program_labels.h)\n",
        faults.size());
    return 1;
  }
  std::printf(
      "the card and keyword tables of docs/ follow the plans and labels (%zu programs, %d cards, "
      "%d keywords, %d keyword rows)\n",
      programs.size(), checked_cards, checked_keywords, checked_rows);
  return 0;
}
