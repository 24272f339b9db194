/*
 * Runs the two-group analysis over the records of a scratch file and writes its listing. moments
 * must succeed before steps, which builds its tables on those moments. Each step enters a
 * variable, reads the file again to count how the rows are classified, then prints the function
 * and the tables; individuals are listed when the percentage falls and after the last step. The
 * passes depend on one record order, base group 1, base group 2, the test groups, then the
 * anonymous rows, and each pass ends by rewinding.
 */
#include "analyses/discriminant/two_group_listing.h"

#include <algorithm>

#include "listing/listing_util.h"
#include "state/run_state.h"

namespace discriminant {

using program::put_i;

namespace {

constexpr std::string_view AFFECTATION =
    "AFFECTATION ET VALEUR DE LA FONCTION"
    " LINEAIRE DISCRIMINANTE";

using listing::at;
std::string blanks(int n) { return std::string(at(n), ' '); }
std::string stars(int n) { return std::string(at(n), '*'); }

}  // namespace

// X is a view of record_ past its lead leading values, so each read refreshes X without a copy.
// Resizing record_ would leave X pointing at freed memory.
TwoGroupAnalysis::TwoGroupAnalysis(program::Frame& frame, program::ScratchFile& file,
                                   const Samples& s, const std::vector<std::string>& names, int nv,
                                   int lead, const TwoGroupWords& words)
    : f(frame),
      file_(file),
      s_(s),
      names_(names),
      NV_(nv),
      lead_(lead),
      words_(words),
      record_(at(lead + nv), 0.0),
      X(record_.data() + lead, at(nv)) {}

void TwoGroupAnalysis::read(std::string& ident) { read_record(f, file_, ident, record_); }

// Reads the base rows only, group by group, and rewinds so that the next pass starts at the first
// base row.
Next TwoGroupAnalysis::moments() {
  moments_.emplace(NV_);
  std::string ident;
  for (int g = 0; g < 2; ++g) {
    for (int i = 0; i < s_.base_groups[at(g)]; ++i) {
      read(ident);
      moments_->add(g, X);
    }
    moments_->end_group(g, s_.base_groups[at(g)]);
  }
  rewind(f, file_);
  moments_->finish();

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
  f.line(std::string(words_.heading) + blanks(7) + "MOY." + blanks(8) + "E.T." + blanks(12) +
         "MOY." + blanks(8) + "E.T." + blanks(12) + "MOY.");
  f.line("");
  // A table of far units (in km, x1e-60) is listed times a power of ten, said below it.
  discriminant::ValueRange range;
  for (int j = 0; j < NV_; ++j) {
    for (int g = 0; g < 2; ++g) {
      range.add(xmoy(g, j));
      range.add(moments_->sd(g, j));
    }
    range.add(xmoy(2, j));
  }
  // One power serves the whole table, so its columns stay comparable; 10 and 4 are the width and
  // decimals of the last column, the narrowest.
  const int power = discriminant::listing_power(range, 10, 4);
  for (int j = 0; j < NV_; ++j) {
    l = blanks(3);
    program::put_a(l, names_[at(j)], 4);
    l += blanks(3);
    for (int g = 0; g < 2; ++g) {
      put_f(l, listing::times_power(xmoy(g, j), power), 12, 4);
      put_f(l, listing::times_power(moments_->sd(g, j), power), 12, 4);
      l += blanks(4);
    }
    put_f(l, listing::times_power(xmoy(2, j), power), 10, 4);
    f.line(l);
  }
  if (power != 0) f.line("");
  discriminant::scale_line(f, power, "TOUTES LES VALEURS SONT MULTIPLIEES");

  for (int j = 0; j < NV_; ++j) {
    // The test is <= 0 because a variance that rounds below zero is stored as it is. A variable
    // constant in one group only passes; one constant within both groups stops the run even if its
    // two values differ. The table is already printed by then, so the reader can see which
    // variable it was.
    if (moments_->sd(0, j) <= 0.0 && moments_->sd(1, j) <= 0.0) {
      f.line("");
      f.line(words_.no_spread);
      f.line(" NUL POUR LA TOTALITE DES INDIVIDUS : STOP");
      return Next::Error;
    }
  }
  return Next::Go;
}

// Sets CONST and the counts NCB and NCT for step K; print_step and the percentage in steps rely on
// them.
void TwoGroupAnalysis::FONDI2(int K) {
  CONST = steps_->function(K);
  std::string ident;
  auto classify = [&](const std::vector<int>& groups, int(&N)[2][2]) {
    N[0][0] = N[0][1] = N[1][0] = N[1][1] = 0;
    for (int g = 0; g < 2; ++g) {
      for (int i = 0; i < groups[at(g)]; ++i) {
        read(ident);
        const double fx = steps_->value(steps_->COEF, K, CONST, X);
        // A value of exactly 0 is counted in neither column, so a row of the table can add up to
        // less than its group size.
        if (fx > 0.0)
          ++N[g][0];
        else if (fx < 0.0)
          ++N[g][1];
      }
    }
  };
  classify(s_.base_groups, NCB);
  // The test rows follow the base rows on the file, so this must come second, with no rewind
  // between the two.
  if (NIT() != 0) classify(s_.test_groups, NCT);
  rewind(f, file_);
}

void TwoGroupAnalysis::steps(int NPAS) {
  steps_.emplace(*moments_, NPAS, s_.base_groups[0], s_.base_groups[1]);
  IENT.assign(at(NPAS), 0);
  double PC = 0.0;
  KLAST = 0;
  for (int K = 1; K <= NPAS; ++K) {
    // Starts at 0, so the fall in percentage can't be found at step 1 and AFFEC2 is never asked
    // for step 0.
    const double PCPREV = PC;
    int IBEST = 0;
    if (!steps_->enter(K, IBEST)) {
      // Every remaining variable is a linear combination of the entered ones: no step can
      // be added.
      blank_lines(f, 2);
      std::string l(words_.none_enters);
      put_i(l, K, 4);
      l += words_.combinations;
      f.line(l);
      f.line(words_.end_of_steps);
      blank_lines(f, 2);
      break;
    }
    FONDI2(K);
    // Unassigned rows stay in the divisor: 18 and 17 rows well classified out of 40 give 87.5,
    // whatever became of the other 5.
    PC = (NCB[0][0] + NCB[1][1]) * 100.0 / NIB();
    if (PCPREV > PC) {
      blank_lines(f, 2);
      f.line(" LE POURCENTAGE DE L' ECHANTILLON DE BASE DECROIT AU PAS SUIVANT");
      blank_lines(f, 2);
      // Must come before keep(K): TINVP still holds the inverse of step K - 1 here, and the
      // listing is made from it. If step 2 gives 90 and step 3 gives 85, step 2 is listed, and the
      // steps then go on.
      AFFEC2(K - 1);
    }
    steps_->keep(K);
    IENT[at(K - 1)] = IBEST;
    print_step(K, PC);
    KLAST = K;
    // The exact comparison works because n * 100.0 / n gives exactly 100 when every base row is
    // well classified. More variables could not raise the percentage.
    if (PC == 100.0) break;
  }
  IENT.resize(at(KLAST));
  COEFL.clear();
  CLAST = 0.0;
  // Lists the last step made, whose inverse is the one kept even when a later entry failed. This
  // call also leaves the final coefficients and constant in COEFL and CLAST; with no step they
  // stay empty and 0.
  if (KLAST > 0) AFFEC2(KLAST);
}

// Rows of N are the groups of origin and columns the groups assigned, so the well classified are
// on the diagonal.
void TwoGroupAnalysis::classification_table(bool base, const int (&N)[2][2], double pct) {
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

// Needs FONDI2 for this step and IENT filled up to K - 1, as it prints their values without
// computing them.
void TwoGroupAnalysis::print_step(int K, double PC) {
  const bool narrow = f.rs.unites.LARGIM == 80;
  f.line("");
  f.line(" " + stars(78));
  blank_lines(f, 2);
  std::string l = " PAS NUMERO ";
  put_i(l, K, 4);
  f.line(l);
  blank_lines(f, 2);

  f.line("");
  // The 24 leading columns and 8 names of 6 take 72 columns, which fits a page of 80; 15 names
  // take 114.
  const int per_line = narrow ? 8 : 15;
  for (int first = 0; first < K; first += per_line) {
    l = first == 0 ? std::string(words_.entered) : blanks(24);
    for (int p = first; p < std::min(K, first + per_line); ++p)
      put_name(l, names_[at(IENT[at(p)])], 6);
    f.line(l);
  }

  blank_lines(f, 2);
  f.line(blanks(20) + " FONCTION LINEAIRE DISCRIMINANTE");
  f.line(blanks(21) + stars(31));
  // 18 columns and 6 coefficients of 10 take 78 columns on the narrow page. With K = 8 it prints
  // blocks of 6 and 2, the constant in the first only.
  const int width = narrow ? 6 : 10;
  // The coefficients go as the inverse of the variables' unit (the constant does not): for
  // a table in far units (x1e-60, x1e+130) they are listed times a power of ten, said below.
  discriminant::ValueRange range;
  for (int p = 0; p < K; ++p) range.add(steps_->COEF[at(p)]);
  const int scale = discriminant::listing_power(range, 10, 3);
  for (int first = 0; first < K; first += width) {
    const int last = std::min(K, first + width);
    blank_lines(f, 4);
    f.line(blanks(25) + std::string(words_.number));
    f.line("");
    l = first == 0 ? " CONSTANTE" + blanks(7) : blanks(17);
    for (int p = first; p < last; ++p) {
      l += blanks(6);
      program::put_a(l, names_[at(IENT[at(p)])], 4);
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
    for (int p = first; p < last; ++p)
      put_f(l, listing::times_power(steps_->COEF[at(p)], scale), 10, 3);
    f.line(l);
  }
  blank_lines(f, 2);
  discriminant::scale_line(f, scale, "LES COEFFICIENTS SONT MULTIPLIES");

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
    const double pct = (NCT[0][0] + NCT[1][1]) * 100.0 / (s_.test_groups[0] + s_.test_groups[1]);
    classification_table(false, NCT, pct);
  }
}

// Reads the whole file from its start, so the file must be rewound on entry. Each call replaces
// COEFL and CLAST, and the last one made by steps decides what they hold.
void TwoGroupAnalysis::AFFEC2(int KS) {
  // The function of step KS, from the inverse of that step.
  const double CONST2 = steps_->kept_function(KS, COEF2);
  CLAST = CONST2;
  COEFL = COEF2;
  std::string ident;
  // One individual's line: the mark one column further right when it is not the expected one.
  auto individual = [&](char expected) {
    const double fx = steps_->value(COEF2, KS, CONST2, X);
    const char mark = fx > 0.0 ? '1' : fx < 0.0 ? '2' : ' ';
    std::string l = blanks(3);
    program::put_a(l, ident, 4);
    // Both branches fill 24 columns, so the function values stay aligned. A value of 0 gives a
    // blank mark, which never equals the expected one and takes the second branch.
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
        // The records must be passed over even when they are not printed, or the test rows would
        // be read from the wrong place.
        skip_records(f, file_, sizes[at(g)]);
        continue;
      }
      for (int i = 0; i < sizes[at(g)]; ++i) {
        read(ident);
        individual(g == 0 ? '1' : '2');
      }
    }
  };

