// The tax-rate change behind the manager passcode. The passcode is a setting
// of the firm's, taken from the environment when the program starts; it is
// never written anywhere, and on a terminal it is typed without echo. The
// dialogue's texts, spelling included ("manger", "tax  rate"), are the
// program's own: scripts that drive the program match them byte for byte.

#include <cstdlib>

#include "pay.h"
#include "dialogue.h"

int16_t numPasscode = 0;
int16_t numWrongwait = 2000;

namespace {

// Shows one rate and reads its replacement straight into it; an unreadable
// answer asks the whole line again.
void askrate(const char* stzLabel, const char* stzPrompt, const char* stzConfirm, const char* stzQuestion,
             double& dblRate) {
  asking(stzQuestion);
  do {
    writetext(stzLabel);
    writereal(dblRate);
    writetext(".  ");
    writetext(stzPrompt);
  } while (!readreal(dblRate, stzRealnotice));
  writetext(stzConfirm);
  writereal(dblRate);
}

// After a wrong passcode: the menu comes back only after numWrongwait
// milliseconds, whatever signals arrive meanwhile, so that guessing the
// passcode takes a while. Echo stays off meanwhile; answers typed before
// the wait are kept, and on a terminal what is typed during it (a passcode
// typed again, say) is discarded, never shown or taken as a selection.
void wrongpasscodewait() {
  flushoutput();
  holdtyped();
  pausefor(numWrongwait);
  droptypedsince();
}

}  // namespace

void loadpasscode() {
  char* stzSetting = std::getenv("QUENMAR_PASSCODE");
  int16_t numValue = 0;
  numPasscode = (stzSetting != nullptr && parsewhole(stzSetting, numValue) && numValue >= 1) ? numValue : 0;
  // No copy of it stays behind: the variable leaves the environment, and
  // the bytes of every entry by that name are overwritten where they were
  // kept.
  static char stzBlank[] = "QUENMAR_PASSCODE=";
  forgetsetting(stzBlank);
}

void editrate() {
  // A strict run stops at the selection itself: nothing of the change is shown.
  if (numPasscode < 1) refuseanswer("no valid manager passcode is set");
  writetext("\nChanging the tax rates requires manager approval.");
  if (numPasscode < 1) {
    writetext("\nNo valid manager passcode is set.");
    return;
  }
  // When echo cannot be turned off, the passcode is not asked for, and no
  // passcode tried costs no wait.
  if (!startsecret()) return;
  writetext("\nPlease enter manger passcode: ");
  asking("manager passcode");
  int16_t numCodeentered = 0;
  bool bRight = readsecret(numCodeentered) && numCodeentered == numPasscode;
  // Echo stays off through the wait, so nothing typed meanwhile is shown.
  if (!bRight) wrongpasscodewait();
  endsecret();
  if (!bRight) {
    refuseanswer("wrong passcode");
    return;
  }
  askrate("Current FICA rate: ", "Please enter new FICA rate: ",
          "FICA rate successfully changed.  New FICA rate: ", "new FICA rate", dblFicart);
  askrate("\nCurrent Federal tax rate: ", "Please enter new federal tax rate: ",
          "Federal tax rate successfully changed.  New Federal tax rate: ", "new federal tax rate", dblFedrt);
  askrate("\nCurrent State tax  rate: ", "Please enter new State tax rate: ",
          "State tax rate successfully changed.  New State tax rate: ", "new state tax rate", dblStatert);
  askrate("\nCurrent City tax rate: ", "Please enter new City tax rate: ",
          "City tax rate successfully changed.  New City tax rate: ", "new city tax rate", dblCityrt);
}
