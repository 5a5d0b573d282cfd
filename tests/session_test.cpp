// Whole sessions with the built program: scripted input, and standard output
// and pay1.txt compared byte for byte with the texts below.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "records.h"
#include "tests/session.h"
#include "tests/spawn.h"
#include "tests/examples.h"
#include "tests/texts.h"

namespace {


// Waits until the preloaded library's count of calls (FAULT_COUNT) holds a
// poll: the program has begun to wait for its input or its output. False
// if none comes by the deadline (a secondsnow() time).
bool waitpoll(const std::string& calls, double deadline) {
  while (readfile(calls).find("poll\n") == std::string::npos) {
    if (secondsnow() >= deadline) return false;
    usleep(1000);
  }
  return true;
}

class Sessions : public testing::Test {
 protected:
  void SetUp() override { folder = makefolder(); }
  void TearDown() override { removefolder(folder); }
  Session run(const std::string& input, const std::vector<std::string>& env = {}) {
    Session s = runsession(input, folder, env);
    EXPECT_FALSE(s.timedout) << input;
    EXPECT_EQ(s.status, 0) << input;
    return s;
  }
  std::string payfile() { return readfile(folder + "/" + kPayfile); }
  // The program in the folder with the given input, as runprocess takes it.
  Command program(const std::string& input) {
    Command c;
    c.argv = {QUENMAR_BINARY};
    c.env = plainenv();
    c.folder = folder;
    c.input = input;
    return c;
  }
  // An old pay file with the given content.
  void oldpayfile(const char* content) { std::ofstream(folder + "/" + kPayfile) << content; }
  // Every name in the folder, to see that no temporary file is left.
  std::string names() {
    std::string all;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) all += entry.path().filename().string() + " ";
    return all;
  }
  std::string folder;
};

// The dialogue's texts are literal, byte for byte, and the sessions below
// pin them; the version they show must be the project's own.
TEST(Version, TheDialogueShowsTheProjectVersion) {
  EXPECT_NE(kSplash.find("\n*****                     Quenmar  " QUENMAR_VERSION "    "), std::string::npos);
  EXPECT_NE(kWelcome.find("\nWelcome to Quenmar " QUENMAR_VERSION " by\n"), std::string::npos);
  EXPECT_NE(kFarewell.find("\nThank you for using Quenmar " QUENMAR_VERSION " by\n"), std::string::npos);
}

TEST_F(Sessions, AnsweredFiveAtTheFirstQuestion) {
  EXPECT_EQ(run("5\n").output, kStart + kFarewell);
  EXPECT_EQ(payfile(), "<missing>");
}

TEST_F(Sessions, EveryAnswerButOneLeavesAtOnce) {
  for (const char* answer : {"0\n", "2\n", "7\n", "x\n", "65537\n", "-1\n", ""})
    EXPECT_EQ(run(answer).output, kStart + kFarewell) << answer;
}

TEST_F(Sessions, InvalidSelectionsCountAgainAndExit) {
  std::string out = run("1\n2\n0\n8\n9\n11\n-1\n65537\nabc\n4\n3\n10\n1\n10\n5\n").output;
  std::string expected = kStart + kCount + kMenu;
  for (int n = 0; n < 7; ++n) expected += kInvalid + kMenu;
  expected += kCount + kMenu + kExit + kMenu + kExit + kFarewell;
  EXPECT_EQ(out, expected);
}

// Only the eight selections of the menu call a routine: every other whole
// number near them, and the ends of the range, is refused and calls none
// (a routine would show its text, or its absence would end the run).
TEST_F(Sessions, EverySelectionButTheMenusEightIsRefused) {
  std::string input = "1 0";
  std::string expected = kStart + kCount + kMenu;
  for (int selection = -40; selection <= 60; ++selection) {
    if ((selection >= 1 && selection <= 7) || selection == 10) continue;
    input += ' ';
    input += std::to_string(selection);
    expected += kInvalid + kMenu;
  }
  for (const char* selection : {"-32768", "32767", "0x0B", "014", "255", "256", "4096"}) {
    input += std::string(" ") + selection;
    expected += kInvalid + kMenu;
  }
  EXPECT_EQ(run(input + " 10 5\n").output, expected + kExit + kFarewell);
  EXPECT_EQ(payfile(), "<missing>");
}

TEST_F(Sessions, ExitConfirmationStaysForEveryAnswerButFive) {
  std::string out = run("1 0 10 1 10 0 10 7 10 x\n10 5").output;
  EXPECT_EQ(out, kStart + kCount + kMenu + kExit + kMenu + kExit + kMenu + kExit + kMenu + kExit +
                     kMenu + kExit + kFarewell);
}

TEST_F(Sessions, BulkEntryWarningAnsweredOtherThanOne) {
  std::string out = run("1 1 1 5 1 2 1 x\n10 5").output;
  EXPECT_EQ(out, kStart + kCount + kMenu + kWarning + kMenu + kWarning + kMenu + kWarning + kMenu +
                     kExit + kFarewell);
}

TEST_F(Sessions, InputEndingAtAnyQuestionEndsTheProgram) {
  EXPECT_EQ(run("1\n").output, kStart + kCount + kFarewell);
  EXPECT_EQ(run("1\n3\n").output, kStart + kCount + kMenu + kFarewell);
  EXPECT_EQ(run("1\n3\n10\n").output, kStart + kCount + kMenu + kExit + kFarewell);
  EXPECT_EQ(run("1\n3\n10").output, kStart + kCount + kMenu + kExit + kFarewell);
  EXPECT_EQ(run("1\n3\n10\n\n   \n").output, kStart + kCount + kMenu + kExit + kFarewell);
  EXPECT_EQ(run("1\n3\nabc").output, kStart + kCount + kMenu + kInvalid + kMenu + kFarewell);
}

TEST_F(Sessions, ACountAboveTheTableIsAskedAgain) {
  EXPECT_EQ(run("1\n" + std::to_string(kTablesize + 1) + "\n" + std::to_string(kTablesize) + "\n10\n5\n").output,
            kStart + kCount + kAtmost + kCount + kMenu + kExit +
                kFarewell);
}

TEST_F(Sessions, BlankLinesAnswerNothingAndAskNothingAgain) {
  EXPECT_EQ(run("\n\n1\n\n  \t\n1\n\n10\n\n5\n").output, kStart + kCount + kMenu + kExit + kFarewell);
}

// The typical run: two records typed, computed, listed, saved.
TEST_F(Sessions, TypicalRun) {
  std::string out = run(
                        "1\n2\n"
                        "1\n1\n"
                        "1001\nSmith\nAnn\n10\n45\n40\n"
                        "-3\nGone\nAway\n12.5\n42.5\n38\n"
                        "2\n3\n7\n10\n5\n")
                        .output;
  std::string entry =
      kWarning + recordquestions(1, false) + recordquestions(2, false);
  std::string listing =
      kListhead +
      "\n" + kSmithlisted +
      "\nNo data for employee";
  EXPECT_EQ(out, kStart + kCount + kMenu + entry + kMenu + kMenu + listing + kMenu +
                     kSaved + kMenu + kExit + kFarewell);
  EXPECT_EQ(payfile(),
            kFilehead +
            "\r\n" + kSmithfiled +
            "\r\nNo data for employee");
}

// A full table of the longest row the program can write: the five-digit
// ID, names of seven bytes with a two-byte letter, and every number as long
// as it can be (13 bytes; 12 for the overtime and the week that gives it,
// which are positive). The pay file's buffer holds exactly this.
TEST_F(Sessions, AFullTableOfTheLongestRows) {
  std::string input = "1\n" + std::to_string(numTablesize) + "\n1\n1\n";
  for (int n = 0; n < numTablesize; ++n) input += "32767 M\xC3\xBCller Andr\xC3\xA9" "a -1.23457e-250 1.23459e+100 -1.23457e-100\n";
  input += "2\n7\n10\n5\n";
  Session s = run(input);
  EXPECT_NE(s.output.find(kSaved), std::string::npos);
  const std::string row =
      "\r\n32767\t" + padded("M\xC3\xBCller") + "\t" + padded("Andr\xC3\xA9" "a") + "\t-1.23457e-250\t1.23459e+100\t-1.23457e-100\t-1.23457e-100"
      "\t1.23459e+100\t-2.28628e-150\t-1.82903e-151\t-1.14314e-151\t-6.85884e-152\t-4.57256e-152"
      "\t-4.11531e-151\t-1.87475e-150";
  ASSERT_EQ(row.size(), size_t(2 + 6 + 2 * (kNamewidth + 1) + 10 * 14 + 2 * 13 - 1));  // CR LF, ID, names, numbers
  std::string expected = kFilehead;
  for (int n = 0; n < numTablesize; ++n) expected += row;
  EXPECT_EQ(payfile(), expected);
}

