// Bulk entry and single-record edit: the six questions of a record. The
// prompt texts, their spelling included, are the program's own: scripts that
// drive the program match them byte for byte.

#include "records.h"

#include "dialogue.h"

// The name questions name the width in their text.
static_assert(numNamesize == 7, "the name questions' text \"(7 character Max)\" names the name width");

namespace {

// Asks a name for record numIndex and stores it in its field of aryStore:
// the typed word cut, or filled with spaces, to seven characters.
void askname(const char* stzPrompt, const char* stzQuestion, char* aryStore, int numIndex) {
  char stzName[numNamesize];
  for (numCtr2 = 0; numCtr2 < numNamesize; numCtr2++) stzName[numCtr2] = ' ';
  writetext(stzPrompt);
  writewhole(int16_t(numIndex + 1));
  writetext(" (7 character Max): ");
  asking(stzQuestion, numIndex + 1);
  readword(stzName, numNamesize);
  for (numCtr2 = 0; numCtr2 < numNamesize; numCtr2++) aryStore[numNamesize * numIndex + numCtr2] = stzName[numCtr2];
}

// Asks a real number for record numIndex until one is read.
void askreal(const char* stzPrompt, const char* stzQuestion, double& dblTarget, int numIndex) {
  asking(stzQuestion, numIndex + 1);
  do {
    writetext(stzPrompt);
    writewhole(int16_t(numIndex + 1));
    writetext(": ");
  } while (!readreal(dblTarget, stzRealnotice));
}

// The six questions of record numIndex. Bulk entry and the edit differ only
// in the ID suffix and the rate prompt.
void recordsteps(int numIndex, const char* stzIdsuffix, const char* stzRateprompt) {
  writetext("\n\n");
  asking("ID number", numIndex + 1);
  do {
    writetext("Please enter ID number for employee #");
    writewhole(int16_t(numIndex + 1));
    writetext(stzIdsuffix);
  } while (!readwhole(aryEmpid[numIndex], stzWholenotice));
  askname("Please enter last name for employee #", "last name", aryEmplname, numIndex);
  askname("Please enter first name for employee #", "first name", aryEmpfname, numIndex);
  askreal(stzRateprompt, "pay rate", aryEmprate[numIndex], numIndex);
  askreal("Please enter week 1 hours for employee #", "week 1 hours", aryEmpwk1hrs[numIndex], numIndex);
  askreal("Please enter week 2 hours for employee #", "week 2 hours", aryEmpwk2hrs[numIndex], numIndex);
}

}  // namespace

void enterdata() {
  for (numCtr = 0; numCtr <= numArryval; numCtr++) recordsteps(numCtr, ": ", "Please enter payrate for employee #");
}

void (*routineEditlisting)() = nullptr;  // given before the first menu

// The refusal names the table's record numbers in its text.
static_assert(numTablesize == 100, "the refusal of a record number names the table's size");

void editdata() {
  routineEditlisting();
  int16_t numEditchoice = 0;
  asking("record number to edit");
  for (;;) {
    writetext("\nEnter number of employee record to edit: ");
    if (!readwhole(numEditchoice, stzWholenotice)) continue;
    if (numEditchoice >= 1 && numEditchoice <= numTablesize) break;
    refuseanswer(numEditchoice, "is not from 1 to 100");
    writetext("\nPlease enter a record number from 1 to 100.");
  }
  recordsteps(numEditchoice - 1, " (4 number Min): ", "Please enter pay rate for employee #");
}
