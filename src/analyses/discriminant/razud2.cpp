#include "analyses/discriminant/razud2.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "analyses/discriminant/frame.h"
#include "analyses/discriminant/two_group.h"
#include "library/need.h"
#include "state/run_state.h"

namespace {

using discriminant::ANONYMOUS;
using discriminant::BASE;
using discriminant::blank_lines;
using discriminant::Next;
using discriminant::put_f;
using discriminant::put_name;
using discriminant::TEST;
using factorial::put_i;

constexpr int PROGRAM_CODE = 209;
constexpr std::string_view BANNER =
    " ANALYSE DISCRIMINANTE PAS-A-PAS ENTRE DEUX GROUPES (RAZUD2)";
constexpr std::string_view PARAM_LABEL =
    "PARAM (PARAMETRES GENERAUX) : NIB,NIT,NIA,NJ,NPAS,IOUT,LECIB,LECIT,LECIA,IMPI";
constexpr std::string_view GRBASE_LABEL = "GRBASE (EFFECTIFS DES 2 GROUPES DE BASE) :";
constexpr std::string_view GRTEST_LABEL = "GRTEST (EFFECTIFS DES 2 GROUPES-TEST) :";
constexpr std::string_view LISTE_LABEL = "LISTE (LECTURE DU TABLEAU DES DONNEES - A,F) :";
constexpr int CARD_PARAM = 2, CARD_GRBASE = 3, CARD_GRTEST = 4, CARD_LISTE = 5;

constexpr std::string_view AFFECTATION = "AFFECTATION ET VALEUR DE LA FONCTION"
                                         " LINEAIRE DISCRIMINANTE";

size_t at(int k) { return static_cast<size_t>(k); }
std::string blanks(int n) { return std::string(at(n), ' '); }
std::string stars(int n) { return std::string(at(n), '*'); }

// One run of the program: its parameters, the samples, the engine (two_group.h) and the
// tables of the listings. Variables are numbered from 0.
struct Razud2 {
  explicit Razud2(RunState& rs) : f(rs, PROGRAM_CODE) {}

  factorial::Frame f;
  std::optional<factorial::ScratchFile> scratch_file;  // TRAV 1, once opened
  discriminant::Samples s;
  int NJ = 0, NPAS = 0, IOUT = 0, IMPI = 0;
  Words NEED;  // words of the work array

  std::vector<std::string> NOMV;  // variable names
  std::vector<double> X;          // one row
  std::optional<discriminant::TwoGroupMoments> moments;
  std::optional<discriminant::TwoGroupSteps> steps;
  std::vector<int> IENT;          // entered variables in entry order
  std::vector<double> COEF2;      // the function of an assignment listing

  double CONST = 0.0;
  int NCB[2][2] = {{0, 0}, {0, 0}};
  int NCT[2][2] = {{0, 0}, {0, 0}};

  int NIB() const { return s.size[BASE]; }
  int NIT() const { return s.size[TEST]; }
  int NIA() const { return s.size[ANONYMOUS]; }
  double xmoy(int g, int j) const { return moments->xmoy(g, j); }

