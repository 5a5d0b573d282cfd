// The program on a real (pseudo-)terminal, as the operator sees it: every
// prompt is on the screen before the program waits, typed answers are echoed
// by the terminal except the passcode, and the listing's columns fall on the
// tab stops its headers assume.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/session.h"
#include "tests/spawn.h"
#include "tests/examples.h"
#include "tests/texts.h"

namespace {

// How the program is started on the terminal.
struct Launch {
  std::vector<std::string> env;  // settings added to its environment
  int outfd = -1;                // standard output, when it is not the terminal
  int errfd = -1;                // standard error, when it is not the terminal
  bool ignorehup = false;        // started with SIGHUP ignored, as under nohup
  bool ignorepipe = false;       // started with SIGPIPE ignored
  bool ignorecont = false;       // started with SIGCONT ignored
  // Run under a small job-control shell: the program in its own process
  // group in the foreground. When it stops, the shell turns echo on, shows
  // "[stopped]" and waits for a line; then it continues the program in the
  // foreground. The shell ends with the program's status.
  bool jobshell = false;
  // The job-control shell's way to lose the terminal on SIGUSR1 (-t or -w,
  // see tests/jobshell.c); implies jobshell.
  const char* jobmode = nullptr;
  // Changes the terminal's settings before the program starts, as another
  // program or stty may have left them.
  void (*mode)(termios& settings) = nullptr;
  std::vector<std::string> arguments;  // the program's command line after its name
};

// A program running on the slave side of a pseudo-terminal, as the leader
// of a session of its own (or under the job-control shell).
class Terminal {
 public:
  Terminal(const std::string& folder, const char* passcode, const Launch& how = {}) {
    int slave = -1;
    char name[128];
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) std::abort();
    fcntl(master, F_SETFD, FD_CLOEXEC);
    if (how.mode != nullptr) {
      termios settings{};
      tcgetattr(slave, &settings);
      how.mode(settings);
      tcsetattr(slave, TCSANOW, &settings);
    }
    Command command;
    command.argv = {QUENMAR_BINARY};
    command.argv.insert(command.argv.end(), how.arguments.begin(), how.arguments.end());
    if (how.jobmode != nullptr) command.argv.insert(command.argv.begin(), how.jobmode);
    if (how.jobshell || how.jobmode != nullptr) command.argv.insert(command.argv.begin(), QUENMAR_JOBSHELL);
    std::vector<std::string> settings = how.env;
    settings.push_back(std::string("QUENMAR_PASSCODE=") + passcode);
    // Where the program has come, when the fault library is loaded.
    reached = folder + ".reached";
    std::filesystem::remove(reached);
    settings.push_back("FAULT_REACHED=" + reached);
    command.env = plainenv(settings);
    command.folder = folder;
    command.terminal = name;
    if (how.ignorehup) command.ignored.push_back(SIGHUP);
    if (how.ignorepipe) command.ignored.push_back(SIGPIPE);
    if (how.ignorecont) command.ignored.push_back(SIGCONT);
    pid = startprocess(command, -1, how.outfd, how.errfd);
    close(slave);
    if (how.outfd >= 0) close(how.outfd);
    if (how.errfd >= 0 && how.errfd != how.outfd) close(how.errfd);
  }
  ~Terminal() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (master >= 0) close(master);
    std::error_code ignored;
    std::filesystem::remove(reached, ignored);
  }

  // Waits until the program, started with the fault library (faults()),
  // has made its numberth call of name, or is in one of names now: where
  // it waits, told by the program itself for any user (its /proc is not
  // for a user who may not trace it). False if that does not come.
  bool reachescall(const std::string& name, long number = 1, double seconds = 5) const {
    return waitcall(reached, name, number, seconds);
  }
  bool waitsin(const std::vector<std::string>& names, double seconds = 5) const {
    return waitincall(reached, names, seconds);
  }

  // Reads the screen until it ends with text, written since the last answer
  // was typed: the program has written it and now waits for input. False if
  // the text does not come, and the test is told what was asked instead.
  bool prompt(const std::string& text, double seconds = 5) {
    double deadline = secondsnow() + seconds;
    while (!endswith(text) || screen.size() - text.size() < typed) {
      if (!readsome(deadline)) return astray(text);
    }
    return true;
  }

  // Reads the screen until it holds text anywhere; false if it does not
  // come, and the test is told what was asked instead.
  bool waitfor(const std::string& text, double seconds = 5) { return shows(text, seconds) || astray(text); }

  // Whether the screen holds text within the given seconds, for a test that
  // expects it not to come (no failure is told when it does not).
  bool shows(const std::string& text, double seconds) {
    double deadline = secondsnow() + seconds;
    while (screen.find(text) == std::string::npos) {
      if (!readsome(deadline)) return false;
    }
    return true;
  }

  // The last lines of the screen, as the operator sees them.
  std::string lastlines(int count = 6) const {
    size_t from = screen.size();
    for (int line = 0; line < count && from > 0; ++line) {
      size_t at = screen.rfind('\n', from - 1);
      from = at == std::string::npos ? 0 : at;
    }
    return screen.substr(from);
  }

  // Answers 1, a count of 0 and selection 6, then waits for the passcode
  // prompt; false if it does not come.
  bool topasscode() {
    if (!prompt("exit: ")) return false;
    type("1 0 6");
    return prompt(kPasscodeask);
  }

  // Types a line as the operator would, Enter included.
  void type(const std::string& line) { press(line + "\r"); }

  // Presses the keys, and nothing else.
  void press(const std::string& keys) {
    typed = screen.size();
    ASSERT_EQ(write(master, keys.data(), keys.size()), ssize_t(keys.size()));
  }

  // Once the program has the terminal at the passcode again: echo goes off
  // (the check named by why), the passcode 4711 typed unseen opens the rate
  // change with echo back on, and the new rates and the exit end the run
  // with status 0.
  void passcodeunseen(const char* why) {
    ASSERT_TRUE(waitecho(false)) << why;
    type("4711");
    ASSERT_TRUE(prompt("Please enter new FICA rate: ")) << screen;
    EXPECT_TRUE(echoing());
    type("0.07 0.05 0.03 0.02 10 5");
    EXPECT_EQ(finish(), 0);
    EXPECT_EQ(screen.find("4711"), std::string::npos) << screen;
  }

  // Reads until the program ends; returns its exit status.
  int finish(double seconds = 5) {
    double deadline = secondsnow() + seconds;
    while (readsome(deadline)) {
    }
    Outcome ended = waitprocess(pid, deadline);
    pid = -1;
    return ended.timedout ? -1 : ended.status;
  }

  // Under the job shell, just after a stop: whether echo was on at the
  // moment the shell saw the stop, before it turned echo on itself (its
  // "[echo on]" record), so that the program is judged by what it did.
  bool stoppedechoing() const { return screen.ends_with("[echo on]\r\n[stopped]\r\n"); }

  // Whether the terminal echoes typed characters now.
  bool echoing() const {
    termios settings;
    return tcgetattr(master, &settings) == 0 && (settings.c_lflag & ECHO) != 0;
  }

  // Waits until the terminal's echo is as wanted; false if it does not come.
  bool waitecho(bool wanted, double seconds = 5) const {
    for (double deadline = secondsnow() + seconds; secondsnow() < deadline; usleep(2000))
      if (echoing() == wanted) return true;
    return false;
  }

  void sendsignal(int number) const { kill(pid, number); }
  // The terminal hangs up: its master side closes.
  void hangup() {
    close(master);
    master = -1;
  }
  pid_t id() const { return pid; }

  // Sets a local-mode flag of the terminal, as stty would.
  void turnon(tcflag_t flag) const {
    termios settings;
    tcgetattr(master, &settings);
    settings.c_lflag |= flag;
    tcsetattr(master, TCSANOW, &settings);
  }

  // The terminal's settings now; and settings given to it, as another job
  // or stty would give them.
  termios settings() const {
    termios now{};
    tcgetattr(master, &now);
    return now;
  }
  void setsettings(const termios& wanted) const { tcsetattr(master, TCSANOW, &wanted); }

  std::string screen;  // every byte the terminal showed

 private:
  // A session that stopped matching: says what was awaited and what the
  // screen ended with (what was asked), then false.
  bool astray(const std::string& text) const {
    ADD_FAILURE() << "waited for " << testing::PrintToString(text) << "; the screen's last lines:\n"
                  << testing::PrintToString(lastlines());
    return false;
  }
  bool endswith(const std::string& text) const {
    return screen.size() >= text.size() && screen.compare(screen.size() - text.size(), text.size(), text) == 0;
  }
  bool readsome(double deadline) {
    if (master < 0) return false;  // hung up
    pollfd fd = {master, POLLIN, 0};
    int left = int((deadline - secondsnow()) * 1000);
    if (left <= 0 || poll(&fd, 1, left) <= 0) return false;
    char buffer[4096];
    ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) return false;  // EIO once the program has ended
    screen.append(buffer, size_t(n));
    return true;
  }
  pid_t pid = -1;
  int master = -1;
  size_t typed = 0;     // screen size when the last answer was typed
  std::string reached;  // FAULT_REACHED's file
};

// The column at which each tab-separated field of a screen line starts, with
// tab stops every 8 columns.
std::vector<int> fieldcolumns(const std::string& line) {
  std::vector<int> starts{0};
  int column = 0;
  for (char ch : line) {
    if (ch == '\t') {
      column = (column / 8 + 1) * 8;
      starts.push_back(column);
    } else {
      ++column;
    }
  }
  return starts;
}

