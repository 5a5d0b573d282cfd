// Console scanners (private to the console layer): the number grammar and
// the words, over the bytes that input.h gives. Each scan skips white space
// first and takes only the bytes of its item, so that the rest of a line
// stays pending for the next question.
#pragma once

#include <cstdint>

// An item read, text that is none, a number too large for its type (also
// none), the end of input.
enum Scan { scanok, scanbad, scanlarge, scanend };

// Skips white space, line breaks and empty lines included.
Scan skipspace();
// A whole number: optional sign, then "0x" hexadecimal, "0" octal or decimal
// digits, from -32768 to 32767.
Scan scanwhole(int16_t& numTarget);
// A real number: optional sign, digits with an optional point, an optional
// exponent; a value too large for a double is none (scanlarge).
Scan scanreal(double& dblTarget);
// A word, of which at most numSize bytes are kept (never part of a UTF-8
// character) in aryBuffer; numKept says how many.
Scan scanword(char* aryBuffer, int numSize, int& numKept);
// The number that a scan found unreadable, as typed: the bytes it took and
// the rest of their word, of which at most numSize are kept in aryBuffer.
// Returns how many.
int scananswer(char* aryBuffer, int numSize);
// Drops the rest of the current input line, its line feed included.
void discardline();
