// The console's retries that only the POSIX terminal needs (private to the
// console layer), beside those of retry.h.
#pragma once

#include <poll.h>
#include <termios.h>

#include "retry.h"

// poll, made again after an interruption or a passing lack of resources
// (EAGAIN), with its whole timeout.
int pollretry(pollfd* aryFds, nfds_t numCount, int numTimeout);
// tcsetattr (TCSANOW), made again after an interruption.
int setattrretry(int numFd, const termios* structSettings);
