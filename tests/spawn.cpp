#include "tests/spawn.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/session.h"

extern char** environ;

namespace {

std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> all;
  for (auto& text : strings) all.push_back(text.data());
  all.push_back(nullptr);
  return all;
}

void need(int result, const char* what) {
  if (result == 0) return;
  std::fprintf(stderr, "spawn: %s: %s\n", what, std::strerror(result));
  std::abort();
}

}  // namespace

std::vector<std::string> plainenv(const std::vector<std::string>& settings) {
  // In a sanitizer's build: its runtime need not be loaded before the
  // tests' fault library, and a fault signal sent from outside reaches the
  // program as it does any build, not the sanitizer's report.
  std::vector<std::string> env = {"PATH=/usr/bin:/bin",
                                  "ASAN_OPTIONS=verify_asan_link_order=0:handle_segv=0:handle_sigbus=0:"
                                  "handle_sigfpe=0:handle_sigill=0"};
  env.insert(env.end(), settings.begin(), settings.end());
  return env;
}

pid_t startprocess(const Command& command, int numIn, int numOut, int numErr) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  need(posix_spawn_file_actions_init(&actions), "file actions");
  need(posix_spawnattr_init(&attr), "attributes");
  if (!command.folder.empty())
    need(posix_spawn_file_actions_addchdir_np(&actions, command.folder.c_str()), "chdir");
  short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
  // A new session with the terminal: opening it makes it the controlling one.
  const char* fallback = command.terminal.empty() ? "/dev/null" : command.terminal.c_str();
  if (!command.terminal.empty()) flags |= POSIX_SPAWN_SETSID;
  else flags |= POSIX_SPAWN_SETPGROUP;  // a group of its own, so a stop stops it alone
  int given[3] = {numIn, numOut, numErr};
  // Descriptors not given get the terminal, or /dev/null.
  for (int fd = 0; fd < 3; ++fd) {
    bool closed = std::find(command.closed.begin(), command.closed.end(), fd) != command.closed.end();
    if (closed) need(posix_spawn_file_actions_addclose(&actions, fd), "close");
    else if (given[fd] >= 0) need(posix_spawn_file_actions_adddup2(&actions, given[fd], fd), "dup2");
    else {
      int mode = fd != 0 ? O_RDWR : command.nonblockinginput ? O_RDONLY | O_NONBLOCK : O_RDONLY;
      need(posix_spawn_file_actions_addopen(&actions, fd, fallback, mode, 0), "open");
    }
  }
  need(posix_spawn_file_actions_addclosefrom_np(&actions, 3), "closefrom");
  need(posix_spawnattr_setflags(&attr, flags), "flags");
  need(posix_spawnattr_setpgroup(&attr, 0), "group");
  sigset_t none, defaults;
  sigemptyset(&none);
  sigfillset(&defaults);
  need(posix_spawnattr_setsigmask(&attr, &none), "mask");
  need(posix_spawnattr_setsigdefault(&attr, &defaults), "defaults");
  // Signals to be ignored and the limits are set by a small launcher,
  // which then runs the program: both are inherited through exec, and the
  // test's own stay as they are (other threads may be spawning meanwhile).
  std::vector<std::string> argv = command.argv, env = command.env;
  if (!command.ignored.empty() || command.filesizelimit >= 0 || command.corefiles) {
    std::string numbers;
    for (int number : command.ignored) {
      if (!numbers.empty()) numbers += ',';
      numbers += std::to_string(number);
    }
    argv.insert(argv.begin(), {QUENMAR_LAUNCH, numbers.empty() ? "-" : numbers,
                               command.filesizelimit >= 0 ? std::to_string(command.filesizelimit) : "-",
                               command.corefiles ? "unlimited" : "-"});
  }
  std::vector<char*> argp = pointers(argv), envp = pointers(env);
  pid_t pid = -1;
  int result = posix_spawn(&pid, argv[0].c_str(), &actions, &attr, argp.data(), envp.data());
  need(result, argv[0].c_str());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  return pid;
}

