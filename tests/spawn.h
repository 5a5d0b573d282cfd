// The one way the tests start a process: posix_spawn with an argument vector
// (never a shell, so a path with spaces is one argument), a working folder,
// chosen descriptors, and a deadline after which the process is killed and
// the run reported as timed out.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

struct Command {
  std::vector<std::string> argv;  // argv[0] is the program's path
  std::vector<std::string> env;   // the whole environment
  std::string folder;             // working folder; empty: the test's own
  std::string input;              // written to standard input through a pipe, which is then closed
  int stdinfd = -1;               // standard input instead of the pipe
  int stdoutfd = -1;              // standard output instead of capturing it
  int stderrfd = -1;              // standard error instead of capturing it
  std::vector<int> closed;        // of 0, 1 and 2: the ones the program starts without
  std::string terminal;           // a pseudo-terminal's slave: a new session with it as the
                                  // controlling terminal, on every descriptor not given above
  std::vector<int> ignored;       // signals ignored when the program starts; all others default
  long filesizelimit = -1;        // bytes the program may write to a file (ulimit -f); -1: no limit
  bool corefiles = false;         // core files unlimited (ulimit -c unlimited)
  bool nonblockinginput = false;  // standard input (the pipe's read end, or the terminal) is non-blocking
  double seconds = 10;            // the deadline, from the start
};

struct Outcome {
  std::string out, err;  // what the process wrote, when captured
  int status = -1;       // exit status, or 128 + signal
  int signal = 0;        // the signal that ended it, 0 when it exited
  int stops = 0;         // how often it stopped and was continued
  bool timedout = false; // killed at the deadline
};

// Starts the command with the given descriptors for 0, 1 and 2 (-1: none
// given; then the terminal, or /dev/null). Safe from several threads at
// once. Aborts the test run when the process cannot be started.
pid_t startprocess(const Command& command, int numIn, int numOut, int numErr);

// Waits until pid ends or the deadline (a secondsnow() time) passes; a stop
// is continued. With fds, also reads each of them into the matching string
// as data comes, until the process has ended and they are drained.
Outcome waitprocess(pid_t pid, double deadline, std::vector<std::pair<int, std::string*>> reads = {});

// Everything that fd gives until its end (every writer has closed it);
// then fd is closed.
std::string readtoend(int fd);

// Starts the command, feeds its input, captures its output and waits.
Outcome runprocess(const Command& command);

// The environment of a test run: a plain PATH and the given settings.
std::vector<std::string> plainenv(const std::vector<std::string>& settings = {});
