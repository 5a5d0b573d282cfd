#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "dialogue.h"
#include "input.h"  // the console on standard input again, for the reads that could wait

namespace {

// ---- Whole numbers ----------------------------------------------------------------

struct WholeCase {
  const char* input;
  bool stored;          // the answer was read
  int16_t value;        // the variable afterwards (it starts at 1111)
  const char* pending;  // input left for the next read
};

const WholeCase wholecases[] = {
    {"42abc", true, 42, "abc"},
    {"\n\n7\n", true, 7, "\n"},            // empty lines are skipped
    {" \t\v\f\r 5 x", true, 5, " x"},      // all six white-space characters
    {"\v7", true, 7, ""},                  // vertical tab alone
    {"\f7", true, 7, ""},                  // form feed alone
    {"+7", true, 7, ""},
    {"-7\n", true, -7, "\n"},
    {"3 10\n", true, 3, " 10\n"},          // the second answer stays pending
    {"010", true, 8, ""},                  // octal
    {"0789", true, 7, "89"},               // octal stops at 8
    {"0x1A", true, 26, ""},
    {"0X1a;", true, 26, ";"},
    {"-0x1a", true, -26, ""},
    {"0", true, 0, ""},
    {"08", true, 0, "8"},                  // a 0 before a non-octal digit is 0
    {"0y", true, 0, "y"},
    {"32767", true, 32767, ""},
    {"-32768", true, -32768, ""},
    {"0x7FFF", true, 32767, ""},
    {"-0x8000", true, -32768, ""},
    {"077777", true, 32767, ""},
    {"000000000000000000012", true, 10, ""},
    // Unreadable: nothing stored, the rest of the line discarded.
    {"32768\nnext", false, 1111, "next"},
    {"-32769\nnext", false, 1111, "next"},
    {"0x8000\nnext", false, 1111, "next"},
    {"0xFFFF", false, 1111, ""},
    {"40000 1\n2", false, 1111, "2"},
    {"65537\n", false, 1111, ""},
    {"99999999999999999999999\n", false, 1111, ""},
    {"abc def\n9", false, 1111, "9"},
    {"- 7\n9", false, 1111, "9"},          // no white space after a sign
    {"-\n9", false, 1111, "9"},
    {"+x\n", false, 1111, ""},
    {"0x\n5", false, 1111, "5"},
    {"0xg\n5", false, 1111, "5"},
    {".5\n", false, 1111, ""},
};

TEST(ReadWhole, GrammarRangeAndPendingInput) {
  for (const WholeCase& c : wholecases) {
    consolememory(c.input);
    int16_t value = 1111;
    EXPECT_EQ(readwhole(value, nullptr), c.stored) << c.input;
    EXPECT_EQ(value, c.value) << c.input;
    EXPECT_EQ(pendinginput(), c.pending) << c.input;
    EXPECT_EQ(consoleoutput(), "") << c.input;
  }
}

// On a standard input that could make it wait (a pipe whose writer stays
// open), the rest of a line answers the next question at once: a read that
// waited for more would never come back, and the alarm would end the run.
[[noreturn]] void readtwoanswersfrom(int numFd) {
  alarm(10);
  consolememory("");
  dup2(numFd, 0);
  structIn = {"", 0, 0, 0};  // the console on standard input, as at start
  int16_t first = -1, second = -1;
  bool read = readwhole(first, nullptr) && readwhole(second, nullptr);
  std::_Exit(read && first == 0 && second == 8 ? 0 : 1);
}

TEST(ReadWhole, SecondAnswerOfALineIsReadWithoutWaiting) {
  int feed[2];
  ASSERT_EQ(pipe(feed), 0);
  ASSERT_EQ(write(feed[1], "08\n", 3), 3);
  EXPECT_EXIT(readtwoanswersfrom(feed[0]), testing::ExitedWithCode(0), "");
  close(feed[0]);
  close(feed[1]);
}

TEST(ReadWhole, EndOfInputEndsTheProgram) {
  for (const char* input : {"", "   ", "\n\n \t\n"}) {
    EXPECT_EXIT(
        {
          consolememory(input);
          int16_t value = 0;
          readwhole(value, nullptr);
          std::_Exit(3);  // not reached
        },
        testing::ExitedWithCode(0), "")
        << '"' << input << '"';
  }
}

// ---- Notices and the line break before the next question ---------------------------

TEST(Notice, WrittenAfterAnUnreadableAnswerAndNextTextStartsANewLine) {
  consolememory("abc\n5");
  double value = 2;
  EXPECT_FALSE(readreal(value, stzRealnotice));
  writetext("Please enter week 1 hours for employee #1: ");
  EXPECT_TRUE(readreal(value, stzRealnotice));
  writetext("\nA text with its own line break");
  EXPECT_EQ(value, 5);
  EXPECT_EQ(consoleoutput(),
            "\nPlease enter a number.\nPlease enter week 1 hours for employee #1: "
            "\nA text with its own line break");
}

TEST(Notice, NoExtraBreakBeforeAPromptThatOpensWithOne) {
  consolememory("x\n");
  int16_t value = 0;
  EXPECT_FALSE(readwhole(value, stzWholenotice));
  writetext("\nPlease enter number of sales persons: ");
  EXPECT_EQ(consoleoutput(),
            "\nPlease enter a whole number from -32768 to 32767."
            "\nPlease enter number of sales persons: ");
}

// Nothing written is no text: the line break still waits for the next one.
TEST(Notice, AnEmptyWriteLeavesTheBreakForTheNextText) {
  consolememory("x\n");
  int16_t value = 0;
  EXPECT_FALSE(readwhole(value, stzWholenotice));
  writebytes("\n", 0);
  writetext("Next");
  EXPECT_EQ(consoleoutput(), "\nPlease enter a whole number from -32768 to 32767.\nNext");
}

// ---- Real numbers -----------------------------------------------------------------

struct RealCase {
  const char* input;
  bool stored;
  double value;  // the variable afterwards (it starts at -7.5)
  const char* pending;
};

const double kDblmax = std::numeric_limits<double>::max();

const RealCase realcases[] = {
    {"12.5", true, 12.5, ""},
    {".5\n", true, 0.5, "\n"},
    {"5.", true, 5, ""},
    {"1e2", true, 100, ""},
    {"1E+2", true, 100, ""},
    {"25e-2", true, 0.25, ""},
    {"+3.25", true, 3.25, ""},
    {"-0.01", true, -0.01, ""},
    {"010", true, 10, ""},                  // a leading 0 means nothing special
    {"0x1A", true, 0, "x1A"},
    {"1,000", true, 1, ",000"},
    {"5.5.5", true, 5.5, ".5"},
    {"1e5.5", true, 100000, ".5"},
    {"  \n 45 40", true, 45, " 40"},
    {"1e308", true, 1e308, ""},
    {"1.7976931348623157e308", true, kDblmax, ""},
    {"1e-400", true, 0, ""},                // too small: the nearest double
    {"4.9406564584124654e-324", true, std::numeric_limits<double>::denorm_min(), ""},
    {"0.000000000000000000000000000000000000001", true, 1e-39, ""},
    {"123456789012345678901234567890", true, 123456789012345678901234567890.0, ""},
    // Unreadable: nothing stored, the rest of the line discarded.
    {"1e309\nx", false, -7.5, "x"},
    {"1e400", false, -7.5, ""},
    {"-1e309", false, -7.5, ""},
    {"1.7976931348623159e308", false, -7.5, ""},  // rounds up to infinity
    {"5e\nx", false, -7.5, "x"},
    {"5e+\n", false, -7.5, ""},
    {"5ex\n", false, -7.5, ""},
    {".\n", false, -7.5, ""},
    {"-.e1\n", false, -7.5, ""},
    {"abc\n1", false, -7.5, "1"},
    {"inf\n", false, -7.5, ""},
    {"nan\n", false, -7.5, ""},
    {"- 5\n", false, -7.5, ""},
};

TEST(ReadReal, GrammarRangeAndPendingInput) {
  for (const RealCase& c : realcases) {
    consolememory(c.input);
    double value = -7.5;
    EXPECT_EQ(readreal(value, nullptr), c.stored) << c.input;
    EXPECT_EQ(value, c.value) << c.input;
    EXPECT_EQ(pendinginput(), c.pending) << c.input;
  }
}

TEST(ReadReal, NegativeZeroKeepsItsSign) {
  consolememory("-0 -0.000e5");
  double first = 1, second = 1;
  ASSERT_TRUE(readreal(first, nullptr));
  ASSERT_TRUE(readreal(second, nullptr));
  EXPECT_TRUE(first == 0 && std::signbit(first));
  EXPECT_TRUE(second == 0 && std::signbit(second));
}

// The exact decimal value of 2^-1075, halfway between 0 and the smallest
// double, has 752 significant digits; rounding it needs every one of them.
std::string halfsmallest() {
  std::string digits = "1";  // 5^1075, most significant digit first
  for (int n = 0; n < 1075; ++n) {
    int carry = 0;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
      int d = (*it - '0') * 5 + carry;
      *it = char('0' + d % 10);
      carry = d / 10;
    }
    if (carry) digits.insert(digits.begin(), char('0' + carry));
  }
  return "0." + std::string(1075 - digits.size(), '0') + digits;
}

