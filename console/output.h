// Console output (private to the console layer): the buffer of output not
// yet delivered, and its failure.
#pragma once

#include <cstddef>

// Bytes gathered in storage fixed for the run: gatherbytes, a byte sink,
// adds to the Gathered given as its context, cutting what does not fit.
struct Gathered {
  char* aryBytes;
  size_t numSize;
  size_t numLen;
};
void gatherbytes(void* ptrGathered, const char* aryBytes, size_t numLen);

// The next text written starts on a new line (after a notice).
void breakbeforenext();
// Standard output cannot be written: the terminal is put back, the failure
// told, and the program ends with status 1.
[[noreturn]] void failoutput(int numError);
// Whether standard output is a terminal (asked once); never while the
// output is kept in memory.
bool outputterminal();
// Tests: keep the output in memory from now on and deliver nothing.
void outputmemory();