// The preloaded library's log of the sleeps asked for (FAULT_SLEEPLOG), and
// a wait until it holds a sleep: the program has reached the wrong
// passcode's wait itself, not only the prompt before it.
std::vector<std::string> sleeplog(const std::string& log) { return faults({"FAULT_SLEEPLOG=" + log}); }
bool waitsleep(const std::string& log, double seconds = 5) {
  for (double deadline = secondsnow() + seconds; secondsnow() < deadline; usleep(1000))
    if (readfile(log) == "2000\n") return true;
  return false;
}

class OnTerminal : public testing::Test {
 protected:
  void SetUp() override { folder = makefolder(); }
  void TearDown() override { removefolder(folder); }
  std::string folder;
};

TEST_F(OnTerminal, PromptsEchoPasscodeAndColumns) {
  Terminal t(folder, "4711");
  ASSERT_TRUE(t.prompt("Enter 1 to run program or 5 to exit: ")) << t.screen;
  t.type("1");
  // The terminal echoes the answer and its line break; the program's next
  // text begins on the line after it.
  ASSERT_TRUE(t.prompt("Please enter number of sales persons: ")) << t.screen;
  EXPECT_TRUE(t.screen.ends_with("exit: 1\r\n\r\nPlease enter number of sales persons: "));
  t.type("2");
  ASSERT_TRUE(t.prompt(kSelectionprompt));
  t.type("1");
  ASSERT_TRUE(t.prompt("return to main menu: "));
  t.type("1");
  const char* records[2][6] = {{"1001", "Smith", "Ann", "10", "45", "40"},
                               {"1002", "Johnson", "Abigail", "12.5", "42", "38"}};
  const char* prompts[6] = {"ID number", "last name", "first name", "payrate", "week 1 hours", "week 2 hours"};
  for (int r = 0; r < 2; ++r) {
    for (int q = 0; q < 6; ++q) {
      std::string text = std::string("Please enter ") + prompts[q] + " for employee #" + char('1' + r) +
                         (q == 1 || q == 2 ? kNamemax : ": ");
      ASSERT_TRUE(t.prompt(text)) << t.screen;
      t.type(records[r][q]);
    }
  }
  ASSERT_TRUE(t.prompt(kSelectionprompt));
  // The echo of the last answer, then the menu's own line breaks.
  EXPECT_NE(t.screen.find("#2: 38\r\n" + onterminal(kMenu)), std::string::npos);
  t.type("2");
  ASSERT_TRUE(t.prompt(kSelectionprompt));
  size_t listing = t.screen.size();
  t.type("3");
  ASSERT_TRUE(t.prompt(kSelectionprompt));

  // The listing: header, dashes and both rows have their fields at the
  // header's tab stops (the terminal turns each line feed into CR LF).
  std::string shown = t.screen.substr(listing);
  std::vector<std::string> lines;
  for (size_t at = 0, end; (end = shown.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(shown.substr(at, end - at));
  ASSERT_GE(lines.size(), 8u);
  EXPECT_EQ(lines[0], "3");  // the echoed selection
  EXPECT_EQ(lines[4], kListheader);
  const std::vector<int> stops = fieldcolumns(kListheader);  // 0, 8, ..., 64 while a name field is 7 bytes
  for (int n = 4; n <= 7; ++n) EXPECT_EQ(fieldcolumns(lines[n]), stops) << lines[n];
  EXPECT_EQ(lines[6], kSmithlisted);
  EXPECT_EQ(lines[7], kJohnsonlisted);

  // The passcode is not echoed; the line after it starts where it would.
  t.type("6");
  ASSERT_TRUE(t.prompt(kPasscodeask));
  size_t passcode = t.screen.size();
  t.type("4711");
  ASSERT_TRUE(t.prompt("Please enter new FICA rate: ")) << t.screen;
  EXPECT_EQ(t.screen.substr(passcode), "\r\nCurrent FICA rate: 0.08.  Please enter new FICA rate: ");
  // Echo is back for the next answer.
  t.type("0.07");
  ASSERT_TRUE(t.prompt("Please enter new federal tax rate: "));
  EXPECT_NE(t.screen.find("FICA rate: 0.07\r\nFICA rate successfully changed.  New FICA rate: 0.07\r\n"),
            std::string::npos);
  t.type("0.05 0.03 0.02");
  ASSERT_TRUE(t.prompt(kSelectionprompt));
  t.type("10");
  ASSERT_TRUE(t.prompt("Enter 1 to return to main menu or 5 to exit: "));
  t.type("5");
  EXPECT_EQ(t.finish(), 0);
  EXPECT_EQ(t.screen.find("4711"), std::string::npos);
  EXPECT_TRUE(t.screen.ends_with(onterminal(kFarewell))) << t.screen;
}

// A poll that fails for a passing lack of resources (EAGAIN, as POSIX
// allows) is made again: the passcode, the rate change and the end of the
// run show on the screen exactly as without it, once or three times in a
// row, and standard error (the terminal too) says nothing.
TEST_F(OnTerminal, APollThatFailsForAMomentChangesNothing) {
  std::string without;
  for (const char* fault : {"", "poll:1:11", "poll:1-3:11"}) {
    SCOPED_TRACE(fault);
    Launch how;
    if (*fault != '\0') how.env = faults({std::string("FAULT_FAIL=") + fault});
    Terminal t(folder, "4711", how);
    ASSERT_TRUE(t.topasscode()) << t.screen;
    t.type("4711");
    ASSERT_TRUE(t.prompt("Please enter new FICA rate: ")) << t.screen;
    t.type("0.07 0.05 0.03 0.02");
    ASSERT_TRUE(t.prompt(kSelectionprompt)) << t.screen;
    t.type("10 5");
    EXPECT_EQ(t.finish(), 0) << t.screen;
    EXPECT_TRUE(t.screen.ends_with(onterminal(kFarewell))) << t.screen;
    if (*fault == '\0') without = t.screen;
    EXPECT_EQ(t.screen, without);
  }
}

TEST_F(OnTerminal, AWrongPasscodeIsNotEchoedEither) {
  Launch how;
  how.env = faults({"FAULT_NOWAIT=1"});
  Terminal t(folder, "4711", how);
  ASSERT_TRUE(t.topasscode()) << t.screen;
  size_t passcode = t.screen.size();
  t.type("");  // an empty line first: the terminal shows a line break, nothing else
  t.type("1234");
  ASSERT_TRUE(t.prompt(kSelectionprompt));
  EXPECT_EQ(t.screen.substr(passcode, 11), "\r\n\r\n\r\n\r\n\r\n\t");
  t.type("10 5");
  EXPECT_EQ(t.finish(), 0);
  EXPECT_EQ(t.screen.find("1234"), std::string::npos);
}

TEST_F(OnTerminal, EchoIsOffOnlyWhileThePasscodeIsAskedAndComesBackOnInterrupt) {
  Terminal t(folder, "4711");
  ASSERT_TRUE(t.prompt("exit: "));
  EXPECT_TRUE(t.echoing());
  t.type("1 0 6");
  ASSERT_TRUE(t.prompt(kPasscodeask));
  EXPECT_FALSE(t.echoing()) << "echo is off by the time the prompt is on the screen";
  t.press("\x03");  // Ctrl-C: the program ends by the signal
  EXPECT_EQ(t.finish(), 128 + SIGINT);
  EXPECT_TRUE(t.echoing()) << "the terminal is left as it was found";
}

// Ctrl-D at an ordinary question ends the program as the end of a pipe does.
TEST_F(OnTerminal, EndOfInputAtAQuestionSaysGoodbye) {
  struct {
    const char* typed;  // the answers before Ctrl-D
    std::string asked;  // the question Ctrl-D answers
  } cases[] = {
      {"", "Enter 1 to run program or 5 to exit: "},
      {"1", kCount.substr(1)},
      {"1 1", kSelectionprompt},
      {"1 1 1 1", "Please enter ID number for employee #1: "},
      {"1 1 1 1 7 Lee", "Please enter first name for employee #1" + kNamemax},
  };
  for (const auto& c : cases) {
    Terminal t(folder, "4711");
    if (*c.typed != '\0') {
      ASSERT_TRUE(t.prompt("exit: "));
      t.type(c.typed);
    }
    ASSERT_TRUE(t.prompt(c.asked)) << t.screen;
    t.press("\x04");  // Ctrl-D
    EXPECT_EQ(t.finish(), 0) << c.asked;
    // Nothing after the question but the farewell: no further question.
    EXPECT_TRUE(t.screen.ends_with(c.asked + onterminal(kFarewell)))
        << testing::PrintToString(t.lastlines());
  }
}

TEST_F(OnTerminal, EndOfInputAtThePasscodeLeavesEchoOn) {
  Terminal t(folder, "4711");
  ASSERT_TRUE(t.topasscode()) << t.screen;
  ASSERT_FALSE(t.echoing());
  t.press("\x04");  // Ctrl-D at the start of the line: the end of input
  EXPECT_EQ(t.finish(), 0);
  EXPECT_TRUE(t.screen.ends_with(onterminal(kFarewell))) << t.screen;
  EXPECT_TRUE(t.echoing());
}

// Reads fd until its bytes end with text; false if they do not come.
bool readuntil(int fd, const std::string& text, std::string& bytes, double seconds = 5) {
  double deadline = secondsnow() + seconds;
  while (!bytes.ends_with(text)) {
    pollfd wait = {fd, POLLIN, 0};
    int left = int((deadline - secondsnow()) * 1000);
    if (left <= 0 || poll(&wait, 1, left) <= 0) return false;
    char buffer[4096];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return false;
    bytes.append(buffer, size_t(n));
  }
  return true;
}

// Standard output is a pipe whose reader goes away just before the passcode
// prompt is delivered: the program ends by SIGPIPE, or, when that is ignored,
// by EPIPE, saying so; either way with the terminal put back, or, when the
// terminal refuses its settings back, saying that first.
TEST_F(OnTerminal, OutputThatFailsWhileEchoIsOffPutsTheTerminalBack) {
  const std::string broken = "quenmar: cannot write standard output: Broken pipe\n";
  struct {
    bool ignorepipe;
    const char* fault;  // FAULT_FAIL, or none
    int status;
    bool echoing;       // the terminal echoes after the run
    std::string stderrtext;
  } cases[] = {
      {false, nullptr, 128 + SIGPIPE, true, ""},
      {true, nullptr, 1, true, broken},
      {true, "tcsetattr:2:5", 1, false, "quenmar: cannot put the terminal back: Input/output error\n" + broken},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stderrtext);
    int out[2], err[2];
    ASSERT_EQ(pipe(out), 0);
    ASSERT_EQ(pipe2(err, O_CLOEXEC), 0);
    Launch how;
    how.outfd = out[1];
    how.errfd = err[1];
    how.ignorepipe = c.ignorepipe;
    if (c.fault != nullptr) how.env = faults({std::string("FAULT_FAIL=") + c.fault});
    Terminal t(folder, "4711", how);
    std::string shown;
    t.type("1 0");
    ASSERT_TRUE(readuntil(out[0], kSelectionprompt, shown)) << shown;
    close(out[0]);
    t.type("6");
    EXPECT_EQ(t.finish(), c.status);
    EXPECT_EQ(t.echoing(), c.echoing);
    std::string errors = readtoend(err[0]);
    EXPECT_EQ(errors, c.stderrtext);
  }
}

// Ctrl-Z at the passcode prompt puts the terminal back while the program
// is stopped, and echo goes off again when it continues in the foreground.
// With bg first, the program stops again at its read in the background and
// leaves the terminal as the job in the foreground has it.
TEST_F(OnTerminal, StopAndContinueAtThePasscodeNeverShowsIt) {
  for (bool background : {false, true}) {
    Launch how;
    how.jobshell = true;
    Terminal t(folder, "4711", how);
    ASSERT_TRUE(t.topasscode()) << t.screen;
    ASSERT_FALSE(t.echoing());
    t.press("\x1a");  // Ctrl-Z
    ASSERT_TRUE(t.prompt("[stopped]\r\n")) << t.screen;
    EXPECT_TRUE(t.stoppedechoing()) << "the terminal is put back while the program is stopped";
    if (background) {
      t.type("bg");
      ASSERT_TRUE(t.prompt("[stopped]\r\n")) << t.screen;
      EXPECT_TRUE(t.stoppedechoing()) << "the background job leaves the terminal alone";
    }
    t.type("fg");
    ASSERT_NO_FATAL_FAILURE(t.passcodeunseen("echo goes off again when the program continues"));
    EXPECT_TRUE(t.echoing());
  }
}

// A second Ctrl-Z at the same passcode prompt finds the stop handled again,
// and a stop during the wait after a wrong passcode is handled too: each
// time the terminal is put back while stopped and echo goes off again after.
TEST_F(OnTerminal, EveryStopAtThePasscodeAndInItsWaitIsHandled) {
  const std::string sleeps = folder + "/sleeps.txt";
  Launch how;
  how.jobshell = true;
  how.env = sleeplog(sleeps);
  Terminal t(folder, "4711", how);
  ASSERT_TRUE(t.topasscode()) << t.screen;
  for (int stop = 1; stop <= 2; ++stop) {
    t.press("\x1a");
    ASSERT_TRUE(t.prompt("[stopped]\r\n")) << stop << t.screen;
    EXPECT_TRUE(t.stoppedechoing()) << stop;
    t.type("fg");
    ASSERT_TRUE(t.waitecho(false)) << stop;
  }
  t.type("1234");  // wrong: two seconds of waiting, echo still off
  ASSERT_TRUE(waitsleep(sleeps)) << "the wrong passcode's wait has begun";
  ASSERT_FALSE(t.echoing());
  t.press("\x1a");
  ASSERT_TRUE(t.prompt("[stopped]\r\n")) << t.screen;
  EXPECT_TRUE(t.stoppedechoing()) << "put back while stopped in the wait";
  t.type("fg");
  ASSERT_TRUE(t.waitecho(false)) << "off again for the rest of the wait";
  ASSERT_TRUE(t.prompt(kSelectionprompt, 5)) << t.screen;
  EXPECT_TRUE(t.echoing());
  t.type("10 5");
  EXPECT_EQ(t.finish(), 0);
  EXPECT_EQ(t.screen.find("1234"), std::string::npos);
}

// SIGSTOP cannot be caught: echo stays off while stopped, a shell may turn
// it on meanwhile, and SIGCONT turns it off again.
TEST_F(OnTerminal, AContinueAfterSIGSTOPTurnsEchoOffAgain) {
  Terminal t(folder, "4711");
  ASSERT_TRUE(t.topasscode()) << t.screen;
  t.sendsignal(SIGSTOP);
  usleep(100000);
  t.turnon(ECHO);  // as a shell puts its own settings back
  t.sendsignal(SIGCONT);
  ASSERT_NO_FATAL_FAILURE(t.passcodeunseen("echo goes off again"));
}

// A set of signals the kernel reports for the process ("SigIgn", "SigCgt").
unsigned long long signalsof(pid_t pid, const std::string& field) {
  std::string status = readfile("/proc/" + std::to_string(pid) + "/status");
  size_t at = status.find(field + ":\t");
  return at == std::string::npos ? 0 : std::stoull(status.substr(at + field.size() + 2, 16), nullptr, 16);
}

// The signals ignored at start, as the kernel reports them for the process.
unsigned long long ignoredsignals(pid_t pid) { return signalsof(pid, "SigIgn"); }

// SIGCONT ignored by the parent stays ignored while the passcode is read.
TEST_F(OnTerminal, SIGCONTIgnoredAtStartStaysIgnored) {
  Launch how;
  how.ignorecont = true;
  Terminal t(folder, "4711", how);
  ASSERT_TRUE(t.topasscode()) << t.screen;
  EXPECT_NE(ignoredsignals(t.id()) & (1ULL << (SIGCONT - 1)), 0u) << "ignored while echo is off";
  t.type("4711");
  ASSERT_TRUE(t.prompt("Please enter new FICA rate: "));
  EXPECT_NE(ignoredsignals(t.id()) & (1ULL << (SIGCONT - 1)), 0u) << "and after";
  t.type("0.08 0.05 0.03 0.02 10 5");
  EXPECT_EQ(t.finish(), 0);
}

// Whether the process has no signal waiting to be handled, its own or its
// group's (/proc/PID/status).
bool nonepending(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  bool none = true;
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("SigPnd:") || line.starts_with("ShdPnd:"))
      none = none && line.find_first_not_of("0\t ", 7) == std::string::npos;
  return none;
}

