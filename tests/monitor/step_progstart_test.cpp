#include <stdlib.h>

#include <string>

#include "monitor/progstart.h"
#include "step_fixture.h"

namespace {

// Fixes the clock for one test.
class FixedClock {
 public:
  explicit FixedClock(const char* moment) { ::setenv("ZEVAN_CLOCK", moment, 1); }
  ~FixedClock() { ::unsetenv("ZEVAN_CLOCK"); }
};

TEST(StepClock, TimeAndDateTextsBlankTheLeadingZeros) {
  FixedClock clock("1999-02-01 09:05:03.07");
  std::string time, date;
  DATTXT(time, date);
  EXPECT_EQ(time, " 9: 5: 3  ");
  EXPECT_EQ(date, " 1/ 2/1999");
  int d, mo, y, h, mi, s, c;
  HEUDAT(d, mo, y, h, mi, s, c);
  EXPECT_EQ(std::to_string(d) + " " + std::to_string(mo) + " " + std::to_string(y) + " " +
                std::to_string(h) + " " + std::to_string(mi) + " " + std::to_string(s) + " " +
                std::to_string(c),
            "1 2 1999 9 5 3 7");
}

TEST_F(StepTest, StartPrintsTheHeaderBoxAndEndLinesFollow) {
  FixedClock clock("1999-02-01 09:05:03.07");
  put("cards.txt", "TITRE\n");
  protocol("$PAR=cards.txt\n$PRT=list.txt\n$RUN NEXT\n");
  rs.unites.CSAUT = '#';
  rs.etamon.NOMPRG = "TSTSTP";
  bool batch = false;
  DEBPRG(rs, batch, rs.unites.IENTR, rs.unites.IIMPR);
  EXPECT_TRUE(batch);
  EXPECT_EQ(rs.unites.IENTR, 45);
  EXPECT_EQ(rs.unites.IIMPR, 46);
  EXPECT_EQ(rs.datheu.hour, 9);
  ABANDO(rs, 25000, 20000);
  FINNOR(rs, 123, 25000);
  FINPRG(rs, 0);
  EXPECT_FALSE(units.opened(45));
  EXPECT_FALSE(units.opened(46));
  const std::string stars = " " + std::string(42, '*') + "\n";
  const std::string empty = " *" + std::string(40, ' ') + "*\n";
  EXPECT_EQ(get("list.txt"),
            "#\n"
            " \n"
            " \n" +
                stars + empty + " *  B I B L I O T H E Q U E    Z E V A N  *\n" + empty +
                " *   Windows 32 bits                      *\n" + empty +
                " * programme:  30 Juillet 1999    93N3b   *\n"
                " * execution le:  1/ 2/1999  a:  9: 5: 3  *\n" +
                stars +
                " \n \n \n \n"
                "\n"
                " ABANDON DU PROGRAMME TSTSTP\n"
                "\n"
                " PLACE MEMOIRE NECESSAIRE :     25000\n"
                " PLACE MEMOIRE DEMANDEE   :     20000\n"
                "\n"
                " FIN NORMALE DU PROGRAMME TSTSTP\n"
                "\n"
                " PLACE MEMOIRE UTILISEE   :       123\n"
                " PLACE MEMOIRE DEMANDEE   :     25000\n");
}

TEST_F(StepTest, StartStopsWhenTheCardsOrTheListingCannotBeOpened) {
  put("cards.txt", "TITRE\n");
  for (const char* lines :
       {"$PRT=list.txt\n$RUN NEXT\n", "$PAR=cards.txt\n$PRT=no/such/dir/list.txt\n$RUN NEXT\n"}) {
    protocol(lines);
    bool batch = false;
    EXPECT_THROW(DEBPRG(rs, batch, rs.unites.IENTR, rs.unites.IIMPR), rt::ProcessStop);
    EXPECT_TRUE(said("\nexecution abandonnee suite a erreur $F05 ou $F06\n")) << out();
    EXPECT_FALSE(said("B I B L I O"));
    EXPECT_FALSE(exists("list.txt"));
    units.close_all();
  }
}

}  // namespace
