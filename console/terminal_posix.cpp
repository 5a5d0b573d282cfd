// Console terminal: echo off for a secret read, and the signal handlers that
// put the terminal back on every way out of it. While echo is off, every
// signal that would end or stop the program is handled: the handler puts the
// terminal's own settings back, then lets the signal take its course, and a
// continue in the foreground turns echo off again.
//
// The terminal belongs to the foreground job. In the foreground the program
// sets it as it needs; in the background (also as an orphaned process group)
// it puts its saved settings back only while the terminal still holds
// exactly the settings the program gave it, with SIGTTOU held, so that it
// never undoes another job's settings and never leaves echo off for it.
// Every routine that touches the terminal or the state that says what it
// holds does so with the handled signals held, so that no handler comes
// between the two.
//
// This file holds the terminal's settings: the state table and the flags
// that say what the terminal holds, echo turned off and the settings put
// back and read back, and the routines of terminal.h. Beside it, in
// signals_posix.cpp, the signals handled meanwhile, their holding and their
// handlers; in foreground_posix.cpp, the changes made as the terminal's
// foreground job; terminal_posix.h between the three.

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "dialogue.h"
#include "retry_posix.h"
#include "terminal.h"
#include "terminal_posix.h"
#include "system.h"

volatile sig_atomic_t bEchooff = 0;

// The states of a secret's business, by four flags: E bEchooff (echo is
// wanted off), H bHandled (the handlers are installed), Q bQuiet (the
// terminal may hold the quiet settings the program gave it) and S bSaved
// (structSavedtty holds what is to be put back). Whether the program is in
// the foreground is never kept: the terminal is asked each time.
//
//   E H Q S  state                        moves
//   0 0 0 0  idle: the operator's         echooff: to quiet in the foreground; to waiting in
//                                         the background, or when refused there
//   1 1 1 1  quiet                        a stop or an ending signal (puttermback), or the
//                                         terminal found changed by another job in the
//                                         background: to waiting, saved; echoon: to idle,
//                                         or to pending when the terminal refuses
//   1 1 0 0  waiting, nothing saved yet   continued in the foreground (quietnow): to quiet
//   1 1 0 1  waiting, saved               continued in the foreground: to quiet, keeping
//                                         what the terminal holds then; echoon: to idle
//   0 1 1 1  pending: settings refused    each later read and the end (echoon): to idle;
//                                         a signal that puts them back: to the next row;
//                                         echooff: to quiet
//   0 1 0 1  pending: handlers only       each later read and the end: to idle
//
// No other state can happen: Q needs S and H, E needs H, S needs H
// (checkstate). A failed echooff goes back to idle, or to pending when the
// terminal refuses its settings back too.

namespace {

termios structSavedtty;                  // the terminal as it was before echo went off
termios structQuiettty;                  // the same without echo, as the terminal took it
volatile sig_atomic_t bQuiet = 0;        // 1 while the terminal may hold structQuiettty from us
volatile sig_atomic_t bSaved = 0;        // 1 once structSavedtty holds what this secret's business puts back
volatile sig_atomic_t numShownlines = 0; // bytes of whole lines typed ahead and shown before echo went off

bool sametty(const termios& structA, const termios& structB) {
  return structA.c_iflag == structB.c_iflag && structA.c_oflag == structB.c_oflag &&
         structA.c_cflag == structB.c_cflag && structA.c_lflag == structB.c_lflag &&
         std::memcmp(structA.c_cc, structB.c_cc, sizeof structA.c_cc) == 0;
}

// The states that cannot happen (the table at the top): quiet settings
// without the saved ones or the handlers, echo wanted off without the
// handlers, saved settings without the handlers. Checked where assertions
// are (every build without NDEBUG, Debug among them): such a state ends the
// program at once, saying so. Safe in a signal handler.
void checkstate() {
#ifndef NDEBUG
  bool bHandled = handlersinstalled();
  bool bPossible = (!bQuiet || (bSaved && bHandled)) && (!bEchooff || bHandled) && (bHandled || !bSaved);
  if (bPossible) return;
  const char stzSaid[] = "quenmar: the terminal's state cannot happen\n";
  (void)!write(2, stzSaid, sizeof stzSaid - 1);
  std::abort();
#endif
}

constexpr tcflag_t numEchoflags = ECHO | ECHONL;  // echo, and even the line break of the answer

// Turns echo off, in the foreground only. What to put back is judged by
// what the terminal holds, whatever stopped the program before: all of it
// when the terminal holds none of the program's settings (the first time,
// and after they were put back); else, while it still holds exactly the
// quiet ones, the saved settings stay; and settings given while the
// program was stopped are the operator's, to be kept and put back, but for
// echo, which may still be the program's and goes back as it was found.
// After the change the settings are read back: a terminal that took the
// call without turning echo off (as it may) gets its settings back and the
// call fails (ENOTSUP). Safe in a signal handler. False, errno set, when
// it fails.
bool quietnow() {
  termios structNow;
  if (tcgetattr(numTtyfd, &structNow) != 0) return false;
  if (!bSaved || !bQuiet) {
    structSavedtty = structNow;
    bSaved = 1;
  } else if (!sametty(structNow, structQuiettty)) {
    tcflag_t numFound = structSavedtty.c_lflag & numEchoflags;
    structSavedtty = structNow;
    structSavedtty.c_lflag = (structNow.c_lflag & ~numEchoflags) | numFound;
  }
  termios structWanted = structSavedtty;
  structWanted.c_lflag &= ~numEchoflags;
  if (setforeground(&structWanted) != 0) return false;
  bQuiet = 1;
  // What the terminal really holds now, which a driver may have adjusted:
  // the settings that are the program's own, unless echo is still on.
  termios structTaken;
  bool bRead = tcgetattr(numTtyfd, &structTaken) == 0;
  if (bRead && (structTaken.c_lflag & ECHO) == 0) {
    structQuiettty = structTaken;
    return true;
  }
  int numError = bRead ? ENOTSUP : errno;
  if (setforeground(&structSavedtty) == 0) bQuiet = 0;
  else structQuiettty = structWanted;
  errno = numError;
  return false;
}

}  // namespace