// The signals that are ignored by default (a child has ended, urgent data
// came, the window was resized) change nothing at the passcode: each is
// taken once nothing is left pending, and echo stays off through it.
TEST_F(OnTerminal, SignalsIgnoredByDefaultLeaveEchoOffAtThePasscode) {
  Terminal t(folder, "4711");
  ASSERT_TRUE(t.topasscode()) << t.screen;
  for (int number : {SIGCHLD, SIGURG, SIGWINCH}) {
    t.sendsignal(number);
    for (double deadline = secondsnow() + 5; !nonepending(t.id()) && secondsnow() < deadline;) usleep(1000);
    EXPECT_TRUE(nonepending(t.id())) << number;
    EXPECT_FALSE(t.waitecho(true, 0.2)) << number;
  }
  ASSERT_NO_FATAL_FAILURE(t.passcodeunseen("echo is still off"));
}

// After a wrong passcode, echo stays off through the wait: a passcode typed
// again meanwhile is neither shown nor taken as a selection.
TEST_F(OnTerminal, APasscodeTypedDuringTheWaitIsNeitherShownNorTaken) {
  const std::string sleeps = folder + "/sleeps.txt";
  Launch how;
  how.env = sleeplog(sleeps);
  Terminal t(folder, "4711", how);
  ASSERT_TRUE(t.topasscode()) << t.screen;
  size_t passcode = t.screen.size();
  t.type("1234");
  ASSERT_TRUE(waitsleep(sleeps)) << "the wrong passcode's wait has begun";
  EXPECT_FALSE(t.echoing()) << "echo is off during the wait";
  t.type("4711");
  ASSERT_TRUE(t.prompt(kSelectionprompt, 5)) << t.screen;
  EXPECT_EQ(t.screen.find("4711", passcode), std::string::npos) << t.screen.substr(passcode);
  EXPECT_EQ(t.screen.find(onterminal(kInvalid), passcode), std::string::npos) << "the passcode typed again is no selection";
  EXPECT_TRUE(t.echoing());
  t.type("10 5");
  EXPECT_EQ(t.finish(), 0);
}

