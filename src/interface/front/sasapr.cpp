// SASAPR: the import program of a procedure step's results, and its driver line. SASFAC and
// SASTAB write the statements that read factor tables back; NOMLIB finds an output data
// set's LIBNAME entry.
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

// SASFAC adds two to this cap, so a factor table is read back with at most 82 values: _INER, _POID
// and _F1 to _F80.
constexpr int MAX_FACTORS = 80;

// The factor tables' value names: _INER, _POID, _F1 to _F80.
std::vector<std::string> factor_names(int nvar) {
  // The loop below counts names, not factors: nvar = 5 gives _INER, _POID, _F1, _F2, _F3. The
  // final resize matters only when nvar is below 2, where it cuts the two fixed names; a negative
  // nvar gives an empty list.
  std::vector<std::string> names = {"_INER", "_POID"};
  for (int f = 1; static_cast<int>(names.size()) < nvar; ++f)
    names.push_back("_F" + std::to_string(f));
  names.resize(static_cast<std::size_t>(std::max(nvar, 0)));
  return names;
}

}  // namespace

namespace import {

void line(RunState& rs, const std::string& text) {
  rs.units.write_line(rs.iface.ficsas.step_unit, text);
}

// The letter's case depends on the reader: the DATA statements ask for 'E', the export head for
// 'e'. The name has to match the one the step's outputs were written under.
std::string output_file(const RunState& rs, int k, char letter) {
  return step_prefix(rs) + step_digits_text(rs) + "." + letter + std::to_string(k);
}

void libname_lines(RunState& rs, int ilib) {
  const DEBSAS& d = rs.iface.debsas;
  // ilib is 1-based and must not be 0 here: NOMLIB's "no entry" value would wrap round to a huge
  // index. Callers test it first; the same holds for library_path and export_head.
  const std::size_t e = static_cast<std::size_t>(ilib - 1);
  line(rs, "libname " + fit(d.libref_names[e], 8) + " " + fit(d.engines[e], 8));
  line(rs, " '" + library_path(rs, ilib) + "';");
}

std::string library_path(const RunState& rs, int ilib) {
  std::string path = fit(rs.iface.debsas.paths[static_cast<std::size_t>(ilib - 1)], 64);
  // Zero bytes left in a stored path would otherwise go into the quoted text of the generated
  // program.
  std::replace(path.begin(), path.end(), '\0', ' ');
  return path;
}

void export_head(RunState& rs, int ilib, const std::string& text, int k) {
  const DEBSAS& d = rs.iface.debsas;
  const std::size_t e = static_cast<std::size_t>(ilib - 1);
  // The text is NOMLIB's "lib.member", or a bare member when no libref was given. The table line
  // takes only what follows the dot, with the padding blanks that remain of the 17 characters.
  const std::size_t dot = text.find('.');
  const std::string member = dot == std::string::npos ? text : text.substr(dot + 1);
  line(rs, "$run zvsxpt");
  line(rs, "$prt=.");
  line(rs, "$par=.");
  line(rs, "'file' '" + library_path(rs, ilib) + "'");
  line(rs, "'engine' '" + fit(d.engines[e], 8) + "'");
  line(rs, "'table' '" + member + "'");
  line(rs, "'infile' '" + output_file(rs, k, 'e') + "'");
}

void name_entries(RunState& rs, const std::vector<NameEntry>& entries, int width,
                  bool first_on_key_line) {
  std::string text = first_on_key_line ? "'noms' " : "";
  if (!first_on_key_line) line(rs, "'noms' ");
  int on_line = 0;
  for (const NameEntry& n : entries) {
    if (first_on_key_line) text += " ";
    text += "'" + fit(n.name, 8) + "'" + rt::whole_int_field(n.type, width) +
            rt::whole_int_field(n.width, width) + rt::whole_int_field(n.decimals, width) + " ";
    // A full line goes out after four entries and the text restarts empty, so only the first line
    // can carry the 'noms' key.
    if (++on_line == 4) {
      line(rs, text);
      text.clear();
      on_line = 0;
    }
  }
  // Writes a last line of one to three entries. After an exact multiple of four the text is empty
  // and nothing is added; with no entries at all, the key alone is still written.
  if (on_line > 0 || text == "'noms' ") line(rs, text);
}

void continuation(RunState& rs, int& number, const std::string& names, const std::string& tail) {
  ++number;
  line(rs, "#" + rt::whole_int_field(number, 3) + " (" + names + ")" + tail);
}

}  // namespace import

