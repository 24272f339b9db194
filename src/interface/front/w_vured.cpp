// W_VURED: the interface's front end: its options, the sysin, one loop turn per procedure
// step, and the driver file at the end.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "interface/front/front.h"
#include "interface/interface.h"
#include "monitor/main_routine.h"
#include "opener/monitor_text.h"
#include "runtime/format.h"

using monitor_text::fit;
using monitor_text::trim_right;

namespace {

constexpr int NMAX = 4000;       // elements of each work array
constexpr int LOG_UNIT = 46;     // the interface listing under -L
constexpr int DRIVER_UNIT = 63;  // the driver file while it is copied
constexpr std::size_t ARG_MAX = 80;

const char* const kHelp[] = {
    "-+: signifie qe la suite est pour zvzvsas",
    "-++: dito mais appel de zevan chaine a vured",
    "-I: preparer .sas a executer depuis sas windows",
    "-C: (si -i) generer etape data copie .log et .lst",
    "-D: detruire les fichier en fin",
    "-F: generer appel de zevan via vorlinda",
    "-L: diriger sortie vers .log",
    "-N: supprimer la liste du programme",
    "-O: lancer en icone",
    "-P: dogm ???",
    "-Q: demande quitter windows en fin zevan",
    "-R: repondre a frapper return",
    "-S: dofsl ????????",
    "-T: pr test",
    "-W: generer lancement de windows (si -x)",
    "    appel de executable w_zevan (si -i)",
    "-9: appel de executable 9_zvszvn (si -i)",
    "    (alternative a -A)",
    "-X: preparer des .zvx (externe pour sas 6.04)",
    "-A: utilisation vured+zevan integres sans sas]",
};

class FrontEnd {
 public:
  FrontEnd(RunState& rs, bool chained) : rs_(rs), st_(rs.iface) {
    rs_.iface = InterfaceState();
    st_.ficsas.chained = chained;
    // Chained, the monitor's -R holds here too.
    st_.parsas.no_prompt = chained && rs_.etamon.DIASUP;
  }

  // Returns false after the help.
  bool arguments(const std::vector<std::string>& args, int position);
  bool checks();
  void hold_folder();
  void open_sysin();
  void step_loop();
  // The driver file completed and copied, every unit closed; true when chained.
  bool end_of_run();
  void close_units();

 private:
  void listing(std::string_view text) { rs_.units.write_line(st_.parsas.listing, text); }
  void console(std::string_view text) { rs_.units.write_line(rt::CONSOLE_UNIT, text); }
  void trace(std::string_view text) {
    if (st_.debsas.debug & 1) listing(text);
  }
  [[noreturn]] void fatal(const std::string& text) { fatal_stop(rs_, text); }
  // One argument: an option or the sysin name. False for the help.
  bool argument(const std::string& text);