// An answer typed before the wait (on the line after the wrong passcode)
// is kept for the menu.
TEST_F(OnTerminal, AnAnswerTypedBeforeTheWaitIsKept) {
  // Both lines come before the wait, so it need not last: it is cut short.
  Launch how;
  how.env = faults({"FAULT_NOWAIT=1"});
  Terminal t(folder, "4711", how);
  ASSERT_TRUE(t.topasscode()) << t.screen;
  // Both lines at once, once the program waits for the passcode with echo
  // off; then the menu, however long a loaded machine takes for the wait.
  ASSERT_TRUE(t.waitecho(false));
  ASSERT_TRUE(t.reachescall("poll", 1, 30)) << "the program waits for the passcode";
  t.press("1234\r3\r");
  ASSERT_TRUE(t.prompt(kSelectionprompt, 30)) << t.screen;
  EXPECT_NE(t.screen.find("\r\n" + kListheader), std::string::npos) << "selection 3 was kept and listed";
  t.type("10 5");
  EXPECT_EQ(t.finish(), 0);
}

// Each passcode takes the terminal's settings as they are then: settings
// changed between two rate changes (as stty would change them) are the
// ones put back after the second, not those from before the first.
TEST_F(OnTerminal, SettingsChangedBetweenTwoPasscodesAreThoseKept) {
  Terminal t(folder, "4711");
  ASSERT_TRUE(t.topasscode()) << t.screen;
  t.type("4711");
  ASSERT_TRUE(t.prompt("Please enter new FICA rate: ")) << t.screen;
  t.type("0.08 0.05 0.03 0.02");
  ASSERT_TRUE(t.prompt(kSelectionprompt)) << t.screen;
  ASSERT_TRUE(t.echoing());
  ASSERT_EQ(t.settings().c_lflag & ECHONL, 0u);
  t.turnon(ECHONL);
  t.type("6");
  ASSERT_TRUE(t.prompt(kPasscodeask)) << t.screen;
  ASSERT_TRUE(t.waitecho(false));
  t.type("4711");
  ASSERT_TRUE(t.prompt("Please enter new FICA rate: ")) << t.screen;
  EXPECT_TRUE(t.echoing());
  EXPECT_NE(t.settings().c_lflag & ECHONL, 0u) << "the settings given between the two are put back";
  t.type("0.08 0.05 0.03 0.02 10 5");
  EXPECT_EQ(t.finish(), 0);
}

// Lines typed ahead of the passcode were shown when typed; the passcode
// typed after echo went off was not, and its line break is written after
// it. Each line read counts off what was shown: two empty lines typed
// ahead are read first, then the passcode's short line is the unshown one.
TEST_F(OnTerminal, TheLineBreakOfAPasscodeTypedUnseenIsWrittenAfterLinesTypedAhead) {
  Terminal t(folder, "7");
  ASSERT_TRUE(t.prompt("exit: ")) << t.screen;
  t.press("1 0 6\r\r\r");
  ASSERT_TRUE(t.prompt(kPasscodeask)) << t.screen;
  ASSERT_TRUE(t.waitecho(false));
  t.type("7");
  ASSERT_TRUE(t.prompt("Please enter new FICA rate: ")) << t.screen;
  EXPECT_TRUE(t.screen.ends_with("exit: 1 0 6\r\n\r\n\r\n" + onterminal(kCount + kMenu + kApproval) +
                                 "\r\n" + kPasscodeask + "\r\nCurrent FICA rate: 0.08.  Please enter new FICA rate: "))
      << t.screen;
  t.type("0.08 0.05 0.03 0.02 10 5");
  EXPECT_EQ(t.finish(), 0);
}

// A terminal that echoes line breaks (ECHONL) shows no extra blank line
// after the passcode: echo off clears it too.
TEST_F(OnTerminal, EchoOffClearsTheEchoOfLineBreaks) {
  Terminal t(folder, "4711");
  t.turnon(ECHONL);
  ASSERT_TRUE(t.topasscode()) << t.screen;
  t.type("4711");
  ASSERT_TRUE(t.prompt("Please enter new FICA rate: ")) << t.screen;
  EXPECT_TRUE(t.screen.ends_with("passcode: \r\nCurrent FICA rate: 0.08.  Please enter new FICA rate: "));
  t.type("0.08 0.05 0.03 0.02 10 5");
  EXPECT_EQ(t.finish(), 0);
}

TEST_F(OnTerminal, ASignalIgnoredAtStartStaysIgnoredAfterThePasscode) {
  Launch how;
  how.ignorehup = true;
  how.env = faults({"FAULT_NOWAIT=1"});
  Terminal t(folder, "4711", how);
  ASSERT_TRUE(t.topasscode()) << t.screen;
  t.sendsignal(SIGHUP);  // ignored while the passcode is read
  t.type("1234");
  ASSERT_TRUE(t.prompt(kSelectionprompt));
  t.sendsignal(SIGHUP);  // and after it
  t.type("3");
  ASSERT_TRUE(t.prompt(kSelectionprompt)) << "the program still runs";
  t.type("10 5");
  EXPECT_EQ(t.finish(), 0);
}

TEST_F(OnTerminal, ASaveAfterTheWorkingFolderWasRemoved) {
  std::string inner = folder + "/inner";
  ASSERT_TRUE(std::filesystem::create_directory(inner));
  Terminal t(inner, "4711");
  ASSERT_TRUE(t.prompt("exit: "));
  t.type("1 0");
  ASSERT_TRUE(t.prompt(kSelectionprompt));
  std::filesystem::remove(inner);  // while the program runs in it
  t.type("7");
  ASSERT_TRUE(t.prompt(kSelectionprompt));
  EXPECT_NE(t.screen.find("selection: 7\r\n" +
                          onterminal(kNotsaved + "No such file or directory\n" +
                                     "quenmar: cannot save " + kPayfile + ": No such file or directory\n") +
                          "\r\n\r\n"),
            std::string::npos)
      << t.screen;
  t.type("10 5");
  EXPECT_EQ(t.finish(), 1);
}

// Whether two settings of a terminal are the same in every field.
bool samesettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// The first child of a process (the program under the job-control shell).
pid_t childof(pid_t pid) {
  for (double deadline = secondsnow() + 5; secondsnow() < deadline; usleep(1000)) {
    std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    pid_t child = 0;
    if (children >> child) return child;
  }
  return -1;
}

// Whether the process has ended (and may still wait to be reaped).
bool ended(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

// Waits until the process is in the state ('T' stopped, 'S' asleep, as
// /proc/PID/stat gives it); false if it does not come.
bool waitstate(pid_t pid, char state, double seconds = 5) {
  for (double deadline = secondsnow() + seconds; secondsnow() < deadline; usleep(1000)) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    size_t close = line.rfind(')');
    if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == state) return true;
  }
  return false;
}

bool waitstopped(pid_t pid) { return waitstate(pid, 'T'); }

// A signal that ends the program by default, and the signals that a fault
// in the program would raise, sent by another process at the passcode
// prompt and in the wait after a wrong one: each ends the program by
// itself, and the terminal's own settings, read after the program has
// ended with nothing between to repair them, have echo on.
TEST_F(OnTerminal, EndingSignalsAtThePasscodeAndInItsWaitLeaveEchoOn) {
  for (int number : {SIGALRM, SIGUSR1, SIGXCPU, SIGPWR, SIGIO, SIGVTALRM, SIGRTMIN,  // ending by default
                     SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP}) {                     // as a fault raises them
    for (bool inwait : {false, true}) {
      const std::string sleeps = folder + "/sleeps.txt";
      std::filesystem::remove(sleeps);
      Launch how;
      how.env = sleeplog(sleeps);
      Terminal t(folder, "4711", how);
      ASSERT_TRUE(t.topasscode()) << t.screen;
      if (inwait) {
        t.type("1234");
        ASSERT_TRUE(waitsleep(sleeps)) << "the wrong passcode's wait";
        ASSERT_TRUE(t.reachescall("clock_nanosleep")) << "in the wait itself";
      }
      ASSERT_FALSE(t.echoing());
      t.sendsignal(number);
      EXPECT_EQ(t.finish(), 128 + number) << number << (inwait ? " in the wait" : " at the prompt");
      EXPECT_TRUE(t.echoing()) << number << (inwait ? " in the wait" : " at the prompt");
    }
  }
}

// How many calls of name a count of calls (FAULT_COUNT) holds.
long callsof(const std::string& count, const std::string& name) {
  std::ifstream lines(count);
  long calls = 0;
  for (std::string line; std::getline(lines, line);) calls += line == name;
  return calls;
}

// The shell takes the terminal back while the program waits at the
// passcode, and the program's group is not orphaned: the program notices,
// puts its saved settings back (the terminal still holds the ones it set)
// and stops at its read in the background; continued in the foreground, it
// turns echo off again and reads the passcode. The shell records the echo
// at the moment of the stop, before it changes anything. So it goes too
// when the operator has been slow, and the program has waited a while in
// the foreground already: its first look for the passcode (poll) is over.
TEST_F(OnTerminal, TheTerminalTakenBackAtThePasscodeIsPutBack) {
  for (bool slow : {false, true}) {
    SCOPED_TRACE(slow ? "after a while" : "at once");
    std::string count = folder + ".count";
    std::filesystem::remove(count);
    Launch how;
    how.jobmode = "-t";
    if (slow) how.env = faults({"FAULT_COUNT=" + count});
    Terminal t(folder, "4711", how);
    ASSERT_TRUE(t.topasscode()) << t.screen;
    ASSERT_FALSE(t.echoing());
    // Slow: the program has made a call after its first poll.
    auto waited = [&] {
      std::string calls = readfile(count);
      size_t at = calls.find("poll\n");
      return at != std::string::npos && calls.size() > at + 5;
    };
    for (double deadline = secondsnow() + 5; slow && !waited() && secondsnow() < deadline;) usleep(1000);
    if (slow) {
      ASSERT_TRUE(waited()) << "the first look for the passcode is over";
    }
    kill(t.id(), SIGUSR1);
    ASSERT_TRUE(t.prompt("[stopped]\r\n")) << t.screen;
    EXPECT_NE(t.screen.find("[taken]\r\n[echo on]\r\n[stopped]\r\n"), std::string::npos) << t.screen;
    t.type("fg");
    ASSERT_NO_FATAL_FAILURE(t.passcodeunseen("echo goes off again in the foreground"));
    EXPECT_EQ(t.screen.find("quenmar:"), std::string::npos) << t.screen;
    std::filesystem::remove(count);
  }
}

