#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "pay.h"
#include "records.h"
#include "dialogue.h"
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

struct PayCase {
  double rate, wk1, wk2;
  double rates[4];  // FICA, federal, state, city
  double ot, reg, gross, fica, fed, state, city, total, net;
};

// Expected figures are the stored doubles, written to 17 significant digits
// where they are not short decimals; any reordering or fusing of the
// operations changes the last digits of the second group.
const PayCase paycases[] = {
    {10, 45, 50, {0.08, 0.05, 0.03, 0.02}, 15, 80, 1025, 82, 51.25, 30.75, 20.5, 184.5, 840.5},
    {12.5, 42.5, 38, {0.08, 0.05, 0.03, 0.02}, 2.5, 78, 1021.875, 81.75, 51.09375, 30.65625, 20.4375, 183.9375, 837.9375},
    {10, 45, 40, {0.08, 0.05, 0.03, 0.02}, 5, 80, 875, 70, 43.75, 26.25, 17.5, 157.5, 717.5},
    {10, 40, 40, {0.08, 0.05, 0.03, 0.02}, 0, 80, 800, 64, 40, 24, 16, 144, 656},
    {10, 50, 30, {0.08, 0.05, 0.03, 0.02}, 10, 70, 850, 68, 42.5, 25.5, 17, 153, 697},
    {15, -5, 45, {0.08, 0.05, 0.03, 0.02}, 5, 35, 637.5, 51, 31.875, 19.125, 12.75, 114.75, 522.75},
    {0, 0, 0, {0.08, 0.05, 0.03, 0.02}, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {-10, 45, 40, {0.08, 0.05, 0.03, 0.02}, 5, 80, -875, -70, -43.75, -26.25, -17.5, -157.5, -717.5},
    // Rates changed by the manager.
    {10, 45, 40, {0, 0, 0, 0}, 5, 80, 875, 0, 0, 0, 0, 0, 875},
    {10, 45, 40, {8, 0.05, 0.03, 0.02}, 5, 80, 875, 7000, 43.75, 26.25, 17.5, 7087.5, -6212.5},
    {10, 45, 40, {-0.01, 0.05, 0.03, 0.02}, 5, 80, 875, -8.75, 43.75, 26.25, 17.5, 78.75, 796.25},
    {10, 45, 40, {0.0765, 0.06, 0.03, 0.02}, 5, 80, 875, 66.9375, 52.5, 26.25, 17.5, 163.1875, 711.8125},
    // Rounding in every step.
    {13.37, 41.3, 39.9, {0.08, 0.05, 0.03, 0.02}, 1.2999999999999972, 79.9, 1094.3345, 87.54675999999999,
     54.716725, 32.830034999999995, 21.886689999999998, 196.98021, 897.35429},
    {17.23, 47.77, 43.19, {0.08, 0.05, 0.03, 0.02}, 10.96, 80, 1661.6612, 132.932896, 83.08306,
     49.849835999999996, 33.233224, 299.099016, 1362.562184},
};

TEST_F(Pay, EveryStepStoredInOrder) {
  for (const PayCase& c : paycases) {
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
  struct {
    double rate, wk1, wk2;
    const char* printed;
  } cases[] = {
      {31.5, 57.29, 46.44, "80\t23.73\t3641.24\t291.299\t182.062\t109.237\t72.8248\t655.424\t2985.82"},
      {8.42, 60, 19.25, "59.25\t20\t751.485\t60.1188\t37.5742\t22.5445\t15.0297\t135.267\t616.218"},
      {57.15, 17, 72.75, "57\t32.75\t6065.04\t485.203\t303.252\t181.951\t121.301\t1091.71\t4973.34"},
      {47.61, 73, 6, "46\t33\t4546.75\t363.74\t227.338\t136.403\t90.9351\t818.416\t3728.34"},
      {19.58, 29, 43.5, "69\t3.5\t1453.82\t116.305\t72.6908\t43.6144\t29.0763\t261.687\t1192.13"},
      {10.3, 32.3, 52.3, "72.3\t12.3\t934.725\t74.778\t46.7363\t28.0418\t18.6945\t168.251\t766.475"},
      {37.43, 59.5, 5.75, "45.75\t19.5\t2807.25\t224.58\t140.363\t84.2175\t56.145\t505.305\t2301.95"},
      {13.67, 66, 18.5, "58.5\t26\t1332.83\t106.626\t66.6412\t39.9847\t26.6565\t239.908\t1092.92"},
      {25.55, 32.5, 8, "40.5\t0\t1034.78\t82.782\t51.7388\t31.0433\t20.6955\t186.26\t848.516"},
      {43.25, 35.86, 73.36, "75.86\t33.36\t5445.18\t435.614\t272.259\t163.355\t108.904\t980.132\t4465.04"},
  };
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
                           << "\nAdd to the cases above a record (rate, week 1, week 2, and the figures as the program "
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
