#include <gtest/gtest.h>

#include "runtime/text.h"
#include "runtime/unicode.h"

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
      // Shift-JIS (cp932): A京都府 is A 8B9E 9373 957B; a one-byte text with a
      // Windows-1252 apostrophe (l’Hérault) or a 0x92 group (421’878) keeps its bytes.
      {"A\x8B\x9E\x93\x73\x95\x7B", 4, "A\x8B\x9E "},
      {"\x93\x8C\x8B\x9E", 3, "\x93\x8C "},
      {"l\x92H\xE9rault", 4, "l\x92H\xE9"},
      {"421\x92" "878", 4, "421\x92"},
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

TEST(Text, CodesOfTexts) {
  EXPECT_EQ(rt::text_code("abc"), rt::TextCode::Ascii);
  EXPECT_EQ(rt::text_code("Quantité"), rt::TextCode::Utf8);
  EXPECT_EQ(rt::text_code("A\x8B\x9E\x93\x73\x95\x7B"), rt::TextCode::ShiftJis);
  EXPECT_EQ(rt::text_code("Quantit\xE9"), rt::TextCode::OneByte);
  EXPECT_EQ(rt::text_code("2\xA0" "133\xA0" "111"), rt::TextCode::OneByte);
  EXPECT_EQ(rt::code_words(rt::TextCode::ShiftJis), "en Shift-JIS");
  // A fixed field that ended inside a character loses that character's first bytes.
  EXPECT_EQ(rt::whole_characters("Caf\xC3\xA9s\xC3"), "Caf\xC3\xA9s");
  EXPECT_EQ(rt::whole_characters("Cap\xE2\x80"), "Cap");
  EXPECT_EQ(rt::whole_characters("A\x8B\x9E\x93"), "A\x8B\x9E");
  EXPECT_EQ(rt::whole_characters("Gen\xE8"), "Gen\xE8");
  EXPECT_EQ(rt::characters_length("Températures", 8), 9u);
  // Accented Latin letters lose their accents, from UTF-8 or from Windows-1252; what has no
  // Latin letter becomes _.
  const struct {
    const char* text;
    const char* ascii;
  } cases[] = {{"Quantité", "Quantite"},       {"Dur\xE9" "e", "Duree"},
               {"Straße", "Strasse"},          {"\x8C" "uvre", "OEuvre"},
               {"Łódź", "Lodz"},              {"Ørsted Æbler", "Orsted AEbler"},
               {"a×b", "a_b"},                {"A京", "A_"},
               {"Șerban", "Serban"}};
  for (const auto& c : cases) EXPECT_EQ(rt::ascii_transliteration(c.text), c.ascii) << c.text;
}