Outcome waitprocess(pid_t pid, double deadline, std::vector<std::pair<int, std::string*>> reads) {
  Outcome run;
  int pidfd = int(syscall(SYS_pidfd_open, pid, 0));
  bool ended = false;
  int status = 0;
  for (;;) {
    if (!ended) {
      pid_t got = waitpid(pid, &status, WNOHANG | WUNTRACED);
      if (got == pid && WIFSTOPPED(status)) {
        ++run.stops;
        kill(pid, SIGCONT);
        continue;
      }
      if (got == pid) ended = true;
    }
    if (ended && reads.empty()) break;
    double left = deadline - secondsnow();
    if (left <= 0) {
      if (!ended) {
        run.timedout = true;
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        ended = true;
      }
      break;
    }
    std::vector<pollfd> fds;
    for (auto& [fd, text] : reads) fds.push_back({fd, POLLIN, 0});
    if (!ended) fds.push_back({pidfd, POLLIN, 0});
    // A stopped process does not wake the poll: look again soon.
    int wait = ended ? int(left * 1000) + 1 : 20;
    if (poll(fds.data(), nfds_t(fds.size()), wait) < 0 && errno != EINTR) break;
    for (size_t n = reads.size(); n-- > 0;) {
      if (!(fds[n].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) continue;
      char buffer[65536];
      ssize_t got = read(reads[n].first, buffer, sizeof buffer);
      if (got > 0) {
        reads[n].second->append(buffer, size_t(got));
      } else if (got == 0 || errno != EINTR) {
        reads.erase(reads.begin() + long(n));  // its end: EOF, or EIO from a terminal
      }
    }
  }
  if (pidfd >= 0) close(pidfd);
  if (WIFSIGNALED(status)) {
    run.signal = WTERMSIG(status);
    run.status = 128 + run.signal;
  } else {
    run.status = WEXITSTATUS(status);
  }
  return run;
}

Outcome runprocess(const Command& command) {
  int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
  auto given = [&](int fd, int numGiven) {
    return numGiven >= 0 || std::find(command.closed.begin(), command.closed.end(), fd) != command.closed.end();
  };
  if (!given(0, command.stdinfd) && pipe2(in, O_CLOEXEC) != 0) std::abort();
  if (!given(1, command.stdoutfd) && pipe2(out, O_CLOEXEC) != 0) std::abort();
  if (!given(2, command.stderrfd) && pipe2(err, O_CLOEXEC) != 0) std::abort();
  if (command.nonblockinginput && in[0] >= 0) fcntl(in[0], F_SETFL, O_NONBLOCK);
  double deadline = secondsnow() + command.seconds;
  pid_t pid = startprocess(command, command.stdinfd >= 0 ? command.stdinfd : in[0],
                           command.stdoutfd >= 0 ? command.stdoutfd : out[1],
                           command.stderrfd >= 0 ? command.stderrfd : err[1]);
  for (int fd : {in[0], out[1], err[1]})
    if (fd >= 0) close(fd);
  // The input is fed while the output is drained, so that neither pipe can
  // stall both sides; the program may stop reading before the end of it.
  Outcome run;
  std::vector<std::pair<int, std::string*>> reads;
  if (out[0] >= 0) reads.push_back({out[0], &run.out});
  if (err[0] >= 0) reads.push_back({err[0], &run.err});
  if (in[1] >= 0) {
    signal(SIGPIPE, SIG_IGN);
    fcntl(in[1], F_SETFL, O_NONBLOCK);
    size_t sent = 0;
    while (sent < command.input.size()) {
      pollfd wait[3] = {{in[1], POLLOUT, 0}, {out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
      double left = deadline - secondsnow();
      if (left <= 0 || poll(wait, 3, int(left * 1000) + 1) <= 0) break;
      if (wait[0].revents & (POLLERR | POLLHUP)) break;
      if (wait[0].revents & POLLOUT) {
        ssize_t n = write(in[1], command.input.data() + sent, command.input.size() - sent);
        if (n < 0 && errno != EAGAIN && errno != EINTR) break;
        if (n > 0) sent += size_t(n);
      }
      for (int n = 1; n < 3; ++n) {
        if (!(wait[n].revents & POLLIN)) continue;
        char buffer[65536];
        ssize_t got = read(wait[n].fd, buffer, sizeof buffer);
        if (got > 0) (n == 1 ? run.out : run.err).append(buffer, size_t(got));
      }
    }
    close(in[1]);
  }
  Outcome ended = waitprocess(pid, deadline, reads);
  ended.out = std::move(run.out);
  ended.err = std::move(run.err);
  for (int fd : {out[0], err[0]})
    if (fd >= 0) close(fd);
  return ended;
}

std::string readtoend(int fd) {
  std::string bytes;
  char buffer[65536];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, size_t(n));
  close(fd);
  return bytes;
}
