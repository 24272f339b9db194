// Monitor commands, their argument fields, and the elapsed time of a step.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "monitor/comdol.h"
#include "monitor/main_routine.h"
#include "opener/monitor_text.h"
#include "state/run_state.h"
#include "runtime/clock.h"
#include "runtime/stop.h"

namespace {

struct Monitor {
  std::ostringstream console;
  std::istringstream keyboard;
  rt::UnitTable units{console, keyboard};
  RunState rs{units};

  // Carries out one protocol line as the main routine hands it over.
  int line(const std::string& text) {
    std::string l = monitor_text::fit(text, 80);
    std::string arg = l.substr(5);
    return COMDOL(rs, monitor_text::raised(l.substr(0, 5)), arg, argument_length(arg));
  }
  std::string take() {
    std::string s = console.str();
    console.str("");
    return s;
  }
};

TEST(ArgumentLength, BlankQuoteAndFullField) {
  struct Case {
    std::string field;
    int n;
  } cases[] = {
      {"30000", 5},
      {"abc def", 3},
      {"", 75},
      {" leading", 75},
      {"\"my dir\\\" rest", 9},
      {"\"unclosed", 75},
      {std::string(75, 'x'), 75},
  };
  for (const Case& c : cases) EXPECT_EQ(argument_length(c.field), c.n) << c.field;
}

TEST(NumericFields, ReadLikeTheRecordFormats) {
  int i = -7;
  EXPECT_TRUE(monitor_text::read_int_field("12 ", i));
  EXPECT_EQ(i, 12);
  EXPECT_TRUE(monitor_text::read_int_field("   ", i));
  EXPECT_EQ(i, 0);
  EXPECT_TRUE(monitor_text::read_int_field(" -4", i));
  EXPECT_EQ(i, -4);
  EXPECT_FALSE(monitor_text::read_int_field("1a2", i));
  EXPECT_FALSE(monitor_text::read_int_field("4-", i));

  struct Case {
    const char* field;
    double value;
  } reals[] = {
      {"600   ", 0.6}, {"0.8   ", 0.8}, {"1.5E1 ", 15.0}, {"-2    ", -0.002}, {"      ", 0.0}};
  for (const Case& c : reals) {
    double v = -1;
    EXPECT_TRUE(monitor_text::read_real_field(c.field, 3, v)) << c.field;
    EXPECT_DOUBLE_EQ(v, c.value) << c.field;
  }
  double v = 0;
  EXPECT_FALSE(monitor_text::read_real_field("abc", 3, v));
}

TEST(Comdol, SettingsAndTheirTraceLines) {
  Monitor m;
  EXPECT_EQ(m.line("$PAG=012"), 1);
  EXPECT_EQ(m.rs.unites.CSAUT, '\f');
  EXPECT_EQ(m.line("$PAG=49"), 1);
  EXPECT_EQ(m.rs.unites.CSAUT, '1');
  EXPECT_EQ(m.line("$SEP=92"), 1);
  EXPECT_EQ(m.rs.unites.CSEPAR, '\\');
  EXPECT_EQ(m.line("$ECH=800"), 1);
  EXPECT_DOUBLE_EQ(m.rs.unites.ECHELL, 0.8);
  EXPECT_EQ(m.take(),
            " caractere de saut de page ascii:12\n"
            " caractere de saut de page ascii:49\n"
            "   separateur de sous-rep (ascii)92\n"
            "   facech mis a  0.800\n");

  struct Width {
    const char* line;
    int lonlig, largim;
  } widths[] = {{"$LAR=132", 132, 80},
                {"$LAR=133", 133, 132},
                {"$LAR=200", 200, 132},
                {"$L080", 200, 80},
                {"$L132", 200, 132}};
  for (const Width& w : widths) {
    EXPECT_EQ(m.line(w.line), 1);
    EXPECT_EQ(m.rs.unites.LONLIG, w.lonlig) << w.line;
    EXPECT_EQ(m.rs.unites.LARGIM, w.largim) << w.line;
  }
  m.take();

  EXPECT_EQ(m.line("$T11=abc"), 1);
  EXPECT_EQ(m.rs.extuni.TABNOM[0], "ABC     ");
  EXPECT_EQ(m.line("$USR=\"C:\\my dir\\\""), 1);
  EXPECT_EQ(m.rs.accent.LONUSR, 10);
  EXPECT_EQ(m.rs.accent.REPUSR.substr(0, 10), "C:\\my dir\\");
  EXPECT_EQ(m.rs.accent.REPUSR.size(), 75u);
  EXPECT_EQ(m.line("$WRK=/tmp/"), 1);
  EXPECT_EQ(m.rs.accent.LONWRK, 5);
  EXPECT_EQ(m.line("$I2A"), 1);
  EXPECT_EQ(m.rs.accent.MODACC, 1);
  EXPECT_EQ(m.line("$VON"), 1);
  EXPECT_TRUE(m.rs.extuni.VERBON);
  EXPECT_EQ(m.line("$ERR"), 0);
  EXPECT_EQ(m.line("$RUN ANCORR"), 0);
  EXPECT_EQ(m.line("$F11=data"), 0);
}

TEST(Comdol, EchoSwitchAndTableErrors) {
  Monitor m;
  m.line("$POF");
  m.line("$A2I");
  m.line("$PON");
  m.line("$A2I");
  m.line("$T13=abc");  // reported, and the run goes on
  // A blank argument counts as 75 columns long.
  const std::string blank(75, ' ');
  EXPECT_EQ(m.take(), " $POF " + blank + "\n $A2I " + blank +
                          "\n $T13=abc\nERREUR numero fichier table xport\n");
  m.line("$POF");
  m.take();
  m.line("$T13=abc");  // with the echo off the faulty command is still shown
  EXPECT_EQ(m.take(), " $T13=abc\nERREUR numero fichier table xport\n");
}

TEST(Comdol, MemoryWaitsForTheNextStepWhileAProgramRuns) {
  Monitor m;
  m.line("$MEM=30000");
  EXPECT_EQ(m.rs.etamon.MEMTXT, "30000   ");
  m.rs.entmon.ENCOUR = true;
  m.line("$MEM=40000");
  EXPECT_EQ(m.rs.etamon.MEMTXT, "30000   ");
  EXPECT_EQ(m.rs.etamon.MEMSUI, "40000   ");
  EXPECT_EQ(m.take(),
            " $MEM=30000\n"
            "Execution a taille memoire definie:30000   \n"
            "\n"
            " $MEM=40000\n"
            "ATTENTION: $MEM jouera sur le prochain $RUN .\n");
}

TEST(Comdol, FatalErrorsStopTheProcessWithAMessage) {
  struct Case {
    const char* line;
    const char* message;
  } cases[] = {
      {"$L100", "erreur definition largeur imprimante: $L100"},
      {"$LXYZ", "erreur definition largeur imprimante: $LXYZ"},
      {"$TAB=x", "ERREUR: $T doit etre suivi de deux chiffres"},
      {"$LAR=abc", "ERREUR: valeur numerique illisible: $LAR=abc"},
      {"$PAG=x", "ERREUR: valeur numerique illisible: $PAG=x"},
  };
  for (const Case& c : cases) {
    Monitor m;
    try {
      m.line(c.line);
      ADD_FAILURE() << c.line << " did not stop";
    } catch (const rt::ProcessStop& stop) {
      EXPECT_EQ(stop.exit_status, 1);
    }
    std::string out = m.take();
    EXPECT_NE(out.find(std::string(c.message) + "\n"), std::string::npos) << out;
  }
}

TEST(ElapsedTime, CountsAcrossMidnightAndMonthEnds) {
  struct Case {
    DATHEU start;
    rt::DateTime end;
    long hundredths;
  } cases[] = {
      {{2, 1, 2026, 10, 0, 0, 0}, {2026, 1, 2, 10, 0, 1, 50}, 150},
      {{2, 1, 2026, 23, 59, 59, 0}, {2026, 1, 3, 0, 0, 1, 0}, 200},
      {{31, 12, 2025, 23, 59, 59, 90}, {2026, 1, 1, 0, 0, 0, 10}, 20},
      {{28, 2, 2024, 12, 0, 0, 0}, {2024, 3, 1, 12, 0, 0, 0}, 2 * 8640000L},
  };
  for (const Case& c : cases) EXPECT_EQ(elapsed_hundredths(c.start, c.end), c.hundredths);
}

TEST(AccentTables, RaiseLettersAndSwapTheAccentCodes) {
  ACCENT a;
  build_accent_tables(a);
  EXPECT_EQ(a.TABI2A['a'], 'A');
  EXPECT_EQ(a.TABA2I['z'], 'Z');
  EXPECT_EQ(a.TABI2A['%'], '%');
  EXPECT_EQ(a.TABI2A[0x82], 0xE9);  // e acute
  EXPECT_EQ(a.TABA2I[0xE9], 0x82);
  EXPECT_EQ(a.TABI2A[0x87], 0xE7);  // c cedilla
  EXPECT_EQ(a.TABA2I[0xF9], 0x97);  // u grave
  EXPECT_EQ(a.TABI2A[0xE9], 0xE9);  // only the other direction's codes move
}

}  // namespace