TEST_F(Sessions, CountLoweredAndRaisedKeepsTheRecords) {
  std::string out = run(
                        "1 5 1 1 "
                        "1 A a 1 40 40 2 B b 2 40 40 3 C c 3 40 40 4 D d 4 40 40 5 E e 5 40 40\n"
                        "2 4 3 3 4 5 3 10 5\n")
                        .output;
  // Count 3: three rows; count 5: all five back with their computed figures.
  std::string three =
      kListhead +
      "\n1\t" + padded("A") + "\t" + padded("a") + "\t   1\t 80\t 0\t 80\t14.4\t65.6"
      "\n2\t" + padded("B") + "\t" + padded("b") + "\t   2\t 80\t 0\t 160\t28.8\t131.2"
      "\n3\t" + padded("C") + "\t" + padded("c") + "\t   3\t 80\t 0\t 240\t43.2\t196.8";
  std::string five = three +
                     "\n4\t" + padded("D") + "\t" + padded("d") + "\t   4\t 80\t 0\t 320\t57.6\t262.4"
                     "\n5\t" + padded("E") + "\t" + padded("e") + "\t   5\t 80\t 0\t 400\t72\t328";
  size_t start = out.find(kCount, kStart.size() + 1);
  ASSERT_NE(start, std::string::npos);
  EXPECT_EQ(out.substr(start), kCount + kMenu + three + kMenu + kCount + kMenu + five + kMenu + kExit +
                                   kFarewell);
}

TEST_F(Sessions, EditAndRateChangeWithThePasscode) {
  std::string out = run(
                        "1 1 1 1 " + kSmithanswers + "\n"
                        "5\n1\n1002\nJones\nBob\n20\n40\n40\n"
                        "6\n4321\n0.0765\n0.06\n0.03\n0.02\n"
                        "2 3 10 5\n",
                        {"QUENMAR_PASSCODE=4321"})
                        .output;
  std::string edit =
      kNumberedhead +
      "\n 1.) 1001\t" + padded("Smith") + "\t" + padded("Ann") + "\t   10\t 0\t 0\t 0\t0\t0"
      "\nEnter number of employee record to edit: " +
      recordquestions(1, true);
  std::string rates = kApproval + kPasscodeprompt +
                      ratedialogue({"0.08", "0.05", "0.03", "0.02"}, {"0.0765", "0.06", "0.03", "0.02"});
  std::string listing =
      kListhead +
      "\n1002\t" + padded("Jones") + "\t" + padded("Bob") + "\t   20\t 80\t 0\t 1600\t298.4\t1301.6";
  size_t start = out.find(edit);
  ASSERT_NE(start, std::string::npos) << out;
  EXPECT_EQ(out.substr(start), edit + kMenu + rates + kMenu + kMenu + listing + kMenu + kExit + kFarewell);
}

TEST_F(Sessions, RateChangeWithoutAPasscodeSetting) {
  for (const std::vector<std::string>& env :
       {std::vector<std::string>{}, {"QUENMAR_PASSCODE=12ab"}, {"QUENMAR_PASSCODE=0"}, {"QUENMAR_PASSCODE=40000"}}) {
    EXPECT_EQ(run("1 0 6 10 5\n", env).output,
              kStart + kCount + kMenu + kApproval + kNopasscode + kMenu + kExit + kFarewell);
  }
}

// What a script sees of each way a run goes: its status and its standard
// error, with standard output and standard error on one pipe in the order
// they were written.
TEST_F(Sessions, TheStatusAndStandardErrorTellEachOutcome) {
  NEED_EXACT_COPIES();
  const std::string failed = kNotsaved + "Is a directory\n" + "quenmar: cannot save " + kPayfile + ": Is a directory\n";
  const std::string refused = kNotsaved + "Input/output error\n" + "quenmar: cannot save " + kPayfile + ": Input/output error\n";
  struct {
    const char* what;
    std::string input;
    std::string fault;   // FAULT_FAIL for the run, or none
    std::string old;     // pay1.txt before: "" none, "folder", or a file of this mode (octal)
    bool outputfull;     // standard output is /dev/full
    int status;
    std::string both;    // standard output and standard error as one stream
  } cases[] = {
      {"a normal end", "1 0 10 5\n", "", "", false, 0, kStart + kCount + kMenu + kExit + kFarewell},
      {"the end of input before the exit confirmation", "1 0 10\n", "", "", false, 0,
       kStart + kCount + kMenu + kExit + kFarewell},
      {"a failed save", "1 0 7 10 5\n", "", "folder", false, 1,
       kStart + kCount + kMenu + failed + kMenu + kExit + kFarewell},
      // The end of input tells it as well as the exit does.
      {"the end of input after a failed save", "1 0 7\n", "", "folder", false, 1,
       kStart + kCount + kMenu + failed + kMenu + kFarewell},
      // Standard output that fails as the save's message goes out: the
      // screen's text is not tried again once standard error has spoken, and
      // the run ends with both reasons.
      {"standard output failing before the save's message", "1 0 7 10 5\n", "write:2:5", "folder", false, 1,
       kStart + "quenmar: cannot save " + kPayfile + ": Is a directory\n" +
           "quenmar: cannot write standard output: Input/output error\n"},
      {"a failed and then a successful save", "1 0 7 7 10 5\n", "rename:1:5", "", false, 1,
       kStart + kCount + kMenu + refused + kMenu + kSaved + kMenu + kExit + kFarewell},
      {"a refused answer", "1 0 x\n10 5\n", "", "", false, 0,
       kStart + kCount + kMenu + kInvalid + kMenu + kExit + kFarewell},
      {"a wrong passcode", "1 0 6 1357 10 5\n", "", "", false, 0,
       kStart + kCount + kMenu + kApproval + kPasscodeprompt + kMenu + kExit + kFarewell},
      // One that cannot be told for another reason may be a terminal: echo
      // is tried, and where it cannot go off the passcode is not asked for,
      // and what is left of the line is dropped; the next line is read.
      {"isatty failing with EIO", "1 0 6 1357\n10 5\n", "isatty:1:5", "", false, 0,
       kStart + kCount + kMenu + kApproval + "quenmar: cannot turn off echo: Inappropriate ioctl for device\n" +
           kMenu + kExit + kFarewell},
      {"isatty failing with EIO, the line without its end", "1 0 6 1357", "isatty:1:5", "", false, 0,
       kStart + kCount + kMenu + kApproval + "quenmar: cannot turn off echo: Inappropriate ioctl for device\n" +
           kMenu + kFarewell},
      {"a failed output", "1 0 10 5\n", "", "", true, 1,
       "quenmar: cannot write standard output: No space left on device\n"},
      // The file is in place when the folder cannot be flushed: the save
      // stands, and standard error says what may not last.
      {"a folder that cannot be flushed", "1 0 7 10 5\n", "fsync:2:5", "", false, 0,
       kStart + kCount + kMenu + "quenmar: cannot sync the folder of " + kPayfile + ": Input/output error\n" + kSaved +
           kMenu + kExit + kFarewell},
      // The folder that cannot even be opened (with no old file, the
      // save's second open, after its new file's) is told so too; an
      // interrupted open is retried.
      {"a folder that cannot be opened to be flushed", "1 0 7 10 5\n", "open:2:13", "", false, 0,
       kStart + kCount + kMenu + "quenmar: cannot sync the folder of " + kPayfile + ": Permission denied\n" + kSaved +
           kMenu + kExit + kFarewell},
      {"an interrupted open of the folder", "1 0 7 10 5\n", "open:2:4", "", false, 0,
       kStart + kCount + kMenu + kSaved + kMenu + kExit + kFarewell},
      // A standard input whose kind cannot be told for EINVAL is no terminal:
      // the passcode is read as any answer, with no word about echo.
      {"isatty failing with EINVAL", "1 0 6 1357 10 5\n", "isatty:1:22", "", false, 0,
       kStart + kCount + kMenu + kApproval + kPasscodeprompt + kMenu + kExit + kFarewell},
      // A file system that cannot flush a folder at all has nothing to say.
      {"a file system that cannot flush a folder (EINVAL)", "1 0 7 10 5\n", "fsync:2:22", "", false, 0,
       kStart + kCount + kMenu + kSaved + kMenu + kExit + kFarewell},
      {"a file system that cannot flush a folder (ENOTSUP)", "1 0 7 10 5\n", "fsync:2:95", "", false, 0,
       kStart + kCount + kMenu + kSaved + kMenu + kExit + kFarewell},
      // A mode refused where the new file is no wider than the old: a note
      // once the file is in place, after the screen so far.
      {"a mode not kept", "1 0 7 10 5\n", "fchmod:1:1", "600", false, 0,
       kStart + kCount + kMenu + "quenmar: " + kPayfile + ": mode not kept: Operation not permitted\n" + kSaved + kMenu +
           kExit + kFarewell},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(folder + "/" + kPayfile);
    if (c.old == "folder") std::filesystem::create_directory(folder + "/" + kPayfile);
    else if (!c.old.empty()) {
      oldpayfile("old");
      ASSERT_EQ(chmod((folder + "/" + kPayfile).c_str(), mode_t(std::stoi(c.old, nullptr, 8))), 0);
    }
    int both[2];
    ASSERT_EQ(pipe2(both, O_CLOEXEC), 0);
    Command command = program(c.input);
    std::vector<std::string> settings = {"FAULT_NOWAIT=1", "QUENMAR_PASSCODE=2468"};
    if (!c.fault.empty()) settings.push_back("FAULT_FAIL=" + c.fault);
    command.env = plainenv(faults(settings));
    command.stdoutfd = c.outputfull ? open("/dev/full", O_WRONLY | O_CLOEXEC) : both[1];
    command.stderrfd = both[1];
    Outcome o = runprocess(command);
    if (c.outputfull) close(command.stdoutfd);
    close(both[1]);
    std::string shown = readtoend(both[0]);
    EXPECT_FALSE(o.timedout);
    EXPECT_EQ(o.status, c.status);
    EXPECT_EQ(shown, c.both);
  }
}

