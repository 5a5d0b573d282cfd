// Console terminal (private to the console layer): echo goes off while a
// secret is read from a terminal, and stays off until the secret's business
// is over (a wrong passcode's wait included). Every way out of that time puts
// the terminal's own settings back: the answer, the end of input, a failed
// write, a signal that ends the program, and a stop (Ctrl-Z), after which
// echo goes off again when the program is back in the foreground.
#pragma once

#include <csignal>

constexpr int numTtyfd = 0;  // the terminal is standard input, also after its end

extern volatile sig_atomic_t bEchooff;  // 1 while a secret is read: echo is wanted off

// Turns echo off on numTtyfd and handles, meanwhile, every signal that would
// end or stop the program. In the background, echo goes off once the program
// is in the foreground. False, with errno set and the terminal as it was,
// when the terminal cannot tell or cannot turn echo off.
bool echooff();
// Puts the terminal's settings back and gives each signal its old action.
// False, with errno set, when the terminal refused its settings back.
bool echoon();
// Puts the terminal's settings back if echo is off; safe in a signal handler.
void puttermback();
