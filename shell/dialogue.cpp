// Console dialogue: the one place that reads standard input and formats
// numbers. Every question of the program asks through the reads below, which
// hold the number grammar, the recovery from unreadable answers and the end
// of input, so the questions themselves only say what they ask. It calls no
// routine of the layers above; the farewell at the end of input is given to
// it by main.

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "shell/dialogue.h"

const char stzWholenotice[] = "\nPlease enter a whole number from -32768 to 32767.";
const char stzRealnotice[] = "\nPlease enter a number.";

namespace {

// ---- Output -----------------------------------------------------------------

char aryOutbuf[1 << 16];    // output not yet delivered
size_t numOutlen = 0;       // bytes used in aryOutbuf
bool bOutmemory = false;    // tests: keep the output in aryOutbuf, deliver nothing
bool bBreakpending = false; // a notice was written: the next text starts on a new line

void puttermback();

// "quenmar: cannot WHAT: REASON" on standard error.
void saycannot(const char* stzWhat, int numError) {
  const char* aryParts[] = {"quenmar: cannot ", stzWhat, ": ", std::strerror(numError), "\n"};
  for (const char* stzPart : aryParts) (void)!write(2, stzPart, std::strlen(stzPart));
}

[[noreturn]] void failoutput(int numError) {
  puttermback();
  saycannot("write standard output", numError);
  _exit(1);
}

void (*routineEndfarewell)() = nullptr;  // said at the end of input

void emit(const char* aryBytes, size_t numLen) {
  if (numLen == 0) return;
  if (bBreakpending) {
    bBreakpending = false;
    if (aryBytes[0] != '\n') emit("\n", 1);
  }
  while (numLen > 0) {
    if (numOutlen == sizeof aryOutbuf) {
      if (bOutmemory) std::abort();  // a test wrote more than it can inspect
      flushoutput();
    }
    size_t numPart = std::min(numLen, sizeof aryOutbuf - numOutlen);
    std::memcpy(aryOutbuf + numOutlen, aryBytes, numPart);
    numOutlen += numPart;
    aryBytes += numPart;
    numLen -= numPart;
  }
}

// ---- Input ------------------------------------------------------------------

char aryInbuf[1 << 16];  // bytes read from standard input

// Where the reads take their bytes from, as one state that a scan of other
// text (parsewhole) puts aside and back whole.
struct Inputstate {
  const char* aryBytes;  // the bytes being taken: aryInbuf, or a test's or caller's text
  size_t numPos;         // next byte to take
  size_t numLen;         // bytes available in aryBytes
  int numFd;             // where more input comes from; -1 for none
};
Inputstate structIn = {aryInbuf, 0, 0, 0};

// Echo is off while a secret is read from a terminal. The terminal's own
// settings are kept to put back on every way out of that read: the answer,
// the end of input, a failed write, a signal that ends the program, and a
// stop (Ctrl-Z), after which echo goes off again when the program continues.
constexpr int numTtyfd = 0;  // the terminal is standard input, also after its end
termios structSavedtty;
termios structQuiettty;
volatile sig_atomic_t bEchooff = 0;
int numReaderror = 0;  // the error that ended the input, 0 for a plain end

// Signals handled while echo is off, and the actions they had before, by
// signal number. A signal that was ignored is left ignored and never handled.
const int arySecretsignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT};
struct sigaction arySavedactions[NSIG];

bool washandled(int numSignal) { return arySavedactions[numSignal].sa_handler != SIG_IGN; }

void puttermback() {
  if (bEchooff) tcsetattr(numTtyfd, TCSANOW, &structSavedtty);
}

void quietagain() {
  if (bEchooff) tcsetattr(numTtyfd, TCSANOW, &structQuiettty);
}

void onsecretsignal(int numSignal) {
  int numKepterrno = errno;
  if (numSignal == SIGCONT) {
    quietagain();  // continued after a stop that could not be caught (SIGSTOP)
    errno = numKepterrno;
    return;
  }
  // Put the terminal back, then let the signal take its own course: a stop
  // stops the program here, anything else ends it once this handler returns.
  puttermback();
  struct sigaction structMine;
  sigaction(numSignal, &arySavedactions[numSignal], &structMine);
  raise(numSignal);
  if (numSignal == SIGTSTP || numSignal == SIGTTIN || numSignal == SIGTTOU) {
    sigset_t setOnly;
    sigemptyset(&setOnly);
    sigaddset(&setOnly, numSignal);
    sigprocmask(SIG_UNBLOCK, &setOnly, nullptr);  // stops until continued
    sigaction(numSignal, &structMine, nullptr);
    quietagain();
  }
  errno = numKepterrno;
}

void echoon();

