// Console reads: the reads that every question of the program asks
// through. They take their answers through the scanners, and hold the
// recovery from unreadable answers and the end of input, so the
// questions themselves only say what they ask. It calls no routine of the
// layers above; the farewell at the end of input is given to it by main.

#include <unistd.h>

#include <cerrno>

#include <cstdlib>
#include <cstring>

#include "dialogue.h"
#include "input.h"
#include "output.h"
#include "scan.h"
#include "terminal.h"

const char stzWholenotice[] = "\nPlease enter a whole number from -32768 to 32767.";
const char stzRealnotice[] = "\nPlease enter a number.";

namespace {

void (*routineEndfarewell)() = nullptr;  // said at the end of input
bool bRunfailed = false;                  // a failure that the exit status must tell

// 1 when standard input is a terminal, 0 when it is not, -1 (errno set) when
// that cannot be told.
int isterminal() {
  if (isatty(numTtyfd) == 1) return 1;
  return errno == ENOTTY || errno == EINVAL ? 0 : -1;
}

// The common ending of every read: the answer stored, refused, or the end.
bool settle(Scan scan, const char* stzNotice) {
  if (scan == scanok) return true;
  if (scan == scanend) {
    if (routineEndfarewell != nullptr) routineEndfarewell();
    if (numReaderror != 0) {
      sayproblem("cannot read standard input", numReaderror);
      endrun(1);
    }
    endrun(runstatus());
  }
  discardline();
  if (stzNotice != nullptr) {
    writetext(stzNotice);
    breakbeforenext();
  }
  return false;
}

}  // namespace

void atendofinput(void (*routineFarewell)()) { routineEndfarewell = routineFarewell; }

void failrun() { bRunfailed = true; }

int runstatus() { return bRunfailed ? 1 : 0; }

bool readwhole(int16_t& numTarget, const char* stzNotice) { return settle(scanwhole(numTarget), stzNotice); }

bool readreal(double& dblTarget, const char* stzNotice) { return settle(scanreal(dblTarget), stzNotice); }

int readword(char* aryBuffer, int numSize) {
  int numKept = 0;
  settle(scanword(aryBuffer, numSize, numKept), nullptr);
  return numKept;
}

bool startsecret() {
  // Echo goes off before the prompt is written, so that nothing typed at
  // the prompt is ever shown. When echo cannot be turned off, the secret is
  // not asked for, and the rest of the line typed so far, which may hold
  // it, is not taken as the next answer.
  if (structIn.numFd != numTtyfd || isterminal() == 0 || echooff()) return true;
  sayproblem("cannot turn off echo", errno);
  dropbufferedline();
  return false;
}

bool readsecret(int16_t& numTarget) { return settle(scanwhole(numTarget), nullptr); }

void endsecret() {
  if (!echoon()) sayproblem("cannot put the terminal back", errno);
}

void endrun(int numStatus) {
  flushoutput();
  // The end of input during a secret read ends its business too; a terminal
  // that still refuses its settings back makes the run a failed one.
  if (!echoon()) {
    sayproblem("cannot put the terminal back", errno);
    numStatus = 1;
  }
  std::exit(numStatus);
}

bool parsewhole(const char* stzText, int16_t& numTarget) {
  // Scan the text as if it were the whole input, then go back to the console.
  Inputstate structKept = structIn;
  structIn = {stzText, 0, std::strlen(stzText), -1};
  int16_t numValue = 0;
  bool bWhole = scanwhole(numValue) == scanok && skipspace() == scanend;
  structIn = structKept;
  if (bWhole) numTarget = numValue;
  return bWhole;
}

void consolememory(std::string_view input) {
  structIn = {input.data(), 0, input.size(), -1};
  outputmemory();
}

std::string_view pendinginput() { return {structIn.aryBytes + structIn.numPos, structIn.numLen - structIn.numPos}; }
