// The count question: how many sales persons, and so which records are in
// use.

#include "records.h"

#include "dialogue.h"

// The refusal names the table's size in its text.
static_assert(numTablesize == 100, "the refusal of a count above the table names its size");

void initarry() {
  for (;;) {
    writetext("\nPlease enter number of sales persons: ");
    asking("number of sales persons");
    int16_t numAnswer = numEmp;
    if (!readwhole(numAnswer, stzWholenotice)) continue;
    if (numAnswer <= numTablesize) {
      numEmp = numAnswer;
      break;
    }
    refuseanswer(numAnswer, "is more than 100");
    writetext("\nPlease enter at most 100 sales persons.");
  }
  // The lowest count, -32768, has no count below it: it leaves no record in
  // use like every count of 0 or below, instead of wrapping to 32767.
  numArryval = numEmp == INT16_MIN ? INT16_MIN : int16_t(numEmp - 1);
}
