/*
 * Lays out the results of a NUEDYN run as fixed-width French text sent through the run's Frame.
 * Tables with many columns are cut into blocks, smaller when narrow() holds, and each block
 * repeats its headings. print_values does this for vectors and matrices of reals, and IMPIND draws
 * the boxes of members for classes, kernels and strong forms alike. Arrays are indexed from 0
 * while the printed numbers start at 1. Apart from IMPFOR, which resets empty, the functions read
 * the run's state without changing it, so a draw's results must be complete before they are
 * printed.
 */
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "analyses/classification/nuedyn_run.h"
#include "runtime/format_impl.h"

namespace classification::nuedyn {

namespace {

// Ew.3 as the runtime prints it.
void put_e(std::string& out, double v, int w) {
  // The result is w characters in both cases: a value that does not fit becomes w asterisks, so
  // the columns after it stay aligned. At w = 8, a form such as .123E+01 already fills the field.
  std::string field(at(w), ' ');
  if (!rt::fmt_detail::edit_exp(field.data(), w, 3, v, 'E')) field.assign(at(w), '*');
  out += field;
}

// IMPMAT (rows > 0 per iteration, ncol columns) or IMPVEC (one row of ncol values).
void print_values(const Run& r, int ncol, int rows, const std::function<double(int, int)>& v) {
  const Frame& f = r.f;
  // A column takes 11 characters, so 6 columns make a line of 67 and 10 a line of 111, with the
  // leading blank. On narrow paper 14 columns give the blocks 1-6, 7-12 and 13-14.
  const int width = r.narrow() ? 6 : 10;
  for (int c0 = 0; c0 < ncol; c0 += width) {
    const int c1 = std::min(ncol, c0 + width);
    f.line("");
    std::string h = " ", s = " ";
    for (int c = c0; c < c1; ++c) {
      put_i(h, c + 1, 5);
      h += "     !";
      s += "----------!";
    }
    f.line(h);
    f.line(s);
    for (int t = 0; t < rows; ++t) {
      std::string l = " ";
      for (int c = c0; c < c1; ++c) {
        put_e(l, v(t, c), 9);
        l += " !";
      }
      f.line(l);
    }
  }
}

void IMPVEC(const Run& r, int n, const double* values) {
  print_values(r, n, 1, [&](int, int c) { return values[c]; });
}

void IMPMAT(Run& r, int n, std::vector<double>& table) {
  // Rows are iterations and columns are classes, but at2 takes the class first. With NCL = 3,
  // iteration 1 of class 2, both from 0, is table[5].
  print_values(r, r.NCL, n, [&](int t, int k) { return r.at2(table, k, t); });
}

}  // namespace

void print_table(const Run& r) {
  const Frame& f = r.f;
  heading(f, "TABLEAU DES DONNEES");
  f.line(" -------------------");
  f.line("");
  // One scale, found from the largest absolute value, serves the whole table, so values stay
  // comparable between columns.
  double M = 0.0;
  for (double v : r.x) M = std::max(M, std::fabs(v));
  const int P = program::decimal_print_scale(M);
  if (P != 0) {
    f.line("");
    std::string l = " TOUTES LES VALEURS SONT MULTIPLIEES PAR  10 **";
    listing::put_exponent(l, P, 3);
    f.line(l);
    f.line("");
    f.line("");
  }
  // With P = 0 the factor is 1 and no notice is printed. With P = 2, a value of 1.234 is printed
  // as 123.
  const double scale = std::pow(10.0, P);
  const int width = r.narrow() ? 12 : 20;
  for (int j0 = 0; j0 < r.NJ; j0 += width) {
    const int j1 = std::min(r.NJ, j0 + width);
    std::string h = "      !";
    std::string s = " -----!";
    for (int j = j0; j < j1; ++j) {
      put_i(h, j + 1, 6);
      s += "------";
    }
    f.line(h);
    f.line(s);
    for (int i = 0; i < r.NI; ++i) {
      std::string l = " ";
      put_a(l, r.ids[at(i)], 4);
      l += " !";
      for (int j = j0; j < j1; ++j) put_i(l, program::nint(r.row(i)[j] * scale), 6);
      f.line(l);
    }
  }
}

// One cursor, pos, walks through list and moves by the full size of each group, so list must hold
// at least the sum of the sizes. With kernel_flag, empty must also have an entry for each group.
void IMPIND(const Run& r, const std::vector<int>& sizes, const std::vector<int>& list, int groups,
            bool kernel_flag) {
  const Frame& f = r.f;
  int L = r.narrow() ? 12 : 20;
  int largest = 0;
  for (int k = 0; k < groups; ++k) largest = std::max(largest, sizes[at(k)]);
  // The box is no wider than the largest group needs: 7 members at most give L = 7, not 12. The
  // floor of 1 leaves one blank place when all groups are empty.
  L = std::max(1, std::min(L, largest));
  const std::string sep = " " + std::string(at(14 + 5 * L), '-');
  size_t pos = 0;
  for (int k = 0; k < groups; ++k) {
    f.line(sep);
    const int n = sizes[at(k)];
    const bool blank = n == 0 || (kernel_flag && r.empty[at(k)] != 0);
    std::string l = " !";
    put_i(l, k + 1, 4);
    l += "!";
    // The kernel of a class that emptied holds no element: its count is what it holds.
    put_i(l, blank ? 0 : n, 5);
    l += " !";
    if (blank) {
      l += std::string(at(5 * L), ' ');
      l += " !";
      f.line(l);
      // An emptied kernel still owns its n places in list. Without this step the groups after it
      // would show the wrong members.
      pos += at(n);
      continue;
    }
    for (int m = 0; m < n; ++m) {
      // A full line is closed only when another member follows, so a group of exactly L members
      // gets no empty continuation line.
      if (m > 0 && m % L == 0) {
        l += " !";
        f.line(l);
        l = " !    !      !";
      }
      // Entries of list count elements from 1. An entry of 0 or less is printed as four blanks and
      // keeps its place.
      const int e = list[pos + at(m)];
      l += " ";
      put_a(l, e > 0 ? r.ids[at(e - 1)] : std::string(4, ' '), 4);
    }
    // Members on the last line, from 1 to L. With L = 12, n = 12 gives 12 and no padding, while n
    // = 13 gives 1 and 55 blanks.
    const int used = (n - 1) % L + 1;
    l += std::string(at(5 * (L - used)), ' ');
    l += " !";
    f.line(l);
    pos += at(n);
  }
  f.line(sep);
}

void member_listings(const Run& r) {
  r.f.line("");
  r.f.line("      INDIVIDUS DES CLASSES");
  IMPIND(r, r.csize, r.members, r.NCL, false);
  r.f.line("");
  r.f.line("      INDIVIDUS DES NOYAUX");
  IMPIND(r, r.KS, r.kernel, r.NCL, true);
}

// t only supplies the number printed. The members are those the run holds at the time of the call,
// so this must come before the next iteration changes them.
void print_iteration(const Run& r, int t) {
  r.f.line("");
  std::string l = " ***** ITERATION NUMERO";
  put_i(l, t + 1, 4);
  r.f.line(l);
  member_listings(r);
}

// A draw's end: whether it converged, then with ISORT 0 the classes' table at the last
// iteration, or else every iteration's variances, distances and criterion.
void print_draw(Run& r) {
  const int NCL = r.NCL;
  r.f.line("");
  if (r.converged != 0) {
    std::string l = " LA CONVERGENCE EST ATTEINTE A L'ITERATION";
    put_i(l, r.last, 3);
    r.f.line(l);
  } else {
    r.f.line(" LA CONVERGENCE N'A PAS ETE ATTEINTE");
  }
  // last counts iterations from 1, so the final one is stored at last - 1. The table below needs
  // last to be at least 1.
  const int t = r.last - 1;
  if (r.ISORT == 0) {
    r.f.line("");
    const int width = r.narrow() ? 4 : 6;
    const std::string pad(33, ' ');
    for (int k0 = 0; k0 < NCL; k0 += width) {
      const int k1 = std::min(NCL, k0 + width);
      std::string h = pad + "!", s = pad + "!";
      for (int k = k0; k < k1; ++k) {
        h += " ";
        put_i(h, k + 1, 8);
        h += " !";
        s += " -------- !";
      }
      r.f.line(h);
      r.f.line(s);
      // Prints one labelled line and its rule for classes k0 to k1 - 1; v appends the 8-character
      // field of class k.
      auto row = [&](std::string_view label, const std::function<void(std::string&, int)>& v) {
        std::string l;
        put_a(l, label, 33);
        l += "!";
        for (int k = k0; k < k1; ++k) {
          l += " ";
          v(l, k);
          l += " !";
        }
        r.f.line(l);
        r.f.line(s);
      };
      row("EFFECTIFS DES CLASSES", [&](std::string& l, int k) { put_i(l, r.csize[at(k)], 8); });
      row("VARIANCES DES CLASSES", [&](std::string& l, int k) { put_e(l, r.at2(r.U, k, t), 8); });
      row("VARIANCES DES NOYAUX ", [&](std::string& l, int k) { put_e(l, r.at2(r.V, k, t), 8); });
      row("DISTANCE CDG CLASSES-CDG NOYAUX ",
          [&](std::string& l, int k) { put_e(l, r.at2(r.E, k, t), 8); });
      row("COUT ASSOCIE A LA CLASSE        ",
          [&](std::string& l, int k) { put_e(l, r.at2(r.F, k, t), 8); });
      r.f.line("");
    }
    r.f.line("");
    r.f.line(" VALEUR DU CRITERE POUR CHAQUE ITERATION");
    IMPVEC(r, r.last, r.C.data());
  } else {
    // sums holds three values per iteration: kernel variances, class variances, distances.
    // Iteration 2, from 0, has them at 6, 7 and 8. IMPVEC needs each series contiguous, hence the
    // copies.
    std::vector<double> sv(at(r.last)), su(at(r.last)), se(at(r.last));
    for (int q = 0; q < r.last; ++q) {
      sv[at(q)] = r.sums[at(3 * q)];
      su[at(q)] = r.sums[at(3 * q + 1)];
      se[at(q)] = r.sums[at(3 * q + 2)];
    }
    auto title = [&](std::string_view a) {
      r.f.line("");
      r.f.line(a);
    };
    title(" VARIANCE DES NOYAUX A CHAQUE ITERATION");
    IMPMAT(r, r.last, r.V);
    title(" SOMME DES VARIANCES DES NOYAUX A CHAQUE ITERATION");
    IMPVEC(r, r.last, sv.data());
    title(" VARIANCES DES CLASSES A CHAQUE ITERATION");
    IMPMAT(r, r.last, r.U);
    title(" SOMME DES VARIANCES DES CLASSES A CHAQUE ITERATION");
    IMPVEC(r, r.last, su.data());
    title(" DISTANCES DES CGR DES NOYAUX AUX CGR DES CLASSES A CHAQUE ITERATION");
    IMPMAT(r, r.last, r.E);
    title(" SOMME DES DISTANCES DES CGR DES NOYAUX AUX CGR DES CLASSES A CHAQUE ITERATION");
    IMPVEC(r, r.last, se.data());
    title(" DISTANCES DES NOYAUX DES CLASSES");
    IMPMAT(r, r.last, r.F);
    title(" VALEUR DU CRITERE POUR CHAQUE ITERATION");
    IMPVEC(r, r.last, r.C.data());
  }
}

// The count of the strong forms after a draw, or that they overflow NFORT.
void print_strong_forms(const Run& r, int NFF) {
  r.f.line("");
  // Above NFORT the forms are not kept, so the count is announced only as a minimum.
  if (NFF > r.NFORT) {
    r.f.line("      LE NOMBRE MAXIMUM DES FORMES FORTES PREVU N'EST PAS SUFFISANT");
    std::string l = "      ON EN A AU MOINS";
    put_i(l, NFF, 6);
    r.f.line(l);
    return;
  }
  std::string l = "      NOMBRE DE FORMES FORTES:";
  put_i(l, NFF, 4);
  r.f.line(l);
}

void IMPFOR(Run& r) {
  heading(r.f, "     INDIVIDUS DES FORMES FORTES");
  // Makes empty cover at least NFF groups without shrinking it, and clears the flags it held.
  r.empty.assign(std::max<size_t>(r.empty.size(), at(r.NFF)), 0);
  IMPIND(r, r.fsize, r.order, r.NFF, false);
  if (r.ISORT == 0) return;
  r.f.line("");
  r.f.line(" NUMEROS DES CLASSES DANS LES TIRAGES, DEFINISSANT LES FORMES FORTES :");
  // The label takes 8 characters and each number 5, so lines end at 78 or 108. Continuation lines
  // start with 8 blanks to match.
  const int per = r.narrow() ? 14 : 20;
  for (int g = 0; g < r.NFF; ++g) {
    r.f.line("");
    std::string l = " ";
    put_i(l, g + 1, 4);
    l += " : ";
    const auto& cl = r.flist[at(g)];
    for (size_t m = 0; m < cl.size(); ++m) {
      if (m > 0 && m % at(per) == 0) {
        r.f.line(l);
        l = "        ";
      }
      put_i(l, cl[m], 5);
    }
    r.f.line(l);
  }
}

// STOPAR's summary: the file and its partitions, and the first elements' classes in each.
void print_stored(const Run& r, const std::vector<int>& table, const std::vector<int>& counts) {
  const Frame& f = r.f;
  // One partition per draw, plus the strong forms' partition in the last column.
  const int NI = r.NI, NP = r.draws + 1;
  const std::vector<std::string> ids(r.ids.begin(), r.ids.begin() + NI);
  std::string l(1, f.rs.unites.CSAUT);
  l += "ON STOCKE DANS LE FICHIER";
  put_i(l, r.part_unit, 3);
  l += ", ";
  put_i(l, NP, 3);
  l += " PARTITIONS";
  f.line(l);
  f.line(" Y COMPRIS CELLE DONNEE PAR LES FORMES FORTES");
  f.line("");
  f.line("");
  l = " IMPRESSION DES";
  const int shown = std::min(NI, 10);
  put_i(l, shown, 3);
  l += " PREMIERS INDIVIDUS";
  f.line(l);
  f.line("");
  // head is taken by value because it becomes the line being built. Sixteen partitions take two
  // lines, the second starting under the first column.
  auto numbers = [&](std::string head, const std::function<std::string(int)>& field) {
    for (int c = 0; c < NP; ++c) {
      if (c > 0 && c % 15 == 0) {
        f.line(head);
        head = "        ";
      }
      head += field(c);
    }
    f.line(head);
  };
  numbers(" EFF.   ", [&](int c) {
    std::string s;
    put_i(s, counts[at(c)], 4);
    return s;
  });
  numbers(" -------", [](int) { return std::string("----"); });
  for (int i = 0; i < shown; ++i) {
    std::string h = " ";
    put_a(h, ids[at(i)], 4);
    h += "   ";
    numbers(h, [&](int c) {
      std::string s;
      // table holds NI classes for each partition in turn: with NI = 100, element 3 of partition
      // 2, both from 0, is at 203.
      put_i(s, table[at(c) * at(NI) + at(i)], 4);
      return s;
    });
  }
}

}  // namespace classification::nuedyn