  RunState& rs_;
  InterfaceState& st_;
  bool named_ = false;  // a sysin name was given
  WorkArea area_{NMAX};
  std::vector<std::string> names_ = std::vector<std::string>(NMAX, std::string(8, ' '));
};

bool FrontEnd::argument(const std::string& text) {
  FICSAS& f = st_.ficsas;
  if (text.empty() || (text[0] != '-' && text[0] != '/')) {
    if (named_) fatal("zvnasas ne doit specifier q'un fichier");
    named_ = true;
    f.sysin = fit(text, 80);
    return true;
  }
  char c = text.size() >= 2 ? text[1] : ' ';
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  switch (c) {
    case 'I':
      f.opt_I = true;
      break;
    case '?':
      if (text.size() != 2) fatal("option inconnue ou invalide sur zevansas:" + text);
      for (const char* line : kHelp) listing(line);
      return false;
    case '+':
      break;
    case 'C':
      f.opt_C = true;
      break;
    case 'D':
      break;
    case 'F':
      f.opt_F = true;
      break;
    case 'L':
      f.opt_L = true;
      break;
    case 'M':
      break;
    case 'N':
      st_.lexsas.echo = false;
      break;
    case 'O':
      f.opt_O = true;
      break;
    case 'P':
      f.opt_P = true;
      break;
    case 'Q':
      f.opt_Q = true;
      break;
    case 'R':
      st_.parsas.no_prompt = true;
      break;
    case 'S':
      f.opt_S = true;
      break;
    case 'T':
      st_.debsas.debug |= 1;
      break;
    case 'W':
      f.opt_W = true;
      break;
    case '9':
      f.opt_9 = true;
      break;
    case 'A':
      f.integrated = true;
      break;
    case 'X':
      f.chained = false, f.integrated = false;
      break;
    default:
      fatal("option inconnue ou invalide sur zevansas:" + text);
  }
  return true;
}

bool FrontEnd::arguments(const std::vector<std::string>& args, int position) {
  const int last = static_cast<int>(args.size());  // argument I is args[I - 1]
  for (int i = position + 1; i <= last; ++i) {
    const std::string& arg = args[static_cast<std::size_t>(i - 1)];
    if (arg.size() > ARG_MAX) {
      // An argument is read into 80 characters: a longer one would be cut.
      rt::write_free(rs_.units, st_.parsas.listing,
                     {"erreur en lisant l'argument numero ", i, "(plus de 80 caracteres)"});
      close_units();
      throw rt::ProcessStop{1};
    }
    if (!argument(arg)) return false;
  }
  return true;
}

bool FrontEnd::checks() {
  const FICSAS& f = st_.ficsas;
  for (;;) {
    if (f.opt_W && f.opt_9) fatal(" -9 et -w sont incompatibles.");
    if (f.integrated && !f.opt_9) fatal(" -a  exige  -9.");
    if (named_) return true;
    listing("dudidave doit etre suivi du nom du fichier");
    // Nobody is there to answer under -R: the run cannot go on.
    if (st_.parsas.no_prompt || rs_.etamon.DIASUP) {
      fatal("Option demande -r, dialogue supprime, abandon");
    }
    console("frappez le nom du fichier des  parametres, -option ou ^C pour abandonner");
    std::string answer;
    if (rs_.units.read_line(rt::KEYBOARD_UNIT, answer) != 0) {
      fatal("fin du clavier, pas de nom de fichier: abandon");
    }
    const int length = std::max(1, monitor_text::last_non_blank(answer));
    if (static_cast<std::size_t>(length) > ARG_MAX) {
      fatal("nom de fichier de plus de 80 caracteres refuse");
    }
    if (!argument(monitor_text::at_least(answer, 1).substr(0, static_cast<std::size_t>(length)))) {
      return false;
    }
  }
}

// The step files and the driver have fixed names in the current folder: a second run of
// the front end there waits until the first one has ended (the lock goes with the process,
// however it ends), so that no run reads another's steps or results.
void FrontEnd::hold_folder() {
  static int lock = -1;  // held until the process ends
  if (lock >= 0) return;
  const char* const name = "$$$$$$.LCK";
  lock = ::open(name, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (lock < 0) {
    fatal(std::string("ouverture impossible du fichier ") + name + " (" + std::strerror(errno) +
          ")");
  }
  if (::flock(lock, LOCK_EX | LOCK_NB) == 0) return;
  int e = errno;
  if (e == EWOULDBLOCK) {
    console("une autre execution de l'interface travaille dans ce dossier: on attend sa fin");
    rs_.units.flush(rt::CONSOLE_UNIT);
    int got = 0;
    do {
      got = ::flock(lock, LOCK_EX);
    } while (got != 0 && errno == EINTR);
    if (got == 0) return;
    e = errno;
  }
  fatal(std::string("verrou impossible sur le fichier ") + name + " (" + std::strerror(e) + ")");
}

void FrontEnd::open_sysin() {
  FICSAS& f = st_.ficsas;
  // The name from its first non-blank character to the next blank; its stem ends at the
  // last "." that follows the last directory separator.
  std::size_t from = f.sysin.find_first_not_of(' ');
  std::string name;
  f.stem = 0;
  if (from != std::string::npos) {
    for (std::size_t k = from; k < f.sysin.size() && f.sysin[k] != ' '; ++k) {
      const char c = f.sysin[k];
      if (c == '\\' || c == '/') f.stem = 0;
      if (c == '.') f.stem = static_cast<int>(name.size());
      name += c;
    }
  }
  f.sysin = fit(name, 80);
  if (monitor_text::raised(fit(name, 4)) == "CON:") {
    // The statements come from the keyboard.
    f.depth = 1;
    f.console_sysin = true;
    f.sysin_unit = 0;
  } else {
    if (!rt::file_exists(name)) fatal("fichier pas trouve: " + name);
    OPENFI(rs_, f.sysin, 'O');
  }
  if (f.stem == 0) f.stem = static_cast<int>(name.size());
  if (f.opt_L) {
    const std::string opened(trim_right(f.sysin));
    const std::string log = opened.substr(0, std::min<std::size_t>(f.stem, opened.size())) + ".log";
    std::error_code ec;
    if (!f.console_sysin && std::filesystem::equivalent(log, rt::resolve_existing(opened), ec)) {
      // The log would empty the program it lists.
      fatal("le fichier .log ecraserait le fichier sysin: " + opened);
    }
    rt::OpenSpec spec{log, rt::Status::Replace, rt::Action::Write, rt::Form::Formatted, 0};
    spec.listing = true;
    if (const int st = rs_.units.open(LOG_UNIT, spec)) {
      fatal("ouverture impossible du fichier " + log + " (" + rt::iostat_text(st) + ")");
    }
    st_.parsas.listing = LOG_UNIT;
    listing(PACKAGE_BANNER);
  }
  f.driver_unit = 7;
}

void FrontEnd::step_loop() {
  FICSAS& f = st_.ficsas;
  int iapres = 0, idv1 = 0, idv2 = 0, idv3 = 0;
  for (;;) {
    ++f.step;
    f.digits = step_digits(f.step);
    SETDSN(rs_, 1);
    trace("appel de sasfvs");
    INIFVS(rs_, f.status);
    if (f.status == 1) return;
    PASER(rs_, f.status);
    trace("revenu de sasfvs");
    if (f.status == 1) return;
    trace("appel de sasava");
    SASAVA(rs_, area_, NMAX, iapres, idv1, idv2, idv3, names_);
    trace("revenu de sasava");
    if (st_.debsas.debug & 1) {
      rt::write_free(rs_.units, st_.parsas.listing, {"appel de sasapr", idv1, idv2, idv3});
    }
    SASAPR(rs_, area_, NMAX, iapres, idv1, idv2, idv3);
  }
}

bool FrontEnd::end_of_run() {
  FICSAS& f = st_.ficsas;
  if (rs_.units.opened(f.driver_unit)) {
    rs_.units.write_line(f.driver_unit, "$end");
    rs_.units.rewind(f.driver_unit);
    const std::string driver(trim_right(f.driver));
    rt::OpenSpec spec{driver, rt::Status::Replace, rt::Action::Write, rt::Form::Formatted, 0};
    if (const int st = rs_.units.open(DRIVER_UNIT, spec)) {
      fatal("ouverture impossible du fichier " + driver + " (" + rt::iostat_text(st) + ")");
    }
    std::string line;
    while (rs_.units.read_line(f.driver_unit, line) == 0) {
      rs_.units.write_line(DRIVER_UNIT, monitor_text::at_least(line, 80));
    }
    rs_.units.close(f.driver_unit, true);
    if (const int st = rs_.units.close(DRIVER_UNIT)) {
      fatal("erreur en ecriture du fichier " + driver + " (" + rt::iostat_text(st) + ")");
    }
  } else {
    console("numbat pas cree on ne fait rien");
    if (f.chained) {
      console("aucun $run ! rien a faire");
      f.chained = false;
    }
  }
  close_units();
  if (f.steps_left_out > 0) {
    // Steps without their program's cards: the driver is kept for a later version, but
    // nothing is run and the run reports the failure.
    console("etapes preparees sans leurs cartes: " + std::to_string(f.steps_left_out) +
            ", rien n'est execute");
    throw rt::ProcessStop{1};
  }
  return f.chained;
}

void FrontEnd::close_units() {
  if (st_.parsas.listing != rt::CONSOLE_UNIT) {
    rs_.units.close(st_.parsas.listing);
    st_.parsas.listing = rt::CONSOLE_UNIT;
  }
  for (int unit = 71; unit <= 80; ++unit) rs_.units.close(unit);
  for (int unit = 7; unit < 100; ++unit) {
    if (rs_.units.opened(unit)) rs_.units.close(unit, unit == 15);
  }
}

}  // namespace

std::array<int, 3> step_digits(int step) {
  const int hundreds = step / 100;
  const int tens = (step - 100 * hundreds) / 10;
  return {hundreds, tens, step - 100 * hundreds - 10 * tens};
}

void W_VURED(RunState& rs, const std::vector<std::string>& args, std::string& name, int& length,
             bool chained, int position) {
  length = 0;
  FrontEnd front(rs, chained);
  if (!chained) rs.units.write_line(rt::CONSOLE_UNIT, PACKAGE_BANNER);
  rs.units.write_line(rs.iface.parsas.listing, "w_vured: mise a jour au: 4 Juin 1997");
  if (!front.arguments(args, position)) return;
  if (!front.checks()) return;
  front.hold_folder();
  front.open_sysin();
  front.step_loop();
  if (!front.end_of_run()) throw rt::ProcessStop{0};
  name = fit(rs.iface.ficsas.driver, 75);
  length = 75;
}
