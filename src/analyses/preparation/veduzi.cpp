// VEDUZI: the rows of a table of integers are streamed once; each adds the products of its
// row-variable values by its column-variable values into the crossed table and leaves its
// column-variable values on the scratch file, from which the restricted rows are copied.
#include "analyses/preparation/veduzi.h"
#include "cards/program_cards.h"
#include "cards/labels_preparation.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "analyses/preparation/frame.h"
#include "workfiles/checked_int.h"
#include "workfiles/fmtstd.h"
#include "cards/reader_state.h"
#include "listing/listing_util.h"
#include "workfiles/short_file.h"
#include "workfiles/tables.h"
#include "opener/defuni.h"
#include "runtime/format.h"
#include "runtime/record.h"
#include "state/program.h"
#include "state/run_state.h"

using numeric::Words;

using namespace cards;
using namespace workfiles;

namespace preparation {
namespace {

using program::write_lines;

constexpr cards::Programs PROGRAM = "VEDUZI";
constexpr int PROGRAM_CODE = PROGRAM.code();
constexpr std::string_view TITLE = " PROGRAMME DE CALCUL D'UN TABLEAU CROISE (VEDUZI)";
using cards::labels::veduzi::OPTIONS_LABEL;
using cards::labels::veduzi::PARAM_LABEL;
constexpr std::string_view LIGNE_LABEL = "LIGNE (NUMEROS DES NJL VARIABLES EN LIGNE) :";
constexpr std::string_view COLONNE_LABEL = "COLONNE (NUMEROS DES NJC VARIABLES EN COLONNE) :";
constexpr std::string_view LISTE_IN_LABEL = "LISTE (LECTURE DU TABLEAU DES DONNEES - A,I) :";
constexpr std::string_view LISTE_OUT_LABEL = "LISTE (ECRITURE DU TABLEAU CROISE - A,I) :";
constexpr int CARD_PARAM = cards::VEDUZI_CARDS.ordinal("PARAM"),
              CARD_OPTIONS = cards::VEDUZI_CARDS.ordinal("OPTIONS"),
              CARD_LIGNE = cards::VEDUZI_CARDS.ordinal("LIGNE"),
              CARD_COLONNE = cards::VEDUZI_CARDS.ordinal("COLONNE"),
              CARD_LISTE_IN = cards::VEDUZI_CARDS.ordinal("LISTE"),
              CARD_LISTE_OUT = cards::VEDUZI_CARDS.ordinal("LISTE_SORTIE");
// The data row format is built with room for this many characters; the output one in a
// text as long as a run-time format.
constexpr size_t DATA_FORMAT = 800, OUTPUT_FORMAT = 1200;

using listing::at;

struct Veduzi {
  explicit Veduzi(Frame& frame) : f(frame) {}
  Frame& f;
  int NI = 0, NJ = 0, NJL = 0, NJC = 0, LECIJ = 0, STCR = 0, STIJ = 0;
  int IFORS = 0, IOUT = 0;
  int cross_unit = 0, rows_unit = 0, scratch_unit = 0;  // 0: not opened
  std::vector<std::string> names;                       // NJ variable names
  std::vector<int> lines, columns;  // variable numbers of the rows and the columns
  std::vector<long long> table;     // cell (l, c) at c NJL + l, from 0
  std::string fmt_out = std::string(OUTPUT_FORMAT, ' ');

  long long cell(int l, int c) const { return table[at(c) * at(NJL) + at(l)]; }
};

// The scratch file of the rows: per row its identifier and its values of the column
// variables, kept as the 4-byte integers they are.
class RowScratch {
 public:
  RowScratch(RunState& rs, int unit) : rs_(rs), unit_(unit) {}
  void write(std::string_view ident, std::span<const int> values) {
    out_.clear();
    out_.add_name(ident).add_ints(values);
    check(rs_.units.write_record(unit_, out_.bytes()));
  }
  void read(std::string& ident, std::span<int> values) {
    check(rs_.units.read_record(unit_, in_));
    rt::RecordCursor c(in_);
    if (!c.get_name(ident) || !c.get_ints(values)) check(rt::IOSTAT_BAD_RECORD);
  }
  void rewind() { check(rs_.units.rewind(unit_)); }

