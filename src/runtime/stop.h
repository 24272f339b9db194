#pragma once
#include <string>

// A stop of the process: thrown after the stop's message has been written, caught by main(),
// which closes the units in order and returns the exit status.
namespace rt {

struct ProcessStop {
  int exit_status = 1;  // 0 for an orderly end, 1 for an end on an error
};

// A fault in the data of the running program (a cell that cannot be read, a tab among the
// columns read): thrown after its message; the program ends on an error and the next step
// runs. A caller that ends its own program on a reader's stop catches it as a ProcessStop.
struct ProgramStop : ProcessStop {};

// A value that a numeric field of a file's record cannot hold (a listing would show it as
// asterisks), or a real that is not a finite number (Infinity, NaN). Thrown by a formatted
// write before the record is written; whoever runs the program writes the message that
// names the file, the record and the value, and the program ends on an error, its outputs
// keeping their old content.
struct FieldOverflow {
  std::string file;         // the file's name
  long long record = 0;     // the record of the file, from 1
  std::string value;        // the value in full
  int width = 0;            // the width of its field
  bool not_finite = false;  // Infinity or NaN: no field holds it
  std::string advice;       // what the user may change, when the writer knows better
};

// The listing's lines that say so (after an empty line), and the console's one line.
inline std::string field_overflow_value_line(const FieldOverflow& e) {
  if (e.not_finite) return " LA VALEUR " + e.value + " N'EST PAS UN NOMBRE FINI";
  return " LA VALEUR " + e.value + " NE TIENT PAS DANS SON CHAMP DE " + std::to_string(e.width) +
         " CARACTERES";
}
inline std::string field_overflow_place_line(const FieldOverflow& e) {
  return " ENREGISTREMENT " + std::to_string(e.record) + " DU FICHIER " + e.file;
}
inline constexpr const char* kFieldOverflowAdvice = " CHANGEZ L'ECHELLE DES DONNEES";
inline std::string field_overflow_advice_line(const FieldOverflow& e) {
  return e.advice.empty() ? std::string(kFieldOverflowAdvice) : e.advice;
}
inline std::string field_overflow_console_line(const FieldOverflow& e) {
  if (e.not_finite)
    return "ERREUR: valeur " + e.value + " non finie, fichier " + e.file + ", enregistrement " +
           std::to_string(e.record);
  return "ERREUR: valeur " + e.value + " trop large pour son champ, fichier " + e.file +
         ", enregistrement " + std::to_string(e.record);
}

}  // namespace rt
