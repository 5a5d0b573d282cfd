// The fault sweep. One fixed session is run again and again: with the Nth
// call of each wrapped function failing with each error that the call can
// really return, and with each catchable signal arriving just before it, for
// every N, over pipes and on a pseudo-terminal, and in the states that reach
// the rarer paths. After every run the program's promises are checked, and
// every run that breaks one is named.
//
// The promises:
//   1. The folder holds only pay1.txt after any fault or signal, unless
//      removing the temporary file itself failed, and then standard error
//      names it.
//   2. pay1.txt is the old file or a whole new one, byte for byte: the one
//      the last reported save wrote, or, when the run ended early, a later
//      one whose save was under way.
//   3. A save that did not happen is reported ("could not be saved" with its
//      reason), and a program that cannot go on says why on standard error
//      and ends with a nonzero status; status 0 only after the farewell.
//   4. EINTR and EAGAIN are invisible: the same bytes on the screen, the
//      same file, status 0, nothing on standard error. So is a signal whose
//      default is to be ignored or to stop (the run is continued), SIGXFSZ,
//      and any signal that was ignored when the program started.
//   5. Any other signal ends the program by that very signal.
//   6. On a terminal, the settings after the run equal those before it, and
//      the passcode is never echoed.
//   7. Nobody but the saver and the old owner gains access to pay1.txt, and
//      whoever loses some is told.
//   8. A replaced file's notes are said and its folder is flushed before
//      any signal ends the run.
//
// How much of it runs:
//   QUENMAR_SWEEP unset   a sample of 150 cases in each state, chosen by
//                         QUENMAR_SWEEP_SEED (default 1), so that every build
//                         checks some;
//   QUENMAR_SWEEP=SECONDS every class in each state (each wrapped call with
//                         each of its errors and each signal, at one N chosen
//                         by the seed), then further cases, in an order
//                         chosen by the seed, while the state's share of
//                         SECONDS lasts: the states, run one after another
//                         (ctest -j1), end within about SECONDS in all;
//   QUENMAR_SWEEP=full    every case: every N of every class.
// Each state's test limit (QUENMAR_SWEEP_LIMIT seconds) is at least twice
// its share, so a state meets it only when its classes alone overrun, and
// then it fails: no state stops unfinished and passes.
// QUENMAR_SWEEP_CASE=TEXT runs only the cases whose description holds TEXT,
// and shows the end of each failing run; QUENMAR_SWEEP_PROGRAM=PATH sweeps
// another build of the program (an older one, to see what it breaks).

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/permissions.h"
#include "tests/session.h"
#include "tests/spawn.h"
#include "tests/examples.h"
#include "tests/texts.h"

namespace {

const std::string kRight = "2468";  // the passcode setting
const std::string kWrong = "1357";  // typed first, before the right one
const int kWorkers = 8;             // runs at once

// The session: two records, compute, listing, save; a wrong passcode, then
// the right one and new rates; compute and save again; exit.
const std::vector<std::string> kLines = {
    "1",    "2",     "1",   "1",  "1001", "Smith", "Ann",  "10",   "45",   "40", "1002",
    "Jones", "Bob",  "12.5", "42", "38",   "2",     "3",    "7",    "6",    kWrong, "6",
    kRight, "0.07",  "0.05", "0.03", "0.02", "2",     "7",    "10",   "5"};

// The two pay files the session writes, byte for byte.
const std::string kFirstsave = kFilehead +
                               "\r\n" + kSmithfiled +
                               "\r\n" + kJonesfiled;
const std::string kSecondsave = kFilehead +
                                "\r\n" + kSmithfiledfica7 +
                                "\r\n" + kJonesfiledfica7;
const std::string kOldfile = "old pay data\r\n";

enum Transport { overpipes, onterminal };

// The states that reach the rarer paths.
enum State {
  plain,         // no old pay file
  foreignowner,  // an old pay1.txt of another user and group (fchown)
  failingsave,   // pay1.txt is a folder: the rename fails (unlink)
  appendonly,    // the folder has the append-only attribute: unlink fails too (chmod)
  nonblocking,   // standard input is non-blocking and empty at first (poll)
  allignored,    // every catchable signal ignored when the program starts
  setgidfolder,  // an old pay1.txt 0:0 0640 in a setgid folder of another group (fstat, fchown)
  aclfile,       // an old pay1.txt 0640 with an ACL that lets a named user read (fgetxattr, fsetxattr)
  closedstdin,   // started with standard input closed
  closedstdout,  // started with standard output closed
  closedstderr,  // started with standard error closed
  nomodes,       // a file system that refuses every change of mode or owner, over an old pay1.txt 0600
  nofowner,      // root without CAP_FOWNER saves over an old pay1.txt of another user and group, 0640
  groupwriter,   // a user saves another user's group-writable pay1.txt, 0660, as a member of its group
  handedover,    // on a terminal only: another job takes the terminal as soon as echo is off at the
                 // first passcode prompt, and keeps it; the program, an orphaned process group in the
                 // background, ends at its read (EIO) with the terminal as it found it
};
const char* const kStatenames[] = {"plain",       "foreignowner", "failingsave",  "appendonly",  "nonblocking",
                                   "allignored",  "setgidfolder", "aclfile",      "closedstdin", "closedstdout",
                                   "closedstderr", "nomodes",     "nofowner",     "groupwriter", "handedover"};

// The test users whose access to pay1.txt is judged, with their groups;
// the group writer saves as the second.
struct Testuser {
  uid_t uid;
  std::vector<gid_t> groups;
};
const Testuser kTestusers[] = {{60001, {60100}}, {60002, {60100}}, {60004, {60400}}, {65534, {65534}}};
const uid_t kGroupwriter = 60002;

// The access ACL of path, empty when it has none.
std::string aclof(const std::string& path) {
  char buffer[4096];
  ssize_t n = lgetxattr(path.c_str(), "system.posix_acl_access", buffer, sizeof buffer);
  return n > 0 ? std::string(buffer, size_t(n)) : std::string();
}

// Every catchable signal.
std::vector<int> catchablesignals() {
  std::vector<int> all = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE,
                          SIGXFSZ, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO, SIGPWR,  SIGSYS,  SIGTSTP,
                          SIGTTIN, SIGTTOU, SIGCONT, SIGWINCH, SIGCHLD, SIGURG,
                          SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,  SIGTRAP};  // the last five as sent from outside
  for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) all.push_back(number);
  return all;
}

