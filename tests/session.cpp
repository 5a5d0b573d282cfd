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
