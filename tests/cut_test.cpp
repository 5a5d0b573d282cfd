// One full session cut at every byte: whatever the input holds when it
// ends, the program ends by itself, with status 0 and the farewell text, and
// writes pay1.txt only when the input reached the menu answer 7.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/session.h"
#include "tests/texts.h"

namespace {

TEST(EndOfInput, AFullSessionCutAtEveryByte) {
  const std::string beforesave =
      "1\n3\n"                                       // run, count 3
      "1\n1\n"                                       // bulk entry, confirmed
      "1001\nSmith\nAnn\n10\n45\n40\n"
      "1002\nJohnson\nAbigail\n12.5\n42.5\n38\n"
      "-3\nGone\nAway\n9\n40\n40\n"
      "2\n3\n"                                       // compute, listing
      "5\n3\n1003\nLee\nKim\n20\n0x29\n39.5\n"       // edit record 3
      "6\n4711\n0.0765\n0.06\n0.03\n0.02\n";         // rate change
  const std::string input = beforesave + "7\n" + "10\n5\n";
  const size_t answer7 = beforesave.size();          // where the menu answer 7 starts
  std::string folder = makefolder();
  // A cut passcode is a wrong one; the wait after it is skipped here.
  std::vector<std::string> env = faults({"FAULT_NOWAIT=1"});
  env.push_back("QUENMAR_PASSCODE=4711");
  for (size_t cut = 0; cut <= input.size(); ++cut) {
    std::filesystem::remove(folder + "/" + kPayfile);
    Session s = runsession(input.substr(0, cut), folder, env, 1);
    SCOPED_TRACE("input cut after " + std::to_string(cut) + " bytes");
    ASSERT_FALSE(s.timedout);
    EXPECT_EQ(s.status, 0);
    EXPECT_TRUE(s.output.ends_with(kFarewell));
    EXPECT_EQ(std::filesystem::exists(folder + "/" + kPayfile), cut > answer7);
  }
  removefolder(folder);
}

}  // namespace
