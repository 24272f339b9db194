// P203, P205 and P206: the steps of the programs that classify the rows of one table:
// CAH2CO and CAHVOR (a tree), NUEDYN (partitions around kernels) and BOULOP (classes of
// bounded radius, with their centres). The VAR variables of DATA= become one data file on
// unit 10, a factor file when IOPT is 1 and a binary table otherwise.
#include <algorithm>
#include <numeric>

#include "cards/labels_classification.h"
#include "interface/interface.h"
#include "interface/steps/converters.h"
#include "interface/steps/diagnostics.h"
#include "interface/steps/frame.h"
#include "interface/steps/procedures.h"
#include "interface/steps/step_inputs.h"
#include "opener/monitor_text.h"
#include "runtime/format.h"
#include "state/interface_messages.h"

using cards::keyword;
using namespace cards::labels;

namespace {

// PARAM option positions (numeric, then flags).
enum { O_NPLACE = 0, O_NCL, O_NMAX, O_NTIR, O_NETAL, O_NITER, O_RAYON, O_IOPT = 15 };
// These positions are zero-based (F_HISTO 3 up to F_ISORT 7) and index the options array directly.
// The one-based option numbers that last_param_flag takes are one higher.
enum { F_HISTO = 3, F_DESCRI, F_ARBRE, F_IPOND, F_ISORT };

// Both lists hold zero-based enum positions used directly as subscripts. An option missing from
// them keeps the StepPermissions default, so a PARAM option that a procedure starts to read must
// also be added to its list.
StepPermissions permissions(const std::vector<int>& numeric, const std::vector<int>& flags) {
  StepPermissions p;
  p.params = {1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0};  // MEMBER1 NI PREFIX PRT LARG
  p.statements = {1, 1, 0, 0, 0};                   // TITRE PARAM
  for (int j : numeric) p.numeric[KIND_PARAM - 1][static_cast<std::size_t>(j)] = 1;
  for (int j : flags) p.flags[KIND_PARAM - 1][static_cast<std::size_t>(j)] = 1;
  return p;
}

// What the three procedures share: the checks, the PARAM values, unit 10 and the conversion.
struct Classify {
  RunState& rs;
  // An alias of the run state's own table: the requests that the procedures store through it, such
  // as tree_request, outlive this object.
  TABPRC& t;
  // Shared by the list checks and tested for 1 after them, so that one run can report several
  // faults before it stops.
  int note = 0;
  // NI changes meaning on the way: until the conversion it is the largest number of rows to take,
  // afterwards the number written. NJ, IOPT and LECIJ are settled by take_sizes, which must
  // therefore run before request, var_names and the cards.
  int NI = 0, NJ = 0, IOPT = 1, LECIJ = 1, ITYPID = 0;

  Classify(RunState& r) : rs(r), t(r.iface.tabprc) {}

  int count(int list) const { return NBVLIS(rs, list); }

  // Frame checks of the PROC parameters, statements and options.
  void check_step(const StepPermissions& allowed) { step_checks(rs, allowed); }

  // The list notes of DATA= and the DATACAH= note, in their order.
  void check_lists() {
    // The counts below read the lists of the selected data set, so DATA= is selected first.
    // DATACAH= is selected just for its own test, and DATA= again at the end because the later
    // steps count its lists.
    SETDSN(rs, 1);
    if (count(VAR_LIST) == 0) ERRPRC(rs, Note::VAR_REQUIRED, note);
    if (count(VARTEST_LIST) > 1) ERRPRC(rs, Note::VARTEST_ONE_VARIABLE, note);
    if (count(VARPOI_LIST) > 1) ERRPRC(rs, Note::VARPOI_ONE_VARIABLE, note);
    if (count(IDEN_LIST) > 1) ERRPRC(rs, Note::IDEN_ONE_VARIABLE, note);
    if (count(VARSUP_LIST) > 0) ERRPRC(rs, Note::VARSUP_VARDEP_VQUANTI_VGROUP_INER_REFUSED, note);
    if (count(VQUALI_LIST) > 0) ERRPRC(rs, Note::VQUALI_VARCAH_VARPAR_REFUSED, note);
    if (count(VARCLAIR_LIST) > 0) ERRPRC(rs, Note::VCLAIR_REFUSED, note);
    if (count(VARJ_LIST) > 0) ERRPRC(rs, Note::VARJ_REFUSED, note);
    if (count(IDEN_LIST) == 0 && t.IDRANG == 0)
      ERRPRC(rs, Note::IDEN_REQUIRED_WITHOUT_IDRANG, note);
    SETDSN(rs, 2);
    if (LISDON(rs) != 0) ERRPRC(rs, Note::DATACAH_REFUSED, note);
    SETDSN(rs, 1);
  }

