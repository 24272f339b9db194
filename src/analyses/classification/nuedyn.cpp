#include "analyses/classification/nuedyn.h"

#include <charconv>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "analyses/classification/nuedyn_run.h"
#include "cards/liste_state.h"
#include "cards/program_cards.h"
#include "cards/labels_classification.h"
#include "cards/reader_state.h"
#include "opener/defuni.h"
#include "monitor/progstart.h"
#include "numeric/relative_weights.h"
#include "runtime/stop.h"
#include "workfiles/fmtstd.h"
#include "workfiles/partition_file.h"
#include "workfiles/short_file.h"
#include "workfiles/tables.h"
#include "state/program.h"

using numeric::clamp_int;

using namespace cards;
using namespace workfiles;

namespace classification {

bool classic_draws(int N, long long values_in_step) {
  // 5^15 has order 91 modulo 8191: the 91st value repeats the first.
  return N <= 8190 && values_in_step < 91;
}

void ALEATO(int previous_draw, std::vector<int>& values, int n, int N, int seed, long long& X,
            bool classic) {
  if (previous_draw == 0) X = seed;
  values.resize(static_cast<size_t>(n));
  if (classic) {
    for (int v = 0; v < n; ++v) {
      for (int s = 0; s < 15; ++s) X = (5 * X) % 8191;
      values[static_cast<size_t>(v)] = static_cast<int>(X % N) + 1;
    }
    return;
  }
  // A 64-bit counter through a mixing function (period 2^64, every value reached), taken
  // into 1 ... N by rejection so that every row is as likely.
  auto state = static_cast<std::uint64_t>(X);
  auto next = [&state] {
    state += 0x9E3779B97F4A7C15ULL;
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  };
  const auto range = static_cast<std::uint64_t>(std::max(N, 1));
  const std::uint64_t limit = UINT64_MAX - UINT64_MAX % range;  // the draws kept: below it
  for (int v = 0; v < n; ++v) {
    std::uint64_t z = next();
    while (z >= limit) z = next();
    values[static_cast<size_t>(v)] = static_cast<int>(z % range) + 1;
  }
  X = static_cast<long long>(state);
}

namespace nuedyn {

namespace {

constexpr cards::Programs PROGRAM = "NUEDYN";
constexpr int PROGRAM_CODE = PROGRAM.code();
constexpr int CARD_PARAM = cards::NUEDYN_CARDS.ordinal("PARAM"),
              CARD_OPTIONS = cards::NUEDYN_CARDS.ordinal("OPTIONS"),
              CARD_NOYAUX = cards::NUEDYN_CARDS.ordinal("NOYAUX"),
              CARD_LISTE = cards::NUEDYN_CARDS.ordinal("LISTE"),
              CARD_LISTE_ETALONS = cards::NUEDYN_CARDS.ordinal("LISTE_ETALONS");
using cards::labels::nuedyn::OPTIONS_LABEL;
using cards::labels::nuedyn::PARAM_LABEL;
constexpr std::string_view NOYAUX_LABEL = "NOYAUX (EFFECTIFS DES NCL NOYAUX) :";
constexpr std::string_view LISTE_DATA = "LISTE (LECTURE DU TABLEAU DES DONNEES - A,F) :";
constexpr std::string_view LISTE_STANDARDS = "LISTE (LECTURE DU TABLEAU DES ETALONS - A,F) :";

// ---------------------------------------------------------------------------------------
// Reading.

void file_message(const Frame& f, int count, std::string_view word, int unit) {
  short_file(f.rs, count, word, unit, ShortForm::OneLine);
}

// A parameter out of its range: the free-form message; the program ends.
Next refuse(const Frame& f, std::string_view name, long long value) {
  invalid_value(f, name, value);
  return Next::Error;
}

// More classes than elements would only print empty ones, and a kernel of more standard
// elements than the set has lists the set over again: drawn kernels take their elements
// among the rows. Checked on the cards' NI, then on the rows read when the file is shorter.
// (Kernels given by the user bring their elements, one at least each.)
Next drawn_kernels_fit(const Run& r, int rows) {
  if (r.NTIR < 1) return Next::Go;
  if (r.NCL > rows) return refuse(r.f, "NCL", r.NCL);
  if (r.NETAL > rows) return refuse(r.f, "NETAL", r.NETAL);
  return Next::Go;
}

// The table and the standard elements given by the user, from their units (LECNUE's reading).
// 1 after the message of a table that cannot be read.
int read_tables(Run& r) {
  Frame& f = r.f;
  const int NJ = r.NJ, announced = r.NI;
  // The tables, once the cards that describe them are read: a LISTE card that does not
  // describe NJ variables is refused before the table is filled. They grow with the rows
  // read, not with the count announced: a file shorter than NI takes the room of its rows.
  auto tables = [&] { r.W.assign(at(NJ), 1.0); };
  const size_t most = at(announced) + at(r.NTIR == 0 ? r.NTOT : 0);
  auto room = [&](int i) {
    if (at(i) < r.ids.size()) return;
    const size_t n = std::min(most, std::max({at(i) + 1, 2 * r.ids.size(), size_t{1024}}));
    r.ids.resize(n, std::string(4, ' '));
    r.x.resize(n * at(NJ), 0.0);
    r.p.resize(n, 0.0);
    r.Q.resize(n, 0.0);
  };
  double& PTOT = r.PTOT;
  int read = 0;
  if (r.IOPT == 1) {
    tables();
    std::string fmt;
    FMTSTD(f.rs, "FACT", fmt);
    std::vector<double> factors(at(r.NFSTOC));
    auto get = [&](int i, int unit) {
      room(i);
      int iend = 0;
      double iner = 0.0;
      TABFAC(f.rs, r.ids[at(i)], iner, r.p[at(i)], factors, r.NFSTOC, unit, fmt, iend, r.stored);
      if (iend != 0) return false;
      std::copy_n(factors.begin(), NJ, r.x.begin() + static_cast<long>(at(i) * at(NJ)));
      return true;
    };
    // A record whose squared distance to the origin is beyond the reals would turn every
    // criterion and variance into Infinity: refused, named, as a value that is not finite.
    auto far_record = [&](int i, int record, std::string_view file) {
      double s = 0.0;
      for (int j = 0; j < NJ; ++j) {
        const double v = r.x[at(i) * at(NJ) + at(j)];
        s += v * v;
        if (std::isfinite(s)) continue;
        f.line("");
        std::string l = program::record_words(record, r.ids[at(i)], file) + " : FACTEUR";
        put_i(l, j + 1, 4);
        f.line(l + " (" + rt::value_text(rt::OutItem(v)) + "),");
        f.line(" SA DISTANCE A L'ORIGINE AU CARRE N'EST PAS FINIE - STOP");
        return true;
      }
      return false;
    };
    // A record of weight 0 (an element its analysis left out) is left out here too and
    // named, as the hierarchical classifications do: the partition file holds the others,
    // each with its own identifier.
    LeftOutRecords dropped;
    std::vector<int> record_of;  // the record of the file each row kept was read from
    int records = 0;
    for (; records < announced; ++records) {
      if (!get(read, r.data_unit)) break;
      if (program::negative_weight(f, records + 1, r.ids[at(read)], r.p[at(read)], "FACTEURS"))
        return 1;
      if (!(r.p[at(read)] > 0.0)) {
        dropped.add(records, r.ids[at(read)]);
        continue;
      }
      if (far_record(read, records + 1, "FACTEURS")) return 1;
      record_of.push_back(records + 1);
      ++read;
    }
    if (records == 0) {
      file_message(f, 0, "FACTEURS", r.data_unit);
      return 1;
    }
    if (records < announced)
      rows_short_of_announced(f.rs, records, announced, r.data_unit);
    else
      rows_beyond_announced(f.rs, announced, r.data_unit);
    dropped.list(f);
    if (read == 0) {
      file_message(f, 0, "FACTEURS", r.data_unit);
      return 1;
    }
    if (r.NTIR == 0) {
      for (int s = 0; s < r.NTOT; ++s) {
        if (!get(read + s, r.standard_unit)) {
          file_message(f, s, "ETALONS", r.standard_unit);
          return 1;
        }
        // A standard is a centre of a first partition: it must weigh.
        const std::string& id = r.ids[at(read + s)];
        if (program::negative_weight(f, s + 1, id, r.p[at(read + s)], "ETALONS")) return 1;
        if (!(r.p[at(read + s)] > 0.0)) {
          f.line("");
          f.line(program::record_words(s + 1, id, "ETALONS") + " : POIDS NUL - STOP");
          return 1;
        }
        if (far_record(read + s, s + 1, "ETALONS")) return 1;
      }
    }
    // The weights are relative: brought by a power of two below 1, so that their total, and
    // the products of the distances, stay within the doubles whatever their unit.
    const int rows = read + (r.NTIR == 0 ? r.NTOT : 0);
    const std::span<double> weights(r.p.data(), at(rows));
    // A weight below 2^-800 of the largest (or lost by the scaling) leaves the products of two
    // weights no room for the distances, even once centred (metric).
    long lost = numeric::scale_weights(weights, numeric::weight_exponent(weights));
    if (lost < 0) lost = numeric::first_weight_below(weights, 0x1p-800);
    if (lost >= 0) {
      const bool standard = lost >= read;
      const int record = standard ? static_cast<int>(lost) - read + 1 : record_of[at(lost)];
      program::far_weight(f, record, r.ids[at(lost)], standard ? "ETALONS" : "FACTEURS");
      return 1;
    }
    for (double w : weights) PTOT += w;
  } else {
    std::vector<std::string> names(at(NJ), std::string(4, ' '));
    auto& formats = reader_state(f.rs).liste.FMTLEC;
    if (program::read_card(f, {.code = "LIST",
                               .label = LISTE_DATA,
                               .card = CARD_LISTE,
                               .nnames = NJ,
                               .names = names,
                               .text = std::span<char>(formats[0].data(), formats[0].size())}) != 0)
      return 1;
    if (r.NTIR == 0 &&
        program::read_card(f, {.code = "LIST",
                               .label = LISTE_STANDARDS,
                               .card = CARD_LISTE_ETALONS,
                               .nnames = NJ,
                               .names = names,
                               .text = std::span<char>(formats[1].data(), formats[1].size())}) != 0)
      return 1;
    tables();
    auto get = [&](int i, int unit, std::string& fmt) {
      room(i);
      int iend = 0;
      TABLAF(f.rs, r.ids[at(i)], std::span<double>(r.x.data() + at(i) * at(NJ), at(NJ)), NJ, unit,
             std::span<char>(fmt.data(), fmt.size()), iend);
      return iend == 0;
    };
    for (; read < announced; ++read)
      if (!get(read, r.data_unit, formats[0])) break;
    if (read == 0) {
      file_message(f, 0, "DONNEES", r.data_unit);
      return 1;
    }
    if (read < announced)
      rows_short_of_announced(f.rs, read, announced, r.data_unit);
    else
      rows_beyond_announced(f.rs, announced, r.data_unit);
    if (r.NTIR == 0)
      for (int s = 0; s < r.NTOT; ++s)
        if (!get(read + s, r.standard_unit, formats[1])) {
          file_message(f, s, "ETALONS", r.standard_unit);
          return 1;
        }
  }
  if (drawn_kernels_fit(r, read) != Next::Go) return 1;
  r.NROW = read + (r.NTIR == 0 ? r.NTOT : 0);
  r.ids.resize(at(r.NROW));
  r.x.resize(at(r.NROW) * at(NJ));
  r.p.resize(at(r.NROW));
  r.Q.resize(at(r.NROW));
  r.NI = read;
  if (r.NTIR == 0) {
    for (int s = 0; s < r.NTOT; ++s) r.kernel[at(s)] = read + s + 1;
    r.NI = read + r.NTOT;
  }
  return 0;
}

// LECNUE (after its reading, read_tables): the print and the metric.
int LECNUE(Run& r) {
  if (r.IOUT != 0) print_table(r);
  return metric(r);
}

// ---------------------------------------------------------------------------------------
// The draws, their listings and the partition file.

// FORTES: the strong forms refined by the draw's partition. Returns false when they
// overflow NFORT.
bool FORTES(Run& r) {
  const int NFF = strong_forms(r);
  print_strong_forms(r, NFF);
  return NFF <= r.NFORT;
}

// STOPAR: the partition file, then its summary. Returns false when it cannot be closed.
bool STOPAR(Run& r) {
  const int NI = r.NI, NP = r.draws + 1;
  std::vector<int> table, counts;
  stored_partitions(r, table, counts);
  std::vector<std::string> ids(r.ids.begin(), r.ids.begin() + NI);
  try {
    if (write_partition_file(r.f.rs, ids, table, NP, r.part_unit) != 0) {
      close_failure(r.f, "PARTITIONS", r.part_unit);
      return false;
    }
  } catch (rt::FieldOverflow& e) {
    // The numbers are class and form numbers, not data: a rescaling would change nothing.
    long long v = 0;
    const bool number =
        !e.not_finite &&
        std::from_chars(e.value.data(), e.value.data() + e.value.size(), v).ec == std::errc();
    if (number && v > r.NCL)
      e.advice = " C'EST UN NUMERO DE FORME FORTE : MOINS DE TIRAGES OU DE CLASSES, OU STAF=0";
    else if (number)
      e.advice = " C'EST UN NUMERO DE CLASSE : MOINS DE CLASSES, OU STAF=0";
    throw;
  }
  print_stored(r, table, counts);
  return true;
}

// DYNTIR: every draw, its listings and its strong forms.
Next DYNTIR(Run& r) {
  const int NCL = r.NCL;
  const size_t cols = at(NCL) * at(r.NITER);
  r.U.assign(cols, 0.0);
  r.V.assign(cols, 0.0);
  r.E.assign(cols, 0.0);
  r.F.assign(cols, 0.0);
  r.C.assign(at(r.NITER), 0.0);
  r.sums.assign(3 * at(r.NITER), 0.0);
  r.kc.assign(at(NCL) * at(r.NJ), 0.0);
  r.cc.assign(at(NCL) * at(r.NJ), 0.0);
  r.km.assign(at(NCL), 0.0);
  r.cm.assign(at(NCL), 0.0);
  r.csize.assign(at(NCL), 0);
  r.cstart.assign(at(NCL), 0);
  r.empty.assign(at(NCL), 0);
  r.members.assign(at(r.NI), 0);
  r.cls.assign(at(r.NI), 0);
  const int passes = r.NTIR == 0 ? 1 : r.NTIR;
  const Blocks blocks(r);
  for (int d = 1; d <= passes; ++d) {
    if (r.NTIR != 0) {
      std::string l(1, r.f.rs.unites.CSAUT);
      l += "********** TIRAGE AU HASARD DES NOYAUX  NUMERO";
      put_i(l, d, 3);
      r.f.line(l);
      r.f.line("");
      ALEATO(d - 1, r.kernel, r.NTOT, r.NI, r.HASARD, r.X,
             classic_draws(r.NI, static_cast<long long>(passes) * r.NTOT));
    }
    std::fill(r.empty.begin(), r.empty.end(), 0);
    IMPIND(r, r.KS, r.kernel, NCL, false);
    const Next n = PARTIT(r);
    if (n != Next::Go) return n;
    if (r.ISORT != 1) member_listings(r);
    print_draw(r);
    if (!FORTES(r)) return Next::Error;
  }
  r.NFORT = r.NFF;
  IMPFOR(r);
  return Next::Go;
}

// ---------------------------------------------------------------------------------------
// The program.

Next open_units(Run& r, int& status) {
  Frame& f = r.f;
  if (r.LECIJ == 2) {
    r.data_unit = f.rs.unites.IENTR;
  } else {
    DEFUNI(f.rs, r.LECIJ == 3 ? "LBIN" : "LECT", "OUVE", r.data_unit, 1, status);
    if (status != 0) return Next::Return;
  }
  if (r.LECNO == 2) {
    r.standard_unit = f.rs.unites.IENTR;
  } else if (r.LECNO == 1 || r.LECNO == 3) {
    DEFUNI(f.rs, r.LECNO == 3 ? "LBIN" : "LECT", "OUVE", r.standard_unit, 2, status);
    if (status != 0) return Next::Return;
  }
  if (r.STAF > 0) {
    DEFUNI(f.rs, "ECRI", "OUVE", r.part_unit, 1, status);
    if (status != 0) return Next::Return;
  }
  return Next::Go;
}

Next run(Run& r, int& MEMOIR, int& status, Words& used) {
  Frame& f = r.f;
  if (program::read_title(f) != Next::Go) return Next::Error;
  cards::Keywords<PARAM_LABEL> v;
  if (program::read_keywords<PROGRAM>(f, "16I5", CARD_PARAM, v) != 0) return Next::Error;
  r.NI = v.get<"NI">();
  r.NJ = v.get<"NJ">();
  r.NFSTOC = v.get<"NFSTOC">();
  r.IOPT = v.get<"IOPT">();
  r.NCL = v.get<"NCL">();
  r.NFORT = v.get<"NFORT">();
  r.IPOND = v.get<"IPOND">();
  r.LECIJ = v.get<"LECIJ">();
  r.LECNO = v.get<"LECNO">();
  r.STAF = v.get<"STAF">();
  if (r.NFSTOC == 0) r.NFSTOC = r.NJ;
  r.stored = stored_factors(v.get<"NFSTOC">(), r.NFSTOC);
  if (r.LECIJ == 0) r.LECIJ = 1;
  if (r.LECNO == 0) r.LECNO = 1;
  // Values no table can be read with, refused before any unit is opened.
  if (r.NI < 1) return refuse(f, "NI", r.NI);
  if (r.NJ < 1) return refuse(f, "NJ", r.NJ);
  if (r.NCL < 1) return refuse(f, "NCL", r.NCL);
  if (r.NFSTOC < r.NJ) {
    invalid_value(f, "NFSTOC", r.NFSTOC);
    f.free_line({"NFSTOC DOIT ETRE AU MOINS EGAL A NJ=", r.NJ});
    return Next::Error;
  }
  if (r.LECIJ < 1 || r.LECIJ > 3) return refuse(f, "LECIJ", r.LECIJ);
  if (r.LECNO < -1 || r.LECNO > 3) return refuse(f, "LECNO", r.LECNO);
  Next n = open_units(r, status);
  if (n != Next::Go) return n;
  cards::Keywords<OPTIONS_LABEL> o;
  if (program::read_keywords<PROGRAM>(f, "16I5", CARD_OPTIONS, o) != 0) return Next::Error;
  r.NTIR = o.get<"NTIR">();
  r.NETAL = o.get<"NETAL">();
  r.NITER = o.get<"NITER">();
  r.IOUT = o.get<"IOUT">();
  r.ISORT = o.get<"ISORT">();
  r.HASARD = o.get_or<"HASARD">(23);
  if (const Next n = drawn_kernels_fit(r, r.NI); n != Next::Go) return n;
  if (MEMOIR < r.NCL) {
    f.line("");
    f.line(" POUR LA LECTURE DES CARTES PARAMETRES");
    used = r.NCL;
    return Next::Memory;
  }
  // The listing numbers the draws in three columns, and every draw lists its partition.
  if (r.NTIR < 0 || r.NTIR > 999) return refuse(f, "NTIR", r.NTIR);
  // A kernel of more standard elements than the set has elements lists the set over again.
  if (r.NTIR >= 1 && r.NETAL < 1) return refuse(f, "NETAL", r.NETAL);
  if (r.NITER < 1) return refuse(f, "NITER", r.NITER);
  // The generator stays at 0 from a seed of 0 or a multiple of 8191.
  if (r.NTIR >= 1 && (r.HASARD < 0 || r.HASARD % 8191 == 0)) return refuse(f, "HASARD", r.HASARD);
  if (r.NTIR == 0 && r.LECNO == -1) return refuse(f, "LECNO", r.LECNO);
  if (r.NTIR == 0) {
    // The need of a set of NI + NCL rows at least, checked before the NCL kernel sizes are
    // read.
    // The rows are not counted here: they are once read.
    const Words least = (Words(r.NJ) + 7) * r.NCL + (Words(2) * r.NJ + 10) * r.NCL;
    used = least;
    if (const Next fits = program::check_memory(f, least, MEMOIR); fits != Next::Go) return fits;
  }
  r.KS.assign(at(r.NCL), r.NETAL);
  if (r.NTIR == 0) {
    // A shorter list leaves kernels of no place, reported below.
    if (program::read_list_card(f, "16I5", NOYAUX_LABEL, CARD_NOYAUX, r.NCL, r.KS) != 0)
      return Next::Error;
    for (int k = 0; k < r.NCL; ++k) {
      if (r.KS[at(k)] >= 1) continue;
      // A kernel of no standard element has no distance to any element: refused.
      f.line("");
      f.free_line({"ATTENTION, ci dessus effectif nul ou manquant"});
      f.free_line({"    pour le noyau numero ", k + 1});
      return refuse(f, "NOYAUX", r.KS[at(k)]);
    }
  }
  long long ntot = 0;
  for (int k : r.KS) {
    ntot += k;
    r.MAXK = std::max(r.MAXK, k);
  }
  if (ntot > INT_MAX / 2) return refuse(f, "NOYAUX", ntot);
  r.NTOT = static_cast<int>(ntot);
  r.NTIRE = std::max(r.NTIR, 1);
  r.kernel.assign(at(r.NTOT), 0);
  if (r.IOPT < 1) {
    f.line(" ERREUR SUR LE PARAMETRE IDIST");
    return Next::Error;
  }
  f.line("");
  if (r.IOPT == 1) {
    f.line(" DISTANCE EUCLIDIENNE SUR FACTEURS");
  } else if (r.IOPT == 2) {
    f.line(" DISTANCE DU CHI2");
  } else {
    f.line(" DISTANCE EUCLIDIENNE");
    r.IOPT = 3;
  }
  if (r.IPOND == 1) {
    f.line("");
    f.line(" PONDERATION UNIFORME");
  }
  if (read_tables(r) != 0) return Next::Error;
  // The work array's need, from the rows read (the count announced is only their bound).
  const Words NROW = r.NROW;
  const Words NJ = r.NJ, NCL = r.NCL, NITER = r.NITER, NFORT = std::max(r.NFORT, 0),
              NTIRE = r.NTIRE;
  const Words M1 = (NJ + 7) * NROW + (Words(2) * NJ + 10) * NCL + r.NFSTOC + r.NTOT +
                   Words(2) * (NTIRE + 1) * NFORT + Words(4) * NITER + Words(2) * r.MAXK;
  const Words M2 = Words(4) * NITER * NCL;
  const Words M3 = r.STAF > 0 ? (NTIRE + 3) * NROW + NCL + NFORT + Words(2) * NTIRE + 1 : Words(0);
  const Words need = max(M3, M1 + M2);
  used = need;
  n = program::check_memory(f, need, MEMOIR);
  if (n != Next::Go) return n;
  used = r.STAF > 0 ? M3 : M1 + M2;
  if (LECNUE(r) != 0) return Next::Error;
  n = DYNTIR(r);
  if (n != Next::Go) return n;
  if (r.part_unit > 0) {
    // The writer's layout holds the NFF forms found, not the NFORT provided for.
    used = (NTIRE + 3) * NROW + NCL + Words(r.NFF) + Words(2) * NTIRE + 1;
    if (!STOPAR(r)) return Next::Error;
  }
  return Next::Go;
}

}  // namespace

}  // namespace nuedyn

}  // namespace classification

void NUEDYN(RunState& rs, int& MEMOIR, int& status) {
  using namespace classification;
  using namespace classification::nuedyn;
  Frame f(rs, PROGRAM_CODE);
  DEBPRG(rs, f.MODBAT, rs.unites.IENTR, rs.unites.IIMPR);
  program_banner(f, {" NUEES DYNAMIQUES (NUEDYN)"});
  Run r(f);
  Words used = 0;
  const Next next = program::guarded(f, [&]() { return run(r, MEMOIR, status, used); });
  program::end_program(f, next, used, MEMOIR);
}