// Names read from a file whose code is known: a one-byte name is cut and matched by its
// bytes whatever its last one looks like, and names match without case in the scripts of
// the code pages read, each file in the one page its heading says (Mýto is not MITO, though
// Windows-1254 reads ý as ı).
TEST(Text, NamesMatchInTheirFilesCode) {
  using rt::TextCode;
  const struct {
    const char* heading;  // the name as the file holds it
    const char* card;     // the four bytes of the card
    TextCode code;        // the file's code
    bool same;
  } cases[] = {
      {"ANN\xE9" "E", "ANN\xC9", TextCode::OneByte, true},        // Année, 1252: É opens UTF-8
      {"ST\xED\x9ENOST", "ST\xCD\x8E", TextCode::OneByte, true},  // Stížnosti, 1250
      {"PIE\xF0", "PIE\xD0", TextCode::OneByte, true},             // Pieš, 1257
      {"IEN\xE2", "IEN\xC2", TextCode::OneByte, true},             // Ienā, 1257
      {"\xD1\xF3\xE4\xFC\xFF", "\xD1\xD3\xC4\xDC", TextCode::OneByte, true},  // Судья, 1251
      {"\xFF\xEC\xE0", "\xDF\xCC\xC0 ", TextCode::OneByte, true},  // яма, 1251: я Я
      {"\xEC\xB3\xF1\xF2", "\xCC\xB2\xD1\xD2", TextCode::OneByte, true},  // міст, 1251: і І
      {"\xD0\xFC\xEB\xE7", "\xD0\xBC\xCB\xC7", TextCode::OneByte, true},  // Πόλη, 1253
      {"\xFE\xF1\xE1", "\xBF\xD1\xC1 ", TextCode::OneByte, true},  // ώρα, 1253: ώ Ώ
      {"\xDE\xFDRNAK", "\xDEIRN", TextCode::OneByte, true},        // Şırnak, 1254: ı I
      {"M\xFDto", "M\xDDTO", TextCode::OneByte, true},             // Mýto, 1252: ý Ý
      {"M\xFDto", "MITO", TextCode::OneByte, false},                // not 1254's ı
      {"D\xF2na", "D\xD3NA", TextCode::OneByte, false},             // Dòna: ò is not 1253's ς
      {"\xFF\xEC\xE0", "\x9F\xCC\xC0 ", TextCode::OneByte, false},  // яма: not 1252's ÿ Ÿ
      {"\xB3\xF1\xF2", "\xA3\xD1\xD2 ", TextCode::OneByte, false},  // іст: 1250's ł Ł
      {"Судья", "СУ", TextCode::Utf8, true},                       // four bytes: two letters
      {"міст", "МІ", TextCode::Utf8, true},
      {"Πόλη", "ΠΌ", TextCode::Utf8, true},
      {"ήλιος", "ΉΛ", TextCode::Utf8, true},
      {"Łódź", "ŁÓ", TextCode::Utf8, true},
      {"Año", "AÑO", TextCode::Utf8, true},
      {"ABCD", "ABCE", TextCode::OneByte, false},
      {"\xE9t\xE9", "\xC8T\xC8 ", TextCode::OneByte, false},     // été is not ÈTÈ
      {"Судья", "СЯ", TextCode::Utf8, false},
  };
  for (const auto& c : cases) {
    const std::string four = rt::cut_text(c.heading, 4, c.code);
    const rt::CodePage page = rt::code_page(c.heading);
    EXPECT_EQ(rt::same_letters(four, c.card, c.code, page), c.same) << c.heading << " " << c.card;
    EXPECT_EQ(rt::folded_letters(four, c.code, page) == rt::folded_letters(c.card, c.code, page),
              c.same)
        << c.heading << " " << c.card;
  }
  // The page of a heading: one in which its bytes beyond ASCII are letters, by its words' script.
  EXPECT_EQ(rt::code_page("ID\tM\xFDto\tD\xF2na"), rt::CodePage::W1252);
  EXPECT_EQ(rt::code_page("ID\t\xA3\xF3" "d\x9F"), rt::CodePage::W1250);  // Łódź
  EXPECT_EQ(rt::code_page("ID\t\xC2\xEE\xE7\xF0\xE0\xF1\xF2"), rt::CodePage::W1251);  // Возраст
  EXPECT_EQ(rt::code_page("ID\t\xD0\xFC\xEB\xE7"), rt::CodePage::W1253);  // Πόλη
  // A one-byte name of eight bytes keeps them all, a UTF-8 one its whole characters.
  EXPECT_EQ(rt::cut_length("QUANTIT\xC9 ", 8, TextCode::OneByte), 8u);
  EXPECT_EQ(rt::cut_length("QUANTITÉ", 8, TextCode::Utf8), 7u);
}

TEST(Text, WindowsQuotesAreNoShiftJis) {
  EXPECT_EQ(rt::text_code("\x93" "ab\x94\x96x\x92y"), rt::TextCode::OneByte);
  EXPECT_EQ(rt::ascii_transliteration("\x93" "ab\x94\x96x\x92y"), "_ab__x_y");
  EXPECT_EQ(rt::text_code("A\x8B\x9E\x93\x73\x95\x7B"), rt::TextCode::ShiftJis);
  // A decomposed accent is dropped as the composed letter loses its own.
  EXPECT_EQ(rt::ascii_transliteration("Tempe\xCC\x81rature"), "Temperature");
}

