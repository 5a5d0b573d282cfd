// Pay calculation: the four tax rates, the pay of every record in use, and
// the change of the rates behind the manager passcode.
#pragma once

#include <cstdint>

// ---- Tax rates: fractions of the gross pay, any real number ---------------------

extern double dblFicart;   // FICA; 0.08 at start
extern double dblFedrt;    // federal; 0.05 at start
extern double dblStatert;  // state; 0.03 at start
extern double dblCityrt;   // city; 0.02 at start

// ---- Manager passcode -----------------------------------------------------------

extern int16_t numPasscode;  // 1 to 32767, from QUENMAR_PASSCODE; 0 when none is valid
extern int16_t numWrongwait; // milliseconds the menu waits after a wrong passcode: 2000

// Reads the passcode setting from the environment variable QUENMAR_PASSCODE.
void loadpasscode();
// Computes the nine computed fields of every record in use from its rate,
// its hours and the tax rates. Nothing is shown.
void computepay();
// The tax-rate dialogue: after the right passcode, shows and replaces the
// four rates in turn.
void editrate();
