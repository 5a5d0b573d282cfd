// The pay computation. Every step stores its result as a double, in the order
// written. C++ never reorders these operations by itself; the build's
// -ffp-contract=off forbids the one liberty it would take, fusing a multiply
// and an add, so the figures are the same on every machine.

#include "pay.h"
#include "records.h"

double dblFicart = dblFicastart;
double dblFedrt = dblFedstart;
double dblStatert = dblStatestart;
double dblCityrt = dblCitystart;

namespace {

constexpr double dblOtfactor = 1.5;   // multiple of the rate paid for an overtime hour

// The nine computed fields of record numIndex.
void payrecord(int numIndex) {
  double dblWk1othrs = aryEmpwk1hrs[numIndex] > dblWeeklimit ? aryEmpwk1hrs[numIndex] - dblWeeklimit : 0;
  double dblWk2othrs = aryEmpwk2hrs[numIndex] > dblWeeklimit ? aryEmpwk2hrs[numIndex] - dblWeeklimit : 0;
  double dblWk1reghrs = aryEmpwk1hrs[numIndex] - dblWk1othrs;
  double dblWk2reghrs = aryEmpwk2hrs[numIndex] - dblWk2othrs;
  aryEmpothrs[numIndex] = dblWk1othrs + dblWk2othrs;
  aryEmpreghrs[numIndex] = dblWk1reghrs + dblWk2reghrs;
  aryEmpgross[numIndex] = (aryEmpreghrs[numIndex] * aryEmprate[numIndex]) +
                          ((aryEmprate[numIndex] * dblOtfactor) * aryEmpothrs[numIndex]);
  aryEmpficatx[numIndex] = aryEmpgross[numIndex] * dblFicart;
  aryEmpfedtx[numIndex] = aryEmpgross[numIndex] * dblFedrt;
  aryEmpstatetx[numIndex] = aryEmpgross[numIndex] * dblStatert;
  aryEmpcitytx[numIndex] = aryEmpgross[numIndex] * dblCityrt;
  aryEmptotaltx[numIndex] =
      ((aryEmpficatx[numIndex] + aryEmpfedtx[numIndex]) + aryEmpstatetx[numIndex]) + aryEmpcitytx[numIndex];
  aryEmpnet[numIndex] = aryEmpgross[numIndex] - aryEmptotaltx[numIndex];
}

}  // namespace

void computepay() {
  for (numCtr = 0; numCtr <= numArryval; numCtr++) payrecord(numCtr);
}
