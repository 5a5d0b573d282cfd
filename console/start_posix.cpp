// The run's start on POSIX systems (Linux, the BSDs, macOS): nothing to
// take again, a closed descriptor told by fcntl, SIGXFSZ ignored.

#include <fcntl.h>

#include <cerrno>
#include <csignal>

#include "dialogue.h"

void startsystem(int&, char**&) {}

// (F_GETFD fails only for a number that is not open, with EBADF; the test
// of errno leaves any other answer as an open descriptor.)
bool isclosed(int numFd) { return fcntl(numFd, F_GETFD) == -1 && errno == EBADF; }

void ignorefilesizelimit() {
  struct sigaction structIgnore {};
  structIgnore.sa_handler = SIG_IGN;
  sigemptyset(&structIgnore.sa_mask);
  sigaction(SIGXFSZ, &structIgnore, nullptr);
}