bool echooff() {
  if (tcgetattr(numTtyfd, &structSavedtty) != 0) return false;
  structQuiettty = structSavedtty;
  structQuiettty.c_lflag &= ~tcflag_t(ECHO);
  struct sigaction structHandler {};
  structHandler.sa_handler = onsecretsignal;
  sigemptyset(&structHandler.sa_mask);
  for (int numSignal : arySecretsignals) sigaddset(&structHandler.sa_mask, numSignal);
  for (int numSignal : arySecretsignals) {
    sigaction(numSignal, nullptr, &arySavedactions[numSignal]);
    if (washandled(numSignal)) sigaction(numSignal, &structHandler, nullptr);
  }
  bEchooff = 1;
  while (tcsetattr(numTtyfd, TCSANOW, &structQuiettty) != 0) {
    if (errno == EINTR) continue;  // stopped and continued meanwhile: try again
    echoon();
    return false;
  }
  return true;
}

void echoon() {
  puttermback();
  bEchooff = 0;
  for (int numSignal : arySecretsignals)
    if (washandled(numSignal)) sigaction(numSignal, &arySavedactions[numSignal], nullptr);
}

// Waits for more input, after delivering all output. False at the end of
// input, or when standard input fails (the error is kept for the ending).
bool refill() {
  if (structIn.numFd < 0) return false;
  flushoutput();
  ssize_t numRead;
  for (;;) {
    numRead = read(structIn.numFd, aryInbuf, sizeof aryInbuf);
    if (numRead >= 0) break;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      // Standard input was left non-blocking: wait for it as for any input.
      pollfd structWait = {structIn.numFd, POLLIN, 0};
      poll(&structWait, 1, -1);
      continue;
    }
    numReaderror = errno;
    break;
  }
  // Without echo the terminal did not show the line break that ended the
  // typed line; write it, so the screen goes on where it would with echo.
  if (bEchooff && numRead > 0 && aryInbuf[numRead - 1] == '\n') emit("\n", 1);
  if (numRead <= 0) {
    structIn.numFd = -1;  // a terminal's end of input is final here too
    return false;
  }
  structIn.aryBytes = aryInbuf;
  structIn.numPos = 0;
  structIn.numLen = size_t(numRead);
  return true;
}

// The next byte of input, or -1 at the end of input.
inline int peekbyte() {
  if (structIn.numPos == structIn.numLen && !refill()) return -1;
  return static_cast<unsigned char>(structIn.aryBytes[structIn.numPos]);
}

inline void takebyte() { ++structIn.numPos; }

inline bool isspace6(int ch) { return ch == ' ' || (ch >= '\t' && ch <= '\r'); }

inline bool isdigit10(int ch) { return ch >= '0' && ch <= '9'; }

// ---- Scanners -----------------------------------------------------------------

enum Scan { scanok, scanbad, scanend };

// Skips white space, line breaks and empty lines included.
Scan skipspace() {
  for (;;) {
    int ch = peekbyte();
    if (ch < 0) return scanend;
    if (!isspace6(ch)) return scanok;
    takebyte();
  }
}

int digitvalue(int ch, int numBase) {
  int numDigit = 99;
  if (isdigit10(ch)) numDigit = ch - '0';
  else if (ch >= 'a' && ch <= 'f') numDigit = ch - 'a' + 10;
  else if (ch >= 'A' && ch <= 'F') numDigit = ch - 'A' + 10;
  return numDigit < numBase ? numDigit : -1;
}

Scan scanwhole(int16_t& numTarget) {
  Scan scan = skipspace();
  if (scan != scanok) return scan;
  bool bNegative = false;
  int ch = peekbyte();
  if (ch == '+' || ch == '-') {
    bNegative = ch == '-';
    takebyte();
  }
  int numBase = 10;
  bool bDigits = false;
  if (peekbyte() == '0') {
    // "0x" starts a hexadecimal number, any other leading 0 an octal one;
    // a 0 followed by no octal digit is the number 0.
    takebyte();
    numBase = 8;
    bDigits = true;
    ch = peekbyte();
    if (ch == 'x' || ch == 'X') {
      takebyte();
      numBase = 16;
      bDigits = false;
    }
  }
  long numValue = 0;  // held below 40000, past either end of the range
  for (int numDigit; (numDigit = digitvalue(peekbyte(), numBase)) >= 0; takebyte()) {
    bDigits = true;
    numValue = std::min(numValue * numBase + numDigit, 40000L);
  }
  if (!bDigits) return scanbad;
  if (bNegative) numValue = -numValue;
  if (numValue < INT16_MIN || numValue > INT16_MAX) return scanbad;
  numTarget = int16_t(numValue);
  return scanok;
}

