// ZADURE: a questionnaire table put in complete disjunctive form, one 0/1 column per
// modality, listed and written as a LOGI file.
#include "analyses/preparation/zadure.h"
#include "cards/program_cards.h"
#include "cards/labels_preparation.h"

#include <algorithm>

#include "analyses/preparation/frame.h"
#include "analyses/preparation/imprec.h"
#include "workfiles/integer_table_file.h"
#include "cards/reader_state.h"
#include "listing/listing_util.h"
#include "workfiles/tables.h"
#include "opener/defuni.h"
#include "runtime/format.h"
#include "state/program.h"
#include "state/run_state.h"

using namespace cards;
using namespace workfiles;

namespace preparation {

namespace {

constexpr std::string_view TITLE = " MISE SOUS FORME ZADURECTIVE COMPLETE (ZADURE)";
constexpr cards::Programs PROGRAM = "ZADURE";
constexpr int PROGRAM_CODE = PROGRAM.code();
using cards::labels::zadure::OPTION_LABEL;
using cards::labels::zadure::PARAM_LABEL;
constexpr int CARD_PARAM = cards::ZADURE_CARDS.ordinal("PARAM"),
              CARD_OPTION = cards::ZADURE_CARDS.ordinal("OPTION"),
              CARD_MODAL = cards::ZADURE_CARDS.ordinal("MODAL"),
              CARD_CODIF = cards::ZADURE_CARDS.ordinal("CODIF"),
              CARD_LISTE = cards::ZADURE_CARDS.ordinal("LISTE");

using listing::at;

struct Zadure {
  int NI = 0, NQ = 0, NJ = 0, MAXMOD = 0, LECIJ = 0, STIJ = 0, NOUT = 0;
  std::vector<int> MODAL;               // modalities of each question
  std::vector<std::vector<int>> codes;  // codes of each question, in card order
  std::vector<std::string> questions;   // question names from the LISTE card
  std::vector<std::string> names, ids;  // column names, row identifiers
  std::vector<int> answers;             // row after row, NQ answers each
};

void stop_line(const Frame& f, const std::string& text) {
  f.line("");
  f.line(text + " - STOP");
}

Next read_cards(Frame& f, Zadure& z, int& status) {
  if (program::read_title(f) != Next::Go) return Next::Error;
  cards::Keywords<PARAM_LABEL> v;
  if (program::read_keywords<PROGRAM>(f, "16I5", CARD_PARAM, v) != 0) return Next::Error;
  z.NI = v.get<"NI">();
  z.NQ = v.get<"NQ">();
  z.NJ = v.get<"NJ">();
  z.MAXMOD = v.get<"MAXMOD">();
  z.LECIJ = v.get<"LECIJ">();
  z.STIJ = v.get<"STIJ">();
  if (z.NQ < 1) {
    refuse_value(f, "NQ", z.NQ, "(AU MOINS 1)");
    return Next::Error;
  }
  if (z.NJ < 1) {
    refuse_value(f, "NJ", z.NJ, "(AU MOINS 1)");
    return Next::Error;
  }
  const Next opened = open_data_unit(f, z.LECIJ, status);
  if (opened != Next::Go) return opened;
  cards::Keywords<OPTION_LABEL> o;
  if (program::read_keywords<PROGRAM>(f, "16I5", CARD_OPTION, o) != 0) return Next::Error;
  z.NOUT = o.get<"NOUT">();
  return Next::Go;
}

Words need_of(const Zadure& z) {
  const Words NI = std::max(z.NI, 0), NQ = z.NQ, NJ = z.NJ, MAXMOD = std::max(z.MAXMOD, 0);
  return NJ + NI + NI * NQ + NI * NJ + Words(2) * NQ + MAXMOD * NQ + max(MAXMOD, NJ);
}

// A column name: three letters of the question and the code in one digit, or two letters and
// two digits above 9; a code that does not fit its digits shows as asterisks.
std::string column_name(const std::string& question, int code) {
  const int digits = code > 9 ? 2 : 1;
  std::string n = question.substr(0, static_cast<size_t>(4 - digits));
  n += rt::int_field(code, digits);
  return n;
}

// DJLECT: MODAL, the CODIF cards, the LISTE card, the column names and the rows.
bool DJLECT(Frame& f, Zadure& z) {
  if (read_list(f, "MODAL (NOMBRE DE MODALITES POUR LES NQ QUESTIONS) :", CARD_MODAL, z.NQ,
                z.MODAL) != Next::Go)
    return false;
  long long total = 0;
  for (int q = 0; q < z.NQ; ++q) {
    const int m = z.MODAL[at(q)];
    if (m < 0 || m > z.MAXMOD) {
      std::string l = " LA QUESTION";
      put_i(l, q + 1, 4);
      l += " A";
      put_i(l, m, 5);
      l += " MODALITES : IL EN FAUT ENTRE 0 ET MAXMOD =";
      put_i(l, z.MAXMOD, 5);
      stop_line(f, l);
      return false;
    }
    total += m;
  }
  if (total != z.NJ) {
    std::string l = " LA SOMME DES MODALITES";
    put_i(l, total, 7);
    l += " DIFFERE DE NJ =";
    put_i(l, z.NJ, 7);
    stop_line(f, l);
    return false;
  }
  z.codes.assign(at(z.NQ), {});
  for (int q = 0; q < z.NQ; ++q)
    if (read_list(f, "CODIF (NQ REGLES DE CODIFICATION DES QUESTIONS) :", CARD_CODIF,
                  z.MODAL[at(q)], z.codes[at(q)]) != Next::Go)
      return false;
  z.questions.assign(at(z.NQ), std::string(4, ' '));
  std::string& fmt = reader_state(f.rs).liste.FMTLEC[0];
  if (program::read_card(f, {.code = "LIST",
                             .label = "LISTE (LECTURE DU TABLEAU DES DONNEES - A,I) :",
                             .card = CARD_LISTE,
                             .nnames = z.NQ,
                             .names = z.questions,
                             .text = std::span<char>(fmt.data(), fmt.size())}) != 0)
    return false;
  z.names.clear();
  for (int q = 0; q < z.NQ; ++q) {
    std::string& name = z.questions[at(q)];
    name.resize(4, ' ');
    for (int c : z.codes[at(q)]) z.names.push_back(column_name(name, c));
  }
  std::vector<int> row(at(z.NQ));
  std::string ident;
  int read = 0;
  for (; read < z.NI; ++read) {
    const Row got = data_row(f, ident, std::span<int>(row), z.NQ);
    if (got == Row::Bad) return false;
    if (got == Row::End) break;
    z.ids.push_back(ident);
    z.answers.insert(z.answers.end(), row.begin(), row.end());
  }
  if (!take_rows_read(f, read, z.NI, f.data_unit)) return false;
  return true;
}

// DJCODE: the column of the first modality whose code is the answer holds 1. A row at a
// time: the coded table is written as it is made, never held whole.
void DJCODE(const Zadure& z, int i, std::span<int> coded) {
  std::fill(coded.begin(), coded.end(), 0);
  size_t first = 0;  // first column of the question
  for (int q = 0; q < z.NQ; ++q) {
    const std::vector<int>& c = z.codes[at(q)];
    const int answer = z.answers[at(i) * at(z.NQ) + at(q)];
    const auto hit = std::find(c.begin(), c.end(), answer);
    if (hit != c.end()) coded[first + at(hit - c.begin())] = 1;
    first += c.size();
  }
}

Next run(Frame& f, Zadure& z, int MEMOIR, int& status, Words& need) {
  Next next = read_cards(f, z, status);
  if (next != Next::Go) return next;
  need = need_of(z);
  next = program::check_memory(f, need, MEMOIR);
  if (next != Next::Go) return next;
  if (!DJLECT(f, z)) return Next::Error;
  if (z.NOUT > 0) {
    // The rows printed, by columns as the listing takes them.
    const int shown = std::min(z.NOUT, z.NI);
    std::vector<int> printed(at(shown) * at(z.NJ)), row(at(z.NJ));
    for (int i = 0; i < shown; ++i) {
      DJCODE(z, i, row);
      for (int j = 0; j < z.NJ; ++j) printed[at(j) * at(shown) + at(i)] = row[at(j)];
    }
    IMPREC(f.rs, z.ids, z.names, printed, shown, z.NJ, shown, z.NOUT);
  }
  return write_output(f, z.STIJ, status, [&](int unit) {
    DJECRI(f.rs, z.NI, z.NJ, z.names, unit, [&](int i, std::string& ident, std::span<int> row) {
      ident = z.ids[at(i)];
      DJCODE(z, i, row);
    });
  });
}

}  // namespace

}  // namespace preparation

void ZADURE(RunState& rs, int& MEMOIR, int& status) {
  using namespace preparation;
  run_program(rs, PROGRAM_CODE, TITLE, MEMOIR, [&](Frame& f, Words& need) {
    Zadure z;
    return run(f, z, MEMOIR, status, need);
  });
}
