// Puts the program-wide state back as it is when the program starts, so that
// each in-process test begins from a fresh run.
#pragma once

#include <cstring>

#include "pay.h"
#include "records.h"
#include "reports.h"
#include "dialogue.h"
#include "shell.h"

inline void resetstate() {
  numPrglp = 0;
  numEmp = numEmpstart;
  numArryval = int16_t(numEmpstart - 1);
  numCtr = numCtr2 = 0;
  std::memset(aryEmpid, 0, sizeof aryEmpid);
  std::memset(aryEmplname, 0, sizeof aryEmplname);
  std::memset(aryEmpfname, 0, sizeof aryEmpfname);
  for (double* field : aryNumberfields) std::memset(field, 0, sizeof(double) * numTablesize);
  dblFicart = dblFicastart;
  dblFedrt = dblFedstart;
  dblStatert = dblStatestart;
  dblCityrt = dblCitystart;
  numPasscode = 0;
  numWrongwait = 0;  // the wait after a wrong passcode is tested on the program
  routineEditlisting = displaydata2;  // as main gives it
}

// Stores an entered record at index i as bulk entry would.
inline void putrecord(int i, int16_t id, const char* last, const char* first, double rate, double wk1,
                      double wk2) {
  aryEmpid[i] = id;
  for (int n = 0; n < numNamesize; ++n) {
    aryEmplname[numNamesize * i + n] = n < int(std::strlen(last)) ? last[n] : ' ';
    aryEmpfname[numNamesize * i + n] = n < int(std::strlen(first)) ? first[n] : ' ';
  }
  aryEmprate[i] = rate;
  aryEmpwk1hrs[i] = wk1;
  aryEmpwk2hrs[i] = wk2;
}