  // Visits the PARAM slots in order: the last one decides.
  template <class F>
  void each_param(F f) const {
    // The bound keeps the index inside the slot arrays even if t.count is larger than STATEMENTS.
    for (int i = 0; i < std::min(t.count, TABPRC::STATEMENTS); ++i) {
      if (t.kinds[static_cast<std::size_t>(i)] == KIND_PARAM) f(i);
    }
  }

  // Each PARAM slot sets IOPT afresh, with 1 when the option is absent: after a PARAM with IOPT=2,
  // a second PARAM without IOPT brings it back to 1.
  void take_sizes(int ni_default) {
    PARINT(NI, t.proc[PROC_NI], ni_default);
    NJ = count(VAR_LIST);
    IOPT = 1;
    each_param([&](int i) { PARINT(IOPT, t.values[i][O_IOPT], 1); });
    // Tells the program the form of the file that gets written: 1 for the factor file, 3 for the
    // binary table. It has to follow the same IOPT test as the opening of the unit and the kind in
    // request.
    LECIJ = IOPT == 1 ? 1 : 3;
  }

  // An output data set given: its step-file line; the request word.
  int output(int slot, int k) {
    // The line on the step file is written just when the data set was given, and DATA= is selected
    // again before returning. The result serves twice, as a keyword on the cards and as the
    // request kept in the run state.
    SETDSN(rs, slot);
    const int given = LISDON(rs);
    if (given != 0) step_output_line(rs, k);
    SETDSN(rs, 1);
    return given;
  }

  // The VAR names into the name array (note 28 and the stop for a character variable).
  void var_names(NameView& names) {
    // The room is tested before RECNOM fills the view with NJ names, since the view has a fixed
    // capacity.
    if (NJ > names.room4()) {
      ECRMES(rs, " NOTE: TROP DE VARIABLES POUR LA PLACE DE TRAVAIL DE L'ETAPE", 90);
      step_stop(rs);
    }
    if (RECNOM(rs, VAR_LIST, NJ, 1, names, 1) != 0) {
      ERRPRC(rs, Note::VAR_NOT_NUMERIC, note);
      step_stop(rs);
    }
  }

  // Has to run before request, which copies ITYPID. Without an IDEN list the type stays 0.
  void identifier_type() {
    ITYPID = 0;
    if (count(IDEN_LIST) > 0) {
      std::string name;
      int length = 0;
      NAMES(rs, IDEN_LIST, 1, name, ITYPID, length);
    }
  }

  // FICDAT on the VAR list with the sample, weight and identifier lists of the step.
  FicdatRequest request(int unit) const {
    // Fills what the procedures have in common. The caller still sets the number of samples and
    // the limits, and unit2 when there is a second file.
    FicdatRequest r;
    r.NOTOT = NJ;
    r.N1 = NJ;
    r.L1 = VAR_LIST;
    r.n_sample = count(VARTEST_LIST);
    r.n_weight = count(VARPOI_LIST);
    r.n_ident = count(IDEN_LIST);
    r.L_sample = VARTEST_LIST;
    r.L_weight = VARPOI_LIST;
    r.L_ident = IDEN_LIST;
    r.NOMISS = t.NOMISS;
    r.unit1 = unit;
    r.ITYPID = ITYPID;
    r.kind = IOPT == 1 ? 1 : 0;
    r.IDRANG = t.IDRANG;
    return r;
  }

  void convert(FicdatRequest& r) {
    FICDAT(rs, r);
    if (r.error != 0) step_stop(rs);
  }

  // One sample of at most NI elements on unit 10; NI becomes the count written.
  void convert_elements(bool blank) {
    identifier_type();
    // True as the third argument means a factor file here, whereas the three-argument
    // open_step_input of tree_steps.h takes true for a binary table.
    FicdatRequest r = request(open_step_input(rs, 1, IOPT == 1, blank));
    r.samples = 1;
    r.limits = {NI, 0, 0};
    r.limit = NI;
    convert(r);
    // The cards must announce the rows really present: with the limit left at 1000000 and 150 rows
    // written, NI becomes 150.
    NI = r.counts[0];
  }

