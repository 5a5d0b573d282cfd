// The signal hold of the save: every signal that can be caught waits while
// the pay file is replaced, so that none ends the program in the middle of
// it and leaves the new file behind.

#include <csignal>

#include "dialogue.h"

void holdsignals(sigset_t* setBefore) {
  // SEGV, BUS, FPE, ILL and TRAP too, when another process sends them: a
  // real fault still ends the program at once, since the kernel gives a
  // held fault signal its default action. KILL and STOP cannot be held.
  sigset_t setHeld;
  sigfillset(&setHeld);
  sigprocmask(SIG_BLOCK, &setHeld, setBefore);
}
