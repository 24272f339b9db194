// The dictionary readers of the data sets that DATA= and DATACAH= name (transport,
// spreadsheet text, SPAD text base, SAS 6.03), their byte readers, and the slots they leave
// for the record reader. Fixtures: tests/interface/fixtures (make_bases.R, make_bases.py).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "exchange/interface_readers.h"
#include "interface_harness.h"
#include "opener/monitor_text.h"

using interface_test::Harness;
using monitor_text::fit;

namespace {

// The trailing slash lets fixture() append a bare file name directly.
const std::string kFixtures = std::string(ZEVAN_TEST_DATA) + "/interface/fixtures/";

// Each instance has its own run state and console, so a test that needs an empty dictionary or
// clean output makes a new one. The calls go in order: libname() declares a library, dataset()
// ties a slot to it, read() runs a reader on that slot. Slots count from 1 here, the arrays behind
// them from 0, hence the slot - 1 in the helpers.
struct Bases : Harness {
  Bases() { rs.iface.ficsas.dict = true; }
  // A fixture copied under the test's directory (short paths), its path returned.
  std::string fixture(const std::string& name) {
    // Overwriting lets a fixture be copied over one already in the directory instead of throwing.
    std::filesystem::copy_file(kFixtures + name, path(name),
                               std::filesystem::copy_options::overwrite_existing);
    return path(name);
  }
  // Takes the next free entry and moves the librefs count on, so several libraries can stand side
  // by side in one run. The fields have fixed widths, 8, 8 and 64, and are blank-padded as the
  // readers' own names are.
  void libname(const std::string& ref, const std::string& engine, const std::string& file) {
    DEBSAS& d = rs.iface.debsas;
    const auto e = static_cast<std::size_t>(d.librefs++);
    d.libref_names[e] = fit(ref, 8);
    d.engines[e] = fit(engine, 8);
    d.paths[e] = fit(file, 64);
  }
  // Fills the slot without checking that ref was declared: an unknown libref gets through to the
  // reader, which has to refuse it.
  void dataset(int slot, const std::string& ref, const std::string& member) {
    rs.iface.debsas.first_parts[static_cast<std::size_t>(slot - 1)] = fit(ref, 8);
    rs.iface.debsas.members[static_cast<std::size_t>(slot - 1)] = fit(member, 8);
  }
  // Runs the reader for slot as COMP does; the stop's status, or -1 when it returned.
  int read(void (*reader)(RunState&, int), int slot) {
    const auto u = static_cast<std::size_t>(slot - 1);
    // The slot's entries start where the dictionary ends now. With 80 variables already entered
    // for slot 1, slot 2 gets base 80.
    rs.extdic.BASDIC[u] = rs.extdic.NTODIC;
    // Cleared first, so a reader that stops before setting its count adds nothing to the total
    // below.
    rs.extdic.NVADIC[u] = 0;
    const int status = stop_of([&] { reader(rs, slot); });
    // Moves the end of the dictionary past this slot's variables. Without it the next slot read
    // would start on the same entries and overwrite them.
    rs.extdic.NTODIC += rs.extdic.NVADIC[u];
    return status;
  }
  // Searches the whole console since the instance was made, so a match may come from an earlier
  // call. Where the moment matters, a test searches from a remembered size instead.
  bool said(const std::string& text) const { return console.str().find(text) != std::string::npos; }
  // The index counts from 0 over the whole dictionary, not within a slot: the last of slot 2's 80
  // variables, after 80 in slot 1, is 159. type() and length() count the same way, while nvar()
  // takes a slot number.
  std::string name(int e) const { return rs.dicext.NOMDIC[static_cast<std::size_t>(e)]; }
  char type(int e) const { return rs.dicext.TYPDIC[static_cast<std::size_t>(e)]; }
  int length(int e) const { return rs.dicext.LONDIC[static_cast<std::size_t>(e)]; }
  int nvar(int slot) const { return rs.extdic.NVADIC[static_cast<std::size_t>(slot - 1)]; }
};

TEST(InterfaceBases, TransportMemberAndFirstObservation) {
  Bases b;
  b.libname("LIB", "SASV5XPT", b.fixture("lib3.xpt"));
  b.dataset(1, "LIB", "T");
  ASSERT_EQ(b.read(DXPORTAS, 1), -1) << b.console.str();
  ASSERT_EQ(b.nvar(1), 5);
  EXPECT_EQ(b.name(0), "ID      ");
  EXPECT_EQ(b.type(0), 'A');
  EXPECT_GT(b.length(0), 0);
  EXPECT_EQ(b.name(4), "LONGTEXT");
  EXPECT_EQ(b.length(4), 8);  // positive, unlike the list cards' reader
  EXPECT_EQ(b.type(1), 'N');
  // Positions in the observation count from 1, so the second variable starts one past the length
  // of the first.
  EXPECT_EQ(b.rs.dicext.POSDIC[1], b.length(0) + 1);
  EXPECT_TRUE(b.said(" la table SAS contient      5 variables"));
  EXPECT_TRUE(b.said("   2 X1       N   8          Premiere mesure"));
  EXPECT_FALSE(b.said("A       ")) << "the members before T are passed over silently";
  const BaseSlot& s = b.rs.iface.bases.slot(1);
  // DSNOUV holds the number of the slot whose transport file is open.
  EXPECT_EQ(b.rs.iface.bases.DSNOUV, 1);
  // The observation is the identifier, three numbers of 8 bytes and the 8 characters of LONGTEXT.
  EXPECT_EQ(s.LONOBS, b.length(0) + 3 * 8 + 8);
  // The file is counted in records of 80 bytes, and the slot's byte position has to agree with
  // that count.
  EXPECT_EQ(s.records * 80, s.position);
  EXPECT_EQ(s.FICEXT, fit(b.path("lib3.xpt"), 64));
  // The file stays on the first observation.
  std::vector<unsigned char> obs(static_cast<std::size_t>(s.LONOBS));
  // LIXPAS takes the number of bytes wanted in n and gives back the number read, so n must be a
  // variable and is checked after the call.
  int n = static_cast<int>(s.LONOBS);
  LIXPAS(b.rs, 1, n, obs.data(), 1);
  ASSERT_EQ(n, s.LONOBS);
  EXPECT_EQ(std::string(obs.begin(), obs.begin() + 2), "I1");
}

TEST(InterfaceBases, TransportFirstMemberAndMissingMember) {
  Bases b;
  b.libname("LIB", "SASV5XPT", b.fixture("lib3.xpt"));
  b.dataset(1, "LIB", "_FIRST_");
  ASSERT_EQ(b.read(DXPORTAS, 1), -1) << b.console.str();
  EXPECT_EQ(b.nvar(1), 2);
  // The slot still holds the name as asked for, not that of the member found.
  EXPECT_EQ(b.name(0), "A1      ");
  EXPECT_EQ(b.rs.iface.debsas.members[0], "_FIRST_ ");  // not written back

  // A member that is absent is known to be so after the search has passed all three tables, which
  // is why the message can give their number and the last name, T.
  Bases c;
  c.libname("LIB", "SASV5XPT", c.fixture("lib3.xpt"));
  c.dataset(2, "LIB", "Z");
  EXPECT_EQ(c.read(DXPORTAS, 2), 1);
  EXPECT_TRUE(c.said(" Table Z        non trouvee."));
  EXPECT_TRUE(c.said(" le fichier contenait:           3  table(s)."));
  EXPECT_TRUE(c.said(" la derniere table etait: T       "));
}

// Failures of every reader: the message, then the stop with status 1.
TEST(InterfaceBases, Refusals) {
  struct Case {
    const char* what;
    void (*reader)(RunState&, int);
    const char* engine;
    const char* file;  // fixture name; "" for a path given as is
    const char* path;  // used when file is ""
    const char* member;
    // Looked for as a substring, so a case may quote just the part of the output that tells its
    // failure from the others.
    const char* message;
  } cases[] = {
      {"80 variables", DXPORTAS, "SASV5XPT", "v81.xpt", "", "V81", "     Erreur 2401"},
      {"81 transport", DXPORTAS, "SASV5XPT", "v81.xpt", "", "V81",
       " DXPORTAS: Le tableau SAS analysé contient          81  variables"},
      {"offset past", DXPORTAS, "SASV5XPT", "badoffset.xpt", "", "T",
       "descripteur de variable endommage dans la base xport"},
      {"count", DXPORTAS, "SASV5XPT", "badcount.xpt", "", "T", "nombre de variables illisible"},
      {"short", DXPORTAS, "SASV5XPT", "short.xpt", "", "T", "erreur en lisant base xport"},
      {"missing", DXPORTAS, "SASV5XPT", "", "/nonexistent/t.xpt", "T",
       "la base demandee en lecture n'existe pas"},
      {"empty path", DXPORTAS, "SASV5XPT", "", "", "T", " chemin vide!"},
      {"81 columns", DEXCELAS, "ZEVANXCL", "c81.txt", "", "X",
       "  le nombre maximum de colonnes est"},
      {"no line end", DEXCELAS, "ZEVANXCL", "noend.txt", "", "X",
       "fin de fichier ou erreur de lecture en lisant"},
      {"no file", DEXCELAS, "ZEVANXCL", "", "/nonexistent/x.txt", "X",
       "ERREUR: fichier (\"excel\") non trouve:/nonexistent/x.txt"},
      {"path too long", DEXCELAS, "ZEVANXCL", "",
       "/a/bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb", "X",
       "     chemin trop long"},
      {"spad order", DSPADAS, "SPADV3", "order.spad", "", "X",
       " nu var attendu=           3  trouve            4"},
      {"spad type", DSPADAS, "SPADV3", "type.spad", "", "X", " type inconnu:ordinal"},
      {"spad n", DSPADAS, "SPADV3", "huge.spad", "", "X",
       "base SPAD trop grande pour le dictionnaire"},
      {"spad base", DSPADAS, "SPADV3", "nobase.spad", "", "X", " BASE pas trouve mais BAZE"},
      {"spad cut", DSPADAS, "SPADV3", "cut.spad", "", "X", " erreur en ipoint="},
      {"6.03 81", DPC603AS, "PCV603", "V81.SSD", "", "V81",
       " DPC603AS: Le tableau SAS analysé contient"},
      {"6.03 256", DPC603AS, "PCV603", "V256.SSD", "", "V256", "         256  variables"},
      {"6.03 header", DPC603AS, "PCV603", "SHORTH.SSD", "", "SHORTH",
       "      fichier vide/incomplet"},
      {"6.03 descriptor", DPC603AS, "PCV603", "SHORTD.SSD", "", "SHORTD",
       "      fichier incomplet ou vide\n      fin de fichier en lisant dictionnaire"},
      {"6.03 length", DPC603AS, "PCV603", "BADLEN.SSD", "", "BADLEN",
       "descripteur de variable endommage dans la base sas"},
      {"6.03 missing", DPC603AS, "PCV603", "", "/nonexistent", "BUDGET",
       "Essai de lecture d'une base sas V603: /nonexistent/BUDGET.SSD"},
  };
  for (const Case& c : cases) {
    // A new instance for each case: the message found can't be one left by the case before.
    Bases b;
    std::string file = c.path;
    if (*c.file) {
      file = b.fixture(c.file);
      // The 6.03 reader is given a directory and adds the member name and .SSD itself, so the
      // library path is the directory the fixture was copied into.
      if (c.reader == DPC603AS) file = b.dir.string();
    }
    b.libname("LIB", c.engine, file);
    b.dataset(1, "LIB", c.member);
    EXPECT_EQ(b.read(c.reader, 1), 1) << c.what << "\n" << b.console.str();
    EXPECT_TRUE(b.said(c.message)) << c.what << "\n" << b.console.str();
    EXPECT_TRUE(b.said(" ARRET ANORMAL DANS LA PREPARATION DUDIDAVE")) << c.what;
  }
  // An undeclared libref, for each reader.
  for (auto reader : {DXPORTAS, DEXCELAS, DSPADAS, DPC603AS}) {
    Bases b;
    b.libname("LIB", "SASV5XPT", "x");
    b.dataset(1, "OTHER", "T");
    EXPECT_EQ(b.read(reader, 1), 1);
    // The readers don't all spell the message the same way, so either form, with or without the
    // accent, will do.
    EXPECT_TRUE(b.said("pas trouve") || b.said("pas trouvé")) << b.console.str();
    EXPECT_TRUE(b.said("OTHER")) << b.console.str();
  }
}

// 80 variables is the largest count accepted; Refusals shows 81 turned away by the same three
// readers.
TEST(InterfaceBases, LimitsAreInclusive) {
  Bases b;
  b.libname("X", "SASV5XPT", b.fixture("v80.xpt"));
  b.libname("E", "ZEVANXCL", b.fixture("c80.txt"));
  b.dataset(1, "X", "V80");
  b.dataset(2, "E", "Z");
  ASSERT_EQ(b.read(DXPORTAS, 1), -1) << b.console.str();
  ASSERT_EQ(b.read(DEXCELAS, 2), -1) << b.console.str();
  EXPECT_EQ(b.nvar(1), 80);
  EXPECT_EQ(b.nvar(2), 80);
  EXPECT_EQ(b.rs.extdic.BASDIC[1], 80);
  EXPECT_EQ(b.name(80 + 79), "C80     ");
  Bases c;
  // The returned path is dropped, since the library below names the directory.
  c.fixture("V80.SSD");
  c.libname("P", "PCV603", c.dir.string());
  c.dataset(1, "P", "V80");
  ASSERT_EQ(c.read(DPC603AS, 1), -1) << c.console.str();
  EXPECT_EQ(c.nvar(1), 80);
}

TEST(InterfaceBases, SpreadsheetHeadings) {
  // A tab before the first name holds an unnamed column, as pandas writes its index.
  for (const char* file : {"tab.txt", "tabs.txt"}) {
    Bases b;
    b.libname("E", "ZEVANXCL", b.fixture(file));
    b.dataset(1, "E", "IGNORED");
    ASSERT_EQ(b.read(DEXCELAS, 1), -1) << b.console.str();
    // In tabs.txt the unnamed column takes entry 0 and moves the others up by one; in tab.txt ID
    // is entry 0.
    const int first = std::string(file) == "tabs.txt" ? 1 : 0;
    ASSERT_EQ(b.nvar(1), 3 + first) << file;
    if (first == 1) {
      EXPECT_EQ(b.name(0), "        ");
    }
    EXPECT_EQ(b.name(first), "ID      ");
    EXPECT_EQ(b.name(first + 1), "POIDS   ");
    EXPECT_EQ(b.name(first + 2), "TAILLE  ");
    // A heading gives no type, so the entry keeps a blank type and a length of 1.
    EXPECT_EQ(b.type(first), ' ');
    EXPECT_EQ(b.length(first), 1);
    const std::string gap = "  " + std::string(5 + 8, ' ') + " ";  // type letter blank
    // The listing numbers columns from 1 in four places, so the unnamed column moves these numbers
    // as well.
    const std::string n1 = first == 1 ? "   2" : "   1", n2 = first == 1 ? "   3" : "   2";
    EXPECT_TRUE(b.said("\n" + n1 + " ID      " + gap + std::string(40, ' ') + "\n"))
        << b.console.str();
    EXPECT_TRUE(
        b.said("\n" + n2 + " POIDS   " + gap + "(Attention: le nom sera tronque en ZEVAN\n"));
    // The spreadsheet file is closed once its headings are read, unlike a transport base, which
    // stays open on its first observation.
    EXPECT_FALSE(b.rs.units.opened(BASINT::base_unit(1)));
  }
  Bases b;
  b.fixture("long.txt");
  b.libname("E", "ZEVANXCL", b.path("long.txt") + " suite");  // cut at the blank
  b.dataset(1, "E", "X");
  ASSERT_EQ(b.read(DEXCELAS, 1), -1) << b.console.str();
  // The heading has eleven characters: eight make the name, and the other three, IJK, are reported
  // as ignored for column 1.
  EXPECT_EQ(b.name(0), "ABCDEFGH");
  EXPECT_EQ(b.name(1), "X       ");
  EXPECT_TRUE(b.said(" pour en tete de la colonne            1  caractères ignorés:IJK\n"))
      << b.console.str();
}

TEST(InterfaceBases, SpadBase) {
  Bases b;
  b.libname("S", "SPADV3", b.fixture("base.spad"));
  b.dataset(1, "S", "X");
  ASSERT_EQ(b.read(DSPADAS, 1), -1) << b.console.str();
  ASSERT_EQ(b.nvar(1), 3);
  EXPECT_EQ(b.name(0), "REVE    ");
  EXPECT_EQ(b.name(1), "SEXE    ");
  EXPECT_EQ(b.name(2), "AGE     ");
  EXPECT_EQ(b.type(1), 'N');
  EXPECT_EQ(b.length(1), 1);
  EXPECT_TRUE(b.said("   1 REVE     N              Revenu annuel" + std::string(27, ' ') + "\n"));
  const BaseSlot& s = b.rs.iface.bases.slot(1);
  // Read in binary so that the offsets kept in the slot index the same bytes, with no line-end
  // translation.
  const std::string text = [&] {
    std::ifstream in(b.path("base.spad"), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  // Both offsets fall on the line end just before the first element, not on its parenthesis. The
  // file is closed after the dictionary is read, so these offsets are what marks the two places.
  EXPECT_EQ(text.substr(static_cast<std::size_t>(s.individuals), 5), "\n(1,\"");
  EXPECT_EQ(text.substr(static_cast<std::size_t>(s.matrix), 5), "\n(1,1");
  EXPECT_TRUE(b.said(" tete annonce      3 col."));
  EXPECT_FALSE(b.rs.units.opened(BASINT::base_unit(1)));
}

// The scanners share one position in the file, each call going on from where the last one ended,
// so the order of the calls below follows the text written here.
TEST(InterfaceBases, SpadScanners) {
  Bases b;
  std::string word70(70, 'w');
  word70[69] = 'z';
  b.write("s.txt", "-12.5, " + word70 + "= \"a b,c\"=(x,(y)),\"q)\"),");
  ASSERT_EQ(open_base(b.rs, 1, b.path("s.txt")), 0);
  int n = 0;
  LIRENT(b.rs, 1, n);
  // The digits alone are gathered: the sign and the point are passed over, and -12.5 gives 125.
  EXPECT_EQ(n, 125);
  std::string w;
  LIRMOT(b.rs, 1, 0, w);
  // A word longer than 64 keeps its first 63 characters, and the last place ends up with the final
  // one, here the z in position 70.
  EXPECT_EQ(w, std::string(63, 'w') + "z");
  LIRMOT(b.rs, 1, 0, w);
  // Inside quotes the blank and the comma belong to the word; the quotes themselves are dropped.
  EXPECT_EQ(w, fit("a b,c", 64));
  // LIRSEP returns 0 when it meets the separator asked for and 1 when a closing parenthesis comes
  // first. Running out of text stops the run with status 1, as the last call shows.
  EXPECT_EQ(LIRSEP(b.rs, 1, '('), 0);
  EXPECT_EQ(LIRSEP(b.rs, 1, ')'), 0);  // the nested group passed over
  EXPECT_EQ(LIRSEP(b.rs, 1, ','), 0);
  EXPECT_EQ(LIRSEP(b.rs, 1, ','), 1);  // the quoted ")" passed over, the next one met
  EXPECT_EQ(LIRSEP(b.rs, 1, ','), 0);
  EXPECT_EQ(b.stop_of([&] { LIRSEP(b.rs, 1, ','); }), 1);
}

TEST(InterfaceBases, Sas603) {
  Bases b;
  b.fixture("BUDGET.SSD");
  // The blanks after the directory must be dropped before the member name is added, as the path in
  // the message below shows.
  b.libname("P", "PCV603", b.dir.string() + "   ");
  b.dataset(2, "P", "BUDGET");
  ASSERT_EQ(b.read(DPC603AS, 2), -1) << b.console.str();
  ASSERT_EQ(b.nvar(2), 3);
  EXPECT_EQ(b.name(0), "ID      ");
  EXPECT_EQ(b.type(0), 'A');
  EXPECT_EQ(b.type(1), 'N');
  EXPECT_EQ(b.length(2), 4);
  EXPECT_TRUE(b.said("\n     2 X        N\n"));
  EXPECT_TRUE(b.said("     PCV603,    3 variable(s) in file:  " + b.dir.string() + "/BUDGET.SSD"));
  // This reader leaves no transport slot open, so the number stays at 0.
  EXPECT_EQ(b.rs.iface.bases.DSNOUV, 0);
  EXPECT_FALSE(b.rs.units.opened(BASINT::SAS_UNIT));
  // LIRSAS past the end: the status once, then nothing.
  std::string name = fit(b.dir.string() + "/BUDGET.SSD", 64);
  int n = 0;
  // The first call hands over the path in the buffer, with its width of 64; the calls that pass 0
  // then read n bytes.
  LIRSAS(b.rs, n, reinterpret_cast<unsigned char*>(name.data()), 64);
  std::vector<unsigned char> buf(4096);
  // 216 bytes of header, three descriptors of 106 and two rows of 20 make 574 bytes.
  n = 216 + 3 * 106 + 2 * 20;
  LIRSAS(b.rs, n, buf.data(), 0);
  EXPECT_EQ(n, 216 + 3 * 106 + 2 * 20);
  // X starts 8 bytes into the first row. Doubles are stored low byte first, so 1.5, which is 3ff8
  // followed by zeros, has f8 as its seventh byte.
  EXPECT_EQ(buf[216 + 3 * 106 + 4 + 4 + 6], 0xf8);  // X = 1.5: high bytes f8 3f
  // Searching from this size proves that the message comes from the next call.
  const std::size_t before = b.console.str().size();
  n = 10;
  LIRSAS(b.rs, n, buf.data(), 0);
  EXPECT_EQ(n, 0);
  EXPECT_NE(b.console.str().find("LIRSAS (V603 PC) erreur fortran:", before), std::string::npos);
  const std::size_t after = b.console.str().size();
  // The failed call set n to 0, so it has to be set again to ask for another read.
  n = 10;
  LIRSAS(b.rs, n, buf.data(), 0);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(b.console.str().size(), after);
}

// A transport base left open for slot 1 survives the spreadsheet and SPAD bases of slot 2.
TEST(InterfaceBases, EachSlotKeepsItsFile) {
  for (auto reader : {DEXCELAS, DSPADAS}) {
    Bases b;
    b.libname("X", "SASV5XPT", b.fixture("t.xpt"));
    b.libname("E", reader == DEXCELAS ? "ZEVANXCL" : "SPADV3",
              b.fixture(reader == DEXCELAS ? "tab.txt" : "base.spad"));
    b.dataset(1, "X", "T");
    b.dataset(2, "E", "X");
    ASSERT_EQ(b.read(DXPORTAS, 1), -1) << b.console.str();
    ASSERT_EQ(b.read(reader, 2), -1) << b.console.str();
    // Slot 1 is still the open transport slot after another kind of base was read for slot 2.
    EXPECT_EQ(b.rs.iface.bases.DSNOUV, 1);
    int n = 2;
    unsigned char id[2];
    // Reading I1 shows that slot 1's file also kept its place at the first observation while the
    // other reader worked.
    LIXPAS(b.rs, 1, n, id, 1);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(std::string(id, id + 2), "I1");
  }
  // Both slots on one file: the second takes it, the first is no longer the open slot.
  Bases b;
  b.libname("X", "SASV5XPT", b.fixture("t.xpt"));
  b.dataset(1, "X", "T");
  b.dataset(2, "X", "T");
  ASSERT_EQ(b.read(DXPORTAS, 1), -1);
  ASSERT_EQ(b.read(DXPORTAS, 2), -1) << b.console.str();
  EXPECT_EQ(b.rs.iface.bases.DSNOUV, 2);
  // The second slot gets its own five entries, starting at 5, even though both slots name the same
  // member.
  EXPECT_EQ(b.rs.extdic.BASDIC[1], 5);
}

}  // namespace
