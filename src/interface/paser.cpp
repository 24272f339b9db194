// PASER: the statements of one procedure step, from its PROC to its RUN, the next PROC,
// ENDSAS or the end of the sysin.
#include <string>

#include "interface/interface.h"
#include "interface/parser.h"
#include "opener/monitor_text.h"
#include "runtime/format.h"

using monitor_text::fit;

namespace {

// SASAPR aside, FrontEnd::close_units() names this unit by its literal 15 and passes true to
// close() for it alone: the two numbers must change together.
constexpr int TEMP_UNIT = 15;
constexpr int STEP_UNIT = 9;
const char* const kDefaultTitle = "--- execution de zevansas sans titre --------";

// One option of the PROC statement, as COMP takes it. For types A and N, number counts from 1
// while TABPRC::proc counts from 0: NI is 2 here and PROC_NI is 1. For R and W it is a data-set
// slot, so OUT and OUT1 both fill slot 5.
struct ProcOption {
  const char* key;
  char type;
  int number;
};

const ProcOption kProcOptions[] = {
    {"DATA", 'R', 1},   {"DATACAH", 'R', 2}, {"OUT", 'W', 5},  {"OUT1", 'W', 5},
    {"OUT2", 'W', 6},   {"OUT3", 'W', 7},    {"OUT4", 'W', 8}, {"MEMBER1", 'A', 1},
    {"NI", 'N', 2},     {"NI2", 'N', 3},     {"NIB", 'N', 4},  {"NIT", 'N', 5},
    {"NIA", 'N', 6},    {"NJ", 'N', 7},      {"NJ2", 'N', 8},  {"PREFIX", 'A', 9},
    {"IDRANG", 'O', 1}, {"NOMISS", 'O', 2},  {"TEST", 'O', 3},
};

}  // namespace

namespace parser {

// Unit 0 is the keyboard sysin (CON:), which is not rewound.
void unexpected_end(RunState& rs) {
  const int unit = rs.iface.ficsas.sysin_unit;
  if (unit != 0) rs.units.rewind(unit);
  fatal_stop(rs, "fin inattendue du fichier sysin (parser)");
}

void write_step_line(RunState& rs, const std::string& line) {
  rs.units.write_line(rs.iface.paser.step_unit, line);
}

}  // namespace parser

namespace {

// EndStep is a request: run() puts it to end_of_step() and goes on reading if that returns false.
enum class Turn { Next, EndStep, EndSysin };

// Reads one step for one turn of step_loop(). run() takes a keyword at a time from MOTSYS and
// hands it to the method for that statement; proc() opens the step, zevan() and proc_options()
// read the rest of the PROC line, and end_of_step() decides whether the step closes. The object
// holds only references, so what must outlast a step, such as pending_proc, lives in PaserState.
class Parser {
 public:
  Parser(RunState& rs, int& status)
      : rs_(rs), st_(rs.iface), ps_(rs.iface.paser), status_(status) {}
  void run();

 private:
  Turn proc();
  Turn zevan(bool shorthand);
  void proc_options();
  // The end-of-step test: true when the step ends.
  bool end_of_step();
  void end_of_sysin();
  [[noreturn]] void fatal_here(const std::string& text) {
    ECHERR(rs_);
    fatal_stop(rs_, text);
  }

