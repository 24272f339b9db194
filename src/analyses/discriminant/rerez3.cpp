/*
 * Runs a stepwise discriminant analysis between up to 20 groups. The parameters are read and
 * bounded, the work space is computed and checked, and ECHAN3 then reads the group cards and puts
 * the samples on the scratch file. SeveralGroupEngine takes over from there, with MOYECT before
 * PASDIS. Two word counts are carried: NEED decides whether the run may go on, and USED is what
 * the end of the program reports.
 */
#include "analyses/discriminant/rerez3.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "analyses/discriminant/frame.h"
#include "analyses/discriminant/several_group.h"
#include "cards/program_cards.h"
#include "cards/labels_discriminant.h"
#include "listing/listing_util.h"
#include "numeric/need.h"
#include "state/program.h"
#include "state/run_state.h"

using namespace numeric;

namespace {

using discriminant::ANONYMOUS;
using discriminant::BASE;
using discriminant::Next;
using discriminant::TEST;
using program::put_i;

constexpr cards::Programs PROGRAM = "REREZ3";
constexpr int PROGRAM_CODE = PROGRAM.code();
constexpr std::string_view BANNER =
    " ANALYSE DISCRIMINANTE PAS-A-PAS ENTRE PLUSIEURS GROUPES (REREZ3)";
using cards::labels::rerez3::PARAM_LABEL;
constexpr std::string_view GRBASE_LABEL = "GRBASE (EFFECTIFS DES NG GROUPES DE BASE) :";
constexpr std::string_view GRTEST_LABEL = "GRTEST (EFFECTIFS DES NG GROUPES-TEST) :";
constexpr std::string_view LISTE_LABEL = "LISTE (LECTURE DU TABLEAU DES DONNEES - A,F) :";
constexpr std::string_view SIZES_MESSAGE = " ERREUR DANS LES EFFECTIFS DES GROUPES : STOP";
constexpr int CARD_PARAM = cards::REREZ3_CARDS.ordinal("PARAM"),
              CARD_GROUPES = cards::REREZ3_CARDS.ordinal("GROUPES"),
              CARD_GRBASE = cards::REREZ3_CARDS.ordinal("GRBASE"),
              CARD_GRTEST = cards::REREZ3_CARDS.ordinal("GRTEST"),
              CARD_LISTE = cards::REREZ3_CARDS.ordinal("LISTE");
// The refusal text in run spells out 20, so the two must change together.
constexpr int MAX_GROUPS = 20;
// Bands of 12 variables (6 at printer width 80), framed with '*', values in F10.2.
constexpr discriminant::GroupSampleListing SAMPLE_LISTING = {12, 6, '*', '*', 5, 1, 10, 2, 0};

using listing::at;

// One run of the program. Groups and variables are numbered from 0.
struct Rerez3 {
  explicit Rerez3(RunState& rs) : f(rs, PROGRAM_CODE) {}

  program::Frame f;
  discriminant::Samples s;
  int NJ = 0, NG = 0, NPAS = 0, IOUT = 0, IMPI = 0;
  Words NEED, USED;  // the need checked, and the words FINNOR reports
  std::vector<std::string> NOMG, NOMJ;
  std::optional<program::ScratchFile> scratch;

  int NIB() const { return s.size[BASE]; }
  int NIT() const { return s.size[TEST]; }
  int NIA() const { return s.size[ANONYMOUS]; }