  blank_lines(f, 2);
  f.line(blanks(10) + std::string(AFFECTATION));
  f.line(blanks(18) + "POUR LES INDIVIDUS DE L'ECHANTILLON DE BASE");
  blank_lines(f, 2);
  groups(s_.base_groups, f.rs.discriminant.IMPIND);

  blank_lines(f, 2);
  f.line(blanks(10) + "VALEUR DE LA FONCTION LINEAIRE DISCRIMINANTE");
  f.line(blanks(17) + "POUR LES MOYENNES DES GROUPES");
  blank_lines(f, 2);
  for (int g = 0; g < 2; ++g) {
    double v = CONST2;
    // The function is linear and zero at the weighted mean, so the two values balance by group
    // size, up to rounding: with 30 and 10 rows, 1 for group 1 goes with -3 for group 2.
    for (int p = 0; p < KS; ++p) v += COEF2[at(p)] * xmoy(g, steps_->entered(p));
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
    groups(s_.test_groups, true);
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
      read(ident);
      // Anonymous rows have no group of origin; passing '2' only sets the layout, with a 2 in the
      // left column and a 1 one column further right.
      individual('2');
    }
  }
  // Needed here as steps may go on after this listing, and the next FONDI2 reads from the first
  // base row.
  rewind(f, file_);
}

}  // namespace discriminant
