// The dispatcher's table and the launcher's sizes and re-runs.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

#include "monitor/dispatcher.h"
#include "state/run_state.h"

namespace {

struct Launcher {
  std::ostringstream console;
  std::istringstream keyboard;
  rt::UnitTable units{console, keyboard};
  RunState rs{units};
  int starts = 0;

  Launcher() {
    rs.on_program_start.push_back([this](RunState&) { ++starts; });
  }
};

// Each test program writes the size it was given on the console, so the runs can be seen.
void say(RunState& rs, int MEMOIR) {
  rs.units.write_line(rt::CONSOLE_UNIT, "run " + std::to_string(MEMOIR));
}

void needs_25000(RunState& rs, int& MEMOIR, int&) {
  say(rs, MEMOIR);
  if (MEMOIR < 25000) MEMOIR = 25000;
}

// Asks for 1000 words more at every run until it has 22000.
void creeps(RunState& rs, int& MEMOIR, int&) {
  say(rs, MEMOIR);
  rs.nenreg.count[11] += 5;  // must be back at 0 at the next run
  if (MEMOIR < 22000) MEMOIR += 1000;
}

// Asks for more, then for less once it has it.
void shrinks(RunState& rs, int& MEMOIR, int&) {
  say(rs, MEMOIR);
  MEMOIR = MEMOIR == 20000 ? 30000 : 10000;
}

void fails(RunState& rs, int& MEMOIR, int& status) {
  say(rs, MEMOIR);
  status = -1;
}

// The console lines of the runs and of the launcher's own console messages.
std::string runs_of(const std::string& console) {
  std::istringstream in(console);
  std::string out, line;
  while (std::getline(in, line)) {
    if (line.rfind("run ", 0) == 0 || line.rfind("ALLOC", 0) == 0) out += line + "\n";
  }
  return out;
}

TEST(Dispatcher, TableHoldsTheFiftyTwoNamesOnce) {
  std::set<std::string> names;
  for (const ProgramName& p : PROGRAM_NAMES) names.insert(p.name);
  EXPECT_EQ(names.size(), 52u);
  EXPECT_STREQ(PROGRAM_NAMES.front().name, "AFMULT");
  EXPECT_STREQ(PROGRAM_NAMES[8].name, "ANCORR");
  EXPECT_EQ(PROGRAM_NAMES[8].code, 201);
  EXPECT_STREQ(PROGRAM_NAMES.back().name, "ZVSXPT");
}

TEST(Dispatcher, UnknownAndAbsentProgramsEndTheRun) {
  ProgramTable programs = {{"TSTONE", needs_25000}};
  for (const char* name : {"ANCORX", "ANCORR", "TSTTWO"}) {
    Launcher l;
    int status = -2;
    APPPRG(l.rs, programs, name, status);
    EXPECT_EQ(status, -1) << name;
    const std::string said = l.console.str();
    EXPECT_EQ(said.substr(0, said.find('\n') + 1),
              std::string("$run demande un programme inconnu: ") + name + "\n");
    // The names a $RUN line may give follow, within 80 columns.
    EXPECT_NE(said.find("\nprogrammes connus:\n ACMSPE ACMULT "), std::string::npos) << said;
    EXPECT_NE(said.find(" ZVSXPT\n"), std::string::npos) << said;
    std::istringstream lines(said);
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
  }
  Launcher l;
  int status = -2;
  APPPRG(l.rs, {{"VEDUZI", needs_25000}}, "VEDUZI", status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(l.console.str().substr(0, 16), "Appel de veduzi\n");
}

TEST(Launcher, SizesAndReRuns) {
  struct Case {
    const char* memtxt;
    ProgramMain program;
    const char* runs;  // the runs and the launcher's console messages
    int status;
    int starts;
  } cases[] = {
      {".       ", needs_25000, "run 20000\nrun 25000\n", 0, 2},
      {"30000   ", needs_25000, "run 30000\n", 0, 1},
      {"   30000", needs_25000, "run 30000\n", 0, 1},
      {".       ", creeps,
       "run 20000\nrun 21000\nALLOC 3 detecte besoin nouvel essai!\nrun 22000\n", 0, 3},
      {".       ", shrinks, "run 20000\nrun 30000\nALLOC3: memoir corrige a la baisse ??\n", 0, 2},
      {".       ", fails, "run 20000\n", -1, 1},
  };
  for (const Case& c : cases) {
    Launcher l;
    l.rs.etamon.MEMTXT = c.memtxt;
    int status = -2;
    ALLOC3(l.rs, status, c.program);
    std::string console = l.console.str();
    EXPECT_EQ(runs_of(console), c.runs) << console;
    EXPECT_EQ(status, c.status) << console;
    EXPECT_EQ(l.starts, c.starts) << console;
    EXPECT_FALSE(l.rs.entmon.ENCOUR);
  }
}

TEST(Launcher, CountersClearedBeforeEveryRun) {
  Launcher l;
  l.rs.nenreg.count[11] = 99;
  int status = -2;
  ALLOC3(l.rs, status, creeps);
  EXPECT_EQ(l.rs.nenreg.count[11], 5);  // only the last run's reads
}

// A memory shortfall ends the program on an error, not the run.
TEST(Launcher, LoweredSizeEndsWithTheFailureBlock) {
  Launcher l;
  int status = -2;
  ALLOC3(l.rs, status, shrinks);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(l.rs.program_end.run_failed);
  // The listing was never opened: the block goes to the console.
  EXPECT_NE(l.console.str().find("\n\n VOUS AVEZ DEMANDE UNE PLACE MEMOIRE :   30000\n"
                                 " LA PLACE MEMOIRE DISPONIBLE EST :       10000\n"
                                 " LE PROGRAMME EST ARRETE PAR MANQUE DE PLACE MEMOIRE\n"),
            std::string::npos)
      << l.console.str();
}

TEST(Launcher, FailureBeforeTheStepOpenedAnythingLeavesTheOldTableAlone) {
  // The previous step's table is still there: a close of the listing would warn of it.
  // The step's lines, up to the next step's: a step that never read them reads them then.
  const std::string protocol = testing::TempDir() + "shortfall-protocol.txt";
  std::ofstream(protocol) << "$F11=t.dat\n$MEM=20000\n$RUN ANCORR\n";
  for (bool step_started : {true, false}) {
    Launcher l;
    rt::OpenSpec spec;
    spec.file = protocol;
    spec.status = rt::Status::Old;
    ASSERT_EQ(l.units.open(l.rs.ligmon.unit, spec), 0);
    l.rs.ligmon.line = "$RUN ANCORR";
    l.rs.ruvoru.entries.push_back(StepEntry{21, "previous.txt", false, ""});
    l.rs.entmon.PREAPP = !step_started;
    int status = -2;
    ALLOC3(l.rs, status, shrinks);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(l.rs.program_end.run_failed);
    EXPECT_EQ(l.console.str().find("**ATTENTION** $F21 non servi") != std::string::npos,
              step_started)
        << l.console.str();
    // The step's lines, which the program never asked for, are read all the same, the $MEM
    // for the next step too: the monitor goes on at the next step's line, handed back.
    EXPECT_FALSE(l.rs.entmon.PREAPP);
    if (!step_started) {
      EXPECT_TRUE(l.rs.ligmon.line.starts_with("$RUN ANCORR")) << l.rs.ligmon.line;
    }
  }
}

// Until a re-run prints, its listing holds what the first run printed and the re-run's line:
// a stop in between leaves both. The re-run's listing then replaces it from its start.
TEST(Launcher, ReRunListingKeepsTheFirstRunUntilItPrints) {
  Launcher l;
  const std::string file = testing::TempDir() + "rerun-listing.txt";
  rt::OpenSpec spec;
  spec.file = file;
  spec.status = rt::Status::Replace;
  spec.listing = true;
  ASSERT_EQ(l.units.open(46, spec), 0);
  l.rs.unites.IIMPR = 46;
  static std::string seen;
  seen.clear();
  static std::string name;
  name = file;
  ProgramMain program = [](RunState& rs, int& MEMOIR, int&) {
    if (MEMOIR < 25000) {
      rs.units.write_line(46, " PREMIER ESSAI");
      MEMOIR = 25000;
      return;
    }
    std::ifstream in(name, std::ios::binary);
    seen.assign(std::istreambuf_iterator<char>(in), {});
    rs.units.write_line(46, " SECOND");
  };
  int status = -2;
  ALLOC3(l.rs, status, program);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(seen, " PREMIER ESSAI\n\n NOUVELLE EXECUTION AVEC MEMOIR=       25000\n");
  ASSERT_EQ(l.units.close(46), 0);
  std::ifstream in(file, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), " SECOND\n");
  std::remove(file.c_str());
}

TEST(Launcher, MemoryTextThatIsNotANumberRefusesTheStep) {
  Launcher l;
  l.rs.etamon.MEMTXT = "ABC     ";
  int status = -2;
  ALLOC3(l.rs, status, needs_25000);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(l.starts, 0);
  EXPECT_EQ(l.console.str(), "ERREUR: $MEM= n'est pas un nombre: ABC     \n");
}

}  // namespace
