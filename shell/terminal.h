// Console terminal (private to the console layer): echo goes off while a
// secret is read from a terminal, and every way out of that read puts the
// terminal's own settings back: the answer, the end of input, a failed write,
// a signal that ends the program, and a stop (Ctrl-Z), after which echo goes
// off again when the program continues.
#pragma once

#include <csignal>

constexpr int numTtyfd = 0;  // the terminal is standard input, also after its end

extern volatile sig_atomic_t bEchooff;  // 1 while echo is off for a secret read

// Turns echo off on numTtyfd and handles the signals that would end or stop
// the program meanwhile. False, with the terminal as it was, when it cannot.
bool echooff();
// Puts the terminal's settings back and gives each signal its old action.
void echoon();
// Puts the terminal's settings back if echo is off; safe in a signal handler.
void puttermback();
