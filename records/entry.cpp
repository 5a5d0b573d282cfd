// Bulk entry and single-record edit: the six questions of a record.

#include "records/records.h"
#include "reports/reports.h"
#include "shell/shell.h"

namespace {

// Asks a name for record numCtr and stores it in its field of aryStore: the
// typed word cut, or filled with spaces, to seven characters.
void askname(const char* stzPrompt, char* aryStore) {
  char stzName[numNamesize];
  for (numCtr2 = 0; numCtr2 < numNamesize; numCtr2++) stzName[numCtr2] = ' ';
  writetext(stzPrompt);
  writewhole(int16_t(numCtr + 1));
  writetext(" (7 character Max): ");
  readword(stzName, numNamesize);
  for (numCtr2 = 0; numCtr2 < numNamesize; numCtr2++)
    aryStore[numNamesize * numCtr + numCtr2] = stzName[numCtr2];
}

// Asks a real number for record numCtr until one is read.
void askreal(const char* stzPrompt, double& dblTarget) {
  do {
    writetext(stzPrompt);
    writewhole(int16_t(numCtr + 1));
    writetext(": ");
  } while (!readreal(dblTarget, stzRealnotice));
}

// The six questions of record numCtr. Bulk entry and the edit differ only in
// the ID suffix and the rate prompt.
void recordsteps(const char* stzIdsuffix, const char* stzRateprompt) {
  writetext("\n\n");
  do {
    writetext("Please enter ID number for employee #");
    writewhole(int16_t(numCtr + 1));
    writetext(stzIdsuffix);
  } while (!readwhole(aryEmpid[numCtr], stzWholenotice));
  askname("Please enter last name for employee #", aryEmplname);
  askname("Please enter first name for employee #", aryEmpfname);
  askreal(stzRateprompt, aryEmprate[numCtr]);
  askreal("Please enter week 1 hours for employee #", aryEmpwk1hrs[numCtr]);
  askreal("Please enter week 2 hours for employee #", aryEmpwk2hrs[numCtr]);
}

}  // namespace

void enterdata() {
  for (numCtr = 0; numCtr <= numArryval; numCtr++)
    recordsteps(": ", "Please enter payrate for employee #");
}

void editdata() {
  displaydata2();
  int16_t numEditchoice = 0;
  for (;;) {
    writetext("\nEnter number of employee record to edit: ");
    if (!readwhole(numEditchoice, stzWholenotice)) continue;
    if (numEditchoice >= 1 && numEditchoice <= numTablesize) break;
    writetext("\nPlease enter a record number from 1 to 100.");
  }
  numCtr = int16_t(numEditchoice - 1);
  recordsteps(" (4 number Min): ", "Please enter pay rate for employee #");
}
