// Console output: everything the program shows goes into one buffer, which
// is delivered whenever the program is about to wait for input or end, and
// before any message goes to standard error, so that a log of both streams
// keeps their order. A write that fails ends the program with status 1,
// after the terminal is put back, so that a failure is never reported as
// success.

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "dialogue.h"
#include "output.h"
#include "retry.h"
#include "terminal.h"

namespace {

char aryOutbuf[1 << 16];     // output not yet delivered
size_t numOutlen = 0;        // bytes used in aryOutbuf
bool bOutmemory = false;     // tests: keep the output in aryOutbuf, deliver nothing
bool bBreakpending = false;  // a notice was written: the next text starts on a new line
int numOutfailure = 0;       // the error that standard output failed with, 0 while it works
int numOutterminal = -1;     // 1 when standard output is a terminal, 0 when not, -1 not asked yet

// "quenmar: SUBJECT: REASON" on standard error, and nothing else, in one
// write from storage fixed for the run (cut, should it ever not fit: a
// subject names at most two paths). Where standard error is a terminal, a
// byte of SUBJECT that could control it (a path built from data, a quoted
// answer) is shown as '?', as in a listed name.
void saytoerror(const char* stzSubject, const char* stzReason) {
  static char aryLine[3 * 4096];
  Gathered structLine = {aryLine, sizeof aryLine, 0};
  sinktext(gatherbytes, &structLine, "quenmar: ");
  size_t numSubject = std::strlen(stzSubject);
  bool bPlain = true;
  for (size_t numAt = 0; numAt < numSubject && bPlain; ++numAt) {
    unsigned char chByte = static_cast<unsigned char>(stzSubject[numAt]);
    bPlain = chByte >= 0x20 && chByte != 0x7F && chByte < 0x80;
  }
  // (Whether standard error is a terminal is asked only for a subject
  // that could need it.)
  if (!bPlain && isatty(2) == 1) {
    sinkshownname(gatherbytes, &structLine, stzSubject, numSubject);
  } else {
    gatherbytes(&structLine, stzSubject, numSubject);
  }
  for (const char* stzPart : {": ", stzReason}) sinktext(gatherbytes, &structLine, stzPart);
  if (structLine.numLen == structLine.numSize) --structLine.numLen;
  structLine.aryBytes[structLine.numLen++] = '\n';
  (void)writeall(2, structLine.aryBytes, structLine.numLen);
}
void saytoerror(const char* stzSubject, int numError) { saytoerror(stzSubject, std::strerror(numError)); }

// Delivers the buffer; false, the error kept, when standard output fails.
// A failed delivery is never tried again: part of it may have gone out.
bool deliveroutput() {
  if (bOutmemory || numOutfailure != 0) return numOutfailure == 0;
  if (!writeall(1, aryOutbuf, numOutlen)) {
    numOutfailure = errno;
    return false;
  }
  numOutlen = 0;
  return true;
}

}  // namespace

void gatherbytes(void* ptrGathered, const char* aryBytes, size_t numLen) {
  Gathered& structInto = *static_cast<Gathered*>(ptrGathered);
  numLen = std::min(numLen, structInto.numSize - structInto.numLen);
  std::memcpy(structInto.aryBytes + structInto.numLen, aryBytes, numLen);
  structInto.numLen += numLen;
}

void breakbeforenext() { bBreakpending = true; }

void sayproblem(const char* stzSubject, int numError) { sayproblem(stzSubject, std::strerror(numError)); }

void sayproblem(const char* stzSubject, const char* stzReason) {
  // A failed standard output is told at the next delivery, after this
  // message, which may matter more (a save in progress names what it left).
  (void)deliveroutput();
  saytoerror(stzSubject, stzReason);
}

void failoutput(int numError) {
  if (!echoon()) saytoerror("cannot put the terminal back", errno);
  saytoerror("cannot write standard output", numError);
  _exit(1);
}

bool outputterminal() {
  if (numOutterminal < 0) numOutterminal = !bOutmemory && isatty(1) == 1 ? 1 : 0;
  return numOutterminal == 1 && !bOutmemory;
}

void outputmemory() {
  bOutmemory = true;
  numOutlen = 0;
  bBreakpending = false;
}

std::string_view consoleoutput() { return {aryOutbuf, numOutlen}; }

void sinkconsole(void*, const char* aryBytes, size_t numLen) { writebytes(aryBytes, numLen); }

void writebytes(const char* aryBytes, size_t numLen) {
  if (numLen == 0) return;
  if (bBreakpending) {
    bBreakpending = false;
    if (aryBytes[0] != '\n') writebytes("\n", 1);
  }
  while (numLen > 0) {
    if (numOutlen == sizeof aryOutbuf) {
      // Output kept for a test to inspect must fit: more is a fault of
      // that test, never of a run of the program.
      if (bOutmemory) std::abort();
      flushoutput();
    }
    size_t numPart = std::min(numLen, sizeof aryOutbuf - numOutlen);
    std::memcpy(aryOutbuf + numOutlen, aryBytes, numPart);
    numOutlen += numPart;
    aryBytes += numPart;
    numLen -= numPart;
  }
}

void writetext(const char* stzText) { sinktext(sinkconsole, nullptr, stzText); }

void writewhole(int16_t numValue) { sinkwhole(sinkconsole, nullptr, numValue); }

void writereal(double dblValue) { sinkreal(sinkconsole, nullptr, dblValue); }

void flushoutput() {
  if (!deliveroutput()) failoutput(numOutfailure);
}