// The job the program belongs to ends under it (its group is orphaned) and
// the shell takes the terminal back: the program puts the terminal back by
// itself, the shell's next line goes to the shell and is shown, and the
// program, which can never have the terminal again, ends at its read.
TEST_F(OnTerminal, TheTerminalLostToAnOrphanedGroupIsPutBack) {
  Launch how;
  how.jobmode = "-w";
  Terminal t(folder, "4711", how);
  ASSERT_TRUE(t.prompt("exit: ")) << t.screen;
  size_t at = t.screen.find("[job ");
  ASSERT_NE(at, std::string::npos) << t.screen;
  pid_t program = std::stoi(t.screen.substr(at + 5));
  t.type("1 0 6");
  ASSERT_TRUE(t.prompt(kPasscodeask)) << t.screen;
  ASSERT_FALSE(t.echoing());
  kill(t.id(), SIGUSR1);
  ASSERT_TRUE(t.prompt("[done]\r\n")) << t.screen;
  EXPECT_TRUE(t.waitecho(true)) << "put back by the program, not by the shell";
  t.type("hello");
  ASSERT_TRUE(t.prompt("[shell read hello]\r\n")) << t.screen;
  EXPECT_NE(t.screen.find("hello\r\n"), std::string::npos) << "the shell's line was shown";
  EXPECT_EQ(t.finish(), 0);
  for (double deadline = secondsnow() + 5; !ended(program) && secondsnow() < deadline;) usleep(1000);
  EXPECT_TRUE(ended(program));
  if (!ended(program)) kill(program, SIGKILL);
  EXPECT_NE(t.screen.find("quenmar: cannot read standard input: Input/output error\r\n"), std::string::npos) << t.screen;
}

// A stop in the wait after a wrong passcode, then bg: the wait ends in the
// background, and no message about the terminal is written (none failed).
// What is typed meanwhile is the shell's: the end of the wait drops only
// what the program's own terminal took, so the "fg" typed after "bg" is
// still there for the shell when the program stops again.
TEST_F(OnTerminal, AStopInTheWaitThenBackgroundSaysNothing) {
  Launch how;
  how.jobshell = true;
  how.env = faults({});  // (the job shell makes none of the calls waited for)
  Terminal t(folder, "4711", how);
  ASSERT_TRUE(t.topasscode()) << t.screen;
  pid_t program = childof(t.id());
  t.type("1234");
  ASSERT_TRUE(t.reachescall("clock_nanosleep")) << "the wrong passcode's wait";
  t.press("\x1a");
  ASSERT_TRUE(t.prompt("[stopped]\r\n")) << t.screen;
  EXPECT_TRUE(t.screen.ends_with("[echo on]\r\n[stopped]\r\n")) << t.screen;
  t.press("bg\rfg\r");  // the shell reads a line at a time
  ASSERT_TRUE(t.prompt("[stopped]\r\n")) << "stopped again at the menu's read in the background";
  EXPECT_TRUE(t.screen.ends_with(kSelectionprompt + "[echo on]\r\n[stopped]\r\n")) << t.screen;
  // (A stopped program shows the read it was stopped in: only its state
  // tells that it runs again.)
  ASSERT_TRUE(waitstate(program, 'S')) << "continued in the foreground by the line typed ahead";
  t.type("10 5");
  EXPECT_EQ(t.finish(), 0);
  EXPECT_EQ(t.screen.find("quenmar:"), std::string::npos) << t.screen;
  EXPECT_EQ(t.screen.find("1234"), std::string::npos);
}

// Stopped where nothing can catch it (SIGSTOP) at the passcode and
// continued in the background: the program finds the terminal changed (the
// shell turned echo on), so the settings are no longer its own to put back,
// and it stops at its read. The operator sets the terminal meanwhile, as
// stty would, and brings the program back: it turns echo off again from
// the settings the terminal has then, and at the end puts back what the
// operator set, not what the terminal held before the stop.
TEST_F(OnTerminal, SettingsGivenWhileInTheBackgroundAreKeptOnceBack) {
  Launch how;
  how.jobshell = true;
  how.env = faults({});  // (the job shell makes none of the calls waited for)
  Terminal t(folder, "4711", how);
  ASSERT_TRUE(t.topasscode()) << t.screen;
  pid_t program = childof(t.id());
  ASSERT_TRUE(t.reachescall("poll")) << "the program waits for the passcode";
  kill(program, SIGSTOP);
  ASSERT_TRUE(t.prompt("[stopped]\r\n")) << t.screen;
  EXPECT_TRUE(t.screen.ends_with("[echo off]\r\n[stopped]\r\n")) << t.screen;
  t.type("bg");
  ASSERT_TRUE(t.prompt("[stopped]\r\n")) << "stopped again at the passcode's read in the background";
  termios operators = t.settings();
  operators.c_cc[VREPRINT] = 'A' & 0x1f;  // Ctrl-A for Ctrl-R
  t.setsettings(operators);
  t.type("fg");
  ASSERT_NO_FATAL_FAILURE(t.passcodeunseen("echo goes off again in the foreground"));
  EXPECT_TRUE(samesettings(t.settings(), operators));
  EXPECT_EQ(t.screen.find("quenmar:"), std::string::npos) << t.screen;
}

// Stopped at the passcode by Ctrl-Z (the program puts the terminal back
// first) or by SIGSTOP (nothing can: echo stays off), the operator changes
// the erase character, and echo, while the program is stopped; continued
// in the foreground, it turns echo off again from what the terminal holds
// then, and at the end puts back what the operator set. After SIGSTOP,
// echo off may still be the program's own: it goes back as it was found.
TEST_F(OnTerminal, SettingsChangedWhileStoppedAreKept) {
  for (bool ctrlz : {true, false}) {
    for (bool echo : {false, true}) {
      SCOPED_TRACE(std::string(ctrlz ? "Ctrl-Z" : "SIGSTOP") + (echo ? ", echo changed" : ""));
      Launch how;
      how.jobshell = ctrlz;
      Terminal t(folder, "4711", how);
      ASSERT_TRUE(t.topasscode()) << t.screen;
      pid_t program = ctrlz ? childof(t.id()) : t.id();
      if (ctrlz) {
        t.press("\x1a");
        ASSERT_TRUE(t.prompt("[stopped]\r\n")) << t.screen;
      } else {
        t.sendsignal(SIGSTOP);
        ASSERT_TRUE(waitstopped(program));
      }
      termios operators = t.settings();
      EXPECT_EQ((operators.c_lflag & ECHO) != 0, ctrlz);
      operators.c_cc[VERASE] = 'H' & 0x1f;  // Ctrl-H for DEL
      if (echo) operators.c_lflag ^= ECHO;
      t.setsettings(operators);
      termios expected = operators;
      if (!ctrlz) expected.c_lflag |= ECHO;
      if (ctrlz) {
        t.type("fg");
      } else {
        t.sendsignal(SIGCONT);
      }
      ASSERT_TRUE(waitstate(program, 'S')) << "back at the passcode's wait";
      termios quiet = t.settings();
      EXPECT_EQ(quiet.c_cc[VERASE], 'H' & 0x1f) << "kept while echo is off";
      EXPECT_EQ(quiet.c_lflag & ECHO, 0u);
      t.type("4711");
      ASSERT_TRUE(t.prompt("Please enter new FICA rate: ")) << t.screen;
      EXPECT_TRUE(samesettings(t.settings(), expected));
      t.type("0.07 0.05 0.03 0.02 10 5");
      EXPECT_EQ(t.finish(), 0);
      EXPECT_TRUE(samesettings(t.settings(), expected));
      EXPECT_EQ(t.screen.find("4711"), std::string::npos) << t.screen;
    }
  }
}