TEST(ReadReal, RoundsLongNumbersCorrectly) {
  std::string half = halfsmallest();
  double value = -1;
  consolememory(half);
  ASSERT_TRUE(readreal(value, nullptr));
  EXPECT_EQ(value, 0.0) << "an exact tie goes to the even neighbour, 0";

  std::string above = half + std::string(200, '0') + "1";  // nonzero digit far past the 800th
  consolememory(above);
  ASSERT_TRUE(readreal(value, nullptr));
  EXPECT_EQ(value, std::numeric_limits<double>::denorm_min());

  std::string huge(5001, '0');  // 1 and 5000 zeros
  huge[0] = '1';
  huge += "e-4990";
  consolememory(huge);
  ASSERT_TRUE(readreal(value, nullptr));
  EXPECT_EQ(value, 1e10);

  std::string tiny = "0." + std::string(5000, '0') + "1e5000";
  consolememory(tiny);
  ASSERT_TRUE(readreal(value, nullptr));
  EXPECT_EQ(value, 0.1);

  consolememory("1e99999999999999999999999 2");
  EXPECT_FALSE(readreal(value, nullptr));
  consolememory("1e-99999999999999999999999");
  ASSERT_TRUE(readreal(value, nullptr));
  EXPECT_EQ(value, 0.0);
}

