// The two screen listings. Columns are separated by tabs only and laid out
// for tab stops every 8 columns; no value is cut or padded.

#include "records/records.h"
#include "reports/reports.h"
#include "shell/shell.h"

namespace {

// Writes all seven characters of record numCtr's field in aryStore.
void writename(const char* aryStore) {
  for (numCtr2 = 0; numCtr2 < numNamesize; numCtr2++) writechar(aryStore[numNamesize * numCtr + numCtr2]);
}

// The row of record numCtr after its line break (and record number).
void writerow() {
  int i = numCtr;
  if (aryEmpid[i] < 1) {
    writetext("No data for employee");
    return;
  }
  writewhole(aryEmpid[i]);
  writetext("\t");
  writename(aryEmplname);
  writetext("\t");
  writename(aryEmpfname);
  writetext("\t   ");
  writereal(aryEmprate[i]);
  writetext("\t ");
  writereal(aryEmpreghrs[i]);
  writetext("\t ");
  writereal(aryEmpothrs[i]);
  writetext("\t ");
  writereal(aryEmpgross[i]);
  writetext("\t");
  writereal(aryEmptotaltx[i]);
  writetext("\t");
  writereal(aryEmpnet[i]);
}

}  // namespace

void displaydata() {
  writetext("\n\n");
  writetext("\nID  \tLast   \tFirst  \t  Rate\tReg\tOT \tGross\tTtl Tax\tNet");
  writetext("\n----\t-------\t-------\t  ----\t---\t---\t-----\t-------\t---");
  for (numCtr = 0; numCtr <= numArryval; numCtr++) {
    writetext("\n");
    writerow();
  }
}

void displaydata2() {
  writetext("\n\n");
  writetext("\n     ID  \tLast   \tFirst  \t  Rate\tReg\tOT \tGross\tTax\tNet");
  writetext("\n     ----\t-------\t-------\t  ----\t---\t---\t-----\t---\t---");
  for (numCtr = 0; numCtr <= numArryval; numCtr++) {
    writetext("\n");
    if (numCtr < 9) writetext(" ");
    writewhole(int16_t(numCtr + 1));
    writetext(".) ");
    writerow();
  }
}
