// Each fact the tests take from tests/facts.h, checked once against the
// program's own constant or text: a change of the program's that leaves the
// tests' fact behind fails here, named.

#include <gtest/gtest.h>

#include <string>

#include "pay.h"
#include "records.h"
#include "reports.h"
#include "tests/facts.h"
#include "tests/session.h"
#include "tests/texts.h"

namespace {

TEST(Facts, AreTheProgramsConstants) {
  EXPECT_EQ(kPayfile, stzPayfiledefault) << "the pay file's name (reports/reports.h) is not the tests' FACT_PAYFILE";
  EXPECT_EQ(kNamewidth, numNamesize) << "the name width (records/records.h) is not the tests' FACT_NAMEWIDTH";
  EXPECT_EQ(kTablesize, numTablesize) << "the table's size (records/records.h) is not the tests' FACT_TABLESIZE";
  EXPECT_EQ(double(kWeeklimit), dblWeeklimit) << "the overtime limit (pay/pay.h) is not the tests' FACT_WEEKLIMIT";
  EXPECT_EQ(kWrongwait, numWrongwait) << "the wait after a wrong passcode (pay/rates.cpp) is not the tests' FACT_WRONGWAIT";
}

// The texts the program writes, as the tests hold them: the dialogue up to
// the menu and the menu itself, a bulk entry's questions, the pay file's
// head; and the save's new file is named as FACT_TEMPSUFFIX says (a fault
// aimed at it strikes).
TEST(Facts, AreTheProgramsTexts) {
  const std::string folder = makefolder();
  Session s = runsession("1 1 1 1 1 A a 1 1 1 10 5\n", folder);
  EXPECT_EQ(s.output.substr(0, kStart.size() + kCount.size() + kMenu.size()), kStart + kCount + kMenu)
      << "the dialogue's opening or the menu (tests/texts.h) is not the program's";
  EXPECT_NE(s.output.find(kWarning + recordquestions(1, false)), std::string::npos)
      << "the questions of a record (tests/texts.h) are not the program's";
  Session failed =
      runsession("1 0 7 10 5\n", folder, faults({"FAULT_FAIL=fsync@" + kPayfile + FACT_TEMPSUFFIX + ":1:5"}));
  EXPECT_NE(failed.output.find(kNotsaved + "Input/output error"), std::string::npos)
      << "a fault aimed at the new file " << kPayfile << FACT_TEMPSUFFIX << " did not strike it:\n" << failed.errors;
  EXPECT_EQ(readfile(folder + "/" + kPayfile), "<missing>");
  Session saved = runsession("1 0 7 10 5\n", folder);
  EXPECT_EQ(readfile(folder + "/" + kPayfile), kFilehead) << "the pay file's head (tests/texts.h) is not the program's";
  removefolder(folder);
}

}  // namespace
