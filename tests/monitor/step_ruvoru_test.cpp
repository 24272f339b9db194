#include <string>
#include <vector>

#include "runtime/units.h"
#include "step_fixture.h"

namespace {

std::string pad80(const std::string& s) { return s + std::string(80 - s.size(), ' '); }

struct NamingCase {
  const char* lines;
  int unit;
  const char* name;
  const char* console;  // a text the console must show, or ""
};

class StepNaming : public StepTest, public ::testing::WithParamInterface<NamingCase> {};

TEST_P(StepNaming, StoresTheNameAsTheRulesSay) {
  const NamingCase& c = GetParam();
  protocol(std::string(c.lines) + "$RUN NEXT\n");
  read_lines();
  const StepEntry* e = entry(c.unit);
  ASSERT_NE(e, nullptr) << out();
  EXPECT_EQ(e->name, c.name);
  EXPECT_FALSE(e->in_line);
  if (*c.console) {
    EXPECT_TRUE(said(c.console)) << out();
  }
  // The line that ended the step goes back to the main routine with its unit.
  EXPECT_EQ(rs.ligmon.line, pad80("$RUN NEXT"));
  EXPECT_EQ(rs.ligmon.unit, 61);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StepNaming,
    ::testing::Values(
        NamingCase{"$F11=data.txt\n", 11, "data.txt", " $F11=data.txt\n"},
        NamingCase{"$f12=Data.TXT extra\n", 12, "Data.TXT", ""},
        NamingCase{"$USR=dir/\n$F11=data.txt\n", 11, "dir/data.txt", " $F11=dir/data.txt\n"},
        NamingCase{"$USR=dir/\n$F11=\"my data.txt\"\n", 11, "dir/my data.txt", ""},
        NamingCase{"$F11=\"data.txt\"\n", 11, "data.txt", ""},
        NamingCase{"$USR=dir/\n$F11=/abs/x.txt\n", 11, "/abs/x.txt", ""},
        NamingCase{"$USR=dir/\n$F11=C:\\x.txt\n", 11, "C:\\x.txt", ""},
        NamingCase{"$USR=dir/\n$F21=LPT1:\n", 21, "LPT1", ""},
        NamingCase{"$USR=dir/\n$PRT=list.txt\n", 46, "dir/list.txt", ""},
        NamingCase{"$USR=dir/\n$F06=list.txt\n", 46, "dir/list.txt", ""},
        NamingCase{"$USR=dir/\n$PAR=cards.txt\n", 45, "dir/cards.txt", ""},
        NamingCase{"$USR=dir/\n$F31=x.txt\n", 31, "x.txt", ""},
        NamingCase{"$WRK=tmp/\n$F16=a.tmp\n", 16, "tmp/a.tmp", "on enregistre avec pref"},
        NamingCase{"$F17=a.tmp\n", 17, "a.tmp", "on enregistre sans pref"},
        NamingCase{"   \n$F 1=x\n", 1, "x", " ignoree:  \n"}));

TEST_F(StepTest, InLineCardsBecomeAWorkFileAndTheStepGoesOn) {
  protocol(
      "$PAR=.\n"
      "TITRE essai\n"
      "  PARAM NI=3;\n"
      "$* un commentaire n'est pas copie\n"
      "$F11=data.txt\n"
      "$RUN NEXT\n");
  read_lines();
  const StepEntry* cards = entry(45);
  ASSERT_NE(cards, nullptr);
  EXPECT_EQ(cards->name, "$$$$$$$$.F45");
  EXPECT_TRUE(cards->in_line);
  EXPECT_FALSE(units.opened(45));
  // The listing shows the usual name; the file itself is in the run's own folder.
  EXPECT_NE(cards->host, cards->name);
  EXPECT_FALSE(exists("$$$$$$$$.F45"));
  EXPECT_EQ(get(cards->host), pad80("TITRE essai") + "\n" + pad80("  PARAM NI=3;") + "\n");
  ASSERT_NE(entry(11), nullptr);
  EXPECT_EQ(entry(11)->name, "data.txt");
  EXPECT_EQ(rs.ligmon.line, pad80("$RUN NEXT"));
  // The echo: the $F line, an empty line, the block's lines.
  EXPECT_TRUE(said(" ALLOCATIONS: \n $PAR=.\n\n TITRE essai\n   PARAM NI=3;\n $F11=data.txt\n"))
      << out();
}

TEST_F(StepTest, AnInLineBlockWithoutLinesIsNamedSemicolon) {
  for (const char* block : {"", ";; rien\n"}) {
    protocol(std::string("$PAR=.\n") + block + "$PRT=.\n$RUN NEXT\n");
    read_lines();
    ASSERT_NE(entry(45), nullptr);
    EXPECT_EQ(entry(45)->name, ";") << block;
    EXPECT_EQ(entry(46)->name, ";");
    // The listing goes to the trace; the cards may not.
    EXPECT_EQ(open(46, "UNK"), rs.entmon.ITRACE);
    EXPECT_TRUE(said("\n  6 > .\n"));
    EXPECT_THROW(open(45, "OLD"), rt::ProcessStop);
    EXPECT_TRUE(said(" erreur demande =. pour autre que 46 frappez return"));
    units.close(61);
  }
}

TEST_F(StepTest, EndOfFileInsideABlockClosesItAndEndsTheStep) {
  protocol("$F11=.\n1 2 3\n");
  EXPECT_EQ(open(11, "OLD"), 11);
  EXPECT_TRUE(said(" FIN ANORMALE SANS $ END, il est genere.\n"));
  EXPECT_EQ(rs.ligmon.line, pad80("$END"));
  std::string line;
  ASSERT_EQ(units.read_line(11, line), 0);
  EXPECT_EQ(line, pad80("1 2 3"));
}

TEST_F(StepTest, EchoFollowsPonAndPofInsideABlock) {
  protocol("$F11=.\nA\n$POF\nB\nC\n$PON\nD\n$RUN NEXT\n");
  read_lines();
  // Each echo shows the line's first 5 columns and the rest up to its last non-blank one.
  EXPECT_TRUE(said("\n A     \n B     \n D     \n")) << out();
  EXPECT_FALSE(said(" C     \n"));
  EXPECT_EQ(get(entry(11)->host),
            pad80("A") + "\n" + pad80("B") + "\n" + pad80("C") + "\n" + pad80("D") + "\n");
}

TEST_F(StepTest, IncludedLinesBelongToTheStepAndTheHandBackKeepsTheirUnit) {
  put("more.par", "$F12=b.txt\n$RUN NEXT\n");
  protocol("$F11=a.txt\n$INC=more.par\n");
  read_lines();
  EXPECT_NE(entry(12), nullptr);
  EXPECT_EQ(rs.ligmon.line, pad80("$RUN NEXT"));
  EXPECT_EQ(rs.ligmon.unit, 51);
  EXPECT_EQ(rs.entmon.IUCOUR, 51);
}

struct FailureCase {
  const char* lines;
  const char* message;
  bool stops;  // the process stops; otherwise the request ends with -1
};

class StepFailure : public StepTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(StepFailure, ReportsAndEndsAsSpecified) {
  const FailureCase& c = GetParam();
  protocol(c.lines);
  if (c.stops) {
    EXPECT_THROW(open(45, "OLD"), rt::ProcessStop);
  } else {
    EXPECT_EQ(open(45, "OLD"), -1);
  }
  EXPECT_TRUE(said(c.message)) << out();
}

std::string twenty_one_files() {
  std::string lines;
  for (int u = 0; u < 21; ++u) lines += "$F" + std::to_string(30 + u) + "=f\n";
  return lines + "$RUN NEXT\n";
}
const std::string kTooMany = twenty_one_files();
// A line past the longest record: the stop names the file and the line.
const std::string kLongLine = "$F11=a\n$C " + std::string(rt::MAX_TEXT_RECORD, 'x') + "\n$RUN A\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, StepFailure,
    ::testing::Values(
        FailureCase{"$F11=a\n$F11=b\n", " RUVORU: ERREUR: $F11 dupplique.\n", true},
        FailureCase{"$PAR=a\n$F05=b\n", " RUVORU: ERREUR: $F45 dupplique.\n", true},
        FailureCase{"$FAB=x\n", " ERREUR: $F  doit etre suivi de deux chiffres $FAB=\n", true},
        FailureCase{"$F11=\"x y\n", "ZAVOVO89: erreur sur un nom long\n", true},
        FailureCase{"$F11=a\n",
                    " ERREUR : FIN INATTENDUE DU FICHIER SYSIN pas $END ou \n"
                    " pas de fin de ligne , ABANDON. frappez return\n",
                    true},
        FailureCase{"$XYZ=1\n$RUN A\n", " en batch toute erreur est fatale\n", false},
        FailureCase{kTooMany.c_str(), " **ERREUR** nb max de $F=          20\n", false},
        FailureCase{kLongLine.c_str(),
                    "ERREUR en lecture du fichier de commandes, unite           61 :ligne 2 du "
                    "fichier prot.par: plus de 16777216 caracteres, plus longue que tout "
                    "enregistrement\n",
                    true}));