// ---- Words ------------------------------------------------------------------------

struct WordCase {
  const char* input;
  const char* kept;  // the seven-byte field afterwards (it starts as spaces)
  const char* pending;
};

const WordCase wordcases[] = {
    {"  Smith Jones", "Smith  ", " Jones"},
    {"Anna\n", "Anna   ", "\n"},
    {"Johnson", "Johnson", ""},
    {"Fernandez next", "Fernand", " next"},          // the rest of the word is dropped
    {"O'Brien-Smith", "O'Brien", ""},
    {"abcde\xC3\xA9", "abcde\xC3\xA9", ""},          // a two-byte letter fits exactly
    {"abcdef\xC3\xA9z", "abcdef ", ""},              // it would be cut: left out whole
    {"abcde\xE2\x82\xAC", "abcde  ", ""},            // a three-byte sign at byte 6
    {"abcd\xF0\x9F\x98\x80", "abcd   ", ""},         // a four-byte character at byte 5
    {"abcdef\xC3 x", "abcdef\xC3", " x"},            // not UTF-8: kept as typed
    {"\xFF\xFE\xFD\xFC\xFB\xFA\xF9\xF8", "\xFF\xFE\xFD\xFC\xFB\xFA\xF9", ""},
    {"abcdef\xE0\x80\x80", "abcdef\xE0", ""},        // overlong form: not a character
    // Every length of character at the seven-byte limit: kept when it ends
    // at byte 7 or before, left out whole when it would cross it.
    {"abcdef\xC2\x80", "abcdef ", ""},              // two bytes at 7-8
    {"abcde\xDF\xBF", "abcde\xDF\xBF", ""},          // two bytes at 6-7, highest continuation
    {"abcd\xE0\xA0\x80", "abcd\xE0\xA0\x80", ""},    // three bytes at 5-7
    {"abcdef\xE2\x82\xAC", "abcdef ", ""},          // three bytes at 7-9
    {"abcde\xEF\xBF\xBF", "abcde  ", ""},           // three bytes at 6-8
    {"abc\xF0\x90\x80\x80", "abc\xF0\x90\x80\x80", ""},  // four bytes at 4-7
    {"abcde\xF4\x8F\xBF\xBF", "abcde  ", ""},       // four bytes at 6-9
    {"abcdef\xF0\x9F\x98\x80 x", "abcdef ", " x"},  // four bytes at 7-10
    {"\xF0\x9F\x98\x80\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80   ", ""},  // the second would cross
    // Not continuation bytes: the lead byte stands alone, kept as typed.
    {"abcde\xC2\x7F", "abcde\xC2\x7F", ""},
    {"abcde\xC2\xC0", "abcde\xC2\xC0", ""},
    {"abcd\xE1\x80\xC0", "abcd\xE1\x80\xC0", ""},
    {"abcde\xE1\x80\x7F", "abcde\xE1\x80", ""},         // a third byte below the continuations
    {"abcde\xF1\x80\x80\x7F", "abcde\xF1\x80", ""},     // a fourth one
    // Each lead byte at the seventh byte, with valid continuation bytes
    // after it: a character that would cross the limit is left out whole; a
    // byte that starts none (its second byte outside the lead's range, or a
    // lead that starts nothing) is kept as typed.
    {"abcdef\xDF\xBF", "abcdef ", ""},                // the highest two-byte lead
    {"abcdef\xE0\xA0\x80", "abcdef ", ""},            // E0: A0 to BF
    {"abcdef\xE0\xBF\xBF", "abcdef ", ""},
    {"abcdef\xE0\x9F\xBF", "abcdef\xE0", ""},
    {"abcdef\xED\x80\x80", "abcdef ", ""},            // ED: 80 to 9F
    {"abcdef\xED\x9F\xBF", "abcdef ", ""},
    {"abcdef\xED\xA0\x80", "abcdef\xED", ""},
    {"abcdef\xF0\x90\x80\x80", "abcdef ", ""},        // F0: 90 to BF
    {"abcdef\xF0\xBF\xBF\xBF", "abcdef ", ""},
    {"abcdef\xF0\x8F\xBF\xBF", "abcdef\xF0", ""},
    {"abcdef\xF4\x80\x80\x80", "abcdef ", ""},        // F4: 80 to 8F
    {"abcdef\xF4\x8F\xBF\xBF", "abcdef ", ""},
    {"abcdef\xF4\x90\x80\x80", "abcdef\xF4", ""},
    {"abcdef\xC0\x80", "abcdef\xC0", ""},              // overlong leads start nothing
    {"abcdef\xC1\xBF", "abcdef\xC1", ""},
    {"abcdef\xF5\x80\x80\x80", "abcdef\xF5", ""},     // past the last character
};

