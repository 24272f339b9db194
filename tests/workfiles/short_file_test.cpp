// The message of a file that ended early, in each of the places where a program breaks it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/unit_support.h"
#include "workfiles/short_file.h"

using namespace workfiles;

namespace {

// The count, file name and unit stay fixed, so the expected texts differ only in where the line
// breaks and in the added words.
TEST(ShortFile, EachFormBreaksWhereItsProgramsDo) {
  struct Case {
    ShortForm form;
    // Carries its own leading blank and lands just before "(UNITE"; under TwoLines it therefore
    // opens the second line, as " DE BASE (UNITE 11 )".
    std::string more;
    std::string want;
  };
  const std::vector<Case> cases = {
      {ShortForm::OneLine, "",
       "\n ON A LU    13 ENREGISTREMENTS SUR LE FICHIER DES FACTEURS (UNITE 11 ) - STOP\n"},
      {ShortForm::TwoLines, "",
       "\n ON A LU    13 ENREGISTREMENTS SUR LE FICHIER DES FACTEURS\n (UNITE 11 ) - STOP\n"},
      {ShortForm::TwoLines, " DE BASE",
       "\n ON A LU    13 ENREGISTREMENTS SUR LE FICHIER DES FACTEURS\n DE BASE (UNITE 11 ) - "
       "STOP\n"},
      {ShortForm::FileOnSecondLine, "",
       "\n ON A LU    13 ENREGISTREMENTS SUR LE FICHIER\n DES FACTEURS (UNITE 11 ) - STOP\n"},
      {ShortForm::OneLine, " LIGNES",
       "\n ON A LU    13 ENREGISTREMENTS SUR LE FICHIER DES FACTEURS LIGNES (UNITE 11 ) - "
       "STOP\n"},
  };
  for (const Case& c : cases) {
    // A fresh console for each case, because the whole captured text is compared and earlier
    // messages would otherwise pile up in it.
    unit_test::ConsoleRun run;
    short_file(run.rs, 13, "FACTEURS", 11, c.form, c.more);
    EXPECT_EQ(run.console.str(), c.want) << c.more;
  }
}

}  // namespace
