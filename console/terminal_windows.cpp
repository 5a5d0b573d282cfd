// Console terminal on Windows: echo off at a console for a secret read, and
// the console's modes and code page put back at every way out: the answer,
// the end of input, a failed write, the end of the run, and Ctrl-C,
// Ctrl-Break and the window closed (the control handler of
// start_windows.cpp calls putconsoleback). Where standard input is no
// console (a pipe, a file, a terminal emulator that is not a console),
// nothing shows the secret and nothing is changed.

#include <windows.h>

#include <cerrno>
#include <csignal>

#include "dialogue.h"
#include "console_windows.h"
#include "terminal.h"

volatile sig_atomic_t bEchooff = 0;

namespace {

DWORD numSavedmode = 0;              // the input's modes before echo went off
volatile LONG bQuiet = 0;            // 1 while the console may hold the modes without echo
UINT numSavedcp = 0;                 // the output's code page before, when bCpset
volatile LONG bCpset = 0;            // 1 while the output's code page is the program's

HANDLE inputhandle() { return GetStdHandle(STD_INPUT_HANDLE); }

}  // namespace

void useutf8output() {
  DWORD numMode;
  HANDLE hOut = GetStdHandle(STD_OUTPUT_HANDLE);
  HANDLE hError = GetStdHandle(STD_ERROR_HANDLE);
  if (!GetConsoleMode(hOut, &numMode) && !GetConsoleMode(hError, &numMode)) return;
  numSavedcp = GetConsoleOutputCP();
  if (numSavedcp != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) bCpset = 1;
}

void putconsoleback() {
  if (InterlockedExchange(&bQuiet, 0) == 1) SetConsoleMode(inputhandle(), numSavedmode);
  if (InterlockedExchange(&bCpset, 0) == 1) SetConsoleOutputCP(numSavedcp);
}

bool echooff() {
  DWORD numMode;
  HANDLE hIn = inputhandle();
  // No console: nothing to turn off, and nothing the program writes shows
  // the secret.
  if (!GetConsoleMode(hIn, &numMode)) return true;
  // Echo needs line input, which the console keeps: a secret is still a
  // line, ended by Enter.
  if (!SetConsoleMode(hIn, numMode & ~DWORD(ENABLE_ECHO_INPUT))) {
    errno = EIO;
    return false;
  }
  numSavedmode = numMode;
  InterlockedExchange(&bQuiet, 1);
  bEchooff = 1;
  return true;
}

bool echoon() {
  bEchooff = 0;
  if (bQuiet == 0) return true;
  if (!SetConsoleMode(inputhandle(), numSavedmode)) {
    errno = EIO;
    return false;
  }
  InterlockedExchange(&bQuiet, 0);
  return true;
}

void droptypedsince() {
  if (bEchooff && bQuiet) FlushConsoleInputBuffer(inputhandle());
}

// A console's read waits by itself, and a job that takes the console from
// the program does not exist there.
bool waitsecretinput() { return true; }

// Without a terminal's non-canonical mode, no bytes is the end of input.
bool nothingtypedyet(int, bool) { return false; }

// Without echo the console did not show the Enter that ended the line.
bool readunshown(size_t, bool bEndsline) { return bEchooff && bQuiet && bEndsline; }