// Whether a signal, at its default action, leaves the program running.
bool leavesrunning(int number) {
  return number == SIGTSTP || number == SIGTTIN || number == SIGTTOU || number == SIGCONT || number == SIGWINCH ||
         number == SIGCHLD || number == SIGURG || number == SIGXFSZ;  // SIGXFSZ: the program ignores it
}

// The errors each wrapped call can really return. The signal calls and the
// clock's reads cannot fail with valid arguments: they get signals only.
const std::map<std::string, std::vector<int>> kErrors = {
    {"read", {EIO, EINTR, EAGAIN}},
    {"write", {EIO, ENOSPC, EDQUOT, EFBIG, EPIPE, EINTR, EAGAIN}},
    {"poll", {EINTR, EAGAIN, ENOMEM}},
    {"open", {EACCES, EMFILE, EIO, EINTR, ENOSPC, EDQUOT, EEXIST}},
    {"close", {EIO, EDQUOT, EINTR}},
    {"fsync", {EIO, ENOSPC, EDQUOT, EINVAL, EINTR}},
    {"rename", {EACCES, EPERM, EBUSY, ENOSPC, EDQUOT, EROFS, EIO}},
    {"unlink", {EPERM, EACCES, EBUSY, EIO}},
    {"chmod", {EPERM, EIO}},
    {"fchmod", {EPERM, EROFS, EIO}},
    {"fchown", {EPERM, EIO}},
    {"stat", {EACCES, EIO, ELOOP, ENOMEM}},
    {"lstat", {EACCES, EIO, ELOOP, ENOMEM}},
    {"readlinkat", {EACCES, EIO, ELOOP, ENOMEM}},
    {"pathconf", {EACCES, EIO, ELOOP, ENOMEM}},
    {"tcgetattr", {EIO, EBADF}},
    {"tcsetattr", {EIO, EINTR, EINVAL}},
    {"tcgetpgrp", {EIO, ENOTTY}},
    {"isatty", {EIO}},
    {"clock_nanosleep", {EINTR}},
    {"sigaction", {}},
    {"sigprocmask", {}},
    {"raise", {}},
    {"fstat", {EIO}},
    {"fgetxattr", {EACCES, EIO, ERANGE}},
    {"getxattr", {EACCES, EIO, ENOENT, ERANGE}},
    {"lgetxattr", {EIO, ENOENT}},
    {"faccessat", {EACCES, EROFS, ETXTBSY, EIO, EINVAL, ENOSYS, EPERM}},
    {"access", {EACCES, EROFS, ETXTBSY, EIO, ENOENT}},
    {"fsetxattr", {EPERM, ENOSPC, EDQUOT, EIO, ENOTSUP}},
    {"fremovexattr", {EPERM, EIO}},
    {"tcflush", {EIO}},
    {"ioctl", {EIO}},
    {"setrlimit", {EPERM}},
    {"prctl", {EINVAL}},
};

struct Fault {
  std::string name;  // the wrapped call; empty for none
  long n = 0;        // its call, from 1 (on file, when one is named)
  int error = 0;     // fail it with this errno, or
  int signal = 0;    // raise this signal just before it
  std::string file = {};  // the file whose calls count, as the fault library names it (NAME@FILE), or none
};

std::string describe(Transport transport, State state, const Fault& fault) {
  std::string text = std::string(transport == overpipes ? "pipes" : "terminal") + "/" + kStatenames[state];
  if (fault.name.empty()) return text + " without a fault";
  text += " " + fault.name + (fault.file.empty() ? "" : " on " + fault.file) + " call " + std::to_string(fault.n) + ": ";
  if (fault.error != 0) return text + "fails with " + strerrorname_np(fault.error);
  const char* abbreviation = sigabbrev_np(fault.signal);
  return text + "after signal " + (abbreviation != nullptr ? abbreviation : std::to_string(fault.signal));
}

// One run and what it left.
struct Result {
  Outcome ended;
  std::string screen;            // standard output (on a terminal: the whole screen)
  std::set<std::string> names;   // the folder's entries
  std::string payfile;           // pay1.txt, "<missing>", or "<folder>"
  bool ttysame = true;           // the terminal's settings after equal those before
  std::map<std::string, long> counts;  // calls by name, in a counting run
  bool struck = false;           // the fault struck: its call was made
  uid_t uid = 0;                 // pay1.txt's owner, group, mode and ACL
  gid_t gid = 0;
  mode_t mode = 0;
  std::string acl;
  Fileaccess oldaccess, newaccess;  // the old pay1.txt's access as set up, and pay1.txt's after
  std::string trace;             // the save's calls, as FAULT_TRACE gives them
};

void setappendonly(const std::string& folder, bool on) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  int flags = 0;
  if (ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
    flags = on ? (flags | FS_APPEND_FL) : (flags & ~FS_APPEND_FL);
    ioctl(fd, FS_IOC_SETFLAGS, &flags);
  }
  close(fd);
}

