// The statement parser: steps, the PROC statement, the other statements, keyword values,
// and the step file and driver lines it writes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "interface_harness.h"

using interface_test::Harness;

namespace {

// The last console line wanted from a refused program. Refusals compares it whole, leading blank
// included, and takes the line just before it as the reason for the stop.
const std::string kStop = " ARRET ANORMAL DANS LA PREPARATION DUDIDAVE";

// The data set of the steps below, in the run's directory.
void copy_data(const Harness& h) {
  std::filesystem::copy_file(std::string(ZEVAN_TEST_DATA) + "/interface/fixtures/trees/usa12.xpt",
                             h.path("usa12.xpt"),
                             std::filesystem::copy_options::overwrite_existing);
}

// Runs the front end on the program text; returns the exit status.
int run_program(Harness& h, const std::string& text, std::vector<std::string> options = {}) {
  // Works inside the harness directory because prog.sas, the data set and the files written are
  // named relative to it. The working directory belongs to the whole process, so it is put back
  // before returning. The checks are EXPECT because ASSERT needs a function returning void.
  h.write("prog.sas", text);
  copy_data(h);
  char here[4096];
  EXPECT_NE(getcwd(here, sizeof here), nullptr);
  EXPECT_EQ(chdir(h.dir.c_str()), 0);
  std::vector<std::string> args{"-+", "-R"};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back("prog.sas");
  std::string name;
  int length = 0;
  const int status = h.stop_of([&] { W_VURED(h.rs, args, name, length, false, 1); });
  EXPECT_EQ(chdir(here), 0);
  return status;
}

// A file that does not exist gives an empty vector, as an empty file does. StepFilesAndDriver
// relies on this: a step2 of {} means that no second step was written.
std::vector<std::string> file_lines(const Harness& h, const std::string& name) {
  std::vector<std::string> out;
  std::ifstream in(h.path(name));
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Lays out one fixed-column driver line: 1 + 20 + 1 + 2 = 24 blanks, ZEVAN in columns 25 to 32, a
// blank, then the step file from column 34. Blanks fill it to 80 because the comparison is exact.
std::string launch(const std::string& step_file) {
  std::string line =
      " " + std::string(4 + 16, ' ') + " " + "  " + "ZEVAN   " + " " + step_file + "    ";
  line.resize(80, ' ');
  return line;
}

std::string pad80(std::string s) {
  s.resize(80, ' ');
  return s;
}

// The step file after a classification step of the steps below (one data file).
std::vector<std::string> step(const std::string& program, const std::string& digits,
                              std::vector<std::string> comments = {}) {
  // The two blanks bring six-letter names such as CAH2CO to eight characters. With digits 001 the
  // lines name 001.5 and 001.L1. The comments go after $usr, the place of a comment read inside
  // the step.
  std::vector<std::string> lines = {"$run " + program + "  ", "$usr=$$$$$"};
  lines.insert(lines.end(), comments.begin(), comments.end());
  lines.insert(lines.end(),
               {"$L080   ", "$F05=" + digits + ".5", "$F06=.", "$F11=" + digits + ".L1", "$END"});
  return lines;
}

// A data set, and the options and list that make a classification step complete.
const std::string kLib = "LIBNAME D XPORT 'usa12.xpt';\n";
// Starts with a blank and has no final semicolon: it continues a PROC statement, and the caller
// adds the ; that closes VAR.
const std::string kData = " DATA=D.USA12 IDRANG;\nVAR MURDER RAPE";

// Runs whole programs and compares the step files and the driver line by line. A second PROC
// closes the first step and opens step 002, while ENDSAS ends the reading, so the PROC after it
// gives neither a step file nor a driver line.
TEST(Parser, StepFilesAndDriver) {
  struct Case {
    std::string program;
    std::vector<std::string> step1, step2, driver;
  } cases[] = {
      {"LIBNAME LIB XPORT 'c:\\t.xpt';\n" + kLib + "PROC ZEVAN MEMBER1=CAH2CO" + kData +
           ";\nRUN;\n",
       step("CAH2CO", "001"),
       {},
       {launch("$$$$$001.zvn"), pad80("$end")}},
      {kLib + "proc zvcah2co" + kData + ";\nrun;\n",
       step("CAH2CO", "001"),
       {},
       {launch("$$$$$001.zvn"), pad80("$end")}},
      {kLib + "PROC ZEVAN MEMBER1=CAH2CO" + kData + "; PROC ZEVAN MEMBER1=CAHVOR" + kData +
           "; RUN;",
       step("CAH2CO", "001"),
       step("CAHVOR", "002"),
       {launch("$$$$$001.zvn"), launch("$$$$$002.zvn"), pad80("$end")}},
      {kLib + "PROC ZEVAN MEMBER1=CAH2CO" + kData + "; PROC ZVCAHVOR" + kData + "; RUN;",
       step("CAH2CO", "001"),
       step("CAHVOR", "002"),
       {launch("$$$$$001.zvn"), launch("$$$$$002.zvn"), pad80("$end")}},
      {kLib + "PROC ZEVAN MEMBER1=CAH2CO" + kData + "; ENDSAS; PROC ZEVAN MEMBER1=CAHVOR; RUN;",
       step("CAH2CO", "001"),
       {},
       {launch("$$$$$001.zvn"), pad80("$end")}},
      {kLib + "* avant; PROC ZEVAN MEMBER1=CAH2CO" + kData + "; * apres; RUN;",
       [] {
         // The comment read before PROC comes ahead of $run, the one read inside the step after
         // $usr; both are turned to capitals.
         std::vector<std::string> l = step("CAH2CO", "001", {"$*  APRES"});
         l.insert(l.begin(), "$*  AVANT");
         return l;
       }(),
       {},
       {launch("$$$$$001.zvn"), pad80("$end")}},
      {kLib + "RUN; PROC ZEVAN MEMBER1=CAH2CO" + kData + "; RUN;",
       step("CAH2CO", "001"),
       {},
       {launch("$$$$$001.zvn"), pad80("$end")}},
  };
  for (const Case& c : cases) {
    Harness h;
    EXPECT_EQ(run_program(h, c.program), 0) << c.program << h.console.str();
    EXPECT_EQ(file_lines(h, "$$$$$001.zvn"), c.step1) << c.program;
    EXPECT_EQ(file_lines(h, "$$$$$002.zvn"), c.step2) << c.program;
    EXPECT_EQ(file_lines(h, "$$$$$$.BAT"), c.driver) << c.program;
    EXPECT_FALSE(std::filesystem::exists(h.path("$$$$$$.NXT")));
  }
}

TEST(Parser, ChainedDriverIncludesEachStep) {
  Harness h;
  h.write("prog.sas", kLib + "PROC ZEVAN MEMBER1=CAH2CO" + kData + "; RUN;\n");
  copy_data(h);
  char here[4096];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  ASSERT_EQ(chdir(h.dir.c_str()), 0);
  std::string name;
  int length = 0;
  // The driver includes the step and is handed back to be run.
  EXPECT_EQ(h.stop_of([&] {
    W_VURED(h.rs, {"-++", "-R", "prog.sas"}, name, length, true, 1);
  }),
            -1);
  ASSERT_EQ(chdir(here), 0);
  EXPECT_EQ(length, 75);
  // Where the unchained driver has a launch line, this one has an $inc line between $usr= and
  // $end, and it goes to $$$$$$.ZVN instead of $$$$$$.BAT.
  EXPECT_EQ(file_lines(h, "$$$$$$.ZVN"),
            (std::vector<std::string>{pad80("$usr="), pad80("$inc<$$$$$001.zvn"), pad80("$end")}));
}

// The first step of the program, parsed alone so that its tables can be read.
int parse_first_step(Harness& h, const std::string& text) {
  char here[4096];
  EXPECT_NE(getcwd(here, sizeof here), nullptr);
  EXPECT_EQ(chdir(h.dir.c_str()), 0);
  const int status = h.stop_of([&] {
    // PASER reads the program from sysin as step 1. The digits are set to match, because the step
    // file's name is built from them (001.zvn). Nothing runs after PASER, so the tables in h.rs
    // stay as the parser left them.
    h.sysin(text);
    h.rs.iface.ficsas.step = 1;
    h.rs.iface.ficsas.digits = step_digits(1);
    int st = 0;
    INIFVS(h.rs, st);
    PASER(h.rs, st);
  });
  EXPECT_EQ(chdir(here), 0);
  return status;
}

// PROC is statement 1, PARAM 2 and AIDES 3; TITRE takes no number. PRT and LARG, though written on
// OPTIONS, land among the parameters of PROC. PARVA1 reads those of PROC; PARVAL takes the
// parameter, then the statement.
TEST(Parser, StatementsIntoTheTables) {
  Harness h;
  EXPECT_EQ(parse_first_step(h,
                             "WZVUSER c:\\data\\;\n"
                             "PROC ZEVAN MEMBER1=ancorr NI = 25 NJ=-3 NI2=+3 NIB=2.5 NIT=1. TEST;\n"
                             "TITRE 'Analyse d''essai';\n"
                             "PARAM NF=3 IMPVP;\n"
                             "AIDES NBRE=5;\n"
                             "OPTIONS PRT=RES.LST LARG=132;\n"
                             "X 'dir';\n"
                             "RUN;\n"),
            -1)
      << h.console.str();
  const InterfaceState& st = h.rs.iface;
  EXPECT_EQ(st.pascom.title, pad80("Analyse d'essai"));
  EXPECT_EQ(st.pascom.prefix_length, 8);
  EXPECT_TRUE(std::filesystem::exists(h.path("c:\\data\\001.zvn")));
  Value8 member = PARVA1(h.rs, 1);
  EXPECT_EQ(std::string(member.begin(), member.end()), "ANCORR  ");
  // The number forms in turn: blanks round the = sign, a minus, a plus, decimals, and a point with
  // no digit after it.
  EXPECT_EQ(value_real(PARVA1(h.rs, 2)), 25.0);
  EXPECT_EQ(value_real(PARVA1(h.rs, 7)), -3.0);
  EXPECT_EQ(value_real(PARVA1(h.rs, 3)), 3.0);
  EXPECT_EQ(value_real(PARVA1(h.rs, 4)), 2.5);
  EXPECT_EQ(value_real(PARVA1(h.rs, 5)), 1.0);
  // The table is indexed by option, then by statement, both from zero: [2][0] is TEST on PROC,
  // [0][1] below is IMPVP on PARAM.
  EXPECT_EQ(st.parsas.options[2][0], 1);
  EXPECT_EQ(NOMPAR(h.rs, 2), "PARAM   ");
  EXPECT_EQ(value_real(PARVAL(h.rs, 18, 2)), 3.0);
  EXPECT_EQ(st.parsas.options[0][1], 1);
  EXPECT_EQ(value_real(PARVAL(h.rs, 3, 3)), 5.0);
  Value8 prt = PARVA1(h.rs, 10);
  EXPECT_EQ(std::string(prt.begin(), prt.end()), "RES.LST ");
  EXPECT_EQ(value_real(PARVA1(h.rs, 11)), 132.0);
  EXPECT_EQ(PARVA1(h.rs, 6), MISSING_VALUE);
  Value8 prefix = PARVA1(h.rs, 9);
  EXPECT_EQ(std::string(prefix.begin(), prefix.end()), "        ");  // tested, not given
}

TEST(Parser, Librefs) {
  Harness h;
  std::string text =
      "LIBNAME L1 XPORT 'c:\\t.xpt'; LIBNAME L2 V603 \"d:\\b\"; LIBNAME L1 'd:\\x';\n";
  // L3 to L10 bring the table to ten names, its limit. The repeated L1 and L5 must replace their
  // entries; as new ones they would make twelve and the program would be refused.
  for (int k = 3; k <= 10; ++k) text += "LIBNAME L" + std::to_string(k) + " SPADV3 'p';\n";
  text += "LIBNAME L5 'q'; ENDSAS;\n";
  EXPECT_EQ(run_program(h, text), 0) << h.console.str();
  const DEBSAS& d = h.rs.iface.debsas;
  EXPECT_EQ(d.librefs, 10);
  EXPECT_EQ(d.engines[0], "SASV5XPT");
  EXPECT_EQ(d.paths[0], std::string("d:\\x") + std::string(60, ' '));
  EXPECT_EQ(d.engines[1], "PCV603  ");
  EXPECT_EQ(d.paths[4].substr(0, 2), "q ");
}

// A refused program must end with status 1, its reason and kStop as the last two console lines,
// and no driver file, so that nothing is left to launch.
TEST(Parser, Refusals) {
  struct Case {
    std::string program, message;
  } cases[] = {
      {"PROC PRINT;", "     inconnu:PRINT    suivi de ;"},
      {"PROC ZEVAN MEMBER1=ANCORR MEMBER1=ANCOMP;", "     parametre   MEMBER1=   en double    )"},
      {"PROC ZVANCORR MEMBER1=ANCOMP;", "     parametre MEMBER1 sur PROC ZVxxxxxxx"},
      {"TITRE Analyse d'essai;", "     apostrophe en cours de titre/wzvwork/wzvuser/%inc ..."},
      {"%INC;", "     instruction %inc vide."},
      {"%INC 'none.sas';", "     openfi: Erreur ouverture fichier"},
      {"WZVUSER c:\\my data;", "     erreur nom de fichier court incorrect"},
      {"LIBNAME L1 '" + std::string(68, 'a') + "\naa';",
       "     chemin doit avoir moins de 63 caractères."},
      {"LIBNAME L1 TOTO 'x';", "     Nom de moteur invalide: TOTO"},
      {"PROC ZEVAN MEMBER1=ANCORR NI=2a;", "      on doit trouver une valeur numérique ..."},
      {"PROC ZEVAN MEMBER1=ANCORR NI=1234567890;", "      nombre de plus de 9 chiffres refuse"},
      {"PROC ZEVAN MEMBER1=ANCORRXYZ;", "      valeur alphanumérique de plus de 8 car."},
      {"PROC ZEVAN DATA=TAB;", "      missing  fileref."},
      {"PROC ZEVAN DATA=LIB.TAB;", "      libref sans libname"},
      {"PROC ZEVAN MEMBER1=ANCORR XX=1;", "     XX       pas connu sur PROC ZEVAN."},
      {"PARAM NF=3;", "     PARAM  non autorisé ici ..."},
      {"PROC ZEVAN MEMBER1=ANCORR; PARAM XX=1;",
       "     XX      = pas permis sur instruction PARAM."},
      {"PROC ZEVAN MEMBER1=ANCORR; PARAM NF=;", "      valeur numerique absente apres le signe ="},
      {"PROC ZEVAN MEMBER1=ANCORR; PARAM NF=.;", "      valeur numerique absente apres le signe ="},
      {"PROC ZEVAN MEMBER1=ANCORR; PARAM NF=3 IMPVP NF=1;",
       "      parametre NF= en double sur instruction PARAM"},
      {"PROC ZEVAN MEMBER1=ANCORR; TITRE 'abc", "     fin inattendue du fichier sysin (parser)"},
      {"PROC ZEVAN MEMBER1=ANCORR;" + std::string(10, ' ') +
           [] {
             // Ten PARAM statements, one more than the nine a step may hold.
             std::string s;
             for (int k = 0; k < 10; ++k) s += "\nPARAM NF=1;";
             return s;
           }(),
       "      plus de 9 instructions PARAM/GRAPHE/REGRES/AIDES dans une etape"},
  };
  for (const Case& c : cases) {
    Harness h;
    EXPECT_EQ(run_program(h, c.program + "\n"), 1) << c.program;
    std::vector<std::string> lines = h.lines();
    // ASSERT ends the test here, since lines.size() - 2 is unsigned and would wrap round on a
    // shorter console.
    ASSERT_GE(lines.size(), 2u) << c.program;
    EXPECT_EQ(lines.back(), kStop) << c.program;
    EXPECT_EQ(lines[lines.size() - 2], c.message) << c.program;
    EXPECT_FALSE(std::filesystem::exists(h.path("$$$$$$.BAT"))) << c.program;
  }
  Harness libs;
  std::string text;
  for (int k = 1; k <= 11; ++k) text += "LIBNAME L" + std::to_string(k) + " XPORT 'p';\n";
  EXPECT_EQ(run_program(libs, text), 1);
  EXPECT_EQ(libs.lines()[libs.lines().size() - 2], "     plus de 10 fileref");
}

}  // namespace
