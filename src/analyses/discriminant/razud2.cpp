/*
 * Runs a stepwise discriminant analysis between two groups on the variables as read. The cards
 * give the sizes and options, the memory need is checked, and ECHAN2 puts the samples on one
 * scratch file. TwoGroupAnalysis then works from that file, first the moments and then the steps.
 * Each stage returns a Next, and whatever is not Go ends the run at that point.
 */
#include "analyses/discriminant/razud2.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "analyses/discriminant/frame.h"
#include "analyses/discriminant/two_group_listing.h"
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

constexpr cards::Programs PROGRAM = "RAZUD2";
constexpr int PROGRAM_CODE = PROGRAM.code();
constexpr std::string_view BANNER = " ANALYSE DISCRIMINANTE PAS-A-PAS ENTRE DEUX GROUPES (RAZUD2)";
using cards::labels::razud2::PARAM_LABEL;
constexpr std::string_view LISTE_LABEL = "LISTE (LECTURE DU TABLEAU DES DONNEES - A,F) :";
constexpr int CARD_PARAM = cards::RAZUD2_CARDS.ordinal("PARAM"),
              CARD_GRBASE = cards::RAZUD2_CARDS.ordinal("GRBASE"),
              CARD_GRTEST = cards::RAZUD2_CARDS.ordinal("GRTEST"),
              CARD_LISTE = cards::RAZUD2_CARDS.ordinal("LISTE");

// Blocks of 12 columns (6 at printer width 80), framed with '*', values in F10.2.
constexpr discriminant::SampleListing SAMPLE_LISTING = {12, 6, '*', '*', 5, 1, 10, 2, true, 5};
// Wording handed to the shared two-group analysis, which is given variables here; RIVER2 supplies
// the same phrases for factors.
constexpr discriminant::TwoGroupWords WORDS = {
    " VARIABLE",
    " VARIABLES ENTREES :    ",
    "VARIABLE NUMERO : ",
    " IL Y A AU MOINS UNE VARIABLE D'ECART-TYPE",
    " AUCUNE VARIABLE NE PEUT ENTRER AU PAS",
    " : LES VARIABLES RESTANTES SONT COMBINAISONS LINEAIRES",
    " DES VARIABLES ENTREES - FIN DES PAS",
};

using listing::at;

// One run of the program: its parameters and samples; the analysis and its listings are
// the family's (two_group_listing.h). Variables are numbered from 0.
struct Razud2 {
  explicit Razud2(RunState& rs) : f(rs, PROGRAM_CODE) {}

  program::Frame f;
  std::optional<program::ScratchFile> scratch_file;  // TRAV 1, once opened
  discriminant::Samples s;
  int NJ = 0, NPAS = 0, IOUT = 0, IMPI = 0;
  Words NEED;  // words of the work array

  std::vector<std::string> NOMV;  // variable names
  std::vector<double> X;          // one row

  int NIB() const { return s.size[BASE]; }
  int NIT() const { return s.size[TEST]; }
  int NIA() const { return s.size[ANONYMOUS]; }

  Next run(int& MEMOIR, int& status);
  Next cards(int& status);
  Next ECHAN2();
};