// Enough significant digits to round any decimal number to the nearest
// double; later digits only tell whether anything nonzero follows.
constexpr int numKeptdigits = 800;
// The written exponent saturates far beyond any digit position an input can
// reach; the exponent of the value, digit position applied, then saturates
// where every double is long past (0 or infinity).
constexpr long long numExponentcap = 100000000000000000LL;  // 1e17
constexpr long long numValuecap = 100000000;

Scan scanreal(double& dblTarget) {
  Scan scan = skipspace();
  if (scan != scanok) return scan;
  // The number is rewritten as "-0.DIGITSe+EXP" for strtod.
  char aryText[numKeptdigits + 40];
  int numText = 0;
  int ch = peekbyte();
  if (ch == '+' || ch == '-') {
    if (ch == '-') aryText[numText++] = '-';
    takebyte();
  }
  aryText[numText++] = '0';
  aryText[numText++] = '.';
  long long numSignificant = 0;  // significant digits seen
  bool bDigits = false;
  bool bSticky = false;    // a nonzero digit beyond the kept ones
  long long numPointexp = 0;  // the value is 0.DIGITS times 10 to this power
  auto takedigit = [&](int numDigit, bool bFraction) {
    bDigits = true;
    if (numSignificant == 0 && numDigit == 0) {
      if (bFraction) --numPointexp;  // a zero between the point and the first digit
      return;
    }
    if (!bFraction) ++numPointexp;
    if (numSignificant < numKeptdigits) aryText[numText++] = char('0' + numDigit);
    else if (numDigit != 0) bSticky = true;
    ++numSignificant;
  };
  for (; isdigit10(ch = peekbyte()); takebyte()) takedigit(ch - '0', false);
  if (ch == '.') {
    takebyte();
    for (; isdigit10(ch = peekbyte()); takebyte()) takedigit(ch - '0', true);
  }
  if (!bDigits) return scanbad;
  long long numExponent = 0;
  if (ch == 'e' || ch == 'E') {
    takebyte();
    bool bNegexp = false;
    ch = peekbyte();
    if (ch == '+' || ch == '-') {
      bNegexp = ch == '-';
      takebyte();
    }
    bool bExpdigits = false;
    for (; isdigit10(ch = peekbyte()); takebyte()) {
      bExpdigits = true;
      numExponent = std::min((numExponent * 10) + (ch - '0'), numExponentcap);
    }
    if (!bExpdigits) return scanbad;
    if (bNegexp) numExponent = -numExponent;
  }
  if (numSignificant == 0) {
    aryText[numText++] = '0';
    numPointexp = 0;
  }
  if (bSticky) aryText[numText++] = '1';
  long long numValueexp = std::clamp(numPointexp + numExponent, -numValuecap, numValuecap);
  std::snprintf(aryText + numText, sizeof aryText - size_t(numText), "e%lld", numValueexp);
  double dblValue = std::strtod(aryText, nullptr);
  if (std::isinf(dblValue)) return scanbad;  // too large for a double
  dblTarget = dblValue;
  return scanok;
}

// Length of the well-formed UTF-8 character at aryBytes (of numAvail bytes),
// or 1 for a single byte that does not start one.
int utf8length(const unsigned char* aryBytes, int numAvail) {
  unsigned char chLead = aryBytes[0];
  int numLen;
  unsigned char chLow = 0x80, chHigh = 0xBF;  // range of the second byte
  if (chLead >= 0xC2 && chLead <= 0xDF) numLen = 2;
  else if (chLead >= 0xE0 && chLead <= 0xEF) {
    numLen = 3;
    if (chLead == 0xE0) chLow = 0xA0;
    if (chLead == 0xED) chHigh = 0x9F;
  } else if (chLead >= 0xF0 && chLead <= 0xF4) {
    numLen = 4;
    if (chLead == 0xF0) chLow = 0x90;
    if (chLead == 0xF4) chHigh = 0x8F;
  } else {
    return 1;
  }
  if (numAvail < numLen) return 1;
  if (aryBytes[1] < chLow || aryBytes[1] > chHigh) return 1;
  for (int numAt = 2; numAt < numLen; ++numAt)
    if (aryBytes[numAt] < 0x80 || aryBytes[numAt] > 0xBF) return 1;
  return numLen;
}

Scan scanword(char* aryBuffer, int numSize, int& numKept) {
  Scan scan = skipspace();
  if (scan != scanok) return scan;
  // Keep the first bytes of the word, and enough after them to tell whether
  // the last kept byte starts a character that goes on past the field.
  unsigned char aryHead[64];
  int numHeadsize = std::min(numSize + 3, int(sizeof aryHead));
  int numHead = 0;
  for (int ch; (ch = peekbyte()) >= 0 && !isspace6(ch); takebyte())
    if (numHead < numHeadsize) aryHead[numHead++] = (unsigned char)ch;
  int numEnd = 0;
  while (numEnd < numHead && numEnd < numSize) {
    int numLen = utf8length(aryHead + numEnd, numHead - numEnd);
    if (numEnd + numLen > numSize) break;
    numEnd += numLen;
  }
  std::memcpy(aryBuffer, aryHead, size_t(numEnd));
  numKept = numEnd;
  return scanok;
}