// Each step of a save that fails says exactly why on standard error, once,
// and nothing else (its temporary file was removed, so nothing is left
// behind to name); the folder holds the old file alone. So does a save
// whose place is taken by a folder, and a write that makes no progress
// fails the save instead of trying for ever.
TEST_F(Sessions, EachFailedStepOfASaveSaysExactlyItsReason) {
  NEED_EXACT_COPIES();
  struct {
    std::vector<std::string> fault;  // none: pay1.txt is a folder
    const char* reason;
  } cases[] = {
      {{}, "Is a directory"},
      {{"FAULT_FAIL=open:2:28"}, "No space left on device"},     // no new file (after the old file's look)
      {{"FAULT_WRITE_ZERO=file"}, "Input/output error"},          // its content, no progress
      {{"FAULT_FAIL=fchmod:1:5"}, "Input/output error"},         // its access
      {{"FAULT_FAIL=fsync:1:5"}, "Input/output error"},          // its flush
      {{"FAULT_FAIL=close:2:122"}, "Disk quota exceeded"},        // its close (after the old file's look)
      {{"FAULT_FAIL=rename:1:18"}, "Invalid cross-device link"},  // putting it in place
      // A close that fails after the write did: the first failure is the reason.
      {{"FAULT_WRITE_ZERO=file", "FAULT_FAIL=close:2:122"}, "Input/output error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault.empty() ? "a folder" : c.fault[0]);
    std::filesystem::remove_all(folder + "/" + kPayfile);
    if (c.fault.empty()) std::filesystem::create_directory(folder + "/" + kPayfile);
    else oldpayfile("old");
    Session s = c.fault.empty() ? runsession("1 0 7 10 5\n", folder)
                                : runsession("1 0 7 10 5\n", folder, faults(c.fault));
    EXPECT_FALSE(s.timedout);
    EXPECT_EQ(s.status, 1);
    EXPECT_EQ(s.errors, std::string("quenmar: cannot save " + kPayfile + ": ") + c.reason + "\n");
    EXPECT_EQ(s.output, kStart + kCount + kMenu + kNotsaved + c.reason + "\n" + kMenu + kExit + kFarewell);
    if (!c.fault.empty()) {
      EXPECT_EQ(payfile(), "old");
    }
    EXPECT_EQ(names(), kPayfilelisted);
  }
}

// An interruption (EINTR) of any call of a save changes nothing a user
// sees: the same screen, a whole new file, nothing on standard error. A
// close that was interrupted has let its descriptor go all the same. The
// opens are the old file's look where there is one, the new file's (each
// try under a fresh name) and the folder's.
TEST_F(Sessions, AnInterruptedSaveIsTheSameSave) {
  NEED_EXACT_COPIES();
  for (bool old : {false, true}) {
    for (const char* fault : {"open:1:4", "write:2:4", "fsync:1:4", "close:1:4", "close:2:4", "open:2:4",
                              "open:3:4", "fsync:2:4"}) {
      if (!old && std::string(fault) == "open:3:4") continue;  // the folder's open is the second
      SCOPED_TRACE(std::string(fault) + (old ? " over an old file" : ""));
      std::filesystem::remove(folder + "/" + kPayfile);
      if (old) oldpayfile("old");
      Session s = runsession("1 0 7 10 5\n", folder, faults({std::string("FAULT_FAIL=") + fault}));
      EXPECT_EQ(s.status, 0);
      EXPECT_EQ(s.errors, "");
      EXPECT_EQ(s.output, kStart + kCount + kMenu + kSaved + kMenu + kExit + kFarewell);
      EXPECT_EQ(payfile(), kFilehead);
      EXPECT_EQ(names(), kPayfilelisted);
    }
  }
}

// A wait for a non-blocking standard input or output that cannot be made
// (poll itself fails, here for want of memory) is a failure of that
// stream, told as such; an interrupted wait is waited again.
TEST_F(Sessions, AWaitThatFailsIsAFailureOfItsStream) {
  struct {
    bool output;  // the full output waited for, else the empty input
    const char* fault;
    int status;
    std::string err;
  } cases[] = {
      {false, "poll:1:12", 1, "quenmar: cannot read standard input: Cannot allocate memory\n"},
      {false, "poll:1:4", 0, ""},
      {true, "poll:1:12", 1, "quenmar: cannot write standard output: Cannot allocate memory\n"},
      {true, "poll:1:4", 0, ""},
  };
  std::string listings = "1 " + std::to_string(kTablesize);
  for (int n = 0; n < 5; ++n) listings += " 3";  // far more than a pipe of one page holds
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.output ? "output " : "input ") + c.fault);
    int in[2], out[2];
    ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    if (c.output) {
      ASSERT_GE(fcntl(out[1], F_SETPIPE_SZ, 4096), 4096);
      fcntl(out[1], F_SETFL, O_NONBLOCK);
      const std::string input = listings + " 10 5\n";
      ASSERT_EQ(write(in[1], input.data(), input.size()), ssize_t(input.size()));
      close(in[1]);
    } else {
      fcntl(in[0], F_SETFL, O_NONBLOCK);
    }
    const std::string calls = folder + "/calls.txt";
    std::filesystem::remove(calls);
    Command command = program("");
    command.env = plainenv(faults({"FAULT_COUNT=" + calls, std::string("FAULT_FAIL=") + c.fault}));
    int errors[2];
    ASSERT_EQ(pipe2(errors, O_CLOEXEC), 0);
    pid_t pid = startprocess(command, in[0], out[1], errors[1]);
    close(in[0]);
    close(out[1]);
    close(errors[1]);
    // The input comes, and the output is read, only once the program waits;
    // a program whose wait failed has ended and takes no input.
    const double deadline = secondsnow() + 10;
    (void)waitpoll(calls, deadline);
    if (!c.output) {
      if (c.status == 0) {
        EXPECT_EQ(write(in[1], "1 0 10 5\n", 9), 9);
      }
      close(in[1]);
    }
    std::string shown, err;
    Outcome r = waitprocess(pid, deadline, {{out[0], &shown}, {errors[0], &err}});
    close(out[0]);
    close(errors[0]);
    EXPECT_FALSE(r.timedout);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(err, c.err);
    if (c.status == 0) {
      EXPECT_TRUE(shown.ends_with(kExit + kFarewell)) << shown.size();
    }
  }
}

