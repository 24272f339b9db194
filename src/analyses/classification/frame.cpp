/*
 * Turns a card-described table into a weighted cloud of points, has it classified into a tree, and
 * gives programs that start from a stored tree the means to open it and pair its elements with the
 * records of another file. run_classification drives the first half: cards, memory check, one
 * table reader filling a Cloud, the program's classify hook, then storage and drawing. The readers
 * compact the table, and Cloud::rows keeps the original positions when rows were dropped, which
 * the tree then carries. In the second half, read_stored_hierarchy comes first, since
 * ElementPairing needs the tree's identifiers and row numbers. Failures print their message on the
 * listing and come back as a Next, a nonzero int or false.
 */
#include "analyses/classification/frame.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <tuple>

#include "cards/program_cards.h"
#include "workfiles/short_file.h"
#include "workfiles/fmtstd.h"
#include "cards/reader_state.h"
#include "cards/liste_state.h"
#include "listing/listing_util.h"
#include "workfiles/tables.h"
#include "numeric/relative_weights.h"
#include "numeric/variance.h"
#include "opener/defuni.h"
#include "monitor/progstart.h"
#include "state/run_state.h"

using namespace cards;
using namespace workfiles;

namespace classification {

namespace {

constexpr std::string_view LISTE_LABEL = "LISTE (LECTURE DU TABLEAU DES DONNEES - A,F) :";
// Card positions are looked up by name in the CAH card list at compile time, so a change in that
// list's order needs no change here.
constexpr int CARD_PARAM = cards::CAH_CARDS.ordinal("PARAM"),
              CARD_OPTIONS = cards::CAH_CARDS.ordinal("OPTIONS"),
              CARD_LISTE = cards::CAH_CARDS.ordinal("LISTE");

using listing::at;

}  // namespace

void rows_read_message(const Frame& f, int count, std::string_view kind, int unit) {
  short_file(f.rs, count, kind, unit, ShortForm::OneLine);
}

// A value of 2 means the data follow on the card input, which is already open, so DEFUNI is not
// called and status stays as it was. A value of 3 opens a binary file and other values a text one.
// The caller must have checked the range, as nothing is refused here.
Next open_input(Frame& f, int value, int ordinal, int& unit, int& status) {
  if (value == 2) {
    unit = f.rs.unites.IENTR;
    return Next::Go;
  }
  DEFUNI(f.rs, value == 3 ? "LBIN" : "LECT", "OUVE", unit, ordinal, status);
  return status != 0 ? Next::Return : Next::Go;
}

// Opens the tree, the base table and the supplementary table as files 1, 2 and 3, stopping at the
// first that fails. With LECI2 = -1 the third is not opened and sup_unit keeps the caller's value;
// COMPQU leaves it at 0 and then goes on reading supplementary rows from the base unit.
Next open_tree_inputs(Frame& f, int LECAH, int LECI1, int LECI2, int& tree_unit, int& base_unit,
                      int& sup_unit, int& status) {
  Next next = open_input(f, LECAH, 1, tree_unit, status);
  if (next != Next::Go) return next;
  next = open_input(f, LECI1, 2, base_unit, status);
  if (next != Next::Go || LECI2 == -1) return next;
  return open_input(f, LECI2, 3, sup_unit, status);
}

// Fills c.names and the shared format FMTLEC[0], which read_table_rows uses afterwards, so this
// call must come first. The format is written over the string's present characters and cannot
// lengthen it.
int read_liste(Frame& f, const CahParams& p, Cloud& c, int code) {
  c.names.assign(at(p.NJ), std::string(4, ' '));
  std::string& fmt = reader_state(f.rs).liste.FMTLEC[0];
  const int saved = f.noprg;
  // The card is read under the caller's program code, then the frame's own code is put back, also
  // when the card is refused, so that later cards and messages are not attributed to the other
  // code.
  f.noprg = code;
  const int ierr = program::read_card(f, {.code = "LIST",
                                          .label = LISTE_LABEL,
                                          .card = CARD_LISTE,
                                          .nnames = p.NJ,
                                          .names = c.names,
                                          .text = std::span<char>(fmt.data(), fmt.size())});
  f.noprg = saved;
  for (auto& n : c.names) n.resize(4, ' ');
  return ierr == 0 ? 0 : 1;
}

void invalid_value(const Frame& f, std::string_view name, long long value) {
  std::string text = "VALEUR INVALIDE OU ABSENTE ";
  text += name;
  text += "=";
  f.free_line({text, value});
}

// Checks two limits before a tree is built for a file. With NI = 50000 the root is 2 * 50000 - 1 =
// 99999, which fits five columns; NI = 50001 would give 100001. last_row is the highest kept row
// of the original table, or 0 when no row was dropped.
bool hierarchy_file_fits(const Frame& f, int NI, int last_row) {
  constexpr int MOST = 50000;      // the root 2NI-1 within the five columns of a node number
  constexpr int MOST_ROW = 99999;  // an element's row of the table, in five columns too
  // The row limit is reported only when NI itself fits; otherwise the message on the number of
  // elements below is the one given.
  if (NI <= MOST && last_row > MOST_ROW) {
    f.line("");
    std::string l = " LIGNE";
    put_i(l, last_row, 10);
    l += " DU TABLEAU GARDEE : AU-DELA DES 99999 QUE NOMME LE FICHIER";
    f.line(l);
    f.line(" DE LA HIERARCHIE. ECRIRE LE TABLEAU SANS LES LIGNES LAISSEES DE COTE,");
    f.line(" OU CLASSER SANS FICHIER DE HIERARCHIE");
    f.line(" ARRET DU PROGRAMME");
    return false;
  }
  if (NI <= MOST) return true;
  f.line("");
  std::string l = " HIERARCHIE DE";
  put_i(l, NI, 7);
  l += " ELEMENTS : TROP GRANDE POUR SON FICHIER";
  f.line(l);
  f.line(workfiles::node_numbers_advice(MOST));
  f.line(" ARRET DU PROGRAMME");
  return false;
}

void close_failure(const Frame& f, std::string_view file, int unit) {
  f.line("");
  std::string l = " ERREUR EN FERMANT LE FICHIER DES ";
  l += file;
  l += " (UNITE";
  put_i(l, unit, 3);
  l += " ) - STOP";
  f.line(l);
}

void program_banner(const Frame& f, const std::vector<std::string_view>& lines) {
  f.line(program::SYSTEM_LINE);
  f.line("");
  for (auto l : lines) f.line(l);
  f.line("");
}

// MEMOIR goes in as the size asked for and comes out as the size needed, so it must be printed
// before the last line overwrites it.
void memory_lines(const Frame& f, Words need, int& MEMOIR) {
  f.line("");
  std::string l = " PLACE MEMOIRE NECESSAIRE :";
  put_i(l, need.count(), 10);
  f.line(l);
  l = " PLACE MEMOIRE DEMANDEE   :";
  put_i(l, MEMOIR, 10);
  f.line(l);
  MEMOIR = need.words();
}

// The first character of the line is the run's CSAUT, and the text starts in the second column.
void heading(const Frame& f, std::string_view text) {
  std::string l(1, f.rs.unites.CSAUT);
  l += text;
  f.line(l);
}

void two_piece(const Frame& f, std::string_view a, std::string_view b) {
  f.line("");
  std::string l(a);
  l += b;
  f.line(l);
}

// ---------------------------------------------------------------------------------------
// Table readers.

void LeftOutRecords::list(const Frame& f) const {
  // ids runs parallel to rows, but the callback is handed a row number and not a position. The
  // counter therefore takes the identifiers in turn, which relies on one call for each listed row,
  // in order.
  size_t k = 0;
  dropped_list(f, " LIGNES DE POIDS NUL", " LIGNE", rows, [&](int) { return ids[k++]; });
}

// Reads up to NI factor records, keeps the first NJ of their NF factors, drops rows of weight 0
// and scales the remaining weights to a total of 1. Returns 1 after a message on a negative
// weight, a weight that scaling cannot hold, or when no row is left.
int LECFAC(Frame& f, const CahParams& p, Cloud& c) {
  const int LD = p.NI, NJ = p.NJ, NF = p.NFSTOC;
  c.NJ = NJ;
  c.names.assign(at(NJ), std::string(4, ' '));
  for (int j = 0; j < NJ; ++j) {
    std::string n = "F" + std::to_string(j + 1);
    n.resize(4, ' ');
    c.names[at(j)] = n;
  }
  std::string fmt;
  FMTSTD(f.rs, "FACT", fmt);
  // The table grows a row at a time: a file shorter than NI costs no table of NI rows.
  c.X.clear();
  c.W.assign(at(LD), 0.0);
  c.ids.assign(at(LD), std::string(4, ' '));
  std::vector<double> factors(at(NF));
  std::vector<int> dropped;
  int read = 0;
  for (int i = 0; i < LD; ++i) {
    int iend = 0;
    double iner = 0.0;
    TABFAC(f.rs, c.ids[at(i)], iner, c.W[at(i)], factors, NF, f.data_unit, fmt, iend, p.stored);
    if (iend != 0) break;
    if (program::negative_weight(f, i + 1, c.ids[at(i)], c.W[at(i)], "FACTEURS")) return 1;
    ++read;
    // Written as a negated comparison so that a weight that is not a number is dropped like a zero
    // one.
    if (!(c.W[at(i)] > 0.0)) dropped.push_back(i);
    // A row to be dropped is still appended: row i must sit at i * NJ until the compaction below,
    // which finds rows by that offset.
    c.X.insert(c.X.end(), factors.begin(), factors.begin() + NJ);
  }
  // A short file is accepted with a notice and the classification goes on with the rows found. A
  // file with no row at all gets no notice here; it ends in the kept < 1 message.
  if (read > 0 && read < LD) rows_short_of_announced(f.rs, read, LD, f.data_unit);
  if (read == LD) rows_beyond_announced(f.rs, LD, f.data_unit);
  // The weights are relative: brought by a power of two below 1, so that their total stays
  // within the doubles whatever their unit (the shares below are the same bits).
  const std::span<double> weights(c.W.data(), at(read));
  const long lost = numeric::scale_relative(weights);
  if (lost >= 0) {
    program::far_weight(f, static_cast<int>(lost) + 1, c.ids[at(lost)], "FACTEURS");
    return 1;
  }
  double S = 0.0;
  for (double w : weights) S += w;
  dropped_list(f, " LIGNES DE POIDS NUL", " LIGNE", dropped, c.ids);
  // Compaction in place. If row 1 of rows 0 to 3 has weight 0, rows 2 and 3 move to slots 1 and 2
  // and c.rows becomes 0, 2, 3. Since kept is at most i, a move cannot overwrite a row still to be
  // examined.
  int kept = 0;
  for (int i = 0; i < read; ++i) {
    if (!(c.W[at(i)] > 0.0)) continue;
    // c.rows is filled only when something was dropped; run_classification takes an empty list to
    // mean that element i is row i of the file.
    if (!dropped.empty()) c.rows.push_back(i);
    if (kept != i) {
      c.ids[at(kept)] = c.ids[at(i)];
      c.W[at(kept)] = c.W[at(i)];
      std::copy_n(c.X.begin() + at(i) * at(NJ), NJ, c.X.begin() + at(kept) * at(NJ));
    }
    ++kept;
  }
  c.NI = kept;
  if (kept < 1) {
    rows_read_message(f, kept, "FACTEURS", f.data_unit);
    return 1;
  }
  // Division by S comes after the kept test, so S holds at least one positive weight and the
  // shares add up to 1 within rounding.
  for (int i = 0; i < kept; ++i) c.W[at(i)] /= S;
  c.G.assign(at(NJ), 0.0);
  c.ids.resize(at(kept));
  c.X.resize(at(kept) * at(NJ));
  c.W.resize(at(kept));
  return 0;
}

// Reads rows in the format left by read_liste and returns how many were found, possibly 0. c.X is
// cut to that count, but c.ids keeps the NI entries of the card, so callers must trim it
// themselves, and c.NI is not set here.
int read_table_rows(Frame& f, const CahParams& p, Cloud& c) {
  const int LD = p.NI, NJ = p.NJ;
  c.NJ = NJ;
  // The table grows a row at a time, as in LECFAC.
  c.X.clear();
  c.ids.assign(at(LD), std::string(4, ' '));
  std::string& fmt = reader_state(f.rs).liste.FMTLEC[0];
  int read = 0;
  for (int i = 0; i < LD; ++i) {
    int iend = 0;
    // The row is made room for before c.row(i) is taken, because growing the vector may move its
    // storage. When the read then fails, the resize after the loop removes this extra row.
    c.X.resize(at(i + 1) * at(NJ), 0.0);
    TABLAF(f.rs, c.ids[at(i)], std::span<double>(c.row(i), at(NJ)), NJ, f.data_unit, fmt, iend);
    if (iend != 0) break;
    ++read;
  }
  c.X.resize(at(read) * at(NJ));
  if (read > 0 && read < LD) rows_short_of_announced(f.rs, read, LD, f.data_unit);
  if (read == LD) rows_beyond_announced(f.rs, LD, f.data_unit);
  return read;
}

TableSums table_sums(Cloud& c, int read) {
  const int NJ = c.NJ;
  TableSums s;
  s.rows.assign(at(read), 0.0);
  s.cols.assign(at(NJ), 0.0);
  for (int i = 0; i < read; ++i) {
    const double* x = c.row(i);
    for (int j = 0; j < NJ; ++j) {
      s.cols[at(j)] += x[j];
      s.rows[at(i)] += x[j];
    }
    s.total += s.rows[at(i)];
  }
  return s;
}

// Copies the rows and columns with a positive share of the total into a new cloud; k.rows and
// k.cols hold their indices in the old table. s.total must be positive, which LECCTG checks first.
// W and G are only sized here, and LECCTG fills them from the old totals through those indices.
KeptTable drop_empty(const Frame& f, Cloud& c, const TableSums& s) {
  const double T = s.total;
  const int NJ = c.NJ, read = static_cast<int>(s.rows.size());
  KeptTable k;
  std::vector<int> drop_rows, drop_cols;
  // The share is tested, not the sum, because the share is what LECCTG later divides by: a sum so
  // small that its share rounds to 0 must go too. Column sums 4, 0, 6 over a total of 10 give kept
  // columns 0 and 2 and dropped column 1.
  for (int j = 0; j < NJ; ++j) (s.cols[at(j)] / T > 0.0 ? k.cols : drop_cols).push_back(j);
  for (int i = 0; i < read; ++i) (s.rows[at(i)] / T > 0.0 ? k.rows : drop_rows).push_back(i);
  dropped_list(f, " LIGNES DE POIDS NUL", " LIGNE", drop_rows, c.ids);
  dropped_list(f, " COLONNES DE POIDS NUL", " COLONNE", drop_cols, c.names);
  // The cloud is returned unfilled when nothing is left on one side; LECCTG tests its NI and NJ
  // and reports that no data were read.
  if (k.rows.empty() || k.cols.empty()) return k;
  const int ni = static_cast<int>(k.rows.size()), nj = static_cast<int>(k.cols.size());
  Cloud& out = k.cloud;
  out.NI = ni;
  out.NJ = nj;
  if (!drop_rows.empty()) out.rows = k.rows;
  out.X.resize(at(ni) * at(nj));
  out.W.resize(at(ni));
  out.G.resize(at(nj));
  for (int j = 0; j < nj; ++j) out.names.push_back(c.names[at(k.cols[at(j)])]);
  for (int i = 0; i < ni; ++i) {
    const int r = k.rows[at(i)];
    out.ids.push_back(c.ids[at(r)]);
    const double* x = c.row(r);
    for (int j = 0; j < nj; ++j) out.X[at(i) * at(nj) + at(j)] = x[k.cols[at(j)]];
  }
  return k;
}

// Scales the whole table together and returns false after naming the row of a value that scaling
// would lose.
bool relative_table(const Frame& f, double* x, int rows, int NJ,
                    const std::function<std::string(int)>& id) {
  const long lost = numeric::scale_unbounded_table(std::span<double>(x, at(rows) * at(NJ)));
  if (lost < 0) return true;
  // The scaling reports a position in the table stored by rows. With NJ = 5, position 13 is in row
  // 13 / 5 = 2 counted from 0, printed as row 3.
  const int row = static_cast<int>(lost / NJ);
  program::far_weight(f, row + 1, id(row), "DONNEES");
  return false;
}

// Builds chi-square coordinates from a contingency table: row masses in W, square roots of column
// masses in G, and row profiles divided by G in X. Ordinary squared distances between rows are
// then chi-square distances. Returns 1 after a message if the cards, the scaling or the totals
// leave nothing to classify.
int LECCTG(Frame& f, const CahParams& p, Cloud& c) {
  if (read_liste(f, p, c, p.liste_code) != 0) return 1;
  const int read = read_table_rows(f, p, c);
  // Scaling precedes the sums, so that very large entries do not overflow the totals. It does not
  // alter the result, as only ratios to the total are used.
  if (!relative_table(f, c.X.data(), read, p.NJ, [&](int i) { return c.ids[at(i)]; })) return 1;
  const TableSums s = table_sums(c, read);
  const double T = s.total;
  // A table of total 0 leaves no row of positive weight: said as an empty file is.
  if (read == 0 || !(T > 0.0)) {
    rows_read_message(f, 0, "DONNEES", f.data_unit);
    return 1;
  }
  KeptTable k = drop_empty(f, c, s);
  Cloud& out = k.cloud;
  if (out.NI == 0 || out.NJ == 0) {
    rows_read_message(f, 0, "DONNEES", f.data_unit);
    return 1;
  }
  for (int j = 0; j < out.NJ; ++j) out.G[at(j)] = std::sqrt(s.cols[at(k.cols[at(j)])] / T);
  for (int i = 0; i < out.NI; ++i) {
    const double w = s.rows[at(k.rows[at(i)])] / T;
    out.W[at(i)] = w;
    double* x = out.row(i);
    // For the table 1 3 / 2 4, T = 10, the first row weighs 0.4 and the first column has G =
    // sqrt(0.3) = 0.548. Its first entry becomes 0.1 / (0.4 * 0.548) = 0.456, which is the profile
    // 1/4 divided by G.
    for (int j = 0; j < out.NJ; ++j) x[j] = (x[j] / T) / (w * out.G[at(j)]);
  }
  // c is replaced only once the new cloud is complete, since drop_empty and the loops above still
  // read from the old one.
  c = std::move(out);
  return 0;
}

// Reads measurements and standardizes each column that varies by its own mean and deviation over
// the rows found. No row is dropped, so c.rows is left alone; columns of zero variance are listed
// and removed. The result goes to a new matrix because the column stride changes from NJ to nj.
int LECMES(Frame& f, const CahParams& p, Cloud& c) {
  if (read_liste(f, p, c, p.liste_code) != 0) return 1;
  const int NJ = p.NJ;
  const int read = read_table_rows(f, p, c);
  if (read == 0) {
    rows_read_message(f, 0, "DONNEES", f.data_unit);
    return 1;
  }
  // Every row weighs 1/NI of the card, even when the file held fewer rows.
  c.W.assign(at(read), 1.0 / p.NI);
  // Values of any magnitude are reduced without overflow (the spread scales them first),
  // and a column reduced by a deviation of rounding alone would be noise: it is dropped.
  std::vector<numeric::Spread> spread(at(NJ));
  for (int j = 0; j < NJ; ++j)
    spread[at(j)] = numeric::spread(read, [&](int i) { return c.row(i)[j]; });
  f.line("");
  f.line("");
  f.line("");
  f.line("");
  std::vector<int> keep;
  std::vector<double> sd;
  for (int j = 0; j < NJ; ++j) {
    // keep and sd grow together, so both are indexed by the new column number, while spread stays
    // indexed by the old one. The standardizing loop below uses j for the first two and k for the
    // last.
    if (!spread[at(j)].zero) {
      keep.push_back(j);
      sd.push_back(spread[at(j)].sd);
      continue;
    }
    std::string l = " COLONNE";
    put_i(l, j + 1, 4);
    l += "   ";
    l += c.names[at(j)];
    l += "   DE VARIANCE NULLE";
    f.line(l);
  }
  const int nj = static_cast<int>(keep.size());
  std::vector<double> X(at(read) * at(nj));
  std::vector<std::string> names;
  for (int j = 0; j < nj; ++j) names.push_back(c.names[at(keep[at(j)])]);
  for (int i = 0; i < read; ++i)
    for (int j = 0; j < nj; ++j) {
      const int k = keep[at(j)];
      // A value of 7 in a column of mean 4 and deviation 2 becomes (7 - 4) / 2 = 1.5.
      X[at(i) * at(nj) + at(j)] = (c.row(i)[k] - spread[at(k)].mean) / sd[at(j)];
    }
  c.NI = read;
  c.NJ = nj;
  c.X = std::move(X);
  c.names = std::move(names);
  c.ids.resize(at(read));
  c.G.assign(at(nj), 0.0);
  return 0;
}

// ---------------------------------------------------------------------------------------
// The frame of a classification of a table.

namespace {

// Reads the title and the PARAM card, checks the values common to these programs, then opens the
// data unit and, for STCAH of 1 or more, the hierarchy file. Checks come before opening, so a
// wrong card does not touch the output file.
Next read_cards(Frame& f, const CahProgram& prog, CahParams& p, int& status, int& pcah_unit) {
  if (program::read_title(f) != Next::Go) return Next::Error;
  const CahParamCard& card = prog.param;
  // The card's values arrive as a plain list; the program's card description says at which
  // position each keyword stands, a negative position marking a keyword the card lacks.
  std::vector<int> v(at(card.label.keywords()), 0);
  if (program::read_card(f, {.code = "16I5", .label = card.label, .card = CARD_PARAM, .ival = v}) !=
      0)
    return Next::Error;
  p.NI = v[at(card.NI)];
  p.NJ = v[at(card.NJ)];
  // A program of contingency tables alone has no NFSTOC and IOPT on its card; some have IOPT
  // alone.
  const int given_nfstoc = card.NFSTOC >= 0 ? v[at(card.NFSTOC)] : 0;
  p.NFSTOC = given_nfstoc;
  // A program without IOPT on its card is treated as reading contingency tables, IOPT = 2.
  p.IOPT = card.IOPT >= 0 ? v[at(card.IOPT)] : 2;
  p.liste_code = prog.liste_code;
  p.LECIJ = v[at(card.LECIJ)];
  p.STCAH = v[at(card.STCAH)];
  p.values = v;
  // A blank or absent NFSTOC means that the records hold just the NJ factors used. The given value
  // is kept apart in given_nfstoc, so that stored_factors can tell a stated count from an implied
  // one.
  if (p.NFSTOC == 0) p.NFSTOC = p.NJ;
  // The count of factors the records hold, given or implied by NJ: a file of fewer is
  // named with both counts.
  p.stored = stored_factors(given_nfstoc, p.NFSTOC);
  if (p.IOPT < 1 || p.IOPT > 3) {
    invalid_value(f, "IOPT", p.IOPT);
    return Next::Error;
  }
  if (p.NI < 1) {
    invalid_value(f, "NI", p.NI);
    return Next::Error;
  }
  if (p.NJ < 1) {
    invalid_value(f, "NJ", p.NJ);
    return Next::Error;
  }
  // Fewer stored factors than columns used would leave columns unread.
  if (p.NFSTOC < p.NJ) {
    invalid_value(f, "NFSTOC", p.NFSTOC);
    f.free_line({"NFSTOC DOIT ETRE AU MOINS EGAL A NJ=", p.NJ});
    return Next::Error;
  }
  // The program's own hook runs after the common checks and can therefore rely on NI and NJ being
  // at least 1 and NFSTOC at least NJ.
  if (prog.defaults && !prog.defaults(f, p)) return Next::Error;
  program::Params fp;
  fp.LECIJ = p.LECIJ;
  const Next opened = program::open_data_and_outputs(f, fp, status);
  if (opened != Next::Go) return opened;
  // LECIJ is taken back from fp so that the parameters show the value the opening settled on.
  p.LECIJ = fp.LECIJ;
  // 0 stands for no hierarchy file; run_classification tests pcah_unit > 0 before closing it or
  // checking its limits.
  pcah_unit = 0;
  if (p.STCAH >= 1) {
    DEFUNI(f.rs, "ECRI", "OUVE", pcah_unit, 1, status);
    if (status != 0) return Next::Return;
  }
  return Next::Go;
}

Next read_options(Frame& f, const CahProgram& prog, CahOptions& o) {
  const CahOptionsCard& card = prog.options;
  std::vector<int> v(at(card.label.keywords()), 0);
  if (program::read_card(
          f, {.code = "16I5", .label = card.label, .card = CARD_OPTIONS, .ival = v}) != 0)
    return Next::Error;
  o.HISTO = v[at(card.HISTO)];
  o.DESCRI = v[at(card.DESCRI)];
  o.ARBRE = v[at(card.ARBRE)];
  o.values = v;
  return Next::Go;
}

}  // namespace

// Runs a classification program from banner to end. The order matters: scratch units first, PARAM
// before the memory check that depends on it, OPTIONS after that check, then the table. The paths
// out go through end_program or end_error, so a new early return must do so as well.
void run_classification(RunState& rs, int& MEMOIR, int& status, const CahProgram& prog) {
  Frame f(rs, prog.code);
  DEBPRG(rs, f.MODBAT, rs.unites.IENTR, rs.unites.IIMPR);
  if (prog.scratch) {
    DEFUNI(rs, "TRAV", "OUVE", f.row_scratch, 1, status);
    if (status != 0) return program::end_program(f, Next::Return, 0, MEMOIR);
    DEFUNI(rs, "TRAV", "OUVE", f.factor_scratch, 2, status);
    if (status != 0) return program::end_program(f, Next::Return, 0, MEMOIR);
  }
  if (prog.third_scratch) {
    DEFUNI(rs, "TRAV", "OUVE", *prog.third_scratch, 3, status);
    if (status != 0) return program::end_program(f, Next::Return, 0, MEMOIR);
  }
  program_banner(f, prog.banner);
  CahParams p;
  int pcah_unit = 0;
  Next next = read_cards(f, prog, p, status, pcah_unit);
  if (next != Next::Go) return program::end_program(f, next, 0, MEMOIR);
  const Words need = prog.need(p);
  next = program::check_memory(f, need, MEMOIR);
  if (next != Next::Go) return program::end_program(f, next, need, MEMOIR);
  CahOptions o;
  if (read_options(f, prog, o) != Next::Go) return program::end_error(f);
  // Returns inside this lambda only set next; the closing end_program call below then handles
  // success and failure alike.
  next = program::guarded(f, [&]() -> Next {
    Cloud c;
    int err = 0;
    // A program with its own reader bypasses IOPT. Otherwise read_cards has limited IOPT to 1, 2
    // or 3, so the default branch is 3, the measurements.
    switch (prog.reader ? 0 : p.IOPT) {
      case 0:
        err = prog.reader(f, p, c);
        break;
      case 1:
        err = LECFAC(f, p, c);
        break;
      case 2:
        err = LECCTG(f, p, c);
        break;
      default:
        err = LECMES(f, p, c);
        break;
    }
    if (err != 0) return Next::Error;
    // NI is now the number of rows kept, not the card's value: a file of five rows, four of them
    // with weight 0, ends here.
    if (c.NI < 2) {
      // One row cannot be classified: no tree; the hierarchy file keeps what it held.
      f.line("");
      f.line(" UN SEUL ELEMENT A CLASSER : PAS DE HIERARCHIE - STOP");
      if (pcah_unit > 0) rs.units.close(pcah_unit);
      return Next::Error;
    }
    // c.rows is in ascending order from 0, so its last entry plus 1 is the highest row number the
    // file would have to name. With rows 0, 2, 3 that is 4.
    if (pcah_unit > 0 && !hierarchy_file_fits(f, c.NI, c.rows.empty() ? 0 : c.rows.back() + 1)) {
      rs.units.close(pcah_unit);
      return Next::Error;
    }
    Hierarchy t;
    t.reset(c.NI);
    // The tree numbers rows from 1 while the cloud counts from 0. When no row was dropped, nothing
    // is added.
    for (int r : c.rows) t.rows.push_back(r + 1);
    double SUMLEV = 0.0;
    const Next built = prog.classify(f, p, c, t, SUMLEV);
    if (built != Next::Go) {
      // No tree: the hierarchy file keeps what it held (an empty file where there was
      // none), as after any error end.
      if (pcah_unit > 0) rs.units.close(pcah_unit);
      return built;
    }
    if (!STOCAH(f, t, c.ids, SUMLEV, pcah_unit, o.HISTO, o.DESCRI)) return Next::Error;
    if (prog.draws_tree(o.ARBRE)) {
      heading(f, "REPRESENTATION DE LA CLASSIFICATION HIERARCHIQUE");
      f.line("");
      f.line("");
      f.line("");
      ARBCAH(f, t, c.ids);
    }
    // The after hook is optional and runs once the tree has been stored and drawn, so its output
    // follows theirs.
    return prog.after ? prog.after(f, p, o, t, SUMLEV) : Next::Go;
  });
  program::end_program(f, next, need, MEMOIR);
}

// ---------------------------------------------------------------------------------------
// Stored hierarchies.

Next open_two_inputs(Frame& f, int LECAH, std::string_view second_name, int second, int last,
                     int& hierarchy_unit, int& second_unit, int& status) {
  // Both values are checked before either unit is opened, so a wrong second value does not leave
  // the first file open. top is the highest value allowed and also selects the wording of the
  // message.
  for (auto [name, value, top] :
       {std::tuple<std::string_view, int, int>{"LECAH", LECAH, 2}, {second_name, second, last}}) {
    if (value >= 1 && value <= top) continue;
    std::string l = " VALEUR DE ";
    l += name;
    l += top == 2 ? " NON PREVUE (1 OU 2) :" : " NON PREVUE (1, 2 OU 3) :";
    put_i(l, value, 5);
    return program::refuse(f, {"", l});
  }
  if (LECAH == 2) {
    hierarchy_unit = f.rs.unites.IENTR;
  } else {
    DEFUNI(f.rs, "LECT", "OUVE", hierarchy_unit, 1, status);
    if (status != 0) return Next::Return;
  }
  if (second == 2) {
    second_unit = f.rs.unites.IENTR;
  } else {
    DEFUNI(f.rs, second == 3 ? "LBIN" : "LECT", "OUVE", second_unit, 2, status);
    if (status != 0) return Next::Return;
  }
  return Next::Go;
}

// A blank LECAH or LECNI counts as 1, a text file, and the caller sees the replaced value.
// Identifiers cannot come from a binary file: the limit of 2 refuses LECNI = 3.
Next open_hierarchy_inputs(Frame& f, int& LECAH, int& LECNI, int& hierarchy_unit, int& ident_unit,
                           int& status) {
  if (LECAH == 0) LECAH = 1;
  if (LECNI == 0) LECNI = 1;
  return open_two_inputs(f, LECAH, "LECNI", LECNI, 2, hierarchy_unit, ident_unit, status);
}

// Here the table may be binary, LECIJ = 3. Unlike open_hierarchy_inputs, a value of 0 is not
// replaced and is refused.
Next open_hierarchy_and_table(Frame& f, int LECAH, int LECIJ, int& hierarchy_unit, int& data_unit,
                              int& status) {
  return open_two_inputs(f, LECAH, "LECIJ", LECIJ, 3, hierarchy_unit, data_unit, status);
}

namespace {
constexpr std::string_view TREE_FILE = "PARAMETRES DE L'ARBRE";
}  // namespace

void short_file(const Frame& f, int read, std::string_view file, int unit, MessageStyle style) {
  ::short_file(f.rs, read, file, unit,
               style == MessageStyle::Clacah ? ShortForm::TwoLines : ShortForm::OneLine);
}

namespace {
// An empty identifier counts as blank, which is how ElementPairing::take treats an element that
// has no name on record.
bool blank_id(std::string_view id) { return id.find_first_not_of(' ') == std::string_view::npos; }
// Two identifiers, blank-padded to 4 characters, compared.
bool same_id(std::string_view a, std::string_view b) {
  // Only four characters take part, so ABCD1 and ABCD2 count as the same identifier.
  std::string x(a.substr(0, 4)), y(b.substr(0, 4));
  x.resize(4, ' ');
  y.resize(4, ' ');
  return x == y;
}
}  // namespace

// Decides whether a record is element e, is to be passed over, or shows that the two files do not
// match. With a tree, its row numbers decide first and the names confirm; without one, names and
// weights decide. record counts from 1 and e from 0; a null weight means that the record's weight
// is not known.
ElementPairing::Verdict ElementPairing::take(const Frame& f, int e, int record, std::string_view id,
                                             const double* weight, std::string_view file) const {
  if (weight && program::negative_weight(f, record, id, *weight, file)) return Refused;
  std::string_view mine;
  if (tree_) {
    // With kept rows 1, 3, 4, element 1 is expected at record 3, so record 2 is one the tree left
    // out. It is passed over if its weight is 0 or unknown.
    if (record < element_row(*tree_, e)) {
      if (!weight || *weight == 0.0) return PassedOver;
      // A row of weight that the tree says it left out: the table is not the one classified.
      f.line("");
      f.line(program::record_words(record, id, file) + " : POIDS " +
             rt::value_text(rt::OutItem(*weight)) + ",");
      f.line(" MAIS LA HIERARCHIE A LAISSE CETTE LIGNE DE COTE : LE TABLEAU N'EST PAS CELUI");
      f.line(" QUI A ETE CLASSE (IL DOIT GARDER A LEUR PLACE LES LIGNES LAISSEES DE COTE) - STOP");
      return Refused;
    }
    if (at(e) < tree_->ids.size()) mine = tree_->ids[at(e)];
  } else {
    if (at(e) < ids_.size()) mine = ids_[at(e)];
    // Only the element's own identifier makes a record of weight 0 an element (a partition
    // made elsewhere that holds it); a blank one proves nothing, and then the counts decide
    // where they tell: a record that the file cannot spare is an element.
    const bool unknown = blank_id(mine) || blank_id(id);
    // The count passed on is the number of elements still to place, e included. With 10 names and
    // e = 7 that is 3: if three records still follow, this one can be spared and is passed over;
    // if not, it must be element 7. A known name that differs is passed over without asking, and
    // so is a doubtful record when no look-ahead was supplied.
    if (weight && *weight == 0.0 && (unknown || !same_id(mine, id)) &&
        !(unknown && records_after_ && !records_after_(static_cast<int>(ids_.size()) - e))) {
      program::passed_over_line(f, record, id, file);
      return PassedOver;
    }
  }
  // A blank name on either side is accepted as a match, so files without identifiers are paired by
  // position alone.
  if (blank_id(mine) || blank_id(id) || same_id(mine, id)) return Element;
  f.line("");
  f.line(program::record_words(record, id, file) + " :");
  f.line(" L'ELEMENT CHERCHE EST " + std::string(mine.substr(0, 4)) +
         (tree_ ? " DANS LA HIERARCHIE" : " DANS LES PARTITIONS"));
  // A tree written with ranks for names (by the front end before its trees carried what
  // their names are) cannot be paired by them: the way out is said.
  if (tree_) f.line(" ARBRE NOMME PAR RANGS ? DONNEZ IDRANG A L'ETAPE, OU REFAITES L'ARBRE");
  f.line(" LES DEUX FICHIERS NE PORTENT PAS LES MEMES ELEMENTS DANS LE MEME ORDRE - STOP");
  return Refused;
}

// For callers that read just the rows of the elements. The record number given is the element's
// own row, so the pass-over branch cannot apply and false means a mismatch already reported.
bool row_is_element(const Frame& f, const Hierarchy& t, int e, std::string_view id,
                    std::string_view file) {
  return ElementPairing(t).take(f, e, element_row(t, e), id, nullptr, file) ==
         ElementPairing::Element;
}

void passed_over_before_end(const Frame& f, int passed) {
  if (passed <= 0) return;
  std::string l = " DONT";
  put_i(l, passed, 6);
  f.line(l + " DE POIDS NUL, PASSES COMME HORS DE LA PARTITION");
}

// The place is asked for once, only to learn whether the unit can be read again; at_least depends
// on that answer.
RecordsAhead::RecordsAhead(RunState& rs, int unit, std::function<bool()> read_one)
    : rs_(rs), unit_(unit), read_one_(std::move(read_one)) {
  rt::UnitTable::Place start;
  rereadable_ = rs_.units.place(unit_, start);
}

// Tells whether at least n records follow the first read ones, leaving the unit where it was.
// known_ counts records from the start of the file and beyond_ is the place after the last one
// known. After at_least(4, 2) has seen records 5 and 6, at_least(5, 2) resumes at beyond_ and
// reads only record 7.
bool RecordsAhead::at_least(int read, int n) {
  // A unit that cannot be read again gives no way to look ahead, so the answer is true, and
  // ElementPairing then passes the doubtful record over.
  if (!rereadable_) return true;
  if (known_ < read) known_ = read;
  if (known_ - read >= n) return true;
  if (ended_) return false;
  rt::UnitTable::Place here;
  // A unit that could be read again has no place only at its end.
  if (!rs_.units.place(unit_, here)) {
    ended_ = true;
    return known_ - read >= n;
  }
  // Records already counted are skipped by jumping to beyond_. When known_ equals read, the unit
  // already stands at the right place and beyond_ may be out of date.
  if (known_ > read) rs_.units.read_again(unit_, beyond_);
  while (known_ - read < n) {
    if (!read_one_()) {
      ended_ = true;
      break;
    }
    ++known_;
  }
  if (!ended_ && !rs_.units.place(unit_, beyond_)) ended_ = true;
  // The return to here is needed also when the end was met, or the caller's next read would miss
  // the records looked at.
  rs_.units.read_again(unit_, here);
  return known_ - read >= n;
}

// Fills ids with the identifier of each tree element from a file that may also hold rows the tree
// left out. Returns false after a message when the file ends early or a name disagrees. ids must
// already have room for t.NI entries.
bool read_element_identifiers(Frame& f, const Hierarchy& t, int unit, MessageStyle style,
                              std::vector<std::string>& ids,
                              const std::function<void(int, int&)>& read_row,
                              bool identifiers_only) {
  const ElementPairing pairing(t);
  // A factor file whose records are more than a line each is read by its records, with
  // their weights: line by line, each line would be taken for an element.
  const std::string& row_format = reader_state(f.rs).liste.FMTLEC[0];
  // Only a format that starts with neither # nor * is examined for factor records spread over
  // several lines; with the others, read_row does the reading.
  const bool text_rows = !row_format.empty() && row_format[0] != '#' && row_format[0] != '*';
  const bool factor_file = text_rows && factor_records_span_lines(f.rs, unit);
  std::string fact_format;
  if (factor_file) FMTSTD(f.rs, "FACT", fact_format);
  int rows_read = 0;
  for (int e = 0; e < t.NI; ++e) {
    const bool paired = pair_element([&] {
      int iend = 0;
      double weight = 0.0;
      if (factor_file) {
        // The fields the card asks beyond the identifier are read from the record's first
        // line, then the record is read again whole, for its weight and its end.
        // From the record's start: the empty line that ends the record before is no row.
        rt::UnitTable::Place start;
        if (!identifiers_only) workfiles::to_factor_record_start(f.rs, unit);
        if (!identifiers_only && f.rs.units.place(unit, start)) {
          read_row(e, iend);
          if (iend == 0) f.rs.units.read_again(unit, start);
        }
        double inertia = 0.0;
        // No factor is wanted, hence the empty span and the count of 0: the call is made for the
        // identifier, the weight and the move to the next record.
        if (iend == 0)
          TABFAC(f.rs, ids[at(e)], inertia, weight, std::span<double>(), 0, unit, fact_format,
                 iend);
      } else {
        read_row(e, iend);
      }
      if (iend != 0) {
        short_identifiers(f, rows_read, unit, style);
        // When the tree left rows out, the number of records read differs from the number of
        // elements found, so the second is given as well.
        if (t.left_out()) {
          std::string l = " SOIT";
          l += rt::whole_int_field(e, 6);
          l += " ELEMENTS DE LA HIERARCHIE, QUI EN COMPTE";
          l += rt::whole_int_field(t.NI, 6);
          f.line(l);
        }
        return ElementPairing::Refused;
      }
      // Counts the passed-over records too, because take compares this number with row numbers of
      // the original table.
      ++rows_read;
      return pairing.take(f, e, rows_read, ids[at(e)], factor_file ? &weight : nullptr,
                          "IDENTIFICATEURS");
    });
    if (!paired) return false;
  }
  return true;
}

void short_identifiers(Frame& f, int read, int unit, MessageStyle style) {
  short_file(f, read, "IDENTIFICATEURS", unit, style);
}

// Reads the tree into t and turns each failure status into its message. A caller that pairs
// elements with table rows through element_row passes maps_rows as true; for the others, a tree
// that left rows out is refused even though it was read correctly.
bool read_stored_hierarchy(Frame& f, int unit, Hierarchy& t, MessageStyle style, bool maps_rows) {
  const HierarchyRead r = read_hierarchy_file(f.rs, unit, t);
  if (r.status == HierarchyRead::Ok && r.blank_lines > 0) {
    // On the card input, the rows that follow the tree begin after these: none of them is a
    // row.
    f.line("");
    std::string l = " LIGNES BLANCHES PASSEES APRES LA HIERARCHIE (UNITE";
    put_i(l, unit, 3);
    l += " ) :";
    put_i(l, r.blank_lines, 6);
    f.line(l);
  }
  if (r.status == HierarchyRead::Ok) {
    if (!t.left_out() || maps_rows) return true;
    // Pairing the elements with the rows of a table by position would give each element
    // from the first row left out the next row's data.
    int left = 1;
    while (left <= t.NI && element_row(t, left - 1) == left) ++left;
    f.line("");
    std::string l = " LA HIERARCHIE (UNITE";
    put_i(l, unit, 3);
    l += " ) A LAISSE DE COTE LA LIGNE";
    put_i(l, left, 6);
    l += " DE SON TABLEAU :";
    f.line(l);
    f.line(" CE PROGRAMME NE PEUT PAS APPARIER SES ELEMENTS A SES LIGNES - STOP");
    return false;
  }
  if (r.status == HierarchyRead::Short) {
    short_file(f, r.records, TREE_FILE, unit, style);
    return false;
  }
  // A tree has one node fewer than elements, and each node takes one record: 9 records mean 10
  // elements, hence the 1 added.
  if (r.status == HierarchyRead::WrongCount) {
    f.line("");
    std::string l = " LA HIERARCHIE (UNITE";
    put_i(l, unit, 3);
    l += " ) PORTE SUR";
    l += rt::whole_int_field(r.records + 1, 6);
    l += " ELEMENTS, ET NON NI=";
    l += rt::whole_int_field(t.NI, 6);
    l += " - STOP";
    f.line(l);
    return false;
  }
  f.line("");
  std::string l = " SUR LE FICHIER DES PARAMETRES DE L'ARBRE (UNITE";
  put_i(l, unit, 3);
  l += style == MessageStyle::Impcah ? " )" : " ),";
  f.line(l);
  // With NI = 10 the last node must be 19. The statuses left for the other branch concern a single
  // record, named by its number.
  if (r.status == HierarchyRead::WrongRoot) {
    l = " LE DERNIER NOEUD A POUR NUMERO";
    l += rt::whole_int_field(r.last_node, 6);
    l += ", AU LIEU DE";
    l += rt::whole_int_field(t.N2(), 6);
    l += " (=2*NI-1) - STOP";
  } else {
    l = " L'ENREGISTREMENT";
    l += rt::whole_int_field(r.bad_record, 6);
    if (r.status == HierarchyRead::BadElement)
      l += " NE DONNE PAS LA LIGNE DE L'ELEMENT SUIVANT - STOP";
    else if (r.status == HierarchyRead::MisplacedElement)
      l += " EST CELUI D'UN ELEMENT, PARMI LES NOEUDS - STOP";
    else
      l += " NE DECRIT PAS UN NOEUD DE LA HIERARCHIE - STOP";
  }
  f.line(l);
  return false;
}

}  // namespace classification