// Drops the rest of the current input line, its line feed included.
void discardline() {
  for (int ch; (ch = peekbyte()) >= 0;) {
    takebyte();
    if (ch == '\n') return;
  }
}

// The common ending of every read: the answer stored, refused, or the end.
bool settle(Scan scan, const char* stzNotice) {
  if (scan == scanok) return true;
  if (scan == scanend) {
    if (routineEndfarewell != nullptr) routineEndfarewell();
    flushoutput();
    if (numReaderror != 0) {
      saycannot("read standard input", numReaderror);
      std::exit(1);
    }
    std::exit(0);
  }
  discardline();
  if (stzNotice != nullptr) {
    writetext(stzNotice);
    bBreakpending = true;
  }
  return false;
}

}  // namespace

void atendofinput(void (*routineFarewell)()) { routineEndfarewell = routineFarewell; }

bool writeall(int numFd, const char* aryBytes, size_t numLen) {
  while (numLen > 0) {
    ssize_t numWritten = write(numFd, aryBytes, numLen);
    if (numWritten < 0 && errno == EINTR) continue;
    if (numWritten < 0) return false;
    if (numWritten == 0) {
      errno = EIO;  // no progress: a failure, never a retry for ever
      return false;
    }
    aryBytes += numWritten;
    numLen -= size_t(numWritten);
  }
  return true;
}

void flushoutput() {
  if (bOutmemory) return;
  if (!writeall(1, aryOutbuf, numOutlen)) failoutput(errno);
  numOutlen = 0;
}

void writebytes(const char* aryBytes, size_t numLen) { emit(aryBytes, numLen); }

void writetext(const char* stzText) { sinktext(writebytes, stzText); }

void writewhole(int16_t numValue) { sinkwhole(writebytes, numValue); }

void writereal(double dblValue) { sinkreal(writebytes, dblValue); }

void writechar(char chValue) { emit(&chValue, 1); }

void sinktext(Bytesink routineSink, const char* stzText) { routineSink(stzText, std::strlen(stzText)); }

void sinkwhole(Bytesink routineSink, int16_t numValue) {
  char aryBuffer[numFormatsize];
  routineSink(aryBuffer, size_t(formatwhole(numValue, aryBuffer)));
}

void sinkreal(Bytesink routineSink, double dblValue) {
  char aryBuffer[numFormatsize];
  routineSink(aryBuffer, size_t(formatreal(dblValue, aryBuffer)));
}

int formatwhole(int16_t numValue, char* aryBuffer) {
  return int(std::to_chars(aryBuffer, aryBuffer + numFormatsize, numValue).ptr - aryBuffer);
}

int formatreal(double dblValue, char* aryBuffer) {
  const char* stzSpecial = nullptr;
  if (std::isinf(dblValue)) stzSpecial = std::signbit(dblValue) ? "-INF" : "+INF";
  if (std::isnan(dblValue)) stzSpecial = std::signbit(dblValue) ? "-NAN" : "+NAN";
  if (stzSpecial != nullptr) return std::snprintf(aryBuffer, numFormatsize, "%s", stzSpecial);
  // Six significant digits, general form, trailing zeros removed: printf's
  // "%g", which to_chars produces digit for digit, several times faster.
  return int(std::to_chars(aryBuffer, aryBuffer + numFormatsize, dblValue, std::chars_format::general, 6).ptr -
             aryBuffer);
}

bool readwhole(int16_t& numTarget, const char* stzNotice) {
  return settle(scanwhole(numTarget), stzNotice);
}

bool readreal(double& dblTarget, const char* stzNotice) {
  return settle(scanreal(dblTarget), stzNotice);
}

int readword(char* aryBuffer, int numSize) {
  int numKept = 0;
  settle(scanword(aryBuffer, numSize, numKept), nullptr);
  return numKept;
}

bool readsecret(int16_t& numTarget) {
  // Echo goes off before the prompt is delivered, so that nothing typed at
  // the prompt is ever shown, and comes back once the answer is taken.
  bool bHidden = structIn.numFd == numTtyfd && isatty(numTtyfd) && echooff();
  Scan scan = scanwhole(numTarget);
  if (bHidden) echoon();
  return settle(scan, nullptr);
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
  bOutmemory = true;
  numOutlen = 0;
  bBreakpending = false;
}

std::string_view consoleoutput() { return {aryOutbuf, numOutlen}; }

std::string_view pendinginput() { return {structIn.aryBytes + structIn.numPos, structIn.numLen - structIn.numPos}; }
