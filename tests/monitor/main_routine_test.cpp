// Command-line options and keyboard answers of the main routine, up to the protocol file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "monitor/main_routine.h"
#include "runtime/units.h"

namespace {

const char* const kBanner = "ZEVAN+VURED Windows (32bits) 93N3b  30 Juillet 1999    \n\n";
const char* const kPrompt =
    "Pour obtenir de l'aide utilisez l'option -?\n"
    "frappez le nom du fichier parametre a traiter? -option ou ^C pour abandonner\n";
const char* const kAbandon =
    "Pour obtenir de l'aide utilisez l'option -?\n"
    "Option demande -r, dialogue supprime, abandon\n"
    "Execution terminee sans traitement\n";
const char* const kOptionList =
    "Liste des options pour 9_zvszvn comme zevan:\n"
    "pour obtenir l'aide sur zevansas, entrez  -+ -?\n"
    ".....\n"
    "-A2I: conversion windows --> dos\n"
    "-K: ne pas detruire fichiers de TRAVnn.AAA\n"
    "-R: ne pas demander de frapper <return>\n"
    "-I2A: conversion dos vers windows \n"
    "-L  : diriger la log sur fichier .log\n"
    "-L=xxxx  : vers fichier nomme.\n"
    "-+ et -++ activent l'interface zevansas\n"
    "Execution terminee sans traitement\n";

TEST(MainRoutine, OptionsAndAnswersUpToTheProtocol) {
  struct Case {
    std::vector<std::string> args;
    std::string keyboard;
    std::string console;  // after the banner
    int status;
  } cases[] = {
      {{"-?"}, "", kOptionList, 0},
      {{"/K", "/r", "/?"}, "", kOptionList, 0},
      {{"-R", "-k2"}, "", "ERREUR: option inconnue/incorrecte: -K2\n", 1},
      {{"-R", "-L="}, "", "ERREUR: option inconnue/incorrecte: -L=\n", 1},
      {{"-k2"}, "", "ERREUR: option inconnue/incorrecte: -K2\nfrappez <RETURN>\n", 1},
      // -R holds even when an earlier argument ends the run.
      {{"-k2", "/r"}, "x\n", "ERREUR: option inconnue/incorrecte: -K2\n", 1},
      {{"-R", "a.par", "b.par"}, "", "ERREUR: Plus d'un fichier a executer!\n", 1},
      {{"-R"}, "", kAbandon, 1},
      {{"-R", "no such.par"},
       "",
       std::string("fichier parametre demande: no such.par\nce fichier n'existe pas\n") + kAbandon,
       1},
      {{"-+"}, "", "\nExecution terminee sans traitement\n", 0},
      // A blank answer asks again; an option answer is carried out and asks again.
      {{},
       "   \n-k\n-R\n",
       std::string(kPrompt) + kPrompt +
           "trouve option on essaye de remonter\non retraite option clavier\nreste=-k=\n" +
           kPrompt +
           "trouve option on essaye de remonter\non retraite option clavier\nreste=-R=\n" +
           kAbandon,
       1},
      {{},
       "/?\n",
       std::string(kPrompt) +
           "trouve option on essaye de remonter\non retraite option clavier\nreste=/?=\n" +
           kOptionList,
       0},
      // An answer beginning with "/" that is no option is an absolute file name.
      {{},
       "/no/such/prot.par\n",
       std::string(kPrompt) +
           "fichier parametre demande: /no/such/prot.par\nce fichier n'existe pas\n" + kPrompt +
           "fin du clavier, abandon\nExecution terminee sans traitement\n",
       1},
      // Nobody left to answer: the run is abandoned instead of waiting.
      {{},
       "",
       std::string(kPrompt) + "fin du clavier, abandon\nExecution terminee sans traitement\n",
       1},
  };
  for (const Case& c : cases) {
    std::ostringstream console;
    std::istringstream keyboard(c.keyboard);
    rt::UnitTable units(console, keyboard);
    int status = zevan_main(units, c.args, MonitorSetup{});
    std::string label = c.args.empty() ? "keyboard " + c.keyboard : c.args.back();
    EXPECT_EQ(status, c.status) << label;
    EXPECT_EQ(console.str(), kBanner + c.console) << label;
  }
}

TEST(MainRoutine, LogOptionNeverOverwritesTheProtocol) {
  std::string pattern = (std::filesystem::temp_directory_path() / "zevan-log-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const std::filesystem::path dir = pattern;
  const std::string protocol = (dir / "job.log").string();
  const std::string text = "$* my protocol\n$END\n";
  std::ofstream(protocol) << text;

  std::ostringstream console;
  std::istringstream keyboard;
  rt::UnitTable units(console, keyboard);
  EXPECT_EQ(zevan_main(units, {"-R", "-L", protocol}, MonitorSetup{}), 1);
  EXPECT_NE(console.str().find("ERREUR: la log ecraserait le fichier parametre: " + protocol),
            std::string::npos)
      << console.str();
  std::ifstream in(protocol);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
  std::filesystem::remove_all(dir);
}

TEST(MainRoutine, InterfaceDriverIsRunAsTheProtocol) {
  std::ostringstream console;
  std::istringstream keyboard;
  rt::UnitTable units(console, keyboard);
  int position = 0;
  MonitorSetup setup;
  setup.W_VURED = [&](RunState&, const std::vector<std::string>&, std::string& name, int& length,
                      bool chain, int pos) {
    EXPECT_TRUE(chain);
    position = pos;
    name = "driver.par";
    name.resize(75, ' ');
    length = 10;
  };
  int status = zevan_main(units, {"-R", "-++", "-x"}, setup);
  EXPECT_EQ(position, 2);
  EXPECT_EQ(status, 1);  // the interface prepared no file
  EXPECT_EQ(console.str(), std::string(kBanner) +
                               "\nZevan continue en executant: driver.par\n\n"
                               "fichier parametre demande: driver.par\n"
                               "W_VURED n' a pas prepare de fichier, ARRET\n");
}

}  // namespace
