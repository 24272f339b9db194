/*
 * Carries out the steps a data-preparation program takes around its own computation: starting
 * under a banner, checking card values, opening units, reading rows and scaling printed values.
 * Steps that can fail answer with Next, Row or bool, which the caller must test before going on.
 * The Frame carries the data unit from the opening step to data_row, which takes its format from
 * the run state; so the unit must be opened and the LISTE card read before the first row. After
 * the last row, take_rows_read settles the row count.
 */
#include "analyses/preparation/frame.h"

#include <algorithm>
#include <cmath>

#include "workfiles/short_file.h"
#include "cards/reader_state.h"
#include "workfiles/tables.h"
#include "opener/defuni.h"
#include "runtime/stop.h"
#include "state/run_state.h"

using namespace cards;
using namespace workfiles;

namespace preparation {

void run_program(RunState& rs, int code, std::string_view title, int& MEMOIR,
                 const std::function<Next(Frame&, Words& need)>& body, program::Guard guard) {
  program::run_program(rs, code, {program::SYSTEM_LINE, "", title, ""}, MEMOIR, body, guard);
}

Next check_recoding_switch(const Frame& f, int& LECIJ) {
  if (LECIJ == 0) LECIJ = 1;
  if (LECIJ != 1 && LECIJ != 2)
    return program::refuse_value(f, " VALEUR DE LECIJ NON PREVUE (0, 1 OU 2) :", LECIJ);
  return Next::Go;
}

// With NJ = 10 announced, n = 12 gives Error and leaves NJ alone, n = 8 sets NJ to 8 and goes on,
// and n = 10 writes nothing.
Next settle_output_count(const Frame& f, int n, int& NJ, const rt::Format& more,
                         const rt::Format& fewer) {
  if (n > NJ) {
    program::write_lines(f, more, {NJ, n});
    return Next::Error;
  }
  if (n < NJ) {
    // Written before NJ changes, so the lines receive both the announced count and the real one.
    program::write_lines(f, fewer, {NJ, n});
    NJ = n;
  }
  return Next::Go;
}

void recoding_heading(const Frame& f) {
  static const rt::Format HEAD = rt::Format::parse("(A1,'ANALYSE DES RECODAGES',/,1X,21('='),/)");
  program::write_lines(f, HEAD, {std::string(1, f.rs.unites.CSAUT)});
}

Next check_recoding_counts(const Frame& f, int NQ, int NJ, int MAXMOD) {
  if (NQ < 1) return program::refuse_value(f, " NOMBRE DE QUESTIONS NQ NUL OU NEGATIF :", NQ);
  if (NJ < 0) return program::refuse_value(f, " NOMBRE DE VARIABLES NJ NEGATIF :", NJ);
  if (MAXMOD < 0) return program::refuse_value(f, " VALEUR DE MAXMOD NEGATIVE :", MAXMOD);
  return Next::Go;
}

// The data unit comes first, so when it fails the output is not opened. f.data_unit keeps its
// value when LECIJ is not 1, and out_unit when STIJ is 0 or below.
Next open_recoding_units(Frame& f, int LECIJ, int STIJ, int& out_unit, int& status) {
  if (LECIJ == 1) {
    DEFUNI(f.rs, "LECT", "OUVE", f.data_unit, 1, status);
    if (status != 0) return Next::Return;
  }
  if (STIJ > 0) {
    DEFUNI(f.rs, "ECRI", "OUVE", out_unit, 1, status);
    if (status != 0) return Next::Return;
  }
  return Next::Go;
}

Next write_output(Frame& f, int STIJ, int& status, const std::function<void(int unit)>& write) {
  if (STIJ <= 0) return Next::Go;
  int unit = 0;
  DEFUNI(f.rs, "ECRI", "OUVE", unit, 1, status);
  if (status != 0) return Next::Return;
  write(unit);
  return Next::Go;
}

// The caller's own LECIJ is changed from 0 to 1, so after Go it is either 1 or 2.
Next open_data_unit(Frame& f, int& LECIJ, int& status) {
  if (LECIJ == 0) LECIJ = 1;
  if (LECIJ == 2) {
    f.data_unit = f.rs.unites.IENTR;
    return Next::Go;
  }
  if (LECIJ != 1) {
    refuse_value(f, "LECIJ", LECIJ, "(0, 1 OU 2)");
    return Next::Error;
  }
  DEFUNI(f.rs, "LECT", "OUVE", f.data_unit, 1, status);
  return status != 0 ? Next::Return : Next::Go;
}

void refuse_value(const Frame& f, std::string_view name, long long value,
                  std::string_view allowed) {
  std::string l = " VALEUR NON PREVUE POUR ";
  l += name;
  l += " :";
  l += " " + std::to_string(value) + "  ";
  l += allowed;
  program::refuse(f, {"", l});
}

Next read_list(Frame& f, program::CardLabel label, int card, int limit, std::vector<int>& values) {
  // The vector gets its full size before the card is read into it; a negative limit counts as 0.
  const int count = std::max(limit, 0);
  values.assign(static_cast<size_t>(count), 0);
  if (program::read_list_card(f, "16I5", label, card, count, values, [&](int) {
        f.line("");
        std::string l = " LA LISTE DONNE PLUS DE";
        put_i(l, limit, 5);
        f.line(l + " VALEURS - STOP");
      }) != 0)
    return Next::Error;
  return Next::Go;
}

namespace {
// The part common to the real and the integer data_row. A failed read is tested before iend, which
// has a meaning only when the read went through. The identifier is then brought to exactly four
// characters, the width the listings' columns rely on.
template <typename Read>
Row guarded_row(Frame& f, std::string& ident, const Read& read) {
  int iend = 0;
  if (!program::read_or_stop(f, [&] { read(iend); })) return Row::Bad;
  if (iend != 0) return Row::End;
  ident.resize(4, ' ');
  return Row::Read;
}
}  // namespace

// With NI = 50 announced, 48 rows read give a notice and NI = 48. When all 50 are read, the loop
// stopped without meeting the end of the file, and rows_beyond_announced takes over. With no row
// read, no_rows alone is called, whether the announced NI was positive or not.
bool take_rows_read(Frame& f, int read, int& NI, int unit) {
  if (read < NI) {
    if (read > 0) rows_short_of_announced(f.rs, read, NI, unit);
    NI = read;
  } else if (NI > 0) {
    rows_beyond_announced(f.rs, NI, unit);
  }
  if (NI <= 0) {
    no_rows(f, NI, unit);
    return false;
  }
  return true;
}

Row data_row(Frame& f, std::string& ident, std::span<double> x, int n) {
  std::span<char> fmt = reader_state(f.rs).liste.FMTLEC[0];
  return guarded_row(f, ident,
                     [&](int& iend) { TABLAF(f.rs, ident, x, n, f.data_unit, fmt, iend); });
}

Row data_row(Frame& f, std::string& ident, std::span<int> x, int n) {
  std::span<char> fmt = reader_state(f.rs).liste.FMTLEC[0];
  return guarded_row(f, ident,
                     [&](int& iend) { TABLAI(f.rs, ident, x, n, f.data_unit, fmt, iend); });
}

void no_rows(const Frame& f, int rows, int unit) {
  short_file(f.rs, rows, "DONNEES", unit, ShortForm::OneLine);
}

void names_written(const Frame& f, int blank, int unit, int NI, int NJ,
                   std::span<const std::string> names) {
  for (int k = 0; k < blank; ++k) f.line("");
  std::string l = " SUR LE FICHIER NUMERO";
  put_i(l, unit, 3);
  l += ", ON A COPIE";
  put_i(l, NI, 6);
  f.line(l + " ENREGISTREMENTS");
  l = " ET ";
  put_i(l, NJ, 4);
  f.line(l + " VARIABLES DANS L'ORDRE SUIVANT");
  for (size_t k = 0; k < names.size(); k += 15) {
    l = " ";
    for (size_t j = k; j < std::min(names.size(), k + 15); ++j) {
      // The cut to four characters keeps 5 - n.size() at 1 or more; a longer name would make that
      // unsigned difference wrap.
      const std::string n = names[j].substr(0, 4);
      l += std::string(5 - n.size(), ' ') + n;
    }
    f.line(l);
  }
}

// For example 12340 gives -1 and is shown as 1234, and 0.05 gives 4 and is shown as 500.
int scale_power(double xmax) { return program::decimal_print_scale(xmax); }

long long scaled(double x, int power) {
  // (A power of ten beyond the reals, for subnormal values, is applied in steps.)
  return program::nint(program::at_print_scale(x, 0, power));
}

bool takes_row(const Frame& f, std::span<const char> fmt, int n) {
  rt::Format parsed;
  rt::FormatError err;
  // A text that is no format is the writer's to report, as it always was.
  if (!rt::Format::try_parse(std::string_view(fmt.data(), fmt.size()), parsed, err)) return true;
  std::vector<rt::OutItem> items;
  items.reserve(static_cast<size_t>(std::max(n, 0)) + 1);
  items.emplace_back(std::string_view("    "));
  for (int k = 0; k < n; ++k) items.emplace_back(0);
  // A trial write whose text is dropped: a blank identifier and n zeros stand for a row, and only
  // a result of 0 means that the format takes them.
  if (parsed.write(items, [](std::string_view) { return 0; }) == 0) return true;
  f.free_line({"LA CARTE LISTE D'ECRITURE NE DECRIT PAS LES", n, "VALEURS D'UNE LIGNE"});
  return false;
}

}  // namespace preparation
