// Pay calculation: the four tax rates, the pay of every record in use, and
// the change of the rates behind the manager passcode. It reads and writes
// the employee table (records/records.h) and talks through the console
// dialogue (console/dialogue.h); the menu calls its routines.
#pragma once

#include <cstdint>

constexpr double dblWeeklimit = 40;  // hours of a week above which overtime starts

// ---- Tax rates: fractions of the gross pay, any real number ---------------------

constexpr double dblFicastart = 0.08;   // the rates when the program starts
constexpr double dblFedstart = 0.05;
constexpr double dblStatestart = 0.03;
constexpr double dblCitystart = 0.02;

extern double dblFicart;   // FICA
extern double dblFedrt;    // federal
extern double dblStatert;  // state
extern double dblCityrt;   // city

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
