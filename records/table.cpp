// The employee table and the count question.

#include "records/records.h"

#include "shell/dialogue.h"

int16_t numEmp = numEmpstart;
int16_t numArryval = numEmpstart - 1;  // the start-up rule: set before main runs
int16_t numCtr = 0;
int16_t numCtr2 = 0;

int16_t aryEmpid[numTablesize];
char aryEmplname[numNamestore];
char aryEmpfname[numNamestore];
double aryEmprate[numTablesize];
double aryEmpwk1hrs[numTablesize];
double aryEmpwk2hrs[numTablesize];
double aryEmpreghrs[numTablesize];
double aryEmpothrs[numTablesize];
double aryEmpgross[numTablesize];
double aryEmpficatx[numTablesize];
double aryEmpfedtx[numTablesize];
double aryEmpstatetx[numTablesize];
double aryEmpcitytx[numTablesize];
double aryEmptotaltx[numTablesize];
double aryEmpnet[numTablesize];

double* const aryNumberfields[numNumberfields] = {aryEmprate,    aryEmpwk1hrs, aryEmpwk2hrs, aryEmpreghrs,
                                                  aryEmpothrs,   aryEmpgross,  aryEmpficatx, aryEmpfedtx,
                                                  aryEmpstatetx, aryEmpcitytx, aryEmptotaltx, aryEmpnet};

void initarry() {
  for (;;) {
    writetext("\nPlease enter number of sales persons: ");
    int16_t numAnswer = numEmp;
    if (!readwhole(numAnswer, stzWholenotice)) continue;
    if (numAnswer <= numTablesize) {
      numEmp = numAnswer;
      break;
    }
    writetext("\nPlease enter at most 100 sales persons.");
  }
  // The lowest count, -32768, has no count below it: it leaves no record in
  // use like every count of 0 or below, instead of wrapping to 32767.
  numArryval = numEmp == INT16_MIN ? INT16_MIN : int16_t(numEmp - 1);
}