Next Razud2::cards(int& status) {
  discriminant::start_program(f, BANNER);
  if (discriminant::read_title(f) != Next::Go) return Next::Error;
  cards::Keywords<PARAM_LABEL> v;
  if (program::read_keywords<PROGRAM>(f, "16I5", CARD_PARAM, v) != 0) return Next::Error;
  // The order must match the BASE, TEST and ANONYMOUS indices that NIB, NIT and NIA use.
  s.size = {v.get<"NIB">(), v.get<"NIT">(), v.get<"NIA">()};
  NJ = v.get<"NJ">();
  NPAS = v.get<"NPAS">();
  IOUT = v.get<"IOUT">();
  s.switch_ = {v.get<"LECIB">(), v.get<"LECIT">(), v.get<"LECIA">()};
  IMPI = v.get<"IMPI">();
  // Turned off by the value 2 alone; 0 or a blank option leaves it on.
  f.rs.discriminant.IMPIND = IMPI != 2;
  if (discriminant::check_sample_counts(f, s) != Next::Go) return Next::Error;
  Next next = discriminant::open_sample_units(f, s, status);
  if (next != Next::Go) return next;
  if (NJ <= 0) {
    // No variable: there is nothing to discriminate with.
    std::string l = " NOMBRE DE VARIABLES NJ NUL OU NEGATIF :";
    put_i(l, NJ, 8);
    return program::refuse(f, {"", l});
  }
  // A step count outside 1 to NJ means all the variables: with NJ = 10, both 0 and 12 become 10.
  // NPAS is therefore at least 1 afterwards, which the memory formula relies on.
  if (NPAS > NJ || NPAS <= 0) NPAS = NJ;
  if (discriminant::read_groups(f, s, CARD_GRBASE, CARD_GRTEST) != Next::Go) return Next::Error;
  // Opened last, after the parameters and group cards have been accepted. run needs the unit in
  // row_scratch before it can build scratch_file.
  return discriminant::open_scratch(f, status);
}

Next Razud2::run(int& MEMOIR, int& status) {
  Next next = cards(status);
  if (next != Next::Go) return next;
  // NEED: the end of TINVP, NJ² + 6 NJ + 3 NPAS² + 8 NPAS - 1, or the end of the group
  // standard deviations over IORD and what follows, NJ² + 7 NJ (NPAS >= 1 here).
  const Words nj2 = Words(NJ) * NJ;
  // With NJ = 10 and NPAS = 3 the first layout wins, 210 words against 170. With NJ = 20 and NPAS
  // = 1 the second does, 540 against 530. Starting the products from Words matters because NJ * NJ
  // in 32-bit int would overflow from NJ = 46341.
  NEED = max(nj2 + Words(6) * NJ + Words(3) * NPAS * NPAS + Words(7) * NPAS + Words(NPAS - 1),
             nj2 + Words(7) * NJ);
  next = program::check_memory(f, NEED, MEMOIR);
  if (next != Next::Go) return next;
  // Kept as a member so that ECHAN2 and the analysis share one handle on the rows.
  scratch_file.emplace(f.rs, f.row_scratch);
  return program::guarded(f, [&] {
    X.assign(at(NJ), 0.0);
    if (ECHAN2() != Next::Go) return Next::Error;
    discriminant::TwoGroupAnalysis analysis(f, *scratch_file, s, NOMV, NJ, 0, WORDS);
    // The steps start from the moments, so a failure here must stop the run before them.
    if (analysis.moments() != Next::Go) return Next::Error;
    analysis.steps(NPAS);
    return Next::Go;
  });
}

// ---- Samples ------------------------------------------------------------------------------

Next Razud2::ECHAN2() {
  // Read before the rows: it supplies the names in NOMV that the unit check and the listing use.
  if (discriminant::read_liste(f, LISTE_LABEL, CARD_LISTE, NJ, NOMV) != Next::Go)
    return Next::Error;
  std::vector<double> largest;
  discriminant::SampleReading how;
  // read_samples fills this local vector through the pointer, so the vector must outlive the call;
  // check_variable_units then takes it with the base sample size.
  how.largest = &largest;
  if (discriminant::read_samples(f, s, NJ, how) != Next::Go) return Next::Error;
  if (discriminant::check_variable_units(f, largest, NOMV, s.size[0]) != Next::Go)
    return Next::Error;
  // The listing goes back to the scratch file rather than to X, so it has to wait until the
  // samples are written there.
  if (IOUT != 0) discriminant::list_samples(f, *scratch_file, s, NOMV, NJ, SAMPLE_LISTING);
  return Next::Go;
}

}  // namespace

void RAZUD2(RunState& rs, int& MEMOIR, int& status) {
  program::run_struct<Razud2>(rs, MEMOIR, status);
}