// The codes and pages that saves in other scripts give, told from a heading alone; the
// Latin, Cyrillic and Greek headings keep theirs.
TEST(Text, CodesAndPagesOfOtherScripts) {
  using rt::CodePage;
  using rt::TextCode;
  const struct {
    const char* heading;
    TextCode code;
    CodePage page;  // in one byte a character
  } cases[] = {
      {"ID\t\xC3\xD3\xC7\xD3\t\xE3\xD3\xC7\xD3", TextCode::OneByte, CodePage::W1256},  // أساس مساس
      {"ID\t\xCD\xCC\xE3\t\xED\xCC\xE3", TextCode::OneByte, CodePage::W1256},          // حجم يجم
      {"ID\t\xE2\xE9\xEC\t\xF9\xED", TextCode::OneByte, CodePage::W1255},              // גיל שם
      {"ID\t\xCD\xD2\xC2\xD8\t\xAA\xD7\xE8\xCD", TextCode::OneByte, CodePage::W874},   // อายุ ชื่อ
      {"ID\t\xCA\xD9\xC4\t\xD7\xFE\xF1\xE1", TextCode::OneByte, CodePage::W1253},      // ΚΩΔ Χώρα
      {"ID\t\xD6\xE5\xED\xE0\t\xC5\xEB\xFC", TextCode::OneByte, CodePage::W1251},      // Цена Ель
      {"ID\t\xCA\xEE\xE4", TextCode::OneByte, CodePage::W1251},                        // Код
      {"ID\tM\xFDto\tD\xF2na", TextCode::OneByte, CodePage::W1252},
      {"ID\tSt\xED\x9Enosti", TextCode::OneByte, CodePage::W1252},  // íž: no GBK pair
      {"ID\t\xCC\xE5\xD6\xD8\t\xCC\xE5\xB3\xA4", TextCode::Gbk, CodePage::W1252},       // 体重 体长
      {"ID\t\xB3\xAA\xC0\xCC\t\xB3\xAA\xB6\xF3", TextCode::EucKr, CodePage::W1252},     // 나이 나라
      {"ID\t\x83" "A\x83" "C\t\x83" "a\x83" "c", TextCode::ShiftJis, CodePage::W1252},  // アイ ヂツ
  };
  for (const auto& c : cases) {
    const rt::NameCode code = rt::name_code(c.heading);
    EXPECT_EQ(code.code, c.code) << c.heading;
    if (c.code == TextCode::OneByte) EXPECT_EQ(code.page, c.page) << c.heading;
  }
  EXPECT_EQ(rt::code_words(TextCode::OneByte, CodePage::W1253),
            "en un octet par caractere (Windows-1253)");
  EXPECT_EQ(rt::code_words(TextCode::OneByte, CodePage::W1252),
            "en un octet par caractere (Latin-1, Windows-1252)");
  // Two-byte characters are cut whole.
  EXPECT_EQ(rt::cut_text("\xCC\xE5\xB3\xA4", 3, TextCode::Gbk), "\xCC\xE5 ");
}

