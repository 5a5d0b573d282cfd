// Program flow: the splash frame, the welcome text with the run-or-exit
// question, the main menu and its dispatch, the exit confirmation and the
// farewell text. The texts, spelling included ("Stike"), are the program's
// own: scripts that drive the program match them byte for byte.

#include "shell.h"

#include "dialogue.h"
#include "pay.h"
#include "records.h"
#include "reports.h"

int16_t numPrglp = 0;

namespace {

// The three line breaks that open the splash frame, the welcome text and the
// farewell text.
void threebreaks() {
  for (numCtr = 1; numCtr <= 3; numCtr++) writetext("\n");
}

// Selection 1: bulk entry only after the operator confirms the warning.
void bulkwarning() {
  writetext("\nWarning this action will erase any previous sales person data.");
  writetext("\nPlease select option 5 from main menu to perform single record entry.");
  writetext("\nStike 1 to continue or 5 to return to main menu: ");
  asking("bulk-entry warning");
  int16_t numContinue = 0;
  if (!readwhole(numContinue, nullptr)) return;
  if (numContinue == 1) enterdata();
  else if (numContinue != 5) refuseanswer(numContinue, "is neither 1 nor 5");
}

int16_t numMainmenu = 0;  // the last menu selection read

// Every selection not on the menu, read but taking no routine.
void invalidselection() {
  refuseanswer(numMainmenu, "is not on the menu");
  writetext("\nSorry selection entered invalid.");
}

// The routine of each selection from 1 to 10.
void (*const aryMenuroutines[10])() = {
    bulkwarning,       // 1
    computepay,        // 2
    displaydata,       // 3
    initarry,          // 4
    editdata,          // 5
    editrate,          // 6
    savedata,          // 7
    invalidselection,  // 8
    invalidselection,  // 9
    exitprg,           // 10
};

}  // namespace

void splashpage() {
  threebreaks();
  writetext("\n**************************************************************");
  writetext("\n**************************************************************");
  writetext("\n*****                                                    *****");
  writetext("\n*****                     Quenmar  1.1                   *****");
  writetext("\n*****      By Talvorix                                   *****");
  writetext("\n*****                                                    *****");
  writetext("\n*****      Bi-weekly payroll for sales persons           *****");
  writetext("\n*****                                                    *****");
  writetext("\n**************************************************************");
  writetext("\n**************************************************************");
}

void headermessage() {
  threebreaks();
  writetext("\nWelcome to Quenmar 1.1 by");
  writetext("\nTalvorix");
  writetext("\nThis program calculates bi-weekly payroll.");
  writetext("\nEnter 1 to run program or 5 to exit: ");
  asking("run-or-exit question");
  if (readwhole(numPrglp, nullptr) && numPrglp != 1 && numPrglp != 5) refuseanswer(numPrglp, "is neither 1 nor 5");
}

void mainmenu() {
  if (numPrglp == 1) initarry();
  while (numPrglp == 1) {
    writetext("\n\n");
    writetext("\n\t\tMain Menu");
    writetext("\n\t\t---------");
    writetext("\n\t 1.) Enter Employee Data");
    writetext("\n\t 2.) Compute Payroll");
    writetext("\n\t 3.) Display Employee Data");
    writetext("\n\t 4.) Change Number of Employees");
    writetext("\n\t 5.) Edit Employee Data");
    writetext("\n\t 6.) Change Tax Rate");
    writetext("\n\t 7.) Save data");
    writetext("\n\t10.) Exit");
    writetext("\nPlease enter selection: ");
    asking("menu selection");
    numMainmenu = 0;
    if (readwhole(numMainmenu, nullptr) && numMainmenu >= 1 && numMainmenu <= 10)
      aryMenuroutines[numMainmenu - 1]();
    else
      invalidselection();
  }
}

void exitprg() {
  writetext("\nExiting now will erase all unsaved data.");
  writetext("\nEnter 1 to return to main menu or 5 to exit: ");
  asking("exit confirmation");
  int16_t numExitprg = 0;
  bool bRead = readwhole(numExitprg, nullptr);
  if (bRead && numExitprg != 1 && numExitprg != 5) refuseanswer(numExitprg, "is neither 1 nor 5");
  numPrglp = (bRead && numExitprg == 5) ? 5 : 1;
}

void trailermessage() {
  threebreaks();
  writetext("\nThank you for using Quenmar 1.1 by");
  writetext("\nTalvorix");
}