// Answers typed ahead of the wait are kept through an interrupted or a
// failed look for them: an interruption changes nothing, any other failure
// ends the input as a read error does. All of it is typed at the first
// question, so that the passcode's wait for input is the first poll and its
// read the second, and the look for what was typed ahead the second poll.
// The passcode's own wait and read are judged too: a wait that fails is a
// read error, and a read that finds nothing after all waits again. Echo is
// on after every run.
TEST_F(OnTerminal, TheTakeOfTypedAheadAnswersWaitsOutAnInterruption) {
  const std::string nomemory = "quenmar: cannot read standard input: Cannot allocate memory\n";
  struct {
    const char* fault;  // FAULT_FAIL
    int status;
    std::string stderrtext;
  } cases[] = {
      {"poll:2:4", 0, ""},
      {"poll:2:12", 1, nomemory},
      {"poll:1:12", 1, nomemory},
      {"read:2:11", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    int err[2];
    ASSERT_EQ(pipe2(err, O_CLOEXEC), 0);
    Launch how;
    how.errfd = err[1];
    how.env = faults({"FAULT_NOWAIT=1", std::string("FAULT_FAIL=") + c.fault});
    Terminal t(folder, "4711", how);
    ASSERT_TRUE(t.prompt("exit: ")) << t.screen;
    t.type("1 0 6\r1234\r3");
    ASSERT_TRUE(t.waitfor(c.status == 0 ? "\r\n" + kListheader : onterminal(kFarewell))) << t.screen;
    bool listed = t.screen.find("\r\n" + kListheader) != std::string::npos;
    EXPECT_EQ(listed, c.status == 0) << "selection 3 typed ahead was kept and listed";
    if (c.status == 0) t.type("10 5");
    EXPECT_EQ(t.finish(), c.status);
    EXPECT_TRUE(t.echoing());
    std::string errors = readtoend(err[0]);
    EXPECT_EQ(errors, c.stderrtext);
  }
}

// The line break that stands in for the echo is written only for a line
// that the terminal did not show: one typed after echo went off. Lines
// typed ahead, before the passcode was asked, were shown whole; when the
// terminal cannot tell how much was typed ahead (TIOCINQ fails), every line
// counts as not shown. A part of a line that Ctrl-D hands over has no line
// break for anything to stand in for.
TEST_F(OnTerminal, TheStandInLineBreakOnlyForLinesNotShown) {
  struct {
    const char* ahead;     // typed at the first question
    const char* atprompt;  // typed at the passcode prompt
    std::string after;     // the screen after the passcode prompt begins with
    const char* fault;     // FAULT_FAIL, or none
  } cases[] = {
      {"1 0 6\r1234\r3\r", nullptr, onterminal(kMenu), nullptr},
      {"1 0 6\r4711\r", nullptr, "Current FICA rate: 0.08.  Please enter new FICA rate: ", nullptr},
      {"1 0 6\r", "1234\r3\r", "\r\n\r\n" + onterminal(kMenu), nullptr},
      {"1 0 6\r", "4711\r", "\r\nCurrent FICA rate: 0.08.  Please enter new FICA rate: ", nullptr},
      {"1 0 6\r1234\r3\r", nullptr, "\r\n\r\n" + onterminal(kMenu), "ioctl:1:5"},
      {"1 0 6\r", "47\x04" "11\r", "\r\nCurrent FICA rate: 0.08.  Please enter new FICA rate: ", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.ahead) + (c.atprompt != nullptr ? c.atprompt : "")) +
                 (c.fault != nullptr ? c.fault : ""));
    Launch how;
    how.env = faults({"FAULT_NOWAIT=1"});
    if (c.fault != nullptr) how.env.push_back(std::string("FAULT_FAIL=") + c.fault);
    Terminal t(folder, "4711", how);
    ASSERT_TRUE(t.prompt("exit: ")) << t.screen;
    t.press(c.ahead);
    if (c.atprompt != nullptr) {
      ASSERT_TRUE(t.prompt(kPasscodeask)) << t.screen;
      t.press(c.atprompt);
    }
    EXPECT_TRUE(t.waitfor(kPasscodeask + c.after)) << testing::PrintToString(t.screen);
    t.type(c.after.ends_with(kSelectionprompt) ? "10 5" : "0.08 0.05 0.03 0.02 10 5");
    EXPECT_EQ(t.finish(), 0);
  }
}

// Echo refused by the terminal, its settings not to be had, or a change
// that the terminal took without turning echo off (read back after it, and
// put back): the passcode is not asked for, and there is no wait (no
// passcode was tried); standard output up to the question comes before the
// message (both on one pipe), and the passcode typed after the message is
// shown and taken as a menu selection, as any answer would be. After the
// refusal the program holds nothing of a secret's business: the terminal
// has the settings it had and the signals their actions from before.
TEST_F(OnTerminal, EchoRefusedAsksForNoPasscode) {
  const struct {
    std::string fault;  // the fault library's setting
    std::string reason;
  } cases[] = {
      {"FAULT_FAIL=tcsetattr:1:5", "Input/output error"},
      {"FAULT_FAIL=tcgetattr:1:5", "Input/output error"},
      {"FAULT_KEEPECHO=1", "Operation not supported"},
  };
  for (const auto& [fault, reason] : cases) {
    SCOPED_TRACE(fault);
    int out[2];
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    std::string count = folder + ".count";
    std::filesystem::remove(count);
    Launch how;
    how.outfd = out[1];
    how.errfd = out[1];
    how.env = faults({fault, "FAULT_COUNT=" + count});
    Terminal t(folder, "4711", how);
    std::string shown;
    ASSERT_TRUE(readuntil(out[0], "exit: ", shown)) << shown;
    const termios before = t.settings();
    const unsigned long long caught = signalsof(t.id(), "SigCgt");
    t.type("1 0 6");
    const std::string refused = kStart + kCount + kMenu + "\nChanging the tax rates requires manager approval." +
                                "quenmar: cannot turn off echo: " + reason + "\n" + kMenu;
    ASSERT_TRUE(readuntil(out[0], refused, shown)) << shown;
    EXPECT_EQ(shown, refused);
    EXPECT_TRUE(samesettings(t.settings(), before)) << "the terminal as before the refusal";
    EXPECT_EQ(signalsof(t.id(), "SigCgt"), caught) << "the signals' actions as before the refusal";
    t.type("4711");
    ASSERT_TRUE(readuntil(out[0], kInvalid + kMenu, shown)) << shown;
    t.type("10 5");
    EXPECT_EQ(t.finish(), 0);
    ASSERT_TRUE(readuntil(out[0], kFarewell, shown)) << shown;
    close(out[0]);
    EXPECT_EQ(shown, refused + kInvalid + kMenu + kExit + kFarewell);
    EXPECT_NE(t.screen.find("4711\r\n"), std::string::npos) << "typed with echo on";
    std::string calls = readfile(count);
    std::filesystem::remove(count);
    EXPECT_EQ(calls.find("clock_nanosleep"), std::string::npos) << "no wait";
  }
}

// Echo refused (the change kept echo on) and the put back refused too: the
// terminal is left outside the program's quiet settings and outside its own
// (here the line break's echo, ECHONL, which the terminal had on, is off).
// The program keeps what it needs to put them back, and does so at its next
// read: the menu after the refusal and the end find the terminal as it was.
TEST_F(OnTerminal, EchoRefusedAndThePutBackRefusedIsPutBackAtTheNextRead) {
  int err[2];
  ASSERT_EQ(pipe2(err, O_CLOEXEC), 0);
  Launch how;
  how.errfd = err[1];
  how.mode = [](termios& s) { s.c_lflag |= ECHONL; };
  how.env = faults({"FAULT_KEEPECHO=1", "FAULT_FAIL=tcsetattr:2:5"});
  Terminal t(folder, "4711", how);
  ASSERT_TRUE(t.prompt("exit: ")) << t.screen;
  const termios before = t.settings();
  ASSERT_NE(before.c_lflag & ECHONL, 0u);
  t.type("1 0 6");
  ASSERT_TRUE(t.prompt(onterminal(kApproval + kMenu))) << t.screen;
  ASSERT_TRUE(t.waitsin({"read"}));
  EXPECT_TRUE(samesettings(t.settings(), before)) << "put back at the read after the refusal";
  t.type("10 5");
  EXPECT_EQ(t.finish(), 0);
  EXPECT_TRUE(samesettings(t.settings(), before));
  EXPECT_EQ(readtoend(err[0]), "quenmar: cannot turn off echo: Operation not supported\n");
}

// A terminal that refuses its settings back is asked again at the next
// read, and one that still refuses them at the end makes the run fail,
// saying so; an interrupted change of the settings is simply made again.
// Refused at the end of a wrong passcode and again at the start of the next
// one (its selection typed on the same line), the passcode is not asked for
// and the signals are as they were once the terminal takes its settings
// back. Refused at the end of the passcode and at the next read, the
// program waits with the terminal still quiet; a continue after a stop
// (SIGSTOP, while the operator turns echo on) leaves echo on, as it is
// no longer wanted off.
TEST_F(OnTerminal, ARefusedRestoreIsTriedAgain) {
  const std::string refused = "quenmar: cannot put the terminal back: Input/output error\n";
  const std::string fica = "Please enter new FICA rate: ";
  struct {
    const char* fault;   // FAULT_FAIL: tcsetattr's first call turns echo off, the second puts it back
    const char* answer;  // typed at the passcode prompt
    std::string next;    // the screen ends with it next; empty: the run ends
    bool echoing;        // echo is on then
    int status;
    std::string stderrtext;
  } cases[] = {
      {"tcsetattr:2:5", "4711\r", fica, true, 0, refused},
      {"tcsetattr:2:5", "\x04", "", true, 1, refused},
      {"tcsetattr:1:4", "4711\r", fica, true, 0, ""},
      {"tcsetattr:2:4", "4711\r", fica, true, 0, ""},
      {"tcsetattr:2-3:5", "1234 6\r", onterminal(kApproval + kMenu), true, 0,
       refused + "quenmar: cannot turn off echo: Input/output error\n"},
      {"tcsetattr:2-3:5", "4711\r", fica, false, 0, refused},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.fault) + " " + testing::PrintToString(c.answer));
    int err[2];
    ASSERT_EQ(pipe2(err, O_CLOEXEC), 0);
    std::string count = folder + ".count";
    std::filesystem::remove(count);
    Launch how;
    how.errfd = err[1];
    how.env = faults({"FAULT_NOWAIT=1", "FAULT_COUNT=" + count, std::string("FAULT_FAIL=") + c.fault});
    Terminal t(folder, "4711", how);
    ASSERT_TRUE(t.prompt("exit: ")) << t.screen;
    unsigned long long caught = signalsof(t.id(), "SigCgt");
    t.type("1 0 6");
    ASSERT_TRUE(t.prompt(kPasscodeask)) << t.screen;
    EXPECT_FALSE(t.echoing());
    t.press(c.answer);
    if (!c.next.empty()) {
      ASSERT_TRUE(t.prompt(c.next)) << t.screen;
      EXPECT_EQ(t.echoing(), c.echoing);
      if (c.echoing) {
        EXPECT_EQ(signalsof(t.id(), "SigCgt"), caught) << "the signals' actions are as before the passcode";
      } else {
        ASSERT_TRUE(t.waitsin({"read"})) << "the program waits for the rates";
        long reads = callsof(count, "read");
        t.sendsignal(SIGSTOP);
        ASSERT_TRUE(waitstopped(t.id()));
        t.turnon(ECHO);
        t.sendsignal(SIGCONT);
        // The continue ends the read (EINTR), which is made again.
        for (double deadline = secondsnow() + 5; callsof(count, "read") == reads && secondsnow() < deadline;)
          usleep(1000);
        EXPECT_TRUE(t.echoing()) << "left on after the continue";
      }
      t.type(c.next == fica ? "0.08 0.05 0.03 0.02 10 5" : "10 5");
    }
    EXPECT_EQ(t.finish(), c.status);
    if (c.status == 0) {
      EXPECT_TRUE(t.echoing());
    }
    std::string errors = readtoend(err[0]);
    EXPECT_EQ(errors, c.stderrtext);
    std::filesystem::remove(count);
  }
}