  void begin_cards(const std::string& title) {
    rs.units.rewind(rs.iface.pascom.card_unit);
    card_text(rs, monitor_text::at_least(title, 80).substr(0, 80));
  }
  // Leaves the card unit at its first card, ready to be read from the title on.
  void end_cards() { rs.units.rewind(rs.iface.pascom.card_unit); }

  // A procedure's own note: one 90-character line, then the stop.
  [[noreturn]] void refuse(const std::string& text) {
    ECRMES(rs, text, 90);
    step_stop(rs);
  }
};

}  // namespace

// CAH2CO and CAHVOR.
template <cards::Programs P>
void P203(RunState& rs, ProcedureCall& call, StepFor<P> step) {
  constexpr bool cah2co = P == cards::Programs("CAH2CO");
  static_assert(cah2co || P == cards::Programs("CAHVOR"));
  Classify c(rs);
  // NPLACE is permitted for CAH2CO alone, the one of the two programs whose PARAM card carries it.
  std::vector<int> numeric{O_IOPT};
  if (cah2co) numeric.push_back(O_NPLACE);
  c.check_step(permissions(numeric, {F_HISTO, F_DESCRI, F_ARBRE}));
  // An empty VAR list gets note 1 here too: the program cannot classify rows without values.
  c.check_lists();
  c.take_sizes(1000000);
  int NPLACE = 0, HISTO = 0, DESCRI = 0, ARBRE = 0;
  // Every value is assigned for each PARAM, so a flag set by an earlier statement is cleared by a
  // later one that omits it.
  c.each_param([&](int i) {
    PARINT(NPLACE, c.t.values[i][O_NPLACE], 0);
    HISTO = c.t.options[i][F_HISTO] != 0 ? 1 : 0;
    DESCRI = c.t.options[i][F_DESCRI] != 0 ? 1 : 0;
    ARBRE = c.t.options[i][F_ARBRE] != 0 ? 1 : 0;
  });
  // IOPT is known only after take_sizes, so this test cannot sit in check_lists. It still uses the
  // shared note, and the stop below covers both.
  if (c.count(VARPOI_LIST) > 0 && c.IOPT != 1) ERRPRC(rs, Note::VARPOI_REFUSED, c.note);
  if (c.note == 1) step_stop(rs);

  const int STCAH = c.output(5, 1);
  c.var_names(call.n3);
  c.convert_elements(false);
  // The default depends on the converted row count and so must follow convert_elements: 150 rows
  // give 300, where the limit of 1000000 would have given 2000000.
  if (NPLACE == 0) NPLACE = 2 * c.NI;
  c.t.tree_request = STCAH;

  c.begin_cards(call.title);
  if constexpr (cah2co) {
    card_keywords<cah2co::PARAM_LABEL>(step, rs, keyword<"NI">(c.NI), keyword<"NJ">(c.NJ),
                                       keyword<"NFSTOC">(c.NJ), keyword<"IOPT">(c.IOPT),
                                       keyword<"NPLACE">(NPLACE), keyword<"LECIJ">(c.LECIJ),
                                       keyword<"STCAH">(STCAH));
  } else {
    card_keywords<cahvor::PARAM_LABEL>(step, rs, keyword<"NI">(c.NI), keyword<"NJ">(c.NJ),
                                       keyword<"NFSTOC">(c.NJ), keyword<"IOPT">(c.IOPT),
                                       keyword<"LECIJ">(c.LECIJ), keyword<"STCAH">(STCAH));
  }
  card_keywords<cah::CAH_OPTIONS_LABEL>(step, rs, keyword<"HISTO">(HISTO),
                                        keyword<"DESCRI">(DESCRI), keyword<"ARBRE">(ARBRE));
  card_names(rs, call.n3, c.NJ);
  // The extra card goes with a binary table; a factor file has none.
  if (c.IOPT != 1) card_text(rs, "*");
  c.end_cards();
}

// The template body is in this source file, so other files can link to P203 just for the programs
// instantiated here.
template void P203(RunState&, ProcedureCall&, StepFor<"CAH2CO">);
template void P203(RunState&, ProcedureCall&, StepFor<"CAHVOR">);