bool sametty(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// Runs the session once in a fresh folder, inside one of its own that holds
// what the fault library writes (open to all when the program runs as
// another user, who must reach both).
Result runsweep(Transport transport, State state, const Fault& fault, bool counting = false) {
  signal(SIGPIPE, SIG_IGN);  // a program that ends early closes its end of the input
  const std::string outer = state == groupwriter ? makesharedfolder() : makefolder();
  if (outer.empty() || (state == groupwriter && chmod(outer.c_str(), 0777) != 0)) std::abort();
  const std::string folder = outer + "/run";
  std::filesystem::create_directory(folder);
  if (state == foreignowner) {
    std::ofstream(folder + "/" + kPayfile) << kOldfile;
    if (chown((folder + "/" + kPayfile).c_str(), 65534, 65534) != 0 || chmod((folder + "/" + kPayfile).c_str(), 0640) != 0)
      std::abort();
  }
  if (state == failingsave) std::filesystem::create_directory(folder + "/" + kPayfile);
  if (state == setgidfolder || state == aclfile) {
    std::ofstream(folder + "/" + kPayfile) << kOldfile;
    if (chmod((folder + "/" + kPayfile).c_str(), 0640) != 0) std::abort();
  }
  if (state == setgidfolder && (chown(folder.c_str(), 0, 65534) != 0 || chmod(folder.c_str(), 02770) != 0))
    std::abort();
  if (state == aclfile) {
    std::string acl = oldacl();
    if (setxattr((folder + "/" + kPayfile).c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0)
      std::abort();
  }
  if (state == appendonly) setappendonly(folder, true);
  if (state == nomodes) {
    std::ofstream(folder + "/" + kPayfile) << kOldfile;
    if (chmod((folder + "/" + kPayfile).c_str(), 0600) != 0) std::abort();
  }
  if (state == nofowner || state == groupwriter) {
    std::ofstream(folder + "/" + kPayfile) << kOldfile;
    const uid_t owner = state == nofowner ? 65534 : 60001;
    const gid_t group = state == nofowner ? 65534 : 60100;
    if (chown((folder + "/" + kPayfile).c_str(), owner, group) != 0 ||
        chmod((folder + "/" + kPayfile).c_str(), state == nofowner ? 0640 : 0660) != 0)
      std::abort();
  }
  if (state == groupwriter && chmod(folder.c_str(), 0777) != 0) std::abort();

  Result result;
  result.oldaccess = fileaccess(folder + "/" + kPayfile);
  std::vector<std::string> settings = faults({"QUENMAR_PASSCODE=" + kRight});
  if (state == nofowner || state == groupwriter) {
    // Started through setpriv, which must not get the faults: the launcher
    // gives the library to the program alone.
    settings[0] = "LAUNCH_PRELOAD=" + std::filesystem::path(QUENMAR_FAULT).filename().string();
    settings[1] = "LD_LIBRARY_PATH=" + sharedcopies();
  }
  if (state == nomodes) settings.push_back("FAULT_NOMODES=1");
  // The wrong passcode's wait is skipped, except in runs aimed at the wait.
  if (fault.name != "clock_nanosleep") settings.push_back("FAULT_NOWAIT=1");
  // The count of the terminal's typed-ahead lines is taken only once echo is off.
  if (state == handedover) settings.push_back("FAULT_HANDOVER=ioctl:1");
  const std::string aimed = fault.file.empty() ? fault.name : fault.name + "@" + fault.file;
  if (fault.error != 0)
    settings.push_back("FAULT_FAIL=" + aimed + ":" + std::to_string(fault.n) + ":" + std::to_string(fault.error));
  if (fault.signal != 0)
    settings.push_back("FAULT_RAISE=" + aimed + ":" + std::to_string(fault.n) + ":" + std::to_string(fault.signal));
  std::string countpath = outer + "/count", countfilespath = outer + "/countfiles", struckpath = outer + "/struck",
              reachedpath = outer + "/reached", tracepath = outer + "/trace";
  settings.push_back("FAULT_TRACE=" + tracepath);
  if (counting) settings.push_back("FAULT_COUNT=" + countpath);
  if (counting) settings.push_back("FAULT_COUNTFILES=" + countfilespath);
  // Where the program has come, to tell when it waits for input.
  if (transport == onterminal || state == nonblocking) settings.push_back("FAULT_REACHED=" + reachedpath);
  if (!fault.name.empty()) settings.push_back("FAULT_STRUCK=" + struckpath);
  Command command;
  const char* other = std::getenv("QUENMAR_SWEEP_PROGRAM");
  command.argv = {other != nullptr ? other : QUENMAR_BINARY};
  if (state == nofowner)
    command.argv = {"/usr/bin/setpriv", "--bounding-set=-fowner", sharedcopies() + "/launch", "-", "-", "-",
                    command.argv[0]};
  if (state == groupwriter) {
    command.argv = asuser(kGroupwriter, {60100});
    command.argv.insert(command.argv.end(), {sharedcopies() + "/launch", "-", "-", "-", sharedcopies() + "/quenmar"});
  }
  if (state == closedstdin || state == closedstdout || state == closedstderr)
    command.closed = {state == closedstdin ? 0 : state == closedstdout ? 1 : 2};
  command.env = plainenv(settings);
  command.folder = folder;
  if (state == allignored)
    for (int number : catchablesignals()) command.ignored.push_back(number);

  int err[2], in[2] = {-1, -1}, out[2] = {-1, -1}, master = -1, slave = -1;
  if (pipe2(err, O_CLOEXEC) != 0) std::abort();
  termios before{};
  pid_t pid;
  if (transport == onterminal) {
    char name[128];
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) std::abort();
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
    tcgetattr(master, &before);
    command.terminal = name;
    command.nonblockinginput = state == nonblocking;
    pid = startprocess(command, -1, -1, err[1]);
  } else {
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) std::abort();
    if (state == nonblocking) fcntl(in[0], F_SETFL, O_NONBLOCK);
    pid = startprocess(command, in[0], out[1], err[1]);
    close(in[0]);
    close(out[1]);
  }
  close(err[1]);

  // Feed the answers: over pipes all at once (when non-blocking, only once
  // the program waits in poll, so that the first read finds nothing); on the
  // terminal a line at a time, each once a prompt shows and the program waits
  // for it, and then the end of input (Ctrl-D) at every further prompt.
  int screenfd = transport == onterminal ? master : out[0];
  int writefd = transport == onterminal ? master : in[1];
  if (transport == overpipes) fcntl(in[1], F_SETFL, O_NONBLOCK);
  std::string allinput;
  for (const std::string& line : kLines) allinput += line + "\n";
  size_t sent = 0, next = 0, typedat = 0;
  bool inputdone = false, ended = false, screenopen = true, erropen = true;
  int status = 0;
  double deadline = secondsnow() + (fault.name == "clock_nanosleep" ? 20 : 10);
  int pidfd = int(syscall(SYS_pidfd_open, pid, 0));
  while (!ended || screenopen || erropen) {
    if (!ended) {
      pid_t got = waitpid(pid, &status, WNOHANG | WUNTRACED);
      if (got == pid && WIFSTOPPED(status)) {
        ++result.ended.stops;
        kill(pid, SIGCONT);
        continue;
      }
      if (got == pid) ended = true;
    }
    if (ended && slave >= 0) {
      close(slave);  // the terminal's last end closes: reads then say EIO
      slave = -1;
    }
    if (secondsnow() > deadline) {
      if (!ended) {
        result.ended.timedout = true;
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        ended = true;
      }
      break;
    }
    // Input to give?
    if (!inputdone && !ended) {
      if (transport == overpipes) {
        if (state != nonblocking ||
            (result.screen.find("exit: ") != std::string::npos && incall(reachedpath, {"poll"}))) {
          ssize_t n = write(writefd, allinput.data() + sent, allinput.size() - sent);
          if (n > 0) sent += size_t(n);
          if (sent == allinput.size() || (n < 0 && errno != EAGAIN && errno != EINTR)) {
            close(in[1]);
            in[1] = -1;
            inputdone = true;
          }
        }
      } else if (state != closedstdin && result.screen.size() > typedat && result.screen.ends_with(": ") &&
                 !(state == handedover && result.screen.ends_with(kPasscodeask)) &&
                 incall(reachedpath, {"read", "poll"})) {
        // (Nothing is typed for a program that has lost the terminal, nor
        // for one without standard input: its read fails at once, and keys
        // typed in that moment would only show as the terminal's echo.)
        std::string keys = next < kLines.size() ? kLines[next] + "\r" : "\x04";
        ++next;
        typedat = result.screen.size();
        if (write(writefd, keys.data(), keys.size()) < 0) inputdone = true;
      }
    }
    std::vector<pollfd> fds;
    if (screenopen) fds.push_back({screenfd, POLLIN, 0});
    if (erropen) fds.push_back({err[0], POLLIN, 0});
    if (!ended) fds.push_back({pidfd, POLLIN, 0});
    poll(fds.data(), nfds_t(fds.size()), 20);
    for (const pollfd& fd : fds) {
      if (fd.fd == pidfd || !(fd.revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[65536];
      ssize_t n = read(fd.fd, buffer, sizeof buffer);
      std::string& into = fd.fd == err[0] ? result.ended.err : result.screen;
      if (n > 0) {
        into.append(buffer, size_t(n));
      } else if (n == 0 || errno != EINTR) {
        (fd.fd == err[0] ? erropen : screenopen) = false;
      }
    }
  }
  if (pidfd >= 0) close(pidfd);
  if (WIFSIGNALED(status)) {
    result.ended.signal = WTERMSIG(status);
    result.ended.status = 128 + result.ended.signal;
  } else {
    result.ended.status = WEXITSTATUS(status);
  }
  if (transport == onterminal) {
    termios after{};
    tcgetattr(master, &after);
    result.ttysame = sametty(before, after);
    close(master);
    if (slave >= 0) close(slave);
  } else {
    close(out[0]);
    if (in[1] >= 0) close(in[1]);
  }
  close(err[0]);

  for (const auto& entry : std::filesystem::directory_iterator(folder))
    result.names.insert(entry.path().filename().string());
  std::error_code ignored;
  result.payfile = std::filesystem::is_directory(folder + "/" + kPayfile, ignored) ? "<folder>"
                                                                              : readfile(folder + "/" + kPayfile);
  struct stat st;
  if (lstat((folder + "/" + kPayfile).c_str(), &st) == 0) {
    result.uid = st.st_uid;
    result.gid = st.st_gid;
    result.mode = st.st_mode & 07777;
    result.acl = aclof(folder + "/" + kPayfile);
    result.newaccess = fileaccess(folder + "/" + kPayfile);
  }
  if (counting) {
    std::ifstream lines(countpath);
    for (std::string name; std::getline(lines, name);) ++result.counts[name];
    std::ifstream onfiles(countfilespath);
    for (std::string name; std::getline(onfiles, name);) ++result.counts[name];
  }
  result.struck = std::filesystem::exists(struckpath, ignored);
  result.trace = readfile(tracepath);
  if (state == appendonly) setappendonly(folder, false);
  removefolder(outer);
  return result;
}

// How often a text occurs.
size_t occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// The screen without what the terminal does to it: CR LF as LF.
std::string plainscreen(const std::string& screen) {
  std::string plain;
  for (size_t n = 0; n < screen.size(); ++n)
    if (!(screen[n] == '\r' && n + 1 < screen.size() && screen[n + 1] == '\n')) plain += screen[n];
  return plain;
}

// Standard error with the random part of each temporary file's name as
// mkstemp's pattern.
std::string anonymous(std::string text) {
  const std::string name = kPayfile + ".", letters = std::string(FACT_TEMPSUFFIX).substr(1);
  for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1))
    if (text.size() >= at + name.size() + letters.size()) text.replace(at + name.size(), letters.size(), letters);
  return text;
}