// A change of the terminal that succeeds right after a call that failed
// with EINTR (left in errno from before) is made once and done: here the
// catcher for the kernel's refusal cannot be set (the sigaction just before
// the change turning echo off fails so), the change is made without it,
// and the dialogue goes on with echo off and ends with it on.
TEST_F(OnTerminal, AChangeThatSucceedsAfterAnInterruptedCallIsDone) {
  long before = 0;
  {
    // Where that sigaction comes: the calls a run makes up to echo off.
    Launch plain;
    plain.env = faults({"FAULT_NOWAIT=1"});
    Terminal probe(folder, "4711", plain);
    ASSERT_TRUE(probe.prompt("exit: ")) << probe.screen;
    probe.type("1 0 6");
    ASSERT_TRUE(probe.prompt(kPasscodeask)) << probe.screen;
    for (const std::string& call : callsmade(folder + ".reached")) {
      if (call == "tcsetattr") break;
      before += call == "sigaction";
    }
    probe.press("4711\r");
    ASSERT_TRUE(probe.prompt("Please enter new FICA rate: ")) << probe.screen;
    probe.type("0.08 0.05 0.03 0.02 10 5");
    EXPECT_EQ(probe.finish(), 0);
  }
  ASSERT_GT(before, 0);
  int err[2];
  ASSERT_EQ(pipe2(err, O_CLOEXEC), 0);
  Launch how;
  how.errfd = err[1];
  how.env = faults({"FAULT_NOWAIT=1", "FAULT_FAIL=sigaction:" + std::to_string(before) + ":" + std::to_string(EINTR)});
  Terminal t(folder, "4711", how);
  ASSERT_TRUE(t.prompt("exit: ")) << t.screen;
  t.type("1 0 6");
  ASSERT_TRUE(t.prompt(kPasscodeask)) << "the change turning echo off was not done once:\n" << t.screen;
  EXPECT_FALSE(t.echoing());
  t.press("4711\r");
  ASSERT_TRUE(t.prompt("Please enter new FICA rate: ")) << t.screen;
  EXPECT_TRUE(t.echoing());
  t.type("0.08 0.05 0.03 0.02 10 5");
  EXPECT_EQ(t.finish(), 0);
  EXPECT_TRUE(t.echoing());
  EXPECT_EQ(readtoend(err[0]), "");
}

