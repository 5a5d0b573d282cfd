// Console retries (private to the console layer): one helper for each kind
// of call that an interruption (EINTR) or a descriptor left non-blocking
// (EAGAIN) must never fail, so that no caller writes the loop out again.
// They are the bottom of the layer: they call nothing of the program's.
#pragma once

#include <poll.h>
#include <sys/types.h>
#include <termios.h>

#include <cstddef>

// A wait for numFd to be ready for numEvents; false, errno set, when the
// wait itself fails.
using Waitroutine = bool (*)(int numFd, short numEvents);

// poll, made again after an interruption or a passing lack of resources
// (EAGAIN), with its whole timeout.
int pollretry(pollfd* aryFds, nfds_t numCount, int numTimeout);
// Waits until numFd is ready for numEvents (POLLIN, POLLOUT), through
// interruptions. False, with errno set, when the wait itself fails.
bool waitready(int numFd, short numEvents);
// read, made again after an interruption, and after routineWait when the
// descriptor was left non-blocking and has nothing yet; without a
// routineWait, EAGAIN is returned as it came.
ssize_t readretry(int numFd, void* aryInto, size_t numSize, Waitroutine routineWait);
// tcsetattr (TCSANOW), made again after an interruption.
int setattrretry(int numFd, const termios* structSettings);
