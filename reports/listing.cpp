// The two screen listings. Columns are separated by tabs only and laid out
// for tab stops every 8 columns; no value is cut or padded.

#include "reports.h"

#include "dialogue.h"
#include "records.h"

// The headers pad "Last" and "First" to the name width.
static_assert(numNamesize == 7, "the listings' headers pad \"Last\" and \"First\" to the name width");

namespace {

// The columns of a listing row after the names: each number field with the
// text before it.
struct Listcolumn {
  const char* stzBefore;
  const double* aryField;
};
const Listcolumn aryListcolumns[] = {
    {"\t   ", aryEmprate}, {"\t ", aryEmpreghrs}, {"\t ", aryEmpothrs},
    {"\t ", aryEmpgross},  {"\t", aryEmptotaltx}, {"\t", aryEmpnet},
};

// A listing: its header and dash rows, then every record in use, numbered
// or not.
void writelisting(const char* stzHeader, const char* stzDashes, bool bNumbered) {
  writetext("\n\n");
  writetext(stzHeader);
  writetext(stzDashes);
  for (numCtr = 0; numCtr <= numArryval; numCtr++) {
    writetext("\n");
    if (bNumbered) {
      if (numCtr < 9) writetext(" ");
      writewhole(int16_t(numCtr + 1));
      writetext(".) ");
    }
    if (!showrowstart(numCtr)) continue;
    for (const Listcolumn& structColumn : aryListcolumns) {
      writetext(structColumn.stzBefore);
      writereal(structColumn.aryField[numCtr]);
    }
  }
}

}  // namespace

void displaydata() {
  writelisting("\nID  \tLast   \tFirst  \t  Rate\tReg\tOT \tGross\tTtl Tax\tNet",
               "\n----\t-------\t-------\t  ----\t---\t---\t-----\t-------\t---", false);
}

void displaydata2() {
  writelisting("\n     ID  \tLast   \tFirst  \t  Rate\tReg\tOT \tGross\tTax\tNet",
               "\n     ----\t-------\t-------\t  ----\t---\t---\t-----\t---\t---", true);
}
