// Console scanners: the number grammar and the words. Each takes its bytes
// through the peek and take of the input state, skips the white space before
// its item and takes nothing after it, so that the rest of a line stays
// pending for the next question.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dialogue.h"
#include "input.h"
#include "output.h"
#include "scan.h"

namespace {

inline bool isspace6(int ch) { return ch == ' ' || (ch >= '\t' && ch <= '\r'); }

inline bool isdigit10(int ch) { return ch >= '0' && ch <= '9'; }

int digitvalue(int ch, int numBase) {
  int numDigit = 99;
  if (isdigit10(ch)) numDigit = ch - '0';
  else if (ch >= 'a' && ch <= 'f') numDigit = ch - 'a' + 10;
  else if (ch >= 'A' && ch <= 'F') numDigit = ch - 'A' + 10;
  return numDigit < numBase ? numDigit : -1;
}

// Enough significant digits to round any decimal number to the nearest
// double; later digits only tell whether anything nonzero follows.
constexpr int numKeptdigits = 800;
// The written exponent saturates far beyond any digit position an input can
// reach. The exponent of the value, digit position applied, then saturates
// where every double is long past: a double lies between about 10^-324 and
// 10^308, so beyond 5000 either way the value reads as 0 or as too large,
// whatever its digits.
constexpr long long numExponentcap = 100000000000000000LL;  // 1e17
constexpr long long numValuecap = 5000;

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

}  // namespace

Scan skipspace() {
  for (;;) {
    int ch = peekbyte();
    if (ch < 0) return scanend;
    if (!isspace6(ch)) return scanok;
    takebyte();
  }
}

Scan scanwhole(int16_t& numTarget) {
  Scan scan = skipspace();
  if (scan != scanok) return scan;
  markanswer();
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

Scan scanreal(double& dblTarget) {
  Scan scan = skipspace();
  if (scan != scanok) return scan;
  markanswer();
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
  if (std::isinf(dblValue)) return scanlarge;  // too large for a double
  dblTarget = dblValue;
  return scanok;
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

int scananswer(char* aryBuffer, int numSize) {
  int numKept = int(markedbytes(aryBuffer, size_t(numSize)));
  for (int ch; (ch = peekbyte()) >= 0 && !isspace6(ch); takebyte())
    if (numKept < numSize) aryBuffer[numKept++] = char(ch);
  unmark();
  return numKept;
}

void discardline() {
  for (int ch; (ch = peekbyte()) >= 0;) {
    takebyte();
    if (ch == '\n') return;
  }
}

namespace {

// The length of the character (a UTF-8 one, or a single byte) at numAt of
// the numLen bytes of aryName, and whether it controls a terminal: C0, DEL
// and C1 as single bytes, and U+0080 to U+009F, the C1 controls written as
// UTF-8.
size_t namecharacter(const unsigned char* aryName, size_t numAt, size_t numLen, bool& bControl) {
  size_t numChar = size_t(utf8length(aryName + numAt, int(numLen - numAt)));
  unsigned char chByte = aryName[numAt];
  bControl = numChar == 1 ? chByte < 0x20 || chByte == 0x7F || (chByte >= 0x80 && chByte <= 0x9F)
                          : chByte == 0xC2 && aryName[numAt + 1] <= 0x9F;
  return numChar;
}

}  // namespace

void sinkshownname(Bytesink routineSink, void* ptrContext, const char* aryBytes, size_t numLen) {
  const unsigned char* aryName = reinterpret_cast<const unsigned char*>(aryBytes);
  bool bControl = false;
  for (size_t numAt = 0, numChar; numAt < numLen; numAt += numChar) {
    numChar = namecharacter(aryName, numAt, numLen, bControl);
    if (!bControl) {
      routineSink(ptrContext, aryBytes + numAt, numChar);
      continue;
    }
    for (size_t numByte = 0; numByte < numChar; ++numByte) routineSink(ptrContext, "?", 1);
  }
}

void writename(const char* aryBytes, size_t numLen) {
  // (Whether the output is a terminal is asked only for a name that needs it.)
  const unsigned char* aryName = reinterpret_cast<const unsigned char*>(aryBytes);
  bool bControl = false;
  for (size_t numAt = 0; numAt < numLen && !bControl;) numAt += namecharacter(aryName, numAt, numLen, bControl);
  if (bControl && outputterminal()) {
    sinkshownname(sinkconsole, nullptr, aryBytes, numLen);
  } else {
    writebytes(aryBytes, numLen);
  }
}
