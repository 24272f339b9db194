// The steps of the stepwise discriminant analyses (samples and groups read from the data set,
// both sort checks, the group counts) and of the sub-table correspondence analysis (the
// description of the sub-tables from the in-line card file): what they refuse, and the
// cards and values of the cases at their edges.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "interface/steps/frame.h"
#include "slot_fixture.h"

namespace {

using interface_test::Harness;

std::string trimmed(const std::string& s) {
  const std::size_t n = s.find_last_not_of(' ');
  return n == std::string::npos ? "" : s.substr(0, n + 1);
}

// What one generation leaves, copied out of the harness, which is gone once generate returns. The
// listing lines are trimmed on the right; cards and step_file keep their trailing blanks.
struct Step {
  int status = -1;  // the stop's status, or -1 when the step was generated
  int iapres = 0;
  std::array<int, 7> reifac{};
  std::vector<std::string> listing, cards, step_file;
  std::string table;  // the bytes of the binary table NNN.L1
};

// A file that does not exist gives no lines and no failure, so a refused step can be read back
// like a generated one.
std::vector<std::string> lines_of(const Harness& h, const std::string& name) {
  std::vector<std::string> out;
  std::ifstream in(h.path(name));
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Generates the first step of `program` over the spreadsheet text `data` (library E, member
// D).
Step generate(const std::string& data, const std::string& program) {
  Harness h;
  h.write("d.txt", data);
  Step s;
  char here[4096];
  // The program names d.txt by a relative path, so the process moves into the harness's directory
  // and back. The checks in between do not return early, so the old directory is restored even
  // when one of them fails.
  EXPECT_NE(getcwd(here, sizeof here), nullptr);
  EXPECT_EQ(chdir(h.dir.c_str()), 0);
  WorkArea area(4000);
  std::vector<std::string> names(4000, std::string(8, ' '));
  int idv1 = 0, idv2 = 0, idv3 = 0;
  // A stop in one of the calls inside skips the rest and comes back here as its status, after
  // which the files and the listing are still collected.
  s.status = h.stop_of([&] {
    h.sysin("LIBNAME E ZEVANXCL 'd.txt';\n" + program);
    h.rs.iface.ficsas.step = 1;
    h.rs.iface.ficsas.digits = step_digits(1);
    int st = 0;
    INIFVS(h.rs, st);
    PASER(h.rs, st);
    SASAVA(h.rs, area, 4000, s.iapres, idv1, idv2, idv3, names);
  });
  // Done outside the guarded call, so the units are also closed after a stop, and before their
  // files are read.
  h.units.close_all();
  EXPECT_EQ(chdir(here), 0);
  s.reifac = h.rs.iface.tabprc.REIFAC;
  for (const std::string& l : h.lines()) s.listing.push_back(trimmed(l));
  s.cards = lines_of(h, "$$$$$001.5");
  s.step_file = lines_of(h, "$$$$$001.zvn");
  s.table = interface_test::file_bytes(h.path("$$$$$001.L1"));
  return s;
}

// The wanted lines are on the listing in this order.
void in_order(const Step& s, const std::vector<std::string>& wanted, const std::string& what) {
  // The position is kept from one wanted line to the next: other lines may stand in between, but a
  // line that appears only before the previous match counts as missing.
  std::size_t at = 0;
  for (const std::string& want : wanted) {
    while (at < s.listing.size() && s.listing[at] != want) ++at;
    if (at == s.listing.size()) {
      std::string all;
      for (const std::string& l : s.listing) all += l + "\n";
      ADD_FAILURE() << what << ": [" << want << "] not found in\n" << all;
      return;
    }
  }
}

// Five blanks of margin and the message's own leading blank. Messages are cut after 70 characters,
// in mid-word if need be, and the rest goes on the next line behind the same margin; the wanted
// lines below are split that way.
const std::string kStop = "      ERROR: ARRET ANORMAL DE LA PROCEDURE ZEVAN";
// The title card of a step without TITRE.
const std::string kNoTitle =
    "--- execution de zevansas sans titre --------                                   ";

// Rows "ID T G X1 X2" of a discriminant data set.
std::string rows(const std::vector<std::pair<int, int>>& sample_group) {
  // Row k gets the identifier Ik and X1 = k, so an identifier in the written table tells which row
  // was kept; X2 runs through 1, 2, 0.
  std::string d = "ID T G X1 X2\n";
  int k = 0;
  for (auto [t, g] : sample_group) {
    ++k;
    d += "I" + std::to_string(k) + " " + std::to_string(t) + " " + std::to_string(g) + " " +
         std::to_string(k) + " " + std::to_string(k % 3) + "\n";
  }
  return d;
}

// more goes on the line after PROC and has to end its own statements with semicolons. Left empty,
// no PARAM is given, which the case of the missing NPAS uses to get the value 0.
std::string discriminant(const std::string& program, const std::string& more = "") {
  return "PROC ZEVAN MEMBER1=" + program + " DATA=E.D;\n" + more +
         "\nVAR X1 X2; VARTEST T; VGROUP G; IDEN ID; RUN;\n";
}

TEST(DiscriminantStep, Refusals) {
  // This table passes the order and count checks, sample 1 holding two individuals of each group
  // and sample 2 one, so the cases using it can only fail on their statements. The tables built
  // inside the cases break the data rules instead: in the empty base group case, for example,
  // group 2 occurs only in sample 2.
  const std::string base = rows({{1, 1}, {1, 1}, {1, 2}, {1, 2}, {2, 1}, {2, 2}});
  struct Case {
    std::string what, data, program;
    std::vector<std::string> lines;
  } cases[] = {
      {"NG 2",
       base,
       discriminant("REREZ3", " PARAM NG=2 NPAS=1;"),
       {"      NOTE: LE NOMBRE DE GROUPES DOIT ETRE COMPRIS ENTRE 3 ET 20 (ICI, NG =",
        "        2 )", kStop}},
      {"NG 21",
       base,
       discriminant("REREZ3", " PARAM NG=21 NPAS=1;"),
       {"      NOTE: LE NOMBRE DE GROUPES DOIT ETRE COMPRIS ENTRE 3 ET 20 (ICI, NG =",
        "       21 )", kStop}},
      {"NPAS missing",
       base,
       discriminant("RAZUD2"),
       {"      NOTE: LE PARAMETRE NPAS DOIT ETRE COMPRIS ENTRE 1 ET   2 (ICI, NPAS =",
        "        0 )", kStop}},
      {"NPAS above NJ",
       base,
       discriminant("RAZUD2", " PARAM NPAS=3;"),
       {"      NOTE: LE PARAMETRE NPAS DOIT ETRE COMPRIS ENTRE 1 ET   2 (ICI, NPAS =",
        "        3 )", kStop}},
      {"groups 1 2 1",
       rows({{1, 1}, {1, 2}, {1, 1}, {2, 1}, {2, 2}}),
       discriminant("RAZUD2", " PARAM NPAS=2;"),
       {"      NOTE: LE FICHIER DATA N'A PAS ETE PREALABLEMENT TRIE SELON VGROUP", kStop}},
      {"samples 1 2 1",
       rows({{1, 1}, {1, 2}, {2, 1}, {1, 2}}),
       discriminant("RAZUD2", " PARAM NPAS=2;"),
       {"      NOTE: LE FICHIER DATA N'A PAS ETE PREALABLEMENT TRIE SELON VARTEST", kStop}},
      {"empty base group",
       rows({{1, 1}, {1, 1}, {1, 1}, {2, 1}, {2, 2}}),
       discriminant("RAZUD2", " PARAM NPAS=2;"),
       {"      NOTE: L'UN DES EFFECTIFS PAR GROUPE EST NUL", kStop}},
      {"empty test group",
       rows({{1, 1}, {1, 2}, {2, 1}, {2, 1}}),
       discriminant("RAZUD2", " PARAM NPAS=2;"),
       {"      NOTE: L'UN DES EFFECTIFS PAR GROUPE EST NUL", kStop}},
      {"no base individual",
       rows({{2, 1}, {2, 2}, {3, 1}}),
       discriminant("RAZUD2", " PARAM NPAS=2;"),
       {"      NOTE: LE NOMBRE D'INDIVIDUS DE BASE EST NUL", kStop}},
      {"no observation kept",
       rows({{4, 1}, {0, 1}}),
       discriminant("RAZUD2", " PARAM NPAS=2;"),
       {"      NOTE: LE FICHIER DATA NE CONTIENT AUCUNE OBSERVATION", kStop}},
      {"lists collected",
       base,
       "PROC ZEVAN MEMBER1=RAZUD2 DATA=E.D; PARAM NPAS=1;\nVAR X1 X2; VARPOI X1; RUN;\n",
       {"      NOTE: LA LISTE VARTEST EST OBLIGATOIRE DANS CE PROGRAMME",
        "      NOTE: LA LISTE VARPOI EST INTERDITE DANS CE PROGRAMME",
        "      NOTE: LA LISTE VGROUP EST OBLIGATOIRE DANS CE PROGRAMME",
        "      NOTE: LA LISTE IDEN EST OBLIGATOIRE DANS CE PROGRAMME SI L'OPTION IDR", kStop}},
      {"REGRES refused",
       base,
       discriminant("RAZUD2", " REGRES TYPREG=1;"),
       {"      NOTE: LES SEULES INSTRUCTIONS PERMISES SONT LES SUIVANTES :",
        "               TITRE   PARAM", kStop}},
  };
  for (const Case& c : cases) {
    const Step s = generate(c.data, c.program);
    EXPECT_EQ(s.status, 1) << c.what;
    in_order(s, c.lines, c.what);
  }
}

// The 4-byte words of the binary table as identifiers ("I1  ") or numbers.
std::vector<std::string> identifiers(const std::string& table, int nj) {
  std::vector<std::string> ids;
  for (std::size_t at = 0; at + 4 <= table.size(); at += static_cast<std::size_t>(4 * (nj + 1)))
    ids.push_back(table.substr(at, 4));
  return ids;
}

TEST(DiscriminantStep, SamplesGroupsAndTheirCards) {
  // REREZ3 with 12 groups: the group names from the VGROUP variable's first two letters.
  {
    std::vector<std::pair<int, int>> sg;
    for (int g = 1; g <= 12; ++g) sg.push_back({1, g});
    std::string data = rows(sg);
    // The first " G " in the text is the one of the heading, so only the variable's name changes
    // and the group names can begin with GR.
    data.replace(data.find(" G "), 3, " GROUPE ");
    const Step s = generate(data,
                            "PROC ZEVAN MEMBER1=REREZ3 DATA=E.D IDRANG; PARAM NG=12;\nPARAM NPAS=2;"
                            " VAR X1 X2; VARTEST T; VGROUP GROUPE; RUN;\n");
    ASSERT_EQ(s.status, -1);
    ASSERT_GE(s.cards.size(), 3u);
    // The card opens with 12 base, 0 test and 0 anonymous individuals, 2 variables, 12 groups and
    // NPAS 2.
    EXPECT_EQ(s.cards[1], "   12    0    0    2   12    2    0    3   -1   -1");
    // Each name fills four characters, so from GR10 on no blank is left between them.
    EXPECT_EQ(s.cards[2], "GR1 GR2 GR3 GR4 GR5 GR6 GR7 GR8 GR9 GR10GR11GR12");
    EXPECT_EQ(s.cards[3], "    1    1    1    1    1    1    1    1    1    1    1    1");
  }
  // Samples 1 and 3, the anonymous individuals in any group; rows outside the samples and
  // groups left out; NIT 2 keeps the first two test rows only.
  {
    const Step s =
        generate(rows({{1, 1}, {1, 2}, {1, 7}, {2, 1}, {2, 2}, {2, 2}, {3, 9}, {3, 0}, {5, 1}}),
                 "PROC ZEVAN MEMBER1=RAZUD2 NIT=2 DATA=E.D; PARAM NPAS=2;\n"
                 "VAR X1 X2; VARTEST T; VGROUP G; IDEN ID; RUN;\n");
    EXPECT_EQ(s.status, -1);
    // The second card opens with 2 base, 2 test and 2 anonymous individuals; unlike the REREZ3
    // card it has no number of groups. The next two cards give the base and the test individuals
    // per group, one in each.
    EXPECT_EQ(s.cards,
              (std::vector<std::string>{kNoTitle, "    2    2    2    2    2    0    3   -1   -1",
                                        "    1    1", "    1    1", "X1  X2  ", "*"}));
    // I3 goes for its group 7, I6 as the third test row beyond NIT=2, and I9 for its sample 5. I7
    // and I8 stay although their groups are 9 and 0, since the group does not matter in sample 3.
    EXPECT_EQ(identifiers(s.table, 2),
              (std::vector<std::string>{"I1  ", "I2  ", "I4  ", "I5  ", "I7  ", "I8  "}));
    ASSERT_EQ(s.step_file.size(), 7u);
    EXPECT_EQ(s.step_file[5], "$F11=001.L1 ");
  }
}

// Under NOMISS an anonymous individual whose group is missing is kept, with its own
// identifier (the reader stops before the identifier when the group is missing).
TEST(DiscriminantStep, MissingGroupKeepsItsOwnIdentifier) {
  // Tabs let a field be empty: A1 has no group and A2 has no X1.
  const std::string data =
      "ID\tT\tG\tX1\tX2\nB1\t1\t1\t1\t2\nB2\t1\t2\t3\t4\nA1\t3\t\t5\t6\nA2\t3\t1\t\t8\n";
  const Step s = generate(data,
                          "PROC ZEVAN MEMBER1=RAZUD2 DATA=E.D NOMISS; PARAM NPAS=2;\n"
                          "VAR X1 X2; VARTEST T; VGROUP G; IDEN ID; RUN;\n");
  ASSERT_EQ(s.status, -1);
  // A2 is dropped for its missing analysis variable. The missing group alone does not drop A1,
  // which is the one anonymous individual counted on the card.
  EXPECT_EQ(identifiers(s.table, 2), (std::vector<std::string>{"B1  ", "B2  ", "A1  "}));
  EXPECT_EQ(s.cards[1], "    2    0    1    2    2    0    3   -1   -1");
}

// ---- Sub-table correspondence analysis -----------------------------------------------------

std::string counts_table(int columns, int rows_count) {
  std::string d = "ID";
  for (int j = 1; j <= columns; ++j) d += " V" + std::to_string(j);
  d += "\n";
  for (int i = 1; i <= rows_count; ++i) {
    d += "R" + std::to_string(i);
    // 1 + (i * j) % 7 keeps each count between 1 and 7, so no row or column can sum to zero.
    for (int j = 1; j <= columns; ++j) d += " " + std::to_string(1 + (i * j) % 7);
    d += "\n";
  }
  return d;
}

// Gives an empty text when from is beyond to. subtables relies on it: with 10 variables its second
// VAR line asks for V13 to V10 and gets nothing.
std::string var_list(int from, int to) {
  std::string l;
  for (int j = from; j <= to; ++j) l += " V" + std::to_string(j);
  return l;
}

std::string subtables(const std::string& proc, const std::string& statements, int nvar,
                      const std::string& parmcard, int nsup = 0) {
  std::string p = "PROC ZEVAN MEMBER1=KELMA2 DATA=E.D" + proc + ";\n";
  for (char c : statements) p += c == ';' ? std::string(";\n") : std::string(1, c);  // one a line
  p += "VAR" + var_list(1, std::min(nvar, 12)) + "\n" + var_list(13, nvar) + ";\n";
  // The supplementary variables are the nsup columns right after the first nvar, so the table
  // needs nvar + nsup columns.
  if (nsup > 0) p += "VARSUP" + var_list(nvar + 1, nvar + nsup) + ";\n";
  p += "IDEN ID;";
  // An empty parmcard leaves out the block altogether; otherwise its text must end in a newline,
  // so that the closing semicolon stands on a line of its own.
  if (!parmcard.empty()) p += "\nPARMCARD;\n" + parmcard + ";\n";
  return p + " RUN;\n";
}

TEST(SubtableStep, Refusals) {
  const std::string data = counts_table(12, 8);
  // The sizes 4 + 3 + 3 add up to the 10 VAR variables, and the last line has NT + 1 = 4 numbers;
  // three of them are refused as too few. In the negative size case 12 - 5 + 3 is also 10, so it
  // is the sign and not the sum that gets it refused.
  const std::string good = "4 3 3\nSA SB SC\n2 2 2 2\n";
  struct Case {
    std::string what, program;
    std::vector<std::string> lines;
  } cases[] = {
      {"NT 1",
       subtables("", " PARAM NT=1;", 10, good),
       {"      NOTE: NT EST OBLIGATOIRE ET COMPRIS ENTRE 2 ET 50 (ICI, NT =   1 )", kStop}},
      {"NT 51",
       subtables("", " PARAM NT=51;", 10, good),
       {"      NOTE: NT EST OBLIGATOIRE ET COMPRIS ENTRE 2 ET 50 (ICI, NT =  51 )", kStop}},
      {"no PARAM",
       subtables("", "", 10, good),
       {"      NOTE: NT EST OBLIGATOIRE ET COMPRIS ENTRE 2 ET 50 (ICI, NT =   0 )", kStop}},
      {"sizes 4 3 2",
       subtables("", " PARAM NT=3;", 10, "4 3 2\nSA SB SC\n2 2 2 2\n"),
       {"      NOTE: VOUS AVEZ   10 VARIABLES DANS LA LISTE VAR",
        "            INCOMPATIBILITE AVEC LES NOMBRES DE VARIABLES PAR SOUS-TABLEAU", kStop}},
      {"unknown supplementary name",
       subtables("", " PARAM NT=3 NT2=1;", 10, "4 3 3\nSA SB SC\nSD\n2 2 2 2\n"),
       {"      NOTE: ON NE TROUVE PAS LE NOM DU TABLEAU SD   DANS LES NOMS DE TABLEA", "     UX",
        kStop}},
      {"supplementary name twice",
       subtables("", " PARAM NT=3 NT2=2;", 10, "4 3 3\nSA SB SC\nSB SB\n2 2 2 2\n"),
       {"      NOTE: VOUS DECLAREZ    2 TABLEAUX SUPPLEMENTAIRES PAR NT2",
        "            VOUS DONNEZ   1 NOMS DANS LA LISTE DE CES TABLEAUX", kStop}},
      {"no PARMCARD",
       subtables("", " PARAM NT=3;", 10, ""),
       {"      NOTE: ERREUR DANS LES PARMCARDS", kStop}},
      {"sizes short",
       subtables("", " PARAM NT=3;", 10, "4 6\n"),
       {"      NOTE: ERREUR DANS LES PARMCARDS", kStop}},
      {"sizes malformed",
       subtables("", " PARAM NT=3;", 10, "4 X 3\n"),
       {"      NOTE: ERREUR DANS LES PARMCARDS", kStop}},
      {"negative size",
       subtables("", " PARAM NT=3;", 10, "12 -5 3\nSA SB SC\n2 2 2 2\n"),
       {"      NOTE: ERREUR DANS LES PARMCARDS", kStop}},
      {"names short",
       subtables("", " PARAM NT=3;", 10, "4 3 3\nSA SB\n"),
       {"      NOTE: ERREUR DANS LES PARMCARDS", kStop}},
      {"factors short",
       subtables("", " PARAM NT=3;", 10, "4 3 3\nSA SB SC\n2 2 2\n"),
       {"      NOTE: ERREUR DANS LES PARMCARDS", kStop}},
      {"NI2 beyond the rows",
       subtables(" NI2=10", " PARAM NT=3;", 10, good),
       {"      NOTE: LES VALEURS DE NI ET NI2 (RESP.     8 ET    10 ) SONT INCOHEREN", "     TES",
        kStop}},
      {"forbidden option",
       subtables("", " PARAM NT=3 NCL=2;", 10, good),
       {"      NOTE: DANS L'INSTRUCTION PARAM  , LES PARAMETRES SUIVANTS SONT INTERD",
        "            NCL", kStop}},
  };
  for (const Case& c : cases) {
    const Step s = generate(data, c.program);
    EXPECT_EQ(s.status, 1) << c.what;
    in_order(s, c.lines, c.what);
  }
}

TEST(SubtableStep, CardsAndReimportValues) {
  // A supplementary sub-table of 3 variables and 2 VARSUP variables; 3 of the 8 rows
  // supplementary; three plot requests.
  const Step s = generate(counts_table(12, 8),
                          subtables(" NI2=3 OUT2=E.C",
                                    " PARAM NT=3 NT2=1 NF=9 IGCOS; GRAPHE X=1 Y=2 IP;"
                                    " GRAPHE X=2 Y=3 JS NCHAR=9; GRAPHE X=1 Y=3 MODIF NPAGE=2;",
                                    10, "4 3 3\nSA SB SC\nSB\n2 2 2 2\n", 2));
  ASSERT_EQ(s.status, -1);
  ASSERT_EQ(s.step_file.size(), 8u);
  EXPECT_EQ(s.step_file[5], "$F22=001.E2");
  EXPECT_EQ(s.step_file[6], "$F11=001.L1 ");
  // A plot request takes ten characters and the card has eight places; three are used, so five of
  // these follow.
  const std::string empty_slot = " 0 0000000";
  // Of the 8 rows 3 are supplementary, and the 12 variables are 10 of VAR and 2 of VARSUP. NF=9
  // comes out as 5, which equals the number of rows left active. 111122233300 gives the sub-table
  // of each variable, 0 for VARSUP, and 101 has its 0 at SB, the supplementary sub-table.
  EXPECT_EQ(s.cards, (std::vector<std::string>{
                         kNoTitle, "    8    3   12    3    1    5    3    0    1",
                         "    1    3    0", "111122233300", "101", "    2    2    2    2",
                         " 1 2104310 2 3024310 1 3004321" + empty_slot + empty_slot + empty_slot +
                             empty_slot + empty_slot,
                         "SA  SB  SC  ", "V1  V2  V3  V4  V5  V6  V7  V8  V9  V10 V11 V12 ", "*"}));
  EXPECT_EQ(s.iapres, 2);
  // The first two tell whether OUT1 and OUT2 were asked for; then come 5 factors, 8 rows, 3
  // supplementary rows and 15, which is 12 variables + 3 sub-tables.
  EXPECT_EQ(s.reifac, (std::array<int, 7>{0, 1, 5, 8, 3, 15, 5}));
}

// NT 12: the sub-table numbers in two-digit columns; two supplementary sub-tables.
TEST(SubtableStep, TwoDigitNumbers) {
  const std::string sizes = "2 2 2 2 2 2 2 2 2 2 2 2\n";
  const std::string tables = "T1 T2 T3 T4 T5 T6 T7 T8 T9 T10 T11 T12\n";
  const Step s = generate(counts_table(24, 6),
                          subtables(" OUT1=E.L", " PARAM NT=12 NT2=2;", 24,
                                    sizes + tables + "T12 T3\n1 1 1 1 1 1 1 1 1 1 1 1 1\n"));
  ASSERT_EQ(s.status, -1);
  ASSERT_GE(s.cards.size(), 7u);
  EXPECT_EQ(s.cards[1], "    6    0   24   12    2    6    3    1    0");
  // With 12 sub-tables each number takes two columns, where 3 sub-tables took one.
  EXPECT_EQ(s.cards[3], " 1 1 2 2 3 3 4 4 5 5 6 6 7 7 8 8 9 9101011111212");
  // The zeros stand at T3 and T12: the flags follow the order of the sub-tables, not that of the
  // list T12 T3.
  EXPECT_EQ(s.cards[4], "110111111110");
  EXPECT_EQ(s.cards[5], "    1    1    1    1    1    1    1    1    1    1    1    1    1");
  EXPECT_EQ(s.cards[6], "T1  T2  T3  T4  T5  T6  T7  T8  T9  T10 T11 T12 ");
  // 36 is again variables plus sub-tables, 24 + 12.
  EXPECT_EQ(s.reifac, (std::array<int, 7>{1, 0, 6, 6, 0, 36, 4}));
}

}  // namespace
