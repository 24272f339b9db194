#pragma once
// The keywords of the parameter statements of a procedure step (PARAM, GRAPHE, REGRES, AIDES):
// each is a numeric value ('N') or an option ('O') with its number among the statement's values
// or options, from 1. The parser reads the statements through these tables, and the step
// procedures take a statement's values and options by keyword name through them, so that a
// keyword's place is written once.
#include <cstddef>
#include <string_view>

namespace statement_keywords {

struct Keyword {
  std::string_view key;
  char type;   // 'N': a numeric value, 'O': an option
  int number;  // its place among the values or the options, from 1
};

inline constexpr Keyword PARAM[] = {
    {"NPLACE", 'N', 1},  {"NCL", 'N', 2},     {"NMAX", 'N', 3},    {"NTIR", 'N', 4},
    {"NETAL", 'N', 5},   {"NITER", 'N', 6},   {"RAYON", 'N', 7},   {"NT", 'N', 8},
    {"NT2", 'N', 9},     {"NG", 'N', 10},     {"NPAS", 'N', 11},   {"KF", 'N', 12},
    {"NP", 'N', 13},     {"NCLAS", 'N', 14},  {"NOEUD", 'N', 15},  {"IOPT", 'N', 16},
    {"NNS", 'N', 17},    {"NF", 'N', 18},     {"OPTION", 'N', 19}, {"EFFMIN", 'N', 20},
    {"IMPVP", 'O', 1},   {"IMPFI", 'O', 2},   {"IMPFJ", 'O', 3},   {"HISTO", 'O', 4},
    {"DESCRI", 'O', 5},  {"ARBRE", 'O', 6},   {"IPOND", 'O', 7},   {"ISORT", 'O', 8},
    {"DIPOLE", 'O', 9},  {"KIJ", 'O', 10},    {"KI", 'O', 11},     {"KJ", 'O', 12},
    {"IGCOS", 'O', 13},  {"IMPFIP", 'O', 14}, {"IMPFIS", 'O', 15}, {"IMPFJP", 'O', 16},
    {"IMPFJS", 'O', 17}, {"MODSUP", 'O', 18},
};
inline constexpr Keyword GRAPHE[] = {
    {"X", 'N', 1},  {"Y", 'N', 2},     {"NCHAR", 'N', 3},  {"NPAGE", 'N', 4},  {"IK", 'N', 5},
    {"JK", 'N', 6}, {"NPART", 'N', 7}, {"IP", 'O', 1},     {"IS", 'O', 2},     {"JP", 'O', 3},
    {"JS", 'O', 4}, {"MODIF", 'O', 5}, {"CONTRI", 'O', 6}, {"ELLIPS", 'O', 7},
};
inline constexpr Keyword REGRES[] = {
    {"TYPREG", 'N', 1},  {"NGR1", 'N', 2},   {"NGR2", 'N', 3},  {"NGR3", 'N', 4},
    {"NGR4", 'N', 5},    {"FENTR", 'N', 6},  {"FSORT", 'N', 7}, {"KBMAX", 'N', 8},
    {"KB1", 'N', 9},     {"KB2", 'N', 10},   {"NMOY", 'O', 1},  {"IMPYY", 'O', 2},
    {"IMPVOIS", 'O', 3}, {"IMPAFF", 'O', 4},
};
inline constexpr Keyword AIDES[] = {
    {"KF", 'N', 1},     {"ORDRE", 'N', 2}, {"NOMBRE", 'N', 3}, {"NBRE", 'N', 3},
    {"POURC", 'N', 4},  {"NPAGE", 'N', 5}, {"IP", 'O', 1},     {"IS", 'O', 2},
    {"JP", 'O', 3},     {"JS", 'O', 4},    {"RESUME", 'O', 5}, {"RECAPI", 'O', 6},
    {"DUZERI", 'O', 7}, {"CLAIR", 'O', 8},
};

// The index, from 0, of a keyword of a statement among its values ('N') or its options ('O'):
// `value<GRAPHE>("X")`, `option<AIDES>("CLAIR")`. A name the statement lacks, or of the other
// kind, stops the build.
template <std::size_t N>
consteval int place(const Keyword (&table)[N], std::string_view key, char type) {
  for (const Keyword& k : table)
    if (k.key == key) {
      if (k.type != type) throw "the keyword is of the statement's other kind";
      return k.number - 1;
    }
  throw "no keyword of that name in the statement";
}
template <const auto& Table>
consteval int value(std::string_view key) {
  return place(Table, key, 'N');
}
template <const auto& Table>
consteval int option(std::string_view key) {
  return place(Table, key, 'O');
}

}  // namespace statement_keywords