TEST_F(StepTest, StopsThatAskForReturnWaitOnlyWithoutOptionR) {
  struct Case {
    const char* lines;
    int unit;
    const char* code;
  } cases[] = {
      {"$F11=a\n", 45, "OLD"},             // the protocol ends among the step's lines
      {"$F11=.\n$RUN NEXT\n", 11, "OLD"},  // an empty in-line block opened as input
  };
  for (const Case& c : cases) {
    for (bool no_dialogue : {false, true}) {
      rs.etamon.DIASUP = no_dialogue;
      keyboard.clear();
      keyboard.str("reponse\n");
      protocol(c.lines);
      if (c.unit != 45) open(99, "XXX");  // reads the lines first
      EXPECT_THROW(open(c.unit, c.code), rt::ProcessStop) << c.lines;
      EXPECT_TRUE(said("frappez return")) << out();
      std::string left;
      std::getline(keyboard, left);
      EXPECT_EQ(left, no_dialogue ? "reponse" : "") << c.lines;
      units.close_all();
    }
  }
}

TEST_F(StepTest, DuplicateUnitListsTheTable) {
  protocol("$F11=a\n$F12=b\n$F11=c\n");
  EXPECT_THROW(read_lines(), rt::ProcessStop);
  EXPECT_TRUE(
      said(" RUVORU: ERREUR: $F11 dupplique.\n"
           "           1          11  a" +
           std::string(74, ' ') +
           "\n"
           "           2          12  b"))
      << out();
}