void NOMLIB(const RunState& rs, int k, int& ilib, std::string& text) {
  const DEBSAS& d = rs.iface.debsas;
  // Outputs follow the first four data-set slots: OUT1 is slot 5, index 4 here.
  const std::size_t slot = static_cast<std::size_t>(4 + k - 1);
  const std::string libref = fit(slot < d.first_parts.size() ? d.first_parts[slot] : "", 8);
  const std::string member = fit(slot < d.members.size() ? d.members[slot] : "", 8);
  ilib = 0;
  // Both the count and the array size bound the search, and the first matching entry wins. Both
  // sides are brought to 8 characters so that padding does not affect the comparison.
  for (int i = 1; i <= std::min(d.librefs, static_cast<int>(d.libref_names.size())); ++i) {
    if (fit(d.libref_names[static_cast<std::size_t>(i - 1)], 8) == libref) {
      ilib = i;
      break;
    }
  }
  auto word = [](const std::string& s) { return s.substr(0, std::min(s.find(' '), s.size())); };
  // Without a libref the member stands alone, with no leading dot; ilib alone tells the caller
  // whether a library path is known.
  text = libref == std::string(8, ' ') ? word(member) : word(libref) + "." + word(member);
  text = fit(text, 17);
}

void SASTAB(RunState& rs, int rows, int nvar, int k, const std::vector<std::string>& values) {
  (void)rows;
  const FICSAS& f = rs.iface.ficsas;
  int ilib = 0;
  std::string text;
  NOMLIB(rs, k, ilib, text);
  // Under opt_I a libref without an entry is accepted, and the statements below are then written
  // without libname lines.
  if (!f.opt_I && ilib == 0) {
    rt::write_free(rs.units, rs.iface.parsas.listing,
                   {"**ERREUR: en externe le libname doit être connu"});
    ARRMES(rs, " ", 1, 1);
  }
  if (f.integrated) {
    // The export head needs the entry's path and engine, so without one no export step is written.
    if (ilib == 0) return;
    import::export_head(rs, ilib, text, k);
    import::line(rs, "'nva' " + rt::whole_int_field(1, 5));
    import::line(rs, "'nvf' " + rt::whole_int_field(nvar, 5));
    // A factor record holds five values to a line: a format that ends every line with "/"
    // would pass over the first line of the next record when a record fills its last line.
    import::line(rs, nvar % 5 == 0 && nvar > 5 ? "'format' '(a4,5E15.0/(5E15.0))'"
                                               : "'format' '(a4,255(5E15.0/))'");
    // _NOM is the one text column counted by 'nva'; the nvar numeric columns of 'nvf' follow in
    // record order.
    std::vector<import::NameEntry> entries = {{"_NOM", 1, 8, 0}};
    for (int v = 0; v < nvar; ++v)
      entries.push_back({values[static_cast<std::size_t>(v)], 0, 8, 2});
    import::name_entries(rs, entries, 3, false);
    return;
  }
  if (ilib != 0) import::libname_lines(rs, ilib);
  import::line(rs, "DATA " + text + "; infile '" + import::output_file(rs, k, 'E') + "';");
  rt::write_free(rs.units, f.step_unit, {" * relecture de nv=", nvar, ";"});
  std::string first = "INPUT " + fit("_NOM", 8) + " $ 1-4 (";
  const int head = std::min(nvar, 5);
  for (int v = 0; v < head; ++v) first += fit(values[static_cast<std::size_t>(v)], 8);
  import::line(rs, first + ")(E15.8)");
  int number = 1;
  for (int from = head; from < nvar; from += 5) {
    const int to = std::min(from + 5, nvar) - 1;
    import::continuation(rs, number,
                         fit(values[static_cast<std::size_t>(from)], 8) + "-" +
                             fit(values[static_cast<std::size_t>(to)], 8),
                         "(E15.8)");
  }
  // A factor record of five values ends with an empty line.
  if (nvar == 5) import::line(rs, "#" + rt::whole_int_field(number + 1, 3));
  // Closes the INPUT statement, which stays open through the continuation lines.
  rt::write_free(rs.units, f.step_unit, {"; run;"});
}

void output_not_written(RunState& rs, int k, const std::string& why) {
  ECRMES(rs, " NOTE: OUT" + std::to_string(k) + "= NON ECRIT : " + why, 90);
}

void outputs_not_taken(RunState& rs, const std::string& program, const std::string& taken) {
  // The loop moves the current data set to test each output slot, so the caller's one is kept and
  // put back at the end.
  const int current = rs.iface.debsas.DSNCOU;
  for (int k = 1; k <= 4; ++k) {
    if (taken.find(static_cast<char>('0' + k)) != std::string::npos) continue;
    SETDSN(rs, 4 + k);
    if (LISDON(rs) == 0) continue;
    output_not_written(rs, k,
                       "LE PROGRAMME " + std::string(trim_right(program)) +
                           " N'A PAS DE TABLE OUT" + std::to_string(k) + "=");
  }
  SETDSN(rs, current);
}

