// Console input: the buffer of bytes read from standard input, its refill,
// and the taking of what is typed ahead. A refill first delivers all output,
// so every prompt is on the screen before its answer is read; every read
// waits out an interruption and a non-blocking standard input, and keeps a
// read error for the ending.

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "dialogue.h"
#include "input.h"
#include "output.h"
#include "retry.h"
#include "terminal.h"

namespace {

char aryInbuf[1 << 16];  // bytes read from standard input

// The marked answer's bytes that were in a buffer since refilled.
char aryCarried[64];
size_t numCarried = 0;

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
bool waitinput(int numFd) { return bEchooff ? waitsecretinput() : waitready(numFd); }

size_t readinput(size_t numAt, bool bWait) {
  while (structIn.numFd >= 0) {
    bool bReady = true;
    if (!bWait) {
      int numReady = inputnow(structIn.numFd);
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
  // What the buffer holds is all taken: its line feeds are counted, and the
  // part of an answer begun in it is kept, once new bytes replace it. At
  // the end of input the buffer stays as it was.
  (void)inputline(false);
  size_t numCarry = 0;
  if (structIn.numMark < structIn.numLen) {
    numCarry = std::min(structIn.numLen - structIn.numMark, sizeof aryCarried - numCarried);
    std::memcpy(aryCarried + numCarried, structIn.aryBytes + structIn.numMark, numCarry);
  }
  size_t numRead = readinput(0, true);
  if (numRead == 0) return false;
  numCarried += numCarry;
  if (structIn.numMark != SIZE_MAX) structIn.numMark = 0;
  structIn.aryBytes = aryInbuf;
  structIn.numPos = 0;
  structIn.numLen = numRead;
  structIn.numCounted = 0;
  return true;
}

long inputline(bool bAtend) {
  for (; structIn.numCounted < structIn.numPos; ++structIn.numCounted)
    if (structIn.aryBytes[structIn.numCounted] == '\n') ++structIn.numLines;
  bool bPartline = bAtend && structIn.numPos > 0 && structIn.aryBytes[structIn.numPos - 1] != '\n';
  return structIn.numLines + 1 + (bPartline ? 1 : 0);
}

void markanswer() {
  structIn.numMark = structIn.numPos;
  numCarried = 0;
}

void unmark() { structIn.numMark = SIZE_MAX; }

size_t markedbytes(char* aryOut, size_t numSize) {
  size_t numCopied = std::min(numCarried, numSize);
  std::memcpy(aryOut, aryCarried, numCopied);
  if (structIn.numMark < structIn.numPos) {
    size_t numHere = std::min(structIn.numPos - structIn.numMark, numSize - numCopied);
    std::memcpy(aryOut + numCopied, structIn.aryBytes + structIn.numMark, numHere);
    numCopied += numHere;
  }
  return numCopied;
}

void dropbufferedline() {
  while (structIn.numPos < structIn.numLen)
    if (structIn.aryBytes[structIn.numPos++] == '\n') return;
}

void holdtyped() {
  if (structIn.aryBytes != aryInbuf) return;
  (void)inputline(false);  // the line feeds of what is taken, before it goes
  structIn.numCounted = 0;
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
