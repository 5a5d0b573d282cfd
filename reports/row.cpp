// The start of the record row that the two listings and the pay file share.

#include "reports.h"

#include "records.h"

namespace {

// All seven bytes of record numIndex's field in aryStore, at once: a
// character is never split between two calls of the sink.
void writefield(Bytesink routineNames, const char* aryStore, int numIndex) {
  routineNames(&aryStore[numNamesize * numIndex], numNamesize);
}

// The row start through routineSink, its names through routineNames.
bool writerow(Bytesink routineSink, Bytesink routineNames, int numIndex) {
  if (aryEmpid[numIndex] < 1) {
    sinktext(routineSink, "No data for employee");
    return false;
  }
  sinkwhole(routineSink, aryEmpid[numIndex]);
  sinktext(routineSink, "\t");
  writefield(routineNames, aryEmplname, numIndex);
  sinktext(routineSink, "\t");
  writefield(routineNames, aryEmpfname, numIndex);
  return true;
}

}  // namespace

bool writerowstart(Bytesink routineSink, int numIndex) { return writerow(routineSink, routineSink, numIndex); }

bool showrowstart(int numIndex) { return writerow(writebytes, writename, numIndex); }