// Standard output that cannot be written fails the run, with the reason.
TEST_F(Sessions, OutputThatCannotBeWrittenFailsTheRun) {
  enum How { full, closed, noprogress };
  struct {
    How how;
    const char* input;
    const char* reason;
  } cases[] = {
      {full, "1 0 3 10 5\n", "No space left on device"},  // a full device
      {closed, "5\n", "Bad file descriptor"},            // closed
      {noprogress, "5\n", "Input/output error"},         // a write that makes no progress
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    Command command = program(c.input);
    if (c.how == full) command.stdoutfd = open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (c.how == closed) command.closed = {1};
    if (c.how == noprogress) command.env = plainenv(faults({"FAULT_WRITE_ZERO=stdout"}));
    Outcome r = runprocess(command);
    if (c.how == full) close(command.stdoutfd);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, std::string("quenmar: cannot write standard output: ") + c.reason + "\n");
    if (c.how == noprogress) {
      EXPECT_EQ(r.out, "");
    }
  }
}

TEST_F(Sessions, AReadErrorIsReportedAfterTheFarewell) {
  // Standard input is a folder: reading it fails with EISDIR.
  Command c = program("");
  c.stdinfd = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  Outcome r = runprocess(c);
  close(c.stdinfd);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, kStart + kFarewell);
  EXPECT_EQ(r.err, "quenmar: cannot read standard input: Is a directory\n");
}

// Under --strict a failed read ends the run as the end of input does there:
// without the farewell, the line and the question said with the reason.
TEST_F(Sessions, AReadErrorStopsAStrictRunWithItsReason) {
  Command c = program("");
  c.argv.push_back("--strict");
  c.stdinfd = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  Outcome r = runprocess(c);
  close(c.stdinfd);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, kStart);
  EXPECT_EQ(r.err, "quenmar: line 1: run-or-exit question: cannot read standard input: Is a directory\n");
}

// Everything written to standard output is delivered before each message
// on standard error: with both on one pipe, as 2>&1 gives them to a log,
// each message follows the text it belongs with.
TEST_F(Sessions, StandardOutputComesBeforeEveryMessage) {
  struct {
    const char* fault;
    const char* input;
    std::string expected;
    int status;
  } cases[] = {
      // The folder's flush fails after the rename: said before the save's answer.
      {"FAULT_FAIL=fsync:2:5", "1 0 7 10 5\n",
       kStart + kCount + kMenu + "quenmar: cannot sync the folder of " + kPayfile + ": Input/output error\n" + kSaved + kMenu +
           kExit + kFarewell,
       0},
      // A read error: after the farewell.
      {"FAULT_FAIL=read:2:5", "1 0\n",
       kStart + kCount + kMenu + kFarewell + "quenmar: cannot read standard input: Input/output error\n", 1},
  };
  for (const auto& c : cases) {
    int both[2];
    ASSERT_EQ(pipe2(both, O_CLOEXEC), 0);
    Command command = program(c.input);
    command.env = plainenv(faults({c.fault}));
    command.stdoutfd = both[1];
    command.stderrfd = both[1];
    Outcome r = runprocess(command);
    close(both[1]);
    std::string log = readtoend(both[0]);
    EXPECT_EQ(r.status, c.status) << c.fault;
    EXPECT_EQ(log, c.expected) << c.fault;
  }
}

TEST_F(Sessions, NonBlockingInputIsWaitedFor) {
  int in[2], out[2];
  ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
  fcntl(in[0], F_SETFL, O_NONBLOCK);  // as a careless parent may leave it
  // The input comes only once the program waits for it in poll (the
  // preloaded library counts its calls): its read met EAGAIN.
  const std::string calls = folder + "/calls.txt";
  Command c = program("");
  c.env = plainenv(faults({"FAULT_COUNT=" + calls}));
  pid_t pid = startprocess(c, in[0], out[1], -1);
  close(in[0]);
  close(out[1]);
  const double deadline = secondsnow() + 10;
  EXPECT_TRUE(waitpoll(calls, deadline)) << "the program never waited for its input";
  int status = 0;
  EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0) << "the program waits while no input has come";
  ASSERT_EQ(write(in[1], "1 0 10 5\n", 9), 9);
  close(in[1]);
  std::string shown;
  Outcome r = waitprocess(pid, deadline, {{out[0], &shown}});
  close(out[0]);
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(r.timedout);
  EXPECT_EQ(shown, kStart + kCount + kMenu + kExit + kFarewell);
}

// A standard input left non-blocking and empty for a second: the program
// sleeps in poll meanwhile, it does not spin.
TEST_F(Sessions, AnEmptyNonBlockingInputIsWaitedForAsleep) {
  int in[2], out[2];
  ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
  fcntl(in[0], F_SETFL, O_NONBLOCK);
  pid_t pid = startprocess(program(""), in[0], out[1], -1);
  close(in[0]);
  close(out[1]);
  sleep(1);
  ASSERT_EQ(write(in[1], "5\n", 2), 2);
  close(in[1]);
  std::string shown = readtoend(out[0]);
  int status = 0;
  rusage usage{};
  ASSERT_EQ(wait4(pid, &status, 0, &usage), pid);
  EXPECT_EQ(shown, kStart + kFarewell);
  double cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  EXPECT_LT(cpu, 0.3) << "seconds of processor time in a second of waiting";
}

// The wait is pinned where it is asked for: the preloaded library records
// the length of every sleep the program asks for, and the wrong passcode's
// is one sleep of exactly 2000 milliseconds; the right one asks for none.
TEST_F(Sessions, AWrongPasscodeCostsTwoSecondsAndTheRightOneNothing) {
  const std::string sleeps = folder + "/sleeps.txt";
  std::vector<std::string> env = faults({"QUENMAR_PASSCODE=4711", "FAULT_SLEEPLOG=" + sleeps});
  const std::string approval = kApproval + kPasscodeprompt;
  double start = secondsnow();
  EXPECT_EQ(run("1 0 6 1234 10 5\n", env).output, kStart + kCount + kMenu + approval + kMenu + kExit + kFarewell);
  // Two seconds, not less and not much more: the rest of the run takes
  // milliseconds, and a loaded machine is given a second and a half.
  const double waited = secondsnow() - start;
  EXPECT_GE(waited, 2.0);
  EXPECT_LT(waited, 3.5);
  EXPECT_EQ(readfile(sleeps), "2000\n");
  std::filesystem::remove(sleeps);
  start = secondsnow();
  run("1 0 6 4711 0.08 0.05 0.03 0.02 10 5\n", env);
  EXPECT_LT(secondsnow() - start, 1.0);
  EXPECT_FALSE(std::filesystem::exists(sleeps)) << readfile(sleeps);
}