void SASFAC(RunState& rs, int mode) {
  const std::array<int, 7>& r = rs.iface.tabprc.REIFAC;
  const int NF = r[2], NI = r[3], NI2 = r[4], NJ = r[5], NJ2 = r[6];
  // Output tables: active rows, supplementary rows, active columns, supplementary columns.
  const int tables[2][4] = {{1, 2, 3, 4}, {1, 0, 2, 0}};
  // In mode 2 the row and column tables go to outputs 1 and 2; a 0 means that no output takes the
  // supplementary elements.
  const int* t = tables[mode == 2 ? 1 : 0];
  if (NF > MAX_FACTORS) {
    ECRMES(rs,
           " NOTE: VOUS DEMANDEZ LE STOCKAGE DE" + int_field(NF, 5) + " FACTEURS -" +
               " IL N'EN SERA STOCKER QUE 80",
           90);
  }
  const int nvar = std::min(NF, MAX_FACTORS) + 2;
  const std::vector<std::string> names = factor_names(nvar);
  // Code 1 reads back the active table, 2 the supplementary one, 3 both; zero or less reads
  // nothing. n includes the supplementary elements, hence n - n2 active rows.
  auto side = [&](int code, int n, int n2, int active, int supplementary) {
    if (code <= 0) return;
    if (code != 2 && active > 0) SASTAB(rs, n - n2, nvar, active, names);
    if ((code != 2 && code != 3) || supplementary == 0) return;
    // The program writes the supplementary table only when the step has supplementary
    // elements: read back without them, it would be a file that is not there, or the one an
    // earlier run left.
    if (n2 > 0) {
      SASTAB(rs, n2, nvar, supplementary, names);
    } else {
      output_not_written(rs, supplementary, "L'ETAPE N'A PAS D'ELEMENT SUPPLEMENTAIRE");
    }
  };
  side(r[0], NI, NI2, t[0], t[1]);
  side(r[1], NJ, NJ2, t[2], t[3]);
}

void SASAPR(RunState& rs, WorkArea& area, int nmax, int iapres, int idv1, int idv2, int idv3) {
  (void)area, (void)nmax, (void)idv1, (void)idv2, (void)idv3;
  InterfaceState& st = rs.iface;
  const FICSAS& f = st.ficsas;
  const TABPRC& t = st.tabprc;
  if (iapres < 1 || iapres > 5) return;
  // Leaving before the driver is touched keeps it from naming an import program that was not
  // generated.
  if (t.REIFAC[0] == 0 && t.REIFAC[1] == 0 && t.tree_request == 0 && t.partition_request == 0 &&
      t.centre_request == 0) {
    return;
  }
  std::string name = step_prefix(rs) + step_digits_text(rs) + ".SAS";
  const bool pof = f.chained && f.integrated;
  const int driver = f.driver_unit;
  // The order of the tests matters: opt_I wins over a chained run that is not integrated, and such
  // a chained run gets only a "$*" line, which names the program without running it.
  if (pof) {
    name = name.substr(0, name.size() - 3) + "POF";
    rs.units.write_line(driver, "$usr=");
    rs.units.write_line(driver, "$inc<" + name);
  } else if (f.opt_I) {
    rs.units.write_line(driver, ";run;");
    rs.units.write_line(driver, "%inc \"" + name + "\" ; run ;;");
  } else if (f.chained) {
    rs.units.write_line(driver, "$* sas prepare dans " + name);
  } else if (f.opt_W) {
    rs.units.write_line(driver, "WIN SAS " + name);
  } else {
    rs.units.write_line(driver, "SAS " + name);
  }
  // The import lines all go to step_unit, so it must be opened on the new file before any
  // generator below is called. Replace discards a program left under the same name.
  rt::OpenSpec spec{name, rt::Status::Replace, rt::Action::ReadWrite, rt::Form::Formatted, 0};
  if (const int e = rs.units.open(f.step_unit, spec)) {
    fatal_stop(rs, " ouverture impossible du fichier " + name + " (" + rt::iostat_text(e) + ")");
  }
  // iapres comes from SASAVA's table of programs: 1 and 2 are factor tables and double as SASFAC's
  // mode, 3 is a tree, 4 partitions, 5 partitions on OUT1 with class centres on OUT2.
  switch (iapres) {
    case 1:
    case 2:
      if (t.REIFAC[0] != 0 || t.REIFAC[1] != 0) SASFAC(rs, iapres);
      break;
    case 3:
      if (t.tree_request != 0) SASARB(rs, 1);
      break;
    case 4:
    case 5:
      if (t.partition_request == 1) SASPAR(rs, 1);
      if (iapres == 5 && t.centre_request == 1) SASCGR(rs, 2);
      break;
  }
  if (f.opt_Q && !f.opt_I) {
    if (f.integrated) {
      // The program is a protocol here: a line outside a step would end the run.
      import::line(rs, "$* x quindar2.exe ;");
    } else {
      rt::write_free(rs.units, f.step_unit, {"x quindar2.exe ;"});
    }
  }
  // The unit stays open, positioned at the start of the finished program.
  rs.units.rewind(f.step_unit);
}
