// Test-only program of the step monitor's protocol cases: it opens, reads, writes and
// closes the files of its step through DEFUNI as its cards say, one request a card.
//
//   MEMOIRE n               the run needs n words: with less, ABANDO and a re-run
//   OUVRE kind ordinal      DEFUNI "OUVE"; a failure ends the run as in every program
//   LIRE kind ordinal       reads the unit to its end and lists what it holds
//   ECRIRE kind ordinal t   writes the text t on the unit (a 4-byte word for EBIN)
//   REPETE kind ordinal n t writes the text t n times
//   FERME kind ordinal      DEFUNI "FERM"
//   FIN                     the end of the cards (also the end of the card file)
#include <cstdint>
#include <cstring>
#include <map>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "opener/defuni.h"
#include "monitor/progstart.h"
#include "state/run_state.h"
#include "runtime/units.h"
#include "test_registry.h"

namespace {

std::string trim(const std::string& s) {
  std::size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

void list(RunState& rs, const std::string& text) {
  rs.units.write_line(rs.unites.IIMPR, " " + text);
}

// Lists what the unit holds, from where it stands to its end.
void read_unit(RunState& rs, const std::string& kind, int unit) {
  int count = 0;
  if (kind == "LBIN") {
    std::byte word[4];
    for (long rec = 1; rs.units.read_direct(unit, rec, word) == 0; ++rec) {
      std::int32_t value = 0;
      std::memcpy(&value, word, 4);
      list(rs, "  mot " + std::to_string(rec) + " = " + std::to_string(value));
      ++count;
    }
  } else if (kind == "TRAV") {
    std::vector<std::byte> bytes;
    while (rs.units.read_record(unit, bytes) == 0) {
      list(rs, "  enregistrement de " + std::to_string(bytes.size()) + " octets");
      ++count;
    }
  } else {
    std::string line;
    while (rs.units.read_line(unit, line) == 0) {
      list(rs, "  [" + trim(line) + "]");
      ++count;
    }
  }
  list(rs, "LU " + kind + " unite " + std::to_string(unit) + ": " + std::to_string(count));
}

void write_unit(RunState& rs, const std::string& kind, int unit, const std::string& text) {
  if (kind == "EBIN") {
    std::int32_t value = std::stoi(text);
    std::byte word[4];
    std::memcpy(word, &value, 4);
    rs.units.write_direct(unit, rs.units.direct_records(unit) + 1, word);
  } else if (kind == "TRAV") {
    rs.units.write_record(unit, std::as_bytes(std::span(text.data(), text.size())));
  } else {
    rs.units.write_line(unit, text);
  }
}

void TSTSTP(RunState& rs, int& MEMOIR, int& status) {
  bool batch = false;
  DEBPRG(rs, batch, rs.unites.IENTR, rs.unites.IIMPR);
  std::map<std::string, int> units;  // kind and ordinal -> unit
  int need = 0;
  std::string card;
  while (rs.units.read_line(rs.unites.IENTR, card) == 0) {
    std::istringstream words(card);
    std::string request, kind;
    int ordinal = 1;
    words >> request >> kind >> ordinal;
    if (request.empty()) continue;
    if (request == "FIN") break;
    list(rs, "CARTE: " + trim(card));
    if (request == "MEMOIRE") {
      need = std::stoi(kind);
      if (MEMOIR < need) {
        ABANDO(rs, need, MEMOIR);
        MEMOIR = need;
        return;
      }
      continue;
    }
    std::string key = kind + " " + std::to_string(ordinal);
    if (request == "OUVRE") {
      int unit = 0, error = 0;
      DEFUNI(rs, kind, "OUVE", unit, ordinal, error);
      list(rs, "OUVERT " + key + ": unite " + std::to_string(unit) + " erreur " +
                   std::to_string(error));
      if (error != 0) {
        status = error;
        return;
      }
      units[key] = unit;
    } else if (request == "LIRE") {
      read_unit(rs, kind, units[key]);
    } else if (request == "ECRIRE") {
      std::string text;
      std::getline(words >> std::ws, text);
      write_unit(rs, kind, units[key], trim(text));
    } else if (request == "REPETE") {
      long count = 0;
      std::string text;
      std::getline(words >> count >> std::ws, text);
      for (long k = 0; k < count; ++k) write_unit(rs, kind, units[key], trim(text));
    } else if (request == "FERME") {
      int error = 0;
      DEFUNI(rs, kind, "FERM", units[key], ordinal, error);
      list(rs, "FERME " + key + ": erreur " + std::to_string(error));
    }
  }
  FINNOR(rs, need, MEMOIR);
  FINPRG(rs, status);
}

RegisterTestProgram tststp("TSTSTP", TSTSTP);

}  // namespace