// What was written before the wrong passcode's wait is on the screen
// during it, not only after: with every answer given at once, nothing else
// delivers the passcode prompt before the wait. The program stops itself
// just before it sleeps (the preloaded library raises SIGSTOP), and what it
// has delivered by then is read.
TEST_F(Sessions, TheOutputBeforeTheWaitIsDeliveredBeforeIt) {
  Command c = program("");
  c.env = plainenv(faults({"QUENMAR_PASSCODE=4711", "FAULT_NOWAIT=1",
                           "FAULT_RAISE=clock_nanosleep:1:" + std::to_string(SIGSTOP)}));
  int in[2], out[2];
  ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
  const std::string input = "1 0 6 1234 10 5\n";
  ASSERT_EQ(write(in[1], input.data(), input.size()), ssize_t(input.size()));
  close(in[1]);
  pid_t pid = startprocess(c, in[0], out[1], -1);
  close(in[0]);
  close(out[1]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, WUNTRACED), pid);
  ASSERT_TRUE(WIFSTOPPED(status)) << "stopped at the wait";
  fcntl(out[0], F_SETFL, O_NONBLOCK);
  std::string before;
  char bytes[4096];
  for (ssize_t n; (n = read(out[0], bytes, sizeof bytes)) > 0;) before.append(bytes, size_t(n));
  EXPECT_EQ(before, kStart + kCount + kMenu + kApproval + kPasscodeprompt);
  kill(pid, SIGCONT);
  fcntl(out[0], F_SETFL, 0);
  std::string after;
  Outcome r = waitprocess(pid, secondsnow() + 10, {{out[0], &after}});
  close(out[0]);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(before + after, kStart + kCount + kMenu + kApproval + kPasscodeprompt + kMenu + kExit + kFarewell);
}

// A script's answers in a file, with more of them after a wrong passcode
// than the input buffer holds: the wait keeps a full buffer of them, and
// the rest is read after it, so that the session goes on as they say.
TEST_F(Sessions, AnswersBeyondAFullInputBufferAreKeptThroughTheWait) {
  std::string input = "1 0 6 1234";
  input.append(100000, ' ');
  input += "10 5\n";
  const std::string answers = folder + "/answers.txt";
  std::ofstream(answers) << input;
  Command c = program("");
  c.env = plainenv(faults({"FAULT_NOWAIT=1", "QUENMAR_PASSCODE=4711"}));
  c.stdinfd = open(answers.c_str(), O_RDONLY | O_CLOEXEC);
  Outcome r = runprocess(c);
  close(c.stdinfd);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, kStart + kCount + kMenu + kApproval + kPasscodeprompt + kMenu + kExit + kFarewell);
}