TEST(ReadWord, KeepsSevenBytesOnACharacterBoundary) {
  for (const WordCase& c : wordcases) {
    consolememory(c.input);
    char field[7];
    for (char& ch : field) ch = ' ';
    int kept = readword(field, 7);
    EXPECT_EQ(std::string(field, 7), c.kept) << c.input;
    EXPECT_EQ(kept, int(std::string(c.kept).find_last_not_of(' ') + 1)) << c.input;
    EXPECT_EQ(pendinginput(), c.pending) << c.input;
  }
}

// A NUL byte is no white space: it makes a whole or a real answer
// unreadable (the rest of its line dropped), and it is a byte of a word.
TEST(Read, NulIsNoWhiteSpace) {
  const std::string line("\0" "5\nnext", 7);
  consolememory(line);
  int16_t whole = 1111;
  EXPECT_FALSE(readwhole(whole, nullptr));
  EXPECT_EQ(whole, 1111);
  EXPECT_EQ(pendinginput(), "next");
  consolememory(line);
  double real = -7.5;
  EXPECT_FALSE(readreal(real, nullptr));
  EXPECT_EQ(real, -7.5);
  EXPECT_EQ(pendinginput(), "next");
  const std::string word("ab\0cd x", 7);
  consolememory(word);
  char field[7] = {' ', ' ', ' ', ' ', ' ', ' ', ' '};
  EXPECT_EQ(readword(field, 7), 5);
  EXPECT_EQ(std::string(field, 7), std::string("ab\0cd  ", 7));
  EXPECT_EQ(pendinginput(), " x");
}

TEST(ReadWord, AVeryLongWordIsConsumedWhole) {
  std::string input = std::string(200000, 'x') + " next";
  consolememory(input);
  char field[7];
  EXPECT_EQ(readword(field, 7), 7);
  EXPECT_EQ(pendinginput(), " next");
}

// ---- The passcode setting -----------------------------------------------------------

