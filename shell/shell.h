// Program shell: the top layer of the program. The entry point (main.cpp),
// the splash frame, the welcome and farewell texts, the main menu with its
// dispatch and the exit confirmation; the menu calls the routines of
// records, pay and reports, and none of them calls it.
#pragma once

#include <cstdint>

extern int16_t numPrglp;  // menu-loop flag: the run-or-exit answer; the menu runs while it is 1, 5 ends it

// Writes the splash frame.
void splashpage();
// Writes the welcome text and reads the run-or-exit answer into numPrglp.
void headermessage();
// Asks the count once, then runs the main menu while numPrglp is 1.
void mainmenu();
// The exit confirmation: sets numPrglp to 5 (leave) or 1 (stay).
void exitprg();
// Writes the farewell text.
void trailermessage();
