// Replays the committed fuzz corpus in the ordinary test run: the reads
// target's property checks on each reads seed, and the whole program on each
// session seed.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "records.h"
#include "tests/examples.h"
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

// What each reads seed drives: its first byte chooses the reads in turn,
// two bits a read (0 and 3 whole, 1 real, 2 word), and its eight-byte
// pieces are the doubles written and read back. Every seed is stated.
TEST(Corpus, ReadsSeedsStillDriveWhatTheySay) {
  enum { whole = 1, real = 2, word = 4 };
  const struct {
    const char* seed;
    int reads;      // the kinds of read its first byte chooses
    bool special;   // among its doubles are both infinities, a NaN and a negative zero
  } purposes[] = {
      {"whole-numbers", whole, false}, {"real-numbers", real, false}, {"words", word, false},
      {"mixed", whole | real | word, false}, {"doubles", whole, true},
  };
  std::set<std::string> stated;
  for (const auto& p : purposes) {
    SCOPED_TRACE(p.seed);
    stated.insert(p.seed);
    const std::string data = readfile((corpus("reads") / p.seed).string());
    ASSERT_FALSE(data.empty());
    int reads = 0;
    for (int step = 0; step < 4; ++step) {
      int kind = (static_cast<unsigned char>(data[0]) >> (2 * step)) & 3;
      reads |= kind == 1 ? real : kind == 2 ? word : whole;
    }
    EXPECT_EQ(reads, p.reads);
    bool plus = false, minus = false, nan = false, negativezero = false;
    for (size_t at = 1; at + sizeof(double) <= data.size(); at += sizeof(double)) {
      double value;
      std::memcpy(&value, data.data() + at, sizeof value);
      plus = plus || (std::isinf(value) && value > 0);
      minus = minus || (std::isinf(value) && value < 0);
      nan = nan || std::isnan(value);
      negativezero = negativezero || (value == 0 && std::signbit(value));
    }
    if (p.special) {
      EXPECT_TRUE(plus && minus && nan && negativezero) << plus << minus << nan << negativezero;
    }
  }
  std::set<std::string> seeds;
  for (const auto& entry : std::filesystem::directory_iterator(corpus("reads")))
    seeds.insert(entry.path().filename().string());
  EXPECT_EQ(seeds, stated) << "each reads seed says what it drives";
}

// What each session seed drives, stated as texts its session shows (each
// exactly so many times) and a row its pay file holds, so that a seed whose
// meaning shifted (a refused answer that became valid, answers that a new
// question takes) fails here instead of passing by ending. Every seed in
// the folder is stated, and every statement has its seed.
struct Seedpurpose {
  const char* seed;
  const char* drives;
  std::vector<std::pair<std::string, int>> shown;  // a text and how many times the session shows it
  int rows;                                        // rows of records in the pay file; -1: no file
  std::string row;                                 // one of them
};

const Seedpurpose kSessionseeds[] = {
    {"typical", "two records in bulk, one empty, computed, listed and saved",
     {{"\n" + kSmithlisted, 1}, {"\nNo data for employee", 1},
      {kSaved, 1}, {kInvalid, 0}},
     2, "\r\n" + kSmithfiled},
    {"edit-and-rates", "three records, the second edited, every rate changed with the right passcode, saved",
     {{"Enter number of employee record to edit: ", 1},
      {"FICA rate successfully changed.  New FICA rate: 0.0765\n", 1},
      {"Federal tax rate successfully changed.  New Federal tax rate: 0.06\n", 1},
      {"State tax rate successfully changed.  New State tax rate: 0.03\n", 1},
      {"City tax rate successfully changed.  New City tax rate: 0.02\n", 1},
      {kSaved, 1}, {kInvalid, 0}},
     3, "\r\n" + kLeefiledrates},
    {"full-table", "a full table entered, its last record edited, computed and saved",
     {{"Please enter ID number for employee #" + std::to_string(numTablesize) + ": ", 1},
      {kAtmost, 0}, {kSaved, 1}, {kInvalid, 0}},
     numTablesize, "\r\n" + kEditedafterfiled},
    {"invalid-selections", "every kind of refused selection, and a count above the table",
     {{kInvalid, 7}, {kAtmost, 1}, {kSaved, 0}}, -1, ""},
    {"messy", "every read's notice, names cut, record numbers outside the table, a wrong passcode, saved",
     {{"\nPlease enter a whole number from -32768 to 32767.", 2}, {"\nPlease enter a number.", 3},
      {kRecordrange, 2}, {kApproval + kPasscodeprompt + kMenu, 1},
      {"Current FICA rate", 0}, {kSaved, 1}, {kInvalid, 0}},
     3, "\r\n26\t" + padded("G\xC3\xBCnther") + "\t" + padded("\xC3\x89mile") + "\t1.5\t1\t2\t0\t0\t0\t0\t0\t0\t0\t0\t0"},
};

size_t occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(Corpus, SessionSeedsStillDriveWhatTheySay) {
  std::set<std::string> stated;
  for (const Seedpurpose& purpose : kSessionseeds) {
    SCOPED_TRACE(std::string(purpose.seed) + ": " + purpose.drives);
    stated.insert(purpose.seed);
    std::string folder = makefolder();
    // The wrong passcode's wait is cut short: the seed needs only that it comes.
    Session s = runsession(readfile((corpus("session") / purpose.seed).string()), folder,
                           faults({"QUENMAR_PASSCODE=1234", "FAULT_NOWAIT=1"}), 10);
    EXPECT_FALSE(s.timedout);
    EXPECT_EQ(s.status, 0);
    for (const auto& [text, times] : purpose.shown)
      EXPECT_EQ(occurrences(s.output, text), size_t(times)) << testing::PrintToString(text);
    if (purpose.rows < 0) {
      EXPECT_FALSE(std::filesystem::exists(folder + "/" + kPayfile));
    } else {
      // Two empty lines, the header and the dash rows, then a line a record.
      const std::string file = readfile(folder + "/" + kPayfile);
      EXPECT_EQ(occurrences(file, "\r\n"), size_t(4 + purpose.rows));
      EXPECT_NE(file.find(purpose.row), std::string::npos) << file;
    }
    removefolder(folder);
  }
  std::set<std::string> seeds;
  for (const auto& entry : std::filesystem::directory_iterator(corpus("session")))
    seeds.insert(entry.path().filename().string());
  EXPECT_EQ(seeds, stated) << "each session seed says what it drives";
}

TEST(Corpus, SessionSeedsEndByThemselves) {
  std::string folder = makefolder();
  int seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus("session"))) {
    // (A wrong passcode's wait is cut short: only the end matters here.)
    Session s = runsession(readfile(entry.path().string()), folder,
                           faults({"QUENMAR_PASSCODE=1234", "FAULT_NOWAIT=1"}), 5);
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
