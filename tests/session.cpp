#include "tests/session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

std::string makefolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "quenmar-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  return pattern;
}

void removefolder(const std::string& folder) {
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

std::vector<std::string> faults(const std::vector<std::string>& settings) {
  // A sanitizer's runtime would otherwise insist on being loaded first.
  std::vector<std::string> env = {"LD_PRELOAD=" QUENMAR_FAULT, "ASAN_OPTIONS=verify_asan_link_order=0"};
  env.insert(env.end(), settings.begin(), settings.end());
  return env;
}

double secondsnow() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

Session runsession(const std::string& input, const std::string& folder,
                   const std::vector<std::string>& env, double timeoutseconds) {
  int inpipe[2], outpipe[2];
  if (pipe(inpipe) != 0 || pipe(outpipe) != 0) std::abort();
  pid_t pid = fork();
  if (pid == 0) {
    dup2(inpipe[0], 0);
    dup2(outpipe[1], 1);
    close(inpipe[0]);
    close(inpipe[1]);
    close(outpipe[0]);
    close(outpipe[1]);
    if (chdir(folder.c_str()) != 0) _exit(126);
    std::vector<char*> envp;
    std::string path = "PATH=/usr/bin:/bin";
    envp.push_back(path.data());
    std::vector<std::string> copies(env);
    for (auto& setting : copies) envp.push_back(setting.data());
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(QUENMAR_BINARY), nullptr};
    execve(QUENMAR_BINARY, argv, envp.data());
    _exit(127);
  }
  close(inpipe[0]);
  close(outpipe[1]);
  signal(SIGPIPE, SIG_IGN);
  fcntl(inpipe[1], F_SETFL, O_NONBLOCK);
  Session result;
  size_t sent = 0;
  if (input.empty()) {
    close(inpipe[1]);
    inpipe[1] = -1;
  }
  double deadline = secondsnow() + timeoutseconds;
  char buffer[65536];
  for (;;) {
    pollfd fds[2] = {{outpipe[0], POLLIN, 0}, {inpipe[1], POLLOUT, 0}};
    int count = inpipe[1] >= 0 ? 2 : 1;
    double left = deadline - secondsnow();
    if (left <= 0) {
      result.timedout = true;
      kill(pid, SIGKILL);
      break;
    }
    if (poll(fds, nfds_t(count), int(left * 1000) + 1) < 0) continue;
    if (count == 2 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t n = write(inpipe[1], input.data() + sent, input.size() - sent);
      if (n > 0) sent += size_t(n);
      if (n < 0 || sent == input.size()) {
        close(inpipe[1]);
        inpipe[1] = -1;
      }
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      ssize_t n = read(outpipe[0], buffer, sizeof buffer);
      if (n <= 0) break;
      result.output.append(buffer, size_t(n));
    }
  }
  if (inpipe[1] >= 0) close(inpipe[1]);
  close(outpipe[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

std::string readfile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<missing>";
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}
