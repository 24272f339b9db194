/*
 * Carries an analysis program from its first card to the end of its run, and lays out the listing
 * on the way. Each step returns a Next; anything but Go stops the chain, and run_program hands
 * that outcome to end_program, which picks the matching ending. The steps share the Frame, which
 * holds the units and the title, and pass counts and choices on in Params and Options. Factor
 * records go through ScratchFile or RecordTable, which keep them in memory up to a byte bound and
 * then move them to the work unit. The printers at the end read those records back in the order
 * they were written.
 */
#include "program/frame.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

#include "cards/program_cards.h"
#include "cards/labels_factorial.h"
#include "program/grafac.h"
#include "program/stofac.h"
#include "listing/listing_util.h"
#include "workfiles/short_file.h"
#include "cards/cards.h"
#include "listing/diagon.h"
#include "cards/reader_state.h"
#include "workfiles/tables.h"
#include "opener/defuni.h"
#include "monitor/progstart.h"
#include "state/run_state.h"
#include "runtime/stop.h"

using namespace cards;
using namespace listing;
using namespace workfiles;

namespace program {

namespace {

// The labels of the standard cards, blank-padded to 80 characters by pad().
constexpr std::string_view TITLE_LABEL = "TITRE :";
using cards::labels::standard::OPTIONS_LABEL;
// The programs of the standard cards, whose OPTIONS card the frame reads.
constexpr cards::Programs STANDARD_PROGRAMS = "ANCORR ANCOMP ACPPON";
constexpr std::string_view ORGAN_LABEL =
    "ORGAN (ORGANISATION DES NJ VARIABLES, 1=ACTIVE, 0=SUPPLEMENTAIRE) :";
constexpr std::string_view GRAPHE_LABEL =
    "GRAPHE (NGR DEMANDES DE GRAPHIQUES) : X,Y,GI,GJ,NCHAR,OPT,NPAGE,CADRE";
constexpr std::string_view LISTE_LABEL = "LISTE (LECTURE DU TABLEAU DES DONNEES - A,F) :";

// Card ordinals of the standard cards.
constexpr int CARD_TITRE = cards::STANDARD_CARDS.ordinal("TITRE"),
              CARD_PARAM = cards::STANDARD_CARDS.ordinal("PARAM"),
              CARD_OPTIONS = cards::STANDARD_CARDS.ordinal("OPTIONS"),
              CARD_ORGAN = cards::STANDARD_CARDS.ordinal("ORGAN"),
              CARD_GRAPHE = cards::STANDARD_CARDS.ordinal("GRAPHE"),
              CARD_LISTE = cards::STANDARD_CARDS.ordinal("LISTE");

// A label longer than 80 characters keeps its whole length; only shorter ones change.
std::string pad(std::string_view label) {
  std::string s(label);
  s.resize(std::max<size_t>(80, s.size()), ' ');
  return s;
}

}  // namespace

int Frame::listing() const { return rs.unites.IIMPR; }

void Frame::line(std::string_view text) const { rs.units.write_line(listing(), text); }

void Frame::free_line(std::initializer_list<rt::OutItem> items) const {
  rt::write_free(rs.units, listing(), items);
}

void Frame::page_eject() const { line(std::string(1, rs.unites.CSAUT)); }

void put_i(std::string& out, long long value, int w) { rt::append_int_field(out, value, w); }

// Writes exactly w characters, cutting or padding the text. w must not be negative, since it is
// converted to an unsigned size.
void put_a(std::string& out, std::string_view text, int w) {
  std::string_view t = text.substr(0, std::min<size_t>(text.size(), static_cast<size_t>(w)));
  out += t;
  out.append(static_cast<size_t>(w) - t.size(), ' ');
}

void write_lines(const Frame& f, const rt::Format& fmt, std::span<const rt::OutItem> items) {
  fmt.write(items, [&](std::string_view record) {
    f.line(record);
    return 0;
  });
}

std::string after(char lead, std::string_view text) {
  std::string s(1, lead);
  s += text;
  return s;
}

std::string rule(char lead, size_t n) {
  std::string s(1, lead);
  s.append(n, '-');
  return s;
}

void exponent_line(const Frame& f, std::string_view text, int n) {
  std::string l(text);
  listing::put_exponent(l, n, 3);
  f.line(l);
}

// Fills in the defaults of a card request and calls the card reader, returning its error code, 0
// on success. A count left at COUNT_OF_LABEL becomes the number of keywords of the label when the
// code reads that type, and 1 otherwise: code 16I5 with a label of 8 keywords gives nival 8 and
// nrval 1.
int read_card(Frame& f, const CardRequest& r) {
  const int keywords = r.label.keywords();
  auto count = [&](int given, std::string_view keyword_code) {
    if (given != COUNT_OF_LABEL) return given;
    return r.code == keyword_code && keywords > 0 ? keywords : 1;
  };
  const int nival = count(r.nival, "16I5"), nrval = count(r.nrval, "8F10");
  std::span<int> ival = r.ival;
  std::span<double> rval = r.rval;
  std::span<std::string> names = r.names;
  // The card reader may store into the spans of the counts it does not use, so they are
  // variables of this call and never constants used elsewhere.
  int unused_int[1] = {0};
  double unused_real[1] = {0.0};
  std::string unused_name[1] = {"    "};
  // An empty span gets one local element in its place, so the reader has somewhere to store even
  // for a type the caller did not ask for.
  if (ival.empty()) ival = unused_int;
  if (rval.empty()) rval = unused_real;
  if (names.empty()) names = unused_name;
  int ierr = 0;
  LECCAR(f.rs, r.code,
         {.batch = f.MODBAT,
          .nival = nival,
          .nrval = nrval,
          .nnames = r.nnames,
          .ientr = f.rs.unites.IENTR,
          .iimpr = f.rs.unites.IIMPR,
          .noprg = f.noprg,
          .nocart = r.card},
         pad(r.label.text()), ival, rval, names, r.text, ierr);
  return ierr;
}

// Reads a list of integers and detects one that is longer than count. The latch makes the reader
// go on counting, and cs.list_count is compared with count afterwards. An error of the reader is
// returned as it came, without a further message from here; an excess is reported by too_long, or
// by list_too_long when no function is given, and returns CARD_VALUES.
int read_list_card(Frame& f, std::string_view code, CardLabel label, int card, int count,
                   std::span<int> values, const std::function<void(int given)>& too_long) {
  CardState& cs = reader_state(f.rs).cards;
  // The latch holds for this card only, whatever way the reading ends.
  struct Latch {
    CardState& cs;
    explicit Latch(CardState& c) : cs(c) { cs.count_excess = true; }
    // The destructor also runs when the reader throws, so the next card is not read with the latch
    // still set.
    ~Latch() { cs.count_excess = false; }
  };
  // The free form stores what values has room for and counts the rest.
  const int room = cs.etacar.FORLIB && count > 0
                       ? static_cast<int>(std::min<size_t>(count, values.size()))
                       : count;
  int ierr = 0;
  {
    // The inner block drops the latch before too_long is called.
    Latch latch(cs);
    ierr =
        read_card(f, {.code = code, .label = label, .card = card, .nival = room, .ival = values});
  }
  if (ierr != 0 || cs.list_count <= count) return ierr;
  if (too_long)
    too_long(cs.list_count);
  else
    list_too_long(f, label.text(), count);
  return CARD_VALUES;
}

void list_too_long(const Frame& f, std::string_view label, int count) {
  // The card's name is the label up to its first blank: "ORGAN (ORGANISATION ..." gives ORGAN. A
  // label without a blank is taken whole.
  const std::string_view name = label.substr(0, label.find(' '));
  std::string l = " LA CARTE " + std::string(name) + " DONNE PLUS DE";
  put_i(l, count, 6);
  f.line("");
  f.line(l + " VALEURS - STOP");
}

namespace {
// Converting a NaN, or a real beyond the range of long long, to an integer is undefined in C++, so
// such values are replaced first: NaN by 0, the others by plus or minus 1e15. What remains is
// truncated toward zero.
long long clamp_to_integer(double v) {
  // Beyond the range of a 32-bit integer no listing column can hold the value anyway.
  constexpr double lim = 1e15;
  if (std::isnan(v)) return 0;
  if (v >= lim) return static_cast<long long>(lim);
  if (v <= -lim) return -static_cast<long long>(lim);
  return static_cast<long long>(v);
}
}  // namespace

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
long long nint(double v) { return clamp_to_integer(std::round(v)); }

// Adds a half and truncates toward zero, which matches nint for positive values but not for
// negative ones: -2.7 becomes -2.2 and then -2, where nint gives -3.
long long half_up(double v) { return clamp_to_integer(v + 0.5); }

// Chooses the power of ten that brings v to three or four digits before the point. For 0.00123 the
// logarithm is -2.91, so 3 + 2.91 rounds to 6 and the value prints as 1230; for 250 the result is
// 1, printing 2500. Zero, negative and non-finite values get 0, which means no scaling.
int decimal_print_scale(double v) {
  if (!(v > 0.0) || !std::isfinite(v)) return 0;
  return static_cast<int>(nint(3.0 - std::log10(v)));
}

// Here v is the true value times 2^p2, and the factor is taken off in logarithms so that nothing
// can overflow. With v = 1024 and p2 = 10 the true value is 1 and the result is 3.
int decimal_print_scale(double v, int p2) {
  if (p2 == 0) return decimal_print_scale(v);
  if (!(v > 0.0) || !std::isfinite(v)) return 0;
  return static_cast<int>(nint(3.0 - (std::log10(v) - p2 * std::log10(2.0))));
}

// Returns v / 2^p2 * 10^n. The direct product is used when both the power of ten and the quotient
// are ordinary numbers; otherwise the loop below works on mantissa and exponent separately.
double at_print_scale(double v, int p2, int n) {
  const double p = std::pow(10.0, n);
  const double r = p2 == 0 ? v : std::ldexp(v, -p2);
  if (std::isfinite(p) && p > 0.0 && (r == 0.0 || std::isnormal(r))) return r * p;
  if (v == 0.0 || !std::isfinite(v)) return r;
  // Beyond the reals' powers of ten (10^324 for subnormal values, 10^647 for their squares):
  // the mantissa takes the power a few hundred at a time, the binary exponent kept apart, so
  // that no step under- or overflows.
  int e2 = 0;
  double m = std::frexp(v, &e2);
  e2 -= p2;
  // A power of 647 is taken as 300, 300 and 47, and a negative one in the same way downward. frexp
  // brings m back below 1 in magnitude after each step, so m times 1e300 stays finite, and only
  // the closing ldexp can leave the range of the reals.
  for (int left = n; left != 0;) {
    const int step = std::clamp(left, -300, 300);
    int e = 0;
    m = std::frexp(m * std::pow(10.0, step), &e);
    e2 += e;
    left -= step;
  }
  return std::ldexp(m, e2);
}

// ---------------------------------------------------------------------------------------
// Frame steps.

void banner(const Frame& f, std::string_view analysis) {
  f.line(SYSTEM_LINE);
  f.line("");
  f.line(analysis);
  f.line("");
}

namespace {
// Opens the two work files as scratch ordinals 1 and 2, which are units 16 and 17. A failure gives
// Next::Return, on which end_program writes nothing more: the caller learns of it through status.
Next open_scratch_units(Frame& f, int& status) {
  DEBPRG(f.rs, f.MODBAT, f.rs.unites.IENTR, f.rs.unites.IIMPR);
  DEFUNI(f.rs, "TRAV", "OUVE", f.row_scratch, 1, status);
  if (status != 0) return Next::Return;
  DEFUNI(f.rs, "TRAV", "OUVE", f.factor_scratch, 2, status);
  if (status != 0) return Next::Return;
  return Next::Go;
}
}  // namespace

Next start_program(Frame& f, std::string_view analysis, int& status) {
  if (open_scratch_units(f, status) != Next::Go) return Next::Return;
  banner(f, analysis);
  return Next::Go;
}

Next start_program(Frame& f, std::span<const std::string_view> banner_lines, int& status) {
  if (open_scratch_units(f, status) != Next::Go) return Next::Return;
  for (std::string_view l : banner_lines) f.line(l);
  return Next::Go;
}

// Returns Next::Error in every case, so a step can print its reason and stop with a single return
// statement.
Next refuse(const Frame& f, const std::vector<std::string>& lines) {
  for (const std::string& l : listing::refusal(lines)) f.line(l);
  return Next::Error;
}

Next refuse_value(const Frame& f, std::string_view text, long long value) {
  std::string l(text);
  put_i(l, value, 8);
  return refuse(f, {"", l});
}

// The reader fills a local buffer of 80 blanks, and f.title changes only when the card was read
// without error.
Next read_title(Frame& f) {
  std::string text(80, ' ');
  if (read_card(f, {.code = "A80 ",
                    .label = TITLE_LABEL,
                    .card = CARD_TITRE,
                    .text = std::span<char>(text.data(), text.size())}) != 0)
    return Next::Error;
  f.title = text;
  return Next::Go;
}

// Reads the integers of the PARAM card into v, in the order of the label's keywords, then picks
// each one by the place that card gives for it. Programs whose PARAM cards differ in order can
// therefore share this code, and own stores the keywords that belong to one program alone.
Next read_params(Frame& f, const ParamCard& card, Params& p, std::span<const OwnKeyword> own) {
  std::vector<int> v(at(card.label.keywords()), 0);
  if (read_card(f, {.code = "16I5", .label = card.label, .card = CARD_PARAM, .ival = v}) != 0)
    return Next::Error;
  p.NI = v[at(card.NI)];
  p.NJ = v[at(card.NJ)];
  p.NF = v[at(card.NF)];
  p.NI2 = v[at(card.NI2)];
  p.NJ2 = v[at(card.NJ2)];
  p.LECIJ = v[at(card.LECIJ)];
  p.STFI = v[at(card.STFI)];
  p.STFJ = v[at(card.STFJ)];
  for (const OwnKeyword& k : own) *k.value = v[at(k.place)];
  // Counts from card values, which can be anything: computed without overflow.
  p.NI1 = clamp_int(static_cast<long long>(p.NI) - p.NI2);
  p.NJ1 = clamp_int(static_cast<long long>(p.NJ) - p.NJ2);
  return Next::Go;
}

// Connects the data unit chosen by LECIJ and the factor files chosen by STFI and STFJ. LECIJ 0
// counts as 1, a text file; 2 reads the data from the card unit itself, so nothing is opened; 3 is
// a binary file. An unknown value is refused before any output file is opened.
Next open_data_and_outputs(Frame& f, Params& p, int& status) {
  if (p.LECIJ == 0) p.LECIJ = 1;
  switch (p.LECIJ) {
    case 1:
      DEFUNI(f.rs, "LECT", "OUVE", f.data_unit, 1, status);
      if (status != 0) return Next::Return;
      break;
    case 2:
      f.data_unit = f.rs.unites.IENTR;
      break;
    case 3:
      DEFUNI(f.rs, "LBIN", "OUVE", f.data_unit, 1, status);
      if (status != 0) return Next::Return;
      break;
    default: {
      // No data unit could be read: say so rather than read nothing.
      std::string l = " VALEUR DE LECIJ NON PREVUE (1, 2 OU 3) :";
      put_i(l, p.LECIJ, 5);
      return refuse(f, {"", l});
    }
  }
  // A unit left at 0 marks a factor file that was not opened for this run.
  f.fact_units.fill(0);
  // STFI and STFJ select as two flags added together: 1 the active elements, 2 the supplementary
  // ones, 3 both.
  const bool stfi_active = p.STFI == 1 || p.STFI == 3;
  const bool stfi_sup = p.STFI == 2 || p.STFI == 3;
  const bool stfj_active = p.STFJ == 1 || p.STFJ == 3;
  const bool stfj_sup = p.STFJ == 2 || p.STFJ == 3;
  const bool open[4] = {stfi_active, p.NI2 > 0 && stfi_sup, stfj_active, p.NJ2 > 0 && stfj_sup};
  for (int k = 0; k < 4; ++k) {
    if (!open[k]) continue;
    // The ordinal follows the position in the list, not the number of files opened: if only the
    // active columns are wanted (k = 2), their file is still unit 21 + 3 - 1 = 23.
    DEFUNI(f.rs, "ECRI", "OUVE", f.fact_units[k], k + 1, status);
    if (status != 0) return Next::Return;
  }
  return Next::Go;
}

Next read_options(Frame& f, Options& o) {
  cards::Keywords<OPTIONS_LABEL> v;
  if (read_keywords<STANDARD_PROGRAMS>(f, "16I5", CARD_OPTIONS, v) != 0) return Next::Error;
  o.IOUT = v.get<"IOUT">();
  o.IMPVP = v.get<"IMPVP">();
  o.IMPFI = v.get<"IMPFI">();
  o.IMPFJ = v.get<"IMPFJ">();
  o.NGR = v.get<"NGR">();
  return Next::Go;
}

// Runs the opening steps in the order of the cards. PARAM must come before the units are opened,
// because LECIJ, STFI and STFJ decide which ones are needed. The first outcome other than Go is
// handed back unchanged or as Next::Error, and the later cards are then not read.
Next read_standard_cards(Frame& f, std::string_view analysis, const ParamCard& param, Params& p,
                         Options& o, int& status, std::span<const OwnKeyword> own) {
  Next next = start_program(f, analysis, status);
  if (next != Next::Go) return next;
  if (read_title(f) != Next::Go) return Next::Error;
  if (read_params(f, param, p, own) != Next::Go) return Next::Error;
  next = open_data_and_outputs(f, p, status);
  if (next != Next::Go) return next;
  return read_options(f, o);
}

// Cuts the number of factors to bound, the most the analysis can give: NF 10 with a bound of 4
// becomes 4. A result below 1 means the table is too small or NF was not positive, and the run is
// refused with the five counts.
Next reduce_factors(Frame& f, Params& p, long long bound) {
  p.NF = clamp_int(std::min<long long>(p.NF, bound));
  // Negative counts of supplementary elements would make more active elements than the
  // table holds: refused with the same message.
  if (p.NF >= 1 && p.NI2 >= 0 && p.NJ2 >= 0) return Next::Go;
  std::string l = " INCOMPATIBILITE DANS LES PARAMETRES NI,NJ,NF,NI2,NJ2 :";
  for (int v : {p.NI, p.NJ, p.NF, p.NI2, p.NJ2}) put_i(l, v, 5);
  return refuse(f, {"", l, ""});
}

void memory_message(const Frame& f) {
  f.line("");
  f.line(" POUR LA LECTURE DES CARTES PARAMETRES");
}

// Compares the need with MEMOIR. Next::Memory asks for a re-run with more room, and end_memory
// then stores the need in MEMOIR; a need that no work array could hold is an error, because asking
// again would not help.
Next check_memory(const Frame& f, Words need, int MEMOIR, bool cards_message) {
  switch (fit(need, MEMOIR)) {
    case Fit::Within:
      return Next::Go;
    case Fit::Rerun:
      if (cards_message) memory_message(f);
      return Next::Memory;
    case Fit::Beyond:
      break;
  }
  // No work array can be that large: a re-run could only fail, or run with a wrong size.
  f.line("");
  std::string l = " PLACE MEMOIRE NECESSAIRE :";
  // A need past even 64 bits prints as a field that cannot hold it.
  if (need.saturated())
    l.append(20, '*');
  else
    put_i(l, need.count(), 20);
  f.line(l + " MOTS");
  l = " ELLE DEPASSE LE MAXIMUM DE";
  put_i(l, std::numeric_limits<int>::max(), 11);
  return refuse(f, {l + " MOTS : VERIFIER LES PARAMETRES"});
}

// Builds perm, where perm[k] is the data column standing at place k of the analysis. For ORGAN 1 0
// 1 with NJ2 = 1 the active columns fill places 0 and 1 and the supplementary one goes to place 2,
// so perm is 0, 2, 1. Without supplementary columns no ORGAN card is read and perm keeps the data
// order.
Next read_organ(Frame& f, const Params& p, std::vector<int>& perm, bool hint_line) {
  std::vector<int> organ(static_cast<size_t>(p.NJ), 1);
  if (p.NJ2 > 0) {
    std::fill(organ.begin(), organ.end(), 0);
    if (read_card(f, {.code = "80I1",
                      .label = ORGAN_LABEL,
                      .card = CARD_ORGAN,
                      .nival = p.NJ,
                      .ival = organ}) != 0)
      return Next::Error;
  }
  // Active columns first, then the supplementary ones, each group in data order.
  perm.assign(static_cast<size_t>(p.NJ), 0);
  int active = 0, sup = 0;
  // NJ1 comes from card values and may lie outside 0..NJ; it is clamped because it is used as an
  // index below.
  const int nj1 = std::clamp(p.NJ1, 0, p.NJ);
  for (int j = 0; j < p.NJ; ++j) {
    if (organ[static_cast<size_t>(j)] == 1) {
      if (active < p.NJ) perm[static_cast<size_t>(active)] = j;
      ++active;
    } else {
      const int at = nj1 + sup;
      // With more zeros on the card than NJ2 announces, the place runs past the end: NJ = 3, NJ1 =
      // 2 and three zeros would give 2, 3 and 4. The test skips the store while sup goes on
      // counting for the message.
      if (at < p.NJ) perm[static_cast<size_t>(at)] = j;
      ++sup;
    }
  }
  if (sup == p.NJ2) return Next::Go;
  f.line("");
  f.line(" PROBLEME POUR LES VARIABLES SUPPLEMENTAIRES");
  std::string l = " NJ2 =";
  put_i(l, p.NJ2, 3);
  l += "     ";
  l += " NOMBRE DE ZEROS DANS L'INSTRUCTION ORGAN =";
  put_i(l, sup, 3);
  f.line(l);
  if (hint_line) f.free_line({"des zeros ont pu etre etre generes en fin de liste"});
  return Next::Error;
}

// Reads up to eight plot requests of ten digits each from one card and works out the words the
// plots need. Without requests the table stays at zero, the need is 0 and no GRAPHE card is read.
Next read_plots(Frame& f, const Params& p, Options& o, PlotRequests& req, Words& plot_need) {
  for (auto& r : req) r.fill(0);
  plot_need = 0;
  if (o.NGR <= 0) return Next::Go;
  o.NGR = std::min(o.NGR, 8);
  // The buffer starts at zero, so requests beyond NGR are copied as zeros and the loop can run
  // over the eight of them whatever NGR is.
  std::array<int, 80> buf{};
  if (read_card(f, {.code = "80I1",
                    .label = GRAPHE_LABEL,
                    .card = CARD_GRAPHE,
                    .nival = 10 * o.NGR,
                    .ival = buf}) != 0)
    return Next::Error;
  bool rows = false;
  for (int r = 0; r < 8; ++r) {
    std::copy(buf.begin() + 10 * r, buf.begin() + 10 * r + 10, req[static_cast<size_t>(r)].begin());
    const auto& q = req[static_cast<size_t>(r)];
    // The first two digits are the factors of the two axes. One above NF stops the process by an
    // exception, so the usual ending through end_program does not take place.
    if (q[0] > p.NF || q[1] > p.NF) {
      f.free_line({});
      f.free_line({"ANCOMP89:"});
      f.free_line({"ERREUR: ci dessus graphe demande facteur > NF"});
      f.free_line({});
      throw rt::ProcessStop{1};
    }
    if (q[2] != 0) rows = true;
  }
  if (!plot_pages_valid(f, req)) return Next::Error;
  // The point tables count only when some request has a non-zero third digit. With NI = 100, NJ =
  // 20 and NF = 5 the need is then 5 + 3 * 121 = 368 words, and 5 otherwise.
  const Words points = rows ? Words(p.NI) + Words(p.NJ) + 1 : Words(0);
  plot_need = Words(p.NF) + Words(3) * points;
  return Next::Go;
}

Next read_organ_and_plots(Frame& f, const Params& p, Options& o, std::vector<int>& perm,
                          PlotRequests& req, Words& need, int MEMOIR, bool hint_line) {
  if (read_organ(f, p, perm, hint_line) != Next::Go) return Next::Error;
  Words plot_need = 0;
  if (read_plots(f, p, o, req, plot_need) != Next::Go) return Next::Error;
  // The larger of the two needs is kept, not their sum. The caller's need is updated too, so a
  // re-run asks for enough at once.
  need = max(need, plot_need);
  return check_memory(f, need, MEMOIR);
}

// Reads the column names and the data format from the LISTE card. The names arrive in data order
// and are returned in the order of perm: with perm 0, 2, 1 the third name of the card becomes the
// second.
Next read_liste(Frame& f, const Params& p, const std::vector<int>& perm,
                std::vector<std::string>& names) {
  std::vector<std::string> read(static_cast<size_t>(p.NJ), std::string(4, ' '));
  // The reader writes the format straight into the shared reader state, where read_row picks it up
  // for each row; this card must therefore be read before the first row.
  std::string& fmt = reader_state(f.rs).liste.FMTLEC[0];
  if (read_card(f, {.code = "LIST",
                    .label = LISTE_LABEL,
                    .card = CARD_LISTE,
                    .nnames = p.NJ,
                    .names = read,
                    .text = std::span<char>(fmt.data(), fmt.size())}) != 0)
    return Next::Error;
  names.assign(static_cast<size_t>(p.NJ), std::string(4, ' '));
  for (size_t k = 0; k < perm.size(); ++k) {
    std::string n = read[static_cast<size_t>(perm[k])];
    n.resize(4, ' ');
    names[k] = n;
  }
  return Next::Go;
}

// Returns false once TABLAF reports the end of the data, so a caller can loop on it.
bool read_row(Frame& f, std::string& ident, std::span<double> x, int n) {
  int iend = 0;
  TABLAF(f.rs, ident, x, n, f.data_unit, reader_state(f.rs).liste.FMTLEC[0], iend);
  return iend == 0;
}

void no_rows_message(const Frame& f) {
  short_file(f.rs, 0, "DONNEES", f.data_unit, ShortForm::OneLine);
}

// Replaces the announced NI by the number of rows read and checks that the split between active
// and supplementary rows still holds. With supplementary rows the difference must be NI2 exactly:
// announced 100 with NI2 = 10 gives NI1 = 90, and 98 rows read leave 8, which stops the program.
// Without them a different count is accepted after a message.
Next check_row_count(Frame& f, Params& p, int rows_read, bool colon) {
  // Kept aside because p.NI is overwritten on the next line and the messages at the end compare
  // with the announced count.
  const int announced = p.NI;
  p.NI = rows_read;
  if (rows_read == 0) {
    no_rows_message(f);
    return Next::Error;
  }
  if (p.NI2 > 0 && static_cast<long long>(p.NI) - p.NI1 != p.NI2) {
    f.line("");
    f.line(colon ? " PROBLEME DANS LE NOMBRE DE LIGNES DU TABLEAU :"
                 : " PROBLEME DANS LE NOMBRE DE LIGNES DU TABLEAU");
    std::string l = " NI =";
    put_i(l, p.NI, 5);
    l += "     NI1 =";
    put_i(l, p.NI1, 5);
    l += "     NI2 =";
    put_i(l, p.NI2, 5);
    f.line(l);
    return Next::Error;
  }
  if (rows_read < announced)
    rows_short_of_announced(f.rs, rows_read, announced, f.data_unit);
  else
    rows_beyond_announced(f.rs, announced, f.data_unit);
  // NI1 follows the real count: 100 rows announced, 95 read and NI2 = 0 give 95 active rows.
  p.NI1 = p.NI - p.NI2;
  return Next::Go;
}

// Calls the eigen-solver on the matrix of order n stored in A, with leading dimension n. VAL is
// resized here, the other work arrays last for this call alone, and the solver's error code is
// returned for the caller to test.
int diagonalise(const Frame& f, std::span<double> A, std::vector<double>& VAL, int n, int nvec,
                int IMPVP, double& TRACE, int ITRIV, int VALSCALE) {
  const size_t order = static_cast<size_t>(n);
  VAL.assign(order, 0.0);
  std::vector<double> D(order), E(order);
  std::vector<int> IW(order);
  int IERR = 0;
  DIAGON(f.rs, A, VAL, D, E, IW,
         {.N = n,
          .LDA = n,
          .NPRT = n,
          .NVEC = nvec,
          .IMP = IMPVP,
          .ITRIV = ITRIV,
          .VALSCALE = VALSCALE},
         IERR, TRACE);
  return IERR;
}

// Where a program's factor files go, and how their records are headed.
static FactOutputs fact_outputs(const Frame& f, const Params& p, int head_scale,
                                bool weights_scaled) {
  return {.STFI = p.STFI,
          .STFJ = p.STFJ,
          .u1 = f.fact_units[0],
          .u2 = f.fact_units[1],
          .u3 = f.fact_units[2],
          .u4 = f.fact_units[3],
          .head_scale = head_scale,
          .weights_scaled = weights_scaled};
}

// Runs the output steps in a fixed order: tables, plots, factor files. A step runs only if its
// option is set and the function is not empty, so a program may leave one out.
void factor_outputs(int IMPFI, int IMPFJ, int NGR, int STFI, int STFJ, const OutputSteps& steps) {
  if ((IMPFI != 0 || IMPFJ != 0) && steps.print_tables) steps.print_tables();
  if (NGR != 0 && steps.plots) steps.plots();
  if ((STFI != 0 || STFJ != 0) && steps.factor_files) steps.factor_files();
}

void factor_outputs(Frame& f, const Params& p, const Options& o, const PlotRequests& requests,
                    const std::function<void()>& print_tables, int head_scale,
                    bool weights_scaled) {
  OutputSteps steps;
  steps.print_tables = [&] {
    print_tables();
    ScratchFile facts(f.rs, f.factor_scratch);
    // Printing leaves the work file past the records it read; it is put back at its start for the
    // steps that follow.
    check_io(f.rs, facts, facts.rewind());
  };
  steps.plots = [&] { draw_plots(f, p, requests); };
  steps.factor_files = [&] {
    std::vector<double> work(static_cast<size_t>(p.NF));
    STOFAC(f.rs, work,
           {.NI = p.NI,
            .NI1 = p.NI1,
            .NI2 = p.NI2,
            .NJ = p.NJ,
            .NJ1 = p.NJ1,
            .NJ2 = p.NJ2,
            .NF = p.NF,
            .scratch = f.factor_scratch},
           fact_outputs(f, p, head_scale, weights_scaled));
  };
  factor_outputs(o.IMPFI, o.IMPFJ, o.NGR, p.STFI, p.STFJ, steps);
}

void factor_outputs(Frame& f, const Params& p, const Options& o, const PlotRequests& requests,
                    const std::function<void()>& print_tables, RecordTable& facts, int head_scale,
                    bool weights_scaled) {
  OutputSteps steps;
  steps.print_tables = print_tables;
  steps.plots = [&] {
    // The plots read the factors from the work unit, so records still held in memory must be
    // written there first. STOFAC takes the table itself and works with either form.
    facts.to_file();
    draw_plots(f, p, requests);
  };
  steps.factor_files = [&] {
    STOFAC(f.rs, facts, {.NI = p.NI, .NI1 = p.NI1, .NI2 = p.NI2, .NJ1 = p.NJ1, .NJ2 = p.NJ2},
           fact_outputs(f, p, head_scale, weights_scaled));
  };
  factor_outputs(o.IMPFI, o.IMPFJ, o.NGR, p.STFI, p.STFJ, steps);
}

namespace {
void dropped_line(const Frame& f, std::string_view word, int k, std::string_view name) {
  std::string l(word);
  // k is an index from 0, while the listing numbers from 1.
  put_i(l, k + 1, 5);
  l += "     ";
  l += name;
  f.line(l);
}
}  // namespace

void dropped_list(const Frame& f, std::string_view heading_text, std::string_view word,
                  const std::vector<int>& dropped, const std::vector<std::string>& names) {
  dropped_list(f, heading_text, word, dropped,
               [&](int k) { return names[static_cast<size_t>(k)]; });
}

void dropped_list(const Frame& f, std::string_view heading_text, std::string_view word,
                  const std::vector<int>& dropped, const std::function<std::string(int)>& name) {
  // An empty list prints nothing, not even the heading and its blank lines.
  if (dropped.empty()) return;
  f.line("");
  f.line("");
  f.line("");
  f.line(heading_text);
  for (int k : dropped) dropped_line(f, word, k, name(k));
}

// Builds the common start of the messages about a record. The number is printed as it is given,
// unlike dropped_line, which adds 1 to an index.
std::string record_words(int record, std::string_view id, std::string_view file) {
  std::string l = " LIGNE";
  put_i(l, record, 6);
  l += " (";
  l += id;
  l += ") DU FICHIER DES ";
  l += file;
  return l;
}

void passed_over_line(const Frame& f, int record, std::string_view id, std::string_view file) {
  f.line(record_words(record, id, file) + " : POIDS NUL, HORS DE LA PARTITION");
}

bool negative_weight(const Frame& f, int record, std::string_view id, double weight,
                     std::string_view file) {
  // Written as a negation so that a NaN weight is not reported as negative. When the result is
  // true the message has announced a stop, and the caller has to end the program.
  if (!(weight < 0.0)) return false;
  f.line("");
  f.line(record_words(record, id, file) + " : POIDS NEGATIF (" +
         rt::value_text(rt::OutItem(weight)) + ") - STOP");
  return true;
}

void far_weight(const Frame& f, int record, std::string_view id, std::string_view file) {
  f.line("");
  f.line(record_words(record, id, file) + " : SON POIDS EST HORS DES REELS A COTE DU PLUS GRAND");
  f.line(rt::kFieldOverflowAdvice);
}

void far_inertia(const Frame& f, int record, std::string_view id, std::string_view file) {
  f.line("");
  f.line(record_words(record, id, file) + " : SON POIDS FOIS SA DISTANCE EST HORS DES REELS");
  f.line(rt::kFieldOverflowAdvice);
}

void dropped_row_line(const Frame& f, int row, std::string_view name) {
  dropped_line(f, " LIGNE", row, name);
}

void diagonalisation_failure(const Frame& f) { refuse(f, {"", " ERREUR DANS LA DIAGONALISATION"}); }

// ABANDO receives the old MEMOIR before it is replaced by the need, which is the size a re-run
// should use.
void end_memory(Frame& f, Words need, int& MEMOIR) {
  ABANDO(f.rs, need.words(), MEMOIR);
  MEMOIR = need.words();
}

void end_normal(Frame& f, Words need, int MEMOIR) {
  FINNOR(f.rs, need.words(), MEMOIR);
  FINPRG(f.rs, 0);
}

void end_error(Frame& f) { FINPRG(f.rs, 0); }

// Runs a step and turns a failed allocation into a refusal on the listing, with what as its text.
// Other exceptions, such as rt::ProcessStop, pass through untouched.
Next guarded(Frame& f, const std::function<Next()>& analyse, std::string_view what) {
  try {
    return analyse();
  } catch (const std::bad_alloc&) {
    return refuse(f, {"", std::string(what)});
  }
}

void end_program(Frame& f, Next how, Words need, int& MEMOIR) {
  switch (how) {
    case Next::Go:
      return end_normal(f, need, MEMOIR);
    case Next::Memory:
      return end_memory(f, need, MEMOIR);
    case Next::Error:
      return end_error(f);
    // The failure is already in the caller's status, so no ending is written here.
    case Next::Return:
      return;
  }
}

// Runs a program of the standard cards. The shared steps read the cards and check the memory, and
// prog supplies what differs: its bound on the factors, its need, an optional check of the
// parameters, an optional reading of its own list card, and the analysis. The lambda may return
// from any step, and end_program is reached in each of those cases.
void run_program(RunState& rs, const Program& prog, int& MEMOIR, int& status) {
  Frame f(rs, prog.code);
  Words need = 0;
  auto run = [&] {
    Params p;
    Options o;
    Next next = read_standard_cards(f, prog.banner, prog.param, p, o, status, prog.own);
    if (next != Next::Go) return next;
    if (reduce_factors(f, p, prog.factor_bound(p)) != Next::Go) return Next::Error;
    // The parameter check is optional and comes before the need is computed, so a program can
    // refuse or adjust its counts before they size any table.
    if (prog.check_params && (next = prog.check_params(f, p, status)) != Next::Go) return next;
    need = prog.need(p);
    if ((next = check_memory(f, need, MEMOIR, true)) != Next::Go) return next;
    // Past the need check the tables are within MEMOIR, but the machine may still not give
    // them: from here on a failed allocation is a lack of memory said on the listing.
    return guarded(f, [&] {
      Entry e;
      // This step may raise need when the plots want more than the analysis, and may then ask for
      // a re-run itself.
      Next step = read_organ_and_plots(f, p, o, e.perm, e.requests, need, MEMOIR, prog.organ_hint);
      if (step != Next::Go) return step;
      step = prog.liste ? prog.liste(f, p, e) : read_liste(f, p, e.perm, e.names);
      if (step != Next::Go) return step;
      return prog.analyse(f, p, o, e);
    });
  };
  const Next next = run();  // sets need
  end_program(f, next, need, MEMOIR);
}

// Variant for programs that read their own cards: it prints the banner and leaves the rest to run,
// which must set need itself. No scratch unit is opened here. With Guard::Whole a failed
// allocation anywhere in run becomes a refusal; otherwise it passes on to the caller.
void run_program(RunState& rs, int code, std::span<const std::string_view> banner, int& MEMOIR,
                 const ProgramBody& run, Guard guard) {
  Frame f(rs, code);
  DEBPRG(rs, f.MODBAT, rs.unites.IENTR, rs.unites.IIMPR);
  for (std::string_view l : banner) f.line(l);
  Words need = 0;
  const Next how = guard == Guard::Whole ? guarded(f, [&] { return run(f, need); }) : run(f, need);
  end_program(f, how, need, MEMOIR);
}

// ---------------------------------------------------------------------------------------
// Scratch records.

namespace {

// A record's bytes as the record builder lays them out: the name cut or padded to 4
// characters, then the reals. The reals are copied one at a time: they were most often just
// stored one at a time, and a wider load of them would wait until those stores reach the
// cache, holding up the whole row's arithmetic.
void lay_out(std::byte* p, std::string_view ident, std::span<const double> head,
             std::span<const double> tail) {
  char name[4] = {' ', ' ', ' ', ' '};
  // An empty view may carry a null pointer, which memcpy must not receive even for zero bytes.
  if (!ident.empty()) std::memcpy(name, ident.data(), std::min<std::size_t>(ident.size(), 4));
  std::memcpy(p, name, 4);
  p += 4;
  for (std::span<const double> reals : {head, tail}) {
    for (const double v : reals) {
      std::memcpy(p, &v, sizeof v);
      p += sizeof v;
      asm volatile("" : "+r"(p));  // one real at a time: the copy is not widened
    }
  }
}

}  // namespace

// Appends one record of 4 name characters and the reals of head and tail: 2 head values and 5
// factors take 4 + 7 * 8 = 60 bytes. While held, the record goes into one byte array with its
// start noted in starts_; otherwise it goes to the unit. The return value is 0 or an I/O status.
int ScratchFile::write(std::string_view ident, std::span<const double> head,
                       std::span<const double> tail) {
  const std::size_t size = 4 + head.size_bytes() + tail.size_bytes();
  if (held_) {
    // As on a sequential file, a record written ends the file there.
    if (next_ < starts_.size()) {
      // After a rewind next_ is 0, so writing one record on a file of five leaves a file of one
      // record.
      records_.resize(starts_[next_]);
      starts_.resize(next_);
    }
    const std::size_t at = records_.size();
    starts_.push_back(at);
    records_.resize(at + size);
    lay_out(records_.data() + at, ident, head, tail);
    ++next_;
    // The index of starts counts toward the bound as well, so that many short records cannot grow
    // far past it.
    if (records_.size() + sizeof(std::size_t) * starts_.size() <= bound_) return 0;
    return spill();
  }
  in_.resize(size);
  lay_out(in_.data(), ident, head, tail);
  return rs_.units.write_record(unit_, in_);
}

// Reserves room for the records to come, never beyond what the bound allows. This only saves
// reallocations: more or fewer records may follow. It does nothing once the records are on the
// unit.
void ScratchFile::expect(std::size_t records, std::size_t bytes_each) {
  if (!held_ || records == 0) return;
  const std::size_t each = bytes_each + sizeof(std::size_t);
  const std::size_t count = std::min(records, bound_ / each);
  records_.reserve(count * bytes_each);
  starts_.reserve(count);
}

// Moves the held records to the unit and stays in file mode from then on. It is called from write
// just after an append, when next_ stands at the end, so the unit is left at the same position as
// the held file was.
int ScratchFile::spill() {
  held_ = false;
  if (const int st = rs_.units.rewind(unit_); st != 0) return st;
  for (std::size_t k = 0; k < starts_.size(); ++k) {
    // A record ends where the next one starts, and the last one at the end of the array.
    const std::size_t end = k + 1 < starts_.size() ? starts_[k + 1] : records_.size();
    const int st = rs_.units.write_record(
        unit_, std::span<const std::byte>(records_).subspan(starts_[k], end - starts_[k]));
    if (st != 0) return st;
  }
  // Swapping with an empty vector gives the memory back, which clear would not do.
  std::vector<std::byte>().swap(records_);
  std::vector<std::size_t>().swap(starts_);
  return 0;
}

// Reads the next record in the layout that write produced, so head and tail must have the lengths
// used there. The held form answers with the same end status as a file, and a record too short for
// the spans gives IOSTAT_BAD_RECORD; the position has then moved on already.
int ScratchFile::read(std::string& ident, std::span<double> head, std::span<double> tail) {
  std::span<const std::byte> record;
  if (held_) {
    if (next_ >= starts_.size()) return rt::IOSTAT_END;
    const std::size_t end = next_ + 1 < starts_.size() ? starts_[next_ + 1] : records_.size();
    record = std::span<const std::byte>(records_).subspan(starts_[next_], end - starts_[next_]);
    ++next_;
  } else {
    const int st = rs_.units.read_record(unit_, in_);
    if (st != 0) return st;
    record = in_;
  }
  rt::RecordCursor c(record);
  if (!c.get_name(ident) || !c.get_doubles(head) || !c.get_doubles(tail))
    return rt::IOSTAT_BAD_RECORD;
  return 0;
}

// Moves past records without decoding them. Stopping early at the end of the file gives an error
// status, with the position left at the end.
int ScratchFile::skip(int records) {
  for (int k = 0; k < records; ++k) {
    if (held_) {
      if (next_ >= starts_.size()) return rt::IOSTAT_END;
      ++next_;
      continue;
    }
    const int st = rs_.units.skip_record(unit_);
    if (st != 0) return st;
  }
  return 0;
}

int ScratchFile::rewind() {
  if (held_) {
    // Only the position changes: the records stay readable until a write cuts the file at that
    // point.
    next_ = 0;
    return 0;
  }
  return rs_.units.rewind(unit_);
}

// Does not return: it throws rt::ProcessStop after the message, so code after check_io can count
// on the operation having succeeded.
void scratch_failure(RunState& rs, int unit, int iostat) {
  const int listing = rs.unites.IIMPR;
  const std::string why = rt::iostat_text(iostat);
  rs.units.write_line(listing, "");
  rt::write_free(rs.units, listing, {" ERREUR SUR LE FICHIER DE TRAVAIL, UNITE", unit, ":", why});
  rt::write_free(rs.units, listing, {" execution arretee"});
  throw rt::ProcessStop{1};
}

void check_io(RunState& rs, const ScratchFile& file, int iostat) {
  if (iostat != 0) scratch_failure(rs, file.unit(), iostat);
}

// ---------------------------------------------------------------------------------------
// Record tables.

namespace {
// One value for the whole process, changed without a lock. HeldBound sets it for a scope and
// restores the earlier value, so nested objects must end in reverse order, as scopes do.
std::size_t g_held_bound = ScratchFile::kHeldBytes;
}  // namespace

std::size_t RecordTable::held_bound() { return g_held_bound; }

RecordTable::HeldBound::HeldBound(std::size_t bytes) : previous_(g_held_bound) {
  g_held_bound = bytes;
}

RecordTable::HeldBound::~HeldBound() { g_held_bound = previous_; }

RecordTable::RecordTable(RunState& rs, int unit, std::size_t head, std::size_t width,
                         std::size_t bound)
    : rs_(rs), file_(rs, unit), head_(head), width_(width), bound_(bound) {}

// Reserves the three arrays by the size of a full record, capped by the bound: with 2 head reals
// and 5 values a record takes 60 bytes, so a bound of 6000 reserves at most 100.
void RecordTable::expect(std::size_t records) {
  if (!held_ || records == 0) return;
  const std::size_t each = 4 + sizeof(double) * (head_ + width_);
  const std::size_t count = std::min(records, bound_ / each);
  idents_.reserve(4 * count);
  heads_.reserve(head_ * count);
  values_.reserve(width_ * count);
}

// Adds one record. head and values must hold at least head_ and width_ reals; anything beyond is
// ignored.
void RecordTable::add(std::string_view ident, std::span<const double> head,
                      std::span<const double> values) {
  char name[4] = {' ', ' ', ' ', ' '};
  if (!ident.empty()) std::memcpy(name, ident.data(), std::min<std::size_t>(ident.size(), 4));
  if (!held_) {
    check_io(rs_, file_,
             file_.write(std::string_view(name, 4), head.first(head_), values.first(width_)));
    ++count_;
    return;
  }
  idents_.insert(idents_.end(), name, name + 4);
  heads_.insert(heads_.end(), head.begin(), head.begin() + static_cast<std::ptrdiff_t>(head_));
  values_.insert(values_.end(), values.begin(),
                 values.begin() + static_cast<std::ptrdiff_t>(width_));
  ++count_;
  // The test follows the append and the increase of count_, because spill writes count_ -
  // left_out_ records and would otherwise miss the new one.
  if (idents_.size() + sizeof(double) * (heads_.size() + values_.size()) > bound_) spill();
}

// Adds a block of packed records: 4 characters, head_ reals and width_ reals for each. The bound
// is tested once, after the whole block, so the memory held may pass it by one block for a moment.
void RecordTable::add(std::size_t count, const char* idents, const double* heads,
                      const double* values) {
  if (held_) {
    idents_.insert(idents_.end(), idents, idents + 4 * count);
    heads_.insert(heads_.end(), heads, heads + head_ * count);
    values_.insert(values_.end(), values, values + width_ * count);
    count_ += count;
    if (idents_.size() + sizeof(double) * (heads_.size() + values_.size()) > bound_) spill();
    return;
  }
  for (std::size_t k = 0; k < count; ++k) {
    check_io(rs_, file_,
             file_.write(std::string_view(idents + 4 * k, 4), {heads + head_ * k, head_},
                         {values + width_ * k, width_}));
    ++count_;
  }
}

// Declares that the first n records will not be kept while the numbering still counts them: after
// leave_out(100) the first record added is number 100 and is stored at place 0. It has an effect
// only on a table without records.
void RecordTable::leave_out(std::size_t n) {
  if (count_ != 0) return;
  left_out_ = count_ = n;
}

// Writes the kept records to the unit from its start and frees the arrays. Any I/O failure ends
// the process through check_io.
void RecordTable::spill() {
  held_ = false;
  check_io(rs_, file_, file_.rewind());
  for (std::size_t k = 0; k < count_ - left_out_; ++k)
    check_io(rs_, file_,
             file_.write(std::string_view(idents_.data() + 4 * k, 4),
                         std::span<const double>(heads_).subspan(head_ * k, head_),
                         std::span<const double>(values_).subspan(width_ * k, width_)));
  std::vector<char>().swap(idents_);
  std::vector<double>().swap(heads_);
  std::vector<double>().swap(values_);
}

// Leaves the complete table on the unit, positioned at the first record, for readers that know
// only the unit. The table itself reads from the file from then on.
void RecordTable::to_file() {
  if (held_) spill();
  check_io(rs_, file_, file_.rewind());
}

// Calls fn on consecutive blocks of at most rows records: 10000 records by 4096 come as 4096, 4096
// and 1808. Held records are passed in place and the others through buffers reused for each block,
// so the pointers in a Block hold only during the call.
void RecordTable::visit(std::size_t first, std::size_t count, std::size_t rows,
                        const std::function<void(const Block&)>& fn) {
  // A step of 0 would keep the loops below from advancing.
  rows = std::max<std::size_t>(rows, 1);
  // Records left out were never kept: a reader of them is a fault of the program's code.
  if (count != 0 && first < left_out_)
    throw std::logic_error("RecordTable::visit: records left out were asked for");
  Block b;
  b.head = head_;
  b.width = width_;
  if (held_) {
    // While held, a request that reaches past the last record is shortened, and one that starts
    // past it calls fn not at all.
    count = first < count_ ? std::min(count, count_ - first) : 0;
    for (std::size_t at = first; at < first + count; at += rows) {
      const std::size_t kept = at - left_out_;
      b.first = at;
      b.count = std::min(rows, first + count - at);
      b.idents = idents_.data() + 4 * kept;
      b.heads = heads_.data() + head_ * kept;
      b.values = values_.data() + width_ * kept;
      fn(b);
    }
    return;
  }
  // The unit may have been read by others since: from its start.
  check_io(rs_, file_, file_.rewind());
  // The file holds only the kept records, so the distance to skip is measured from left_out_.
  if (first > left_out_) check_io(rs_, file_, file_.skip(static_cast<int>(first - left_out_)));
  std::vector<char> idents;
  std::vector<double> heads, values;
  std::string ident;
  for (std::size_t at = first; at < first + count; at += rows) {
    const std::size_t n = std::min(rows, first + count - at);
    idents.resize(4 * n);
    heads.resize(head_ * n);
    values.resize(width_ * n);
    for (std::size_t k = 0; k < n; ++k) {
      check_io(rs_, file_,
               file_.read(ident, std::span<double>(heads).subspan(head_ * k, head_),
                          std::span<double>(values).subspan(width_ * k, width_)));
      ident.resize(4, ' ');
      std::memcpy(idents.data() + 4 * k, ident.data(), 4);
    }
    b.first = at;
    b.count = n;
    b.idents = idents.data();
    b.heads = heads.data();
    b.values = values.data();
    fn(b);
  }
}

// ---------------------------------------------------------------------------------------
// Bands and factor tables.

int band_width(const RunState& rs) { return listing::per_band(rs.unites.LARGIM, 11, 19); }

// Rounds the division up: 23 columns in bands of 11 give 22 / 11 + 1 = 3 bands, 22 columns give 2.
int band_count(int nj, int width) { return nj <= 0 ? 0 : (nj - 1) / width + 1; }

// last is exclusive, and each name takes six columns, two blanks and four characters.
std::string names_line(const std::vector<std::string>& names, int first, int last) {
  std::string l = " NOMJ(J)!";
  for (int j = first; j < last; ++j) {
    l += "  ";
    put_a(l, names[static_cast<size_t>(j)], 4);
  }
  return l;
}

// Prints a symmetric table as bands of columns, with the part above the diagonal left out. Values
// are rounded to integers of five columns, so the caller scales them first.
void print_lower_triangle(const Frame& f, int n, const std::vector<std::string>& names,
                          const std::function<double(int, int)>& value, bool page_rule) {
  const bool narrow = f.rs.unites.LARGIM == 80;
  const int width = narrow ? 14 : 25;
  for (int first = 0; first < n; first += width) {
    const int last = std::min(first + width, n);
    if (first > 0)
      for (int k = 0; k < 6; ++k) f.line("");
    f.line("");
    std::string l = "      ";
    for (int j = first; j < last; ++j) {
      l += ' ';
      put_a(l, names[static_cast<size_t>(j)], 4);
    }
    f.line(l);
    // Without page_rule the dashes match the rows: 5 for the name and its blank, 5 for each
    // column, so 14 columns give 75 after the leading blank.
    f.line(rule(' ', page_rule ? (narrow ? 76 : 130) : 5 + 5 * static_cast<size_t>(last - first)));
    // Rows above the band's first column would be empty, so they are skipped: with 30 names and 25
    // to a band, the second band has only rows 25 to 29.
    for (int i = first; i < n; ++i) {
      l.assign(1, ' ');
      put_a(l, names[static_cast<size_t>(i)], 4);
      l += ' ';
      for (int j = first; j < std::min(last, i + 1); ++j) put_i(l, nint(value(i, j)), 5);
      f.line(l);
    }
  }
}

FactorTablePrinter::FactorTablePrinter(const Frame& f, std::string_view word, int nf)
    : f_(f), word_(word), nf_(nf) {
  // A page of 80 columns has room for 3 factors and a wider one for 7. Totals are still kept for
  // all nf factors.
  shown_ = std::min(nf, f.rs.unites.LARGIM == 80 ? 3 : 7);
  ctr_total_.assign(static_cast<size_t>(nf), 0.0);
  // 24 is the width of the fields before the first factor (4+1+4+1+4+5+4+1) and 15 that of one
  // factor (5+5+4+1). The fields written by add must keep to these widths.
  dashes_ = std::string(24 + 15 * static_cast<size_t>(shown_), '-');
}

void FactorTablePrinter::marked_rules() {
  // The marks take 10 of the 24 leading dashes, so the rule keeps its length.
  dashes_ = "----*----*" + std::string(14 + 15 * static_cast<size_t>(shown_), '-');
}

void FactorTablePrinter::header() {
  // Only the first header can stay on the current page, after same_page_lines_ blank lines; a
  // negative value sends it to a new page like the later ones.
  if (lines_ == 0 && same_page_lines_ >= 0) {
    for (int k = 0; k < same_page_lines_; ++k) f_.line("");
    f_.line(" " + dashes_);
  } else {
    f_.line(std::string(1, f_.rs.unites.CSAUT) + dashes_);
  }
  std::string l = "     !";
  put_a(l, word_, 4);
  l += "! QLT POID INR!";
  for (int a = 1; a <= shown_; ++a) {
    put_i(l, a, 3);
    l += "#F  COR CTR!";
  }
  f_.line(l);
  f_.line(" " + dashes_);
}

// Prints one element in thousandths, so a quality of 0.873 appears as 873, and adds its
// contributions to the totals. CTR must hold nf_ values, since factors that are not shown are
// summed too.
void FactorTablePrinter::add(const FactorLine& e) {
  if (lines_ % 50 == 0) header();
  ++lines_;
  std::string l = " ";
  put_i(l, e.number, 4);
  l += '!';
  put_a(l, e.ident, 4);
  l += '!';
  put_i(l, nint(1000.0 * e.QLT), 4);
  put_i(l, nint(1000.0 * e.POID), 5);
  put_i(l, nint(1000.0 * e.INR), 4);
  l += '!';
  for (int a = 0; a < shown_; ++a) {
    put_i(l, nint(1000.0 * e.coord[static_cast<size_t>(a)]), 5);
    put_i(l, nint(1000.0 * e.COR[static_cast<size_t>(a)]), 5);
    put_i(l, nint(1000.0 * e.CTR[static_cast<size_t>(a)]), 4);
    l += '!';
  }
  f_.line(l);
  inr_total_ += e.INR;
  for (int a = 0; a < nf_; ++a) ctr_total_[static_cast<size_t>(a)] += e.CTR[static_cast<size_t>(a)];
}

void FactorTablePrinter::finish() {
  // A table without elements still gets its header, so that the total line stands under its
  // columns.
  if (lines_ == 0) header();
  f_.line(" " + dashes_);
  std::string l = " ";
  l += "    !    !";
  l += "        ";
  put_i(l, nint(1000.0 * inr_total_), 5);
  l += '!';
  for (int a = 0; a < shown_; ++a) {
    l += "        ";
    put_i(l, nint(1000.0 * ctr_total_[static_cast<size_t>(a)]), 6);
    l += '!';
  }
  f_.line(l);
  f_.line(" " + dashes_);
}

// Sizes and clears the values that are accumulated per element. POID and INR are not touched here,
// so the caller has to set them for each element.
void ElementAids::reset(int nf) {
  COR.assign(static_cast<size_t>(nf), 0.0);
  CTR.assign(static_cast<size_t>(nf), 0.0);
  QLT = 0.0;
}

// The coordinates are passed on as a view, so the array behind coord must still be unchanged when
// the line is printed.
FactorLine ElementAids::line(int number, std::string_view ident,
                             std::span<const double> coord) const {
  FactorLine l;
  l.number = number;
  l.ident = std::string(ident);
  l.QLT = QLT;
  l.POID = POID;
  l.INR = INR;
  l.coord = coord;
  l.COR = COR;
  l.CTR = CTR;
  return l;
}

// Prints count records from the current position of the file, with aids computing the figures of
// each from its two head values and its coordinates.
void print_factor_part(const Frame& f, ScratchFile& facts, std::string_view word, int first_number,
                       int count, bool print, int nf,
                       const std::function<const ElementAids&(const double (&head)[2],
                                                              std::span<const double> F)>& aids) {
  if (count <= 0) return;
  if (!print) {
    // Records that are not printed are still passed over, so that the next part starts at its own
    // first record.
    check_io(f.rs, facts, facts.skip(count));
    return;
  }
  FactorTablePrinter table(f, word, nf);
  std::vector<double> F(static_cast<size_t>(nf));
  std::string ident;
  double head[2] = {0.0, 0.0};
  for (int k = 0; k < count; ++k) {
    check_io(f.rs, facts, facts.read(ident, head, F));
    table.add(aids(head, F).line(first_number + k, ident, F));
  }
  table.finish();
}

// Same table from a RecordTable. Records are addressed by number here, so a part that is not
// printed needs no skipping.
void print_factor_part(const Frame& f, RecordTable& facts, std::size_t first_record,
                       std::string_view word, int first_number, int count, bool print, int nf,
                       const std::function<const ElementAids&(const double (&head)[2],
                                                              std::span<const double> F)>& aids) {
  if (count <= 0 || !print) return;
  FactorTablePrinter table(f, word, nf);
  const auto n = static_cast<std::size_t>(nf);
  facts.visit(first_record, static_cast<std::size_t>(count), 4096,
              [&](const RecordTable::Block& b) {
                for (std::size_t k = 0; k < b.count; ++k) {
                  // The index assumes records with exactly two head reals.
                  const double head[2] = {b.heads[2 * k], b.heads[2 * k + 1]};
                  const std::span<const double> F = b.values_of(k).first(n);
                  // Numbers run on across blocks: in the second block b.first - first_record is
                  // 4096, so its first element is first_number + 4096.
                  const int number = first_number + static_cast<int>(b.first - first_record + k);
                  table.add(aids(head, F).line(number, b.ident(k), F));
                }
              });
  table.finish();
}

}  // namespace program