  Next run(int& MEMOIR, int& status);
  Next cards(int& status);
  Next ECHAN2();
  void list_samples();
  Next MOYET2();
  void PASAP2();
  void FONDI2(int K);
  void AFFEC2(int KS);
  void print_step(int K, double PC);
  void classification_table(bool base, const int (&N)[2][2], double pct);
};

Next Razud2::cards(int& status) {
  discriminant::start_program(f, BANNER);
  if (discriminant::read_title(f) != Next::Go) return Next::Error;
  int v[10] = {};
  if (factorial::read_card(f, "16I5", PARAM_LABEL, CARD_PARAM, 10, v) != 0) return Next::Error;
  s.size = {v[0], v[1], v[2]};
  NJ = v[3];
  NPAS = v[4];
  IOUT = v[5];
  s.switch_ = {v[6], v[7], v[8]};
  IMPI = v[9];
  f.rs.discriminant.IMPIND = IMPI != 2;
  if (discriminant::check_sample_counts(f, s) != Next::Go) return Next::Error;
  Next next = discriminant::open_sample_units(f, s, status);
  if (next != Next::Go) return next;
  if (NJ <= 0) {
    // No variable: there is nothing to discriminate with.
    f.line("");
    std::string l = " NOMBRE DE VARIABLES NJ NUL OU NEGATIF :";
    put_i(l, NJ, 8);
    f.line(l);
    f.line(" ARRET DU PROGRAMME");
    return Next::Error;
  }
  if (NPAS > NJ || NPAS <= 0) NPAS = NJ;
  s.base_groups.assign(2, 0);
  if (factorial::read_card(f, "16I5", GRBASE_LABEL, CARD_GRBASE, 2, s.base_groups) != 0)
    return Next::Error;
  if (discriminant::check_group_sizes(f, s.base_groups, NIB(),
                                      " ERREUR DANS LES EFFECTIFS DES GROUPES DE BASE") != Next::Go)
    return Next::Error;
  s.test_groups.assign(2, 0);
  if (NIT() > 0) {
    if (factorial::read_card(f, "16I5", GRTEST_LABEL, CARD_GRTEST, 2, s.test_groups) != 0)
      return Next::Error;
    if (discriminant::check_group_sizes(f, s.test_groups, NIT(),
                                        " ERREUR DANS LES EFFECTIFS DES GROUPES-TESTS") !=
        Next::Go)
      return Next::Error;
  }
  return discriminant::open_scratch(f, status);
}

Next Razud2::run(int& MEMOIR, int& status) {
  Next next = cards(status);
  if (next != Next::Go) return next;
  // NEED: the end of TINVP, NJ² + 6 NJ + 3 NPAS² + 8 NPAS - 1, or the end of the group
  // standard deviations over IORD and what follows, NJ² + 7 NJ (NPAS >= 1 here).
  const Words nj2 = Words(NJ) * NJ;
  NEED = max(nj2 + Words(6) * NJ + Words(3) * NPAS * NPAS + Words(7) * NPAS + Words(NPAS - 1),
             nj2 + Words(7) * NJ);
  next = factorial::check_memory(f, NEED, MEMOIR);
  if (next != Next::Go) return next;
  scratch_file.emplace(f.rs, f.row_scratch);
  return factorial::guarded(f, [&] {
    X.assign(at(NJ), 0.0);
    if (ECHAN2() != Next::Go) return Next::Error;
    if (MOYET2() != Next::Go) return Next::Error;
    PASAP2();
    return Next::Go;
  });
}

// ---- Samples ------------------------------------------------------------------------------

Next Razud2::ECHAN2() {
  if (discriminant::read_liste(f, LISTE_LABEL, CARD_LISTE, NJ, NOMV) != Next::Go)
    return Next::Error;
  if (discriminant::read_samples(f, s, NJ) != Next::Go) return Next::Error;
  if (IOUT != 0) list_samples();
  return Next::Go;
}

void Razud2::list_samples() {
  const int width = f.rs.unites.LARGIM == 80 ? 6 : 12;
  const int blocks = (NJ - 1) / width + 1;
  std::string ident;
  auto rule = [&](int n) {
    f.line(blanks(9) + "*");
    std::string l = " " + stars(9);
    for (int k = 0; k < n; ++k) l += "**********";
    f.line(l);
  };
  auto rows = [&](int count, int first, int last) {
    for (int i = 0; i < count; ++i) {
      discriminant::read_record(f, *scratch_file, ident, X);
      std::string l = blanks(4);
      factorial::put_a(l, ident, 4);
      l += " *";
      for (int j = first; j < last; ++j) put_f(l, X[at(j)], 10, 2);
      f.line(l);
    }
  };
  // One sample: its title lines, then one pass over the scratch file per block.
  auto sample = [&](int skipped, int first_group, int count) {
    for (int b = 0; b < blocks; ++b) {
      const int first = b * width, last = std::min(NJ, (b + 1) * width);
      discriminant::skip_records(f, *scratch_file, skipped);
      f.line("");
      f.line(blanks(9) + "*");
      std::string l = blanks(9) + "*";
      for (int j = first; j < last; ++j) {
        l += blanks(5);
        factorial::put_a(l, NOMV[at(j)], 4);
        l += ' ';
      }
      f.line(l);
      rule(last - first);
      if (first_group >= 0) {
        rows(first_group, first, last);
        rule(last - first);
        rows(count - first_group, first, last);
      } else {
        rows(count, first, last);
      }
      discriminant::rewind(f, *scratch_file);
    }
  };
  f.line(std::string(1, f.rs.unites.CSAUT) + "ECHANTILLON DE BASE");
  f.line(" " + stars(19));
  f.line("");
  sample(0, s.base_groups[0], NIB());
  if (NIT() != 0) {
    blank_lines(f, 5);
    f.line(" ECHANTILLON TEST");
    f.line(" " + stars(16));
    f.line("");
    sample(NIB(), s.test_groups[0], NIT());
  }
  if (NIA() != 0) {
    blank_lines(f, 5);
    f.line(" ECHANTILLON ANONYME");
    f.line(" " + stars(19));
    f.line("");
    sample(NIB() + NIT(), -1, NIA());
  }
}

// ---- Statistics ---------------------------------------------------------------------------

Next Razud2::MOYET2() {
  moments.emplace(NJ);
  std::string ident;
  for (int g = 0; g < 2; ++g) {
    for (int i = 0; i < s.base_groups[at(g)]; ++i) {
      discriminant::read_record(f, *scratch_file, ident, X);
      moments->add(g, X);
    }
    moments->end_group(g, s.base_groups[at(g)]);
  }
  discriminant::rewind(f, *scratch_file);
  moments->finish();

  // Table of means and standard deviations.
  f.line(std::string(1, f.rs.unites.CSAUT) + "MOYENNES ET ECART-TYPES");
  f.line(" " + std::string(23, '='));
  f.line("");
  f.line(" (LA DERNIERE COLONNE CONTIENT LA MOYENNE GLOBALE)");
  f.line("");
  std::string l = blanks(19);
  for (int g = 1; g <= 2; ++g) {
    l += "GROUPE";
    put_i(l, g, 2);
    l += blanks(20);
  }
  f.line(l);
  f.line(" VARIABLE" + blanks(7) + "MOY." + blanks(8) + "E.T." + blanks(12) + "MOY." + blanks(8) +
         "E.T." + blanks(12) + "MOY.");
  f.line("");
  for (int j = 0; j < NJ; ++j) {
    l = blanks(3);
    factorial::put_a(l, NOMV[at(j)], 4);
    l += blanks(3);
    for (int g = 0; g < 2; ++g) {
      put_f(l, xmoy(g, j), 12, 4);
      put_f(l, moments->sd(g, j), 12, 4);
      l += blanks(4);
    }
    put_f(l, xmoy(2, j), 10, 4);
    f.line(l);
  }

  for (int j = 0; j < NJ; ++j) {
    if (moments->sd(0, j) <= 0.0 && moments->sd(1, j) <= 0.0) {
      f.line("");
      f.line(" IL Y A AU MOINS UNE VARIABLE D'ECART-TYPE");
      f.line(" NUL POUR LA TOTALITE DES INDIVIDUS : STOP");
      return Next::Error;
    }
  }
  return Next::Go;
}

// ---- Steps --------------------------------------------------------------------------------

void Razud2::FONDI2(int K) {
  CONST = steps->function(K);
  std::string ident;
  auto classify = [&](const std::vector<int>& groups, int (&N)[2][2]) {
    N[0][0] = N[0][1] = N[1][0] = N[1][1] = 0;
    for (int g = 0; g < 2; ++g) {
      for (int i = 0; i < groups[at(g)]; ++i) {
        discriminant::read_record(f, *scratch_file, ident, X);
        const double fx = steps->value(steps->COEF, K, CONST, X);
        if (fx > 0.0) ++N[g][0];
        else if (fx < 0.0) ++N[g][1];
      }
    }
  };
  classify(s.base_groups, NCB);
  if (NIT() != 0) classify(s.test_groups, NCT);
  discriminant::rewind(f, *scratch_file);
}

void Razud2::PASAP2() {
  steps.emplace(*moments, NPAS, s.base_groups[0], s.base_groups[1]);
  IENT.assign(at(NPAS), 0);
  double PC = 0.0;
  int KLAST = 0;  // last step completed
  for (int K = 1; K <= NPAS; ++K) {
    const double PCPREV = PC;
    int IBEST = 0;
    if (!steps->enter(K, IBEST)) {
      // Every remaining variable is a linear combination of the entered ones: no step can
      // be added.
      blank_lines(f, 2);
      std::string l = " AUCUNE VARIABLE NE PEUT ENTRER AU PAS";
      put_i(l, K, 4);
      l += " : LES VARIABLES RESTANTES SONT COMBINAISONS LINEAIRES";
      f.line(l);
      f.line(" DES VARIABLES ENTREES - FIN DES PAS");
      blank_lines(f, 2);
      break;
    }
    FONDI2(K);
    PC = (NCB[0][0] + NCB[1][1]) * 100.0 / NIB();
    if (PCPREV > PC) {
      blank_lines(f, 2);
      f.line(" LE POURCENTAGE DE L' ECHANTILLON DE BASE DECROIT AU PAS SUIVANT");
      blank_lines(f, 2);
      AFFEC2(K - 1);
    }
    steps->keep(K);
    IENT[at(K - 1)] = IBEST;
    print_step(K, PC);
    KLAST = K;
    if (PC == 100.0) break;
  }
  if (KLAST > 0) AFFEC2(KLAST);
}

// ---- Listings -----------------------------------------------------------------------------

void Razud2::classification_table(bool base, const int (&N)[2][2], double pct) {
  blank_lines(f, 2);
  if (base) {
    f.line(blanks(20) + " TABLEAU DE CLASSEMENT DE L'ECHANTILLON DE BASE");
    f.line(blanks(21) + stars(46));
    f.line("");
  } else {
    f.line(blanks(20) + " TABLEAU DE CLASSEMENT DE L'ECHANTILLON TEST");
    f.line(blanks(21) + stars(43));
    blank_lines(f, 2);
  }
  f.line(blanks(25) + "GROUPE D'AFFECTATION");
  f.line("");
  std::string l = blanks(26);
  for (int h = 1; h <= 2; ++h) {
    put_i(l, h, 4);
    l += blanks(3);
  }
  f.line(l);
  f.line("");
  f.line("");
  f.line(" GROUPE ORIGINE");
  f.line("");
  for (int g = 0; g < 2; ++g) {
    l = blanks(15);
    put_i(l, g + 1, 5);
    l += blanks(3);
    put_i(l, N[g][0], 7);
    put_i(l, N[g][1], 7);
    f.line(l);
    blank_lines(f, 3);
  }
  blank_lines(f, 3);
  l = " POURCENTAGE DE BIEN CLASSES :";
  put_f(l, pct, 10, 2);
  f.line(l);
  blank_lines(f, 3);
}

void Razud2::print_step(int K, double PC) {
  const bool narrow = f.rs.unites.LARGIM == 80;
  f.line("");
  f.line(" " + stars(78));
  blank_lines(f, 2);
  std::string l = " PAS NUMERO ";
  put_i(l, K, 4);
  f.line(l);
  blank_lines(f, 2);

  f.line("");
  const int per_line = narrow ? 8 : 15;
  for (int first = 0; first < K; first += per_line) {
    l = first == 0 ? " VARIABLES ENTREES :    " : blanks(24);
    for (int p = first; p < std::min(K, first + per_line); ++p)
      put_name(l, NOMV[at(IENT[at(p)])], 6);
    f.line(l);
  }

  blank_lines(f, 2);
  f.line(blanks(20) + " FONCTION LINEAIRE DISCRIMINANTE");
  f.line(blanks(21) + stars(31));
  const int width = narrow ? 6 : 10;
  for (int first = 0; first < K; first += width) {
    const int last = std::min(K, first + width);
    blank_lines(f, 4);
    f.line(blanks(25) + "VARIABLE NUMERO : ");
    f.line("");
    l = first == 0 ? " CONSTANTE" + blanks(7) : blanks(17);
    for (int p = first; p < last; ++p) {
      l += blanks(6);
      factorial::put_a(l, NOMV[at(IENT[at(p)])], 4);
    }
    f.line(l);
    blank_lines(f, 2);
    l.clear();
    if (first == 0) {
      put_f(l, CONST, 8, 3);
      l += blanks(10);
    } else {
      l = blanks(18);
    }
    for (int p = first; p < last; ++p) put_f(l, steps->COEF[at(p)], 10, 3);
    f.line(l);
  }
  blank_lines(f, 2);

  if (K == 1) {
    blank_lines(f, 2);
    f.line(" A CHAQUE PAS UN INDIVIDU EST AFFECTE :");
    f.line(blanks(10) + "AU GROUPE 1 SI SA VALEUR POUR LA FONCTION ");
    f.line(blanks(10) + "LINEAIRE DISCRIMINANTE EST STRICTEMENT POSITIVE");
    f.line(blanks(10) + "AU GROUPE 2 SI ELLE EST STRICTEMENT NEGATIVE");
    f.line(blanks(10) + "PAS D'AFFECTATION SI ELLE EST NULLE");
    blank_lines(f, 2);
  }

  classification_table(true, NCB, PC);
  if (NIT() != 0) {
    const double pct = (NCT[0][0] + NCT[1][1]) * 100.0 / (s.test_groups[0] + s.test_groups[1]);
    classification_table(false, NCT, pct);
  }
}

void Razud2::AFFEC2(int KS) {
  // The function of step KS, from the inverse of that step.
  const double CONST2 = steps->kept_function(KS, COEF2);
  std::string ident;
  // One individual's line: the mark one column further right when it is not the expected one.
  auto individual = [&](char expected) {
    const double fx = steps->value(COEF2, KS, CONST2, X);
    const char mark = fx > 0.0 ? '1' : fx < 0.0 ? '2' : ' ';
    std::string l = blanks(3);
    factorial::put_a(l, ident, 4);
    if (mark == expected) {
      l += blanks(13);
      l += mark;
      l += blanks(10);
    } else {
      l += blanks(14);
      l += mark;
      l += blanks(9);
    }
    put_f(l, fx, 7, 3);
    f.line(l);
  };
  auto groups = [&](const std::vector<int>& sizes, bool print) {
    for (int g = 0; g < 2; ++g) {
      blank_lines(f, 2);
      std::string l = blanks(3) + "GROUPE";
      put_i(l, g + 1, 2);
      l += blanks(4) + "AFFECTATION" + blanks(5) + "FONCTION";
      f.line(l);
      blank_lines(f, 2);
      if (!print) {
        discriminant::skip_records(f, *scratch_file, sizes[at(g)]);
        continue;
      }
      for (int i = 0; i < sizes[at(g)]; ++i) {
        discriminant::read_record(f, *scratch_file, ident, X);
        individual(g == 0 ? '1' : '2');
      }
    }
  };

  blank_lines(f, 2);
  f.line(blanks(10) + std::string(AFFECTATION));
  f.line(blanks(18) + "POUR LES INDIVIDUS DE L'ECHANTILLON DE BASE");
  blank_lines(f, 2);
  groups(s.base_groups, f.rs.discriminant.IMPIND);

  blank_lines(f, 2);
  f.line(blanks(10) + "VALEUR DE LA FONCTION LINEAIRE DISCRIMINANTE");
  f.line(blanks(17) + "POUR LES MOYENNES DES GROUPES");
  blank_lines(f, 2);
  for (int g = 0; g < 2; ++g) {
    double v = CONST2;
    for (int p = 0; p < KS; ++p) v += COEF2[at(p)] * xmoy(g, steps->entered(p));
    std::string l = blanks(2) + "GROUPE";
    put_i(l, g + 1, 2);
    l += " : ";
    put_f(l, v, 7, 3);
    f.line(l);
  }

  if (NIT() != 0) {
    blank_lines(f, 2);
    f.line(blanks(10) + stars(59));
    blank_lines(f, 4);
    f.line(blanks(10) + std::string(AFFECTATION));
    f.line(blanks(19) + "POUR LES INDIVIDUS DE L'ECHANTILLON TEST");
    blank_lines(f, 2);
    groups(s.test_groups, true);
  }

  if (NIA() != 0) {
    blank_lines(f, 2);
    f.line(blanks(10) + stars(59));
    f.line("");
    f.line(blanks(10) + std::string(AFFECTATION));
    f.line(blanks(26) + "POUR LES INDIVIDUS ANONYMES");
    blank_lines(f, 2);
    f.line(blanks(4) + "NUMERO" + blanks(5) + "AFFECTATION" + blanks(5) + "FONCTION");
    blank_lines(f, 2);
    for (int i = 0; i < NIA(); ++i) {
      discriminant::read_record(f, *scratch_file, ident, X);
      individual('2');
    }
  }
  discriminant::rewind(f, *scratch_file);
}

}  // namespace

void RAZUD2(RunState& rs, int& MEMOIR, int& status) {
  Razud2 program(rs);
  const Next how = program.run(MEMOIR, status);
  factorial::end_program(program.f, how, program.NEED, MEMOIR);
}