// The promises that a run broke, checked against the run without a fault.
std::vector<std::string> broken(Transport transport, State state, const Fault& fault, const Result& r,
                                const Result& base) {
  std::vector<std::string> problems;
  const std::string screen = plainscreen(r.screen);
  // 1. Nothing but pay1.txt, unless standard error names what stayed.
  // (Where the failing write was standard error's own, or standard error is
  // closed, nothing can name it.)
  bool errorfailed = (fault.name == "write" && fault.error != EINTR && fault.error != EAGAIN) || state == closedstderr;
  for (const std::string& name : r.names)
    if (name != kPayfile && r.ended.err.find("quenmar: " + name + " left behind") == std::string::npos &&
        !errorfailed)
      problems.push_back("left " + name + " unnamed");
  // 2. The old file, or the one a save under way or last reported wrote.
  const bool hadold = state == foreignowner || state == setgidfolder || state == aclfile || state == nomodes ||
                      state == nofowner || state == groupwriter;
  std::string old = hadold ? kOldfile : state == failingsave ? "<folder>" : "<missing>";
  size_t reported = 0;  // saves reported as done or not, in order
  int lastsaved = 0;    // 0: none yet; 1, 2: that save
  for (size_t at = 0;; ++reported) {
    size_t done = screen.find(kSaved, at), refused = screen.find(kNotsaved, at);
    if (done == std::string::npos && refused == std::string::npos) break;
    if (done < refused) lastsaved = int(reported) + 1;
    at = std::min(done, refused) + 1;
  }
  // (A save writes the second content only when the rates were changed
  // before it, which a fault may have prevented: either whole one will do.)
  // A run ends normally with status 0, or 1 once a save failed.
  const size_t failedsaves = occurrences(screen, kNotsaved);
  const size_t toldsaves = occurrences(r.ended.err, "quenmar: cannot save " + kPayfile + ": ");
  const bool cannotgoon = r.ended.err.find("quenmar: cannot write standard output: ") != std::string::npos ||
                         r.ended.err.find("quenmar: cannot read standard input: ") != std::string::npos;
  bool normalend = r.ended.signal == 0 && !cannotgoon && r.ended.status == (failedsaves > 0 ? 1 : 0);
  bool fileok = lastsaved == 0 ? r.payfile == old : r.payfile == kFirstsave || r.payfile == kSecondsave;
  if (!normalend) fileok = fileok || r.payfile == kFirstsave || r.payfile == kSecondsave;
  if (!fileok) problems.push_back(kPayfile + " is neither the old file nor a whole saved one");
  // 3. Reported failures have a reason; status 0 only after the farewell;
  // a nonzero status says why.
  for (size_t at = screen.find(kNotsaved); at != std::string::npos; at = screen.find(kNotsaved, at + 1))
    if (screen.size() <= at + kNotsaved.size() || screen[at + kNotsaved.size()] == '\n')
      problems.push_back("a failed save without its reason");
  if (r.ended.timedout) problems.push_back("did not end within its time");
  if (normalend && !screen.ends_with(kFarewell)) problems.push_back("a normal status without the farewell");
  // Every failed save told on standard error too (unless standard error
  // itself was what failed), and then the run does not end with status 0.
  if (toldsaves != failedsaves && !errorfailed && r.ended.signal == 0)
    problems.push_back(std::to_string(failedsaves) + " failed saves on the screen, " + std::to_string(toldsaves) +
                       " on standard error");
  if (failedsaves > 0 && r.ended.signal == 0 && r.ended.status == 0)
    problems.push_back("status 0 after a failed save");
  if (r.ended.signal == 0 && r.ended.status != 0 && r.ended.err.empty() && !errorfailed)
    problems.push_back("status " + std::to_string(r.ended.status) + " in silence");
  // 4. and 5. What the fault must and must not change.
  // (A SIGXFSZ before the program's first call cannot find it ignored yet.)
  bool early = fault.signal == SIGXFSZ && fault.name == "sigaction" && fault.n == 1 && state != allignored;
  bool invisible = !r.struck || fault.error == EINTR || fault.error == EAGAIN ||
                   (fault.signal != 0 && !early && (leavesrunning(fault.signal) || state == allignored));
  if (invisible) {
    if (r.ended.status != base.ended.status || r.ended.signal != base.ended.signal)
      problems.push_back("ended with status " + std::to_string(r.ended.status));
    if (screen != plainscreen(base.screen)) problems.push_back("the screen differs from the run without a fault");
    if (r.payfile != base.payfile) problems.push_back(kPayfile + " differs from the run without a fault");
    if (anonymous(r.ended.err) != anonymous(base.ended.err))
      problems.push_back("standard error differs: " + r.ended.err);
  }
  if (fault.signal != 0 && !invisible && r.ended.signal != fault.signal && !r.ended.timedout)
    problems.push_back("not ended by its signal (status " + std::to_string(r.ended.status) + ")");
  // 7. The new pay1.txt is an exact copy of the old one's access, the
  // saver's alone (nothing for the group or others, no ACL), or, where only
  // the owner could not be handed over, the copy owned by the saver. So
  // nobody but the saver and the old owner may read or write it who could
  // not read or write the old one, as each test user; whoever loses some
  // access is told.
  if (hadold && r.payfile != old && r.payfile != "<missing>") {
    const uid_t saver = state == groupwriter ? kGroupwriter : 0;
    const Fileaccess& was = r.oldaccess;
    const Fileaccess& now = r.newaccess;
    bool copy = now.gid == was.gid && now.acl == was.acl &&
                ((now.uid == was.uid && now.mode == was.mode) ||
                 (now.uid == saver && (now.mode & 077) == (was.mode & 077)));
    bool alone = now.uid == saver && (now.mode & 077) == 0 && now.acl.empty();
    if (!copy && !alone) problems.push_back(kPayfile + " is neither a copy of the old access nor the saver's alone");
    bool lost = false;
    for (const Testuser& user : kTestusers) {
      if (user.uid == saver) continue;
      unsigned before = permitted(r.oldaccess, user.uid, user.groups) & 6;
      unsigned after = permitted(r.newaccess, user.uid, user.groups) & 6;
      if ((after & ~before) != 0 && user.uid != was.uid)
        problems.push_back("user " + std::to_string(user.uid) + " gained access");
      lost = lost || (before & ~after) != 0;
    }
    if (lost && r.ended.err.find(" not kept: ") == std::string::npos && !errorfailed)
      problems.push_back("access lost in silence");
  }
  // 8. Before a signal ends the run, each rename that put a new pay1.txt in
  // place is followed by the folder's flush (unless a fault struck the
  // flush itself, or standard error tells that it failed), and in a state
  // whose saves have notes, each such save's notes are said. (The renames
  // of a state whose saves fail are refused by the kernel.)
  if (r.ended.signal != 0 && state != failingsave && state != appendonly) {
    size_t renames = 0;
    bool flushed = true;
    std::istringstream lines(r.trace);
    for (std::string line; std::getline(lines, line);) {
      if (line == "rename temporary " + kPayfile) {
        ++renames;
        flushed = false;
      }
      if (line.starts_with("fsync ") && line.ends_with(" folder")) flushed = true;
    }
    bool flushfault = (fault.name == "fsync" || fault.name == "open") && fault.error != 0;
    if (!flushed && !flushfault && r.ended.err.find("quenmar: cannot sync the folder of " + kPayfile + ": ") == std::string::npos)
      problems.push_back("ended by its signal before the folder was flushed");
    // (The notes of the run without a fault, one a save at most, and only
    // of a save over a file: a save over the saver's own file of the save
    // before keeps everything where exact copies are made, and says what it
    // did not keep where none can be; a first save over no file says
    // nothing.)
    const size_t overfiles = hadold ? renames : renames > 0 ? renames - 1 : 0;
    if (!errorfailed && occurrences(r.ended.err, " not kept: ") < std::min(overfiles, occurrences(base.ended.err, " not kept: ")))
      problems.push_back("ended by its signal before what a save did not keep was said");
  }
  // 6. The terminal as it was; the passcode never on the screen.
  if (transport == onterminal) {
    if (!r.ttysame && r.ended.err.find("quenmar: cannot put the terminal back: ") == std::string::npos)
      problems.push_back("the terminal's settings changed");
    for (const std::string& code : {kRight, kWrong})
      if (screen.find("passcode: " + code) != std::string::npos) problems.push_back("passcode " + code + " echoed");
  }
  return problems;
}

