// Console retries on Windows: the reads of standard input. At a console, a
// line is read as UTF-16 (ReadConsoleW) and given on as UTF-8, whatever
// the console's code page, with its line break as a line feed alone, and a
// line that starts with Ctrl-Z (then Enter) is the end of input; anything
// else (a pipe, a file) gives its bytes as they are. No descriptor is left
// non-blocking there, so no read has to wait for one.

#include <windows.h>
#include <io.h>

#include <cerrno>
#include <cstring>

#include "retry.h"

namespace {

HANDLE handleof(int numFd) { return reinterpret_cast<HANDLE>(_get_osfhandle(numFd)); }

bool isconsole(HANDLE hFile) {
  DWORD numMode;
  return GetConsoleMode(hFile, &numMode) != 0;
}

// The C library's error for a failed read's system error code.
int readerror(DWORD numCode) {
  return numCode == ERROR_INVALID_HANDLE || numCode == ERROR_ACCESS_DENIED ? EBADF : EIO;
}

// A line read from the console, as UTF-8, not yet all taken.
constexpr DWORD numWidemax = 4096;
char aryLine[3 * numWidemax];
size_t numLinepos = 0;
size_t numLinelen = 0;

ssize_t readconsole(HANDLE hIn, char* aryInto, size_t numSize) {
  if (numLinepos == numLinelen) {
    static wchar_t aryWide[numWidemax];
    DWORD numGot = 0;
    // A read that Ctrl-C or Ctrl-Break cut short is made again, as an
    // interrupted call is elsewhere: the control handler ends the run
    // meanwhile, unless the program was started with them ignored.
    BOOL bRead;
    while (!(bRead = ReadConsoleW(hIn, aryWide, numWidemax, &numGot, nullptr)) &&
           GetLastError() == ERROR_OPERATION_ABORTED) {
    }
    if (!bRead) {
      errno = readerror(GetLastError());
      return -1;
    }
    if (numGot == 0 || aryWide[0] == 0x1A) return 0;  // Ctrl-Z, then Enter: the end of input
    int numLen = WideCharToMultiByte(CP_UTF8, 0, aryWide, int(numGot), aryLine, sizeof aryLine, nullptr, nullptr);
    if (numLen <= 0) {
      errno = EIO;
      return -1;
    }
    // The console's CR LF as the line feed that a line ends with elsewhere.
    size_t numKept = 0;
    for (size_t numAt = 0; numAt < size_t(numLen); ++numAt) {
      if (aryLine[numAt] == '\r' && numAt + 1 < size_t(numLen) && aryLine[numAt + 1] == '\n') continue;
      aryLine[numKept++] = aryLine[numAt];
    }
    numLinepos = 0;
    numLinelen = numKept;
  }
  size_t numPart = numLinelen - numLinepos < numSize ? numLinelen - numLinepos : numSize;
  std::memcpy(aryInto, aryLine + numLinepos, numPart);
  numLinepos += numPart;
  return ssize_t(numPart);
}

}  // namespace

int inputnow(int numFd) {
  HANDLE hIn = handleof(numFd);
  if (hIn == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return -1;
  }
  // A console's line is taken only by waiting for it; one read already is.
  if (isconsole(hIn)) return numLinepos < numLinelen ? 1 : 0;
  if (GetFileType(hIn) != FILE_TYPE_PIPE) return 1;  // a file, a device: a read never waits
  DWORD numAvailable = 0;
  // A pipe that cannot be looked into (wine's refuses with
  // ERROR_NOT_SUPPORTED) holds nothing that is known to be there: what it
  // holds stays in it for the reads that wait, and a failure is theirs to
  // tell.
  if (!PeekNamedPipe(hIn, nullptr, 0, nullptr, &numAvailable, nullptr))
    return GetLastError() == ERROR_BROKEN_PIPE ? 1 : 0;  // its end is there to read
  return numAvailable > 0 ? 1 : 0;
}

bool waitready(int) { return true; }

ssize_t readretry(int numFd, void* aryInto, size_t numSize, Waitroutine) {
  HANDLE hIn = handleof(numFd);
  if (hIn == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return -1;
  }
  if (isconsole(hIn)) return readconsole(hIn, static_cast<char*>(aryInto), numSize);
  DWORD numGot = 0;
  DWORD numAsk = numSize > 0x40000000 ? 0x40000000 : DWORD(numSize);
  if (!ReadFile(hIn, aryInto, numAsk, &numGot, nullptr)) {
    DWORD numCode = GetLastError();
    if (numCode == ERROR_BROKEN_PIPE || numCode == ERROR_HANDLE_EOF) return 0;  // the writer is gone: the end
    errno = readerror(numCode);
    return -1;
  }
  return ssize_t(numGot);
}
