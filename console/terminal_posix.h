// Console terminal on POSIX systems (private to its three files): what
// terminal_posix.cpp, signals_posix.cpp and foreground_posix.cpp give each
// other, beside the routines of terminal.h.
#pragma once

#include <termios.h>

#include <csignal>

// From foreground_posix.cpp: the terminal's owner and its changes.

// False when another process group owns the terminal: the program is in
// the background. When the terminal cannot tell, the program counts as in
// the foreground. Safe in a signal handler.
bool inforeground();
// Sets the terminal, retrying after an interruption: the background's put
// back, made with SIGTTOU held.
int settty(const termios* structSettings);
// Sets the terminal as its foreground job does, so that a program in the
// background by the time of the call has the change refused by the kernel.
// The handled signals must be held. Safe in a signal handler.
int setforeground(const termios* structSettings);
// Whether a change of the terminal failed because the program is in the
// background now; errno kept.
bool refusedtobackground();

// From signals_posix.cpp: the signals handled while echo is off.

// Holds the handled signals (SIGTTOU among them); the mask before goes to
// setBefore.
void holdsecret(sigset_t* setBefore);
// Sets the mask of before holdsecret again, errno kept.
void releasesecret(const sigset_t* setBefore);
// Installs the handlers, unless they are installed already. The handled
// signals must be held.
void installhandlers();
// Whether the handlers are installed (H in the state table). Safe in a
// signal handler.
bool handlersinstalled();
// Gives every handled signal its old action back.
void restoreactions();

// From terminal_posix.cpp: what the handlers do to the terminal.

// Puts the saved settings back if the terminal may hold the quiet ones.
// The handled signals must be held. Safe in a signal handler. False, errno
// set, while the terminal keeps the program's settings.
bool puttermback();
// Turns echo off again when it is wanted off and the program is in the
// foreground, after a stop; then checks the state. Safe in a signal handler.
void quietagain();
