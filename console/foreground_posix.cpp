// Console terminal, the foreground job's part (POSIX): whether the program
// owns the terminal, and the changes of its settings made as the terminal's
// foreground job or, in the background, with SIGTTOU held. Used by
// terminal_posix.cpp and declared in terminal_posix.h.

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "retry_posix.h"
#include "terminal.h"
#include "terminal_posix.h"

// False when another process group owns the terminal: the program is in
// the background. When the terminal cannot tell, the program counts as in
// the foreground, so that echo is never left off. Safe in a signal handler.
bool inforeground() {
  pid_t numOwner = tcgetpgrp(numTtyfd);
  return numOwner < 0 || numOwner == getpgrp();
}

// Sets the terminal, retrying after an interruption: the background's put
// back, made with SIGTTOU held, which the kernel lets through.
int settty(const termios* structSettings) { return setattrretry(numTtyfd, structSettings); }

namespace {

volatile sig_atomic_t bRefused = 0;  // the kernel sent SIGTTOU while the foreground's change was made

void onrefused(int) { bRefused = 1; }

}  // namespace

// Sets the terminal as its foreground job does: SIGTTOU alone is let
// through meanwhile, to a catcher, so that a program that is in the
// background by the time of the call (stopped after it looked, and
// continued there) has the change refused by the kernel (EINTR, or EIO in
// an orphaned group) instead of changing another job's settings. A SIGTTOU
// taken meanwhile is raised again, to wait behind the hold and then have
// its own action: a refused program stops as any background job that
// touches its terminal does. The handled signals must be held. Safe in a
// signal handler.
int setforeground(const termios* structSettings) {
  struct sigaction structCatcher {};
  struct sigaction structBefore {};
  structCatcher.sa_handler = onrefused;
  sigfillset(&structCatcher.sa_mask);
  // (Without the catcher, the change is made as in the background.)
  if (sigaction(SIGTTOU, &structCatcher, &structBefore) != 0) return settty(structSettings);
  sigset_t setOnly, setBefore;
  sigemptyset(&setOnly);
  sigaddset(&setOnly, SIGTTOU);
  bRefused = 0;
  sigprocmask(SIG_UNBLOCK, &setOnly, &setBefore);
  int numResult;
  // Only SIGTTOU can interrupt the call: from the kernel, the refusal;
  // from outside, while still in the foreground, it is made again.
  while ((numResult = tcsetattr(numTtyfd, TCSANOW, structSettings)) != 0 && errno == EINTR && inforeground()) {
  }
  int numKepterrno = errno;
  sigprocmask(SIG_SETMASK, &setBefore, nullptr);
  sigaction(SIGTTOU, &structBefore, nullptr);
  if (bRefused) raise(SIGTTOU);
  errno = numKepterrno;
  return numResult;
}

// Whether a change of the terminal failed because the program is in the
// background now; errno kept.
bool refusedtobackground() {
  int numKepterrno = errno;
  bool bRefusedhere = (numKepterrno == EINTR || numKepterrno == EIO) && !inforeground();
  errno = numKepterrno;
  return bRefusedhere;
}
