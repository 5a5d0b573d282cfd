#include "tests/session.h"

#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/spawn.h"

std::string makefolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "quenmar-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  return pattern;
}

void removefolder(const std::string& folder) {
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

// The fault library at a path without spaces: LD_PRELOAD splits at them, so
// from a build folder whose name holds one it is copied out once.
static std::string faultpath() {
  static const std::string path = [] {
    std::string built = QUENMAR_FAULT;
    if (built.find(' ') == std::string::npos) return built;
    std::string copy = "/tmp/quenmar-fault-" + std::to_string(getuid()) + "-XXXXXX";
    int fd = mkstemp(copy.data());
    if (fd < 0) std::abort();
    close(fd);
    std::filesystem::copy_file(built, copy, std::filesystem::copy_options::overwrite_existing);
    return copy;
  }();
  return path;
}

std::vector<std::string> faults(const std::vector<std::string>& settings) {
  // A sanitizer's runtime would otherwise insist on being loaded first.
  std::vector<std::string> env = {"LD_PRELOAD=" + faultpath(), "ASAN_OPTIONS=verify_asan_link_order=0"};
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
  Command command;
  command.argv = {QUENMAR_BINARY};
  command.env = plainenv(env);
  command.folder = folder;
  command.input = input;
  command.seconds = timeoutseconds;
  Outcome run = runprocess(command);
  Session result;
  result.output = std::move(run.out);
  result.errors = std::move(run.err);
  result.status = run.status;
  result.timedout = run.timedout;
  return result;
}

std::string readfile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<missing>";
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}
