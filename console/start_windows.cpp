// The run's start on Windows: the arguments as UTF-8 from the wide command
// line, so that a path of any Unicode characters comes through whatever the
// code page; standard input, output and error as bytes (no text-mode
// translation: a pipe gets exactly the bytes the program writes, line
// breaks included); the console shown UTF-8 and put back at every way out.

#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdint>
#include <cstdlib>

#include "dialogue.h"
#include "console_windows.h"

namespace {

// Ctrl-C, Ctrl-Break, the window closed, a logoff or a shutdown: the
// console is put back, then the program ends as Windows programs end:
// Ctrl-C and Ctrl-Break with status 0xC000013A, at once (as a signal ends
// it elsewhere, whatever the program's thread is doing meanwhile), and the
// rest by the system's own handler.
BOOL WINAPI onconsolecontrol(DWORD numEvent) {
  putconsoleback();
  if (numEvent == CTRL_C_EVENT || numEvent == CTRL_BREAK_EVENT) TerminateProcess(GetCurrentProcess(), 0xC000013A);
  return FALSE;
}

void atexitconsole() { putconsoleback(); }

// The arguments as UTF-8, in storage fixed for the run: a command line is
// at most 32767 UTF-16 units, each at most 3 bytes of UTF-8.
char aryArgbytes[3 * 32768 + 32768];
char* aryArgs[32768 / 2 + 2];

void widearguments(int& argc, char**& argv) {
  int numWide = 0;
  LPWSTR* aryWide = CommandLineToArgvW(GetCommandLineW(), &numWide);
  if (aryWide == nullptr) return;
  size_t numAt = 0;
  int numCount = 0;
  for (; numCount < numWide && numCount < int(sizeof aryArgs / sizeof aryArgs[0]) - 1; ++numCount) {
    int numLen = WideCharToMultiByte(CP_UTF8, 0, aryWide[numCount], -1, aryArgbytes + numAt,
                                     int(sizeof aryArgbytes - numAt), nullptr, nullptr);
    if (numLen <= 0) break;
    aryArgs[numCount] = aryArgbytes + numAt;
    numAt += size_t(numLen);
  }
  LocalFree(aryWide);
  if (numCount != numWide) return;  // (cannot happen: the storage holds any command line)
  aryArgs[numCount] = nullptr;
  argc = numCount;
  argv = aryArgs;
}

}  // namespace

void startsystem(int& argc, char**& argv) {
  for (int numFd = 0; numFd <= 2; ++numFd) _setmode(numFd, _O_BINARY);
  useutf8output();
  SetConsoleCtrlHandler(onconsolecontrol, TRUE);
  std::atexit(atexitconsole);
  widearguments(argc, argv);
}

bool isclosed(int numFd) {
  intptr_t numHandle = _get_osfhandle(numFd);
  return numHandle == -1 || numHandle == -2;
}

// Windows has no signal for a file-size limit.
void ignorefilesizelimit() {}
