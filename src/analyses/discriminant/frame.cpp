/*
 * Carries the steps that the discriminant programs share: reading and checking their cards,
 * opening the units of the base, test and anonymous samples, copying the rows to a scratch file,
 * and listing them. The units and sizes held in Samples link these steps: open_sample_units sets
 * the units, read_samples reads through them and replaces each announced size it processes by the
 * rows found, and the listings use those sizes to find their way in the scratch file. That file
 * holds the samples one after the other without separators, so sizes, writing order and reading
 * order must agree.
 */
#include "analyses/discriminant/frame.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "workfiles/short_file.h"
#include "cards/cards.h"
#include "cards/reader_state.h"
#include "listing/listing_util.h"
#include "workfiles/tables.h"
#include "opener/defuni.h"
#include "monitor/progstart.h"
#include "runtime/format_impl.h"
#include "runtime/stop.h"
#include "state/run_state.h"

using namespace cards;
using namespace workfiles;

namespace discriminant {

using program::put_i;

namespace {
constexpr std::string_view GRBASE_LABEL = "GRBASE (EFFECTIFS DES 2 GROUPES DE BASE) :";
constexpr std::string_view GRTEST_LABEL = "GRTEST (EFFECTIFS DES 2 GROUPES-TEST) :";
constexpr std::string_view GROUPES_LABEL = "GROUPES (NOMS DES NG GROUPES) :";
constexpr std::string_view GRAPHE_LABEL =
    "GRAPHE (NGR DEMANDES DE GRAPHIQUE) : X,Y,GI,GJ,NCHAR,OPT,NPAGE,CADRE";
constexpr std::array<program::CardLabel, 2> SAMPLE_LISTE_LABEL = {
    "LISTE (LECTURE DES INDIVIDUS TEST - A,F) :", "LISTE (LECTURE DES INDIVIDUS ANONYMES - A,F) :"};
// The file words of the " ON A LU" message, per sample.
constexpr std::array<std::string_view, 3> SAMPLE_FILE = {"ELEMENTS DE BASE", "ELEMENTS-TESTS",
                                                         "ELEMENTS ANONYMES"};
}  // namespace

void banner(const program::Frame& f, std::string_view analysis) {
  f.line(" Z E V A N - 89 -");
  f.line("");
  f.line(analysis);
  f.line("");
}

void start_program(program::Frame& f, std::string_view analysis) {
  DEBPRG(f.rs, f.MODBAT, f.rs.unites.IENTR, f.rs.unites.IIMPR);
  discriminant::banner(f, analysis);
}

// The title is also copied into the card reader's state, besides staying in the frame.
Next read_title(program::Frame& f) {
  if (program::read_title(f) != Next::Go) return Next::Error;
  reader_state(f.rs).cards.libprg.set(1, f.title);
  return Next::Go;
}

// Zero is accepted and means no such sample. The base size is not tested here; read_groups
// compares it with the sum of its group sizes.
Next check_sample_counts(const program::Frame& f, const Samples& s) {
  for (int k : {TEST, ANONYMOUS}) {
    if (s.size[static_cast<size_t>(k)] >= 0) continue;
    f.line("");
    std::string l =
        k == TEST ? " NOMBRE D'ELEMENTS-TESTS NEGATIF :" : " NOMBRE D'ELEMENTS ANONYMES NEGATIF :";
    put_i(l, s.size[static_cast<size_t>(k)], 8);
    return program::refuse(f, {l});
  }
  return Next::Go;
}

// Refused switches end with Next::Error from the checks, before a file is opened; a failed opening
// ends with Next::Return and leaves the code in status.
Next open_sample_units(program::Frame& f, Samples& s, int& status, const SwitchRules& rules) {
  for (int& code : s.switch_)
    if (code == 0) code = 1;
  // This follows the replacement of 0 by 1, so an empty sample ends at -1 whatever its card held,
  // and no file is opened for it.
  if (rules.empty_unread && s.size[TEST] == 0) s.switch_[TEST] = -1;
  if (rules.empty_unread && s.size[ANONYMOUS] == 0) s.switch_[ANONYMOUS] = -1;
  constexpr std::array<std::string_view, 3> KEYWORD = {"LECIB", "LECIT", "LECIA"};
  for (int k = 0; k < 3; ++k) {
    const int code = s.switch_[static_cast<size_t>(k)];
    if (code == 1 || code == 2 || code == 3) continue;
    // The base sample needs a code of 1, 2 or 3 under all rules, because the others may fall back
    // on its unit. For the other two, -1 passes, and any other code passes too when the rules are
    // not strict.
    if (k != BASE && (code == -1 || !rules.strict)) continue;
    // The sample would have no unit to be read from.
    std::string l = " VALEUR DE ";
    l += KEYWORD[static_cast<size_t>(k)];
    l += k == BASE ? " NON PREVUE (1, 2 OU 3) :" : " NON PREVUE (-1, 1, 2 OU 3) :";
    put_i(l, code, 5);
    return program::refuse(f, {"", l});
  }
  for (int k = 0; k < 3; ++k) {
    int& unit = s.unit[static_cast<size_t>(k)];
    // A unit left at 0 is the sign for "same file as the base sample"; read_samples, read_later
    // and rows_read_from all replace it by the base unit.
    unit = 0;
    switch (s.switch_[static_cast<size_t>(k)]) {
      case 1:
        DEFUNI(f.rs, "LECT", "OUVE", unit, k + 1, status);
        if (status != 0) return Next::Return;
        break;
      case 2:
        unit = f.rs.unites.IENTR;
        break;
      case 3:
        DEFUNI(f.rs, "LBIN", "OUVE", unit, k + 1, status);
        if (status != 0) return Next::Return;
        break;
      default:
        break;  // read on from the base unit
    }
  }
  return Next::Go;
}

// The sum is tested first, then each size. Sizes 5 and -1 with a total of 4 pass the sum and are
// stopped by the second test; sizes 10 and 0 with a total of 10 pass only when allow_empty is set.
Next check_group_sizes(const program::Frame& f, std::span<const int> sizes, int total,
                       std::string_view sum_message, bool blank_first, bool allow_empty) {
  // Summed in a wider integer, so that large sizes on the card cannot overflow and match the total
  // by accident.
  long long sum = 0;
  for (int n : sizes) sum += n;
  if (sum != total) {
    if (blank_first) f.line("");
    f.line(sum_message);
    return Next::Error;
  }
  for (size_t g = 0; g < sizes.size(); ++g) {
    if (sizes[g] > 0 || (allow_empty && sizes[g] == 0)) continue;
    // A group without individuals has no mean: nothing could be computed from it.
    std::string l = " EFFECTIF NUL OU NEGATIF POUR LE GROUPE";
    put_i(l, static_cast<long long>(g) + 1, 3);
    l += " :";
    put_i(l, sizes[g], 8);
    return program::refuse(f, {"", l});
  }
  return Next::Go;
}

// Both lists are left with two entries, even without a test sample: the test groups are then 0 and
// 0 and their card is not read. The sample sizes must be known before this call.
Next read_groups(program::Frame& f, Samples& s, int base_card, int test_card,
                 bool empty_base_group) {
  s.base_groups.assign(2, 0);
  if (program::read_list_card(f, "16I5", GRBASE_LABEL, base_card, 2, s.base_groups) != 0)
    return Next::Error;
  if (check_group_sizes(f, s.base_groups, s.size[BASE],
                        " ERREUR DANS LES EFFECTIFS DES GROUPES DE BASE", true,
                        empty_base_group) != Next::Go)
    return Next::Error;
  s.test_groups.assign(2, 0);
  if (s.size[TEST] <= 0) return Next::Go;
  if (program::read_list_card(f, "16I5", GRTEST_LABEL, test_card, 2, s.test_groups) != 0)
    return Next::Error;
  // The rule is learnt from the base groups only: a test group may be empty.
  return check_group_sizes(f, s.test_groups, s.size[TEST],
                           " ERREUR DANS LES EFFECTIFS DES GROUPES-TESTS", true, true);
}

// The list gets ng + 1 entries. The card fills only the first ng; the last is kept for the column
// or row of totals.
Next read_group_names(program::Frame& f, int card, int ng, std::vector<std::string>& names) {
  names.assign(static_cast<size_t>(ng) + 1, std::string(4, ' '));
  if (program::read_card(
          f, {.code = "20A4",
              .label = GROUPES_LABEL,
              .card = card,
              .nnames = ng,
              .names = std::span<std::string>(names.data(), static_cast<size_t>(ng))}) != 0)
    return Next::Error;
  // Each name is brought back to exactly four characters, so that the listing columns built from
  // it stay aligned.
  for (auto& n : names) n.resize(4, ' ');
  names.back() = "TOT.";
  return Next::Go;
}

// The caller's count is itself lowered to 8, the number of requests that the 80 digits of a card
// can hold. Digits not read stay 0, so the requests after the last one are all zeros.
Next read_plot_card(program::Frame& f, int card, int& count, int last, std::string_view tag,
                    std::string_view bound, program::PlotRequests& req) {
  for (auto& r : req) r.fill(0);
  count = std::min(count, 8);
  std::array<int, 80> buf{};
  if (program::read_card(f, {.code = "80I1",
                             .label = GRAPHE_LABEL,
                             .card = card,
                             .nival = 10 * count,
                             .ival = buf}) != 0)
    return Next::Error;
  // Request r takes digits 10 r to 10 r + 9 of the card: the second one, r = 1, starts at digit
  // 10, counted from 0.
  for (size_t r = 0; r < req.size(); ++r)
    std::copy(buf.begin() + 10 * static_cast<long>(r), buf.begin() + 10 * static_cast<long>(r) + 10,
              req[r].begin());
  for (const auto& q : req) {
    // The first two digits are the factors of the two axes. With last = 3, a request for axes 1
    // and 4 is refused. Unlike the other card checks, this refusal throws ProcessStop instead of
    // returning Next::Error.
    if (q[0] <= last && q[1] <= last) continue;
    f.free_line({});
    f.free_line({tag});
    f.free_line({"ERREUR: ci dessus graphe demande facteur > " + std::string(bound)});
    f.free_line({});
    throw rt::ProcessStop{1};
  }
  return Next::Go;
}

// The comparison with the limit belongs to the caller: this only writes the refusal and returns
// Next::Error every time.
Next refuse_group_count(const program::Frame& f, int ng) {
  f.line("");
  std::string l = " LE NOMBRE DE GROUPES (NG =";
  put_i(l, ng, 3);
  f.line(l + ") EST SUPERIEUR A 8");
  f.line(" ARRET DU PROGRAMME");
  return Next::Error;
}

// To be called once the base format is in FMTLEC[0], which read_liste puts there: each of the
// other two starts as a copy of it, and a card replaces the copy only when the sample's count is
// not 0.
Next read_sample_formats(program::Frame& f, int ltest, int lanon, int test_card, int anon_card) {
  auto& FMTLEC = reader_state(f.rs).liste.FMTLEC;
  for (int k : {1, 2}) {
    std::string& fmt = FMTLEC[static_cast<size_t>(k)];
    fmt = FMTLEC[0];
    if ((k == 1 ? ltest : lanon) == 0) continue;
    if (program::read_card(f, {.code = "LIST",
                               .label = SAMPLE_LISTE_LABEL[static_cast<size_t>(k - 1)],
                               .card = k == 1 ? test_card : anon_card,
                               .text = std::span<char>(fmt.data(), fmt.size())}) != 0)
      return Next::Error;
  }
  return Next::Go;
}

Next open_scratch(program::Frame& f, int& status) {
  DEFUNI(f.rs, "TRAV", "OUVE", f.row_scratch, 1, status);
  return status != 0 ? Next::Return : Next::Go;
}

Next read_liste(program::Frame& f, program::CardLabel label, int card, int nj,
                std::vector<std::string>& names) {
  names.assign(static_cast<size_t>(nj), std::string(4, ' '));
  // The card reader writes the format straight into this string, over its present length, so it
  // keeps the size it had before the call.
  std::string& fmt = reader_state(f.rs).liste.FMTLEC[0];
  if (program::read_card(f, {.code = "LIST",
                             .label = label,
                             .card = card,
                             .nnames = nj,
                             .names = names,
                             .text = std::span<char>(fmt.data(), fmt.size())}) != 0)
    return Next::Error;
  for (auto& n : names) n.resize(4, ' ');
  return Next::Go;
}

namespace {
// Whether a sample after sample k is read from the same file as it.
bool read_later(const Samples& s, int k, int unit) {
  // Samples of size 0 do not count, as nothing will be read for them. A sample with unit 0 is
  // compared through the base unit.
  for (int later = k + 1; later < 3; ++later) {
    const int word = s.unit[static_cast<size_t>(later)];
    if (s.size[static_cast<size_t>(later)] > 0 && (word != 0 ? word : s.unit[BASE]) == unit)
      return true;
  }
  return false;
}

// The rows read from unit by sample k (rows) and the samples before it read from the same
// unit (their sizes are the rows they were read with).
int rows_read_from(const Samples& s, int k, int unit, int rows) {
  // With 100 base rows and 20 test rows read from the same file, 5 anonymous rows give 125. This
  // relies on read_samples having already put the real row counts in the sizes of the earlier
  // samples.
  for (int before = 0; before < k; ++before) {
    const int word = s.unit[static_cast<size_t>(before)];
    if ((before == BASE || s.size[static_cast<size_t>(before)] > 0) &&
        (word != 0 ? word : s.unit[BASE]) == unit)
      rows += s.size[static_cast<size_t>(before)];
  }
  return rows;
}

void rows_read_message(const program::Frame& f, int rows, std::string_view file, int unit) {
  short_file(f.rs, rows, file, unit, ShortForm::TwoLines);
}
// Masses whose products stay within the doubles: each row's total, and the base sample's
// grand total, below the square root of the largest double. False after the refusal.
bool masses_within_reals(const program::Frame& f, std::span<const double> x, int sample, int row,
                         std::string_view ident, double& base_total) {
  // Two masses below this bound, about 1.3E154, have a product that is still a finite double.
  static const double kMost = std::sqrt(DBL_MAX);
  double t = 0.0;
  for (double v : x) t += std::fabs(v);
  if (sample == BASE) base_total += t;
  // Written as a negated "less than" so that a total that is not a number is refused as well.
  const bool row_far = !(t < kMost);
  if (!row_far && !(sample == BASE && !(base_total < kMost))) return true;
  std::string l = " LIGNE";
  program::put_i(l, row + 1, 6);
  l += " (";
  l += ident;
  l += ") DES ";
  l += SAMPLE_FILE[static_cast<size_t>(sample)];
  l += row_far ? " : LE TOTAL DE SES VALEURS SORT DES REELS"
               : " : LE TOTAL DE L'ECHANTILLON DE BASE SORT DES REELS";
  program::refuse(f, {"", l, rt::kFieldOverflowAdvice});
  return false;
}

}  // namespace

// Reads the samples in the order base, test, anonymous and writes each row to the scratch file as
// soon as it is accepted. On an error the file keeps the rows written so far and is not rewound,
// so the caller must not go on to the listings.
Next read_samples(program::Frame& f, Samples& s, int nj, const SampleReading& how) {
  program::ScratchFile scratch(f.rs, f.row_scratch);
  std::vector<double> x(static_cast<size_t>(nj));
  std::vector<double> head;
  std::string ident(4, ' ');
  double base_total = 0.0;
  for (int k = 0; k < 3; ++k) {
    std::span<char> fmt = how.formats[static_cast<size_t>(k)];
    if (fmt.empty()) fmt = reader_state(f.rs).liste.FMTLEC[0];
    int& announced = s.size[static_cast<size_t>(k)];
    // An empty test or anonymous sample is passed over. The base sample is not: announced with no
    // rows, it goes through the loop with rows = 0 and ends in the error below.
    if (k != BASE && announced <= 0) continue;
    const int word = s.unit[static_cast<size_t>(k)];
    const int unit = word != 0 ? word : s.unit[BASE];
    int rows = 0;
    while (rows < announced) {
      int iend = 0;
      try {
        TABLAF(f.rs, ident, x, nj, unit, fmt, iend);
      } catch (const rt::ProcessStop&) {
        // The reader has said which row and field it could not read: that ends this
        // program only, and the run goes on with the next step.
        f.line(" ARRET DU PROGRAMME");
        return Next::Error;
      }
      // The reader met the end of the file: the values in x are not a new row, so they are neither
      // counted nor written.
      if (iend != 0) break;
      if (how.masses && !masses_within_reals(f, x, k, rows, ident, base_total)) return Next::Error;
      if (how.largest != nullptr && k != ANONYMOUS) {
        // The resize gives zeros on the first row and changes nothing afterwards, so the maxima
        // run on from the base sample into the test sample. Anonymous rows are left out of them.
        how.largest->resize(static_cast<size_t>(nj), 0.0);
        for (size_t j = 0; j < x.size(); ++j)
          (*how.largest)[j] = std::max((*how.largest)[j], std::fabs(x[j]));
      }
      if (how.on_row) {
        // The head is emptied before each call, so that values put there for one row cannot pass
        // into the next record. What on_row leaves in it is written between the identifier and the
        // values, and readers must ask for the same number of reals.
        head.clear();
        how.on_row(k, rows, x, head);
        program::check_io(f.rs, scratch, scratch.write(ident, head, x));
      } else {
        program::check_io(f.rs, scratch, scratch.write(ident, x));
      }
      ++rows;
    }
    // A base or test sample cut short would leave its groups counting rows that do not
    // exist; only the anonymous sample may be shorter than announced.
    const bool may_be_short = k == ANONYMOUS && how.anonymous_may_be_short;
    if (rows == 0 || (!may_be_short && rows < announced)) {
      rows_read_message(f, rows, k == TEST ? how.test_word : SAMPLE_FILE[static_cast<size_t>(k)],
                        unit);
      return Next::Error;
    }
    if (rows < announced) {
      rows_short_of_announced(f.rs, rows, announced, unit);
    } else if (!read_later(s, k, unit)) {
      // The rows after a sample are the next sample's when it is read from the same file:
      // the rows left are counted after the last one, with the rows of all of them.
      rows_beyond_announced(f.rs, rows_read_from(s, k, unit, rows), unit);
    }
    // From here on the size is the number of records in the scratch file. The skips of the
    // listings and the counts of rows_read_from depend on it, above all when the anonymous sample
    // was shorter than announced.
    announced = rows;
  }
  if (how.rewind) discriminant::rewind(f, scratch);
  return Next::Go;
}

Next check_variable_units(const program::Frame& f, const std::vector<double>& largest,
                          const std::vector<std::string>& names, int rows) {
  // The engines sum the squares and cross products of the deviations from the first base
  // row (each at most twice the largest magnitude) over the base rows, and invert them: a
  // variable is refused only when that sum may leave the reals, or when the square of its
  // largest magnitude is subnormal (its inverse then leaves them).
  const double n = std::max(rows, 1);
  for (size_t j = 0; j < largest.size(); ++j) {
    const double v = largest[j];
    if (v == 0.0) continue;
    const double square = v * v;
    // For v = 1E153 the term 4 n v² is 4E307 with 10 rows and passes, but exceeds the doubles with
    // 100 rows and is refused. At the other end, v = 1E-160 has a square near 1E-320, below
    // DBL_MIN, and is refused too.
    if (std::isfinite(4.0 * n * square) && square >= DBL_MIN) continue;
    const int order = std::isfinite(v) ? static_cast<int>(std::floor(std::log10(v))) : 308;
    f.line("");
    std::string l = " LES VALEURS DE LA VARIABLE ";
    // Trailing blanks are cut. For a name all in blanks the search gives npos, and npos + 1 is 0,
    // so nothing is added.
    if (j < names.size()) l += names[j].substr(0, names[j].find_last_not_of(' ') + 1);
    l += " SONT DE L'ORDRE DE 10 **";
    listing::put_exponent(l, order, 5);
    return program::refuse(f,
                           {l, " CHANGEZ L'ECHELLE DES DONNEES (LEURS CARRES SORTENT DES REELS)"});
  }
  return Next::Go;
}

// Returns the power of ten that brings the largest magnitude between 10 and 100, or 0 to print the
// values as they are. With d = 3 and a largest value of 0.0002, all would print as zeros: the
// logarithm rounds down to -4, the power is 5 and the value becomes 20.
int listing_power(const ValueRange& r, int w, int d) {
  const double big = std::max(std::fabs(r.lowest), std::fabs(r.highest));
  if (!(big > 0.0) || !std::isfinite(big) || !std::isfinite(r.least)) return 0;
  // Scaled only when no value but 0 would show: all of them as zeros, or the least of them
  // already too wide.
  std::string least;
  // The least magnitude is tried with a minus sign as soon as one value is negative, because the
  // sign takes a column of the field. An asterisk in the result shows that it did not fit.
  put_f(least, r.lowest < 0.0 ? -r.least : r.least, w, d);
  if (least.find('*') == std::string::npos && big >= 0.5 * std::pow(10.0, -d)) return 0;
  return 1 - static_cast<int>(std::floor(std::log10(big)));
}

void ValueRange::add(double v) {
  lowest = std::min(lowest, v);
  highest = std::max(highest, v);
  // Zeros are kept out of the least magnitude: they fit any field and would hide that the other
  // values are too wide.
  if (v != 0.0) least = std::min(least, std::fabs(v));
}

void scale_line(const program::Frame& f, int power, std::string_view what) {
  if (power == 0) return;
  std::string l = " (" + std::string(what) + " PAR  10 **";
  listing::put_exponent(l, power, 3);
  f.line(l + " )");
  f.line("");
}

namespace {

// The values of the samples' records (heads reals before them), read once: their power.
int samples_power(program::Frame& f, program::ScratchFile& file, const Samples& s, int nj,
                  int heads, int w, int d) {
  // The file must be at its start, as the records are read from the current position; it is
  // rewound afterwards for the listing itself. The power is common to the three samples, so their
  // tables can be compared.
  std::vector<double> x(static_cast<size_t>(nj)), head(static_cast<size_t>(heads));
  std::string ident;
  ValueRange range;
  const int count = s.size[BASE] + s.size[TEST] + s.size[ANONYMOUS];
  for (int i = 0; i < count; ++i) {
    program::check_io(f.rs, file, heads > 0 ? file.read(ident, head, x) : file.read(ident, x));
    for (double v : x) range.add(v);
  }
  rewind(f, file);
  return listing_power(range, w, d);
}

}  // namespace

// Expects records without head values, and the file at its start. Each sample is printed in blocks
// of variables, and each block rereads the file.
void list_samples(program::Frame& f, program::ScratchFile& file, const Samples& s,
                  const std::vector<std::string>& names, int nj, const SampleListing& layout) {
  const int power = samples_power(f, file, s, nj, 0, layout.value_width, layout.value_decimals);
  const int width = f.rs.unites.LARGIM == 80 ? layout.block_narrow : layout.block_wide;
  // With 25 variables and blocks of 10, 24 / 10 + 1 gives 3 blocks, the last with 5 columns; a
  // plain division would lose it.
  const int blocks = (nj - 1) / width + 1;
  const std::string frame_line = std::string(9, ' ') + layout.mark;
  std::vector<double> x(static_cast<size_t>(nj));
  std::string ident;
  auto rule = [&](int n) {
    f.line(frame_line);
    // The 9 matches the start of a row: four blanks, the identifier of four characters and one
    // blank before the mark.
    f.line(" " + std::string(static_cast<size_t>(9 + layout.value_width * n), layout.bar));
  };
  auto rows = [&](int count, int first, int last) {
    for (int i = 0; i < count; ++i) {
      read_record(f, file, ident, x);
      std::string l(4, ' ');
      program::put_a(l, ident, 4);
      l += ' ';
      l += layout.mark;
      for (int j = first; j < last; ++j)
        put_f(l, program::at_print_scale(x[static_cast<size_t>(j)], 0, power), layout.value_width,
              layout.value_decimals);
      f.line(l);
    }
  };
  // One sample: one pass over the scratch file per block.
  auto sample = [&](int skipped, int first_group, int count) {
    for (int b = 0; b < blocks; ++b) {
      const int first = b * width, last = std::min(nj, (b + 1) * width);
      // Counted from the start of the file, which is why each block ends with a rewind.
      skip_records(f, file, skipped);
      f.line("");
      f.line(frame_line);
      std::string l = frame_line;
      for (int j = first; j < last; ++j) {
        l.append(static_cast<size_t>(layout.name_before), ' ');
        program::put_a(l, names[static_cast<size_t>(j)], 4);
        l.append(static_cast<size_t>(layout.name_after), ' ');
      }
      f.line(l);
      rule(last - first);
      // A negative first_group means a sample without groups. Otherwise the second call of rows
      // goes on from the record where the first stopped, so the rows of group 1 must come first in
      // the file.
      if (first_group >= 0) {
        rows(first_group, first, last);
        rule(last - first);
        rows(count - first_group, first, last);
      } else {
        rows(count, first, last);
      }
      rewind(f, file);
    }
  };
  auto title = [&](std::string_view text, size_t underline) {
    f.line(text);
    f.line(" " + std::string(underline, layout.bar));
    if (layout.blank_after_title) f.line("");
  };
  title(std::string(1, f.rs.unites.CSAUT) + "ECHANTILLON DE BASE", 19);
  scale_line(f, power, "TOUTES LES VALEURS SONT MULTIPLIEES");
  sample(0, s.base_groups[0], s.size[BASE]);
  if (s.size[TEST] != 0) {
    blank_lines(f, layout.blank_lines_before);
    title(" ECHANTILLON TEST", 16);
    sample(s.size[BASE], s.test_groups[0], s.size[TEST]);
  }
  if (s.size[ANONYMOUS] != 0) {
    blank_lines(f, layout.blank_lines_before);
    title(" ECHANTILLON ANONYME", 19);
    sample(s.size[BASE] + s.size[TEST], -1, s.size[ANONYMOUS]);
  }
}

// Same path as list_samples, for any number of groups and for records that carry head values.
// layout.heads must equal the number of reals written before the values of each row.
void list_group_samples(program::Frame& f, program::ScratchFile& file, const Samples& s,
                        const std::vector<std::string>& names,
                        const std::vector<std::string>& groups, int nj,
                        const GroupSampleListing& layout) {
  const int power =
      samples_power(f, file, s, nj, layout.heads, layout.value_width, layout.value_decimals);
  const int width = f.rs.unites.LARGIM == 80 ? layout.block_narrow : layout.block_wide;
  const int bands = (nj - 1) / width + 1;
  const std::string frame_line = std::string(11, ' ') + layout.mark;
  std::vector<double> x(static_cast<size_t>(nj)), head(static_cast<size_t>(layout.heads));
  std::string ident;
  auto rule = [&](int n) {
    f.line(frame_line);
    f.line(" " + std::string(static_cast<size_t>(11 + layout.value_width * n), layout.bar));
  };
  auto rows = [&](int count, int j1, int j2) {
    for (int i = 0; i < count; ++i) {
      // The head values are read only to reach x; they are not printed.
      program::check_io(f.rs, file, file.read(ident, head, x));
      std::string l(6, ' ');
      program::put_a(l, ident, 4);
      l += ' ';
      l += layout.mark;
      for (int j = j1; j < j2; ++j)
        put_f(l, program::at_print_scale(x[static_cast<size_t>(j)], 0, power), layout.value_width,
              layout.value_decimals);
      f.line(l);
    }
  };
  // One sample, band by band: the names, then each group under its rule and its name (or
  // one rule for the anonymous rows), rereading the scratch file from its start.
  auto sample = [&](int skipped, const std::vector<int>* sizes, int count) {
    for (int b = 0; b < bands; ++b) {
      const int j1 = b * width, j2 = std::min(nj, j1 + width);
      f.line("");
      f.line(frame_line);
      std::string l = frame_line;
      for (int j = j1; j < j2; ++j) {
        l.append(static_cast<size_t>(layout.name_before), ' ');
        program::put_a(l, names[static_cast<size_t>(j)], 4);
        if (j + 1 < j2) l.append(static_cast<size_t>(layout.name_between), ' ');
      }
      f.line(l);
      skip_records(f, file, skipped);
      if (sizes) {
        for (size_t g = 0; g < sizes->size(); ++g) {
          rule(j2 - j1);
          // Seven characters and a name of four make 11, so the mark falls under the one of the
          // frame line.
          f.line(" GR. : " + groups[g] + layout.mark);
          rows((*sizes)[g], j1, j2);
        }
      } else {
        rule(j2 - j1);
        rows(count, j1, j2);
      }
      blank_lines(f, 4);
      rewind(f, file);
    }
  };
  auto title = [&](std::string_view text, size_t underline) {
    f.line(text);
    f.line(" " + std::string(underline, layout.bar));
    f.line("");
  };
  title(std::string(1, f.rs.unites.CSAUT) + "ECHANTILLON DE BASE", 19);
  scale_line(f, power, "TOUTES LES VALEURS SONT MULTIPLIEES");
  sample(0, &s.base_groups, s.size[BASE]);
  if (s.size[TEST] != 0) {
    blank_lines(f, 5);
    title(" ECHANTILLON TEST", 16);
    sample(s.size[BASE], &s.test_groups, s.size[TEST]);
  }
  if (s.size[ANONYMOUS] != 0) {
    blank_lines(f, 5);
    title(" ECHANTILLON ANONYME", 19);
    sample(s.size[BASE] + s.size[TEST], nullptr, s.size[ANONYMOUS]);
  }
}

// Rows are numbered from 0 within the sample. With sizes 3 and 2, row 3 reaches the first end,
// moves it to 5 and gets group 2. Empty groups are stepped over, and a row past the last end keeps
// the last group. The list of sizes must not be empty.
std::string member_label(char mark, const std::vector<int>& sizes, int row) {
  size_t g = 0;
  long long end = sizes[0];
  while (row >= end && g + 1 < sizes.size()) end += sizes[++g];
  return std::string(1, mark) + std::to_string(g + 1) + "  ";
}

void read_record(program::Frame& f, program::ScratchFile& file, std::string& ident,
                 std::span<double> x) {
  program::check_io(f.rs, file, file.read(ident, x));
}

void skip_records(program::Frame& f, program::ScratchFile& file, int count) {
  program::check_io(f.rs, file, file.skip(count));
}

void rewind(program::Frame& f, program::ScratchFile& file) {
  program::check_io(f.rs, file, file.rewind());
}

// Sets the name, cut to four characters, against the right edge of a field of w. The width must be
// no less than the cut name: the subtraction is unsigned and would wrap to a huge count of blanks.
void put_name(std::string& out, std::string_view name, int w) {
  std::string_view n = name.substr(0, std::min<size_t>(name.size(), 4));
  out.append(static_cast<size_t>(w) - n.size(), ' ');
  out += n;
}

void blank_lines(const program::Frame& f, int n) {
  for (int k = 0; k < n; ++k) f.line("");
}

}  // namespace discriminant