// A card line is raised in its own code: a UTF-8 line's letters whose capitals have as many
// bytes, a one-byte line's ASCII letters alone (its page is its file's), never the second
// byte of a Shift-JIS character (ツ). A file's name is raised in its page.
TEST(Text, LinesAndNamesRaisedInTheirCode) {
  EXPECT_EQ(rt::raised_latin("répartition maß ǆ"), "RÉPARTITION MAß Ǆ");
  EXPECT_EQ(rt::raised_latin("\xD7\xFE\xF1\xE1 x"), "\xD7\xFE\xF1\xE1 X");  // 1253 Χώρα
  EXPECT_EQ(rt::raised_latin("\x83|\x83" "c\x83_\x83\x80 a"), "\x83|\x83" "c\x83_\x83\x80 A");
  EXPECT_EQ(rt::raised_in("\xD0\xFC\xEB\xE7", {rt::TextCode::OneByte, rt::CodePage::W1253}),
            "\xD0\xBC\xCB\xC7");  // Πόλη, ΠΌΛΗ
  // Names made ASCII: every Latin letter without its marks, digraphs spelt.
  const struct {
    const char* text;
    const char* ascii;
  } cases[] = {{"Tuổi", "Tuoi"}, {"ǅamija", "Dzamija"}, {"Ǉubljana", "LJubljana"},
               {"Þing", "THing"}, {"ĳs", "ijs"}, {"Đakovo", "Dakovo"}, {"Χώρα", "____"}};
  for (const auto& c : cases) EXPECT_EQ(rt::ascii_transliteration(c.text), c.ascii) << c.text;
}

// A word names the name written as it was typed, then as the card raised it, then the one
// name equal to it case aside; several equal case aside and none written so are refused.
// Only a word that is no whole name is taken as its first four characters, counted as
// characters in every script (Доход names ДОХО, not every name of ДО).
TEST(Text, NamedEntriesAsTypedBeforeCaseAsideBeforeFourCharacters) {
  const rt::NameCode utf8{rt::TextCode::Utf8, rt::CodePage::W1252};
  const rt::NameKeys keys = rt::name_keys(
      {"GROUPA", "GROUPB", "MAẞ", "Tuo\xCC\x82\xCC\x89i", "", "Yıl", "abcd", "ABCD", "Total",
       "TOTAL", "ДЛИН", "ДЛИТ", "ДОХО", "الوزن", "الطول", "Вес", "ВЕС"},
      utf8);
  const struct {
    const char* typed;
    const char* read;
    std::vector<int> found;
    bool cut;
  } cases[] = {
      {"GROUPB", "GROUPB", {1}, false},    {"groupb", "GROUPB", {1}, false},
      {"GROU", "GROU", {0, 1}, true},      {"GROUPC", "GROUPC", {0, 1}, true},
      {"maß", "MAß", {2}, false},          {"MASS", "MASS", {2}, false},
      {"TUỔI", "TUỔI", {3}, false},        {"YIL", "YIL", {5}, false},
      {"abcd", "ABCD", {6}, false},        {"ABCD", "ABCD", {7}, false},
      {"Total", "TOTAL", {8}, false},      {"total", "TOTAL", {9}, false},
      {"ToTaL", "TOTAL", {9}, false},      {"Abcd", "ABCD", {7}, false},
      {"Доход", "ДОХОД", {12}, true},      {"Длительность", "ДЛИТЕЛЬНОСТЬ", {11}, true},
      {"Длина", "ДЛИНА", {10}, true},      {"الوز", "الوز", {13}, true},
      {"الطو", "الطو", {14}, true},        {"ВЕС", "ВЕС", {16}, false},
      {"вес", "ВЕС", {16}, false},         {"ВеС", "ВЕС", {16}, false},
      {"   ", "   ", {}, false},          {"ZZZ", "ZZZ", {}, false},
      {"", "GROUPB", {1}, false},  // no word as typed: the word as read
  };
  for (const auto& c : cases) {
    const rt::Naming named = rt::named_entries(keys, c.typed, c.read, utf8);
    EXPECT_EQ(named.entries, c.found) << c.typed;
    EXPECT_EQ(named.cut, c.cut) << c.typed;
  }
  EXPECT_TRUE(rt::named_entries(keys, "GROU", "GROU", utf8, false).entries.empty());
  // Equal case aside, neither written as the word: refused.
  const rt::NameKeys two = rt::name_keys({"Total", "TOTAL", "abcd", "ABCD"}, utf8);
  const rt::Naming total = rt::named_entries(two, "tOTAL", "TOTAL", utf8);
  EXPECT_EQ(total.entries, (std::vector<int>{1}));  // read as raised: TOTAL
  const rt::Naming abcd = rt::named_entries(two, "aBcD", "ABCD", utf8);
  EXPECT_EQ(abcd.entries, (std::vector<int>{3}));
  const rt::NameKeys mixed = rt::name_keys({"Total", "toTAL"}, utf8);
  const rt::Naming both = rt::named_entries(mixed, "total", "TOTAL", utf8);
  EXPECT_TRUE(both.ambiguous());
  EXPECT_EQ(both.entries, (std::vector<int>{0, 1}));
  // Four characters of a one-byte page are those of UTF-8: Windows-1251 Длина, Длительность.
  const rt::NameCode w1251{rt::TextCode::OneByte, rt::CodePage::W1251};
  const rt::NameKeys page = rt::name_keys({"\xC4\xEB\xE8\xED\xE0", "\xC4\xEB\xE8\xF2\xE5\xEB\xFC"}, w1251);
  EXPECT_EQ(rt::named_entries(page, "Длит", "ДЛИТ", w1251).entries, (std::vector<int>{1}));
  EXPECT_EQ(rt::named_entries(page, "Длинный", "ДЛИННЫЙ", w1251).entries, (std::vector<int>{0}));
}

