// The console's calls on Linux and its C library: the real-time signals,
// the terminal's input queue (TIOCINQ), prctl, explicit_bzero, a sleep on
// the monotonic clock until a time, and a descriptor that only names a
// folder as the stand-in for a closed standard descriptor.

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "dialogue.h"
#include "system.h"

// (SIGRTMAX is NSIG - 1: a loop up to NSIG - 1 never passes it.)
bool isextrasignal(int numSignal) { return numSignal >= SIGRTMIN && numSignal <= SIGRTMAX; }

bool typedahead(int numFd, int& numPending) { return ioctl(numFd, TIOCINQ, &numPending) == 0; }

void pausefor(int numMilliseconds) {
  timespec structUntil;
  clock_gettime(CLOCK_MONOTONIC, &structUntil);
  structUntil.tv_sec += numMilliseconds / 1000;
  structUntil.tv_nsec += long(numMilliseconds % 1000) * 1000000L;
  if (structUntil.tv_nsec >= 1000000000L) {  // (never for a wait of whole seconds)
    structUntil.tv_sec += 1;
    structUntil.tv_nsec -= 1000000000L;
  }
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &structUntil, nullptr) == EINTR) {
  }
}


void wipebytes(char* aryBytes, size_t numLen) { explicit_bzero(aryBytes, numLen); }

void nocoredumps() {
  rlimit structNone = {0, 0};
  setrlimit(RLIMIT_CORE, &structNone);
  prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

int standin(int) { return open("/", O_PATH); }
