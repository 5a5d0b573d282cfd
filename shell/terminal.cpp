// Console terminal: echo off for a secret read, and the signal handlers that
// put the terminal back on every way out of that read. The terminal's own
// settings are kept when echo goes off; a handler puts them back before the
// signal takes its course, and a continue after a stop turns echo off again.

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "shell/terminal.h"

volatile sig_atomic_t bEchooff = 0;

namespace {

termios structSavedtty;  // the terminal as it was before echo went off
termios structQuiettty;  // the same without echo

// Signals handled while echo is off, and the actions they had before, by
// signal number. A signal that was ignored is left ignored and never handled.
const int arySecretsignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT};
struct sigaction arySavedactions[NSIG];

bool wasignored(int numSignal) { return arySavedactions[numSignal].sa_handler == SIG_IGN; }

void quietagain() {
  if (bEchooff) tcsetattr(numTtyfd, TCSANOW, &structQuiettty);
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
  if (numSignal == SIGTSTP || numSignal == SIGTTIN || numSignal == SIGTTOU) {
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

void puttermback() {
  if (bEchooff) tcsetattr(numTtyfd, TCSANOW, &structSavedtty);
}

bool echooff() {
  if (tcgetattr(numTtyfd, &structSavedtty) != 0) return false;
  structQuiettty = structSavedtty;
  structQuiettty.c_lflag &= ~tcflag_t(ECHO);
  struct sigaction structHandler {};
  structHandler.sa_handler = onsecretsignal;
  sigemptyset(&structHandler.sa_mask);
  for (int numSignal : arySecretsignals) sigaddset(&structHandler.sa_mask, numSignal);
  for (int numSignal : arySecretsignals) {
    sigaction(numSignal, nullptr, &arySavedactions[numSignal]);
    if (!wasignored(numSignal)) sigaction(numSignal, &structHandler, nullptr);
  }
  bEchooff = 1;
  while (tcsetattr(numTtyfd, TCSANOW, &structQuiettty) != 0) {
    if (errno == EINTR) continue;  // stopped and continued meanwhile: try again
    echoon();
    return false;
  }
  return true;
}

void echoon() {
  puttermback();
  bEchooff = 0;
  for (int numSignal : arySecretsignals)
    if (!wasignored(numSignal)) sigaction(numSignal, &arySavedactions[numSignal], nullptr);
}
