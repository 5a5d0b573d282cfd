// Console input: the buffer of bytes read from standard input and its
// refill. A refill first delivers all output, so every prompt is on the
// screen before its answer is read; it waits out an interruption and a
// non-blocking standard input, and keeps a read error for the ending.

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "shell/dialogue.h"
#include "shell/input.h"
#include "shell/output.h"
#include "shell/terminal.h"

namespace {

char aryInbuf[1 << 16];  // bytes read from standard input

}  // namespace

int numReaderror = 0;
Inputstate structIn = {aryInbuf, 0, 0, 0};

bool refill() {
  if (structIn.numFd < 0) return false;
  flushoutput();
  ssize_t numRead;
  for (;;) {
    numRead = read(structIn.numFd, aryInbuf, sizeof aryInbuf);
    if (numRead >= 0) break;
    if (errno == EINTR) continue;
    // Standard input was left non-blocking: wait for it as for any input.
    if ((errno == EAGAIN || errno == EWOULDBLOCK) && waitready(structIn.numFd, POLLIN)) continue;
    numReaderror = errno;
    break;
  }
  // Without echo the terminal did not show the line break that ended the
  // typed line; write it, so the screen goes on where it would with echo.
  if (bEchooff && numRead > 0 && aryInbuf[numRead - 1] == '\n') writebytes("\n", 1);
  if (numRead <= 0) {
    structIn.numFd = -1;  // a terminal's end of input is final here too
    return false;
  }
  structIn.aryBytes = aryInbuf;
  structIn.numPos = 0;
  structIn.numLen = size_t(numRead);
  return true;
}

void dropbufferedline() {
  while (structIn.numPos < structIn.numLen)
    if (structIn.aryBytes[structIn.numPos++] == '\n') return;
}

void takequeued() {
  if (structIn.numFd < 0 || structIn.aryBytes != aryInbuf) return;
  size_t numPending = structIn.numLen - structIn.numPos;
  std::memmove(aryInbuf, aryInbuf + structIn.numPos, numPending);
  structIn.numPos = 0;
  structIn.numLen = numPending;
  while (structIn.numLen < sizeof aryInbuf) {
    pollfd structReady = {structIn.numFd, POLLIN, 0};
    if (poll(&structReady, 1, 0) <= 0 || !(structReady.revents & (POLLIN | POLLHUP))) return;
    ssize_t numRead = read(structIn.numFd, aryInbuf + structIn.numLen, sizeof aryInbuf - structIn.numLen);
    if (numRead < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (numRead <= 0) {
      // The end of input (a terminal's Ctrl-D is read only once) or an
      // error: kept for the next read, which ends the program.
      if (numRead < 0) numReaderror = errno;
      structIn.numFd = -1;
      return;
    }
    structIn.numLen += size_t(numRead);
  }
}