// How much of the sweep runs, from QUENMAR_SWEEP.
struct Plan {
  enum { sample, budget, full } kind = sample;
  double seconds = 0;  // for budget: the whole sweep's
  std::string error;   // a value that is none of the three
};
Plan sweepplan() {
  Plan plan;
  const char* value = std::getenv("QUENMAR_SWEEP");
  if (value == nullptr || *value == '\0') return plan;
  if (std::strcmp(value, "full") == 0) {
    plan.kind = Plan::full;
    return plan;
  }
  char* end = nullptr;
  plan.seconds = std::strtod(value, &end);
  plan.kind = Plan::budget;
  if (*end != '\0' || !(plan.seconds > 0))
    plan.error = std::string("QUENMAR_SWEEP is \"") + value + "\": give full or a number of seconds";
  return plan;
}

// Every state over pipes and on a terminal, but the terminal handed over,
// which needs a terminal.
std::vector<std::tuple<Transport, State>> sweepstates() {
  std::vector<std::tuple<Transport, State>> all;
  for (Transport transport : {overpipes, onterminal})
    for (size_t state = 0; state < std::size(kStatenames); ++state)
      if (!(transport == overpipes && State(state) == handedover)) all.push_back({transport, State(state)});
  return all;
}

class Sweep : public testing::TestWithParam<std::tuple<Transport, State>> {};

