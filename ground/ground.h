// The ground: what both bottom layers, the console and the save, need from
// the system, once. It includes nothing of the program and keeps nothing
// between calls. One file per system beside this header, chosen by the
// build: ground_posix.cpp (Linux, the BSDs, macOS) and ground_windows.cpp.
#pragma once

#include <cstddef>

// Writes all numLen bytes to numFd, retrying short and interrupted writes
// and waiting while a non-blocking descriptor is full. False, with errno
// set, when a write fails or makes no progress.
bool writeall(int numFd, const char* aryBytes, size_t numLen);

// The system's own words for its error numCode, in UTF-8, without a
// trailing period or line break: on POSIX systems numCode is an errno value
// (strerror's words); on Windows it is a system error code (GetLastError's),
// in the words of the system's message for it. In storage fixed for the
// run, good until the next call.
const char* systemwords(unsigned long numCode);
