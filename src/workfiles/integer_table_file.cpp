#include "workfiles/integer_table_file.h"

#include <algorithm>
#include <vector>

#include "workfiles/fmtstd.h"
#include "workfiles/tables.h"
#include "opener/defuni.h"
#include "runtime/format.h"
#include "state/run_state.h"

namespace workfiles {

namespace {

// What tells the two writers apart: the record layout and the texts printed after it.
struct Layout {
  std::string_view kind;
  int first;  // values on the first line of a record
  int next;   // values on each further line
  int width;  // columns of one value
  std::string_view heading, first_line, next_line;
};

constexpr Layout LOGI_LAYOUT{
    "LOGI",
    76,
    80,
    1,
    "(/,/,/,/,' SUR LE FICHIER',I3,', ON A COPIE',I6,' ENREGISTREMENTS',/,' ET ',I4,"
    "' VARIABLES AVEC LA LISTE SUIVANTE :')",
    "(' LISTE  IDEN(1,4) ',5(A4,'(',I2,',1)',A1),/,10(1X,7(A4,'(',I2,',1)',A1),/),1X,A4,'(',"
    "I2,',1)',A1,'/')",
    "(11(1X,7(A4,'(',I2,',1)',A1),/),1X,3(A4,'(',I2,',1)',A1),'/')"};

constexpr Layout PART_LAYOUT{
    "PART",
    15,
    16,
    5,
    "(/,/,/,' SUR LE FICHIER',I3,', ON A COPIE',I6,' ENREGISTREMENTS',/,' ET ',I4,"
    "' VARIABLES AVEC LA LISTE SUIVANTE :')",
    "(' LISTE  IDEN(1,4) ',5(A4,'(',I2,',5)',A1),/,8X,5(A4,'(',I2,',5)',A1),/,8X,5(A4,'(',I2,"
    "',5)',A1),'/')",
    "(8X,6(A4,'(',I2,',5)',A1),/,8X,6(A4,'(',I2,',5)',A1),/,8X,4(A4,'(',I2,',5)',A1),'/')"};

// The LISTE text: one format pass per line of a record, each entry a name, its position on
// that line and a blank.
void print_liste_text(RunState& rs, const Layout& lay, int NJ, std::span<const std::string> names) {
  const rt::Format first = rt::Format::parse(lay.first_line);
  const rt::Format next = rt::Format::parse(lay.next_line);
  std::vector<rt::OutItem> items;
  int col = 0;
  for (int line = 0; col < NJ; ++line) {
    const int count = std::min(line == 0 ? lay.first : lay.next, NJ - col);
    int pos = line == 0 ? 5 : 1;
    items.clear();
    for (int k = 0; k < count; ++k, ++col, pos += lay.width) {
      items.emplace_back(std::string_view(names[static_cast<size_t>(col)]).substr(0, 4));
      items.emplace_back(pos);
      items.emplace_back(" ");
    }
    rt::write_unit(rs.units, rs.unites.IIMPR, line == 0 ? first : next, items);
  }
}

// The rows, then the heading and the LISTE text on the listing.
void write_with_text(RunState& rs, const Layout& lay, int NI, int NJ,
                     std::span<const std::string> names, int unit, const RowSource& row_of) {
  if (write_integer_rows(rs, lay.kind, NI, NJ, unit, row_of) != 0) return;
  rt::write_unit(rs.units, rs.unites.IIMPR, rt::Format::parse(lay.heading), {unit, NI, NJ});
  print_liste_text(rs, lay, NJ, names);
}

// The rows of a table stored by columns with row dimension ld.
RowSource rows_of_table(std::span<const std::string> ids, std::span<const int> table, int ld) {
  return [ids, table, ld](int i, std::string& ident, std::span<int> values) {
    ident = ids[static_cast<size_t>(i)];
    for (size_t j = 0; j < values.size(); ++j)
      values[j] = table[j * static_cast<size_t>(ld) + static_cast<size_t>(i)];
  };
}

}  // namespace

int write_integer_rows(RunState& rs, std::string_view kind, int NI, int NJ, int unit,
                       const RowSource& row_of) {
  const Layout& lay = kind == "LOGI" ? LOGI_LAYOUT : PART_LAYOUT;
  // Each row is one write of the kind's record format, "(A4,76I1/(80I1))" or
  // "(A4,15I5/(16I5))": A4 cuts or right-aligns the identifier, a row that fills its first
  // line exactly is followed by an empty line, and a value too wide for its field ends the
  // program as any file's write does.
  std::string fmt;
  FMTST7(rs, lay.kind, fmt);
  std::string id;
  std::vector<int> values(static_cast<size_t>(std::max(NJ, 0)));
  for (int i = 0; i < NI; ++i) {
    row_of(i, id, values);
    ECRLAI(rs, id, values, NJ, unit, fmt);
  }
  int ier = 0;
  DEFUNI(rs, "ECRI", "FERM", unit, 1, ier);
  return ier;
}

int write_integer_rows(RunState& rs, std::string_view kind, std::span<const std::string> ids,
                       std::span<const int> table, int NI, int NJ, int ld, int unit) {
  return write_integer_rows(rs, kind, NI, NJ, unit, rows_of_table(ids, table, ld));
}

void DJECRI(RunState& rs, int NI, int NJ, std::span<const std::string> names,
            std::span<const std::string> ids, std::span<const int> table, int ld, int unit) {
  write_with_text(rs, LOGI_LAYOUT, NI, NJ, names, unit, rows_of_table(ids, table, ld));
}

void DJECRI(RunState& rs, int NI, int NJ, std::span<const std::string> names, int unit,
            const RowSource& row_of) {
  write_with_text(rs, LOGI_LAYOUT, NI, NJ, names, unit, row_of);
}

void DDECRI(RunState& rs, int NI, int NJ, std::span<const std::string> names,
            std::span<const std::string> ids, std::span<const int> table, int ld, int unit) {
  write_with_text(rs, PART_LAYOUT, NI, NJ, names, unit, rows_of_table(ids, table, ld));
}

}  // namespace workfiles
