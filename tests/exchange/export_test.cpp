// The export program: its portable numbers, and whole runs on bad parameter lines and tables.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "exchange/export/export_file.h"
#include "exchange/export/zvsxpt.h"
#include "monitor/main_routine.h"
#include "runtime/units.h"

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
      {0.0, "0/"},         {1.0, "1/"},     {30.0, "10/"},      {31.0, "11/"},
      {2.5, "2.F/"},       {-2.5, "-2.F/"}, {0.5, "0.F/"},      {1.0 / 3.0, "0.A/"},
      {12345.0, "DLF/"},   {-16.0, "-G/"},  {1.0 / 900, "0.01/"},
      // From 2^31 on, and far below 1, the exponent form.
      {2147483648.0, "2SB6CS8+0/"}, {21870000000.0, "1+7/"}, {1.0 / 810000 / 30, "1-5/"},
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

// A run of the monitor on one protocol in a fresh directory.
struct ExportRun {
  std::filesystem::path dir;
  std::string console;
  int status = 0;

  explicit ExportRun(const std::string& protocol, const std::string& table = "") {
    dir = std::filesystem::temp_directory_path() /
          ("zvsxpt_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter()++));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "prot.par") << protocol;
    if (!table.empty()) std::ofstream(dir / "table.txt") << table;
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

TEST(Export, BadParameterLinesAndTables) {
  const struct {
    const char* what;
    std::string lines;
    std::string table;
    std::string message;  // a line of the listing
    int status;           // exit status of the run
    bool export_left;     // the export file exists after the run
  } cases[] = {
      {"well formed", kHead + kTail, "A1      1.5\n", " FIN NORMALE", 0, true},
      {"line ends in small letters", kHead + "'ligne' '0d0a'\n" + kTail, "",
       " fin de ligne non supportee", 1, false},
      {"prologue", kHead + "'prologue' 'x'\n" + kTail, "",
       " $$$$$$$$$$$$$$$$$$$$ prologue non supporte", 1, false},
      {"nva without nvf", kHead + "'table' 't'\n'infile' 'table.txt'\n'nva' 1\n'nvx' 1\n", "",
       " NVA doit etre suivi de NVF", 1, false},
      {"parameter lines cut", kHead + "'table' 't'\n", "", " fichier troncque lecture phase:",
       1, false},
      {"unreadable count", kHead + "'table' 't'\n'infile' 'table.txt'\n'nva' 'un'\n", "",
       " erreur de lecture en 300 phase=", 1, false},
      {"unknown engine",
       "'file' 'out.xpt'\n'engine' 'SPSSX'\n" + kTail, "A1      1.5\n",
       " engine non programme:SPSSX", 1, true},
      {"no table file", kHead + kTail, "", " en ouverture fichier facteur zevan:table.txt", 1,
       false},
      {"export path cannot be made",
       "'file' 'no/such/dir/out.xpt'\n'engine' 'XPORT'\n" + kTail, "A1      1.5\n",
       " erreur ouverrture creation no/such/dir/out.xpt", 1, false},
      {"row that the format cannot read", kHead + kTail, "A1      1.5\nA2      x.y\n",
       " erreur de lecture: ", 1, true},
      {"bad format", kHead + "'table' 't'\n'infile' 'table.txt'\n'nva' 1\n'nvf' 1\n'format' '(a4,q)'\n",
       "A1      1.5\n", " format illisible: ", 1, false},
      {"too many variables",
       kHead + "'table' 't'\n'infile' 'table.txt'\n'nva' 1\n'nvf' 1000\n", "",
       " nombre de variables hors limites", 1, false},
  };
  for (const auto& c : cases) {
    ExportRun run(protocol(c.lines), c.table);
    const std::string listing = run.file("x.lis");
    EXPECT_NE(listing.find("\n" + c.message), std::string::npos)
        << c.what << "\n" << listing << run.console;
    EXPECT_EQ(run.status, c.status) << c.what << "\n" << run.console;
    EXPECT_EQ(run.exists("out.xpt"), c.export_left) << c.what;
    if (c.status != 0 && c.message != " fin de ligne non supportee" &&
        c.message.find("prologue") == std::string::npos &&
        c.message.find("NVA") == std::string::npos) {
      EXPECT_NE(run.console.find("Execution terminee suite a erreur"), std::string::npos)
          << c.what << "\n" << run.console;
    }
  }
}

}  // namespace
