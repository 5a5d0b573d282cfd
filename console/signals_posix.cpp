// Console terminal, the signals' part (POSIX): the signals handled while
// echo is off, their holding, the handler that puts the terminal back
// before a signal takes its course (and turns echo off again after a stop),
// and the handlers' installing and the old actions given back. Used by
// terminal_posix.cpp and declared in terminal_posix.h.

#include <cerrno>
#include <csignal>

#include "system.h"
#include "terminal_posix.h"

namespace {

sigset_t setSecret;                      // the signals handled while echo is off
bool bSecretmade = false;                // setSecret is filled in
struct sigaction arySavedactions[NSIG];  // their actions before, by signal number
bool bHandled = false;                   // the handlers are installed

// Every signal that ends or stops the program by default, and SIGCONT: those
// a fault raises among them, when sent from outside; not KILL and STOP,
// which cannot be handled, nor those ignored by default, nor the two that
// the C library keeps for itself.
bool issecretsignal(int numSignal) {
  if (numSignal == SIGKILL || numSignal == SIGSTOP || numSignal == SIGCHLD || numSignal == SIGURG ||
      numSignal == SIGWINCH)
    return false;
  return numSignal < 32 || isextrasignal(numSignal);
}

bool isstopsignal(int numSignal) { return numSignal == SIGTSTP || numSignal == SIGTTIN || numSignal == SIGTTOU; }

bool wasignored(int numSignal) { return arySavedactions[numSignal].sa_handler == SIG_IGN; }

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

}  // namespace

// Holds the handled signals (SIGTTOU among them); the mask before goes to
// setBefore.
void holdsecret(sigset_t* setBefore) {
  if (!bSecretmade) {
    sigemptyset(&setSecret);
    for (int numSignal = 1; numSignal < NSIG; ++numSignal)
      if (issecretsignal(numSignal)) sigaddset(&setSecret, numSignal);
    bSecretmade = true;
  }
  sigprocmask(SIG_BLOCK, &setSecret, setBefore);
}

// Sets the mask of before holdsecret again, errno kept.
void releasesecret(const sigset_t* setBefore) {
  int numKepterrno = errno;
  sigprocmask(SIG_SETMASK, setBefore, nullptr);
  errno = numKepterrno;
}

// Installs the handlers, unless they are installed already.
void installhandlers() {
  // No handler sets SA_RESTART: a stop in a read or a write ends it with
  // EINTR, which every caller retries, so that echo is turned off again.
  // (Still installed when the terminal refused its settings back last time.)
  if (!bHandled) {
    struct sigaction structHandler {};
    structHandler.sa_handler = onsecretsignal;
    structHandler.sa_mask = setSecret;
    for (int numSignal = 1; numSignal < NSIG; ++numSignal) {
      if (!sigismember(&setSecret, numSignal)) continue;
      sigaction(numSignal, nullptr, &arySavedactions[numSignal]);
      if (!wasignored(numSignal)) sigaction(numSignal, &structHandler, nullptr);
    }
    bHandled = true;
  }
}

bool handlersinstalled() { return bHandled; }

// Gives every handled signal its old action back.
void restoreactions() {
  for (int numSignal = 1; numSignal < NSIG; ++numSignal)
    if (sigismember(&setSecret, numSignal) == 1 && !wasignored(numSignal))
      sigaction(numSignal, &arySavedactions[numSignal], nullptr);
  bHandled = false;
}