TEST_P(Sweep, EveryCallMayFailAndEverySignalMayCome) {
  const Transport transport = std::get<0>(GetParam());  // (named, not bound: lambdas below take them)
  const State state = std::get<1>(GetParam());
  if ((state == foreignowner || state == setgidfolder || state == nofowner || state == groupwriter) &&
      geteuid() != 0)
    GTEST_SKIP() << "only root may give a file or a folder to another user or group";
  if ((state == nofowner || state == groupwriter) && !std::filesystem::exists("/usr/bin/setpriv"))
    GTEST_SKIP() << "needs setpriv (util-linux)";
  if (state == aclfile) {
    std::string probe = makefolder();
    std::ofstream(probe + "/probe") << "";
    std::string acl = oldacl();
    bool works = setxattr((probe + "/probe").c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) == 0;
    removefolder(probe);
    if (!works) GTEST_SKIP() << "this file system refuses access control lists";
  }
  if (state == appendonly) {
    std::string probe = makefolder();
    setappendonly(probe, true);
    int fd = open(probe.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int flags = 0;
    bool works = fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_APPEND_FL) != 0;
    if (fd >= 0) close(fd);
    setappendonly(probe, false);
    removefolder(probe);
    if (!works) GTEST_SKIP() << "this file system or user cannot set the append-only attribute";
  }
  // No core file may land in the folder when a signal dumps one.
  rlimit nocore = {0, 0};
  setrlimit(RLIMIT_CORE, &nocore);

  const Result base = runsweep(transport, state, {}, true);
  ASSERT_FALSE(base.ended.timedout) << base.screen;
  // How the run without a fault goes in each state.
  const bool savesfail = state == failingsave || state == appendonly;
  const bool cannotgoon = state == closedstdin || state == closedstdout;
  const std::string basescreen = plainscreen(base.screen);
  if (state == handedover) {
    // The first save, then the first passcode prompt, where the terminal is
    // lost: the read ends the input, the farewell follows, and the terminal
    // has the settings it had before.
    EXPECT_EQ(base.ended.status, 1);
    EXPECT_EQ(base.ended.err, "quenmar: cannot read standard input: Input/output error\n");
    EXPECT_EQ(occurrences(basescreen, kSaved), 1u) << basescreen;
    EXPECT_TRUE(basescreen.ends_with(kPasscodeprompt + kFarewell)) << basescreen;
    EXPECT_EQ(base.payfile, kFirstsave);
    EXPECT_TRUE(base.ttysame);
  } else if (savesfail) {
    ASSERT_EQ(base.ended.status, 1) << base.ended.err;
    EXPECT_EQ(occurrences(basescreen, kNotsaved), 2u) << basescreen;
  } else if (cannotgoon) {
    ASSERT_EQ(base.ended.status, 1) << base.ended.err;
    EXPECT_EQ(base.ended.err, std::string("quenmar: cannot ") +
                                  (state == closedstdin ? "read standard input" : "write standard output") +
                                  ": Bad file descriptor\n");
    EXPECT_EQ(base.payfile, "<missing>");
  } else {
    ASSERT_EQ(base.ended.status, 0) << base.ended.err;
    EXPECT_EQ(occurrences(basescreen, kSaved), 2u) << basescreen;
    EXPECT_EQ(base.payfile, kSecondsave);
    const std::string notes = state == nomodes       ? "quenmar: " + kPayfile + ": mode not kept: Operation not permitted\n"
                              : state == groupwriter ? "quenmar: " + kPayfile + ": owner not kept: Operation not permitted\n"
                                                     : "";
    if (kExactcopies) {
      EXPECT_EQ(base.ended.err, state == nomodes ? notes + notes : notes);
    } else {
      // Each save over the first one's file: the saver's alone, said.
      std::istringstream lines(base.ended.err);
      for (std::string line; std::getline(lines, line);)
        EXPECT_TRUE(line.starts_with("quenmar: " + kPayfile + ": now the saver's alone; ")) << base.ended.err;
    }
  }
  if (state == nofowner && kExactcopies) {
    EXPECT_EQ(base.uid, 65534u) << "the owner handed over last";
    EXPECT_EQ(base.mode, 0640u);
  }
  if ((state == setgidfolder || state == aclfile) && kExactcopies) {
    EXPECT_EQ(base.gid, base.oldaccess.gid) << "the old file's group, not the folder's";
    if (state == setgidfolder) {
      EXPECT_NE(base.oldaccess.gid, 65534u) << "the old file is not of the folder's group to begin with";
    }
    EXPECT_EQ(base.mode, 0640u);
    EXPECT_EQ(base.acl, state == aclfile ? oldacl() : "");
  }
  EXPECT_TRUE(broken(transport, state, {}, base, base).empty());

  // The cases: every N of every name, each error, each signal. A class is
  // one name with one error or one signal, at any N; or one name on one
  // file of the save with one error, at any N of the calls on that file.
  const double started = secondsnow();
  const Plan plan = sweepplan();
  ASSERT_EQ(plan.error, "");
  const char* seed = std::getenv("QUENMAR_SWEEP_SEED");
  std::mt19937 random(seed != nullptr ? unsigned(std::atoi(seed)) : 1u);
  std::vector<Fault> cases;
  size_t classes = 0;  // cases[0, classes) are one of each class, run whatever the time
  const std::vector<int> signals = catchablesignals();
  for (const auto& [name, errors] : kErrors) {
    auto found = base.counts.find(name);
    long calls = found == base.counts.end() ? 0 : found->second;
    for (long n = 1; n <= calls; ++n) {
      for (int error : errors) cases.push_back({name, n, error, 0});
      for (int number : signals) cases.push_back({name, n, 0, number});
    }
    // Each error aimed at each file of the save the call works on, counted
    // on that file alone: the same call of the same save however many
    // others come before it.
    for (const std::string& file : {kPayfile, kTemporary, std::string("/")}) {
      auto onfile = base.counts.find(name + "@" + file);
      long oncalls = onfile == base.counts.end() ? 0 : onfile->second;
      for (long n = 1; n <= oncalls; ++n)
        for (int error : errors) cases.push_back({name, n, error, 0, file});
    }
  }
  if (const char* only = std::getenv("QUENMAR_SWEEP_CASE"); only != nullptr) {
    std::erase_if(cases, [&](const Fault& fault) {
      return describe(transport, state, fault).find(only) == std::string::npos;
    });
    classes = cases.size();
  } else if (plan.kind == Plan::sample) {
    std::shuffle(cases.begin(), cases.end(), random);
    cases.resize(std::min(cases.size(), size_t(150)));
    classes = cases.size();
  } else if (plan.kind == Plan::full) {
    classes = cases.size();
  } else {
    // One case of each class first, at an N the seed chooses, then the
    // rest; each part in an order the seed chooses, so that runs that sleep
    // (the wrong passcode's wait) mix with runs that work.
    std::map<std::tuple<std::string, int, int, std::string>, std::vector<size_t>> byclass;
    for (size_t at = 0; at < cases.size(); ++at)
      byclass[{cases[at].name, cases[at].error, cases[at].signal, cases[at].file}].push_back(at);
    std::vector<Fault> first, rest;
    for (const auto& [kind, ats] : byclass) {
      size_t chosen = std::uniform_int_distribution<size_t>(0, ats.size() - 1)(random);
      for (size_t n = 0; n < ats.size(); ++n) (n == chosen ? first : rest).push_back(cases[ats[n]]);
    }
    std::shuffle(first.begin(), first.end(), random);
    std::shuffle(rest.begin(), rest.end(), random);
    classes = first.size();
    cases = std::move(first);
    cases.insert(cases.end(), rest.begin(), rest.end());
  }
  // The state's share of the budget, and its limit.
  const double share = plan.seconds / double(sweepstates().size());
  const double limit = QUENMAR_SWEEP_LIMIT;
  if (plan.kind == Plan::budget) {
    ASSERT_LE(share, limit / 2) << "QUENMAR_SWEEP=" << plan.seconds << " gives each state " << share
                                << " s, more than half its test limit of " << limit << " s";
  }
  const double deadline = started + share;

  std::mutex lock;
  std::vector<std::string> failures;
  std::atomic<size_t> nextcase{0}, ran{0};
  auto worker = [&] {
    for (size_t at; (at = nextcase++) < cases.size();) {
      if (at >= classes && secondsnow() > deadline) break;
      const Fault& fault = cases[at];
      Result r = runsweep(transport, state, fault);
      ++ran;
      std::vector<std::string> problems = broken(transport, state, fault, r, base);
      if (problems.empty()) continue;
      std::string line = describe(transport, state, fault) + ":";
      for (const std::string& problem : problems) line += " " + problem + ";";
      if (std::getenv("QUENMAR_SWEEP_CASE") != nullptr)
        line += "\n--- status " + std::to_string(r.ended.status) + ", standard error:\n" + r.ended.err +
                "\n--- the screen's end:\n" + r.screen.substr(r.screen.size() > 300 ? r.screen.size() - 300 : 0);
      std::lock_guard<std::mutex> guard(lock);
      failures.push_back(line);
    }
  };
  // Most of a run is spent waiting for the program (a prompt, the wrong
  // passcode's wait), so more runs than cores go at once.
  std::vector<std::thread> workers;
  for (int n = 0; n < kWorkers; ++n) workers.emplace_back(worker);
  for (std::thread& thread : workers) thread.join();
  std::sort(failures.begin(), failures.end());
  std::string all;
  for (const std::string& line : failures) all += line + "\n";
  EXPECT_TRUE(failures.empty()) << failures.size() << " of " << ran << " runs broke a promise:\n" << all;
  std::cout << ran << " runs of " << cases.size() << " cases (" << classes << " classes) in "
            << int(secondsnow() - started) << " s\n";
}

