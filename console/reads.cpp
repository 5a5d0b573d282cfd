// Console reads: the reads that every question of the program asks
// through. They take their answers through the scanners, and hold the
// recovery from unreadable answers and the end of input, so the
// questions themselves only say what they ask. It calls no routine of the
// layers above; the farewell at the end of input is given to it by main.

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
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

// --strict: the run stops at the first answer not taken.
bool bStrict = false;
const char* stzAsked = "";  // the question being answered, as the operator knows it
int numAskedrecord = 0;     // its record number, 0 for none
long numAnswerline = 0;     // the input line of the last answer read

// 1 when standard input is a terminal, 0 when it is not, -1 (errno set) when
// that cannot be told.
int isterminal() {
  if (isatty(numTtyfd) == 1) return 1;
  return errno == ENOTTY || errno == EINVAL ? 0 : -1;
}

// Ends a strict run at a refused answer: after all that standard output was
// given so far, "quenmar: line N: QUESTION: REASON" on standard error, and
// status 1. Nothing more is read, shown or saved. REASON is the numLen
// bytes at aryReason, NULs too.
[[noreturn]] void stoprun(long numLine, const char* aryReason, size_t numLen) {
  flushoutput();
  char stzRecord[32] = "";
  if (numAskedrecord > 0) std::snprintf(stzRecord, sizeof stzRecord, " of record %d", numAskedrecord);
  // In one write, in storage fixed for the run: the question's name is
  // the program's own and short, the reason at most a quoted answer.
  static char aryMessage[512];
  int numHead = std::snprintf(aryMessage, sizeof aryMessage, "quenmar: line %ld: %s%s: ", numLine, stzAsked, stzRecord);
  size_t numAt = std::min(size_t(numHead < 0 ? 0 : numHead), sizeof aryMessage - 1);
  numLen = std::min(numLen, sizeof aryMessage - 1 - numAt);
  std::memcpy(aryMessage + numAt, aryReason, numLen);
  numAt += numLen;
  aryMessage[numAt++] = '\n';
  (void)writeall(2, aryMessage, numAt);
  endrun(1);
}
[[noreturn]] void stoprun(long numLine, const char* stzReason) { stoprun(numLine, stzReason, std::strlen(stzReason)); }

// The refused answer, quoted, as it is built (gatherbytes adds to it): its
// quotes, at most numShown bytes of it (each shown as '?' at most), "..."
// and the reason, in storage fixed for the run. A NUL among the bytes is
// written as it is (numLen counts them all).
constexpr int numShown = 40;
void quotetext(Gathered& structInto, const char* stzText) { gatherbytes(&structInto, stzText, std::strlen(stzText)); }

constexpr char stzLarge[] = "is out of range";  // a number too large for its type

// The common ending of every read: the answer stored, refused, or the end.
// stzWhy says what an unreadable answer is not, for a strict run; a secret
// has none, and is never repeated: it counts as a wrong one.
bool settle(Scan scan, const char* stzNotice, const char* stzWhy) {
  if (bStrict && scan != scanend) numAnswerline = inputline(false);
  if (scan == scanok) {
    unmark();
    return true;
  }
  if (scan == scanend) {
    if (bStrict) {
      if (numReaderror == 0) stoprun(inputline(true), "end of input");
      char stzReason[160];
      std::snprintf(stzReason, sizeof stzReason, "cannot read standard input: %s", std::strerror(numReaderror));
      stoprun(inputline(true), stzReason);
    }
    if (routineEndfarewell != nullptr) routineEndfarewell();
    if (numReaderror != 0) {
      sayproblem("cannot read standard input", numReaderror);
      endrun(1);
    }
    endrun(runstatus());
  }
  if (bStrict && stzWhy != nullptr) {
    // The answer as typed, cut short (never inside a UTF-8 character).
    char aryAnswer[numShown + 1];
    int numLen = scananswer(aryAnswer, numShown + 1);
    const char* stzCut = "";
    if (numLen > numShown) {
      numLen = numShown;
      while (numLen > 0 && (static_cast<unsigned char>(aryAnswer[numLen]) & 0xC0) == 0x80) --numLen;
      stzCut = "...";
    }
    // Every byte as typed (a NUL among them); on a terminal, a byte that
    // could control it is shown as '?', as in a listed name.
    static char aryQuoted[numShown + 160];
    Gathered structQuoted = {aryQuoted, sizeof aryQuoted, 0};
    quotetext(structQuoted, "\"");
    if (isatty(2) == 1) {
      sinkshownname(gatherbytes, &structQuoted, aryAnswer, size_t(numLen));
    } else {
      gatherbytes(&structQuoted, aryAnswer, size_t(numLen));
    }
    quotetext(structQuoted, stzCut);
    quotetext(structQuoted, "\" ");
    quotetext(structQuoted, scan == scanlarge ? stzLarge : stzWhy);
    stoprun(numAnswerline, structQuoted.aryBytes, structQuoted.numLen);
  }
  discardline();
  if (stzNotice != nullptr) {
    writetext(stzNotice);
    breakbeforenext();
  }
  return false;
}

constexpr char stzNotwhole[] = "is not a whole number from -32768 to 32767";
constexpr char stzNotreal[] = "is not a number";

}  // namespace

void strictanswers() { bStrict = true; }

void asking(const char* stzQuestion, int numRecord) {
  stzAsked = stzQuestion;
  numAskedrecord = numRecord;
}

void refuseanswer(const char* stzReason) {
  if (bStrict) stoprun(numAnswerline, stzReason);
}

void refuseanswer(int16_t numAnswer, const char* stzWhy) {
  if (!bStrict) return;
  char stzReason[96];
  std::snprintf(stzReason, sizeof stzReason, "%d %s", numAnswer, stzWhy);
  stoprun(numAnswerline, stzReason);
}

void atendofinput(void (*routineFarewell)()) { routineEndfarewell = routineFarewell; }

void failrun() { bRunfailed = true; }

int runstatus() { return bRunfailed ? 1 : 0; }

bool readwhole(int16_t& numTarget, const char* stzNotice) {
  return settle(scanwhole(numTarget), stzNotice, stzNotwhole);
}

bool readreal(double& dblTarget, const char* stzNotice) { return settle(scanreal(dblTarget), stzNotice, stzNotreal); }

int readword(char* aryBuffer, int numSize) {
  int numKept = 0;
  settle(scanword(aryBuffer, numSize, numKept), nullptr, nullptr);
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

bool readsecret(int16_t& numTarget) { return settle(scanwhole(numTarget), nullptr, nullptr); }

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
