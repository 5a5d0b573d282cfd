// The run's start on POSIX systems (Linux, the BSDs, macOS): nothing to
// take again, a closed descriptor told by fcntl, SIGXFSZ ignored, the
// passcode setting wiped from the environment and removed.

#include <fcntl.h>

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "dialogue.h"
#include "system.h"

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

void forgetsetting(char* stzBlank) {
  const size_t numNamelen = std::strlen(stzBlank);  // the name and its '='
  for (char** aryEntry = environ; *aryEntry != nullptr; ++aryEntry) {
    if (std::strncmp(*aryEntry, stzBlank, numNamelen) != 0) continue;
    wipebytes(*aryEntry, std::strlen(*aryEntry));
    *aryEntry = stzBlank;
  }
  char stzName[64] = {};
  std::memcpy(stzName, stzBlank, numNamelen - 1 < sizeof stzName - 1 ? numNamelen - 1 : sizeof stzName - 1);
  unsetenv(stzName);
}
