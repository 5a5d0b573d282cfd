// The facts of the program's configuration that the tests rely on, each
// written here once, for the C++ tests, the fault library (C) and the
// Python tests (tests/facts.py reads this file). tests/facts_test.cpp checks
// each against the program's own constant or text, so that a change of one
// fails there with its name, and every test takes it from here.
#pragma once

#define FACT_PAYFILE "pay1.txt"       // the pay file when none is named, in the working folder
#define FACT_TEMPSUFFIX ".XXXXXX"     // the save's new file: the pay file's name and this, X each a character
#define FACT_NAMEWIDTH 7              // bytes of a name field
#define FACT_TABLESIZE 100            // records in the table, and the most sales persons
#define FACT_WEEKLIMIT 40             // hours of a week above which overtime starts
#define FACT_WRONGWAIT 2000           // milliseconds the menu waits after a wrong passcode

#ifdef __cplusplus
#include <string>

inline const std::string kPayfile = FACT_PAYFILE;
// A folder that holds the pay file alone, as the tests' names() lists it.
inline const std::string kPayfilelisted = kPayfile + " ";
// The save's new file, as a fault aimed at it names it (tests/fault.c).
inline const std::string kTemporary = kPayfile + FACT_TEMPSUFFIX;
constexpr int kNamewidth = FACT_NAMEWIDTH;
constexpr int kTablesize = FACT_TABLESIZE;
constexpr int kWeeklimit = FACT_WEEKLIMIT;
constexpr int kWrongwait = FACT_WRONGWAIT;

// A name as its field holds it: padded with spaces to the field's width.
inline std::string padded(const std::string& name) {
  return name.size() >= size_t(kNamewidth) ? name.substr(0, size_t(kNamewidth))
                                           : name + std::string(size_t(kNamewidth) - name.size(), ' ');
}
#endif
