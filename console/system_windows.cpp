// The console's calls on Windows: no signals beyond the standard ones, a
// wait on the tick count, the passcode's bytes wiped in the C library's
// environment and the variable removed from the process's, no crash
// dialogue, and NUL as the stand-in for a closed standard descriptor.

#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "dialogue.h"
#include "system.h"

bool isextrasignal(int) { return false; }

// (Used by the POSIX terminal alone.)
bool typedahead(int, int&) {
  errno = ENOTSUP;
  return false;
}

void pausefor(int numMilliseconds) {
  // Sleep may end a little early by the tick count's steps: the wait goes
  // on until the tick count says it is over.
  ULONGLONG numUntil = GetTickCount64() + ULONGLONG(numMilliseconds);
  for (ULONGLONG numNow; (numNow = GetTickCount64()) < numUntil;) Sleep(DWORD(numUntil - numNow));
}

void forgetsetting(char* stzBlank) {
  const size_t numNamelen = std::strlen(stzBlank);  // the name and its '='
  // Wiped where the C library keeps it, through a volatile pointer so that
  // the compiler may not drop the stores. The entry stays in its place, an
  // empty string: the C library owns it and would free a stand-in.
  for (char** aryEntry = _environ; aryEntry != nullptr && *aryEntry != nullptr; ++aryEntry) {
    if (std::strncmp(*aryEntry, stzBlank, numNamelen) != 0) continue;
    volatile char* aryBytes = *aryEntry;
    for (size_t numAt = std::strlen(*aryEntry); numAt > 0; --numAt) aryBytes[numAt - 1] = 0;
  }
  // And out of the process's own environment, which a child would get.
  wchar_t stzName[64] = {};
  for (size_t numAt = 0; numAt + 1 < numNamelen && numAt < 63; ++numAt) stzName[numAt] = wchar_t(stzBlank[numAt]);
  SetEnvironmentVariableW(stzName, nullptr);
}

// No crash dialogue that would keep a faulted program, and its memory,
// waiting; where Windows Error Reporting is set to keep local dumps, that
// is the machine's setting, which a program cannot refuse.
void nocoredumps() { SetErrorMode(SetErrorMode(0) | SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX); }

// Refuses the reads of standard input and the writes of the others, as a
// closed descriptor does: NUL, opened the other way.
int standin(int numFd) { return _open("NUL", (numFd == 0 ? _O_WRONLY : _O_RDONLY) | _O_BINARY); }