  Next run(int& MEMOIR, int& status);
  Next ECHAN3();
};

Next Rerez3::run(int& MEMOIR, int& status) {
  discriminant::start_program(f, BANNER);
  if (discriminant::read_title(f) != Next::Go) return Next::Error;
  cards::Keywords<PARAM_LABEL> v;
  if (program::read_keywords<PROGRAM>(f, "16I5", CARD_PARAM, v) != 0) return Next::Error;
  s.size = {v.get<"NIB">(), v.get<"NIT">(), v.get<"NIA">()};
  NJ = v.get<"NJ">();
  NG = v.get<"NG">();
  NPAS = v.get<"NPAS">();
  IOUT = v.get<"IOUT">();
  s.switch_ = {v.get<"LECIB">(), v.get<"LECIT">(), v.get<"LECIA">()};
  IMPI = v.get<"IMPI">();
  f.rs.discriminant.IMPIND = IMPI != 2;
  // Tests for a negative count alone; a base sample of 0 goes on to check_sample_counts.
  if (NIB() < 0) return program::refuse_value(f, " NOMBRE D'ELEMENTS DE BASE NEGATIF :", NIB());
  if (discriminant::check_sample_counts(f, s) != Next::Go) return Next::Error;
  Next next = discriminant::open_sample_units(f, s, status, {.empty_unread = true, .strict = true});
  if (next != Next::Go) return next;
  // With NJ at 0 or below this leaves NPAS there too; the NJ test further down refuses such a run
  // before the sizes are computed.
  if (NPAS <= 0 || NPAS > NJ) NPAS = NJ;
  if (NG > MAX_GROUPS) {
    f.line("");
    std::string l = " LE NOMBRE DE GROUPES (NG =";
    put_i(l, NG, 3);
    f.line(l + ") EST SUPERIEUR A 20");
    f.line(" ARRET DU PROGRAMME");
    return Next::Error;
  }
  // Both counts must be at least 1 before the formulas below, which use them as factors.
  if (NG < 1) return program::refuse_value(f, " NOMBRE DE GROUPES NG NUL OU NEGATIF :", NG);
  if (NJ < 1) return program::refuse_value(f, " NOMBRE DE VARIABLES NJ NUL OU NEGATIF :", NJ);
  // Tables up to COVB, then the larger of the group deviations and the engine's tables.
  const Words W9 = Words(3) * NG + 1 + Words(2) * NJ + (Words(NG) + 1) * NJ + Words(2) * NJ * NJ;
  // (NPAS >= 1 here, so that the last term is a count.)
  const Words E = Words(2) * NIB() + (Words(2) * NG + 3) * NG + NJ + (Words(8) * NPAS + 6) * NPAS +
                  Words(NPAS - 1);
  // The group deviations and the engine's tables share the same place, hence the maximum. With NG
  // = 3, NJ = 100, NIB = 10 and NPAS = 1, W9 is 20610 and E is 161, but the deviations take 300:
  // NEED is 20910 and USED 20771.
  NEED = W9 + max(E, Words(NG) * NJ);
  USED = W9 + E;
  // The check comes before open_scratch, so a run short of memory leaves without opening that
  // file. In that case MEMOIR, the limit on the way in, carries the need back to the caller.
  switch (program::check_memory(f, NEED, MEMOIR)) {
    case Next::Go:
      break;
    case Next::Memory:
      // Short of memory, the program asks for a re-run without a word on the listing.
      MEMOIR = NEED.words();
      return Next::Return;
    default:
      return Next::Error;
  }
  next = discriminant::open_scratch(f, status);
  if (next != Next::Go) return next;
  scratch.emplace(f.rs, f.row_scratch);
  return program::guarded(f, [&] {
    // ECHAN3 must come first: it fills the names and the group sizes that are put into the
    // engine's input below.
    if (ECHAN3() != Next::Go) return Next::Error;
    discriminant::SeveralGroupInput in;
    in.NG = NG;
    in.NV = NJ;
    in.NPAS = NPAS;
    in.NIB = NIB();
    in.NIT = NIT();
    in.NIA = NIA();
    in.NB = s.base_groups;
    in.NT = s.test_groups;
    in.NOMG = NOMG;
    in.NOMV = NOMJ;
    discriminant::SeveralGroupEngine engine(f, *scratch, {.factors = false}, in);
    // MOYECT prepares what PASDIS steps through, so its failure ends the run.
    if (engine.MOYECT() != Next::Go) return Next::Error;
    engine.PASDIS();
    return Next::Go;
  });
}

// ECHAN3: the cards of the groups and of the rows, the three samples onto the scratch
// file, and their listing.
Next Rerez3::ECHAN3() {
  if (discriminant::read_group_names(f, CARD_GROUPES, NG, NOMG) != Next::Go) return Next::Error;
  // Sized to NG before the card is read, so there is one place per group.
  s.base_groups.assign(at(NG), 0);
  if (program::read_list_card(f, "16I5", GRBASE_LABEL, CARD_GRBASE, NG, s.base_groups) != 0)
    return Next::Error;
  // Done even without a test sample: the engine then gets NG zeros rather than an empty list.
  s.test_groups.assign(at(NG), 0);
  if (discriminant::check_group_sizes(f, s.base_groups, NIB(), SIZES_MESSAGE, false) != Next::Go)
    return Next::Error;
  // The GRTEST card is read just when there are test elements; with NIT = 0 the next card taken is
  // LISTE.
  if (NIT() != 0) {
    if (program::read_list_card(f, "16I5", GRTEST_LABEL, CARD_GRTEST, NG, s.test_groups) != 0)
      return Next::Error;
    if (discriminant::check_group_sizes(f, s.test_groups, NIT(), SIZES_MESSAGE, false, true) !=
        Next::Go)
      return Next::Error;
  }
  if (discriminant::read_liste(f, LISTE_LABEL, CARD_LISTE, NJ, NOMJ) != Next::Go)
    return Next::Error;
  discriminant::SampleReading how;
  how.test_word = "ELEMENTS TESTS";
  std::vector<double> largest;
  // A pointer to a local, filled while the rows are read and used by the unit check straight
  // after.
  how.largest = &largest;
  if (discriminant::read_samples(f, s, NJ, how) != Next::Go) return Next::Error;
  if (discriminant::check_variable_units(f, largest, NOMJ, s.size[0]) != Next::Go)
    return Next::Error;
  // Comes after the unit check, so refused data are not listed.
  if (IOUT != 0) discriminant::list_group_samples(f, *scratch, s, NOMJ, NOMG, NJ, SAMPLE_LISTING);
  return Next::Go;
}

}  // namespace

void REREZ3(RunState& rs, int& MEMOIR, int& status) {
  Rerez3 p(rs);
  // Called directly, since the figure to report is USED and not the NEED that was checked. If run
  // stops before the sizes are known, USED still has its initial value.
  const Next how = p.run(MEMOIR, status);
  program::end_program(p.f, how, p.USED, MEMOIR);
}
