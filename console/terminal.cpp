// Console terminal: echo off for a secret read, and the signal handlers that
// put the terminal back on every way out of it. While echo is off, every
// signal that would end or stop the program is handled: the handler puts the
// terminal's own settings back, then lets the signal take its course, and a
// continue in the foreground turns echo off again. A handler touches the
// terminal only while the program is in the foreground; in the background the
// terminal belongs to another job. The signals are held while echo goes off
// and on, so that none comes between the settings and the state that says
// what they are.

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "dialogue.h"
#include "signalhold.h"
#include "terminal.h"

volatile sig_atomic_t bEchooff = 0;

namespace {

termios structSavedtty;               // the terminal as it was before echo went off
termios structQuiettty;               // the same without echo
volatile sig_atomic_t bQuiet = 0;     // 1 while the terminal has structQuiettty from us
sigset_t setSecret;                   // the signals handled while echo is off
struct sigaction arySavedactions[NSIG];  // their actions before, by signal number

// Every signal that ends or stops the program by default, and SIGCONT: not
// one that a fault raises, nor KILL and STOP, which cannot be handled, nor
// those ignored by default, nor the two that the C library keeps.
bool issecretsignal(int numSignal) {
  if (isfaultsignal(numSignal) || numSignal == SIGKILL || numSignal == SIGSTOP || numSignal == SIGCHLD ||
      numSignal == SIGURG || numSignal == SIGWINCH)
    return false;
  return numSignal < 32 || (numSignal >= SIGRTMIN && numSignal <= SIGRTMAX);
}

bool isstopsignal(int numSignal) { return numSignal == SIGTSTP || numSignal == SIGTTIN || numSignal == SIGTTOU; }

bool wasignored(int numSignal) { return arySavedactions[numSignal].sa_handler == SIG_IGN; }

// False when another process group owns the terminal: the program is in
// the background. When the terminal cannot tell, the program counts as in
// the foreground, so that echo is never left off. Safe in a signal handler.
bool inforeground() {
  pid_t numOwner = tcgetpgrp(numTtyfd);
  return numOwner < 0 || numOwner == getpgrp();
}

// Sets the terminal, retrying after an interruption.
int settty(const termios* structSettings) {
  int numResult;
  while ((numResult = tcsetattr(numTtyfd, TCSANOW, structSettings)) != 0 && errno == EINTR) {
  }
  return numResult;
}

// Turns echo off, in the foreground only. The terminal's settings are taken
// anew unless echo is off already (continued after a SIGSTOP, which nothing
// could catch): while the program was stopped, they may have been changed.
// Safe in a signal handler. False, errno set, when it fails.
bool quietnow() {
  if (bQuiet) return settty(&structQuiettty) == 0;
  termios structNow;
  if (tcgetattr(numTtyfd, &structNow) != 0) return false;
  structSavedtty = structNow;
  structQuiettty = structNow;
  structQuiettty.c_lflag &= ~tcflag_t(ECHO | ECHONL);  // not even the line break of the answer
  if (settty(&structQuiettty) != 0) return false;
  bQuiet = 1;
  return true;
}

void quietagain() {
  if (bEchooff && inforeground()) quietnow();
}

void onsecretsignal(int numSignal) {
  int numKepterrno = errno;
  if (numSignal == SIGCONT) {
    quietagain();  // continued after a stop that could not be caught (SIGSTOP)
    errno = numKepterrno;
    return;
  }
  // Put the terminal back, then let the signal take its own course: a stop
  // stops the program here, anything else ends it once this handler returns.
  puttermback();
  struct sigaction structMine;
  sigaction(numSignal, &arySavedactions[numSignal], &structMine);
  raise(numSignal);
  if (isstopsignal(numSignal)) {
    sigset_t setOnly;
    sigemptyset(&setOnly);
    sigaddset(&setOnly, numSignal);
    sigprocmask(SIG_UNBLOCK, &setOnly, nullptr);  // stops until continued
    sigaction(numSignal, &structMine, nullptr);
    quietagain();
  }
  errno = numKepterrno;
}

// Gives every handled signal its old action back.
void restoreactions() {
  for (int numSignal = 1; numSignal < NSIG; ++numSignal)
    if (sigismember(&setSecret, numSignal) == 1 && !wasignored(numSignal))
      sigaction(numSignal, &arySavedactions[numSignal], nullptr);
}

}  // namespace

void droptypedsince() {
  if (bEchooff && inforeground()) tcflush(numTtyfd, TCIFLUSH);
}

void puttermback() {
  if (bQuiet && inforeground() && settty(&structSavedtty) == 0) bQuiet = 0;
}

bool echooff() {
  sigemptyset(&setSecret);
  for (int numSignal = 1; numSignal < NSIG; ++numSignal)
    if (issecretsignal(numSignal)) sigaddset(&setSecret, numSignal);
  sigset_t setBefore;
  sigprocmask(SIG_BLOCK, &setSecret, &setBefore);
  // No handler sets SA_RESTART: a stop in a read or a write ends it with
  // EINTR, which every caller retries, so that echo is turned off again.
  struct sigaction structHandler {};
  structHandler.sa_handler = onsecretsignal;
  structHandler.sa_mask = setSecret;
  for (int numSignal = 1; numSignal < NSIG; ++numSignal) {
    if (!sigismember(&setSecret, numSignal)) continue;
    sigaction(numSignal, nullptr, &arySavedactions[numSignal]);
    if (!wasignored(numSignal)) sigaction(numSignal, &structHandler, nullptr);
  }
  bEchooff = 1;
  // In the background, echo goes off when the program is continued in the
  // foreground: a read there stops it first (SIGTTIN).
  bool bDone = !inforeground() || quietnow();
  int numError = errno;
  if (!bDone) {
    bEchooff = 0;
    restoreactions();
  }
  sigprocmask(SIG_SETMASK, &setBefore, nullptr);
  errno = numError;
  return bDone;
}

bool echoon() {
  if (!bEchooff) return true;
  sigset_t setBefore;
  sigprocmask(SIG_BLOCK, &setSecret, &setBefore);
  puttermback();
  bool bBack = !bQuiet;
  int numError = errno;
  bEchooff = 0;
  bQuiet = 0;
  restoreactions();
  sigprocmask(SIG_SETMASK, &setBefore, nullptr);
  errno = numError;
  return bBack;
}