INSTANTIATE_TEST_SUITE_P(, Sweep,
                         testing::ValuesIn(sweepstates()),
                         [](const testing::TestParamInfo<Sweep::ParamType>& param) {
                           return std::string(std::get<0>(param.param) == overpipes ? "Pipes" : "Terminal") + "_" +
                                  kStatenames[std::get<1>(param.param)];
                         });

// Every call that the program imports and that can fail or block for its
// input, its output, the save or the terminal is wrapped by the fault
// library, so that no new call slips past the sweep; the rest cannot fail
// with valid arguments, are the runtime's own, or are getopt's variables.
TEST(SweepCoverage, EveryCallThatCanFailIsWrapped) {
  auto symbols = [](const std::vector<std::string>& argv) {
    Command command;
    command.argv = argv;
    command.env = plainenv();
    Outcome o = runprocess(command);
    EXPECT_EQ(o.status, 0) << o.err;
    std::map<std::string, std::string> names;  // each with the version it binds to, if any
    std::istringstream lines(o.out);
    for (std::string line; std::getline(lines, line);) {
      std::string name = line.substr(line.find_last_of(' ') + 1);
      size_t at = name.find('@');
      names[name.substr(0, at)] = at == std::string::npos ? "" : name.substr(name.find_last_of('@') + 1);
    }
    return names;
  };
  std::map<std::string, std::string> imported = symbols({"/usr/bin/nm", "-D", "--undefined-only", QUENMAR_BINARY});
  std::map<std::string, std::string> wrapped = symbols({"/usr/bin/nm", "-D", "--defined-only", QUENMAR_FAULT});
  const std::set<std::string> cannotfail = {
      "_exit", "exit", "abort", "fcntl", "memcmp", "getenv", "getopt_long", "unsetenv", "explicit_bzero", "__explicit_bzero_chk",
      "opterr", "optind", "optopt", "optarg", "geteuid", "getegid", "getuid", "getgid", "getpid", "getpgrp", "umask", "clock_gettime",
      "memcpy", "memmove", "memset", "strlen", "strcmp", "strncmp", "environ", "__environ", "strerror", "strtod", "snprintf", "sigemptyset",
      "sigfillset", "sigaddset", "sigdelset", "sigismember", "__errno_location", "__libc_current_sigrtmin",
      "__libc_current_sigrtmax", "__libc_start_main", "__cxa_finalize", "__gmon_start__",
      "_ITM_deregisterTMCloneTable", "_ITM_registerTMCloneTable", "__stack_chk_fail", "__snprintf_chk",
      "__memcpy_chk", "__memmove_chk", "__memset_chk", "__cxa_atexit", "__cxa_begin_catch", "__cxa_end_catch",
      "__gxx_personality_v0", "_Unwind_Resume", "__cxa_pure_virtual", "__dso_handle"};
  for (const auto& [name, version] : imported) {
    // The version a symbol binds to names its library: GCC_* the compiler's
    // runtime (libgcc: unwinding, the personality routines an optimised or
    // link-time optimised build may import), GLIBCXX_* and CXXABI_* the C++
    // library. Neither is a call of the C library.
    bool compilers = version.starts_with("GCC_") || version.starts_with("GLIBCXX_") || version.starts_with("CXXABI_");
    bool runtime = compilers || name.starts_with("__asan") || name.starts_with("__ubsan") ||
                   name.starts_with("__sanitizer") || name.starts_with("__lsan") ||
                   name.starts_with("_Z");  // the C++ library's own functions
    if (runtime || cannotfail.count(name) != 0) continue;
    EXPECT_EQ(wrapped.count(name), 1u) << name << " is imported by the program but not wrapped by the fault library";
  }
}

}  // namespace
