#include "analyses/factorial/acmspe.h"

#include <algorithm>
#include <string>
#include <vector>

#include "analyses/factorial/acm_common.h"
#include "state/run_state.h"
#include "runtime/format.h"
#include "runtime/units.h"

namespace acm {

using program::Next;
using program::put_a;
using program::put_i;

namespace {

// The follow-up files, written in the current directory on units of their own.
constexpr int JOB_UNIT = 30, TABLE_UNIT = 31;
constexpr const char* JOB_FILE = "ACMSPECOR.PAR";
constexpr const char* TABLE_FILE = "ACMSPECOR.CLG";
constexpr const char* EIGENVALUE_FILE = "VP.DAT";

// The categories of one line of the follow-up table that the record format of the job
// names; a table with more categories names them all.
constexpr int TABLE_LINE_CATEGORIES = 500;

// Opens a follow-up file for writing; false after a message on the listing. Like the
// step's outputs, it takes its new content only when the program ends normally.
bool open_output(program::Frame& f, int unit, const char* name) {
  rt::OpenSpec spec;
  spec.file = name;
  spec.status = rt::Status::Unknown;
  spec.action = rt::Action::ReadWrite;
  spec.form = rt::Form::Formatted;
  spec.staged = true;
  const int st = f.rs.units.open(unit, spec);
  if (st == 0) return true;
  f.line("");
  f.free_line({"ACMSPE: IMPOSSIBLE D'OUVRIR LE FICHIER", name, ":", rt::iostat_text(st)});
  return false;
}

// Writes one line of a follow-up file; false after a message on the listing.
bool put_line(program::Frame& f, int unit, std::string_view text) {
  const int st = f.rs.units.write_line(unit, text);
  if (st == 0) return true;
  f.line("");
  f.free_line({"ACMSPE: ERREUR D'ECRITURE SUR", f.rs.units.name(unit), ":", rt::iostat_text(st)});
  return false;
}

// ACMSPE's flat counts: over all individuals and, with supplementary individuals, over the
// active ones.
void print_flat_counts(program::Frame& f, const Settings& s, const Cards& cards,
                       const Categories& cat) {
  const bool all_active = s.NI == s.NI1;
  const std::string rule = " " + std::string(all_active ? 45 : 72, '-');
  f.line(std::string(1, f.rs.unites.CSAUT) +
         "TRIS A PLAT  (LES MODALITES MISES EN SUPPLEMENTAIRES SONT PRECEDEES D'UN *)");
  f.line("");
  if (all_active) {
    std::string l = " VARIABLE  MODALITE   NOM    Effectif Pourcentage (";
    put_i(l, s.NI, 5);
    l += " individus)";
    f.line(l);
  } else {
    f.line(" VARIABLE  MODALITE   NOM    Effectif Pourcentage   Effectif Pourcentage");
    std::string l(28, ' ');
    l += "sur ";
    put_i(l, s.NI, 5);
    l += " individus  sur";
    put_i(l, s.NI1, 5);
    l += " individus actifs";
    f.line(l);
  }
  f.line("");
  f.line(rule);
  for (size_t q = 0; q < static_cast<size_t>(s.NQ); ++q) {
    const int number = static_cast<int>(q) + 1;
    std::string l = " Q";
    put_i(l, number, number < 10 ? 1 : number < 100 ? 2 : 3);
    l += ' ';
    put_a(l, cards.QNAMES[q], 4);
    f.line(l);
    for (int k = 0; k < cat.NCATQ[q]; ++k) {
      const size_t at = static_cast<size_t>(cat.OFFQ[q] + k);
      l = "           ";
      put_i(l, cat.CODES[at], 5);
      l += cat.FLAGS[at] == 1 ? "       " : "     * ";
      put_a(l, cat.CATNAMES[at], 4);
      l += "  ";
      put_i(l, cat.COUNTS[at], 7);
      put_f(l, cat.COUNTS[at] * 100.0 / s.NI, 8, 2);
      if (!all_active) {
        l += "  ";
        put_i(l, cat.ACTIVE[at], 7);
        put_f(l, s.NI1 > 0 ? cat.ACTIVE[at] * 100.0 / s.NI1 : 0.0, 8, 2);
      }
      f.line(l);
    }
    f.line(rule);
  }
}

// The protocol of the ANCORR step of the follow-up job; its file names are placeholders
// that the user replaces.
std::vector<std::string> job_lines(const Settings& s, const Categories& cat) {
  const int STFI = s.NI2 > 0 ? 3 : 1, STFJ = cat.NJ2 > 0 ? 3 : 1;
  std::vector<std::string> out = {"$RUN ANCORR", "$L080", "$PRT=TOTO", "$PAR=.", "     TITRE ;"};
  std::string l = "     PARAM NI=";
  put_i(l, s.NI, 5);
  l += " NJ=";
  put_i(l, cat.NJ, 5);
  l += " NF=";
  put_i(l, s.NF, 2);
  l += " NI2=";
  put_i(l, s.NI2, 5);
  l += " NJ2=";
  put_i(l, cat.NJ2, 5);
  l += " LECIJ=1 STFI=";
  put_i(l, STFI, 1);
  l += " STFJ=";
  put_i(l, STFJ, 1);
  l += ";";
  out.push_back(l);
  out.push_back("     OPTIONS ;");
  if (cat.NJ2 > 0) {
    l = "     ORGAN ";
    put_i(l, cat.NJ1, 5);
    l += "*1";
    put_i(l, cat.NJ2, 5);
    l += "*0;";
    out.push_back(l);
  }
  // The category names, 10 items of 5 characters to a line, the closing ";" the last item.
  std::vector<std::string> items;
  for (const std::string& name : cat.NAMES2) {
    std::string item = " ";
    put_a(item, name, 4);
    items.push_back(item);
  }
  items.push_back("    ;");
  for (size_t k = 0; k < items.size(); k += 10) {
    l = k == 0 ? "     FLISTE " : std::string(12, ' ');
    for (size_t m = k; m < std::min(items.size(), k + 10); ++m) l += items[m];
    out.push_back(l);
  }
  out.push_back("     (1X,A4,1X," + std::to_string(std::max(cat.NJ, TABLE_LINE_CATEGORIES)) +
                "F1.0) ;");
  out.push_back("$F11=xxxxxx.DAT");
  out.push_back("$F21=xxxxxx.I1");
  if (STFI == 3) out.push_back("$F22=xxxxxx.I2");
  out.push_back("$F23=xxxxxx.J1");
  if (STFJ == 3) out.push_back("$F24=xxxxxx.J2");
  out.push_back("$END");
  return out;
}

// The follow-up job: the ANCORR protocol and the disjunctive table of all individuals.
void write_job(program::Frame& f, const Settings& s, const Categories& cat) {
  RunState& rs = f.rs;
  const bool job_open = open_output(f, JOB_UNIT, JOB_FILE);
  const bool table_open = open_output(f, TABLE_UNIT, TABLE_FILE);
  f.line("");
  f.line(" FICHIER ACMSPE.CLG : protocole zadurectif");
  f.line("");
  if (job_open) {
    for (const std::string& l : job_lines(s, cat))
      if (!put_line(f, JOB_UNIT, l)) break;
  }
  program::ScratchFile s1(rs, f.row_scratch);
  if (table_open) {
    std::vector<double> z(static_cast<size_t>(cat.NJ));
    double weight = 0.0;
    std::string ident, l;
    for (int i = 0; i < s.NI; ++i) {
      check_io(rs, s1, s1.read(ident, {&weight, 1}, z));
      l = " ";
      put_a(l, ident, 4);
      l += ' ';
      for (double v : z) put_i(l, static_cast<long long>(v + 0.05), 1);
      if (!put_line(f, TABLE_UNIT, l)) break;
    }
  }
  if (job_open) rs.units.close(JOB_UNIT);
  if (table_open) rs.units.close(TABLE_UNIT);
  check_io(rs, s1, s1.rewind());
}

}  // namespace

// LECSPE: one pass over the data for ACMSPE.
int LECSPE(program::Frame& f, Settings& s, const Cards& cards, Categories& cat, RowSource& src) {
  // The first category beyond the room of NJMAX stops the pass.
  const Discovery d = discover_categories(f, s, src, true);
  const std::vector<Found>& found = d.found;
  const int rows = d.rows;
  if (d.full) {
    const int nj = static_cast<int>(found.size()) + 1;
    f.line("");
    std::string l = " LE NOMBRE DE MODALITES =";
    put_i(l, nj, 5);
    l += " DEPASSE LE NOMBRE MAXIMUM DONNE =";
    put_i(l, s.NJMAX, 5);
    f.line(l);
    f.line(RESUMES);
    s.NJMAX = nj;
    restart_data(f, src);
    return 1;
  }
  s.NI = rows;

  if (!rows_checked(f, s, rows)) return 2;

  const int maxq = place_categories(found, s.NQ, cat);
  if (maxq > s.MODMAX) {
    f.line("");
    std::string l = " LE MAXIMUM DE MODALITES PAR QUESTION =";
    put_i(l, maxq, 5);
    l += " DEPASSE LE MAXIMUM AUTORISE =";
    put_i(l, s.MODMAX, 5);
    f.line(l);
    s.MODMAX = maxq;
    l = std::string(RESUMES);
    put_i(l, s.MODMAX, 5);
    f.line(l);
    restart_data(f, src);
    return 1;
  }
  sort_and_flag(s, cards, true, cat);
  name_categories(cards, s.NQ, cat);
  print_flat_counts(f, s, cards, cat);
  print_rank_names(f, cards, s.NQ, cat);
  return 0;
}

// MATSPE: the matrix of the specific analysis, its trace, and the follow-up job.
void MATSPE(program::Frame& f, const Settings& s, const Cards& cards, const Categories& cat,
            Matrix& m) {
  (void)cards;
  build_matrix(f, s, cat, m);
  const size_t nj1 = static_cast<size_t>(cat.NJ1);
  m.VAR = 0.0;
  for (size_t j = 0; j < nj1; ++j)
    if (m.c[j] != 0.0) m.VAR += m.S[j * nj1 + j];
  write_job(f, s, cat);
}

void write_eigenvalues(program::Frame& f, std::span<const double> VAL) {
  if (!open_output(f, TABLE_UNIT, EIGENVALUE_FILE)) return;
  const rt::Format fmt = rt::Format::parse("(E15.8)");
  double sum = 0.0;
  bool ok = true;
  for (double v : VAL) {
    sum += v;
    if (ok) ok = rt::write_unit(f.rs.units, TABLE_UNIT, fmt, {v}) == 0;
  }
  if (ok) ok = rt::write_unit(f.rs.units, TABLE_UNIT, fmt, {sum}) == 0;
  if (!ok) {
    f.line("");
    f.free_line({"ACMSPE: ERREUR D'ECRITURE SUR", EIGENVALUE_FILE});
  }
  f.rs.units.close(TABLE_UNIT);
}

}  // namespace acm

// ACMSPE: specific multiple correspondence analysis.
void ACMSPE(RunState& rs, int& MEMOIR, int& status) {
  static const acm::Variant kAcmspe{
      {" Z E V A N - 99 -", "", " ACMSPE - ANALYSE DES CORRESPONDANCES MULTIPLES SPECIFIQUE"},
      true};
  acm::run_program(rs, MEMOIR, status, kAcmspe);
}
