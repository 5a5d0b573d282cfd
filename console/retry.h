// Console retries (private to the console layer): one helper for each kind
// of call that an interruption (EINTR) or a descriptor left non-blocking
// (EAGAIN) must never fail, so that no caller writes the loop out again.
// They are the bottom of the layer: they call nothing of the program's.
// One file per system: retry_posix.cpp (with retry_posix.h, the calls
// only the POSIX terminal needs) and retry_windows.cpp.
#pragma once

#include <sys/types.h>

#include <cstddef>

// A wait for numFd to have input; false, errno set, when the wait itself
// fails.
using Waitroutine = bool (*)(int numFd);

// Whether numFd has input to take now, without waiting: above 0 when it
// has (or its end, or an error, is there to read), 0 when not yet, below 0
// (errno set) when the look itself fails.
int inputnow(int numFd);
// Waits until numFd has input, through interruptions. False, with errno
// set, when the wait itself fails.
bool waitready(int numFd);
// read, made again after an interruption, and after routineWait when the
// descriptor was left non-blocking and has nothing yet; without a
// routineWait, EAGAIN is returned as it came.
ssize_t readretry(int numFd, void* aryInto, size_t numSize, Waitroutine routineWait);
