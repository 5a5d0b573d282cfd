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

volatile sig_atomic_t bRefused = 0;  // the kernel sent SIGTTOU while the foreground's change was made

void onrefused(int) { bRefused = 1; }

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
  bHandled = false;
}

}  // namespace

void droptypedsince() {
  sigset_t setBefore;
  holdsecret(&setBefore);
  if (bEchooff && inforeground()) tcflush(numTtyfd, TCIFLUSH);
  releasesecret(&setBefore);
}

bool echooff() {
  sigset_t setBefore;
  holdsecret(&setBefore);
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
  if (!bEchooff && !bHandled) return true;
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
