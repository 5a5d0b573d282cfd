// Replays the committed fuzz corpus in the ordinary test run: the reads
// target's property checks on each reads seed, and the whole program on each
// session seed.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "tests/session.h"
#include "tests/texts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

std::filesystem::path corpus(const char* target) { return std::filesystem::path(QUENMAR_CORPUS) / target; }

TEST(Corpus, ReadsSeedsKeepEveryProperty) {
  int seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus("reads"))) {
    std::string data = readfile(entry.path().string());
    SCOPED_TRACE(entry.path().filename().string());
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(data.data()), data.size());
    ++seeds;
  }
  EXPECT_GT(seeds, 0);
}

TEST(Corpus, SessionSeedsEndByThemselves) {
  std::string folder = makefolder();
  int seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus("session"))) {
    Session s = runsession(readfile(entry.path().string()), folder, {"QUENMAR_PASSCODE=1234"}, 5);
    std::string name = entry.path().filename().string();
    EXPECT_FALSE(s.timedout) << name;
    EXPECT_EQ(s.status, 0) << name;
    EXPECT_TRUE(s.output.ends_with(kFarewell)) << name;
    ++seeds;
  }
  removefolder(folder);
  EXPECT_GT(seeds, 0);
}

}  // namespace
