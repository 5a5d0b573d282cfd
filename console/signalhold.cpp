// The signal hold of the save: every signal that can wait does, while the
// pay file is replaced, so that none ends the program in the middle of it.

#include <csignal>

#include "dialogue.h"
#include "signalhold.h"

bool isfaultsignal(int numSignal) {
  return numSignal == SIGSEGV || numSignal == SIGBUS || numSignal == SIGFPE || numSignal == SIGILL ||
         numSignal == SIGTRAP;
}

void holdsignals(sigset_t* setBefore) {
  sigset_t setHeld;
  sigfillset(&setHeld);
  for (int numSignal = 1; numSignal < NSIG; ++numSignal)
    if (isfaultsignal(numSignal)) sigdelset(&setHeld, numSignal);
  sigprocmask(SIG_BLOCK, &setHeld, setBefore);
}
