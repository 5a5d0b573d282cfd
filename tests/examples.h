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
