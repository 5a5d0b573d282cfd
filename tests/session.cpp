/*
 * Gives the tests temporary folders, environments that preload the fault library, runs of the
 * built program, and ways to watch how far a run has come. Each folder made is entered in one
 * mutex-guarded set, from which removefolder takes it out and an exit handler clears the rest.
 * runsession hands a command to runprocess and repacks its outcome as a Session. The waiting
 * functions poll a log of call names every millisecond against a monotonic deadline.
 */
#include "tests/session.h"

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>

#include "tests/spawn.h"

// The folders made and not yet removed: whatever a test leaves, because it
// stopped at a failed assertion, say, goes when the test program ends.
static std::mutex folderslock;
static std::set<std::string> folders;

static void removeleftfolders() {
  std::lock_guard<std::mutex> guard(folderslock);
  std::error_code ignored;
  for (const std::string& folder : folders) std::filesystem::remove_all(folder, ignored);
  folders.clear();
}

// mkdtemp overwrites the six X's in place, so pattern is the finished path afterwards. The folder
// gets mode 0700, and a failure aborts the whole test program.
std::string makefolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "quenmar-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  std::lock_guard<std::mutex> guard(folderslock);
  // A function-local static, so the exit handler is registered once, at the first folder, however
  // many follow.
  static const bool registered = std::atexit(removeleftfolders) == 0;
  (void)registered;
  folders.insert(pattern);
  return pattern;
}

void removefolder(const std::string& folder) {
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  std::lock_guard<std::mutex> guard(folderslock);
  folders.erase(folder);
}

std::vector<std::string> faults(const std::vector<std::string>& settings) {
  // LD_PRELOAD splits its list at spaces, so it names the library alone and
  // the loader finds it in its folder through LD_LIBRARY_PATH, which does
  // not: a build folder whose name holds spaces needs no copy elsewhere.
  const std::filesystem::path library = QUENMAR_FAULT;
  // LD_PRELOAD stays the first entry: a test that preloads through the launcher overwrites element
  // 0.
  std::vector<std::string> env = {"LD_PRELOAD=" + library.filename().string(),
                                  "LD_LIBRARY_PATH=" + library.parent_path().string()};
  env.insert(env.end(), settings.begin(), settings.end());
  return env;
}

// Whether every user may reach path: each folder from the root down to it
// lets others pass.
static bool everyonereaches(const std::filesystem::path& path) {
  // Grows one component at a time: /var/tmp is checked as /, then /var, then /var/tmp.
  std::filesystem::path at;
  for (const auto& part : path) {
    at /= part;
    struct stat st;
    if (stat(at.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || (st.st_mode & S_IXOTH) == 0) return false;
  }
  return true;
}

std::string makesharedfolder() {
  std::error_code ignored;
  // On an error this is an empty path, which the loop skips before trying /tmp.
  std::filesystem::path temporary = std::filesystem::temp_directory_path(ignored);
  for (const std::filesystem::path& base : {temporary, std::filesystem::path("/tmp"), std::filesystem::path("/var/tmp")}) {
    // Made absolute first, since a relative path would leave the folders above it unchecked.
    if (base.empty() || !everyonereaches(std::filesystem::absolute(base, ignored))) continue;
    std::string pattern = (base / "quenmar-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) continue;
    std::lock_guard<std::mutex> guard(folderslock);
    static const bool registered = std::atexit(removeleftfolders) == 0;
    (void)registered;
    folders.insert(pattern);
    return pattern;
  }
  return "";
}

// The static's initializer runs once, at the first call; later calls return the same folder
// without copying again.
const std::string& sharedcopies() {
  static const std::string folder = [] {
    std::string made = makesharedfolder();
    if (made.empty()) {
      std::fprintf(stderr, "no folder here that every user may reach (the temporary folder, /tmp, /var/tmp)\n");
      std::abort();
    }
    // mkdtemp leaves the folder to its owner alone, so other users need this to enter it.
    chmod(made.c_str(), 0755);
    std::filesystem::copy_file(QUENMAR_BINARY, made + "/quenmar");
    std::filesystem::copy_file(QUENMAR_FAULT, made + "/" + std::filesystem::path(QUENMAR_FAULT).filename().string());
    std::filesystem::copy_file(QUENMAR_LAUNCH, made + "/launch");
    if (*QUENMAR_SECCOMP != '\0') std::filesystem::copy_file(QUENMAR_SECCOMP, made + "/seccomp");
    return made;
  }();
  return folder;
}

std::vector<std::string> sharedfaults(const std::vector<std::string>& settings) {
  std::vector<std::string> env = {"LD_PRELOAD=" + std::filesystem::path(QUENMAR_FAULT).filename().string(),
                                  "LD_LIBRARY_PATH=" + sharedcopies()};
  env.insert(env.end(), settings.begin(), settings.end());
  return env;
}

// A log that does not exist yet gives an empty list, so callers can poll before the program's
// first call.
std::vector<std::string> callsmade(const std::string& path) {
  std::vector<std::string> calls;
  std::ifstream lines(path);
  for (std::string line; std::getline(lines, line);) calls.push_back(line);
  return calls;
}

// Counts from the start of the log, not from the moment of asking: after read, poll, read, waiting
// for read number 2 succeeds at once. The log is checked before the deadline, so even zero seconds
// allows one look.
bool waitcall(const std::string& path, const std::string& name, long number, double seconds) {
  for (double deadline = secondsnow() + seconds;; usleep(1000)) {
    long made = 0;
    for (const std::string& call : callsmade(path)) made += call == name;
    if (made >= number) return true;
    if (secondsnow() > deadline) return false;
  }
}

// Only the log's last line counts: after read, poll the answer is true for poll and false for
// read.
bool incall(const std::string& path, const std::vector<std::string>& names) {
  std::vector<std::string> calls = callsmade(path);
  if (calls.empty()) return false;
  for (const std::string& name : names)
    if (calls.back() == name) return true;
  return false;
}

bool waitincall(const std::string& path, const std::vector<std::string>& names, double seconds) {
  for (double deadline = secondsnow() + seconds;; usleep(1000)) {
    if (incall(path, names)) return true;
    if (secondsnow() > deadline) return false;
  }
}

// groups must not be empty, as its first element is the primary group: user 1000 with groups 1000
// and 27 gives --regid=1000 and --groups=1000,27.
std::vector<std::string> asuser(uid_t uid, const std::vector<gid_t>& groups) {
  std::string list;
  for (gid_t g : groups) {
    if (!list.empty()) list += ',';
    list += std::to_string(g);
  }
  return {"/usr/bin/setpriv", "--reuid=" + std::to_string(uid), "--regid=" + std::to_string(groups[0]),
          "--groups=" + list};
}

bool setfacl(const std::string& folder, const std::vector<std::string>& arguments) {
  if (!std::filesystem::exists("/usr/bin/setfacl")) return false;
  Command c;
  c.argv = {"/usr/bin/setfacl"};
  c.argv.insert(c.argv.end(), arguments.begin(), arguments.end());
  c.env = plainenv();
  c.folder = folder;
  c.seconds = 60;
  Outcome o = runprocess(c);
  // ADD_FAILURE marks the test failed but does not leave the function, so the status is still
  // returned.
  if (o.timedout) ADD_FAILURE() << "setfacl did not answer within " << c.seconds << " s";
  return o.status == 0;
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

// Binary mode keeps the pay file's CR LF as written. An empty file gives an empty string, distinct
// from a missing one.
std::string readfile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<missing>";
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}
