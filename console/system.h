// The console's calls that differ between systems (private to the console
// layer): one file per system beside this header, chosen by the build:
// system_linux.cpp and system_posix.cpp (POSIX calls alone, for the BSDs
// and macOS). The routines of dialogue.h's "The system" are there too.
#pragma once

#include <cstddef>

// Whether numSignal is one of the system's signals beyond the 31 standard
// ones that end the program by default (Linux's real-time signals, but the
// two the C library keeps for itself); none where the system has no such.
bool isextrasignal(int numSignal);
// How many bytes the terminal open as numFd holds typed and not yet read,
// into numPending. False, errno set, when it cannot tell.
bool typedahead(int numFd, int& numPending);
// Sets the numLen bytes at aryBytes to 0, in a way the compiler may not
// drop as it may a memset of memory never read again.
void wipebytes(char* aryBytes, size_t numLen);
