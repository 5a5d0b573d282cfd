#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "pay.h"
#include "records.h"
#include "dialogue.h"
#include "tests/examples.h"
#include "tests/tablestate.h"
#include "tests/texts.h"

namespace {

class Pay : public testing::Test {
 protected:
  void SetUp() override { resetstate(); }
  void TearDown() override { unsetenv("QUENMAR_PASSCODE"); }
  // One record in use, from a fresh start, with the given rate and hours.
  static void onerecord(double rate, double wk1, double wk2) {
    resetstate();
    numArryval = 0;
    aryEmprate[0] = rate;
    aryEmpwk1hrs[0] = wk1;
    aryEmpwk2hrs[0] = wk2;
  }
};

// ---- The computation ----------------------------------------------------------------

// The cases are the table of worked examples' (tests/examples.h), every
// step's stored double.
TEST_F(Pay, EveryStepStoredInOrder) {
  for (const Paycase& c : kPaycases) {
    onerecord(c.rate, c.wk1, c.wk2);
    dblFicart = c.rates[0];
    dblFedrt = c.rates[1];
    dblStatert = c.rates[2];
    dblCityrt = c.rates[3];
    computepay();
    std::string label = std::to_string(c.rate) + " " + std::to_string(c.wk1) + " " + std::to_string(c.wk2);
    EXPECT_EQ(aryEmpothrs[0], c.ot) << label;
    EXPECT_EQ(aryEmpreghrs[0], c.reg) << label;
    EXPECT_EQ(aryEmpgross[0], c.gross) << label;
    EXPECT_EQ(aryEmpficatx[0], c.fica) << label;
    EXPECT_EQ(aryEmpfedtx[0], c.fed) << label;
    EXPECT_EQ(aryEmpstatetx[0], c.state) << label;
    EXPECT_EQ(aryEmpcitytx[0], c.city) << label;
    EXPECT_EQ(aryEmptotaltx[0], c.total) << label;
    EXPECT_EQ(aryEmpnet[0], c.net) << label;
  }
}

// Rates and hours as operators type them, where computing the overtime pay
// as rate x (1.5 x hours), the gross as rate x (regular + 1.5 x overtime),
// the total tax in another order or grouping, or the net as the gross less each tax in
// turn changes a printed digit. Expected: the nine computed fields as the
// listing and the pay file print them, regular hours to net pay.
TEST_F(Pay, PrintedFiguresPinTheOrderOfOperations) {
  const auto& cases = kPrintedcases;  // tests/examples.h
  for (const auto& c : cases) {
    onerecord(c.rate, c.wk1, c.wk2);
    computepay();
    std::string printed;
    for (const double* field : {aryEmpreghrs, aryEmpothrs, aryEmpgross, aryEmpficatx, aryEmpfedtx, aryEmpstatetx,
                                aryEmpcitytx, aryEmptotaltx, aryEmpnet}) {
      char text[numFormatsize];
      if (!printed.empty()) printed += '\t';
      printed.append(text, size_t(formatreal(field[0], text)));
    }
    EXPECT_EQ(printed, c.printed) << c.rate << " " << c.wk1 << " " << c.wk2;
  }
  // The cases decide: the same operations in each other order (one step
  // at a time: the overtime pay's product, the gross as the rate times the
  // hours, the total tax's sum in any grouping, the net as the gross less
  // each tax in turn) change a printed digit of at least one case, while
  // the program's own order prints every case as expected.
  struct Order {
    std::string name;
    int otpay = 0;      // 0 (rate x 1.5) x overtime; 1 rate x (1.5 x overtime); 2 (rate x overtime) x 1.5;
                        // 3 the gross as rate x (regular + 1.5 x overtime)
    int total[4] = {0, 1, 2, 3};  // the taxes summed left to right in this order (FICA 0 ... city 3)
    bool pairs = false;           // summed as (first + second) + (third + fourth) instead
    int net[4] = {-1, 0, 0, 0};   // -1: gross - total; else the gross less each tax in this order
  };
  auto printedby = [](const Order& order, double rate, double wk1, double wk2) {
    double ot1 = wk1 > dblWeeklimit ? wk1 - dblWeeklimit : 0, ot2 = wk2 > dblWeeklimit ? wk2 - dblWeeklimit : 0;
    double ot = ot1 + ot2, reg = (wk1 - ot1) + (wk2 - ot2);
    double gross = order.otpay == 0   ? reg * rate + (rate * 1.5) * ot
                   : order.otpay == 1 ? reg * rate + rate * (1.5 * ot)
                   : order.otpay == 2 ? reg * rate + (rate * ot) * 1.5
                                      : rate * (reg + 1.5 * ot);
    const double tax[4] = {gross * dblFicastart, gross * dblFedstart, gross * dblStatestart, gross * dblCitystart};
    const int* t = order.total;
    double total = order.pairs ? (tax[t[0]] + tax[t[1]]) + (tax[t[2]] + tax[t[3]])
                               : ((tax[t[0]] + tax[t[1]]) + tax[t[2]]) + tax[t[3]];
    double net = gross - total;
    if (order.net[0] >= 0) {
      net = gross;
      for (int one : order.net) net -= tax[one];
    }
    std::string printed;
    for (double figure : {reg, ot, gross, tax[0], tax[1], tax[2], tax[3], total, net}) {
      char text[numFormatsize];
      if (!printed.empty()) printed += '\t';
      printed.append(text, size_t(formatreal(figure, text)));
    }
    return printed;
  };
  std::vector<Order> orders;
  for (int otpay = 1; otpay <= 3; ++otpay) {
    Order o;
    o.name = "overtime pay " + std::to_string(otpay);
    o.otpay = otpay;
    orders.push_back(o);
  }
  int p[4] = {0, 1, 2, 3};
  do {
    std::string order = std::to_string(p[0]) + std::to_string(p[1]) + std::to_string(p[2]) + std::to_string(p[3]);
    Order net;
    net.name = "net less each tax in the order " + order;
    std::copy(p, p + 4, net.net);
    orders.push_back(net);
    // Each sum once: a sum's two terms in either order give the same double.
    if (p[0] > p[1]) continue;
    Order total;
    total.name = "total tax summed in the order " + order;
    std::copy(p, p + 4, total.total);
    if (order != "0123") orders.push_back(total);
    if (p[0] == 0 && p[2] < p[3]) {
      total.name = "total tax summed in the pairs " + order;
      total.pairs = true;
      orders.push_back(total);
    }
  } while (std::next_permutation(p, p + 4));
  for (const auto& c : cases) EXPECT_EQ(printedby(Order{}, c.rate, c.wk1, c.wk2), c.printed) << c.rate;
  // The program's order, as the operations it tells apart are named.
  const std::string ours =
      "the overtime pay as (rate x 1.5) x overtime, the total tax summed FICA, federal, state, city from the left, "
      "the net as the gross less the total";
  std::string undecided;
  for (const Order& order : orders) {
    bool decided = false;
    for (const auto& c : cases) decided = decided || printedby(order, c.rate, c.wk1, c.wk2) != c.printed;
    EXPECT_TRUE(decided) << "no case tells the program's order from " << order.name;
    if (!decided) undecided += "\n  " + order.name;
  }
  EXPECT_EQ(undecided, "") << "the cases no longer tell the program's order (" << ours
                           << ") from each of these, which print every case alike:" << undecided
                           << "\nAdd to kPrintedcases (tests/examples.h) a record (rate, week 1, week 2, and the figures as the program "
                              "prints them) whose figures printedby(order, rate, week 1, week 2) prints otherwise for "
                              "each order named: a rate with many significant digits and hours above the week's "
                           << dblWeeklimit << " usually does.";
}

// The program's start values, which resetstate() gives every test.
TEST_F(Pay, ComputesEveryRecordInUseAndNothingElse) {
  numArryval = 1;
  aryEmpid[0] = -3;  // empty records are computed too
  aryEmprate[0] = 10;
  aryEmpwk1hrs[0] = aryEmpwk2hrs[0] = 40;
  aryEmprate[1] = 1;
  aryEmpwk1hrs[1] = 1;
  aryEmprate[2] = 10;
  aryEmpwk1hrs[2] = 40;
  computepay();
  EXPECT_EQ(aryEmpgross[0], 800);
  EXPECT_EQ(aryEmpgross[1], 1);
  EXPECT_EQ(aryEmpgross[2], 0) << "record 3 is not in use";

  numArryval = -1;
  aryEmprate[0] = 20;
  computepay();
  EXPECT_EQ(aryEmpgross[0], 800) << "no records in use: nothing computed";
}

// ---- The passcode setting -------------------------------------------------------------

// The setting read from the environment, and what it makes of the rate
// change: a passcode from 1 to 32767 opens it when typed; any other setting,
// or none, asks for no passcode and leaves the answer typed for the menu.
// Every passcode of the range is tried, not only its ends.
TEST_F(Pay, ThePasscodeSettingDecidesTheRateChange) {
  struct {
    const char* value;  // nullptr: no variable
    int16_t passcode;
  } cases[] = {
      {"1234", 1234}, {" 4321\n", 4321}, {"32767", 32767}, {"1", 1},     {"0x4D2", 1234},
      {nullptr, 0},   {"", 0},           {"12ab", 0},      {"0", 0},     {"-1234", 0},
      {"40000", 0},   {"66770", 0},      {"12 34", 0},     {"-1", 0},    {"-32768", 0},
      {"32768", 0},
  };
  for (const auto& c : cases) {
    const char* label = c.value ? c.value : "(none)";
    resetstate();
    if (c.value) setenv("QUENMAR_PASSCODE", c.value, 1);
    else unsetenv("QUENMAR_PASSCODE");
    loadpasscode();
    EXPECT_EQ(numPasscode, c.passcode) << label;
    if (c.passcode >= 1) {
      const std::string typed = std::to_string(c.passcode) + " 0.1 0.2 0.3 0.4\n";
      consolememory(typed);
      editrate();
      EXPECT_EQ(consoleoutput(), kApproval + kPasscodeprompt +
                                     ratedialogue({"0.08", "0.05", "0.03", "0.02"}, {"0.1", "0.2", "0.3", "0.4"}))
          << label;
      EXPECT_EQ(dblCityrt, 0.4) << label;
    } else {
      consolememory("1234\n");
      editrate();
      EXPECT_EQ(consoleoutput(), kApproval + kNopasscode) << label;
      EXPECT_EQ(pendinginput(), "1234\n") << label;
    }
  }
  for (int passcode = 1; passcode <= 32767; ++passcode) {
    resetstate();
    const std::string value = std::to_string(passcode);
    setenv("QUENMAR_PASSCODE", value.c_str(), 1);
    loadpasscode();
    EXPECT_EQ(numPasscode, passcode);
    const std::string typed = value + " 0.1 0.2 0.3 0.4\n";
    consolememory(typed);
    editrate();
    EXPECT_EQ(dblCityrt, 0.4) << passcode;
    if (HasFailure()) break;  // the first passcode that went wrong tells
  }
}

// ---- The rate dialogue -------------------------------------------------------------------

TEST_F(Pay, RightPasscodeReplacesTheFourRates) {
  numPasscode = 1234;
  consolememory("1234\n0.0765\n0.06\n0.03\n0.02\n");
  editrate();
  EXPECT_EQ(consoleoutput(), kApproval + kPasscodeprompt +
                                 ratedialogue({"0.08", "0.05", "0.03", "0.02"}, {"0.0765", "0.06", "0.03", "0.02"}));
  EXPECT_EQ(dblFicart, 0.0765);
  EXPECT_EQ(dblFedrt, 0.06);
  EXPECT_EQ(dblStatert, 0.03);
  EXPECT_EQ(dblCityrt, 0.02);
}

TEST_F(Pay, WrongOrUnreadablePasscodeChangesNothing) {
  numPasscode = 1234;
  for (const char* typed : {"1235\n0.5\n", "abc 1234\n0.5\n", "66770\n0.5\n", "-1234\n"}) {
    consolememory(typed);
    editrate();
    EXPECT_EQ(consoleoutput(), kApproval + kPasscodeprompt) << typed;
    EXPECT_EQ(dblFicart, 0.08) << typed;
  }
  consolememory("abc 1234\n0.5\n");
  editrate();
  EXPECT_EQ(pendinginput(), "0.5\n") << "an unreadable passcode drops its line";
}

TEST_F(Pay, AnUnreadableRateAsksItsWholeLineAgain) {
  numPasscode = 1234;
  consolememory("1234 x\n8 1e999\n-0.01\nabc\n0 0\n");
  editrate();
  // The line asked again: the notice, then the whole line on a line of its own.
  const std::string again = "\nPlease enter a number.";
  EXPECT_EQ(consoleoutput(), kApproval + kPasscodeprompt + rateask(0, "0.08") + again + "\n" + rateask(0, "0.08") +
                                 rateconfirm(0, "8") + rateask(1, "0.05") + again + rateask(1, "0.05") +
                                 rateconfirm(1, "-0.01") + rateask(2, "0.03") + again + rateask(2, "0.03") +
                                 rateconfirm(2, "0") + rateask(3, "0.02") + rateconfirm(3, "0"));
  EXPECT_EQ(dblFicart, 8);
  EXPECT_EQ(dblFedrt, -0.01);
  EXPECT_EQ(dblStatert, 0);
  EXPECT_EQ(dblCityrt, 0);
}

}  // namespace