TEST(ParseWhole, TheWholeTextMustBeOneNumber) {
  struct {
    const char* text;
    bool whole;
    int16_t value;
  } cases[] = {
      {"1234", true, 1234}, {"  1234\n", true, 1234}, {"0x4D2", true, 1234}, {"+7", true, 7},
      {"-5", true, -5},     {"12ab", false, 0},       {"", false, 0},        {"   ", false, 0},
      {"40000", false, 0},  {"12 34", false, 0},      {"+ 1", false, 0},
  };
  for (const auto& c : cases) {
    int16_t value = 0;
    EXPECT_EQ(parsewhole(c.text, value), c.whole) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
}

TEST(ParseWhole, LeavesTheConsoleInputAlone) {
  consolememory("17 rest");
  int16_t value = 0;
  EXPECT_TRUE(parsewhole("99", value));
  EXPECT_EQ(pendinginput(), "17 rest");
}

// ---- Number formats ---------------------------------------------------------------

TEST(FormatReal, DefaultNumberFormat) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct {
    double value;
    const char* text;
  } cases[] = {
      {0.08, "0.08"},         {1234.5, "1234.5"},        {1025, "1025"},
      {840.5, "840.5"},       {-51.25, "-51.25"},        {123456.7, "123457"},
      {100000, "100000"},     {1000000, "1e+06"},        {999999.7, "1e+06"},
      {1234567, "1.23457e+06"}, {0.0001, "0.0001"},      {0.00001, "1e-05"},
      {1.0 / 3, "0.333333"},  {45, "45"},                {0, "0"},
      {-0.0, "-0"},           {inf, "+INF"},             {-inf, "-INF"},
      {nan, "+NAN"},          {-nan, "-NAN"},            {1e100, "1e+100"},
      {1e-100, "1e-100"},     {kDblmax, "1.79769e+308"}, {-1.5e-7, "-1.5e-07"},
      {2.5e-5, "2.5e-05"},    {0.000123456789, "0.000123457"},
      {1021.875, "1021.88"},  {837.9375, "837.938"},     {0.0765, "0.0765"},
      {12345650, "1.23456e+07"},  // an exact tie goes to the even digit
  };
  for (const auto& c : cases) {
    char buffer[numFormatsize];
    int length = formatreal(c.value, buffer);
    EXPECT_EQ(std::string(buffer, size_t(length)), c.text) << c.text;
  }
}

TEST(FormatReal, SameDigitsAsPrintfG) {
  // Random bit patterns, short decimals and halves, against C's "%g".
  std::mt19937_64 random(20261222);
  auto check = [](double value) {
    char mine[numFormatsize], printfs[64];
    int length = formatreal(value, mine);
    int expected = std::snprintf(printfs, sizeof printfs, "%g", value);
    ASSERT_EQ(std::string(mine, size_t(length)), std::string(printfs, size_t(expected)));
    ASSERT_LE(length, numRealmax) << "the pay file's buffer holds no longer number";
  };
  check(-2.2250738585072014e-308);  // the longest form of all
  for (int n = 0; n < 100000; ++n) {
    uint64_t bits = random();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    if (!std::isnan(value) && !std::isinf(value)) check(value);
    double decimal = double(int64_t(random() % 100000000)) / 1000.0;
    check(decimal);
    check(decimal * 1e-7);
    check(decimal + 0.5);
    check(-decimal / double(1ULL << (random() % 30)));
  }
}

TEST(FormatWhole, PlainDecimal) {
  struct {
    int16_t value;
    const char* text;
  } cases[] = {{0, "0"}, {-5, "-5"}, {32767, "32767"}, {-32768, "-32768"}, {83, "83"}};
  for (const auto& c : cases) {
    char buffer[numFormatsize];
    int length = formatwhole(c.value, buffer);
    EXPECT_EQ(std::string(buffer, size_t(length)), c.text);
  }
}

TEST(Write, TextsNumbersAndBytesInOrder) {
  consolememory("");
  writetext("\nID\t");
  writewhole(-3);
  writetext(" ");
  writereal(157.5);
  writebytes("\0", 1);
  EXPECT_EQ(consoleoutput(), std::string("\nID\t-3 157.5\0", 13));
}

}  // namespace

namespace {

// The digit position is applied before the exponent saturates: a value
// whose digits start far behind the point and whose exponent is huge, on
// either side of where the value's exponent saturates (5000).
TEST(ReadReal, AnyDigitPositionMeetsAnyExponent) {
  const std::string tiny = "1.1111111111111111111111e-5";
  const struct {
    std::string text;
    double value;
  } cases[] = {
      {"0." + std::string(4999, '0') + "1e5000\n", 1},
      {"0." + std::string(5001, '0') + "1e5002\n", 1},
      {"0." + std::string(20000, '0') + "1e20001\n", 1},
      {std::string(4999, '1') + "e-5003\n", std::strtod(tiny.c_str(), nullptr)},
      {std::string(5001, '1') + "e-5005\n", std::strtod(tiny.c_str(), nullptr)},
      {"0." + std::string(5001, '0') + "1e5312\n", HUGE_VAL},  // too large: unreadable
      {"1e-6000\n", 0},
  };
  for (const auto& c : cases) {
    consolememory(c.text);
    double value = 0;
    bool bRead = readreal(value, stzRealnotice);
    if (std::isinf(c.value)) {
      EXPECT_FALSE(bRead) << c.text.size();
    } else {
      ASSERT_TRUE(bRead) << c.text.size();
      EXPECT_EQ(value, c.value) << c.text.size();
    }
  }
}

}  // namespace

