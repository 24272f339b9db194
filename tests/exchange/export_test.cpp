// The export program: its portable numbers, and whole runs on bad parameter lines and tables.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "exchange/export/export_file.h"
#include "exchange/export/zvsxpt.h"
#include "exchange_harness.h"
#include "monitor/main_routine.h"
#include "runtime/format.h"
#include "runtime/units.h"
#include "state/run_state.h"

namespace {

// The value of a portable number text as exactly as long double arithmetic gives it.
long double read_back(const std::string& s) {
  std::size_t i = 0;
  bool negative = s[i] == '-';
  if (negative) ++i;
  long double mantissa = 0;
  int scale = 0;  // power of 30 of the last digit
  bool point = false;
  auto digit = [](char c) { return c <= '9' ? c - '0' : c - 'A' + 10; };
  for (; s[i] != '/' && s[i] != '+' && s[i] != '-'; ++i) {
    if (s[i] == '.') {
      point = true;
      continue;
    }
    mantissa = mantissa * 30 + digit(s[i]);
    if (point) --scale;
  }
  if (s[i] != '/') {
    const bool up = s[i] == '+';
    int e = 0;
    for (++i; s[i] != '/'; ++i) e = e * 30 + digit(s[i]);
    scale += up ? e : -e;
  }
  long double v = mantissa * std::pow(30.0L, static_cast<long double>(scale));
  return negative ? -v : v;
}

TEST(Export, PortableNumbers) {
  const struct {
    double x;
    const char* text;
  } cases[] = {
      {0.0, "0/"},
      {1.0, "1/"},
      {30.0, "10/"},
      {31.0, "11/"},
      {2.5, "2.F/"},
      {-2.5, "-2.F/"},
      {0.5, "0.F/"},
      {1.0 / 3.0, "0.A/"},
      {12345.0, "DLF/"},
      {-16.0, "-G/"},
      {1.0 / 900, "0.01/"},
      // From 2^31 on, and far below 1, the exponent form.
      {2147483648.0, "2SB6CS8+0/"},
      {21870000000.0, "1+7/"},
      {1.0 / 810000 / 30, "1-5/"},
  };
  for (const auto& c : cases) EXPECT_EQ(zvsxpt::portable_number(c.x), c.text) << c.x;
  // Any double comes back whole from the digits written.
  std::mt19937_64 gen(7);
  std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
  std::uniform_int_distribution<int> exponent(-300, 300);
  for (int k = 0; k < 20000; ++k) {
    const double x = std::ldexp(mantissa(gen), exponent(gen) / (k % 3 == 0 ? 1 : 10));
    const std::string text = zvsxpt::portable_number(x);
    EXPECT_EQ(static_cast<double>(read_back(text)), x) << text;
    EXPECT_LE(text.size(), 20u) << text;
  }
}

// The names of a portable file: the front end's names lose their leading "_", and any name
// is made one that portable readers take, distinct from the others whatever their case.
TEST(Export, PortableNames) {
  zvsxpt::Layout t;
  t.names = {"_NOM", "_INER",  "_F1", "NOM",      "nom",      "A-B", "TO",
             "12",   "x.y#@$", "_",   "ABCDEFGH", "abcdefgh", "Z."};
  t.T = 1;
  t.F = static_cast<int>(t.names.size()) - 1;
  const std::vector<std::string> want = {"NOM",      "INER",     "F1", "NOM1",   "nom2",
                                         "A_B",      "TO_",      "V8", "x.y___", "V10",
                                         "ABCDEFGH", "abcdefg1", "Z"};
  EXPECT_EQ(zvsxpt::portable_names(t), want);
}

// Names in each form: ASCII for a transport library and a portable file (accented letters
// without their accents, from UTF-8 or a one-byte protocol, _ for what has no letter), whole
// characters for tab text.
TEST(Export, NamesInEachForm) {
  using zvsxpt::NameForm;
  const struct {
    const char* given;
    const char* transport;
    const char* portable;
    const char* text;
  } cases[] = {
      {"Quantité", "Quantite", "Quantite", "Quantité"},
      {"Températures", "Temperat", "Temperat", "Températ"},
      {"Dur\xE9" "e", "Duree", "Duree", "Dur\xE9" "e"},
      {"1990", "_1990", "V5", "1990"},
      {"x-y z", "x_y_z", "x_y_z", "x-y z"},
      {"_NOM", "_NOM", "NOM", "_NOM"},
      {"A\x8B\x9E\x93\x73\x95\x7B", "A___", "A___", "A\x8B\x9E\x93\x73\x95\x7B"},
      // Decomposed as macOS writes it: the same ASCII name as the composed one.
      {"Tempe\xCC\x81ratures", "Temperat", "Temperat", "Tempe\xCC\x81rat"},
      // Windows-1252 quotes and dashes are no Shift-JIS: the letters are kept.
      {"\x93" "ab\x94\x96x\x92y", "_ab__x_y", "ab__x_y", "\x93" "ab\x94\x96x\x92y"},
      {"Возраст", "_______", "V5", "Возраст"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(zvsxpt::form_name(c.given, NameForm::Transport, 5), c.transport) << c.given;
    EXPECT_EQ(zvsxpt::form_name(c.given, NameForm::Portable, 5), c.portable) << c.given;
    EXPECT_EQ(zvsxpt::form_name(c.given, NameForm::Text, 5), c.text) << c.given;
  }
  // A name left without a Latin letter keeps its own as its label; the others have none.
  EXPECT_EQ(zvsxpt::name_label("Возраст  "), "Возраст");
  EXPECT_EQ(zvsxpt::name_label("Quantité"), "");
  EXPECT_EQ(zvsxpt::name_label("1990"), "");
  EXPECT_EQ(zvsxpt::name_label("ВозрастВозрастВозрастВозраст"),
            "ВозрастВозрастВозрас");  // 40 bytes at most, whole characters
  // Made unique, a name keeps whole characters before its number.
  const std::vector<std::string> names = {"Températ", "Températ"};
  EXPECT_EQ(zvsxpt::unique_names(names)[1], "Tempéra1");
  // Names equal case aside are one in every script, as a list word finds them.
  EXPECT_EQ(zvsxpt::unique_names({"Вес", "ВЕС", "Işık", "IŞIK", "Total", "TOTAL"}),
            (std::vector<std::string>{"Вес", "ВЕС1", "Işık", "IŞIK1", "Total", "TOTAL1"}));
}

// A run of the monitor on one protocol in a fresh directory.
struct ExportRun {
  std::filesystem::path dir;
  std::string console;
  int status = 0;

  // prepare, when given, lays out the folder (its path given) before the run.
  explicit ExportRun(const std::string& protocol, const std::string& table = "",
                     const std::function<void(const std::filesystem::path&)>& prepare = {}) {
    dir = std::filesystem::temp_directory_path() /
          ("zvsxpt_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter()++));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "prot.par") << protocol;
    if (!table.empty()) std::ofstream(dir / "table.txt") << table;
    if (prepare) prepare(dir);
    const auto here = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    std::ostringstream out;
    std::istringstream in;
    {
      rt::UnitTable units(out, in);
      MonitorSetup setup;
      setup.programs = {{"ZVSXPT", ZVSXPT}};
      status = zevan_main(units, {"-R", "prot.par"}, setup);
    }
    std::filesystem::current_path(here);
    console = out.str();
  }
  ~ExportRun() { std::filesystem::remove_all(dir); }
  std::string file(const std::string& name) const {
    std::ifstream f(dir / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  bool exists(const std::string& name) const { return std::filesystem::exists(dir / name); }
  static int& counter() {
    static int n = 0;
    return n;
  }
};

std::string protocol(const std::string& lines) {
  return "$RUN ZVSXPT\n$PRT=x.lis\n$PAR=.\n" + lines + "$END\n";
}

const std::string kHead = "'file' 'out.xpt'\n'engine' 'XPORT'\n";
const std::string kTail =
    "'table' 'tab'\n'infile' 'table.txt'\n'nva' 1\n'nvf' 1\n'format' '(a4,f8.0)'\n"
    "'noms' 'ID' 1 4 0 'X' 0 8 2\n";

// A thousand names alike (names cut to eight characters meet): each written once, the later
// ones ending in a number, and the listing says the first ten, then how many more.
TEST(Export, ManyNamesAlikeWrittenDistinct) {
  const std::vector<std::string> given(1000, "AVERYLON");
  std::vector<int> clashes;
  const std::vector<std::string> written = zvsxpt::unique_names(given, &clashes);
  EXPECT_EQ(std::set<std::string>(written.begin(), written.end()).size(), given.size());
  EXPECT_EQ(written[1], "AVERYLO1");
  EXPECT_EQ(written[10], "AVERYL10");
  EXPECT_EQ(written[999], "AVERY999");
  EXPECT_EQ(clashes[0], -1);
  EXPECT_EQ(clashes[999], 0);

  const int n = 12;
  std::string names = "'noms' 'ID' 1 4 0";
  std::string row = "r1  ";
  for (int k = 0; k < n; ++k) names += " 'AVERYLONGNAME' 0 8 2", row += "     1.5";
  ExportRun run(protocol(kHead + "'table' 'tab'\n'infile' 'table.txt'\n'nva' 1\n'nvf' " + std::to_string(n) +
                         "\n'format' '(a4," + std::to_string(n) + "f8.0)'\n" + names + "\n"),
                row + "\n");
  const std::string lis = run.file("x.lis");
  EXPECT_NE(lis.find("nom AVERYLON de la variable 12 deja pris par la variable 2: ecrite sous "
                     "le nom AVERYL10"),
            std::string::npos)
      << lis << run.console;
  EXPECT_EQ(lis.find("de la variable 13 deja pris"), std::string::npos) << lis;
  EXPECT_NE(lis.find("(1 autres noms deja pris"), std::string::npos) << lis;
}

// Accented and other names in the three forms: every transport and portable name is ASCII,
// each change said on the listing; the tab text keeps the name's characters, and its text
// cells have no blanks after them.
TEST(Export, AccentedNamesAndTextCells) {
  const std::string table = "AL       1.5     2.5     3.5     4.5\nBE      -2.0     1.0     0.0     7.0\n";
  for (const char* engine : {"XPORT", "ZVSPSS", "ZEVANXCL"}) {
    SCOPED_TRACE(engine);
    const std::string file = std::string("out.") + (engine[0] == 'X' ? "xpt" : engine[1] == 'V' ? "por" : "txt");
    ExportRun run(protocol("'file' '" + file + "'\n'engine' '" + engine +
                           "'\n'ligne' '0A'\n'table' 'tab'\n'infile' 'table.txt'\n'nva' 1\n'nvf' 4\n"
                           "'format' '(a4,4f8.0)'\n'noms' 'ID' 1 4 0 'Quantité' 0 8 2 'Température' 0 8 2 "
                           "'1990' 0 8 2 'x-y z' 0 8 2\n"),
                  table);
    const std::string lis = run.file("x.lis"), out = run.file(file);
    ASSERT_EQ(run.status, 0) << lis << run.console;
    const bool text = engine[1] == 'E';
    EXPECT_EQ(lis.find("nom Quantité de la variable 2: ecrite sous le nom Quantite") != std::string::npos, !text)
        << lis;
    EXPECT_EQ(lis.find("nom x-y z de la variable 5: ecrite sous le nom x_y_z") != std::string::npos, !text)
        << lis;
    if (text) {
      EXPECT_EQ(out.substr(0, out.find('\n')), "ID\tQuantité\tTempérat\t1990\tx-y z\r");
      EXPECT_NE(out.find("\nAL\t"), std::string::npos) << out;
    } else {
      if (engine[0] == 'X') {  // the headers and descriptors before the observations
        for (unsigned char c : out.substr(0, out.find("OBS     HEAD"))) EXPECT_LT(c, 0x80);
      }
      EXPECT_NE(out.find("Quantite"), std::string::npos);
      EXPECT_NE(out.find("Temperat"), std::string::npos);
      EXPECT_EQ(out.find("Quantit\xC3"), std::string::npos);
      EXPECT_NE(out.find(engine[0] == 'X' ? "_1990" : "V4"), std::string::npos) << out;
    }
  }
}

TEST(Export, BadParameterLinesAndTables) {
  const struct {
    const char* what;
    std::string lines;
    std::string table;
    std::string message;  // a line of the listing
    int status;           // exit status of the run
    bool export_left;     // the export file exists after the run: never after an error
  } cases[] = {
      {"well formed", kHead + kTail, "A1      1.5\n", " FIN NORMALE", 0, true},
      {"keys taken by their place", "'table' 'out.xpt'\n'engine' 'XPORT'\n" + kTail,
       "A1      1.5\n", " file      : out.xpt", 0, true},
      {"line ends in small letters", kHead + "'ligne' '0d0a'\n" + kTail, "",
       " fin de ligne non supportee", 1, false},
      {"prologue", kHead + "'prologue' 'x'\n" + kTail, "",
       " $$$$$$$$$$$$$$$$$$$$ prologue non supporte", 1, false},
      {"nva without nvf", kHead + "'table' 't'\n'infile' 'table.txt'\n'nva' 1\n'nvx' 1\n", "",
       " NVA doit etre suivi de NVF", 1, false},
      {"parameter lines cut", kHead + "'table' 't'\n", "", " fichier troncque lecture phase:", 1,
       false},
      {"unreadable count", kHead + "'table' 't'\n'infile' 'table.txt'\n'nva' 'un'\n", "",
       " erreur de lecture en 300 phase=", 1, false},
      {"unknown engine", "'file' 'out.xpt'\n'engine' 'SPSSX'\n" + kTail, "A1      1.5\n",
       " engine non programme:SPSSX", 1, false},
      {"no table file", kHead + kTail, "", " en ouverture fichier facteur zevan:table.txt", 1,
       false},
      {"export path cannot be made", "'file' 'no/such/dir/out.xpt'\n'engine' 'XPORT'\n" + kTail,
       "A1      1.5\n", " erreur ouverrture creation no/such/dir/out.xpt", 1, false},
      {"row that the format cannot read", kHead + kTail, "A1      1.5\nA2      x.y\n",
       " erreur de lecture: ", 1, false},
      {"bad format",
       kHead + "'table' 't'\n'infile' 'table.txt'\n'nva' 1\n'nvf' 1\n'format' '(a4,q)'\n",
       "A1      1.5\n", " format illisible: ", 1, false},
      {"too many variables", kHead + "'table' 't'\n'infile' 'table.txt'\n'nva' 1\n'nvf' 1000\n", "",
       " nombre de variables hors limites", 1, false},
  };
  for (const auto& c : cases) {
    ExportRun run(protocol(c.lines), c.table);
    const std::string listing = run.file("x.lis");
    EXPECT_NE(listing.find("\n" + c.message), std::string::npos) << c.what << "\n"
                                                                 << listing << run.console;
    EXPECT_EQ(run.status, c.status) << c.what << "\n" << run.console;
    EXPECT_EQ(run.exists("out.xpt"), c.export_left) << c.what;
    // An engine it cannot write ends the run; a fault in its lines, its table or its file
    // ends the program alone, and the run goes on to its end.
    const bool process_stop = c.message == " fin de ligne non supportee" ||
                              c.message.find("prologue") != std::string::npos ||
                              c.message.find("NVA") != std::string::npos;
    if (c.status != 0 && !process_stop) {
      const bool engine = c.message.find("engine") != std::string::npos;
      EXPECT_NE(run.console.find(engine ? "Execution terminee suite a erreur"
                                        : "Execution terminee a $END."),
                std::string::npos)
          << c.what << "\n"
          << run.console;
    }
  }
}

}  // namespace

namespace {

const std::string kProtocols = std::string(ZEVAN_TEST_DATA) + "/protocols/";

// One exported table as its source holds it: names, identifiers or texts, and numbers.
struct Source {
  std::vector<std::string> names;
  std::vector<std::vector<std::string>> cells;  // row by row, the first column text
};

// The FACT file of the haireye export: "(A4,5E15.8)" records, an empty line after each.
Source fact_source() {
  Source s{{"_NOM", "_INER", "_POID", "_F1", "_F2", "_F3"}, {}};
  std::ifstream f(kProtocols + "zvsxpt_fact/expected/haireye_rows.fac");
  std::string line;
  while (std::getline(f, line)) {
    if (line.empty()) continue;
    std::vector<std::string> row{line.substr(0, 4)};
    for (int k = 0; k < 5; ++k) row.push_back(line.substr(4 + 15 * k, 15));
    s.cells.push_back(row);
  }
  return s;
}

// The numbers of zvsxpt_extremes: exponents of three digits and the largest double, which
// four digits can only hold cut (0.1797E+309).
Source extremes_source() {
  return {{"ID", "X"},
          {{"TINY", "1e-299"},
           {"HUGE", "1.7976931348623157e308"},
           {"NEG", "-2.5e-100"},
           {"MID", "12.345"},
           {"ZERO", "0"},
           {"SMAL", "1e-80"}}};
}

std::string trim(const std::string& t) {
  const auto a = t.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return t.substr(a, t.find_last_not_of(' ') - a + 1);
}

// Values agree within the relative tolerance; texts agree without their blanks.
void expect_cell(const std::string& want, const std::string& got, double tolerance,
                 const std::string& where) {
  char* end = nullptr;
  const std::string w = trim(want);
  const double x = std::strtod(w.c_str(), &end);
  if (w.empty() || *end != '\0') {
    EXPECT_EQ(trim(got), w) << where;
    return;
  }
  const double y = std::strtod(trim(got).c_str(), &end);
  EXPECT_LE(std::fabs(y - x), tolerance * std::fabs(x)) << where << ": " << got << " for " << w;
}

}  // namespace

// The goldens as haven, foreign, pandas and pspp read them (readback.sh made the files).
TEST(Export, ReadBackByOtherSystems) {
  std::map<std::string, Source> sources;
  sources["fact"] = fact_source();
  sources["part"] = {{"ID", "P1", "P2", "P3"}, {{"I1", "1", "2", "3"}, {"I2", "12345", "1", "2"}}};
  sources["p1"] = {{"NOM", "X"},
                   {{"AB", "2.5"}, {"", "31"}, {"LONGER81", "80.333333333333333"}, {"X1", "0"}}};
  sources["p2"] = {{"ID", "X", "Y"},
                   {{"A1", "1.5", "-2"}, {"B2", "1e10", "-3e-12"}, {"C3", "3e9", "-1e-30"}}};
  sources["s1"] = sources["p2"];
  sources["s2"] = sources["part"];
  sources["s2"].cells[1][1] = "****";  // the class number too wide for its cell
  sources["t1"] = {{"ID", "X"}, {{"R1", "0.1"}, {"R2", "-16"}}};
  sources["s3"] = extremes_source();
  const std::string dir = std::string(ZEVAN_TEST_DATA) + "/exchange/fixtures/export/";
  std::map<std::string, int> rows_seen;
  int lines = 0;
  for (const char* file : {"readback_r.txt", "readback_pandas.txt", "readback_pspp.txt"}) {
    std::ifstream in(dir + file);
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream words(line);
      std::string reader, name, variable, value;
      int column = 0, row = 0;
      if (line.find(" ERROR ") != std::string::npos) {
        // The one refusal on record: foreign's portable reader stops in the dictionary.
        EXPECT_EQ(line.substr(0, 13), "foreign_spss ") << line;
        continue;
      }
      words >> reader >> name >> column >> variable >> row;
      std::getline(words, value);
      const std::string stem = name.substr(0, name.find('.'));
      const std::string kind = name.substr(name.find('.') + 1);
      ASSERT_TRUE(sources.count(stem)) << line;
      const Source& s = sources[stem];
      ASSERT_LE(column, static_cast<int>(s.names.size())) << line;
      ASSERT_LE(row, static_cast<int>(s.cells.size())) << line;
      // foreign makes names that begin with "_" into names that begin with "X_"; the
      // portable golden has its names without the "_".
      const std::string& want = s.names[column - 1];
      EXPECT_TRUE(variable == want || variable == "X" + want || "_" + variable == want) << line;
      // The transport and tab text numbers give the double back; the portable reader's
      // arithmetic may lose a last bit or two.
      const double tolerance = kind == "por" ? 1e-12 : 1e-15;
      expect_cell(s.cells[row - 1][column - 1], value, tolerance, line);
      rows_seen[reader + " " + name] = std::max(rows_seen[reader + " " + name], row);
      ++lines;
    }
  }
  EXPECT_GT(lines, 200);
  for (const auto& [what, rows] : rows_seen) {
    const std::string name = what.substr(what.find(' ') + 1);
    EXPECT_EQ(rows, static_cast<int>(sources[name.substr(0, name.find('.'))].cells.size())) << what;
  }
}

// The same goldens through this system's own readers of the three formats.
TEST(Export, ReadBackByOwnReaders) {
  const Source s = fact_source();
  const struct {
    const char* file;
    char letter;
    double tolerance;
    std::vector<std::string> list;
  } cases[] = {{"fact.xpt", 'X', 1e-15, {"_NOM", "_INE", "_POI", "_F1", "_F2", "_F3"}},
               {"fact.por", 'S', 1e-12, {"NOM", "INER", "POID", "F1", "F2", "F3"}},
               {"fact.txt", 'E', 1e-15, {"_NOM", "_INE", "_POI", "_F1", "_F2", "_F3"}}};
  for (const auto& c : cases) {
    std::ostringstream console;
    std::istringstream keyboard;
    rt::UnitTable units(console, keyboard);
    RunState rs(units);
    rs.etamon.DIASUP = true;
    rs.unites.IIMPR = rt::CONSOLE_UNIT;
    auto t = exchange_test::read_table(rs, kProtocols + "zvsxpt_fact/expected/" + c.file, c.letter,
                                       c.list);
    ASSERT_TRUE(t.dictionary_ok) << c.file << console.str();
    ASSERT_FALSE(t.stopped) << c.file << console.str();
    ASSERT_EQ(t.rows.size(), s.cells.size()) << c.file << console.str();
    for (std::size_t i = 0; i < t.rows.size(); ++i) {
      EXPECT_EQ(trim(t.ids[i]), trim(s.cells[i][0])) << c.file;
      ASSERT_EQ(t.rows[i].size(), 5u) << c.file;
      for (std::size_t k = 0; k < 5; ++k)
        expect_cell(s.cells[i][k + 1], rt::free_line({t.rows[i][k]}), c.tolerance, c.file);
    }
  }
}

// The tab text of the extreme numbers read back by this system's spreadsheet reader: every row.
TEST(Export, ExtremeNumbersInTabTextReadBack) {
  const Source s = extremes_source();
  std::ostringstream console;
  std::istringstream keyboard;
  rt::UnitTable units(console, keyboard);
  RunState rs(units);
  rs.etamon.DIASUP = true;
  rs.unites.IIMPR = rt::CONSOLE_UNIT;
  auto t = exchange_test::read_table(rs, kProtocols + "zvsxpt_extremes/expected/s3.txt", 'E',
                                     {"ID", "X"});
  ASSERT_FALSE(t.stopped) << console.str();
  ASSERT_EQ(t.rows.size(), s.cells.size()) << console.str();
  for (std::size_t i = 0; i < t.rows.size(); ++i)
    expect_cell(s.cells[i][1], rt::free_line({t.rows[i][0]}), 1e-15, s.cells[i][0]);
}

// What the export's path may name besides a file: a link is written through to the file it
// names and stays a link; a folder, a named pipe or a device is refused at once and left as it
// was, with nothing left beside it, and the run goes on.
TEST(Export, PathsThatAreNoPlainFile) {
  namespace fs = std::filesystem;
  const std::string table = "A1      1.5\n";
  // Two steps on the same path, the first listing on x.lis and the second on y.lis.
  auto lines = [](const std::string& path) {
    std::string p;
    for (const char* lis : {"x.lis", "y.lis"})
      p += std::string("$RUN ZVSXPT\n$PRT=") + lis + "\n$PAR=.\n'file' '" + path +
           "'\n'engine' 'XPORT'\n" + kTail;
    return p + "$END\n";
  };
  const struct {
    const char* what;
    std::string path;
    std::function<void(const fs::path&)> prepare;
    bool written;  // the export went through
  } cases[] = {
      {"link to a library", "link.xpt",
       [](const fs::path& d) {
         fs::create_directory(d / "real");
         fs::create_symlink("real/lib.xpt", d / "link.xpt");
       },
       true},
      {"link to a link to nothing yet", "link.xpt",
       [](const fs::path& d) {
         fs::create_directory(d / "real");
         fs::create_symlink("real/lib.xpt", d / "hop.xpt");
         fs::create_symlink("hop.xpt", d / "link.xpt");
       },
       true},
      {"folder", "dir.xpt", [](const fs::path& d) { fs::create_directory(d / "dir.xpt"); }, false},
      {"link to a folder", "link.xpt",
       [](const fs::path& d) {
         fs::create_directory(d / "dir.xpt");
         fs::create_symlink("dir.xpt", d / "link.xpt");
       },
       false},
      {"named pipe", "pipe.xpt",
       [](const fs::path& d) { ::mkfifo((d / "pipe.xpt").c_str(), 0600); }, false},
      {"links that go round", "a.xpt",
       [](const fs::path& d) {
         fs::create_symlink("b.xpt", d / "a.xpt");
         fs::create_symlink("a.xpt", d / "b.xpt");
       },
       false},
      {"device", "/dev/null", {}, false},
  };
  for (const auto& c : cases) {
    // A first export makes the library when the link names a file still to be made; a second
    // one merges into it.
    ExportRun run(lines(c.path), table, c.prepare);
    const std::string listing = run.file("x.lis") + run.file("y.lis");
    if (c.written) {
      EXPECT_TRUE(fs::is_symlink(run.dir / c.path)) << c.what;
      // The library's header and the one member, replaced by the second export.
      EXPECT_EQ(run.file("real/lib.xpt").size(), 240u + 880u) << c.what << "\n" << listing;
      EXPECT_EQ(run.status, 0) << c.what << "\n" << run.console;
    } else {
      // Both steps ran and were refused: the first did not stop the run.
      for (const char* lis : {"x.lis", "y.lis"})
        EXPECT_NE(run.file(lis).find(" n'est pas un fichier ordinaire"), std::string::npos)
            << c.what << "\n"
            << listing;
      EXPECT_EQ(run.status, 1) << c.what;
    }
    if (c.path == "/dev/null") {
      struct stat st {};
      EXPECT_EQ(::stat("/dev/null", &st), 0);
      EXPECT_TRUE(S_ISCHR(st.st_mode));
    }
    if (c.path == "pipe.xpt") {
      EXPECT_TRUE(fs::is_fifo(run.dir / c.path));
    }
    if (c.path == "dir.xpt") {
      EXPECT_TRUE(fs::is_directory(run.dir / c.path));
    }
    // Nothing but the case's own files is left in the folder.
    for (const auto& e : fs::recursive_directory_iterator(run.dir)) {
      const std::string name = e.path().filename().string();
      EXPECT_EQ(name.find(".xpt."), std::string::npos) << c.what << ": " << name;
    }
  }
}

// The files of the front end's export steps and of the merges, as pspp, haven, foreign and
// pandas read them (readback.sh made the readback_libraries files): the portable names, the
// tab text's columns and every digit, and each library's members with their rows.
TEST(Export, ReadBackOfLibrariesAndStepFiles) {
  // A factor file of the front end: "(A4,5E15.8)" records, an empty line after each; the
  // sixth value, past the record, reads as 0.
  auto factors = [](const std::string& file) {
    std::vector<std::vector<std::string>> rows;
    std::ifstream f(kProtocols + "exchange_export_readers/expected/" + file);
    std::string line;
    while (std::getline(f, line)) {
      if (line.empty()) continue;
      std::vector<std::string> row{line.substr(0, 4)};
      for (int k = 0; k < 5; ++k) row.push_back(line.substr(4 + 15 * k, 15));
      row.push_back("0");
      rows.push_back(row);
    }
    return rows;
  };
  const std::map<std::string, std::vector<std::vector<std::string>>> values = {
      {"lignes.por", factors("$$$$$001.E1")},
      {"colonnes.txt", factors("$$$$$001.E3")},
      {"haireye.xpt", factors("$$$$$002.E1")},
      {"texts.xpt", {{"S1", "2.5"}, {"S2", "3.5"}, {"S3", "4.5"}}},
      {"good.xpt", {{"R1", "0.1"}, {"R2", "-16"}}},
      {"link.xpt", {{"R1", "0.1"}, {"R2", "-16"}}}};
  const std::string factor_names = "_NOM _INER _POID _F1 _F2 _F3 _F4";
  // reader file member -> rows and names; "ERROR" for a file the reader refuses.
  const std::map<std::string, std::string> members = {
      {"pspp_import lignes.por -", "4 7 NOM INER POID F1 F2 F3 F4"},
      {"haven_por lignes.por -", "4 7 NOM INER POID F1 F2 F3 F4"},
      // foreign's portable reader refuses a file with an author record, whatever its text.
      {"foreign_spss lignes.por", "ERROR"},
      {"pandas_tab colonnes.txt -", "4 7 " + factor_names},
      {"foreign_xport haireye.xpt haireye", "4 5 id brown blue hazel green"},
      {"foreign_xport haireye.xpt LIGNES", "4 7 X_NOM X_INER X_POID X_F1 X_F2 X_F3 X_F4"},
      {"foreign_xport texts.xpt TEXTES", "5 2 A B"},
      {"foreign_xport texts.xpt LIGNES", "3 2 ID X"},
      {"foreign_xport good.xpt haireye", "4 5 id brown blue hazel green"},
      {"foreign_xport good.xpt SMALL", "2 2 ID X"},
      {"foreign_xport link.xpt haireye", "4 5 id brown blue hazel green"},
      {"foreign_xport link.xpt LIGNES", "2 2 ID X"},
      // The damaged libraries, left as they were: foreign refuses each of them still.
      {"foreign_xport random.xpt", "ERROR"},
      {"foreign_xport cut.xpt", "ERROR"},
      {"foreign_xport misaligned.xpt", "ERROR"},
      {"foreign_xport repeated.xpt", "ERROR"},
  };
  const std::string dir = std::string(ZEVAN_TEST_DATA) + "/exchange/fixtures/export/";
  std::map<std::string, std::string> seen;
  int checked = 0;
  for (const char* file : {"readback_libraries_r.txt", "readback_libraries_pandas.txt",
                           "readback_libraries_pspp.txt"}) {
    std::ifstream in(dir + file);
    ASSERT_TRUE(in) << file;
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream words(line);
      std::string first, reader, name, member;
      words >> first;
      if (first != "value") {
        // haven and pandas read the first member of a library and take the members after it
        // for more of its rows: their counts of a library's rows are not checked.
        words >> name >> member;
        if (member == "ERROR") {
          seen[first + " " + name] = "ERROR";
          continue;
        }
        std::string rest;
        std::getline(words, rest);
        seen[first + " " + name + " " + member] = trim(rest);
        continue;
      }
      int column = 0, row = 0;
      std::string variable, value;
      words >> reader >> name >> member >> column >> variable >> row;
      std::getline(words, value);
      ASSERT_TRUE(values.count(name)) << line;
      const auto& rows = values.at(name);
      ASSERT_LE(row, static_cast<int>(rows.size())) << line;
      ASSERT_LE(column, static_cast<int>(rows[row - 1].size())) << line;
      expect_cell(rows[row - 1][column - 1], value, name.ends_with(".por") ? 1e-12 : 1e-15, line);
      ++checked;
    }
  }
  for (const auto& [what, want] : members) {
    ASSERT_TRUE(seen.count(what)) << what;
    EXPECT_EQ(seen[what], want) << what;
  }
  EXPECT_GT(checked, 100);
}

// Accented names exported in the three forms, as pandas, haven, foreign and readstat read them
// back (fixtures/export/readback_names.sh): every reader opens every file, with the names
// that the listing says, and a merge on the tab text's identifiers matches every row.
TEST(Export, AccentedNamesReadBackByOtherSystems) {
  std::ifstream in(std::string(ZEVAN_TEST_DATA) + "/exchange/fixtures/export/readback_names.txt");
  std::map<std::string, std::string> seen;
  for (std::string line; std::getline(in, line);)
    seen[line.substr(0, line.find(' '))] = line.substr(line.find(' ') + 1);
  EXPECT_EQ(seen["pandas_xport"].substr(0, 32), "ID Quantite Temperat _1990 x_y_z");
  EXPECT_EQ(seen["haven_xpt"].substr(0, 32), "ID Quantite Temperat _1990 x_y_z");
  EXPECT_EQ(seen["haven_por"].substr(0, 29), "ID Quantite Temperat V4 x_y_z");
  EXPECT_TRUE(seen["pandas_tab"].starts_with("ID Quantité Températ 1990 x-y z |"))
      << seen["pandas_tab"];
  EXPECT_EQ(seen["pandas_merge_on_ID"], "2");
  EXPECT_NE(seen["readstat_out.xpt"].find("\"AL\",1.500000"), std::string::npos);
  EXPECT_NE(seen["readstat_out.por"].find("\"V4\""), std::string::npos);
}

// Identifiers wider than the transport's four bytes are kept from their start, cut before a
// character they would split, as the portable file and the tab text keep them; a name with
// no Latin letter keeps its own name as its label in the transport and portable files.
TEST(Export, WideIdentifiersAndLabelsOfNamesWithoutLetters) {
  const std::string table = "Lodz         1.5\n\xC5\x81\xC3\xB3" "d\xC5\xBA      2.5\nAB           3.5\n";
  const struct {
    const char* engine;
    const char* file;
  } engines[] = {{"XPORT", "out.xpt"}, {"ZVSPSS", "out.por"}, {"ZEVANXCL", "out.txt"}};
  for (const auto& e : engines) {
    SCOPED_TRACE(e.engine);
    ExportRun run(protocol("'file' '" + std::string(e.file) + "'\n'engine' '" + e.engine +
                           "'\n'ligne' '0A'\n'table' 'tab'\n'infile' 'table.txt'\n'nva' 1\n"
                           "'nvf' 1\n'format' '(a9,f8.0)'\n'noms' 'ID' 1 4 0 'Возраст' 0 8 2\n"),
                  table);
    const std::string lis = run.file("x.lis"), out = run.file(e.file);
    ASSERT_EQ(run.status, 0) << lis << run.console;
    if (e.engine[0] == 'X') {
      const std::size_t obs = out.find("HEADER RECORD*******OBS");
      ASSERT_NE(obs, std::string::npos);
      EXPECT_EQ(out.substr(obs + 80, 4), "Lodz");
      EXPECT_EQ(out.substr(obs + 80 + 12, 4), "\xC5\x81\xC3\xB3");  // Łó, never a cut ź
      EXPECT_EQ(out.substr(obs + 80 + 24, 4), "AB  ");
    } else {
      EXPECT_NE(out.find("Lodz"), std::string::npos) << out;
      EXPECT_NE(out.find("\xC5\x81\xC3\xB3" "d\xC5\xBA"), std::string::npos) << out;
    }
    const bool label = e.engine[1] != 'E';
    EXPECT_EQ(lis.find("le nom garde en libelle") != std::string::npos, label) << lis;
    if (e.engine[1] == 'V') {
      std::string joined = out;  // the file's lines end every 80 bytes
      std::erase(joined, '\n');
      EXPECT_NE(joined.find("CE/Возраст"), std::string::npos) << out;  // 14 bytes: E
    }
  }
}

// A field that the format ends inside a UTF-8 character leaves no part of it: A4 over Gdańsk
// is Gda, in every form; a field ended between characters keeps its bytes.
TEST(Export, FieldEndedInsideACharacterLosesIt) {
  const std::string table = "Gda\xC5\x84sk   1.5\nLodz      2.5\n\xC5\x81\xC3\xB3" "dz    3.5\n";
  for (const char* engine : {"XPORT", "ZVSPSS", "ZEVANXCL"}) {
    SCOPED_TRACE(engine);
    const std::string file = engine[0] == 'X' ? "out.xpt" : engine[1] == 'V' ? "out.por" : "out.txt";
    ExportRun run(protocol("'file' '" + file + "'\n'engine' '" + engine +
                           "'\n'ligne' '0A'\n'table' 'tab'\n'infile' 'table.txt'\n'nva' 1\n"
                           "'nvf' 1\n'format' '(a4,6x,f3.0)'\n'noms' 'ID' 1 4 0 'X' 0 8 2\n"),
                  table);
    const std::string lis = run.file("x.lis"), out = run.file(file);
    ASSERT_EQ(run.status, 0) << lis << run.console;
    EXPECT_EQ(out.find("Gda\xC5"), std::string::npos) << out;
    EXPECT_NE(out.find("Gda"), std::string::npos) << out;
    EXPECT_NE(out.find("Lodz"), std::string::npos) << out;
    EXPECT_NE(out.find("\xC5\x81\xC3\xB3"), std::string::npos) << out;
  }
}
