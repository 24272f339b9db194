// SASAVA: the step file of a parsed procedure step: the step tables for the step
// procedures, the work-array regions, the listing-width, card-file and listing lines, the
// program's step procedure with its cards, and "$END".
#include <string>
#include <unistd.h>

#include "interface/front/front.h"
#include "interface/front/import.h"
#include "interface/interface.h"
#include "interface/steps/diagnostics.h"
#include "interface/steps/frame.h"
#include "interface/steps/ancorr_ancomp_steps.h"
#include "interface/steps/procedures.h"
#include "opener/monitor_text.h"
#include "runtime/format.h"
#include "runtime/stop.h"

using monitor_text::fit;

namespace {

struct Program {
  const char* name;
  StepProcedure procedure;  // nullptr: the procedure of this version is still to come
  int iapres;
  const char* outputs;  // the output data sets its results are read back into (OUT1= ...)
};

// The row of a program of the table of programs: its name, and its step procedure called with
// the program's tag, so that the procedure given must be one that writes this program's cards
// (a procedure of another program does not build).
template <cards::Programs P, void (*Procedure)(RunState&, ProcedureCall&, StepFor<P>)>
consteval Program row(int iapres, const char* outputs) {
  return {P.text, [](RunState& rs, ProcedureCall& call) { Procedure(rs, call, StepFor<P>{}); },
          iapres, outputs};
}

// The thirty programs, in the order that numbers them.
const Program kPrograms[30] = {
    row<"ANCORR", P201_step>(1, "1234"), row<"ANCOMP", P201_step>(1, "1234"),
    row<"CAH2CO", P203>(3, "1"),         row<"CAHVOR", P203>(3, "1"),
    row<"NUEDYN", P205>(4, "1"),         row<"BOULOP", P206>(5, "12"),
    row<"REGQOX", P207>(0, ""),          row<"VIZURU", P208>(0, ""),
    row<"RAZUD2", P209>(0, ""),          row<"REREZ3", P209>(0, ""),
    row<"KELMA2", P211>(2, "12"),        row<"AIDAFC", P301>(0, ""),
    row<"AIDACP", P301>(0, ""),          row<"IMPCAH", P304>(0, ""),
    row<"CLACAH", P305>(4, "1"),         row<"SUPCAH", P306>(0, ""),
    row<"REPCAH", P307>(0, ""),          row<"CNCAFA", P308>(0, ""),
    row<"CNCACR", P309>(0, ""),          row<"CNCACP", P309>(0, ""),
    row<"ZOZEVA", P311>(0, ""),          row<"HISTPR", P312>(0, ""),
    row<"REPPAR", P313>(0, ""),          row<"CNPAFA", P314>(0, ""),
    row<"CNPACR", P315>(0, ""),          row<"CNPACP", P315>(0, ""),
    row<"COMPQU", P317>(0, ""),          row<"ACMULT", P224>(1, "1234"),
    {"PRINT ", PPRINT, 0, ""},           {"XXXXXX", PXXXXX, 0, ""},
};
constexpr int PRINT_ENTRY = 29;
constexpr int CLACAH_ENTRY = 15;

const char* const kKinds[5] = {"TITR", "PARA", "GRAP", "REGR", "AIDE"};

class Generator {
 public:
  Generator(RunState& rs, WorkArea& area, std::vector<std::string>& names)
      : rs_(rs), st_(rs.iface), area_(area), names_(names) {}
  void run(int nmax, int& iapres, int& idv1, int& idv2, int& idv3);

 private:
  void listing(const std::string& text) { rs_.units.write_line(st_.parsas.listing, text); }
  void trace(const std::string& text) {
    if (st_.debsas.debug & 1) listing(text);
  }
  void step_line(const std::string& text) { rs_.units.write_line(st_.ficsas.step_unit, text); }
  void open_card_file();
  int find_program(const std::string& name);
  void record_statements();
  void regions(int nmax, int& idv1, int& idv2, int& idv3);
  void width_line();
  void listing_line();
  [[noreturn]] void stop() { step_stop(rs_); }
  void refuse_step(const std::string& program);

