// The front end through the monitor's command line: options, checks, the sysin, the end of
// the run; and random sysin files, which must end in order.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "front_end_run.h"
#include "interface_harness.h"

using interface_test::Harness;
using interface_test::run_zevan;

namespace {

// Last line of a fatal stop. The tests find the message that explains the stop by looking just
// above it.
const std::string kStop = " ARRET ANORMAL DANS LA PREPARATION DUDIDAVE";

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The interface's options follow "-+" or "-++", and each row must end with exit status 1. Messages
// are compared whole, leading blanks included, so a change of indentation in the program fails
// here.
TEST(FrontEnd, RefusedCommandLines) {
  struct Case {
    std::vector<std::string> args;
    std::string keyboard;
    std::string message;  // the line before the stop block
  } cases[] = {
      {{"-+", "-R", "-k", "prog.sas"}, "", "     option inconnue ou invalide sur zevansas:-k"},
      {{"-+", "-R", "-?x"}, "", "     option inconnue ou invalide sur zevansas:-?x"},
      {{"-+", "-R", "/"}, "", "     option inconnue ou invalide sur zevansas:/"},
      {{"-+", "-R", "prog.sas", "other.sas"}, "", "     zvnasas ne doit specifier q'un fichier"},
      {{"-+", "-R", "-W", "-9", "prog.sas"}, "", "      -9 et -w sont incompatibles."},
      {{"-+", "-R", "-a", "prog.sas"}, "", "      -a  exige  -9."},
      {{"-+", "-R", "none.sas"}, "", "     fichier pas trouve: none.sas"},
      {{"-+", "-R"}, "", "     Option demande -r, dialogue supprime, abandon"},
      // Chained, the monitor's -R holds for the interface too.
      {{"-R", "-++"}, "", "     Option demande -r, dialogue supprime, abandon"},
      // Without -R the prompt takes what the keyboard has, and no more.
      {{"-+"}, "", "     fin du clavier, pas de nom de fichier: abandon"},
      {{"-+"}, "-r\n", "     Option demande -r, dialogue supprime, abandon"},
      {{"-+", "-L", "prog.log"}, "", "     le fichier .log ecraserait le fichier sysin: prog.log"},
  };
  for (const Case& c : cases) {
    Harness h(c.keyboard);
    // Both files exist in every row, so a refusal comes from the options and not from a missing
    // file. Only none.sas is absent on purpose. prog.log stands ready for the -L row, where the
    // log would take the sysin's own name.
    h.write("prog.sas", "proc zevan;\n");
    h.write("prog.log", "proc zevan;\n");
    EXPECT_EQ(run_zevan(h, c.args), 1) << c.args.back();
    std::vector<std::string> lines = h.lines();
    auto at = std::find(lines.begin(), lines.end(), kStop);
    ASSERT_NE(at, lines.end()) << h.console.str();
    // Without a line before the stop, at - 1 would step outside the vector.
    ASSERT_NE(at, lines.begin());
    EXPECT_EQ(*(at - 1), c.message) << h.console.str();
    // Nothing was prepared, and the sysin is untouched.
    EXPECT_FALSE(std::filesystem::exists(h.path("$.NXT")));
    std::ifstream in(h.path("prog.log"));
    std::string kept;
    std::getline(in, kept);
    EXPECT_EQ(kept, "proc zevan;");
  }
}

// These runs end with status 0 although no step is prepared. The unwanted texts tell the modes
// apart: a chained run on an empty sysin reports "aucun $run", while the same run with -x, or one
// with -d -M, must not.
TEST(FrontEnd, RunsThatPrepareNothing) {
  struct Case {
    std::vector<std::string> args;
    std::string keyboard;
    std::vector<std::string> wanted, unwanted;
  } cases[] = {
      {{"-+", "-?"},
       "",
       {"-A: utilisation vured+zevan integres sans sas]", "Execution terminee sans traitement"},
       {"numbat"}},
      {{"-++", "empty.sas"},
       "",
       {"numbat pas cree on ne fait rien", "aucun $run ! rien a faire"},
       {"Execution terminee sans traitement"}},
      {{"-++", "-x", "empty.sas"}, "", {"numbat pas cree on ne fait rien"}, {"aucun $run"}},
      {{"-+", "-d", "-M", "empty.sas"}, "", {"numbat pas cree on ne fait rien"}, {"aucun $run"}},
      {{"-+"},
       "empty.sas\n",
       {"dudidave doit etre suivi du nom du fichier", "numbat pas cree on ne fait rien"},
       {"ARRET"}},
      {{"-+", "-T", "empty.sas"}, "", {"appel de sasfvs", "revenu de sasfvs"}, {"appel de sasava"}},
  };
  for (const Case& c : cases) {
    Harness h(c.keyboard);
    h.write("empty.sas", "");
    EXPECT_EQ(run_zevan(h, c.args), 0) << c.args.back();
    for (const std::string& w : c.wanted) EXPECT_TRUE(contains(h.console.str(), w)) << w;
    for (const std::string& w : c.unwanted) EXPECT_FALSE(contains(h.console.str(), w)) << w;
  }
}

TEST(FrontEnd, HelpLinesInOrder) {
  Harness h;
  EXPECT_EQ(run_zevan(h, {"-+", "-?"}), 0);
  std::vector<std::string> lines = h.lines();
  // The help is located by its first line, so whatever is printed before it does not shift the
  // offsets. The furthest line read is first + 21, hence the 22 lines required.
  auto first = std::find(lines.begin(), lines.end(), "-+: signifie qe la suite est pour zvzvsas");
  ASSERT_NE(first, lines.end());
  ASSERT_GE(lines.end() - first, 22);
  EXPECT_EQ(*(first + 15), "    appel de executable w_zevan (si -i)");
  EXPECT_EQ(*(first + 19), "-A: utilisation vured+zevan integres sans sas]");
  EXPECT_EQ(*(first + 20), "");
  EXPECT_EQ(*(first + 21), "Execution terminee sans traitement");
}

// The stem is the length of the name up to its last dot, or all of it without one: "a.b.sas" gives
// 3 and "prog" gives 4. A dot in a directory part does not count, so c:\work.d\prog keeps all 14
// characters.
TEST(FrontEnd, LogOptionAndStems) {
  struct Case {
    std::string sysin;
    int stem;
  } cases[] = {{"c:\\work.d\\prog", 14}, {"prog.sas", 4}, {"prog", 4}, {"a.b.sas", 3}};
  for (const Case& c : cases) {
    Harness h;
    h.write(c.sysin, "");
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(chdir(h.dir.c_str()), 0);
    std::string name;
    int length = -1;
    // W_VURED is expected to end by a stop with status 0, since a plain return would give -1.
    // stop_of catches that stop, so the working directory is restored below before the harness
    // removes its own.
    int status = h.stop_of([&] { W_VURED(h.rs, {"-+", "-L", c.sysin}, name, length, false, 1); });
    ASSERT_EQ(chdir(here), 0);
    EXPECT_EQ(status, 0) << c.sysin;
    EXPECT_EQ(h.rs.iface.ficsas.stem, c.stem) << c.sysin;
    // The log takes the stem plus ".log", so a.b.sas logs to a.b.log.
    std::ifstream log(h.path(c.sysin.substr(0, c.stem) + ".log"));
    std::string first, second;
    std::getline(log, first);
    std::getline(log, second);
    EXPECT_EQ(first, PACKAGE_BANNER) << c.sysin;
    EXPECT_TRUE(second.starts_with(" DUDIDAVE")) << second;
    EXPECT_FALSE(contains(h.console.str(), "DUDIDAVE")) << c.sysin;  // the log has it
  }
}

// Random sysin files: the reader either reads them to their end or stops through the
// fatal path with exit status 1; never a crash, a hang or a silent stop.
TEST(FrontEnd, RandomSysinFilesEndInOrder) {
  // A fixed seed makes a failing run number repeatable with the same standard library. All runs
  // draw from this one generator, so an added or removed draw changes every later text.
  std::mt19937 gen(20261214);
  const std::string alphabet = "abcXYZ019 ;=.*/-_\t\"'%(),\n\r";
  for (int run = 0; run < 300; ++run) {
    std::string text;
    const int size = std::uniform_int_distribution<int>(0, 600)(gen);
    for (int k = 0; k < size; ++k) {
      // One run in three uses all byte values, zero included. The others keep to characters of the
      // sysin's syntax, which reach quotes, comments and line ends far more often.
      if (run % 3 == 0) {
        text += static_cast<char>(std::uniform_int_distribution<int>(0, 255)(gen));
      } else {
        text += alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(gen)];
      }
    }
    Harness h;
    // Echo alternates by parity, and with the choice by thirds above this covers both kinds of
    // text with and without echo.
    h.rs.iface.lexsas.echo = run % 2 == 0;
    h.sysin(text);
    const int status = h.stop_of([&] {
      // The bound turns a reader that never reaches its end into a failure: the loop leaves with
      // status -1 and the end_of_input check below reports it. At most 600 characters are read,
      // far below 100000 words.
      for (int words = 0; words < 100000 && !h.rs.iface.lexsas.end_of_input; ++words) {
        std::string word;
        char delim;
        MOTSYS(h.rs, word, delim);
        ASSERT_EQ(word.size(), 8u);
      }
    });
    if (status == -1) {
      EXPECT_TRUE(h.rs.iface.lexsas.end_of_input) << run;
    } else {
      EXPECT_EQ(status, 1) << run;
      EXPECT_EQ(h.lines().back(), kStop) << run;
    }
    // The same text as a variable list.
    Harness l;
    // Slot 1 is filled by hand with names already padded to eight characters. Random text may be a
    // valid list or a refused one, so both outcomes are accepted.
    l.rs.extdic.NVADIC[0] = 3;
    l.rs.dicext.NOMDIC[0] = "A       ";
    l.rs.dicext.NOMDIC[1] = "X1      ";
    l.rs.dicext.NOMDIC[2] = "X2      ";
    const int list_status =
        l.stop_of([&] { CREVAR(l.rs, 1, 1, text, static_cast<int>(text.size()), 800); });
    EXPECT_TRUE(list_status == -1 || list_status == 1) << run;
    // And as the sysin of a whole run, without a terminal: an end or a stop in order.
    Harness z;
    z.write("junk.sas", text);
    const int run_status = run_zevan(z, {"-+", "-R", "junk.sas"});
    EXPECT_TRUE(run_status == 0 || run_status == 1) << run;
    if (run_status == 1) {
      // A status of 1 must be explained on the console by one of these three messages, wherever it
      // stands. Status 1 with none of them counts as a silent stop.
      EXPECT_TRUE(contains(z.console.str(), kStop) ||
                  contains(z.console.str(), "PASER: ERREUR ZVXXXX  sans proc") ||
                  contains(z.console.str(), "etapes preparees sans leurs cartes"))
          << run << z.console.str();
    }
  }
}

}  // namespace
