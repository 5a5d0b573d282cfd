// Console input (private to the console layer): the bytes the reads take,
// and the peek and take that the scanners use. Both are inline over the
// input state; refill (input.cpp) is the only call out of line.
#pragma once

#include <cstddef>
#include <cstdint>

// Where the reads take their bytes from, as one state that a scan of other
// text (parsewhole) puts aside and back whole.
struct Inputstate {
  const char* aryBytes;  // the bytes being taken: the input buffer, or a test's or caller's text
  size_t numPos;         // next byte to take
  size_t numLen;         // bytes available in aryBytes
  int numFd;             // where more input comes from; -1 for none
  long numLines = 0;     // line feeds taken before aryBytes + numCounted
  size_t numCounted = 0; // bytes of aryBytes whose line feeds are in numLines
  size_t numMark = SIZE_MAX;  // where the answer being scanned starts in aryBytes; SIZE_MAX: none
};
extern Inputstate structIn;
extern int numReaderror;  // the error that ended the input, 0 for a plain end

// Waits for more input, after delivering all output. False at the end of
// input, or when standard input fails (the error is kept for the ending).
bool refill();

// The number of the input line that the next byte stands on, from 1. At the
// end of input (bAtend), one more than the lines read, a last line without
// its line feed counted.
long inputline(bool bAtend);

// The answer being scanned starts at the next byte: its bytes are kept from
// here on, also across a refill, until the next markanswer or unmark.
void markanswer();
void unmark();
// Copies at most numSize bytes of the marked answer taken so far to aryOut;
// returns how many.
size_t markedbytes(char* aryOut, size_t numSize);

// Drops what is left of the current line in the buffer, its line feed
// included, without waiting for more input.
void dropbufferedline();

// The next byte of input, or -1 at the end of input.
inline int peekbyte() {
  if (structIn.numPos == structIn.numLen && !refill()) return -1;
  return static_cast<unsigned char>(structIn.aryBytes[structIn.numPos]);
}

// Takes the byte that peekbyte showed.
inline void takebyte() { ++structIn.numPos; }
