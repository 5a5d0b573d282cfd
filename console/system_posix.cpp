// The console's calls with POSIX alone (the BSDs, macOS): the real-time
// signals only where there are any, a wipe through a volatile pointer,
// nanosleep, the core-file limit alone, /dev/null as the stand-in for a
// closed standard descriptor.

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "dialogue.h"
#include "system.h"

extern char** environ;  // (POSIX: declared by the program that uses it)

// The real-time signals where the system has them (POSIX's realtime
// signals; macOS has none).
bool isextrasignal([[maybe_unused]] int numSignal) {
#ifdef SIGRTMIN
  return numSignal >= SIGRTMIN && numSignal <= SIGRTMAX;
#else
  return false;
#endif
}

// FIONREAD is no POSIX call, but every system this build is for has it
// (the BSDs, macOS and Linux); where it is refused, the terminal's queue
// cannot be told.
bool typedahead(int numFd, int& numPending) { return ioctl(numFd, FIONREAD, &numPending) == 0; }

void pausefor(int numMilliseconds) {
  // The whole wait first; after an interruption, what is left of it by
  // the monotonic clock.
  timespec structUntil, structLeft = {numMilliseconds / 1000, long(numMilliseconds % 1000) * 1000000L};
  clock_gettime(CLOCK_MONOTONIC, &structUntil);
  structUntil.tv_sec += structLeft.tv_sec;
  structUntil.tv_nsec += structLeft.tv_nsec;
  if (structUntil.tv_nsec >= 1000000000L) {
    structUntil.tv_sec += 1;
    structUntil.tv_nsec -= 1000000000L;
  }
  while (nanosleep(&structLeft, nullptr) != 0 && errno == EINTR) {
    timespec structNow;
    clock_gettime(CLOCK_MONOTONIC, &structNow);
    structLeft.tv_sec = structUntil.tv_sec - structNow.tv_sec;
    structLeft.tv_nsec = structUntil.tv_nsec - structNow.tv_nsec;
    if (structLeft.tv_nsec < 0) {
      structLeft.tv_sec -= 1;
      structLeft.tv_nsec += 1000000000L;
    }
    if (structLeft.tv_sec < 0) return;
  }
}


// Through a volatile pointer, so that the compiler may not drop the stores
// as it may a memset of memory never read again.
void wipebytes(char* aryBytes, size_t numLen) {
  volatile char* aryWiped = aryBytes;
  for (size_t numAt = numLen; numAt > 0; --numAt) aryWiped[numAt - 1] = 0;
}

void nocoredumps() {
  rlimit structNone = {0, 0};
  setrlimit(RLIMIT_CORE, &structNone);
}

// Refuses the reads of standard input and the writes of the others with
// EBADF, as a closed descriptor does: open the other way.
int standin(int numFd) { return open("/dev/null", numFd == 0 ? O_WRONLY : O_RDONLY); }
