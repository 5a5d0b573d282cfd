// Nothing the program's own code does after start-up allocates: whole
// sessions (saves over an old pay file with an ACL, a listing, an edit, a
// rate change, saves refused, strict runs that quote the answer they stop
// at) run under an address-space limit a little above what the program
// needs to reach the menu, and with a preloaded malloc (tests/nomalloc.c)
// that ends the program at any allocation its own code makes from the first
// prompt on; each as the same session runs without either, byte for byte.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "tests/permissions.h"
#include "tests/session.h"
#include "tests/spawn.h"
#include "tests/texts.h"

namespace {

// Why these checks cannot be made in this build: the sanitizers' runtime
// and the coverage runtime allocate for themselves in the program's name.
const char* cannotcheck() {
#if defined(QUENMAR_SANITIZED)
  return "a sanitizer's runtime allocates, and reserves address space by the terabyte";
#elif defined(QUENMAR_COVERAGED)
  return "the coverage runtime allocates as the run ends";
#else
  return nullptr;
#endif
}

struct Script {
  const char* what;
  std::vector<std::string> arguments;
  std::string input;
  int status;          // as it must end, without a limit
  bool oldfile = false;  // an old pay1.txt 0640 with an ACL where the file system takes one
  bool fifo = false;     // a FIFO by the pay file's name
};

const std::string kPasscode = "4711";
const Script kScripts[] = {
    {"two records, a listing, saves over an old file with an ACL, an edit and a rate change", {},
     "1 2 1 1 1001 Smith Ann 10 45 40 1002 Jones Bob 12.5 42 38 2 3 7 5 1 1003 Lee Kim 9 40 40 2 3 7 6 " + kPasscode +
         " 0.07 0.05 0.03 0.02 2 7 10 5\n",
     0, true},
    {"a strict run that stops at a number too large", {"--strict"}, "1 1 1 1\n1001 Smith Ann 10\n1e400 40\n", 1},
    {"a strict run that quotes control bytes and a NUL", {"--strict"},
     std::string("1 0\n\x1b]0;x\a") + '\0' + "z\n7 10 5\n", 1},
    {"a save to a missing folder, then the end of input", {"--pay-file=missing/pay1.txt"}, "1 0 7 7", 1},
    {"a save to a FIFO", {"--pay-file=fifo"}, "1 0 7 10 5\n", 1, false, true},
};

// The outcome of one run in a fresh folder, what it left of the pay file too.
struct Seen {
  Outcome outcome;
  std::string payfile;
};

class Memory : public testing::Test {
 protected:
  void SetUp() override { folder = makefolder(); }
  void TearDown() override { removefolder(folder); }
  // Runs r in a fresh folder, through the launcher with the given settings.
  Seen run(const Script& r, const std::vector<std::string>& settings) {
    const std::string here = folder + "/run";
    std::filesystem::remove_all(here);
    std::filesystem::create_directory(here);
    if (r.oldfile) {
      std::ofstream(here + "/" + kPayfile) << "old pay data\r\n";
      chmod((here + "/" + kPayfile).c_str(), 0640);
      const std::string acl = oldacl();
      aclset = setxattr((here + "/" + kPayfile).c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) == 0;
    }
    if (r.fifo) {
      EXPECT_EQ(mkfifo((here + "/fifo").c_str(), 0644), 0);
    }
    Command c;
    c.argv = {QUENMAR_LAUNCH, "-", "-", "-", QUENMAR_BINARY};
    c.argv.insert(c.argv.end(), r.arguments.begin(), r.arguments.end());
    std::vector<std::string> env = settings;
    env.push_back("QUENMAR_PASSCODE=" + kPasscode);
    c.env = plainenv(env);
    c.folder = here;
    c.input = r.input;
    Seen seen;
    seen.outcome = runprocess(c);
    seen.payfile = readfile(here + "/" + kPayfile);
    return seen;
  }
  // Each run as it goes without a limit, and then with the settings given.
  void compare(const std::vector<std::string>& settings) {
    for (const Script& r : kScripts) {
      SCOPED_TRACE(r.what);
      Seen free = run(r, {});
      ASSERT_FALSE(free.outcome.timedout);
      ASSERT_EQ(free.outcome.status, r.status) << free.outcome.err;
      if (r.oldfile && !aclset) std::cout << "[  SKIPPED ] the old file's ACL: this file system refuses ACLs\n";
      Seen held = run(r, settings);
      EXPECT_FALSE(held.outcome.timedout);
      EXPECT_EQ(held.outcome.status, free.outcome.status);
      EXPECT_EQ(held.outcome.err, free.outcome.err);
      EXPECT_EQ(held.outcome.out, free.outcome.out);
      EXPECT_EQ(held.payfile, free.payfile);
    }
  }
  std::string folder;
  bool aclset = false;
};

// Under an address-space limit 64 KiB above the least with which the
// program reaches the menu and ends there, every session runs as without
// it. (Judging an old file's ACL once took a 64 KiB string: the first save
// worked, the second ended the run.)
TEST_F(Memory, WholeSessionsRunInTheAddressSpaceOfTheMenu) {
  if (const char* why = cannotcheck()) GTEST_SKIP() << why;
  const Script menu = {"the menu, then the exit", {}, "1 0 10 5\n", 0};
  auto reaches = [&](long limit) {
    Seen seen = run(menu, {"LAUNCH_ADDRESSLIMIT=" + std::to_string(limit)});
    return seen.outcome.status == 0 && seen.outcome.out == kStart + kCount + kMenu + kExit + kFarewell;
  };
  long least = 1 << 20, most = 1L << 32;  // 1 MiB is too little for any run, 4 GiB enough
  ASSERT_FALSE(reaches(least));
  ASSERT_TRUE(reaches(most));
  while (most - least > 4096) {
    long middle = least + (most - least) / 2;
    (reaches(middle) ? most : least) = middle;
  }
  compare({"LAUNCH_ADDRESSLIMIT=" + std::to_string(most + 65536)});
}

// With malloc, calloc, realloc and operator new ending the program at any
// call from its own code once it has read standard input, every session
// runs as without them; the library says when its watch begins.
TEST_F(Memory, NoAllocationFromTheFirstPromptOn) {
  if (const char* why = cannotcheck()) GTEST_SKIP() << why;
  const std::string armed = folder + "/armed";
  // (By its name in its folder: LD_PRELOAD splits its list at spaces, which a build folder's name may hold.)
  const std::filesystem::path library = QUENMAR_NOMALLOC;
  compare({"LAUNCH_PRELOAD=" + library.filename().string(), "LD_LIBRARY_PATH=" + library.parent_path().string(),
           "NOMALLOC_ARMED=" + armed});
  EXPECT_TRUE(std::filesystem::exists(armed)) << "the watch never began";
}

}  // namespace
