#include <gtest/gtest.h>

#include "runtime/text.h"

TEST(Text, CutBetweenCharacters) {
  struct Case {
    std::string text;
    std::size_t bytes;
    std::string cut;
  };
  const Case cases[] = {
      {"Genève", 4, "Gen "},                              // è would be cut in two
      {"Zürich", 4, "Zür"},                               // ü whole
      {"Gen\xE8ve", 4, "Gen\xE8"},                        // Latin-1 keeps its bytes
      {"ab", 4, "ab  "},           {"日本語", 4, "日 "},  // a three-byte character
      {"Éducation", 8, "Éducati"},
  };
  for (const Case& c : cases) EXPECT_EQ(rt::cut_text(c.text, c.bytes), c.cut) << c.text;
  EXPECT_TRUE(rt::is_utf8("Gen\xC3", true));
  EXPECT_FALSE(rt::is_utf8("Gen\xC3"));
  EXPECT_FALSE(rt::is_utf8("\xC0\x80"));  // an overlong NUL
}

TEST(Text, SameLettersWithoutCase) {
  EXPECT_TRUE(rt::same_letters("DÉLI", "DéLI"));
  EXPECT_TRUE(rt::same_letters("D\xC9LI", "D\xE9LI"));  // Latin-1
  EXPECT_TRUE(rt::same_letters("abcd", "ABCD"));
  EXPECT_FALSE(rt::same_letters("ÉDU", "EDU "));
  EXPECT_FALSE(rt::same_letters("a÷b", "a×b"));  // signs, not letters
  EXPECT_TRUE(rt::name_letter(static_cast<char>(0xC3)));
  EXPECT_FALSE(rt::name_letter('1'));
}
