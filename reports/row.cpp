// The record row that the two listings and the pay file share.

#include "records/records.h"
#include "reports/reports.h"

namespace {

// All seven characters of record numIndex's field in aryStore, one at a time.
void writename(Bytesink routineSink, const char* aryStore, int numIndex) {
  for (numCtr2 = 0; numCtr2 < numNamesize; numCtr2++) routineSink(&aryStore[numNamesize * numIndex + numCtr2], 1);
}

}  // namespace

void writerecordrow(Bytesink routineSink, int numIndex, const Rowcolumn* aryColumns, int numColumns) {
  if (aryEmpid[numIndex] < 1) {
    sinktext(routineSink, "No data for employee");
    return;
  }
  sinkwhole(routineSink, aryEmpid[numIndex]);
  sinktext(routineSink, "\t");
  writename(routineSink, aryEmplname, numIndex);
  sinktext(routineSink, "\t");
  writename(routineSink, aryEmpfname, numIndex);
  for (int numColumn = 0; numColumn < numColumns; ++numColumn) {
    sinktext(routineSink, aryColumns[numColumn].stzBefore);
    sinkreal(routineSink, aryColumns[numColumn].aryField[numIndex]);
  }
}
