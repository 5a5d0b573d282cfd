/*
 * Checks the count question, bulk entry and the single-record edit by feeding them typed input
 * from memory. A test sets the input, calls the routine, then compares the prompts written, the
 * table and counters, and in places the input left unread. Bulk entry runs up to numArryval, so
 * each test that calls it first sets that directly or answers the count question. Boundary cases
 * are built from numTablesize, so they move with the table's size.
 */
#include <gtest/gtest.h>

#include <string>

#include "records.h"
#include "reports.h"
#include "dialogue.h"
#include "tests/examples.h"
#include "tests/tablestate.h"
#include "tests/texts.h"

namespace {

class Records : public testing::Test {
 protected:
  // The table and its counters are globals that outlive a test, so what one test entered must not
  // reach the next.
  void SetUp() override { resetstate(); }
  // The stored field has no terminator, so the length is given: index 4 covers positions 28 to 34.
  static std::string lastname(int i) { return std::string(aryEmplname + numNamesize * i, numNamesize); }
  static std::string firstname(int i) { return std::string(aryEmpfname + numNamesize * i, numNamesize); }
};

// ---- The count question ---------------------------------------------------------------

TEST_F(Records, CountSetsTheHighestIndexInUse) {
  struct {
    const char* input;
    int16_t emp, arryval;
  } cases[] = {
      {"2", 2, 1},   {"0", 0, -1},   {"-4", -4, -5},
      {"", numTablesize, numTablesize - 1},  // the count of a full table
      {"0x10", 16, 15}, {"1", 1, 0}, {"-32768", -32768, -32768},  // no wrap to 32767
  };
  for (const auto& c : cases) {
    // The row without text of its own gets the table's size as its answer: 100 typed, highest
    // index 99 expected.
    const std::string input = *c.input != '\0' ? c.input : std::to_string(numTablesize);
    consolememory(input);
    initarry();
    EXPECT_EQ(numEmp, c.emp) << c.input;
    EXPECT_EQ(numArryval, c.arryval) << c.input;
    // A single prompt shows that the answer was taken at once; counts of 0 and below are not
    // refused.
    EXPECT_EQ(consoleoutput(), "\nPlease enter number of sales persons: ") << c.input;
  }
}

TEST_F(Records, CountAboveTheTableAndUnreadableCountsAreAskedAgain) {
  // 101 is a readable number but too high. Only the number is consumed, so the 3 behind it on the
  // same line answers the repeated question.
  const std::string input = std::to_string(numTablesize + 1) + " 3\nabc\n40000\n2";
  consolememory(input);
  initarry();
  EXPECT_EQ(numEmp, 3);
  EXPECT_EQ(numArryval, 2);
  EXPECT_EQ(consoleoutput(),
            "\nPlease enter number of sales persons: " + kAtmost +
            "\nPlease enter number of sales persons: ");
  // The refused count left the rest of its line pending.
  EXPECT_EQ(pendinginput(), "\nabc\n40000\n2");
  // Both answers fail to read, 40000 because it is above 32767, so each brings the whole-number
  // notice instead of the refusal.
  consolememory("abc\n40000\n2");
  initarry();
  EXPECT_EQ(numEmp, 2);
  EXPECT_EQ(consoleoutput(),
            "\nPlease enter number of sales persons: "
            "\nPlease enter a whole number from -32768 to 32767."
            "\nPlease enter number of sales persons: "
            "\nPlease enter a whole number from -32768 to 32767."
            "\nPlease enter number of sales persons: ");
}

// ---- Bulk entry ------------------------------------------------------------------------

TEST_F(Records, BulkEntryAsksSixQuestionsPerRecord) {
  // One record in use, index 0, set without going through the count question.
  numArryval = 0;
  consolememory("1001\nSmith\nAnn\n10\n45\n40\n");
  enterdata();
  EXPECT_EQ(consoleoutput(),
            recordquestions(1, false));
  EXPECT_EQ(aryEmpid[0], 1001);
  EXPECT_EQ(lastname(0), padded("Smith"));
  EXPECT_EQ(firstname(0), padded("Ann"));
  EXPECT_EQ(aryEmprate[0], 10);
  EXPECT_EQ(aryEmpwk1hrs[0], 45);
  EXPECT_EQ(aryEmpwk2hrs[0], 40);
}

TEST_F(Records, BulkEntryVisitsEveryRecordInUseOnly) {
  numArryval = 1;
  // Index 2 is the first past numArryval, so a loop running one record too far would overwrite
  // this value.
  aryEmpid[2] = 77;
  aryEmpgross[0] = 123;
  consolememory("1 A B 1 2 3 2 C D 4 5 6");
  enterdata();
  EXPECT_NE(consoleoutput().find("\n\nPlease enter ID number for employee #2: "), std::string::npos);
  EXPECT_EQ(consoleoutput().find("#3"), std::string::npos);
  EXPECT_EQ(aryEmpid[1], 2);
  EXPECT_EQ(aryEmpwk2hrs[1], 6);
  EXPECT_EQ(aryEmpid[2], 77) << "a record above the count keeps its contents";
  EXPECT_EQ(aryEmpgross[0], 123) << "entry leaves the computed fields alone";
}

TEST_F(Records, NoRecordsInUseAsksNothing) {
  // These counts give numArryval -1, -4 and -32768, so the record loop, starting at 0, ends before
  // its first pass.
  for (const char* count : {"0", "-3", "-32768"}) {
    consolememory(count);
    initarry();
    // Valid answers are waiting, so a record asked by mistake would store ID 1 and show up below.
    consolememory("1 A B 1 2 3");
    enterdata();
    EXPECT_EQ(consoleoutput(), "") << count;
    EXPECT_EQ(aryEmpid[0], 0) << count;
  }
}

TEST_F(Records, NamesAreCutOrFilledToSevenCharacters) {
  const auto& cases = kNamecases;  // tests/examples.h
  for (const auto& c : cases) {
    numArryval = 0;
    // All answers share one line, so letters left over from a cut name would reach the next
    // question.
    std::string input = std::string("1 ") + c.last + " " + c.first + " 10 40 40";
    consolememory(input);
    enterdata();
    EXPECT_EQ(lastname(0), c.laststored) << c.last;
    EXPECT_EQ(firstname(0), c.firststored) << c.first;
    EXPECT_EQ(aryEmprate[0], 10) << "the rest of a long name never answers the rate";
  }
}

TEST_F(Records, ATwoWordNameFeedsTheNextQuestion) {
  numArryval = 0;
  // A name ends at the space: Van is the last name, Dyke answers the first name, and 12, 40 and 30
  // go to the rate and the two weeks.
  consolememory("5\nVan Dyke\n12\n40\n30\n");
  enterdata();
  EXPECT_EQ(lastname(0), padded("Van"));
  EXPECT_EQ(firstname(0), padded("Dyke"));
  EXPECT_EQ(aryEmprate[0], 12);
  EXPECT_EQ(aryEmpwk2hrs[0], 30);
}

TEST_F(Records, IdsFollowTheWholeNumberPrefixes) {
  struct {
    const char* typed;
    int16_t stored;
  } cases[] = {{"0123", 83}, {"0x1A", 26}, {"7", 7}, {"-3", -3}, {"0", 0}};
  // A leading 0 means octal, 64 + 16 + 3 = 83, and 0x means hexadecimal, 16 + 10 = 26. IDs below 1
  // are stored as typed, although they mark the record as empty.
  for (const auto& c : cases) {
    numArryval = 0;
    std::string input = std::string(c.typed) + " A B 1 2 3";
    consolememory(input);
    enterdata();
    EXPECT_EQ(aryEmpid[0], c.stored) << c.typed;
  }
}

TEST_F(Records, UnreadableAnswersAreAskedAgain) {
  numArryval = 0;
  // A failed read drops the rest of its line, so "junk" and "dollars" bring no second notice.
  consolememory("40000 junk\n1001\nSmith\nAnn\nten dollars\n10\n4O\n45\n5e\n40\n");
  enterdata();
  EXPECT_EQ(consoleoutput(),
            "\n\nPlease enter ID number for employee #1: "
            "\nPlease enter a whole number from -32768 to 32767."
            "\nPlease enter ID number for employee #1: "
            "Please enter last name for employee #1" + kNamemax +
            "Please enter first name for employee #1" + kNamemax +
            "Please enter payrate for employee #1: "
            "\nPlease enter a number."
            "\nPlease enter payrate for employee #1: "
            "Please enter week 1 hours for employee #1: "
            "Please enter week 2 hours for employee #1: "
            "\nPlease enter a number."
            "\nPlease enter week 2 hours for employee #1: ");
  // "4O" reads 4 and leaves "O" pending, which then fails at week 2.
  EXPECT_EQ(aryEmpid[0], 1001);
  EXPECT_EQ(aryEmprate[0], 10);
  EXPECT_EQ(aryEmpwk1hrs[0], 4);
  // The 45 typed for week 1 lands in week 2, because 4 had already answered week 1; entry then
  // ends with the last two lines unread.
  EXPECT_EQ(aryEmpwk2hrs[0], 45);
  EXPECT_EQ(pendinginput(), "\n5e\n40\n");
}

// ---- Single-record edit ------------------------------------------------------------------

TEST_F(Records, EditShowsTheNumberedListingThenAsksOneRecord) {
  // With no record in use the listing is only its heading, yet record 1 can still be edited: the
  // edit checks against the table's size, not the count.
  numArryval = -1;
  consolememory("1\n2002\nLee\nKim\n20\n41\n39\n");
  editdata();
  EXPECT_EQ(consoleoutput(),
            kNumberedhead +
                "\nEnter number of employee record to edit: " +
            recordquestions(1, true));
  EXPECT_EQ(aryEmpid[0], 2002);
  EXPECT_EQ(aryEmpwk1hrs[0], 41);
}

TEST_F(Records, EditOfARecordAboveTheCountWritesThatRecord) {
  consolememory("3");
  initarry();
  // The first 5 picks the record, stored at index 4; the other six answers fill its fields.
  consolememory("5 1005 Ng Bo 9 40 40");
  editdata();
  EXPECT_EQ(aryEmpid[4], 1005);
  EXPECT_EQ(lastname(4), padded("Ng"));
  consolememory("");
  displaydata();
  EXPECT_EQ(consoleoutput().find("1005"), std::string::npos) << "record 5 is not in use with count 3";
  // Raising the count clears nothing, so the record edited earlier now appears in the listing.
  consolememory("5");
  initarry();
  consolememory("");
  displaydata();
  EXPECT_NE(consoleoutput().find("\n1005\t" + padded("Ng") + "\t" + padded("Bo") + "\t   9\t 0\t 0\t 0\t0\t0"), std::string::npos);
}

TEST_F(Records, EditRefusesRecordNumbersOutsideTheTable) {
  numArryval = -1;
  const std::string input =
      "0\n" + std::to_string(numTablesize + 1) + " x\n-5\n" + std::to_string(numTablesize) + " 9 A B 1 2 3";
  // 0, 101 and -5 are refused as out of range, while the x left behind 101 fails as a number. 100
  // is accepted, and the 9 after it becomes the ID.
  consolememory(input);
  editdata();
  EXPECT_EQ(consoleoutput().substr(consoleoutput().find("\nEnter")),
            "\nEnter number of employee record to edit: " + kRecordrange +
            "\nEnter number of employee record to edit: " + kRecordrange +
            "\nEnter number of employee record to edit: "
            "\nPlease enter a whole number from -32768 to 32767."
            "\nEnter number of employee record to edit: " + kRecordrange +
            "\nEnter number of employee record to edit: " +
            recordquestions(numTablesize, true));
  EXPECT_EQ(aryEmpid[numTablesize - 1], 9);
  EXPECT_EQ(lastname(numTablesize - 1), padded("A"));
}

// A full table, every record with names of its own: each record's ID and
// names read back as entered, so no record's fields run into another's or
// into another array. The size is the table's own: a table made larger
// without room for its names fails here.
TEST_F(Records, AFullTableKeepsEveryRecordsFieldsApart) {
  const std::string count = std::to_string(numTablesize);
  consolememory(count);
  initarry();
  ASSERT_EQ(numArryval, numTablesize - 1);
  std::string input;
  // Adding 100000 and dropping the leading 1 pads the index to five digits: 42 gives L00042. Six
  // characters fit the field uncut, so names stay distinct.
  auto name = [](char kind, int i) { return kind + std::to_string(100000 + i).substr(1); };  // 6 bytes
  for (int i = 0; i < numTablesize; ++i)
    input += std::to_string(i + 1) + " " + name('L', i) + " " + name('F', i) + " 10 40 40\n";
  consolememory(input);
  enterdata();
  // Reading back starts only after all records are entered, so a later record that overwrote an
  // earlier one is noticed.
  for (int i = 0; i < numTablesize; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(aryEmpid[i], i + 1);
    EXPECT_EQ(lastname(i), padded(name('L', i)));
    EXPECT_EQ(firstname(i), padded(name('F', i)));
    EXPECT_EQ(aryEmprate[i], 10);
    if (HasFailure()) break;  // the first record that went wrong tells
  }
  // Only the last line's end is left, so the records used up exactly the answers meant for them.
  EXPECT_EQ(pendinginput(), "\n");
}

}  // namespace