  RunState& rs_;
  InterfaceState& st_;
  WorkArea& area_;
  std::vector<std::string>& names_;
  std::string short_name_;
};

void Generator::open_card_file() {
  PASCOM& p = st_.pascom;
  p.card_unit = 44;
  p.data_units = {10, 11, 12, 13, 15, 16, 17, 18, 19, 20, 21, 22, 23};
  short_name_ = step_digits_text(rs_) + ".5";
  const std::string name = step_prefix(rs_) + short_name_;
  rt::OpenSpec spec{name, rt::Status::Replace, rt::Action::ReadWrite, rt::Form::Formatted, 0};
  if (const int e = rs_.units.open(p.card_unit, spec)) {
    fatal_stop(rs_, " ouverture impossible du fichier " + name + " (" + rt::iostat_text(e) + ")");
  }
}

int Generator::find_program(const std::string& name) {
  for (int k = 0; k < 30; ++k) {
    if (fit(kPrograms[k].name, 6) == name) return k + 1;
  }
  if (name == "------") ECRMES(rs_, "VRAISEMBLEMENT MANQUE INSTRUCTION PROC ZEVAN", 44);
  listing("");
  listing("Rappel: liste des programmes zevansas:");
  std::vector<std::string> texts;
  for (const Program& p : kPrograms) texts.push_back(fit(p.name, 6) + " ");
  std::vector<rt::OutItem> items(texts.begin(), texts.end());
  rt::write_free(rs_.units, st_.parsas.listing, items);
  listing("");
  ECRMES(rs_, " NOTE: LE PARAMETRE MEMBER1 NE PEUT PAS CONTENIR LA VALEUR " + fit("", 2) + name,
         70);
  stop();
}

void Generator::record_statements() {
  TABPRC& t = st_.tabprc;
  t.count = 0;
  t.kinds.fill(0);
  for (int k = 1; k <= PARSAS::SLOTS; ++k) {
    const std::string four = fit(NOMPAR(rs_, k), 8).substr(0, 4);
    if (four == "    ") continue;
    if (st_.debsas.debug & 1) {
      rt::write_free(rs_.units, st_.parsas.listing, {k, " commande: ", four});
    }
    int kind = 0;
    for (int n = 0; n < 5; ++n) {
      if (four == kKinds[n]) kind = n + 1;
    }
    if (kind == 0) {
      ECRMES(rs_, " NOTE: L'INSTRUCTION COMMENCANT PAR " + four + " N'EXISTE PAS", 70);
      stop();
    }
    if (st_.debsas.debug & 1) {
      rt::write_free(rs_.units, st_.parsas.listing, {" on retrouve ", four, " en ", kind});
    }
    if (kind == KIND_TITRE) continue;
    if (t.count == TABPRC::STATEMENTS) continue;  // the parser's slots cannot reach this
    const int n = t.count++;
    t.kinds[static_cast<std::size_t>(n)] = kind;
    for (int i = 1; i <= 20; ++i) {
      t.options[n][i - 1] = OPTINS(rs_, i, k);
      t.values[n][i - 1] = PARVAL(rs_, i, k);
    }
  }
}

void Generator::regions(int nmax, int& idv1, int& idv2, int& idv3) {
  int s = 0;
  for (int l = 1; l <= 8; ++l) s += NBVLIS(rs_, l);
  int memnec = 2 * s + 2;
  if (memnec < 1000) memnec = 1000;
  idv1 = 1;
  idv2 = idv1 + memnec / 2;
  idv3 = idv2 + (memnec + 1) / 4;
  if (st_.debsas.debug & 1) {
    rt::write_free(rs_.units, st_.parsas.listing, {"memnec=", memnec});
    rt::write_free(rs_.units, st_.parsas.listing, {"idv1,idv2,idv3=", idv1, idv2, idv3});
  }
  // The names region from idv3 holds one element per listed variable; a step whose lists
  // would run past the end of the work arrays is refused.
  const int room = nmax - idv3 + 1;
  if (room < s) {
    ECRMES(rs_,
           " NOTE: LES LISTES DE L'ETAPE ONT" + int_field(s, 6) +
               " VARIABLES, LA PLACE DE TRAVAIL EN ADMET" + int_field((nmax - 1) * 2 / 5, 6),
           90);
    stop();
  }
}

void Generator::width_line() {
  int larg = 80;
  PARINT(larg, st_.tabprc.proc[PROC_LARG], 80);
  std::string line = "$L080";
  st_.ficsas.wide = false;
  if (larg == 132) {
    line = "$L132";
    st_.ficsas.wide = true;
    trace("lo132 mis");
  } else if (larg != 80) {
    auto digit = [](int v) {
      return v >= 0 && v <= 9 ? std::string(1, static_cast<char>('0' + v)) : "*";
    };
    line = "$LAR=" + digit(larg / 100) + digit((larg % 100) / 10) + digit(larg % 10);
  }
  step_line(fit(line, 8));
}

void Generator::listing_line() {
  const Value8& v = st_.tabprc.proc[PROC_PRT];
  std::string prt(v.begin(), v.end());
  trace("point 1-1");
  if (prt == std::string(8, ' ')) {
    const bool dots = fit(st_.ficsas.sysin, 8) == std::string(8, '.');
    step_line(dots ? "$F06=" + step_digits_text(rs_) + ".6" : "$F06=.");
    return;
  }
  if (prt[3] == ':' || prt[4] == ':') {
    step_line("$F06=" + prt);
    return;
  }
  bool dot = false;
  std::size_t length = 8;
  for (std::size_t k = 0; k < 8; ++k) {
    if (prt[k] == ' ' || prt[k] == '\0') {
      length = k;
      break;
    }
    if (prt[k] == '.') dot = true;
  }
  if (length == 8) trace("point 1-2");
  if (dot) {
    step_line("$F06=" + prt);
    return;
  }
  trace("point 2");
  step_line("$F06=" + prt.substr(0, length) + ".OUT");
}

// A step its procedure refused (its note is written): its files are closed, its step file
// keeps no line that runs, and the run that the other steps make ends with status 1.
void Generator::refuse_step(const std::string& program) {
  for (int unit : st_.pascom.data_units)
    if (rs_.units.opened(unit)) rs_.units.close(unit);
  if (rs_.units.opened(st_.pascom.card_unit)) rs_.units.close(st_.pascom.card_unit);
  rs_.units.rewind(st_.ficsas.step_unit);
  step_line("$* etape " + program + " refusee a la preparation");
  step_line("$END");
  rs_.program_end.run_failed = true;
  rs_.program_end.failed_steps.emplace_back(program, 0);
}

void Generator::run(int nmax, int& iapres, int& idv1, int& idv2, int& idv3) {
  TABPRC& t = st_.tabprc;
  open_card_file();
  // The outputs an earlier run of a step of this number left go: a program that fails, or
  // that has nothing for one of them, would leave them in place, to be read back as this
  // step's results.
  for (int k = 1; k <= 4; ++k) {
    const std::string old = rt::resolve_existing(import::output_file(rs_, k, 'E'));
    if (rt::file_exists(old)) ::unlink(old.c_str());
  }
  for (int i = 1; i <= 12; ++i) {
    t.proc[static_cast<std::size_t>(i - 1)] = PARVA1(rs_, i);
    if (st_.debsas.debug & 1) {
      const Value8& v = t.proc[static_cast<std::size_t>(i - 1)];
      rt::write_free(rs_.units, st_.parsas.listing,
                     {"parm(" + std::to_string(i) + ")  ", std::string(v.begin(), v.end())});
    }
  }
  const Value8& m = t.proc[PROC_MEMBER1];
  std::string program(m.begin(), m.end());
  if (fit(st_.paser.program, 8) != std::string(8, ' ')) program = fit(st_.paser.program, 8);
  program = program.substr(0, 6);
  for (char& c : program) {
    if (c == '\0') c = ' ';
  }
  if (program == std::string(6, ' ')) {
    ECRMES(rs_, " ERREUR: PAS DE MEMBER1= SUR PROC ZEVAN", 39);
    ARRMES(rs_, " ", 1, 1);
  }
  const int entry = find_program(program);
  if (st_.debsas.debug & 1) {
    rs_.units.write_line(st_.parsas.listing, " IPRG=" + int_field(entry, 3));
  }
  if (OPTPRC(rs_, 1) != 0 && NBVLIS(rs_, 4) > 0) {
    rt::write_free(rs_.units, st_.parsas.listing,
                   {"SASAVA: ERREUR  liste IDEN et option IDRANG incompatibles."});
    ARRMES(rs_, " ", 1, 1);
  }
  t.IDRANG = OPTPRC(rs_, 1);
  t.NOMISS = OPTPRC(rs_, 2);
  const bool test = OPTPRC(rs_, 3) == 1;
  if (test) {
    listing("");
    listing(" TEST: (DURIRODU-VAZUD 89)");
    listing("0PROGRAMME APPELE : " + program + " - VERIFICATION DES CARTES PARAMETRES");
    listing("");
  }
  record_statements();
  SETDSN(rs_, 1);
  regions(nmax, idv1, idv2, idv3);
  const Program& p = kPrograms[entry - 1];
  iapres = p.iapres;
  if (st_.debsas.debug & 1) {
    rs_.units.write_line(st_.parsas.listing, " sasava:iapres=" + int_field(iapres, 2));
  }
  width_line();
  step_line("$F05=" + short_name_);
  trace("point 1");
  listing_line();

  t.clear_import();
  if (entry == CLACAH_ENTRY) rs_.units.write_line(rt::CONSOLE_UNIT, "call p305");
  if (p.procedure != nullptr) {
    ProcedureCall call{st_.pascom.title, WorkView(area_, idv1), WorkView(area_, idv2),
                       WorkView(area_, idv3), NameView(names_, idv3)};
    try {
      p.procedure(rs_, call);
    } catch (const StepRefused&) {
      refuse_step(program);
      iapres = 0;
      return;
    } catch (const rt::ProgramStop&) {
      // The step's data set cannot be converted (its reader named the line): that step
      // alone is left out.
      refuse_step(program);
      iapres = 0;
      return;
    } catch (const rt::FieldOverflow& e) {
      // A value of the data set that a field of the step's input file cannot hold.
      ECRMES(rs_, rt::field_overflow_value_line(e), 90);
      ECRMES(rs_, rt::field_overflow_place_line(e), 90);
      ECRMES(rs_, rt::field_overflow_advice_line(e), 90);
      refuse_step(program);
      iapres = 0;
      return;
    }
  } else {
    // The step file is completed without the program's cards; the run ends with status 1
    // once every step is prepared, and nothing is run.
    ECRMES(rs_,
           " NOTE: PROCEDURE ZEVAN DE " + program +
               " PAS ENCORE DISPONIBLE: ETAPE PREPAREE SANS CARTES",
           90);
    ++st_.ficsas.steps_left_out;
  }
  // An output data set given that the program has no table for is said, not left to look
  // for.
  outputs_not_taken(rs_, program, p.outputs);
  if (entry == PRINT_ENTRY) {
    rs_.units.rewind(st_.ficsas.step_unit);
    step_line("$run ");
  } else if (test) {
    LISCAR(rs_, st_.pascom.card_unit);
  }
  step_line("$END");
}

}  // namespace

int OPTINS(const RunState& rs, int i, int k) {
  if (i < 1 || i > PARSAS::PARAMS || k < 1 || k > PARSAS::SLOTS) return 0;
  return rs.iface.parsas.options[i - 1][k - 1];
}

int OPTPRC(const RunState& rs, int i) { return OPTINS(rs, i, 1); }

void LISCAR(RunState& rs, int unit) {
  rs.units.rewind(unit);
  for (std::string line; rs.units.read_line(unit, line) == 0;) {
    rs.units.write_line(rs.iface.parsas.listing,
                        " " + monitor_text::at_least(line, 80).substr(0, 80));
  }
  rs.units.rewind(unit);
  if (rs.iface.debsas.debug & 1) {
    rs.units.write_line(rs.iface.parsas.listing, "on va quitter sasava 3");
  }
}

void SASAVA(RunState& rs, WorkArea& area, int nmax, int& iapres, int& idv1, int& idv2, int& idv3,
            std::vector<std::string>& names) {
  Generator(rs, area, names).run(nmax, iapres, idv1, idv2, idv3);
}
