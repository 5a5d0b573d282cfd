// The ground on POSIX systems: write and poll, retried through
// interruptions; strerror's words.

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "ground.h"

bool writeall(int numFd, const char* aryBytes, size_t numLen) {
  while (numLen > 0) {
    ssize_t numWritten = write(numFd, aryBytes, numLen);
    if (numWritten < 0 && errno == EINTR) continue;
    // (EWOULDBLOCK is EAGAIN on Linux; it is tested for the systems where
    // the two differ.)
    if (numWritten < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A descriptor left non-blocking and full: the wait, made again after
      // an interruption and after a passing lack of resources (EAGAIN, as
      // POSIX allows poll).
      pollfd structWait = {numFd, POLLOUT, 0};
      int numReady;
      while ((numReady = poll(&structWait, 1, -1)) < 0 && (errno == EINTR || errno == EAGAIN)) {
      }
      if (numReady < 0) return false;
      continue;
    }
    if (numWritten < 0) return false;
    if (numWritten == 0) {
      errno = EIO;  // no progress: a failure, never a retry for ever
      return false;
    }
    aryBytes += numWritten;
    numLen -= size_t(numWritten);
  }
  return true;
}

const char* systemwords(unsigned long numCode) { return std::strerror(int(numCode)); }
