// The coded notes: texts, the note flag, the split of long notes and the end of the run.
#include <gtest/gtest.h>

#include "interface/steps/diagnostics.h"
#include "../interface_harness.h"

namespace {

using interface_test::Harness;

TEST(Errprc, NoteSetsTheFlagAndReturns) {
  Harness h;
  int level = 0;
  // stop_of gives -1 for a call that comes back and the exit status for one that ends the run, so
  // -1 here shows that the note alone does not stop.
  EXPECT_EQ(h.stop_of([&] { ERRPRC(h.rs, Note::VAR_REQUIRED, level); }), -1);
  EXPECT_EQ(level, 1);
  auto lines = h.lines();
  ASSERT_EQ(lines.size(), 2u);
  // The note with its " NOTE:" prefix takes 53 characters, so 17 blanks fill it up to 70 behind
  // the margin of five.
  EXPECT_EQ(lines[0], "      NOTE: LA LISTE VAR EST OBLIGATOIRE DANS CE PROGRAMME" +
                          std::string(70 - 53, ' '));
  // The second line is written even for a note that fits on the first, as 20 blanks behind the
  // margin.
  EXPECT_EQ(lines[1], "     " + std::string(20, ' '));
}

TEST(Errprc, LongNoteIsSplitAfterItsSeventiethCharacter) {
  Harness h;
  int level = 1;
  ERRPRC(h.rs, Note::IDEN_REQUIRED_WITHOUT_IDRANG, level);
  EXPECT_EQ(level, 1);
  std::string note = " NOTE:" + std::string(errprc_text(Note::IDEN_REQUIRED_WITHOUT_IDRANG));
  // Of the 85 characters, 70 go on the first line and 15 on the second, which five blanks bring to
  // its width of 20.
  ASSERT_EQ(note.size(), 85u);
  auto lines = h.lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "     " + note.substr(0, 70));
  EXPECT_EQ(lines[1], "     " + note.substr(70) + std::string(5, ' '));
}

TEST(Errprc, LevelTwoEndsTheRunAfterTheNote) {
  Harness h;
  int level = 2;
  EXPECT_EQ(h.stop_of([&] { ERRPRC(h.rs, Note::DATA_EMPTY, level); }), 1);
  auto lines = h.lines();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0].substr(0, 53), "      NOTE: LE FICHIER DATA NE CONTIENT AUCUNE OBSERV");
  EXPECT_EQ(lines[2], "      ERROR: ARRET ANORMAL DE LA PROCEDURE ZEVAN");
  EXPECT_EQ(lines[4], " ARRET ANORMAL DANS LA PREPARATION DUDIDAVE");
}

TEST(Errprc, CodeZeroEndsAtOnceAndLeavesTheLevel) {
  for (int start : {0, 1, 2}) {
    Harness h;
    int level = start;
    EXPECT_EQ(h.stop_of([&] { ERRPRC(h.rs, Note::ABNORMAL_END, level); }), 1);
    EXPECT_EQ(level, start);
    auto lines = h.lines();
    ASSERT_GE(lines.size(), 1u);
    // The stop message is the very first line: this code prints no note before it.
    EXPECT_EQ(lines[0], "      ERROR: ARRET ANORMAL DE LA PROCEDURE ZEVAN");
  }
}

// Every text as the table holds it: checked against the list in errprc_texts.txt, one text a
// line, typed apart from the code.
TEST(Errprc, FiftyTexts) {
  std::ifstream in(std::string(ZEVAN_TEST_DATA) + "/interface/steps/errprc_texts.txt");
  ASSERT_TRUE(in);
  int code = 0;
  for (std::string line; std::getline(in, line);) {
    ++code;
    EXPECT_EQ(errprc_text(static_cast<Note>(code)), line) << "code " << code;
    // The prefix takes 6 of the 70 + 20 characters of a note, which leaves 84 for the text.
    EXPECT_LE(line.size(), 84u);
  }
  // The loop compares only the lines the list has, so this count is what catches a list shorter
  // than the table.
  EXPECT_EQ(code, ERRPRC_CODES);
  EXPECT_TRUE(errprc_text(Note::ABNORMAL_END).empty());
  EXPECT_TRUE(errprc_text(static_cast<Note>(51)).empty());
}

}  // namespace
