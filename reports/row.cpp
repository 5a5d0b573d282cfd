// The start of the record row that the two listings and the pay file share.

#include "reports.h"

#include "records.h"

namespace {

// All seven characters of record numIndex's field in aryStore, one at a time.
void writename(Bytesink routineSink, const char* aryStore, int numIndex) {
  for (numCtr2 = 0; numCtr2 < numNamesize; numCtr2++) routineSink(&aryStore[numNamesize * numIndex + numCtr2], 1);
}

}  // namespace

bool writerowstart(Bytesink routineSink, int numIndex) {
  if (aryEmpid[numIndex] < 1) {
    sinktext(routineSink, "No data for employee");
    return false;
  }
  sinkwhole(routineSink, aryEmpid[numIndex]);
  sinktext(routineSink, "\t");
  writename(routineSink, aryEmplname, numIndex);
  sinktext(routineSink, "\t");
  writename(routineSink, aryEmpfname, numIndex);
  return true;
}
