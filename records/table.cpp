// The employee table, the count and the shared record counters.

#include "records.h"

int16_t numEmp = numEmpstart;
int16_t numArryval = numEmpstart - 1;  // the start-up rule: set before main runs
// Every record loop uses this one counter, so a loop body must not call a routine that runs a
// record loop of its own: the outer loop would lose its place.
int16_t numCtr = 0;
int16_t numCtr2 = 0;

// Static storage starts at zero, so every record begins with ID 0, which counts as empty.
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

// Keep the order and number of entries in step with the header: a missing one would leave a null
// pointer at the end.
double* const aryNumberfields[numNumberfields] = {aryEmprate,    aryEmpwk1hrs, aryEmpwk2hrs, aryEmpreghrs,
                                                  aryEmpothrs,   aryEmpgross,  aryEmpficatx, aryEmpfedtx,
                                                  aryEmpstatetx, aryEmpcitytx, aryEmptotaltx, aryEmpnet};