namespace {

// Numbers exactly halfway between two doubles, or a hair beside halfway,
// where the deciding nonzero digit stands far past the 800 digits the read
// keeps: each reads as strtod reads the same text.
TEST(ReadReal, HalfwayCasesDecidedFarPastTheKeptDigits) {
  const std::string tie1 = "1.00000000000000011102230246251565404236316680908203125";  // 1 + 2^-53
  const std::string tie53 = "9007199254740993";                                        // 2^53 + 1
  const std::string zeros(900, '0');
  const std::string nines(900, '9');
  const std::string cases[] = {
      tie1,                                        // a tie: to the even neighbour, 1
      tie1 + zeros,                                // still a tie: zeros past the kept digits say nothing
      tie53 + zeros + "e-900",                     // the same before the point
      tie1 + zeros + "1",                          // above it: up
      tie1.substr(0, tie1.size() - 1) + "4" + nines,  // below it: down
      "-" + tie1 + zeros + "1",
      tie53,
      tie53 + "." + zeros + "1",
      tie53 + zeros + "1e-901",                    // the digits before the point, then scaled back
      "0." + zeros + tie53 + zeros + "1e916",
      "0." + zeros + tie53 + "e916",
  };
  for (const std::string& text : cases) {
    consolememory(text);
    double value = 0;
    ASSERT_TRUE(readreal(value, nullptr)) << text.substr(0, 40);
    EXPECT_EQ(value, std::strtod(text.c_str(), nullptr)) << text.substr(0, 40) << "... of " << text.size();
  }
  // The cases do decide: the tie and the nudges read as different doubles.
  EXPECT_NE(std::strtod(cases[0].c_str(), nullptr), std::strtod(cases[3].c_str(), nullptr));
  EXPECT_NE(std::strtod(cases[6].c_str(), nullptr), std::strtod(cases[7].c_str(), nullptr));
  EXPECT_EQ(std::strtod(cases[1].c_str(), nullptr), 1.0);
}

}  // namespace

// What the screen is shown of a name: every byte that controls a terminal
// as '?', whatever kind; printable bytes and UTF-8 characters as they are,
// and so the bytes of a character that only look like C1 (its continuation
// bytes 0x80 to 0x9F). The output kept in memory is no terminal: writename
// keeps every byte there.
void intoshown(void* shown, const char* bytes, size_t length) { static_cast<std::string*>(shown)->append(bytes, length); }

TEST(Names, ControlBytesAreShownAsQuestionMarks) {
  const struct {
    std::string name;
    std::string shown;
  } cases[] = {
      {"Smith  ", "Smith  "},
      {"\x1b(0ab  ", "?(0ab  "},          // ESC: line graphics
      {"\x1b[8m   ", "?[8m   "},          // hidden text
      {"\x1b]0;x\x07 ", "?]0;x? "},       // a window title, ended by BEL
      {"a\x7f", "a?"},                    // DEL
      {std::string("b\x00", 2), "b?"},    // NUL
      {"c\x9b" "6n", "c?6n"},             // a lone C1 byte (CSI)
      {"d\xc2\x9b" "6n", "d??6n"},        // U+009B written as UTF-8
      {"e\xc2\x80\xc2\x9f", "e????"},     // U+0080 and U+009F
      {"\xc2\xa0\xc4\x80\xe2\x80\x9c", "\xc2\xa0\xc4\x80\xe2\x80\x9c"},  // U+00A0, U+0100, U+201C
      {"f\xe2\x80", "f\xe2" "?"},          // a cut character: single bytes, the C1 one shown
      {"\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.name));
    std::string shownbytes;
    sinkshownname(intoshown, &shownbytes, c.name.data(), c.name.size());
    EXPECT_EQ(shownbytes, c.shown);
    consolememory("");
    writename(c.name.data(), c.name.size());
    EXPECT_EQ(consoleoutput(), c.name);
  }
}
