// The worked examples: records as the operator types them, and the rows the
// program must make of them, written by hand from the pay rules (overtime
// above 40 hours a week at 1.5 times the rate; the rates FICA 0.08,
// federal 0.05, state 0.03, city 0.02 unless said). A change of a rule edits
// this table, and the tests built on it follow. Each row is one line here,
// as the Python tests read it too (tests/facts.py).
#pragma once

#include <string>

// Smith: 45 hours and 40, so 5 of overtime in the first week.
inline const std::string kSmithanswers = "1001 Smith Ann 10 45 40";
inline const std::string kSmithlisted = "1001\tSmith  \tAnn    \t   10\t 80\t 5\t 875\t157.5\t717.5";
inline const std::string kSmithfiled = "1001\tSmith  \tAnn    \t10\t45\t40\t80\t5\t875\t70\t43.75\t26.25\t17.5\t157.5\t717.5";
// The same at a FICA rate of 0.07 (the other rates as they start).
inline const std::string kSmithfiledfica7 = "1001\tSmith  \tAnn    \t10\t45\t40\t80\t5\t875\t61.25\t43.75\t26.25\t17.5\t148.75\t726.25";
// The same listed at a FICA rate of 0.
inline const std::string kSmithlistedfica0 = "1001\tSmith  \tAnn    \t   10\t 80\t 5\t 875\t87.5\t787.5";
// Jones: 42 hours and 38, 2 of overtime.
inline const std::string kJonesfiled = "1002\tJones  \tBob    \t12.5\t42\t38\t78\t2\t1012.5\t81\t50.625\t30.375\t20.25\t182.25\t830.25";
inline const std::string kJonesfiledfica7 = "1002\tJones  \tBob    \t12.5\t42\t38\t78\t2\t1012.5\t70.875\t50.625\t30.375\t20.25\t172.125\t840.375";
// Johnson Abigail, names of the field's whole width, with Jones's rate and
// hours, as the listing shows her.
inline const std::string kJohnsonlisted = "1002\tJohnson\tAbigail\t   12.5\t 78\t 2\t 1012.5\t182.25\t830.25";
// Lee: 20 an hour, 40 hours each week, saved at the rates 0.0765, 0.06,
// 0.03 and 0.02.
inline const std::string kLeefiledrates = "7\tLee    \tKim    \t20\t40\t40\t80\t0\t1600\t122.4\t96\t48\t32\t298.4\t1301.6";
// 11.5 an hour, 44 hours and 38, computed; then the record edited to
// ID 9, Z Z, 1 an hour and 1 hour each week, and saved uncomputed.
inline const std::string kEditedafterfiled = "9\tZ      \tZ      \t1\t1\t1\t78\t4\t966\t77.28\t48.3\t28.98\t19.32\t173.88\t792.12";
// The net pay of 10 an hour and 40 hours each week, and of 12.5 an hour,
// 0.0001 hours and 100000, as %g prints them.
inline const std::string kFullweeksnet = "656";
inline const std::string kHugeweeknet = "1.5373e+06";

// The pay of one record: its rate and hours, the four tax rates, and every
// computed field as the double the program stores.
struct Paycase {
  double rate, wk1, wk2;
  double rates[4];  // FICA, federal, state, city
  double ot, reg, gross, fica, fed, state, city, total, net;
};

// Expected figures are the stored doubles, written to 17 significant digits
// where they are not short decimals; any reordering or fusing of the
// operations changes the last digits of the second group.
inline const Paycase kPaycases[] = {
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
// Rates and hours as operators type them, and the nine computed fields,
// regular hours to net pay, as the listing and the pay file print them, at
// the rates the program starts with: where computing the overtime pay as
// rate x (1.5 x hours), the gross as rate x (regular + 1.5 x overtime), the
// total tax in another order or grouping, or the net as the gross less each
// tax in turn changes a printed digit.
struct Printedcase {
  double rate, wk1, wk2;
  const char* printed;
};
inline const Printedcase kPrintedcases[] = {
    {5.1, 63.5, 30.5, "70.5\t23.5\t539.325\t43.146\t26.9662\t16.1797\t10.7865\t97.0785\t442.246"},
    {26.26, 33.75, 15, "48.75\t0\t1280.18\t102.414\t64.0088\t38.4053\t25.6035\t230.431\t1049.74"},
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

// Names as typed and as their fields store them: filled with spaces, or cut
// to the field's width, never inside a UTF-8 character.
struct Namecase {
  const char* last;
  const char* first;  // typed, and as stored
  const char* laststored;
  const char* firststored;
};
inline const Namecase kNamecases[] = {
    {"Smith", "Ann", "Smith  ", "Ann    "},
    {"Johnson", "Abigail", "Johnson", "Abigail"},
    {"Fernandez", "Maximilian", "Fernand", "Maximil"},
    {"M\xC3\xBCllerin", "J\xC3\xBCrgen", "M\xC3\xBCller", "J\xC3\xBCrgen"},
    {"Gonz\xC3\xA1lez", "Ren\xC3\xA9", "Gonz\xC3\xA1l", "Ren\xC3\xA9  "},
    {"Abcdef\xC3\xA9", "x", "Abcdef ", "x      "},  // the seventh byte would split \xC3\xA9
};
