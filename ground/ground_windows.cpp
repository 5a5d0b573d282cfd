// The ground on Windows: WriteFile on the descriptor's handle, every byte;
// the system's message for an error code, in UTF-8.

#include <windows.h>
#include <io.h>

#include <cerrno>
#include <cstdio>

#include "ground.h"

namespace {

// The C library's error for a failed write's system error code, as its
// own writes would say it.
int writeerror(DWORD numCode) {
  switch (numCode) {
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return EPIPE;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_INVALID_HANDLE:
    case ERROR_ACCESS_DENIED:
      return EBADF;
    default:
      return EIO;
  }
}

}  // namespace

bool writeall(int numFd, const char* aryBytes, size_t numLen) {
  HANDLE hFile = reinterpret_cast<HANDLE>(_get_osfhandle(numFd));
  if (hFile == INVALID_HANDLE_VALUE || hFile == reinterpret_cast<HANDLE>(-2)) {
    errno = EBADF;
    return false;
  }
  while (numLen > 0) {
    // (A write is at most 4 GiB less one; a console takes less at a time.)
    DWORD numPart = numLen > 0x40000000 ? 0x40000000 : DWORD(numLen);
    DWORD numWritten = 0;
    if (!WriteFile(hFile, aryBytes, numPart, &numWritten, nullptr)) {
      errno = writeerror(GetLastError());
      return false;
    }
    if (numWritten == 0) {
      errno = EIO;  // no progress: a failure, never a retry for ever
      return false;
    }
    aryBytes += numWritten;
    numLen -= numWritten;
  }
  return true;
}

const char* systemwords(unsigned long numCode) {
  static wchar_t aryWide[1024];
  static char stzWords[3 * 1024];
  DWORD numWide = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK,
                                 nullptr, numCode, 0,
                                 aryWide, sizeof aryWide / sizeof aryWide[0], nullptr);
  // Without its trailing line break and period.
  while (numWide > 0 && (aryWide[numWide - 1] == L'\r' || aryWide[numWide - 1] == L'\n' ||
                         aryWide[numWide - 1] == L' ' || aryWide[numWide - 1] == L'.'))
    --numWide;
  int numLen = numWide == 0 ? 0
                            : WideCharToMultiByte(CP_UTF8, 0, aryWide, int(numWide), stzWords, sizeof stzWords - 1,
                                                  nullptr, nullptr);
  if (numLen <= 0) {
    std::snprintf(stzWords, sizeof stzWords, "system error %lu", numCode);
  } else {
    stzWords[numLen] = '\0';
  }
  return stzWords;
}
