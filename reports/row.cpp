// The start of the record row that the two listings and the pay file share.

#include "reports.h"

#include "records.h"

namespace {

// All seven bytes of record numIndex's field in aryStore, at once: a
// character is never split between two calls of the sink.
void writefield(Bytesink routineNames, void* ptrContext, const char* aryStore, int numIndex) {
  routineNames(ptrContext, &aryStore[numNamesize * numIndex], numNamesize);
}

// The row start through routineSink, its names through routineNames.
bool writerow(Bytesink routineSink, Bytesink routineNames, void* ptrContext, int numIndex) {
  if (aryEmpid[numIndex] < 1) {
    sinktext(routineSink, ptrContext, "No data for employee");
    return false;
  }
  sinkwhole(routineSink, ptrContext, aryEmpid[numIndex]);
  sinktext(routineSink, ptrContext, "\t");
  writefield(routineNames, ptrContext, aryEmplname, numIndex);
  sinktext(routineSink, ptrContext, "\t");
  writefield(routineNames, ptrContext, aryEmpfname, numIndex);
  return true;
}

// writename as a sink; its context is unused.
void sinkname(void*, const char* aryBytes, size_t numLen) { writename(aryBytes, numLen); }

}  // namespace

bool writerowstart(Bytesink routineSink, void* ptrContext, int numIndex) {
  return writerow(routineSink, routineSink, ptrContext, numIndex);
}

bool showrowstart(int numIndex) { return writerow(sinkconsole, sinkname, nullptr, numIndex); }
