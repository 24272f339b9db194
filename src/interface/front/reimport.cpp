// SASARB, SASPAR, SASCGR: the statements that read a classification's tree, partitions and
// class centres back, or, in the integrated mode, the export steps of ZVSXPT that write
// them as tables of the output data set's library.
#include <algorithm>
#include <string>
#include <vector>

#include "interface/front/import.h"
#include "interface/front/front.h"
#include "interface/interface.h"
#include "interface/steps/frame.h"
#include "opener/monitor_text.h"
#include "runtime/format.h"

using monitor_text::fit;
using monitor_text::trim_right;

namespace {

constexpr int MAX_PARTITIONS = 50;
constexpr int FIRST_LINE = 15;  // partition numbers on the first line of a PART record
constexpr int NEXT_LINES = 16;  // and on each of its continuation lines

std::string right8(const std::string& name) {
  const std::string t(trim_right(fit(name, 8)));
  return std::string(8 - t.size(), ' ') + t;
}

// The head of the statistics-system statements: the comment, the LIBNAME lines when the
// libref has an entry, the DATA statement on output file k. Returns the entry (0: none).
int data_statement(RunState& rs, int k, const char* comment) {
  int ilib = 0;
  std::string text;
  NOMLIB(rs, k, ilib, text);
  if (ilib != 0) {
    if (comment != nullptr) import::line(rs, comment);
    import::libname_lines(rs, ilib);
  }
  import::line(rs, "DATA " + text + "; infile '" + import::output_file(rs, k, 'E') + "';");
  return ilib;
}

// The export step's head, or false when the libref has no LIBNAME entry.
bool export_step(RunState& rs, int k) {
  int ilib = 0;
  std::string text;
  NOMLIB(rs, k, ilib, text);
  if (ilib == 0) {
    // Nothing says where the table would go: say that it stays in the step's file.
    ECRMES(rs,
           " NOTE: " + std::string(trim_right(text)) + " SANS LIBNAME, " +
               import::output_file(rs, k, 'E') + " NON EXPORTE",
           90);
    return false;
  }
  import::export_head(rs, ilib, text, k);
  return true;
}

int partitions(RunState& rs) {
  const int np = rs.iface.tabprc.NP;
  if (np > MAX_PARTITIONS) {
    ECRMES(rs,
           " NOTE: VOUS DEMANDEZ LE STOCKAGE DE" + int_field(np, 5) + " PARTITIONS" +
               " - IL N'EN SERA STOCKER QUE 50",
           90);
    return MAX_PARTITIONS;
  }
  return std::max(np, 0);
}

std::string partition_name(int p) { return "_P" + std::to_string(p); }

// The names of the centre variables: the VAR list of the step, in the order of the centre
// file.
std::vector<std::string> centre_names(RunState& rs, int n) {
  std::vector<std::string> names;
  SETDSN(rs, 1);
  const int listed = NBVLIS(rs, VAR_LIST);
  for (int j = 1; j <= n; ++j) {
    std::string name = "_V" + std::to_string(j);
    if (j <= listed) {
      int type = 0, length = 0;
      NAMES(rs, VAR_LIST, j, name, type, length);
    }
    names.push_back(std::string(trim_right(fit(name, 8))));
  }
  return names;
}

}  // namespace

void SASARB(RunState& rs, int k) {
  if (rs.iface.ficsas.integrated) {
    // A table of the tree's nodes: the text column, columns 40-43, is past the end of a
    // node's record and stays blank; an element's record, after the root, carries the
    // element's identifier there. Under IDRANG that identifier is the element's rank, which
    // says where its row was and not who it is: _NOM is then read from columns 36-39, blank
    // in every record, so that the data set tells on every engine that it names nothing.
    // Identifiers of a numeric IDEN variable go to the column _NOMNUM instead: its name, which
    // every engine keeps, tells the later steps that they are numbers (a text identifier may
    // hold digits too, and the tab-text reader drops the blanks before them).
    if (!export_step(rs, k)) return;
    std::string nom = "_NOM";
    if (rs.iface.tabprc.IDRANG == 0 && NBVLIS(rs, 4) > 0) {
      SETDSN(rs, 1);
      std::string name;
      int type = 0, length = 0;
      NAMES(rs, 4, 1, name, type, length);
      if (type == 1) nom = "_NOMNUM";
    }
    import::line(rs, "'nva' " + rt::whole_int_field(1, 5));
    import::line(rs, "'nvf' " + rt::whole_int_field(5, 5));
    import::line(rs, rs.iface.tabprc.IDRANG != 0 ? "'format' '(t36,a4,t1,4f5.0,e15.0)'"
                                                 : "'format' '(t40,a4,t1,4f5.0,e15.0)'");
    import::name_entries(rs,
                         {{nom, 1, 4, 0},
                          {"_NUM", 0, 5, 0},
                          {"_P", 0, 5, 0},
                          {"_A", 0, 5, 0},
                          {"_B", 0, 5, 0},
                          { "_D",
                            0,
                            15,
                            8 }},
                         3, true);
    import::line(rs, "$run ");
    return;
  }
  data_statement(rs, k, nullptr);
  import::line(rs,
               "INPUT _NUM     1-5 _P      6-10 _A       11-15 _B       16-20 _D       E15.8 ; ");
  import::line(rs, "run;");
}