TEST_F(StepTest, EndBeforeAnyLineServesNothing) {
  protocol("$END\n$RUN OTHER\n");
  EXPECT_EQ(open(45, "OLD"), 45);
  EXPECT_TRUE(said(" $END  \n FIN DE TRAITEMENT \n")) << out();
  EXPECT_FALSE(units.opened(45));
  EXPECT_EQ(rs.ligmon.line, pad80("$END"));
}

struct UndefinedCase {
  int unit;
  const char* code;
  int result;
  const char* message;
};

class StepUndefined : public StepTest, public ::testing::WithParamInterface<UndefinedCase> {};

TEST_P(StepUndefined, ReportsTheUnitAndFailsOrFallsBack) {
  const UndefinedCase& c = GetParam();
  protocol("$F31=x.txt\n$RUN NEXT\n");
  EXPECT_EQ(open(c.unit, c.code), c.result);
  EXPECT_TRUE(said(c.message)) << out();
}

const std::string kUndefinedCards =
    " PROBLEME DANS LA DEFINITION DES FICHIERS\n"
    " le fichier de numero logique            5          45\n"
    " n'a pas ete defini par $F 5=.......\n"
    " ni par son alias $PAR=...\n"
    " liste des            1  fichiers definis pour de $run:\n"
    "\n"
    "  31=x.txt" +
    std::string(70, ' ') +
    "\n"
    " En execution batch toute erreur est fatale!\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, StepUndefined,
    ::testing::Values(UndefinedCase{11, "OLD", -1,
                                    " LE FICHIER $F11 NON DEFINI\n"
                                    " En execution batch toute erreur est fatale!\n"},
                      UndefinedCase{22, "UNK", -1, " LE FICHIER $F22 NON DEFINI\n"},
                      UndefinedCase{45, "OLD", -1, kUndefinedCards.c_str()},
                      UndefinedCase{46, "UNK", 6, " ni par son alias $PRT=...\n"},
                      UndefinedCase{46, "UNK", 6, " on continue 6 non alloue\n"}));

