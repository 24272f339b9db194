// The parameter-card reader: one card per call, its name checked against the label the
// program gives, its values read by the format code, its error lines on the listing.
#include "cards/cards.h"

#include <algorithm>
#include <array>

#include "cards/cards_internal.h"
#include "cards/reader_state.h"
#include "cards/liste.h"
#include "cards/program_cards.h"
#include "state/run_state.h"
#include "runtime/format.h"
#include "runtime/stop.h"
#include "runtime/units.h"

namespace cards {

using namespace cards_detail;

int request_value_names(int row);  // cards_statements.cpp

namespace {

// The format codes, in the order whose index selects the reading routine.
constexpr std::array<std::string_view, 8> FORMAT_CODES = {"A80 ", "16I5", "80I1", "20A4",
                                                          "8F10", "40I2", "BIZA", "LIST"};
// Each value is one more than the code's place in FORMAT_CODES, and LECFIX switches on the same
// numbers as plain literals, so an order change must be made in all three places. Zero stays free
// for an unknown code.
enum FormatIndex { A80 = 1, I16 = 2, I80 = 3, A20 = 4, F8 = 5, I40 = 6, BIZA = 7, LIST = 8 };

// The comparison takes all four characters, so "A80" without its trailing blank is not found;
// read_card pads the code first. "8F10" stands at place 4 and gives 5. The 0 for an unknown code
// becomes program error 2.
int format_index(std::string_view code) {
  for (std::size_t k = 0; k < FORMAT_CODES.size(); ++k)
    if (FORMAT_CODES[k] == code) return static_cast<int>(k) + 1;
  return 0;
}

// Number of value names the label of a card must hold.
int expected_names(int idx, int noprg, int nocart, int nival, int nrval, int nnames) {
  // A request card repeats one set of value names over several requests laid out in ival, so its
  // label is measured by the names of its row and not by nival, which covers the whole array.
  if (idx == I80) {
    int row = REQCAR(noprg, nocart);
    if (row != 0) return request_value_names(row);
  }
  // For the codes left to the default, 16I5, 40I2, BIZA and an 80I1 card that is no request card,
  // one name per integer value is expected.
  switch (idx) {
    case A80:
      return 1;
    case A20:
    case LIST:
      return nnames;
    case F8:
      return nrval;
    default:
      return nival;
  }
}

// Lines of the values read, for a TEST run: prefix, then per_line fields a line.
template <typename Field>
void list_fields(RunState& rs, int iimpr, std::string_view prefix, int n, int per_line,
                 Field field) {
  // A line goes out when it is full or when the last value is reached, so 17 values at 16 a line
  // give two lines, the second with one field. With n at 0 a single empty line marks the card.
  std::string line(prefix);
  if (n == 0) put(rs, iimpr, "");
  for (int k = 0; k < n; ++k) {
    line += field(k);
    if ((k + 1) % per_line == 0 || k + 1 == n) {
      put(rs, iimpr, line);
      line = prefix;
    }
  }
}

}  // namespace

// The 0 given for a card without list facts lies outside 11 to 14, which is how ENTREE2 knows that
// the per-unit tables must not be indexed.
int UNILIS(int noprg, int nocart) {
  const ListFacts* facts = list_facts(noprg, nocart);
  return facts ? facts->unit : 0;
}

bool LISFOR(int noprg, int nocart) {
  const ListFacts* facts = list_facts(noprg, nocart);
  return facts && facts->one_line;
}

// Writes the line of a parameter-reading error.
void ERRPAR(RunState& rs, int code, int iimpr) {
  // Only the listing is touched here; the caller sets the status word itself. A code without a
  // text of its own still gets a line, with its number.
  switch (code) {
    case 1:
      put(rs, iimpr, " FIN PREMATUREE DES PARAMETRES");
      break;
    case 2:
      put(rs, iimpr, " NOM DE L'INSTRUCTION INCORRECT");
      break;
    case 3:
      put(rs, iimpr, " IL MANQUE DES CARACTERES AVANT OU APRES UN SIGNE =");
      break;
    case 4:
      put(rs, iimpr, " TROP DE MOTS-CLES ENTRES");
      break;
    case 5:
      put(rs, iimpr, " MOT-CLE INVALIDE");
      break;
    case 6:
      put(rs, iimpr, " VALEUR DE MOT-CLE NON NUMERIQUE");
      break;
    case 11:
      put(rs, iimpr, " CHAINE DE CARACTERES TROP LONGUE");
      break;
    case 12:
      put(rs, iimpr, " VALEUR NON NUMERIQUE DANS UNE LISTE NUMERIQUE");
      break;
    case 13:
      put(rs, iimpr,
          " DANS UN INTERVALLE, LA 1ERE VALEUR DONNEE EST SUPERIEURE A LA DERNIERE VALEUR");
      break;
    case 14:
      put(rs, iimpr, " TROP DE VALEURS DANS UNE LISTE NUMERIQUE");
      break;
    case 15:
      put(rs, iimpr, " DANS UNE LISTE DE VARIABLES PAR INTERVALLE, LA RACINE N'EST PAS IDENTIQUE");
      put(rs, iimpr, " OU LA BORNE SUPERIEURE EST PLUS GRANDE QUE 999");
      break;
    case 16:
      put(rs, iimpr, " DANS UNE LISTE DE VARIABLES PAR INTERVALLE, LA 1ERE VALEUR");
      put(rs, iimpr, " EST SUPERIEURE A LA DERNIERE VALEUR");
      break;
    case 17:
      put(rs, iimpr, " LA LISTE DES VARIABLES NE CONTIENT PAS LE NOMBRE ATTENDU DE VALEURS");
      break;
    case 18:
      put(rs, iimpr, " ERREUR DANS LA DESCRIPTION DE LA LISTE");
      break;
    case 21:
      put(rs, iimpr,
          " VALEUR DE MOT-CLE TROP GRANDE : LES VALEURS VONT DE -2147483648 A 2147483647");
      break;
    default:
      put(rs, iimpr, " LECTURE DES PARAMETRES : ERREUR" + int_field(code, 3));
      break;
  }
}

// Writes the line of an error in a program's own text.
void ERRPRG(RunState& rs, int code) {
  put(rs, rs.unites.IIMPR,
      std::string(1, rs.unites.CSAUT) + "ARRET DU PROGRAMME - ERREUR-PROGRAMME NUMERO" +
          int_field(code, 3));
}

namespace {

// Reads the dictionary of the external base that a list card names on its unit. A kind of
// base whose reader this build lacks is left to the list reader, which rejects the card.
void read_external_dictionary(RunState& rs, CardState& cs, std::string_view given4, int iimpr) {
  // The unit was set by read_card from the program and card numbers, before the card was read. It
  // must be checked ahead of the indexing below, since the per-base tables are reached with unit -
  // 11.
  const int unit = cs.cartab.unit;
  rs.extuni.EXTTYP = base_kind_of_word(given4);
  if (unit < 11 || unit > 14) {
    rt::write_free(rs.units, iimpr, {"lenum=", unit});
    rt::write_free(rs.units, iimpr, {"ERREUR INTERNE allocation fichier numero ????"});
    throw rt::ProcessStop{1};
  }
  // The tables count bases from 0 while the dictionary reader is given them from 1: unit 12 uses
  // index 1 here and is passed as 2.
  const int u = unit - 11;
  EXTDIC& dic = rs.extdic;
  if (dic.NTODIC < 0) dic.NTODIC = 0;
  // The bases share one dictionary, and each starts where the total stood. If the total is 0 and
  // the first base adds 30 entries, the next one starts at 30. The start must therefore be stored
  // before the total is raised at the end.
  dic.BASDIC[u] = dic.NTODIC;
  const ExternalReaders& readers = rs.external;
  const ExternalReaders::DictionaryReader* reader = &readers.DXPORT;
  switch (rs.extuni.EXTTYP) {
    case BaseKind::Spreadsheet:
      reader = &readers.DEXCEL;
      break;
    case BaseKind::Portable:
      rs.extuni.EXTCOU = unit;
      reader = &readers.DSPP;
      break;
    case BaseKind::Transport:
    case BaseKind::None:
      break;
  }
  // With no reader installed, the base kind and its start are already recorded, but the variable
  // count and the dictionary total keep their former values.
  if (!*reader) return;
  int iend = 0;
  int count = 0;
  (*reader)(rs, unit - 10, iend, count, rs.extuni.TABNOM[u]);
  cs.cartab.nvar = count;
  if (iend != 0) {
    rt::write_free(rs.units, iimpr, {"zavovo89: entree2 \"dict\" iend<>0"});
    throw rt::ProcessStop{1};
  }
  dic.NTODIC += dic.NVADIC[u];
}

}  // namespace

// Reads one card in the free form of the card language.
int ENTREE2(RunState& rs, int idx, const CardRead& read, std::string_view label,
            std::span<int> ival, std::span<double> rval, std::span<std::string> names,
            std::span<char> text, bool first, LabelParse& parse, std::string& piece) {
  const bool batch = read.batch;
  const int nival = read.nival, nrval = read.nrval, nnames = read.nnames;
  const int ientr = read.ientr, iimpr = read.iimpr, noprg = read.noprg, nocart = read.nocart;
  CardState& cs = reader_state(rs).cards;
  // Both marks describe the current card only; without this reset, a card following an external
  // list card would still pass for an external one.
  cs.EXTCAR = false;
  rs.extuni.EXTTYP = BaseKind::None;
  const int request_row = idx == I80 ? REQCAR(noprg, nocart) : 0;

  // For a program's first card, read_card has already parsed the label and read the statement,
  // because it had to look past the TEST and NOIM statements. For later cards the label is parsed
  // first, so an unfit one consumes no input.
  if (!first) {
    int expected = expected_names(idx, noprg, nocart, nival, nrval, nnames);
    if (ANALIB(label, expected, parse) != 0) return 2;
    if (LECREP(rs, piece, ientr, batch, cs.etacar.IMPCAR) != 0) return 3;
    if (piece.size() < 4) return 4;
  }

  std::string given;
  if (NOMINS(piece, given) != 0) return 4;
  // Four characters decide the match, so PARAM and PARAMETRE are the same card here.
  const std::string_view given4 = std::string_view(given).substr(0, 4);
  const std::string_view expected4 = std::string_view(parse.card).substr(0, 4);
  const bool liste = expected4 == "LIST";
  const int unit = cs.cartab.unit;
  const bool unit_known = unit >= 11 && unit <= 14;
  // The mark is kept per unit from card to card, so it is cleared before the name is examined and
  // set again only if this card is an FLIS one.
  if (liste && unit_known) cs.FLIUNI[unit - 11] = false;

  bool match = given4 == expected4;
  if (!match && liste && given4 == "FLIS") {
    match = true;
    if (unit_known) cs.FLIUNI[unit - 11] = true;
  }
  // The name of an external base is accepted only where the label asks for a list. Its dictionary
  // is read at once, before DESFMT handles the rest of the card.
  if (!match && liste && base_kind_of_word(given4) != BaseKind::None) {
    cs.EXTCAR = true;
    read_external_dictionary(rs, cs, given4, iimpr);
    match = true;
  }
  // Both names are listed side by side; read_card then adds the general line for a wrong name when
  // it receives the 4.
  if (!match) {
    put(rs, iimpr, "");
    put(rs, iimpr, " ENTETE DEMANDEE " + padded(parse.card, 10));
    put(rs, iimpr, " ENTETE DONNEE   " + padded(given, 10));
    if (liste)
      rt::write_free(rs.units, iimpr,
                     {"Exceptions autorisees:", " SASXLISTE EXCELLISTE SPSSLISTE"});
    return 4;
  }

  const bool echo = cs.etacar.IMPCAR;
  int st = 0;
  switch (idx) {
    case A80:
      // The last character of the piece is dropped, the place of the closing ";": "ESSAI;" left
      // after the name gives "ESSAI".
      fill_text(
          text,
          piece.empty() ? std::string_view() : std::string_view(piece).substr(0, piece.size() - 1),
          LINE_LENGTH);
      break;
    case I16:
      // The label chooses the syntax: value names after its ":" mean keyword=value items, a bare
      // ":" means a positional list.
      if (parse.names_form)
        st = DECRIP(rs, piece, parse.values,
                    {.nival = nival, .ientr = ientr, .iimpr = iimpr, .batch = batch, .echo = echo},
                    ival, {});
      else
        st = LECLIS(rs, piece, nival, ival, 0, {}, false, ientr, iimpr, batch, echo);
      break;
    case F8:
      // Reals are read by keyword only, so a label without value names is reported as a program
      // error and not as a fault of the card.
      if (!parse.names_form) return 2;
      st = DECRIP(rs, piece, parse.values,
                  {.nrval = nrval,
                   .reals = true,
                   .ientr = ientr,
                   .iimpr = iimpr,
                   .batch = batch,
                   .echo = echo},
                  {}, rval);
      break;
    case I80:
      // The request row is tested before the label's form, since LECREQ needs the value names. An
      // 80I1 card that is no request card must be a positional list.
      if (request_row != 0)
        st = LECREQ(rs, piece, ival, nival, parse.values, ientr, iimpr, batch,
                    std::string_view(parse.card).substr(0, 4), request_row, echo);
      else if (!parse.names_form)
        st = LECLIS(rs, piece, nival, ival, 0, {}, false, ientr, iimpr, batch, echo);
      else
        return 2;
      break;
    case A20:
      st = LECLIS(rs, piece, 0, {}, nnames, names, true, ientr, iimpr, batch, echo);
      break;
    case I40:
    case BIZA:
      st = LECLIS(rs, piece, nival, ival, 0, {}, false, ientr, iimpr, batch, echo);
      break;
    case LIST: {
      // DESFMT draws further pieces of the statement through this callback, so it needs neither
      // the input unit nor the echo setting.
      PieceReader next = [&rs, ientr, batch, &cs](std::string& p) {
        return LECREP(rs, p, ientr, batch, cs.etacar.IMPCAR);
      };
      int status = 0;
      DESFMT(rs, given4, piece, next, text, names.first(nnames),
             {.expected = nnames,
              .noprg = noprg,
              .nocart = nocart,
              .list_unit = unit,
              .iimpr = iimpr,
              .nweights = nrval,
              .weights_wanted = cs.weights_wanted},
             cs.FLIUNI, cs.EXTCAR, rval.first(nrval), status);
      // A list card has its own result, apart from the 5 of the other readers, because read_card
      // must still write the line for it.
      if (status != 0) return 6;
      break;
    }
    default:
      return 7;
  }
  if (st != 0) return 5;

  // The listing comes after the error returns, so a TEST run shows only values that were read in
  // full.
  if (cs.etacar.TESCAR) {
    const std::string pre(11, ' ');
    switch (idx) {
      case I16:
        list_fields(rs, iimpr, pre, nival, 16, [&](int k) { return int_field(ival[k], 6); });
        break;
      case I80:
        list_fields(rs, iimpr, pre, nival, 80, [&](int k) { return int_field(ival[k], 1); });
        break;
      case I40:
      case BIZA:
        list_fields(rs, iimpr, pre, nival, 40, [&](int k) { return int_field(ival[k], 2); });
        break;
      case A20:
        list_fields(rs, iimpr, pre, nnames, 20, [&](int k) { return " " + padded(names[k], 4); });
        break;
      case F8:
        list_fields(rs, iimpr, pre, nrval, 8, [&](int k) { return fixed_field(rval[k], 10, 5); });
        break;
      case A80:
        put(rs, iimpr, pre + padded(std::string_view(text.data(), text.size()), LINE_LENGTH));
        break;
      case LIST:
        // A blank first name is taken to mean that the card gave no names, and only the format
        // text is listed.
        if (nnames > 0 && padded(names[0], 4) != "    ")
          list_fields(rs, iimpr, pre, nnames, 20, [&](int k) { return " " + padded(names[k], 4); });
        put(rs, iimpr, pre + padded(std::string_view(text.data(), text.size()), LINE_LENGTH));
        break;
    }
  }
  return 0;
}

namespace {

// Reads the next parameter card of a program.
void read_card(RunState& rs, std::string_view code, const CardRead& read, std::string_view label,
               std::span<int> ival, std::span<double> rval, std::span<std::string> names,
               std::span<char> text, int& ierr) {
  const bool batch = read.batch;
  const int nival = read.nival, nrval = read.nrval, nnames = read.nnames;
  const int ientr = read.ientr, iimpr = read.iimpr, noprg = read.noprg, nocart = read.nocart;
  CardState& cs = reader_state(rs).cards;
  // These are set anew for each card, so that neither the unit nor the count of an earlier list is
  // taken for this one's.
  cs.cartab.unit = UNILIS(noprg, nocart);
  cs.list_count = -1;
  ierr = CARD_OK;
  const std::string lab = padded(label, LINE_LENGTH);

  // A program that names an unknown format code or gives arrays shorter than its counts
  // gets its program-error line and a non-zero status word: its values are not read.
  const int idx = format_index(padded(code, 4));
  if (idx == 0) {
    ERRPRG(rs, 2);
    ierr = CARD_NAME;
    return;
  }
  // The counts are checked here because ENTREE2 later cuts the spans with first(), whose behaviour
  // is undefined when the count exceeds the span.
  if (nival < 0 || nrval < 0 || nnames < 0 || ival.size() < static_cast<std::size_t>(nival) ||
      rval.size() < static_cast<std::size_t>(nrval) ||
      names.size() < static_cast<std::size_t>(nnames)) {
    ERRPRG(rs, 3);
    ierr = CARD_NAME;
    return;
  }

  if (cs.etacar.IMPCAR) {
    put(rs, iimpr, "");
    put(rs, iimpr, " INS." + int_field(nocart, 3) + " - " + lab);
  }

  LabelParse parse;
  std::string piece;
  const bool first = nocart <= 1;
  if (first) {
    if (ANALIB(lab, expected_names(idx, noprg, nocart, nival, nrval, nnames), parse) != 0) {
      ERRPRG(rs, 3);
      ierr = CARD_NAME;
      return;
    }
    // TEST and NOIM statements may precede the first card in either order; each sets its latch and
    // is skipped. The first other statement stays in piece as the card itself. NOIM silences the
    // echo from the next read onward.
    for (;;) {
      if (LECREP(rs, piece, ientr, batch, cs.etacar.IMPCAR) != 0) {
        ierr = CARD_END;
        ERRPAR(rs, 1, iimpr);
        return;
      }
      if (piece.size() < 4) {
        ierr = CARD_NAME;
        ERRPAR(rs, 2, iimpr);
        return;
      }
      std::string_view head = std::string_view(piece).substr(0, 4);
      if (head == "TEST") {
        cs.etacar.TESCAR = true;
      } else if (head == "NOIM") {
        cs.etacar.IMPCAR = false;
      } else {
        break;
      }
    }
    // This line can only clear the latch: a later program that opens with TITR does not bring the
    // free form back.
    if (std::string_view(piece).substr(0, 4) != "TITR") cs.etacar.FORLIB = false;
    // In the fixed-column form LECFIX reads no line for a first card, so the text must already
    // hold it here.
    fill_text(text, piece, LINE_LENGTH);
  }

  if (cs.etacar.FORLIB) {
    int result = ENTREE2(rs, idx, read, lab, ival, rval, names, text, first, parse, piece);
    // ENTREE2's internal results become status words here. Results 2 and 7 blame the program
    // through ERRPRG, the others the cards.
    switch (result) {
      case 0:
        break;
      case 2:
        ERRPRG(rs, 3);
        ierr = CARD_NAME;
        break;
      case 3:
        ierr = CARD_END;
        ERRPAR(rs, 1, iimpr);
        break;
      case 4:
        ierr = CARD_NAME;
        ERRPAR(rs, 2, iimpr);
        break;
      case 5:
        // The value reader has written its own line, which says what is wrong; a second
        // line about the "=" sign would send the user looking for a fault that is not there.
        ierr = CARD_VALUES;
        break;
      case 6:
        ierr = CARD_LISTE;
        ERRPAR(rs, 18, iimpr);
        break;
      default:
        ERRPRG(rs, 2);
        ierr = CARD_NAME;
        break;
    }
    return;
  }

  int st = LECFIX(rs, idx, read, cs.etacar.TESCAR, cs.etacar.IMPCAR, ival, rval, names, text);
  // LECFIX writes the line for a bad field itself, so only the end of the input needs one here.
  if (st == 1) {
    ierr = CARD_END;
    ERRPAR(rs, 1, iimpr);
  } else if (st != 0) {
    ierr = CARD_VALUES;
  }
}

}  // namespace

// Reads the next parameter card of a program; a card whose first value is NI says how many
// rows the program's table has.
void LECCAR(RunState& rs, std::string_view code, const CardRead& read, std::string_view label,
            std::span<int> ival, std::span<double> rval, std::span<std::string> names,
            std::span<char> text, int& ierr) {
  read_card(rs, code, read, label, ival, rval, names, text, ierr);
  // The first value means something only after a card read without error and with at least one
  // integer.
  if (ierr != CARD_OK || read.nival < 1 || ival.empty()) return;
  const std::size_t colon = label.find(':');
  if (colon == std::string_view::npos) return;
  const std::string_view keys = label.substr(colon + 1);
  const std::size_t first = keys.find_first_not_of(' ');
  if (first == std::string_view::npos) return;
  // The first key ends at a comma or blank: for ": NI,NJ" it starts at 1, the comma is at 3, and
  // two characters are taken. With no separator, substr stops at the end of the label. The test
  // for NI is exact, so NI2 does not count.
  const std::string_view key = keys.substr(first, keys.find_first_of(", ", first) - first);
  // A negative row count is stored as 0.
  if (key == "NI") rs.extuni.announced_rows = std::max(ival[0], 0);
}

void LECCAR(RunState& rs, std::string_view code_label, const CardRead& read, std::span<int> ival,
            std::span<double> rval, std::span<std::string> names, std::span<char> text, int& ierr) {
  std::string code = padded(code_label, 4);
  // The length test is needed because substr(4) throws on a text shorter than four characters.
  std::string_view label = code_label.size() > 4 ? code_label.substr(4) : std::string_view();
  LECCAR(rs, code, read, label, ival, rval, names, text, ierr);
}

}  // namespace cards