// A save that a signal interrupts while the new file is flushed to disk
// (the preloaded fault sends it then) still finishes: the file in place is
// whole and no temporary file is left; then the signal ends the program.
// Before it does, the save's outcome is complete: the folder is flushed and
// what the new file did not keep is said, as root without the right to
// change owners saving over another user's file shows (its owner loses it).
TEST_F(Sessions, ASignalDuringASaveLeavesNoTemporaryFile) {
  // (SEGV, BUS, FPE, ILL and TRAP as another process would send them.)
  for (int number : {SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGALRM, SIGPIPE, SIGXCPU, SIGRTMIN, SIGSEGV, SIGBUS, SIGFPE,
                     SIGILL, SIGTRAP}) {
    std::filesystem::remove_all(folder);
    std::filesystem::create_directory(folder);
    oldpayfile("old");
    Session s = runsession("1 1 1 1 " + kSmithanswers + " 2 7 10 5\n", folder,
                           faults({"FAULT_FSYNC_SIGNAL=" + std::to_string(number)}));
    EXPECT_EQ(s.status, 128 + number);
    EXPECT_EQ(names(), kPayfilelisted) << number;
    EXPECT_TRUE(payfile().ends_with("\r\n" + kSmithfiled))
        << number;
  }
  if (geteuid() != 0 || !std::filesystem::exists("/usr/bin/setpriv")) {
    std::cout << "[  SKIPPED ] the owner not kept: needs root and setpriv (util-linux)\n";
    return;
  }
  const std::string tracefolder = makefolder(), trace = tracefolder + "/trace";
  for (int number : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(number);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directory(folder);
    std::filesystem::remove(trace);
    oldpayfile("old");
    ASSERT_EQ(chown((folder + "/" + kPayfile).c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod((folder + "/" + kPayfile).c_str(), 0640), 0);
    // The fault library for the program alone, not setpriv (by its name in
    // its folder, as faults() gives it, for a folder whose name holds spaces).
    Command c = program("1 1 1 1 1001 Smith Ann 10 45 40 2 7 10 5\n");
    c.argv = {"/usr/bin/setpriv", "--bounding-set=-chown", QUENMAR_LAUNCH, "-", "-", "-", QUENMAR_BINARY};
    std::vector<std::string> settings = faults({"FAULT_FSYNC_SIGNAL=" + std::to_string(number), "FAULT_TRACE=" + trace});
    settings[0] = "LAUNCH_PRELOAD=" + std::filesystem::path(QUENMAR_FAULT).filename().string();
    c.env = plainenv(settings);
    Outcome r = runprocess(c);
    EXPECT_EQ(r.status, 128 + number);
    // (Where no exact copy can be made, the old file's ACL is not kept either, since none can be told.)
    EXPECT_EQ(r.err, kExactcopies ? "quenmar: " + kPayfile +
                                        ": now the saver's alone; owner, group and mode not kept: Operation not permitted\n"
                                  : alonenote(kPayfile, "owner, group, ACL and mode"))
        << "the old owner's loss is told before the signal ends the run";
    EXPECT_EQ(names(), kPayfile + " ");
    const std::string calls = readfile(trace);
    size_t renamed = calls.find("rename temporary " + kPayfile + "\n");
    ASSERT_NE(renamed, std::string::npos) << calls;
    bool flushed = false;
    std::istringstream after(calls.substr(renamed));
    for (std::string line; std::getline(after, line);)
      flushed = flushed || (line.starts_with("fsync ") && line.ends_with(" folder"));
    EXPECT_TRUE(flushed) << "the folder is flushed before the signal ends the run:\n" << calls;
  }
  removefolder(tracefolder);
}

// A file-size limit (ulimit -f 0) reaches the program as EFBIG: a save
// fails with its reason and the session goes on; a standard output
// redirected to a file ends the run with the reason and status 1.
TEST_F(Sessions, AFileSizeLimitIsReportedNotFatal) {
  oldpayfile("old");
  Command save = program("1 0 7 10 5\n");
  save.filesizelimit = 0;
  Outcome r = runprocess(save);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "quenmar: cannot save " + kPayfile + ": File too large\n");
  EXPECT_EQ(r.out, kStart + kCount + kMenu + kNotsaved + "File too large\n" + kMenu + kExit + kFarewell);
  EXPECT_EQ(payfile(), "old");
  EXPECT_EQ(names(), kPayfilelisted);

  Command redirected = program("5\n");
  redirected.filesizelimit = 0;
  redirected.stdoutfd = open((folder + "/out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  r = runprocess(redirected);
  close(redirected.stdoutfd);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "quenmar: cannot write standard output: File too large\n");
}

// A standard output left non-blocking that fills up is waited for: all of
// the output arrives, and the session ends as it would. The pipe is shrunk
// to one page, and nothing is read from it until the program waits in poll
// (the preloaded library counts its calls): its writes meet EAGAIN.
TEST_F(Sessions, ANonBlockingOutputThatFillsUpIsWaitedFor) {
  std::string input = "1 " + std::to_string(numTablesize);
  for (int n = 0; n < 20; ++n) input += " 3";  // 20 listings of a full table: far more than the pipe holds
  input += " 10 5\n";
  int out[2];
  ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
  ASSERT_GE(fcntl(out[1], F_SETPIPE_SZ, 4096), 4096);
  ASSERT_LT(fcntl(out[1], F_GETPIPE_SZ), 65536);
  fcntl(out[1], F_SETFL, O_NONBLOCK);
  const std::string calls = folder + "/calls.txt";
  Command c = program(input);
  c.env = plainenv(faults({"FAULT_COUNT=" + calls}));
  int in[2];
  ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
  ASSERT_EQ(write(in[1], input.data(), input.size()), ssize_t(input.size()));
  close(in[1]);
  pid_t pid = startprocess(c, in[0], out[1], -1);
  close(in[0]);
  close(out[1]);
  const double deadline = secondsnow() + 10;
  EXPECT_TRUE(waitpoll(calls, deadline)) << "the program never waited for the pipe";
  std::string shown;
  Outcome r = waitprocess(pid, deadline, {{out[0], &shown}});
  close(out[0]);
  EXPECT_FALSE(r.timedout);
  EXPECT_EQ(r.status, 0);
  std::string listing = kListhead;
  for (int n = 0; n < numTablesize; ++n) listing += "\nNo data for employee";
  std::string expected = kStart + kCount + kMenu;
  for (int n = 0; n < 20; ++n) expected += listing + kMenu;
  EXPECT_EQ(shown, expected + kExit + kFarewell);
}

// The listings and the pay file show the figures of the last computation:
// after a rate change they stay as they were, until selection 2 runs again.
TEST_F(Sessions, ARateChangeShowsOnlyAtTheNextComputation) {
  std::string out = run(
                        "1 1 1 1 " + kSmithanswers + " 2\n"
                        "6 4711 0 0.05 0.03 0.02\n"
                        "3 7 2 3 10 5\n",
                        {"QUENMAR_PASSCODE=4711"})
                        .output;
  const std::string rates =
      kApproval + kPasscodeprompt + ratedialogue({"0.08", "0.05", "0.03", "0.02"}, {"0", "0.05", "0.03", "0.02"});
  size_t start = out.find(rates);
  ASSERT_NE(start, std::string::npos) << out;
  EXPECT_EQ(out.substr(start),
            rates + kMenu + kListhead + "\n" + kSmithlisted + kMenu +
                kSaved + kMenu + kMenu + kListhead + "\n" + kSmithlistedfica0 +
                kMenu + kExit + kFarewell);
  EXPECT_EQ(payfile(),
            kFilehead + "\r\n" + kSmithfiled);
}

// Outcome by root over another user's pay file, the new file stays that user's.
TEST_F(Sessions, ASaveByRootKeepsTheOwnerOfTheOldFile) {
  NEED_EXACT_COPIES();
  if (geteuid() != 0) GTEST_SKIP() << "only root may save over another user's file";
  oldpayfile("old");
  ASSERT_EQ(chown((folder + "/" + kPayfile).c_str(), 65534, 65534), 0);
  ASSERT_EQ(chmod((folder + "/" + kPayfile).c_str(), 0640), 0);
  EXPECT_EQ(run("1 0 7 10 5\n").status, 0);
  struct stat st;
  ASSERT_EQ(stat((folder + "/" + kPayfile).c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_NE(payfile(), "old");
}

// Writes that deliver only a few bytes at a time still deliver everything,
// on the console and in the pay file.
TEST_F(Sessions, ShortWritesDeliverEverything) {
  const std::string input = "1 2 1 1 1001 Smith Ann 10 45 40 -3 Gone Away 12.5 42.5 38 2 3 7 5 2 7 Lee Kim 20 41 39 2 3 7 10 5\n";
  Session whole = run(input);
  std::string wholefile = payfile();
  std::filesystem::remove(folder + "/" + kPayfile);
  Session pieces = runsession(input, folder, faults({"FAULT_WRITE_PIECES=3"}));
  EXPECT_EQ(pieces.status, 0);
  EXPECT_EQ(pieces.output, whole.output);
  EXPECT_EQ(payfile(), wholefile);
  EXPECT_NE(wholefile.find("\r\n" + kSmithfiled), std::string::npos);
}

// A write of the new file that stops one byte short of its end, or two,
// is finished by the writes after it: the pay file is whole.
TEST_F(Sessions, AWriteOfTheNewFileThatStopsShortIsFinished) {
  run("1 0 7 10 5\n");
  ASSERT_EQ(payfile(), kFilehead);
  for (size_t bytes : {size_t(1), size_t(2)}) {
    SCOPED_TRACE(std::to_string(bytes) + " bytes short");
    std::filesystem::remove(folder + "/" + kPayfile);
    const std::string pieces = "FAULT_WRITE_PIECES=" + std::to_string(kFilehead.size() - bytes);
    Session s = runsession("1 0 7 10 5\n", folder, faults({pieces}));
    EXPECT_EQ(s.status, 0) << s.errors;
    EXPECT_EQ(payfile(), kFilehead);
    EXPECT_EQ(names(), kPayfilelisted);
  }
}

// The new file reaches the disk before it replaces the old one, the
// replacement itself is made to last, and only then does the screen say so:
// every call of a save on a file, in order, with its descriptor, for a save
// without an old file and one over it (the old file's descriptor, which the
// save judged it by without opening it to read or write, is let go at
// once). A power cut after any
// of these calls leaves the old pay1.txt or the whole new one.
TEST_F(Sessions, ASaveWritesSyncsClosesRenamesSyncsTheFolderThenSaysSo) {
  NEED_EXACT_COPIES();
  std::string trace = folder + "/trace.txt";
  struct {
    bool old;  // an old pay1.txt
    std::string calls;
  } cases[] = {
      {false,
       "write 3 temporary\nfsync 3 temporary\nclose 3 temporary\nrename temporary " + kPayfile + "\n"
       "fsync 3 folder\nclose 3 folder\nwrite 1 saved\n"},
      {true,
       "close 3 " + kPayfile + "\nwrite 3 temporary\nfsync 3 temporary\nclose 3 temporary\nrename temporary " + kPayfile + "\n"
       "fsync 3 folder\nclose 3 folder\nwrite 1 saved\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.old ? "over an old file" : "without one");
    std::filesystem::remove(trace);
    std::filesystem::remove(folder + "/" + kPayfile);
    if (c.old) oldpayfile("old");
    Session s = runsession("1 1 1 1 " + kSmithanswers + " 2 7 10 5\n", folder, faults({"FAULT_TRACE=" + trace}));
    EXPECT_EQ(s.status, 0);
    EXPECT_EQ(s.errors, "");
    EXPECT_EQ(readfile(trace), c.calls);
    EXPECT_NE(payfile(), "old");
  }
}

}  // namespace

// --strict, answer by answer: a run stops at the first answer the dialogue
// does not take, with status 1 and its line, question and reason on standard
// error. Standard output is what the same input gives without the option up
// to that answer, and nothing after it: each input goes on to a save that
// the run without the option makes, and the strict run must not.
TEST_F(Sessions, AStrictRunStopsAtTheFirstAnswerNotTaken) {
  const std::string edit = kNumberedhead + "\nEnter number of employee record to edit: ";
  const std::string entered = kWarning + "\n\nPlease enter ID number for employee #1: ";
  struct Row {
    const char* what;
    std::string input;
    const char* passcode;  // QUENMAR_PASSCODE, or none
    std::string screen;    // standard output up to the refused answer
    std::string error;     // standard error
    const char* payfile;   // the pay file the strict run leaves
    bool plainsaves = false;  // the run without the option goes on to a save
  };
  const Row rows[] = {
      {"unreadable whole number", "1\nabc\n 0 7 10 5\n", nullptr, kStart + kCount,
       "quenmar: line 2: number of sales persons: \"abc\" is not a whole number from -32768 to 32767\n", "<missing>", true},
      {"unreadable real number, quoted whole", "1 1 1 1\n1001 Smith Ann 10\n1e+x 40\n45 40 7 10 5\n", nullptr,
       kStart + kCount + kMenu + kWarning + recordquestions(1, false).substr(0, recordquestions(1, false).rfind("Please")),
       "quenmar: line 3: week 1 hours of record 1: \"1e+x\" is not a number\n", "<missing>", true},
      {"a real number too large for a double", "1 1 1 1\n1001 Smith Ann 10\n1e400 40\n45 40 7 10 5\n", nullptr,
       kStart + kCount + kMenu + kWarning + recordquestions(1, false).substr(0, recordquestions(1, false).rfind("Please")),
       "quenmar: line 3: week 1 hours of record 1: \"1e400\" is out of range\n", "<missing>", true},
      {"unreadable selection", "1 0\n\n  seven\n7 10 5\n", nullptr, kStart + kCount + kMenu,
       "quenmar: line 3: menu selection: \"seven\" is not a whole number from -32768 to 32767\n", "<missing>", true},
      // Quoted byte for byte off a terminal: control bytes and a NUL too.
      {"unreadable selection, with control bytes and a NUL",
       std::string("1 0\n\x1b]0;x\a\x1b[8m") + '\0' + "z\n7 10 5\n", nullptr, kStart + kCount + kMenu,
       std::string("quenmar: line 2: menu selection: \"\x1b]0;x\a\x1b[8m") + '\0' +
           "z\" is not a whole number from -32768 to 32767\n",
       "<missing>", true},
      {"a count above the table", "1\n" + std::to_string(kTablesize + 1) + "\n0 7 10 5\n", nullptr, kStart + kCount,
       "quenmar: line 2: number of sales persons: " + std::to_string(kTablesize + 1) + " is more than " + std::to_string(kTablesize) + "\n", "<missing>", true},
      {"a record outside the table", "1 0 5\n\n" + std::to_string(kTablesize + 1) + " 1 1001 Smith Ann 10 45 40 7 10 5\n", nullptr, kStart + kCount + kMenu + edit,
       "quenmar: line 3: record number to edit: " + std::to_string(kTablesize + 1) + " is not from 1 to " + std::to_string(kTablesize) + "\n", "<missing>", true},
      {"a selection not on the menu", "1 0 9 7 10 5\n", nullptr, kStart + kCount + kMenu,
       "quenmar: line 1: menu selection: 9 is not on the menu\n", "<missing>", true},
      {"run-or-exit other than 1 or 5", "2\n1 0 7 10 5\n", nullptr, kStart,
       "quenmar: line 1: run-or-exit question: 2 is neither 1 nor 5\n", "<missing>"},
      {"bulk-entry warning other than 1 or 5", "1 0\n1 0x2 7 10 5\n", nullptr, kStart + kCount + kMenu + kWarning,
       "quenmar: line 2: bulk-entry warning: 2 is neither 1 nor 5\n", "<missing>", true},
      {"exit confirmation other than 1 or 5", "1 0 10 0 7 10 5\n", nullptr, kStart + kCount + kMenu + kExit,
       "quenmar: line 1: exit confirmation: 0 is neither 1 nor 5\n", "<missing>", true},
      {"a wrong passcode", "1 0 6\n1234\n7 10 5\n", "4321", kStart + kCount + kMenu + kApproval + kPasscodeprompt,
       "quenmar: line 2: manager passcode: wrong passcode\n", "<missing>", true},
      {"an unreadable passcode, never shown", "1 0 6\n43x21\n7 10 5\n", "4321",
       kStart + kCount + kMenu + kApproval + kPasscodeprompt, "quenmar: line 2: manager passcode: wrong passcode\n",
       "<missing>", true},
      {"a rate change with no passcode set", "1 0\n6 7 10 5\n", nullptr, kStart + kCount + kMenu,
       "quenmar: line 2: menu selection: no valid manager passcode is set\n", "<missing>", true},
      {"the end at the first question", "", nullptr, kStart, "quenmar: line 1: run-or-exit question: end of input\n",
       "<missing>"},
      {"the end after a full line", "1\n", nullptr, kStart + kCount,
       "quenmar: line 2: number of sales persons: end of input\n", "<missing>"},
      {"the end in a record, after blank lines", "1 1 1 1\n1001 Smith\n\n \n", nullptr,
       kStart + kCount + kMenu + entered + "Please enter last name for employee #1" + kNamemax +
           "Please enter first name for employee #1" + kNamemax,
       "quenmar: line 5: first name of record 1: end of input\n", "<missing>"},
      {"the end at a tax rate", "1 0 6 4321 0.07\n", "4321",
       kStart + kCount + kMenu + kApproval + kPasscodeprompt + rateask(0, "0.08") + rateconfirm(0, "0.07") +
           rateask(1, "0.05"),
       "quenmar: line 2: new federal tax rate: end of input\n", "<missing>"},
      {"the end after a save, in a last line without its line feed", "1 0\n7", nullptr,
       kStart + kCount + kMenu + kSaved + kMenu, "quenmar: line 3: menu selection: end of input\n", kFilehead.c_str(), true},
      {"the end at the exit confirmation", "1 0 10\n", nullptr, kStart + kCount + kMenu + kExit,
       "quenmar: line 2: exit confirmation: end of input\n", "<missing>"},
  };
  for (const Row& row : rows) {
    std::vector<std::string> env;
    if (row.passcode != nullptr) env.push_back(std::string("QUENMAR_PASSCODE=") + row.passcode);
    Command c = program(row.input);
    c.argv.push_back("--strict");
    c.env = plainenv(env);
    Outcome strict = runprocess(c);
    EXPECT_EQ(strict.status, 1) << row.what;
    EXPECT_EQ(strict.out, row.screen) << row.what;
    EXPECT_EQ(strict.err, row.error) << row.what;
    EXPECT_EQ(payfile(), row.payfile) << row.what;
    std::filesystem::remove(folder + "/" + kPayfile);
    // The same input without the option: the same screen up to there, and
    // more after it, a save among it where the input goes on to one.
    Session plain = runsession(row.input, folder, env);
    EXPECT_EQ(plain.output.substr(0, row.screen.size()), row.screen) << row.what;
    EXPECT_GT(plain.output.size(), row.screen.size()) << row.what;
    EXPECT_EQ(plain.status, 0) << row.what;
    EXPECT_EQ(payfile() != "<missing>", row.plainsaves) << row.what;
    std::filesystem::remove(folder + "/" + kPayfile);
  }
}

// A run whose every answer is taken is the run without the option, byte
// for byte, its status and pay file included: a typical session, an edit
// with a rate change, and one whose save fails.
TEST_F(Sessions, AStrictRunWhoseAnswersAreAllTakenIsTheSameRun) {
  struct Row {
    const char* what;
    std::string input;
    bool folderinstead;  // a folder named pay1.txt: the save fails, status 1
  };
  const Row rows[] = {
      {"typical", "1\n2\n1\n1\n1001\nSmith\nAnn\n10\n45\n40\n-3\nGone\nAway\n12.5\n42.5\n38\n2\n3\n7\n10\n5\n", false},
      {"edit and rates", "1 1 1 1 1001 Smith Ann 10 45 40\n5\n1\n1002\nJones\nBob\n20\n40\n40\n"
                         "6\n4321\n0.0765\n0.06\n0.03\n0.02\n2 3 4 2 1 5 10 1 7 10 5\n", false},
      {"a failed save", "1 0 7 10 5", true},
  };
  for (const Row& row : rows) {
    Outcome runs[2];
    std::string files[2];
    for (int strict = 0; strict < 2; ++strict) {
      if (row.folderinstead) std::filesystem::create_directory(folder + "/" + kPayfile);
      Command c = program(row.input);
      if (strict == 1) c.argv.push_back("--strict");
      c.env = plainenv({"QUENMAR_PASSCODE=4321"});
      runs[strict] = runprocess(c);
      files[strict] = payfile();
      std::filesystem::remove_all(folder + "/" + kPayfile);
    }
    EXPECT_EQ(runs[1].out, runs[0].out) << row.what;
    EXPECT_EQ(runs[1].err, runs[0].err) << row.what;
    EXPECT_EQ(runs[1].status, runs[0].status) << row.what;
    EXPECT_EQ(runs[1].status, row.folderinstead ? 1 : 0) << row.what;
    EXPECT_EQ(files[1], files[0]) << row.what;
    EXPECT_NE(runs[0].out.find(kFarewell), std::string::npos) << row.what;
  }
}

// The line and the answer as typed are told across a refill of the input
// buffer: from a file, whose reads fill the buffer whole, an unreadable
// answer that starts in one buffer and ends in the next is quoted whole, on
// the line it stands, every line feed of the first buffer counted.
TEST_F(Sessions, AStrictRunTellsTheLineAndTheAnswerAcrossABufferRefill) {
  const std::string input = "1 0\n" + std::string(65530, '\n') + "0xg 7 10 5\n";  // "0x" ends the first 64 KiB
  std::ofstream(folder + "/answers") << input;
  Command c = program("");
  c.argv.push_back("--strict");
  c.stdinfd = open((folder + "/answers").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(c.stdinfd, 0);
  Outcome strict = runprocess(c);
  close(c.stdinfd);
  EXPECT_EQ(strict.status, 1);
  EXPECT_EQ(strict.out, kStart + kCount + kMenu);
  EXPECT_EQ(strict.err, "quenmar: line 65532: menu selection: \"0xg\" is not a whole number from -32768 to 32767\n");
  EXPECT_EQ(payfile(), "<missing>");
}

// --pay-file=PATH: the pay file is PATH, in any folder, replaced there as
// pay1.txt is in the working folder (the old file's mode kept, no temporary
// file left beside it, nothing written in the working folder), and every
// message about it names PATH as given. A folder that does not exist, or a
// PATH that is a folder, fails the save with its reason, and the session
// goes on.
TEST_F(Sessions, ThePayFileIsThePathGiven) {
  const std::string work = folder + "/work";
  std::filesystem::create_directory(work);
  for (const char* name : {"/out", "/pay period 1"}) std::filesystem::create_directory(folder + name);
  struct Row {
    std::string path;        // as given, relative to the working folder or absolute
    std::string file;        // where the file must be, from the test's folder
    const char* reason;      // why the save fails; null: it succeeds
  };
  const Row rows[] = {
      {"../out/period.txt", "/out/period.txt", nullptr},
      {folder + "/out/abs.txt", "/out/abs.txt", nullptr},
      {"../pay period 1/pay 1.txt", "/pay period 1/pay 1.txt", nullptr},
      {folder + "/pay period 1/pay 2.txt", "/pay period 1/pay 2.txt", nullptr},
      {"here.txt", "/work/here.txt", nullptr},
      {"../missing/pay.txt", "", "No such file or directory"},
      {"../out", "", "Is a directory"},
      {folder + "/out/", "", "Is a directory"},
  };
  const std::string row = "\r\n" + kSmithfiled;
  for (const Row& r : rows) {
    // An old file in place, with a mode of its own, which the new one keeps.
    if (r.reason == nullptr) {
      std::ofstream(folder + r.file) << "old";
      chmod((folder + r.file).c_str(), 0640);
    }
    Command c = program("1 1 1 1 " + kSmithanswers + " 2 7 10 1 10 5\n");
    c.argv.push_back("--pay-file=" + r.path);
    c.folder = work;
    Outcome run = runprocess(c);
    std::string head = kStart + kCount + kMenu + kWarning + recordquestions(1, false) + kMenu + kMenu;
    std::string tail = kMenu + kExit + kMenu + kExit + kFarewell;
    if (r.reason == nullptr) {
      EXPECT_EQ(run.out, head + kSaved + tail) << r.path;
      EXPECT_EQ(run.err, alonenote(r.path, "ACL and mode")) << r.path;
      EXPECT_EQ(run.status, 0) << r.path;
      EXPECT_EQ(readfile(folder + r.file), kFilehead + row) << r.path;
      struct stat st;
      ASSERT_EQ(stat((folder + r.file).c_str(), &st), 0) << r.path;
      EXPECT_EQ(st.st_mode & 07777, kExactcopies ? 0640u : 0600u) << r.path;
      std::filesystem::remove(folder + r.file);
    } else {
      EXPECT_EQ(run.out, head + kNotsaved + r.reason + "\n" + tail) << r.path;
      EXPECT_EQ(run.err, "quenmar: cannot save " + r.path + ": " + r.reason + "\n") << r.path;
      EXPECT_EQ(run.status, 1) << r.path;
    }
    // Nothing else anywhere: no temporary file, no pay1.txt.
    for (const char* sub : {"/work", "/out", "/pay period 1"}) {
      EXPECT_TRUE(std::filesystem::is_empty(folder + sub)) << r.path << " left something in " << sub;
    }
  }
  EXPECT_EQ(names().size(), std::string("work out pay period 1 ").size());
}

// The folder flushed after the rename is the pay file's own: watched with
// inotify, the save opens the folder that PATH names, and never the working
// folder.
TEST_F(Sessions, TheFolderFlushedIsThePayFilesOwn) {
  const std::string work = folder + "/work", out = folder + "/out";
  std::filesystem::create_directory(work);
  std::filesystem::create_directory(out);
  int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  int outwatch = inotify_add_watch(watch, out.c_str(), IN_OPEN);
  int workwatch = inotify_add_watch(watch, work.c_str(), IN_OPEN);
  ASSERT_GE(outwatch, 0);
  ASSERT_GE(workwatch, 0);
  Command c = program("1 0 7 10 5\n");
  c.argv.push_back("--pay-file=../out/pay.txt");
  c.folder = work;
  Outcome run = runprocess(c);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(readfile(out + "/pay.txt"), kFilehead);
  // Each opening of a watched folder itself: an event with no name.
  int outopened = 0, workopened = 0;
  alignas(inotify_event) char events[4096];
  for (ssize_t got; (got = read(watch, events, sizeof events)) > 0;) {
    for (char* at = events; at < events + got;) {
      const inotify_event* e = reinterpret_cast<const inotify_event*>(at);
      if (e->len == 0 && (e->mask & IN_ISDIR)) ++(e->wd == outwatch ? outopened : workopened);
      at += sizeof(inotify_event) + e->len;
    }
  }
  close(watch);
  EXPECT_EQ(outopened, 1);
  EXPECT_EQ(workopened, 0);
}

// A pay file in a folder whose name is one letter: that folder is the one
// flushed (a fault aimed at its flush strikes, and is told), not the root
// nor the working folder.
TEST_F(Sessions, TheFolderOfOneLetterIsFlushed) {
  std::filesystem::create_directory(folder + "/a");
  for (const std::string& path : {std::string("a/") + kPayfile, folder + "/a/" + kPayfile}) {
    SCOPED_TRACE(path);
    std::filesystem::remove(folder + "/a/" + kPayfile);
    Command c = program("1 0 7 10 5\n");
    c.argv.push_back("--pay-file=" + path);
    c.env = plainenv(faults({"FAULT_FAIL=fsync@a:1:5"}));
    Outcome run = runprocess(c);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "quenmar: cannot sync the folder of " + path + ": Input/output error\n");
    EXPECT_EQ(readfile(folder + "/a/" + kPayfile), kFilehead);
  }
}

// Every message about the pay file names it as --pay-file gave it: a folder
// that cannot be flushed, what the new file did not keep, a failed save and
// the temporary file that could not be removed beside it.
TEST_F(Sessions, EveryMessageNamesThePayFileAsGiven) {
  const std::string work = folder + "/work", out = folder + "/out";
  std::filesystem::create_directory(work);
  std::filesystem::create_directory(out);
  const std::string path = "../out/period 1.txt";
  struct {
    const char* fault;
    bool old;              // an old file, mode 0600, in place
    std::string messages;  // standard error; "TEMP" for the temporary file's name
  } cases[] = {
      {"fsync:2:5", false, "quenmar: cannot sync the folder of " + path + ": Input/output error\n"},
      // (Where no exact copy can be made, the new file is the saver's alone
      // by itself.)
      {kExactcopies ? "fchmod:1:1" : "", true,
       kExactcopies ? "quenmar: " + path + ": mode not kept: Operation not permitted\n" : alonenote(path, "ACL")},
      {"rename:1:28,unlink:1:1", false,
       "quenmar: TEMP left behind: Operation not permitted\nquenmar: cannot save " + path +
           ": No space left on device\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    std::filesystem::remove_all(out);
    std::filesystem::create_directory(out);
    if (c.old) {
      std::ofstream(out + "/period 1.txt") << "old";
      ASSERT_EQ(chmod((out + "/period 1.txt").c_str(), 0600), 0);
    }
    Command command = program("1 0 7 10 5\n");
    command.argv.push_back("--pay-file=" + path);
    command.folder = work;
    command.env = plainenv(faults({std::string("FAULT_FAIL=") + c.fault}));
    Outcome o = runprocess(command);
    std::string expected = c.messages;
    if (size_t at = expected.find("TEMP"); at != std::string::npos) {
      std::vector<std::string> left;
      for (const auto& entry : std::filesystem::directory_iterator(out)) left.push_back(entry.path().filename());
      ASSERT_EQ(left.size(), 1u);
      EXPECT_EQ(left[0].substr(0, 13), "period 1.txt.");
      expected.replace(at, 4, "../out/" + left[0]);
    }
    EXPECT_EQ(o.err, expected);
    EXPECT_TRUE(std::filesystem::is_empty(work));
  }
}