TEST_F(StepTest, OldOpensAnExistingFileOnceAndReportsAMissingOne) {
  put("data.txt", "x\n");
  protocol("$F11=DATA.TXT\n$F12=absent.txt\n$RUN NEXT\n");
  EXPECT_EQ(open(11, "OLD"), 11);  // found whatever the case of its letters
  EXPECT_TRUE(said(" 11 < DATA.TXT\n"));
  EXPECT_EQ(entry(11)->unit, -11);
  EXPECT_EQ(open(11, "OLD"), -1);  // served already: undefined
  EXPECT_EQ(open(12, "OLD"), -1);
  EXPECT_TRUE(said(" 12 < absent.txt\n zavovo89: 1)\n fichier pas trouve: absent.txt"));
  EXPECT_TRUE(said("\n execution abandonnee\n"));
}

TEST_F(StepTest, OldClosesTheFileWhereItIsAlreadyOpen) {
  put("data.txt", "x\n");
  rt::OpenSpec spec;
  spec.file = "data.txt";
  spec.status = rt::Status::Old;
  ASSERT_EQ(units.open(30, spec), 0);
  protocol("$F11=data.txt\n$RUN NEXT\n");
  EXPECT_EQ(open(11, "OLD"), 11);
  EXPECT_TRUE(said(" est deja ouvert a           30\n"));
  EXPECT_FALSE(units.opened(30));
}

TEST_F(StepTest, TransportTableNameShowsOnTheOpenLine) {
  put("x.xpt", "");
  protocol("$T11=class\n$F11=x.xpt\n$RUN NEXT\n");
  EXPECT_EQ(open(11, "OBI"), 11);
  EXPECT_TRUE(said(" 11 < x.xpt(table sas xport:CLASS   )\n")) << out();
}

TEST_F(StepTest, ListingOnConGoesToTheTrace) {
  protocol("$PRT=CON:\n$RUN NEXT\n");
  EXPECT_EQ(open(46, "UNK"), rs.entmon.ITRACE);
  EXPECT_TRUE(said(" ON CON?SULTE DORIZE POUR CON:\n on a intecepte ft6 = con:  \n"));
  EXPECT_FALSE(said(" 6 > "));
}

TEST_F(StepTest, UnknownOpensOrCreatesAndDevicesCountAsExisting) {
  put("old.txt", "earlier\n");
  protocol("$F21=new.txt\n$F22=old.txt\n$F23=LPT1:\n$RUN NEXT\n");
  EXPECT_EQ(open(21, "UNK"), 21);
  EXPECT_EQ(open(22, "UNK"), 22);
  EXPECT_EQ(open(23, "UNK"), 23);
  EXPECT_TRUE(said(" 21 > new.txt\n 22 > old.txt\n 23 > LPT1\n"));
  EXPECT_EQ(entry(22)->unit, -22);
  // Outputs take their names once the program ended normally.
  EXPECT_FALSE(exists("new.txt"));
  units.write_line(22, "later");
  rs.program_end.normal = true;
  command("FIN");
  EXPECT_TRUE(exists("new.txt"));
  EXPECT_EQ(get("old.txt"), "later\n");
}

