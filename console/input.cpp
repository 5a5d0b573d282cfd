// Console input: the buffer of bytes read from standard input, its refill,
// and the taking of what is typed ahead. A refill first delivers all output,
// so every prompt is on the screen before its answer is read; every read
// waits out an interruption and a non-blocking standard input, and keeps a
// read error for the ending.

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "dialogue.h"
#include "input.h"
#include "output.h"
#include "retry.h"
#include "terminal.h"

namespace {

char aryInbuf[1 << 16];  // bytes read from standard input

}  // namespace

int numReaderror = 0;
Inputstate structIn = {aryInbuf, 0, 0, 0};

namespace {

// Reads what standard input gives into aryInbuf from numAt on: waits for it
// when bWait, else takes only what is there already. Returns the bytes read,
// or 0: nothing there yet, or no more input at all (the end, or a read error
// kept for the ending; numFd is then -1, a terminal's end being final too).
// An interruption is waited out and changes nothing; any other failure of
// the wait or the take is a read error, never "nothing there".
// Waits until standard input has more: while echo is off, watching for the
// terminal lost to another job (waitsecretinput), else as for any input.
bool waitinput(int numFd, short numEvents) { return bEchooff ? waitsecretinput() : waitready(numFd, numEvents); }

size_t readinput(size_t numAt, bool bWait) {
  while (structIn.numFd >= 0) {
    bool bReady = true;
    if (!bWait) {
      pollfd structReady = {structIn.numFd, POLLIN, 0};
      int numReady = pollretry(&structReady, 1, 0);
      if (numReady == 0) return 0;
      bReady = numReady > 0;
    } else if (bEchooff) {
      bReady = waitsecretinput();
    }
    // Standard input left non-blocking is waited for as any input; without
    // the wait, the poll has said that input was there, and only another
    // reader of the same input, taking it first, leaves nothing.
    ssize_t numRead =
        bReady ? readretry(structIn.numFd, aryInbuf + numAt, sizeof aryInbuf - numAt, bWait ? waitinput : nullptr)
               : -1;
    if (numRead > 0) {
      // Without echo the terminal did not show the line break that ended
      // a line typed meanwhile; write it, so the screen goes on where it
      // would. A line typed before echo went off was shown whole.
      if (readunshown(size_t(numRead), aryInbuf[numAt + size_t(numRead) - 1] == '\n')) writebytes("\n", 1);
      return size_t(numRead);
    }
    // On a terminal left out of canonical mode, no bytes is not the end.
    if (numRead == 0 && nothingtypedyet(structIn.numFd, bWait)) {
      if (!bWait) return 0;
      continue;
    }
    if (numRead < 0 && !bWait && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
    if (numRead < 0) numReaderror = errno;
    structIn.numFd = -1;
  }
  return 0;
}

}  // namespace

bool refill() {
  if (structIn.numFd < 0) return false;
  // A terminal that refused its settings back is asked again at every read.
  if (!bEchooff) (void)echoon();
  flushoutput();
  size_t numRead = readinput(0, true);
  if (numRead == 0) return false;
  structIn.aryBytes = aryInbuf;
  structIn.numPos = 0;
  structIn.numLen = numRead;
  return true;
}

void dropbufferedline() {
  while (structIn.numPos < structIn.numLen)
    if (structIn.aryBytes[structIn.numPos++] == '\n') return;
}

void holdtyped() {
  if (structIn.aryBytes != aryInbuf) return;
  size_t numPending = structIn.numLen - structIn.numPos;
  std::memmove(aryInbuf, aryInbuf + structIn.numPos, numPending);
  structIn.numPos = 0;
  structIn.numLen = numPending;
  while (structIn.numLen < sizeof aryInbuf) {
    size_t numRead = readinput(structIn.numLen, false);
    if (numRead == 0) return;
    structIn.numLen += numRead;
  }
}