void SASPAR(RunState& rs, int k) {
  if (rs.iface.ficsas.integrated) {
    if (!export_step(rs, k)) return;
    const int np = std::min(std::max(rs.iface.tabprc.NP, 0), MAX_PARTITIONS);
    import::line(rs, "'nva' " + rt::whole_int_field(1, 5));
    import::line(rs, "'nvf' " + rt::whole_int_field(np, 5));
    // Past the first line a PART record holds sixteen numbers a line.
    import::line(rs,
                 np <= FIRST_LINE ? "'format' '(a4,15f5.0/)'" : "'format' '(a4,15f5.0/(16f5.0))'");
    partitions(rs);
    std::vector<import::NameEntry> entries = {{"_NOM", 1, 4, 0}};
    for (int p = 1; p <= np; ++p) entries.push_back({partition_name(p), 0, 4, 0});
    import::name_entries(rs, entries, 2, true);
    import::line(rs, "$run ");
    return;
  }
  data_statement(rs, k, "* genere par saspar.for; ");
  const int np = partitions(rs);
  const int head = std::min(np, FIRST_LINE);
  import::line(rs, "INPUT " + fit("_NOM", 8) + " $ 1-4 (" + fit(partition_name(1), 8) + "- " +
                       fit(partition_name(head), 8) + ") (5.)");
  int number = 1;
  for (int from = head + 1; from <= np; from += NEXT_LINES) {
    const int to = std::min(from + NEXT_LINES - 1, np);
    import::continuation(rs, number,
                         fit(partition_name(from), 8) + "-" + fit(partition_name(to), 8), " (5.)");
  }
  // A record of fifteen partitions ends with an empty line.
  if (np == FIRST_LINE) import::line(rs, "#" + rt::whole_int_field(number + 1, 3));
  import::line(rs, "; run;");
}

void SASCGR(RunState& rs, int k) {
  const TABPRC& t = rs.iface.tabprc;
  const int n = std::max(t.NV, 0);
  const bool weights = t.centre_weights == 1;
  const std::vector<std::string> names = centre_names(rs, n);
  if (rs.iface.ficsas.integrated) {
    if (!export_step(rs, k)) return;
    const int nvar = n + (weights ? 2 : 0);
    import::line(rs, "'nva' " + rt::whole_int_field(1, 5));
    import::line(rs, "'nvf' " + rt::whole_int_field(nvar, 5));
    import::line(rs, "'format' '(a4,5E15.0/(5E15.0))'");
    std::vector<import::NameEntry> entries = {{"_NOM", 1, 4, 0}};
    if (weights) {
      entries.push_back({"_POID", 0, 8, 2});
      entries.push_back({"_INER", 0, 8, 2});
    }
    for (const std::string& name : names) entries.push_back({name, 0, 8, 2});
    import::name_entries(rs, entries, 2, true);
    import::line(rs, "$run ");
    return;
  }
  data_statement(rs, k, "* genere par sascgr.for ;");
  const int head = std::min(n, weights ? 3 : 5);
  std::string first =
      "INPUT " + fit("_NOM", 8) +
      (weights ? " $ 1-4 " + fit("_POID", 8) + " E15.8 @35 (" : std::string(" $ 1-4 ("));
  for (int j = 0; j < head; ++j) first += right8(names[static_cast<std::size_t>(j)]);
  import::line(rs, first + ")(E15.8)");
  int number = 1;
  for (int from = head; from < n; from += 5) {
    std::string group;
    for (int j = from; j < std::min(from + 5, n); ++j)
      group += right8(names[static_cast<std::size_t>(j)]);
    import::continuation(rs, number, group, "(E15.8)");
  }
  // A record of five values (the weight and the inertia count) ends with an empty line.
  if (n + (weights ? 2 : 0) == 5) import::line(rs, "#" + rt::whole_int_field(number + 1, 3));
  import::line(rs, "; run;");
}