TEST_F(StepTest, NamedScratchIsNotMarkedServed) {
  protocol("$F16=a.tmp\n$F21=w.bin\n$RUN NEXT\n");
  EXPECT_EQ(open(16, "SCR"), 16);
  EXPECT_EQ(open(16, "SCR"), 16);  // found again
  EXPECT_EQ(entry(16)->unit, 16);
  EXPECT_EQ(open(21, "NBI"), 21);
  EXPECT_TRUE(said(" ************open fixe NBI BINARY           21\n"));
}

TEST_F(StepTest, DefaultScratchFilesAndTheEndOfTheProgram) {
  for (bool keep : {false, true}) {
    rs.entmon.GARTRA = keep;
    put("cards.txt", "TITRE\n");
    protocol("$WRK=w/\n$PAR=cards.txt\n$F11=.\n1\n$F12=.\n2\n$RUN NEXT\n");
    std::filesystem::create_directory("w");
    EXPECT_EQ(open(16, "SCR"), 16);
    EXPECT_TRUE(said(" 16 > w/TRAV16.AAA\n"));
    EXPECT_EQ(entry(16)->unit, -16);
    EXPECT_EQ(open(45, "OLD"), 45);
    EXPECT_EQ(open(11, "OLD"), 11);  // $F12's block is never opened
    command("FIN");
    EXPECT_EQ(exists("w/TRAV16.AAA"), keep);
    EXPECT_EQ(exists("w/$$.F11"), keep);
    EXPECT_EQ(exists("w/$$.F12"), keep);  // never opened: goes all the same
    EXPECT_TRUE(exists("cards.txt"));
    EXPECT_FALSE(units.opened(45));
    EXPECT_EQ(entry(16)->unit, 16);  // the table stays until the next step
    units.close(61);
  }
}

TEST_F(StepTest, TwentyFilesCountTheDefaultScratchEntries) {
  std::string lines;
  for (int u = 0; u < 20; ++u)
    lines += "$F" + std::to_string(30 + u) + "=f" + std::to_string(u) + "\n";
  protocol(lines + "$RUN NEXT\n");
  EXPECT_EQ(open(17, "SCR"), -1);
  EXPECT_TRUE(said(" TROP DE FICHIERS, maximum=          20\n"));
}

TEST_F(StepTest, ResetKeepsFilesAndCheckWarnsOfUnitsNeverOpened) {
  put("data.txt", "x\n");
  protocol("$F11=data.txt\n$F21=out.txt\n$F16=a.tmp\n$RUN NEXT\n");
  EXPECT_EQ(open(11, "OLD"), 11);
  EXPECT_EQ(open(16, "SCR"), 16);
  command("CHK");
  EXPECT_TRUE(said(" **ATTENTION** $F21 non servi:out.txt" + std::string(68, ' ') + "\n"));
  EXPECT_TRUE(said(" **ATTENTION** $F16 non servi:a.tmp"));
  EXPECT_FALSE(said("$F11 non servi"));
  std::string line;
  EXPECT_EQ(units.read_line(11, line), 0);
  command("RST");
  // The input stays open, to be read again from its start: it is opened once in the step.
  EXPECT_TRUE(units.opened(11));
  EXPECT_FALSE(units.opened(16));
  EXPECT_TRUE(exists("a.tmp"));
  put("data.new", "replaced\n");
  std::filesystem::rename("data.new", "data.txt");  // a new file under the name
  EXPECT_EQ(open(11, "OLD"), 11);  // a re-run finds its files again
  EXPECT_EQ(units.read_line(11, line), 0);
  EXPECT_EQ(line, "x");
  command("END");
  EXPECT_FALSE(units.opened(11));
}

}  // namespace