// The card decides a heading's code where its bytes could not: the code in which every word
// names a name; the code the bytes gave where they already do, where none does, or where
// several read the named names differently.
TEST(TextTest, CodeNamedByTheCard) {
  using rt::CodePage, rt::TextCode;
  const rt::NameCode w1252{TextCode::OneByte, CodePage::W1252};
  const rt::NameCode w1250{TextCode::OneByte, CodePage::W1250};
  const std::vector<std::string> czech{"id", "M\xECsto", "\xD8" "eka"};  // Město Řeka, 1250
  const struct {
    std::vector<std::string> names;
    rt::NameCode guessed;
    std::vector<rt::ListWord> words;
    rt::NameCode read;
  } cases[] = {
      {czech, w1252, {{"ID", "ID"}, {"Město", "MĚSTO"}, {"řeka", "ŘEKA"}}, w1250},
      // The heading's own bytes (a protocol in its page) name it in the page the bytes gave.
      {czech, w1252, {{"M\xECsto", "M\xECSTO"}}, w1252},
      {czech, w1252, {{"ID", "ID"}}, w1252},
      // A word that names nothing, in any page.
      {czech, w1252, {{"Město", "MĚSTO"}, {"Pocty", "POCTY"}}, w1252},
      // été reads alike in every Latin page: the first of them.
      {{"\xE9t\xE9"}, {TextCode::OneByte, CodePage::W1251}, {{"été", "ÉTÉ"}}, w1252},
      // Half-width katakana of Shift-JIS, Big5.
      {{"\xC3\xBD\xC4", "\xB6\xC5"}, w1252, {{"ﾃｽﾄ", "ﾃｽﾄ"}}, {TextCode::ShiftJis}},
      {{"\xC5\xE9\xAD\xAB", "\xA6\x7E\xC4\xD6"}, w1252, {{"年齡", "年齡"}}, {TextCode::Big5}},
      // A UTF-8 heading is read as UTF-8 whatever the words.
      {{"Město"}, {TextCode::Utf8}, {{"M\xECsto", "M\xECSTO"}}, {TextCode::Utf8}},
  };
  for (const auto& c : cases) {
    const rt::NameCode read = rt::code_named_by(c.names, c.guessed, c.words);
    EXPECT_EQ(read.code, c.read.code) << c.names.back();
    if (read.code == TextCode::OneByte) EXPECT_EQ(read.page, c.read.page) << c.names.back();
  }
}