  RunState& rs_;
  InterfaceState& st_;
  PaserState& ps_;
  int& status_;
};

// A RUN with no PROC before it is reported and forgotten, and reading goes on.
bool Parser::end_of_step() {
  if (ps_.run_seen && !ps_.proc_seen) {
    ARRMES(rs_, "COMMANDE RUN IGNOREE", 20, 0);
    ps_.run_seen = false;
    return false;
  }
  ps_.run_seen = true;
  // DATACAH without its variable list gets a default one: list 6 (VARCAH_LIST), looked up in
  // data-set slot 2, which DATACAH fills. The 16 is the length of the text and must follow it.
  if (ps_.datacah && !ps_.varcah) CREVAR(rs_, 6, 2, "_NUM _P _A _B _D", 16, 800);
  return true;
}

// An open PROC is closed as if RUN had been read, with status left alone so that step_loop() still
// processes the step. Without an open PROC, status 1 stops the loop before SASAVA.
void Parser::end_of_sysin() {
  if (ps_.proc_seen && !ps_.run_seen) {
    rs_.units.write_line(rt::CONSOLE_UNIT, "endsas sans run on fait run");
    st_.lexsas.end_of_input = true;
    end_of_step();
    return;
  }
  status_ = 1;
  const int unit = st_.ficsas.sysin_unit;
  if (unit != 0) {
    if (const int e = rs_.units.rewind(unit)) {
      rt::write_free(rs_.units, rt::CONSOLE_UNIT, {"on ne peut pas rembobiner", e});
    }
  }
  end_of_step();
}

Turn Parser::proc() {
  if (ps_.proc_seen) {
    // This PROC belongs to the next step but is already consumed. The flag survives run()'s
    // resets, and zevan() then does the opening work that proc() would have done.
    ps_.pending_proc = true;
    return Turn::EndStep;
  }
  ps_.proc_seen = true;
  // run() adds 1 before each word, so the count is 1 just for the word right after PROC, where a
  // ZV word is accepted.
  ps_.counter = 0;
  st_.parsas.slot = 1;
  st_.parsas.names[0] = fit("TITRE", 8);
  if (st_.ficsas.step == 1) st_.pascom.title = fit(kDefaultTitle, 80);
  if (ps_.proc_begun) return Turn::EndStep;
  ps_.proc_begun = ps_.after_proc = true;
  return Turn::Next;
}

Turn Parser::zevan(bool shorthand) {
  if (ps_.pending_proc) {
    ps_.proc_seen = true;
    ps_.pending_proc = false;
    st_.parsas.slot = 1;
    st_.parsas.names[0] = fit("TITRE", 8);
    st_.pascom.title = fit(kDefaultTitle, 80);
    if (ps_.proc_begun) return Turn::EndStep;
    ps_.proc_begun = ps_.after_proc = true;
  }
  // From step 2 on the check below cannot fail; in step 1 ZEVAN must follow PROC.
  if (st_.ficsas.step >= 2 && !ps_.after_proc) ps_.after_proc = true;
  if (!ps_.after_proc) fatal_here("not in proc statment");
  ps_.after_proc = false;
  PARSAS& p = st_.parsas;
  // Indexes 0, 8 and 9 are PROC_MEMBER1, PROC_PREFIX and PROC_PRT: these parameters hold text, not
  // numbers.
  p.is_text[0][0] = p.is_text[8][0] = p.is_text[9][0] = true;
  if (shorthand) {
    // The program is known from the word itself, even when ";" follows it at once.
    ps_.program = fit(ps_.shorthand.substr(2, 6), 8);
    ps_.shorthand = "--------";
    parser::member1(rs_);
  }
  if (p.delim != ';') proc_options();
  ps_.proc_done = true;
  return Turn::Next;
}

void Parser::proc_options() {
  PARSAS& p = st_.parsas;
  for (;;) {
    std::string word;
    char delim = ' ';
    MOTSYS(rs_, word, delim);
    if (st_.lexsas.end_of_input) parser::unexpected_end(rs_);
    // COMP works on the keyword just read, so the word and its delimiter are stored before the
    // table is tried.
    p.word = word;
    p.delim = delim;
    if (word == std::string(8, ' ')) return;  // ";"
    bool taken = false;
    for (const ProcOption& o : kProcOptions) {
      if (COMP(rs_, o.key, o.type, o.number, 1) == 0) continue;
      taken = true;
      if (std::string_view(o.key) == "DATACAH") ps_.datacah = true;
      // Called after COMP, once the value of MEMBER1 has been read.
      if (std::string_view(o.key) == "MEMBER1") parser::member1(rs_);
      break;
    }
    if (!taken) {
      if (word == fit("DICT", 8)) {
        st_.ficsas.dict = true;
      } else if (word == fit("NODICT", 8)) {
        st_.ficsas.dict = false;
      } else {
        fatal_here(word + " pas connu sur PROC ZEVAN.       ");
      }
    }
    // Tests the shared delimiter, not the local one, which dates from before COMP read a value.
    if (p.delim == ';') return;
  }
}

void Parser::run() {
  rt::OpenSpec temp{"", rt::Status::Scratch, rt::Action::ReadWrite, rt::Form::Formatted, 0};
  if (const int e = rs_.units.open(TEMP_UNIT, temp)) {
    fatal_stop(rs_, " fichier temporaire impossible a creer (" + rt::iostat_text(e) + ")");
  }
  ps_.step_unit = TEMP_UNIT;
  ps_.run_seen = ps_.proc_seen = ps_.datacah = ps_.varcah = false;
  ps_.after_proc = ps_.proc_begun = ps_.proc_done = false;
  st_.pascom.user_quoted = st_.pascom.work_quoted = false;
  st_.parsas.slot = 0;
  rs_.extdic.NTODIC = 0;
  // Set on the first step only, so these defaults do not overwrite what earlier steps left.
  if (st_.ficsas.step == 1) {
    st_.pascom.prefix = fit("$$$$$", 80);
    st_.pascom.prefix_length = 5;
    st_.pascom.user = fit("$$$$$", 80);
    st_.pascom.user_length = 5;
    st_.pascom.work = fit("$$$$$", 80);
    st_.pascom.work_length = 0;
  }
  // step_digits() yields three single digits up to 999; step 1000 would give 10, 0, 0.
  if (st_.ficsas.step >= 1000) {
    fatal_stop(rs_,
               " plus de 999 etapes PROC ZEVAN dans le programme: les fichiers ne "
               "seraient plus nommes");
  }
  ps_.counter = -10;
  ps_.shorthand = ps_.program = std::string(8, ' ');
  ps_.member1 = 0;

  PARSAS& p = st_.parsas;
  for (;;) {
    ++ps_.counter;
    // Tested before reading: a word delivered just as the input ended was handled in the previous
    // turn, and the end is dealt with here.
    if (st_.lexsas.end_of_input) {
      end_of_sysin();
      return;
    }
    std::string word;
    char delim = ' ';
    MOTSYS(rs_, word, delim);
    p.word = word;
    p.delim = delim;
    const bool blank = word == std::string(8, ' ');
    if (ps_.proc_seen && !ps_.run_seen && st_.lexsas.end_of_input && blank) {
      if (end_of_step()) return;
      continue;
    }
    if (st_.lexsas.end_of_input && blank) {
      end_of_sysin();
      return;
    }
    if (blank) continue;
    Turn turn = Turn::Next;
    if (word[0] == '*') {
      parser::comment(rs_);
    } else if (MOTEGA(rs_, word, "%INC", 0)) {
      parser::text_statement(rs_, "%INC");
    } else if (MOTEGA(rs_, word, "PROC", 0)) {
      turn = proc();
    } else if (MOTEGA(rs_, word, "ZEVAN", 0)) {
      turn = zevan(false);
    } else if (parser::statement(rs_, word)) {
      // one of the other statements, read whole
    } else if (MOTEGA(rs_, word, "ENDSAS", 0)) {
      end_of_sysin();
      return;
    } else if (MOTEGA(rs_, word, "RUN", 0)) {
      ps_.run_seen = true;
      if (end_of_step()) return;
    } else if (word.starts_with("ZV")) {
      ps_.shorthand = word;
      // A ZV word stands for ZEVAN plus its program, so it needs a PROC just before it, in this
      // step or left pending by the last one.
      if (!((ps_.proc_seen && ps_.counter == 1) || ps_.pending_proc)) {
        rs_.units.write_line(p.listing, "PASER: ERREUR ZVXXXX  sans proc");
        throw rt::ProcessStop{1};
      }
      turn = zevan(true);
    } else {
      fatal_here("inconnu:" + word + " suivi de " + std::string(1, delim));
    }
    if (turn == Turn::EndStep) {
      if (end_of_step()) return;
    }
  }
}

}  // namespace

void PASER(RunState& rs, int& status) { Parser(rs, status).run(); }
