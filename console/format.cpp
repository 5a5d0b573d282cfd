// Number formats: how the console and the pay file write a whole number and
// a real number, and the sinks that hand formatted bytes to either of them.

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "dialogue.h"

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

void sinktext(Bytesink routineSink, void* ptrContext, const char* stzText) {
  routineSink(ptrContext, stzText, std::strlen(stzText));
}

void sinkwhole(Bytesink routineSink, void* ptrContext, int16_t numValue) {
  char aryBuffer[numFormatsize];
  routineSink(ptrContext, aryBuffer, size_t(formatwhole(numValue, aryBuffer)));
}

void sinkreal(Bytesink routineSink, void* ptrContext, double dblValue) {
  char aryBuffer[numFormatsize];
  routineSink(ptrContext, aryBuffer, size_t(formatreal(dblValue, aryBuffer)));
}