 private:
  void check(int iostat) const {
    if (iostat != 0) program::scratch_failure(rs_, unit_, iostat);
  }
  RunState& rs_;
  int unit_;
  rt::RecordBuilder out_;
  std::vector<std::byte> in_;
};

// A variable list of n numbers (the LIGNE or COLONNE card): each must name one of the NJ
// variables. Error after the message.
Next read_variables(Veduzi& v, program::CardLabel label, std::string_view card, int ordinal, int n,
                    std::vector<int>& list) {
  if (Next next = read_list(v.f, label, ordinal, n, list); next != Next::Go) return next;
  for (int k = 0; k < n; ++k) {
    const int j = list[at(k)];
    if (j >= 1 && j <= v.NJ) continue;
    v.f.line("");
    std::string l = " CARTE ";
    l += card;
    l += " : LE NUMERO DE VARIABLE";
    put_i(l, j, 6);
    l += " N'EST PAS COMPRIS ENTRE 1 ET NJ =";
    put_i(l, v.NJ, 6);
    return program::refuse(v.f, {l});
  }
  return Next::Go;
}

// TCLECT: the variable lists and the LISTE cards, then every row: the crossed table and the
// scratch records. Error after a message (a card, a row that cannot be read, no row).
Next TCLECT(Veduzi& v) {
  Frame& f = v.f;
  v.lines.resize(at(v.NJ));
  v.columns.resize(at(v.NJ));
  for (int k = 1; k <= v.NJ; ++k) v.lines[at(k - 1)] = v.columns[at(k - 1)] = k;
  Next next = Next::Go;
  if (v.NJL != 0) {
    if ((next = read_variables(v, LIGNE_LABEL, "LIGNE", CARD_LIGNE, v.NJL, v.lines)) != Next::Go)
      return next;
  } else {
    v.NJL = v.NJ;
  }
  if (v.NJC != 0) {
    if ((next = read_variables(v, COLONNE_LABEL, "COLONNE", CARD_COLONNE, v.NJC, v.columns)) !=
        Next::Go)
      return next;
  } else {
    v.NJC = v.NJ;
  }
  v.names.assign(at(v.NJ), std::string(4, ' '));
  std::string& fmt = reader_state(f.rs).liste.FMTLEC[0];
  if (program::read_card(f, {.code = "LIST",
                             .label = LISTE_IN_LABEL,
                             .card = CARD_LISTE_IN,
                             .nnames = v.NJ,
                             .names = v.names,
                             .text = std::span<char>(fmt.data(), DATA_FORMAT)}) != 0)
    return Next::Error;
  for (auto& n : v.names) n.resize(4, ' ');
  if (v.IFORS != 0 &&
      program::read_card(f, {.code = "LIST",
                             .label = LISTE_OUT_LABEL,
                             .card = CARD_LISTE_OUT,
                             .text = std::span<char>(v.fmt_out.data(), v.fmt_out.size())}) != 0)
    return Next::Error;
  if (v.IFORS == 1 && !takes_row(f, v.fmt_out, v.NJC)) return Next::Error;

  v.table.assign(at(v.NJL) * at(v.NJC), 0);
  RowScratch scratch(f.rs, v.scratch_unit);
  std::vector<int> row(at(v.NJ));
  std::vector<long long> left(at(v.NJL));
  std::vector<int> kept(at(v.NJC));
  std::string ident(4, ' ');
  int rows = 0;
  while (rows < v.NI) {
    const Row got = data_row(f, ident, row, v.NJ);
    if (got == Row::Bad) return Next::Error;
    if (got == Row::End) break;
    ++rows;
    for (int l = 0; l < v.NJL; ++l) left[at(l)] = row[at(v.lines[at(l)] - 1)];
    for (int c = 0; c < v.NJC; ++c) {
      const int x = row[at(v.columns[at(c)] - 1)];
      kept[at(c)] = x;
      if (x == 0) continue;
      long long* cells = v.table.data() + at(c) * at(v.NJL);
      for (int l = 0; l < v.NJL; ++l) cells[l] += x * left[at(l)];
    }
    scratch.write(ident, kept);
  }
  if (rows > 0 && rows < v.NI) rows_short_of_announced(f.rs, rows, v.NI, f.data_unit);
  v.NI = rows;
  scratch.rewind();
  if (v.NI <= 0) {
    no_rows(f, v.NI, f.data_unit);
    return Next::Error;
  }
  return Next::Go;
}

// The record format of both files: the output LISTE card's with IFORS 1, else PART's.
std::string record_format(Veduzi& v) {
  if (v.IFORS == 1) return v.fmt_out;
  std::string fmt;
  FMTST7(v.f.rs, "PART", fmt);
  return fmt;
}

// TCECRI: the crossed table on its unit, then the restricted rows from the scratch file.
Next TCECRI(Veduzi& v, int& status) {
  Frame& f = v.f;
  const std::string fmt = record_format(v);
  std::vector<int> buffer;
  if (v.cross_unit != 0) {
    // Every cell is checked before the first line is written.
    std::vector<int> cells(at(v.NJL) * at(v.NJC));
    for (int l = 0; l < v.NJL; ++l)
      for (int c = 0; c < v.NJC; ++c)
        if (!checked_int(f.rs, static_cast<double>(v.cell(l, c)), cells[at(l * v.NJC + c)],
                         v.names[at(v.lines[at(l)] - 1)], v.names[at(v.columns[at(c)] - 1)]))
          return Next::Error;
    buffer.resize(at(v.NJC));
    for (int l = 0; l < v.NJL; ++l) {
      for (int c = 0; c < v.NJC; ++c) buffer[at(c)] = cells[at(l * v.NJC + c)];
      ECRLAI(f.rs, v.names[at(v.lines[at(l)] - 1)], buffer, v.NJC, v.cross_unit, fmt);
    }
    const int unit = v.cross_unit;
    DEFUNI(f.rs, "ECRI", "FERM", v.cross_unit, 1, status);
    if (status != 0) return Next::Return;
    v.cross_unit = 0;
    static const rt::Format COPIED = rt::Format::parse(
        "(/,/,/,' SUR L''UNITE NUMERO',I3,', ON A COPIE LE TABLEAU ','CROISE QUI A',/,1X,I6,"
        "' LIGNES ET',I6,' COLONNES')");
    write_lines(f, COPIED, {unit, v.NJL, v.NJC});
  }
  if (v.rows_unit == 0) return Next::Go;
  RowScratch scratch(f.rs, v.scratch_unit);
  buffer.resize(at(v.NJC));
  std::string ident;
  for (int i = 0; i < v.NI; ++i) {
    scratch.read(ident, buffer);
    ECRLAI(f.rs, ident, buffer, v.NJC, v.rows_unit, fmt);
  }
  const int unit = v.rows_unit;
  DEFUNI(f.rs, "ECRI", "FERM", v.rows_unit, 2, status);
  if (status != 0) return Next::Return;
  v.rows_unit = 0;
  static const rt::Format COPIED = rt::Format::parse(
      "(/,' SUR L''UNITE NUMERO',I3,', ON A COPIE',I6,' LIGNES ET',I5,' COLONNES')");
  write_lines(f, COPIED, {unit, v.NI, v.NJC});
  scratch.rewind();
  return Next::Go;
}

// TCIMPR: the crossed table in blocks of 20 columns (12 at width 80), scaled by a power of
// ten only when its largest cell is above 99999.
void TCIMPR(const Veduzi& v) {
  const Frame& f = v.f;
  long long M = 0;
  for (long long x : v.table) M = std::max(M, x);
  const int K = M > 99999 ? scale_power(static_cast<double>(M)) : 0;
  static const rt::Format TITLE_LINE = rt::Format::parse("(A1,'TABLEAU CROISE',/)");
  static const rt::Format NOTE =
      rt::Format::parse("(/,' (TOUTES LES VALEURS SONT MULTIPLIEES PAR  10 **',I3,' )',/)");
  static const rt::Format GAP = rt::Format::parse("(/,/,/)");
  static const rt::Format NAMES = rt::Format::parse("(/,7X,20(2X,A4))");
  static const rt::Format BLANK = rt::Format::parse("(1X)");
  static const rt::Format ROW = rt::Format::parse("(1X,A4,2X,20I6)");
  write_lines(f, TITLE_LINE, {std::string(1, f.rs.unites.CSAUT)});
  if (K != 0) write_lines(f, NOTE, {K});
  const int width = f.rs.unites.LARGIM == 80 ? 12 : 20;
  const double factor = std::pow(10.0, K);
  std::vector<rt::OutItem> items;
  for (int c1 = 0; c1 < v.NJC; c1 += width) {
    const int c2 = std::min(c1 + width, v.NJC);
    if (c1 > 0) write_lines(f, GAP, std::span<const rt::OutItem>());
    items.clear();
    for (int c = c1; c < c2; ++c) items.emplace_back(v.names[at(v.columns[at(c)] - 1)]);
    write_lines(f, NAMES, items);
    write_lines(f, BLANK, std::span<const rt::OutItem>());
    for (int l = 0; l < v.NJL; ++l) {
      items.clear();
      items.emplace_back(v.names[at(v.lines[at(l)] - 1)]);
      // Halves away from zero: a negative cell keeps its value unscaled.
      for (int c = c1; c < c2; ++c)
        items.emplace_back(program::nint(static_cast<double>(v.cell(l, c)) * factor));
      write_lines(f, ROW, items);
    }
  }
}

Next run(Veduzi& v, int& MEMOIR, int& status, Words& need) {
  Frame& f = v.f;
  if (program::read_title(f) != Next::Go) return Next::Error;
  cards::Keywords<PARAM_LABEL> p;
  if (program::read_keywords<PROGRAM>(f, "16I5", CARD_PARAM, p) != 0) return Next::Error;
  v.NI = p.get<"NI">();
  v.NJ = p.get<"NJ">();
  v.NJL = p.get<"NJL">();
  v.NJC = p.get<"NJC">();
  v.LECIJ = p.get<"LECIJ">();
  // A negative output switch would write to a unit never opened: no file, as with 0.
  v.STCR = std::max(p.get<"STCR">(), 0);
  v.STIJ = std::max(p.get<"STIJ">(), 0);
  Next next = open_data_unit(f, v.LECIJ, status);
  if (next != Next::Go) return next;
  if (v.STCR > 0) {
    DEFUNI(f.rs, "ECRI", "OUVE", v.cross_unit, 1, status);
    if (status != 0) return Next::Return;
  }
  if (v.STIJ > 0) {
    DEFUNI(f.rs, "ECRI", "OUVE", v.rows_unit, 2, status);
    if (status != 0) return Next::Return;
  }
  cards::Keywords<OPTIONS_LABEL> o;
  if (program::read_keywords<PROGRAM>(f, "16I5", CARD_OPTIONS, o) != 0) return Next::Error;
  v.IFORS = o.get<"IFORS">();
  v.IOUT = o.get<"IOUT">();
  if (v.NJ < 1) return program::refuse_value(f, " NOMBRE DE VARIABLES NJ NUL OU NEGATIF :", v.NJ);
  // The lists have NJ places.
  if (v.NJL < 0 || v.NJL > v.NJ)
    return program::refuse_value(f, " NJL N'EST PAS COMPRIS ENTRE 0 ET NJ :", v.NJL);
  if (v.NJC < 0 || v.NJC > v.NJ)
    return program::refuse_value(f, " NJC N'EST PAS COMPRIS ENTRE 0 ET NJ :", v.NJC);
  const int NL = v.NJL == 0 ? v.NJ : v.NJL, NC = v.NJC == 0 ? v.NJ : v.NJC;
  need = veduzi_need(v.NJ, NL, NC);
  if ((next = program::check_memory(f, need, MEMOIR)) != Next::Go) return next;
  DEFUNI(f.rs, "TRAV", "OUVE", v.scratch_unit, 1, status);
  if (status != 0) return Next::Return;
  if ((next = TCLECT(v)) != Next::Go) return next;
  if ((v.cross_unit != 0 || v.rows_unit != 0) && (next = TCECRI(v, status)) != Next::Go)
    return next;
  if (v.IOUT > 0) TCIMPR(v);
  return Next::Go;
}

}  // namespace
}  // namespace preparation

Words veduzi_need(int NJ, int NL, int NC) { return Words(4) * NJ + Words(NL) * NC; }

void VEDUZI(RunState& rs, int& MEMOIR, int& status) {
  preparation::run_program(rs, preparation::PROGRAM_CODE, preparation::TITLE, MEMOIR,
                           [&](preparation::Frame& f, Words& need) {
                             preparation::Veduzi v(f);
                             return preparation::run(v, MEMOIR, status, need);
                           });
}