// NUEDYN.
void P205(RunState& rs, ProcedureCall& call, StepFor<"NUEDYN"> step) {
  Classify c(rs);
  c.check_step(permissions({O_NCL, O_NMAX, O_NTIR, O_NETAL, O_NITER, O_IOPT}, {F_IPOND, F_ISORT}));
  c.check_lists();
  if (c.note == 1) step_stop(rs);
  c.take_sizes(100000);
  int NCL = 0, NFORT = 0, NTIR = 0, NETAL = 0, NITER = 3, IPOND = 0, ISORT = 0;
  c.each_param([&](int i) {
    PARINT(NCL, c.t.values[i][O_NCL], 0);
    PARINT(NFORT, c.t.values[i][O_NMAX], 0);
    PARINT(NTIR, c.t.values[i][O_NTIR], 0);
    PARINT(NETAL, c.t.values[i][O_NETAL], 0);
    PARINT(NITER, c.t.values[i][O_NITER], 3);
    IPOND = c.t.options[i][F_IPOND] != 0 ? 1 : 0;
    ISORT = c.t.options[i][F_ISORT] != 0 ? 1 : 0;
  });
  // The list notes have already been tested above, so this one goes out with a level of its own,
  // 2, instead of through c.note.
  if (c.count(VARPOI_LIST) > 0 && c.IOPT != 1) {
    int level = 2;
    ERRPRC(rs, Note::VARPOI_REFUSED, level);
  }
  // Zero is also the default, so an explicit NCL=0 is refused like an absent one. The same holds
  // for NMAX, which is written on the card as NFORT.
  if (NCL == 0) c.refuse(" NOTE: LE PARAMETRE NCL N'EST PAS DEFINI");
  if (NFORT == 0) c.refuse(" NOTE: LE PARAMETRE NMAX N'EST PAS DEFINI");
  // Stays -1 when NTIR is positive. A positive value marks a second file of kernel elements and is
  // what causes unit2 to be opened below.
  int LECNO = -1;
  const int IOUT = 0;
  const int STAF = c.output(5, 1);
  if (NTIR > 0 && NETAL == 0) {
    c.refuse(" NOTE: LE PARAMETRE NETAL N'EST PAS DEFINI ALORS QUE NTIR EST EGAL A" +
             int_field(NTIR, 5));
  }
  std::vector<int> sizes;
  int NETALSUM = 0;
  // Without random draws (NTIR 0) the kernels come from the second sample, told apart by VARTEST.
  // Their sizes are either NETAL for each class or one PARMCARD integer per class: NCL=3 with
  // NETAL=5 gives 5, 5, 5 and a NETALSUM of 15.
  if (NTIR == 0) {
    if (NCL > 600) {
      c.refuse(" NOTE: LE PARAMETRE NCL EST SUPERIEUR A 600  (NCL=" + int_field(NCL, 5) + " )");
    }
    if (c.count(VARTEST_LIST) == 0) {
      int level = 2;
      ERRPRC(rs, Note::VARTEST_REQUIRED, level);
    }
    if (NETAL > 0) {
      // The max keeps a negative NCL from turning into a huge unsigned size.
      sizes.assign(static_cast<std::size_t>(std::max(NCL, 0)), NETAL);
    } else if (!parmcard_integers(rs, NCL, sizes)) {
      // A short file and a value that is not an integer are the same fault.
      c.refuse(" NOTE: ERREUR DANS LES PARMCARDS");
    }
    LECNO = c.IOPT == 1 ? 1 : 3;
    NETALSUM = std::accumulate(sizes.begin(), sizes.end(), 0);
    // The sizes now travel on their own integer cards, so the NETAL keyword is written as 0.
    NETAL = 0;
  }
  c.identifier_type();
  const int unit = open_step_input(rs, 1, c.IOPT == 1, true);
  FicdatRequest r = c.request(unit);
  if (LECNO > 0) r.unit2 = open_step_input(rs, 2, LECNO == 1, true);
  r.samples = NTIR == 0 ? 2 : 1;
  // The first limit bounds the rows to classify and the second the kernel elements: NI=100 and
  // NETALSUM=15 give 115 in total. With NTIR positive NETALSUM is 0 and there is one sample.
  r.limits = {c.NI, NETALSUM, 0};
  r.limit = c.NI + NETALSUM;
  c.convert(r);
  c.NI = r.counts[0];
  // The size cards add up to NETALSUM, so a different number of kernel elements written would not
  // match them.
  if (NTIR == 0 && r.counts[1] != NETALSUM) {
    c.refuse(" NOTE: VOUS ANNONCEZ" + int_field(NETALSUM, 5) +
             " ELEMENTS ETALONS; ON EN LIT SEULEMENT" + int_field(r.counts[1], 5));
  }
  c.t.partition_request = STAF;
  c.t.NP = NTIR + 1;

  c.begin_cards(call.title);
  card_keywords<nuedyn::PARAM_LABEL>(step, rs, keyword<"NI">(c.NI), keyword<"NJ">(c.NJ),
                                     keyword<"NFSTOC">(c.NJ), keyword<"IOPT">(c.IOPT),
                                     keyword<"NCL">(NCL), keyword<"NFORT">(NFORT),
                                     keyword<"IPOND">(IPOND), keyword<"LECIJ">(c.LECIJ),
                                     keyword<"LECNO">(LECNO), keyword<"STAF">(STAF));
  card_keywords<nuedyn::OPTIONS_LABEL>(step, rs, keyword<"NTIR">(NTIR), keyword<"NETAL">(NETAL),
                                       keyword<"NITER">(NITER), keyword<"IOUT">(IOUT),
                                       keyword<"ISORT">(ISORT));
  if (NTIR == 0) card_integers(rs, sizes);
  if (c.IOPT != 1) card_text(rs, "*");
  // One such card for each binary table: the second stands for the kernel file, which exists when
  // NTIR is 0 and has the same form as the first.
  if (c.IOPT != 1 && NTIR == 0) card_text(rs, "*");
  c.end_cards();
}

