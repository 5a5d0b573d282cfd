// Console retries: the calls that an interruption or a non-blocking
// descriptor must not fail, each retried in one place.

#include "retry_posix.h"

#include <unistd.h>

#include <cerrno>

namespace {

// Whether the call found a non-blocking descriptor not ready. (EWOULDBLOCK
// is EAGAIN on Linux; it is tested for the systems where the two differ.)
bool notready() { return errno == EAGAIN || errno == EWOULDBLOCK; }

}  // namespace

int pollretry(pollfd* aryFds, nfds_t numCount, int numTimeout) {
  int numReady;
  // EAGAIN: the system lacked a resource for the wait that it may have a
  // moment later, as POSIX allows; made again as an interruption is.
  while ((numReady = poll(aryFds, numCount, numTimeout)) < 0 && (errno == EINTR || errno == EAGAIN)) {
  }
  return numReady;
}

int inputnow(int numFd) {
  pollfd structReady = {numFd, POLLIN, 0};
  return pollretry(&structReady, 1, 0);
}

bool waitready(int numFd) {
  pollfd structWait = {numFd, POLLIN, 0};
  return pollretry(&structWait, 1, -1) >= 0;
}

ssize_t readretry(int numFd, void* aryInto, size_t numSize, Waitroutine routineWait) {
  for (;;) {
    ssize_t numRead = read(numFd, aryInto, numSize);
    if (numRead >= 0) return numRead;
    if (errno == EINTR) continue;
    if (!notready() || routineWait == nullptr || !routineWait(numFd)) return -1;
  }
}

int setattrretry(int numFd, const termios* structSettings) {
  int numResult;
  while ((numResult = tcsetattr(numFd, TCSANOW, structSettings)) != 0 && errno == EINTR) {
  }
  return numResult;
}
