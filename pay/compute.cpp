// The pay computation. Every step stores its result as a double, in the order
// written; the build forbids contracting or reordering the operations, so the
// figures are the same on every machine.

#include "pay/pay.h"
#include "records/records.h"

double dblFicart = 0.08;
double dblFedrt = 0.05;
double dblStatert = 0.03;
double dblCityrt = 0.02;

namespace {
constexpr double dblWeeklimit = 40;   // hours of a week above which overtime starts
constexpr double dblOtfactor = 1.5;   // multiple of the rate paid for an overtime hour
}

void computepay() {
  double dblWk1othrs, dblWk2othrs, dblWk1reghrs, dblWk2reghrs;
  for (numCtr = 0; numCtr <= numArryval; numCtr++) {
    int i = numCtr;
    dblWk1othrs = aryEmpwk1hrs[i] > dblWeeklimit ? aryEmpwk1hrs[i] - dblWeeklimit : 0;
    dblWk2othrs = aryEmpwk2hrs[i] > dblWeeklimit ? aryEmpwk2hrs[i] - dblWeeklimit : 0;
    dblWk1reghrs = aryEmpwk1hrs[i] - dblWk1othrs;
    dblWk2reghrs = aryEmpwk2hrs[i] - dblWk2othrs;
    aryEmpothrs[i] = dblWk1othrs + dblWk2othrs;
    aryEmpreghrs[i] = dblWk1reghrs + dblWk2reghrs;
    aryEmpgross[i] = (aryEmpreghrs[i] * aryEmprate[i]) + ((aryEmprate[i] * dblOtfactor) * aryEmpothrs[i]);
    aryEmpficatx[i] = aryEmpgross[i] * dblFicart;
    aryEmpfedtx[i] = aryEmpgross[i] * dblFedrt;
    aryEmpstatetx[i] = aryEmpgross[i] * dblStatert;
    aryEmpcitytx[i] = aryEmpgross[i] * dblCityrt;
    aryEmptotaltx[i] = ((aryEmpficatx[i] + aryEmpfedtx[i]) + aryEmpstatetx[i]) + aryEmpcitytx[i];
    aryEmpnet[i] = aryEmpgross[i] - aryEmptotaltx[i];
  }
}