// BOULOP.
void P206(RunState& rs, ProcedureCall& call, StepFor<"BOULOP"> step) {
  Classify c(rs);
  c.check_step(permissions({O_NMAX, O_NITER, O_RAYON, O_IOPT}, {}));
  c.check_lists();
  if (c.note == 1) step_stop(rs);
  c.take_sizes(100000);
  int NMAX = 0, NITER = 3;
  float RAYON = 0.0F;
  c.each_param([&](int i) {
    PARINT(NMAX, c.t.values[i][O_NMAX], 0);
    PARINT(NITER, c.t.values[i][O_NITER], 3);
    const Value8& v = c.t.values[i][O_RAYON];
    // An absent RAYON is stored as exactly 0.0F, which makes the equality test below reliable. As
    // with the integers, the last PARAM decides.
    RAYON = value_given(v) ? static_cast<float>(value_real(v)) : 0.0F;
  });
  if (c.count(VARPOI_LIST) > 0 && c.IOPT != 1) {
    int level = 2;
    ERRPRC(rs, Note::VARPOI_REFUSED, level);
  }
  if (NMAX == 0) {
    c.refuse(" NOTE: LE PARAMETRE NMAX EST OBLIGATOIRE ET DOIT ETRE DIFFERENT DE ZERO");
  }
  if (RAYON == 0.0F) {
    c.refuse(" NOTE: LE PARAMETRE RAYON EST OBLIGATOIRE ET DOIT  ETRE DIFFERENT DE ZERO");
  }
  const int STAF = c.output(5, 1);
  const int STCO = c.output(6, 2);
  c.var_names(call.n3);
  c.convert_elements(true);
  // Kept for after the program: one partition, and centres described by NJ variables, with IOPT
  // stored as centre_weights.
  c.t.partition_request = STAF;
  c.t.NP = 1;
  c.t.centre_request = STCO;
  c.t.NV = c.NJ;
  c.t.centre_weights = c.IOPT;

  c.begin_cards(call.title);
  card_keywords<boulop::PARAM_LABEL>(
      step, rs, keyword<"NI">(c.NI), keyword<"NJ">(c.NJ), keyword<"NFSTOC">(c.NJ),
      keyword<"IOPT">(c.IOPT), keyword<"NITER">(NITER), keyword<"NMAX">(NMAX),
      keyword<"LECIJ">(c.LECIJ), keyword<"STAF">(STAF), keyword<"STCO">(STCO));
  // The radius is not a keyword: it goes on a card of its own made of fixed fields joined end to
  // end, placed between the PARAM card and the names.
  std::string classe;
  for (double x :
       cards::written_values<boulop::CLASSE_LABEL>(keyword<"RAYON">(static_cast<double>(RAYON))))
    classe += card_fixed_field(rs, x, 10, 5);
  card_text(rs, classe);
  card_names(rs, call.n3, c.NJ);
  if (c.IOPT != 1) card_text(rs, "*");
  c.end_cards();
}