// Puts the saved settings back if the terminal may hold the quiet ones: in
// the foreground always, in the background only while it holds exactly
// them (another job's settings are left alone, and are no longer the
// program's to put back). A change refused because the program has gone to
// the background meanwhile is judged as in the background. The handled
// signals must be held. Safe in a signal handler. False, errno set by the
// call that failed, while the terminal keeps the program's settings.
bool puttermback() {
  if (!bQuiet) return true;
  if (inforeground()) {
    if (setforeground(&structSavedtty) == 0) {
      bQuiet = 0;
      return true;
    }
    if (!refusedtobackground()) return false;
  }
  termios structNow;
  if (tcgetattr(numTtyfd, &structNow) != 0) return false;
  if (!sametty(structNow, structQuiettty)) {
    bQuiet = 0;
    return true;
  }
  if (settty(&structSavedtty) != 0) return false;
  bQuiet = 0;
  return true;
}

void quietagain() {
  if (bEchooff && inforeground()) quietnow();
  checkstate();
}

void droptypedsince() {
  sigset_t setBefore;
  holdsecret(&setBefore);
  if (bEchooff && inforeground()) tcflush(numTtyfd, TCIFLUSH);
  releasesecret(&setBefore);
}

bool echooff() {
  sigset_t setBefore;
  holdsecret(&setBefore);
  installhandlers();
  bEchooff = 1;
  // In the background, echo goes off when the program is continued in the
  // foreground: a read there stops it first (SIGTTIN).
  // So too when the change is refused to a program that went to the
  // background meanwhile.
  bool bDone = !inforeground() || quietnow() || refusedtobackground();
  // The whole lines typed ahead by now were shown, line breaks and all.
  // (Counted only here: after a stop, lines typed with echo off before it
  // may wait in the queue too, and the stand-in is the safer guess.)
  int numPending = 0;
  numShownlines = bQuiet && typedahead(numTtyfd, numPending) ? numPending : 0;
  if (!bDone) {
    int numError = errno;
    bEchooff = 0;
    if (!bQuiet) {
      bSaved = 0;
      restoreactions();
    }
    errno = numError;
  }
  checkstate();
  releasesecret(&setBefore);
  return bDone;
}

bool echoon() {
  if (!bEchooff && !handlersinstalled()) return true;
  sigset_t setBefore;
  holdsecret(&setBefore);
  bEchooff = 0;
  bool bBack = puttermback();
  if (bBack) {
    bSaved = 0;
    restoreactions();
  }
  checkstate();
  releasesecret(&setBefore);
  return bBack;
}

bool waitsecretinput() {
  pollfd structReady = {numTtyfd, POLLIN, 0};
  // A tenth of a second at a time: nothing tells a process that it lost
  // the terminal, and the terminal must not keep echo off for the next job.
  for (;;) {
    int numReady = pollretry(&structReady, 1, 100);
    if (numReady != 0) return numReady > 0;
    // (bEchooff stays 1 through the wait: only echoon and a failed echooff
    // clear it, and no handler calls either.)
    if (!bEchooff || !inforeground()) return true;
  }
}

bool nothingtypedyet(int numFd, bool bWait) {
  termios structNow;
  if (tcgetattr(numFd, &structNow) != 0 || (structNow.c_lflag & ICANON) != 0) return false;
  // A poll says when something comes (one byte is enough, whatever VMIN
  // and VTIME say) and tells a hangup.
  pollfd structReady = {numFd, POLLIN, 0};
  int numReady = pollretry(&structReady, 1, bWait && !bEchooff ? -1 : 0);
  return numReady == 0 || (numReady > 0 && (structReady.revents & (POLLHUP | POLLERR | POLLNVAL)) == 0);
}

bool readunshown(size_t numLen, bool bEndsline) {
  if (!bEchooff) return false;
  sigset_t setBefore;
  holdsecret(&setBefore);
  bool bUnshown = numLen > size_t(numShownlines);
  numShownlines = bUnshown ? 0 : int(size_t(numShownlines) - numLen);
  releasesecret(&setBefore);
  return bUnshown && bEndsline;
}