// Another job takes the terminal at the passcode (FAULT_HANDOVER), before
// echo goes off or after, and the program, an orphaned group in the
// background from then on, is stopped (SIGSTOP) once the prompt is on the
// screen, while that job sets the terminal as it wants. Continued, the
// program ends at its read. It never turns echo off for the other job, and
// it puts its own settings back only while the terminal holds exactly the
// ones it set: a change in any field makes the settings the other job's,
// and so does a terminal that cannot tell what it holds, which is said.
TEST_F(OnTerminal, ATerminalHandedToAnotherJobKeepsThatJobsSettings) {
  enum Change { none, input, output, control, local, characters };
  const std::string readerror = "quenmar: cannot read standard input: Input/output error\n";
  struct {
    const char* handover;  // the call before which the other job takes the terminal
    Change change;         // the other job's change, while the program is stopped
    const char* fault;     // FAULT_FAIL, or none
    bool quiet;            // echo is off at the stop: the terminal holds the program's settings
    bool putback;          // the terminal ends as before the passcode, else as the other job left it
    std::string stderrtext;
  } cases[] = {
      {"isatty:1", none, nullptr, false, true, readerror},
      {"ioctl:1", none, nullptr, true, true, readerror},
      {"ioctl:1", input, nullptr, true, false, readerror},
      {"ioctl:1", output, nullptr, true, false, readerror},
      {"ioctl:1", control, nullptr, true, false, readerror},
      {"ioctl:1", local, nullptr, true, false, readerror},
      {"ioctl:1", characters, nullptr, true, false, readerror},
      {"ioctl:1", none, "tcgetattr:3:5", true, false,
       readerror + "quenmar: cannot put the terminal back: Input/output error\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.handover) + " change " + std::to_string(c.change) + (c.fault ? c.fault : ""));
    int err[2];
    ASSERT_EQ(pipe2(err, O_CLOEXEC), 0);
    Launch how;
    how.errfd = err[1];
    std::vector<std::string> settings = {std::string("FAULT_HANDOVER=") + c.handover, "FAULT_RAISE=poll:1:19"};
    if (c.fault != nullptr) settings.push_back(std::string("FAULT_FAIL=") + c.fault);
    how.env = faults(settings);
    Terminal t(folder, "4711", how);
    ASSERT_TRUE(t.prompt("exit: ")) << t.screen;
    const termios before = t.settings();
    t.type("1 0 6");
    ASSERT_TRUE(t.prompt(kPasscodeask)) << t.screen;
    ASSERT_TRUE(waitstopped(t.id()));
    EXPECT_EQ(t.echoing(), !c.quiet);
    termios left = t.settings();
    if (c.change == input) left.c_iflag ^= IXANY;
    if (c.change == output) left.c_oflag ^= OFILL;
    if (c.change == control) left.c_cflag ^= CSTOPB;
    if (c.change == local) left.c_lflag ^= ECHOKE;
    if (c.change == characters) left.c_cc[VREPRINT] = 'A' & 0x1f;  // Ctrl-A for Ctrl-R
    t.setsettings(left);
    t.sendsignal(SIGCONT);
    EXPECT_EQ(t.finish(), 1);
    EXPECT_TRUE(samesettings(t.settings(), c.putback ? before : left));
    std::string errors = readtoend(err[0]);
    EXPECT_EQ(errors, c.stderrtext);
  }
}

// The program is stopped between its look at who has the terminal and its
// change of the settings (just before the change), and another job takes
// the terminal and sets it meanwhile; continued, the program is in the
// background, where the kernel refuses the change: echo never goes off for
// that job, its settings are kept, nothing is said about echo, and the
// program, which can never have the terminal again, ends at its read.
TEST_F(OnTerminal, AStopJustBeforeEchoGoesOffChangesNoOtherJobsSettings) {
  int err[2];
  ASSERT_EQ(pipe2(err, O_CLOEXEC), 0);
  Launch how;
  how.errfd = err[1];
  how.env = faults({"FAULT_HANDOVER=tcsetattr:1", "FAULT_RAISE=tcsetattr:1:19"});
  Terminal t(folder, "4711", how);
  ASSERT_TRUE(t.prompt("exit: ")) << t.screen;
  t.type("1 0 6");
  ASSERT_TRUE(waitstopped(t.id()));
  EXPECT_TRUE(t.echoing());
  termios left = t.settings();
  left.c_cc[VREPRINT] = 'A' & 0x1f;  // Ctrl-A for Ctrl-R
  t.setsettings(left);
  t.sendsignal(SIGCONT);
  EXPECT_EQ(t.finish(), 1);
  EXPECT_TRUE(samesettings(t.settings(), left));
  EXPECT_EQ(readtoend(err[0]), "quenmar: cannot read standard input: Input/output error\n");
}

// A strict run quotes the answer it refuses on standard error: there too,
// on a terminal, a byte that could control the screen is shown as '?'
// (off a terminal every byte is kept, as the session tests show).
TEST_F(OnTerminal, ARefusedAnswerQuotedByAStrictRunCannotReprogramTheScreen) {
  Launch how;
  how.arguments = {"--strict"};
  Terminal t(folder, "4711", how);
  ASSERT_TRUE(t.prompt("exit: "));
  // ESC, BEL and a C1 byte, each typed literally (Ctrl-V before a control).
  t.press("1 0 \x16\x1b]0;x\x16\x07\x9b" "8m\r");
  EXPECT_EQ(t.finish(), 1);
  EXPECT_NE(t.screen.find("quenmar: line 1: menu selection: \"?]0;x??8m\" is not a whole number from -32768 to 32767"),
            std::string::npos)
      << testing::PrintToString(t.screen);
}

// A message that names the pay file: on a terminal, each byte of its path
// that could control the screen is shown as '?', so that a path built from
// data can neither reprogram the screen nor forge a second line; on a pipe
// every byte is kept.
TEST_F(OnTerminal, APathInAMessageCannotReprogramTheScreen) {
  const std::string path = "missing\x1b]0;x\a\x1b[2J\x9b" "6n\nquenmar: forged/pay1.txt";
  const std::string shown = "missing?]0;x??[2J?6n?quenmar: forged/pay1.txt";
  for (bool pipe : {false, true}) {
    SCOPED_TRACE(pipe ? "standard error a pipe" : "standard error the terminal");
    int err[2];
    ASSERT_EQ(pipe2(err, O_CLOEXEC), 0);
    Launch how;
    how.arguments = {"--pay-file=" + path};
    if (pipe) {
      how.errfd = err[1];
    } else {
      close(err[1]);
    }
    Terminal t(folder, "4711", how);
    t.press("1 0 7 10 5\r");
    EXPECT_EQ(t.finish(), 1);
    if (pipe) {
      EXPECT_EQ(readtoend(err[0]), "quenmar: cannot save " + path + ": No such file or directory\n");
    } else {
      EXPECT_NE(t.screen.find("\r\nquenmar: cannot save " + shown + ": No such file or directory\r\n"), std::string::npos)
          << testing::PrintToString(t.screen);
      EXPECT_EQ(t.screen.find("\x1b"), std::string::npos) << testing::PrintToString(t.screen);
      close(err[0]);
    }
  }
}

// Names typed with each kind of control byte (each typed after Ctrl-V, so
// that the terminal takes it as it is). Where standard output is the
// terminal, the listing shows every byte of a name that could control it
// as '?'; where it is a pipe, the listing keeps every byte; the pay file
// keeps every byte either way.
TEST_F(OnTerminal, NamesWithControlBytesCannotReprogramTheScreen) {
  const struct {
    std::string field;  // the last name as stored: the field's width
    std::string shown;  // as the terminal shows it
  } names[] = {
      {padded("\x1b(0ab"), padded("?(0ab")},  // ESC: line graphics from here on
      {padded("\x1b[8m"), padded("?[8m")},  // the rest hidden
      {padded("\x1b[6n"), padded("?[6n")},  // a report typed into the input
      {padded("\x01\x7f" "a"), padded("??a")},  // C0 and DEL
      {padded("b\x9b" "6n"), padded("b?6n")},  // a lone C1 byte
      {padded("c\xc2\x9b" "6n"), padded("c??6n")},  // U+009B written as UTF-8
      {padded("\xc4\x80z"), padded("\xc4\x80z")},  // U+0100: its 0x80 continues it
  };
  std::string typed = "1 " + std::to_string(std::size(names)) + " 1 1\r";
  for (size_t n = 0; n < std::size(names); ++n) {
    std::string name;
    for (char ch : names[n].field.substr(0, names[n].field.find(' ')))
      name += (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) ? std::string("\x16") + ch : std::string(1, ch);
    typed += std::to_string(1001 + n) + " " + name + " Ann 10 40 40\r";
  }
  typed += "3 7 10 5\r";
  for (bool pipe : {false, true}) {
    SCOPED_TRACE(pipe ? "standard output a pipe" : "standard output the terminal");
    std::filesystem::remove(folder + "/" + kPayfile);
    int out[2];
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    Launch how;
    if (pipe) {
      how.outfd = out[1];
    } else {
      close(out[1]);
    }
    Terminal t(folder, "4711", how);
    t.press(typed);
    EXPECT_EQ(t.finish(), 0);
    std::string shown = pipe ? readtoend(out[0]) : t.screen;
    close(out[0]);
    const std::string lines = pipe ? "\n" : "\r\n";
    std::string payfile = readfile(folder + "/" + kPayfile);
    for (size_t n = 0; n < std::size(names); ++n) {
      SCOPED_TRACE(testing::PrintToString(names[n].field));
      const std::string id = std::to_string(1001 + n) + "\t";
      EXPECT_NE(shown.find(lines + id + (pipe ? names[n].field : names[n].shown) + "\t" + padded("Ann") + "\t   10\t"),
                std::string::npos)
          << testing::PrintToString(shown);
      EXPECT_NE(payfile.find("\r\n" + id + names[n].field + "\t" + padded("Ann") + "\t10\t"), std::string::npos)
          << testing::PrintToString(payfile);
    }
  }
}

// Modes that another program may leave the terminal in, as stty sets them.
void noncanonical(termios& settings, cc_t least, cc_t tenths) {
  settings.c_lflag &= ~tcflag_t(ICANON);
  settings.c_cc[VMIN] = least;
  settings.c_cc[VTIME] = tenths;
}

// A terminal left out of canonical mode (min 0: a read may give no bytes
// without an end) that hangs up while the program waits for an answer, as
// on the main menu or at the passcode with echo off: the program, which
// ignores SIGHUP here, sees the hangup and ends instead of reading for ever;
// also where the terminal, hung up, still tells its settings (as some
// kernels let it; the fault library makes it so here).
TEST_F(OnTerminal, AHangupOutOfCanonicalModeEndsTheRun) {
  for (const char* typed : {"1 0", "1 0 6"})
  for (bool stale : {false, true}) {
    SCOPED_TRACE(std::string(typed) + (stale ? ", the settings still told" : ""));
    Launch how;
    how.mode = [](termios& s) { noncanonical(s, 0, 0); };
    how.ignorehup = true;
    how.env = faults({});
    if (stale) how.env.push_back("FAULT_HUNGUPATTR=1");
    Terminal t(folder, "4711", how);
    ASSERT_TRUE(t.prompt("exit: ")) << t.screen;
    t.type(typed);
    ASSERT_TRUE(t.prompt(std::string(typed) == "1 0" ? kSelectionprompt : kPasscodeask)) << t.screen;
    ASSERT_TRUE(t.waitsin({"read", "poll"}));
    t.hangup();
    int status = t.finish();
    EXPECT_NE(status, -1) << "the run did not end after the hangup";
    EXPECT_TRUE(status == 0 || status == 1) << status;
  }
}

// A whole session typed on a terminal left in each mode at start, with a
// pause (longer than a read of "min 0 time 3" waits) at one of the prompts
// that matter: every answer is taken, the session ends only where its
// input does, and the pay file is byte for byte the one its answers make.
// (Raw mode sends Enter as a carriage return, which ends an answer too.)
TEST_F(OnTerminal, AnyModeAtStartLosesNoAnswer) {
  struct Mode {
    const char* name;
    void (*set)(termios&);
  };
  const Mode modes[] = {
      {"canonical", [](termios&) {}},
      {"-icanon min 0 time 0", [](termios& s) { noncanonical(s, 0, 0); }},
      {"-icanon min 0 time 3", [](termios& s) { noncanonical(s, 0, 3); }},
      {"-icanon min 1", [](termios& s) { noncanonical(s, 1, 0); }},
      {"raw",
       [](termios& s) {
         s.c_iflag &= ~tcflag_t(BRKINT | ICRNL | INLCR | IGNCR | ISTRIP | IXON | IXOFF | IXANY | IMAXBEL);
         s.c_oflag &= ~tcflag_t(OPOST);
         s.c_lflag &= ~tcflag_t(ISIG);
         noncanonical(s, 1, 0);
       }},
      {"-echo", [](termios& s) { s.c_lflag &= ~tcflag_t(ECHO); }},
  };
  struct Step {
    std::string prompt;  // the end of the prompt, without line breaks
    const char* answer;
  };
  const Step steps[] = {
      {"exit: ", "1"},  // the first question
      {"sales persons: ", "1"},
      {"selection: ", "1"},
      {"main menu: ", "1"},
      {"employee #1: ", "1001"},
      {"(" + std::to_string(kNamewidth) + " character Max): ", "Smith"},
      {"(" + std::to_string(kNamewidth) + " character Max): ", "Ann"},
      {"payrate for employee #1: ", "10"},
      {"week 1 hours for employee #1: ", "45"},  // a record's answer
      {"week 2 hours for employee #1: ", "40"},
      {"selection: ", "2"},
      {"selection: ", "6"},  // the menu, after a record was computed
      {kPasscodeask.c_str(), "4711"},  // the passcode
      {"new FICA rate: ", "0.07"},
      {"new federal tax rate: ", "0.05"},
      {"new State tax rate: ", "0.03"},
      {"new City tax rate: ", "0.02"},
      {"selection: ", "7"},
      {"selection: ", "10"},
      {"exit: ", "5"},
  };
  const std::string payfile = kFilehead + "\r\n" + kSmithfiled;
  for (const Mode& mode : modes) {
    for (size_t pause : {0, 8, 11, 12}) {
      SCOPED_TRACE(std::string(mode.name) + ", pause at " + steps[pause].prompt);
      std::filesystem::remove(folder + "/" + kPayfile);
      Launch how;
      how.mode = mode.set;
      Terminal t(folder, "4711", how);
      for (size_t at = 0; at < std::size(steps); ++at) {
        ASSERT_TRUE(t.prompt(steps[at].prompt)) << at << testing::PrintToString(t.screen);
        if (at == pause) {
          EXPECT_FALSE(t.shows("Thank you for using", 0.45)) << "no end while nothing is typed";
        }
        t.type(steps[at].answer);
      }
      EXPECT_EQ(t.finish(), 0);
      EXPECT_EQ(t.screen.find("Thank you for using"), t.screen.rfind("Thank you for using"));
      EXPECT_NE(t.screen.find("New City tax rate: 0.02"), std::string::npos) << "the passcode was taken";
      EXPECT_EQ(t.screen.find("4711"), std::string::npos);
      EXPECT_EQ(readfile(folder + "/" + kPayfile), payfile);
    }
  }
}

}  // namespace
