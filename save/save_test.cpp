// The save on its own: linked alone, it replaces files in any folder,
// keeps the old file's access as an exact copy, makes a fresh file as any
// program makes one, replaces a symlink without following it, refuses a
// folder and a file planted in a world-writable sticky folder, and leaves no
// descriptor open and the signal mask as it found it.

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "save.h"
#include "tests/build.h"

namespace {

std::string readall(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<missing>";
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

std::vector<std::string> names(const std::string& folder) {
  std::vector<std::string> all;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) all.push_back(entry.path().filename());
  std::sort(all.begin(), all.end());
  return all;
}

// The descriptors open in this process.
size_t openfiles() {
  size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

std::string aclof(const std::string& path) {
  char buffer[4096];
  ssize_t n = lgetxattr(path.c_str(), "system.posix_acl_access", buffer, sizeof buffer);
  return n > 0 ? std::string(buffer, size_t(n)) : "";
}

// An access ACL as the kernel keeps it: version 2, then tag, permissions
// and id of each entry, little-endian.
std::string aclbytes(const std::vector<std::array<unsigned, 3>>& entries) {
  std::string acl;
  auto put = [&](unsigned value, int bytes) {
    for (int n = 0; n < bytes; ++n) acl += char((value >> (8 * n)) & 0xff);
  };
  put(2, 4);
  for (const auto& entry : entries) {
    put(entry[0], 2);
    put(entry[1], 2);
    put(entry[2], 4);
  }
  return acl;
}

class Save : public testing::Test {
 protected:
  void SetUp() override {
    // In the temporary folder the run gives, under a name with a space.
    const char* temporary = std::getenv("TMPDIR");
    std::string pattern = std::string(temporary != nullptr && *temporary != '\0' ? temporary : "/tmp") +
                          "/quenmar save XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(folder); }
  std::string folder;
};

const char kContent[] = "new\r\ncontent\t1\r\n";

Replaced save(const std::string& path) { return replacefile(path.c_str(), kContent, sizeof kContent - 1, nullptr, nullptr); }

// A file made fresh gets what any new file gets there: 0666 through the
// umask, whatever the name's length and the folder; nothing is left beside
// it, no descriptor stays open and the signal mask is as before.
TEST_F(Save, AFreshFileIsMadeAsAnyNewFile) {
  const std::string names_[] = {"pay1.txt", std::string(200, 'p'), "with spaces.txt"};
  for (mode_t mask : {mode_t(022), mode_t(077), mode_t(002)}) {
    for (const std::string& name : names_) {
      SCOPED_TRACE(name + " umask " + std::to_string(mask));
      const std::string path = folder + "/" + name;
      std::filesystem::remove(path);
      mode_t before = umask(mask);
      sigset_t maskbefore, maskafter;
      sigprocmask(SIG_SETMASK, nullptr, &maskbefore);
      size_t files = openfiles();
      Replaced r = save(path);
      sigprocmask(SIG_SETMASK, nullptr, &maskafter);
      umask(before);
      EXPECT_EQ(r.numError, 0);
      EXPECT_EQ(readall(path), kContent);
      struct stat st;
      ASSERT_EQ(stat(path.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask);
      EXPECT_EQ(openfiles(), files);
      for (int number = 1; number < NSIG; ++number)
        EXPECT_EQ(sigismember(&maskbefore, number), sigismember(&maskafter, number)) << number;
      EXPECT_EQ(names(folder), std::vector<std::string>{name});
      EXPECT_STREQ(r.stzLeft, "");
      for (int part : r.aryNotkept) EXPECT_EQ(part, 0);
      std::filesystem::remove(path);
    }
  }
}

// An old file's access is copied exactly: its 0777 bits (never setuid,
// setgid or sticky), its ACL byte for byte, and as root its owner and group.
// (One that the saver may not write, as a user other than root, refuses
// the save.)
TEST_F(Save, AnOldFilesAccessIsCopiedExactly) {
  NEED_EXACT_COPIES();
  const bool root = geteuid() == 0;
  struct {
    mode_t mode;
    std::string acl;  // set on the old file, or none
  } cases[] = {
      {0640, ""},
      {0604, ""},
      {0400, ""},
      {06755, ""},
      {0640, aclbytes({{0x01, 6, ~0u}, {0x02, 4, 65534}, {0x04, 4, ~0u}, {0x10, 4, ~0u}, {0x20, 0, ~0u}})},
      {0660, aclbytes({{0x01, 6, ~0u}, {0x04, 6, ~0u}, {0x08, 0, 60200}, {0x10, 6, ~0u}, {0x20, 4, ~0u}})},
  };
  const std::string path = folder + "/pay1.txt";
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + (c.acl.empty() ? "" : " with an ACL"));
    std::ofstream(path) << "old";
    ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
    if (!c.acl.empty() && setxattr(path.c_str(), "system.posix_acl_access", c.acl.data(), c.acl.size(), 0) != 0)
      GTEST_SKIP() << "no ACLs here";
    if (root) {
      ASSERT_EQ(chown(path.c_str(), 60001, 60100), 0);
      if (c.mode & 06000) {
        ASSERT_EQ(chmod(path.c_str(), c.mode), 0);  // chown clears them
      }
    }
    struct stat old;
    ASSERT_EQ(stat(path.c_str(), &old), 0);
    Replaced r = save(path);
    if (!root && (c.mode & 0200) == 0) {
      // A file the saver may not write refuses the save, as the kernel
      // decides it, and stays.
      EXPECT_EQ(r.numError, EACCES);
      EXPECT_EQ(r.numStep, numStepjudge);
      EXPECT_EQ(readall(path), "old");
      EXPECT_EQ(names(folder), std::vector<std::string>{"pay1.txt"});
      std::filesystem::remove(path);
      continue;
    }
    EXPECT_EQ(r.numError, 0);
    for (int part : r.aryNotkept) EXPECT_EQ(part, 0);
    EXPECT_EQ(readall(path), kContent);
    struct stat now;
    ASSERT_EQ(stat(path.c_str(), &now), 0);
    EXPECT_EQ(now.st_mode & 07777, old.st_mode & 0777);
    EXPECT_EQ(now.st_uid, old.st_uid);
    EXPECT_EQ(now.st_gid, old.st_gid);
    EXPECT_EQ(aclof(path), c.acl);
    EXPECT_EQ(names(folder), std::vector<std::string>{"pay1.txt"});
    std::filesystem::remove(path);
  }
}

// Whatever else stands by the name: a symlink is replaced, its target
// untouched; a folder is refused and stays.
TEST_F(Save, WhatIsNotARegularFile) {
  const std::string path = folder + "/pay1.txt", target = folder + "/target";
  std::ofstream(target) << "target";
  ASSERT_EQ(chmod(target.c_str(), 0604), 0);
  ASSERT_EQ(symlink("target", path.c_str()), 0);
  Replaced r = save(path);
  EXPECT_EQ(r.numError, 0);
  struct stat st;
  ASSERT_EQ(lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(readall(target), "target");
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0604u);
  std::filesystem::remove(path);
  std::filesystem::create_directory(path);
  Replaced refused = save(path);
  EXPECT_EQ(refused.numError, EISDIR);
  EXPECT_EQ(refused.numStep, numStepjudge);
  EXPECT_TRUE(std::filesystem::is_directory(path));
  EXPECT_EQ(names(folder), (std::vector<std::string>{"pay1.txt", "target"}));
}

// A folder that does not exist: nothing to judge, and the new file cannot
// be made there.
TEST_F(Save, AMissingFolderFailsAtTheNewFile) {
  Replaced r = save(folder + "/missing/pay1.txt");
  EXPECT_EQ(r.numError, ENOENT);
  EXPECT_EQ(r.numStep, numStepcreate);
  EXPECT_STREQ(r.stzLeft, "");
  EXPECT_TRUE(names(folder).empty());
}

// In a world-writable sticky folder an old file of neither the saver nor
// the folder's owner is refused (EPERM) and stays as it was; one of the
// folder's owner or of the saver is replaced as anywhere.
TEST_F(Save, AFilePlantedInAStickyFolderIsNotReplaced) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make files of other users";
  const std::string path = folder + "/pay1.txt";
  ASSERT_EQ(chown(folder.c_str(), 60010, 60010), 0);
  struct {
    mode_t folder;
    uid_t owner;
    int error;
  } cases[] = {
      {01777, 60011, EPERM}, {01777, 60010, 0}, {01777, 0, 0}, {0777, 60011, 0}, {01775, 60011, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.folder) + " owner " + std::to_string(c.owner));
    ASSERT_EQ(chmod(folder.c_str(), c.folder), 0);
    std::ofstream(path) << "old";
    ASSERT_EQ(chown(path.c_str(), c.owner, c.owner), 0);
    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    Replaced r = save(path);
    EXPECT_EQ(r.numError, c.error);
    EXPECT_EQ(r.numStep, c.error == 0 ? numStepnone : numStepjudge);
    EXPECT_EQ(readall(path), c.error == 0 ? kContent : "old");
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // (Where no exact copy can be made, root's new file is root's alone.)
    EXPECT_EQ(st.st_uid, kExactcopies || c.error != 0 ? c.owner : 0u);
    EXPECT_EQ(names(folder), std::vector<std::string>{"pay1.txt"});
    std::filesystem::remove(path);
  }
}

// The words the save gives for its errors: the system's, and for a folder
// the same whichever error a system has for one.
TEST(SaveWords, AreTheSystemsAndTheSameForAFolderOnEverySystem) {
  EXPECT_EQ(std::string(savewords(ENOSPC)), std::strerror(ENOSPC));
  EXPECT_EQ(std::string(savewords(numErrorfolder)), savewords(EISDIR));
  EXPECT_STREQ(savewords(numErrornotregular), "Not a regular file");
}

}  // namespace

namespace {

// A pay file's name up to the folder's limit is saved: the temporary name
// beside it (the name, a dot and six letters) is cut to fit, never inside a
// UTF-8 character, and nothing is left behind. One byte more fails as any
// open of that name would.
TEST_F(Save, ANameUpToTheFoldersLimitIsSaved) {
  long limit = pathconf(folder.c_str(), _PC_NAME_MAX);
  if (limit <= 0) limit = 255;
  ASSERT_GE(limit, 14) << "a folder that holds only short names";
  const size_t most = size_t(limit);
  const std::string euro = "\xe2\x82\xac";  // three bytes
  // A name of size bytes: the character given again and again, ASCII after it to fill.
  auto name = [](const std::string& character, size_t size) {
    std::string all;
    while (all.size() + character.size() <= size) all += character;
    return all + std::string(size - all.size(), 'p');
  };
  const struct {
    std::string what, name;
  } cases[] = {
      {"one byte", "p"},
      {"the limit less seven", name("p", most - 7)},
      {"the limit less six", name("p", most - 6)},
      {"the limit", name("p", most)},
      {"characters of two bytes across the cut", name("\xc3\xa9", most)},
      {"characters of three bytes across the cut", name(euro, most)},
      // (Appended to its front: the front inserted draws GCC 12's false -Wrestrict in Release.)
      {"characters of four bytes across the cut", std::string("e").append(name("\xf0\x9f\x98\x80", most - 1))},
      {"characters of three bytes up to the limit less six", name(euro, most - 6)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what + ", " + std::to_string(c.name.size()) + " bytes");
    ASSERT_LE(c.name.size(), most);
    const std::string path = folder + "/" + c.name;
    // The longest front of the name that leaves room for seven bytes and
    // ends at a character's end.
    size_t kept = std::min(c.name.size(), most - 7);
    while (kept > 0 && (static_cast<unsigned char>(c.name[kept]) & 0xC0) == 0x80) --kept;
    for (bool old : {false, true}) {
      if (old) {
        std::ofstream(path) << "old";
      }
      // The temporary name, as the folder sees it made.
      int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
      ASSERT_GE(watch, 0);
      ASSERT_GE(inotify_add_watch(watch, folder.c_str(), IN_CREATE), 0);
      Replaced r = save(path);
      std::vector<std::string> made;
      alignas(inotify_event) char events[8192];
      for (ssize_t n; (n = read(watch, events, sizeof events)) > 0;)
        for (char* at = events; at < events + n; at += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(at)->len)
          made.push_back(reinterpret_cast<inotify_event*>(at)->name);
      close(watch);
      EXPECT_EQ(r.numError, 0) << std::strerror(r.numError);
      EXPECT_EQ(readall(path), kContent);
      EXPECT_EQ(names(folder), std::vector<std::string>{c.name}) << "nothing left beside it";
      ASSERT_EQ(made.size(), 1u) << "one new file made";
      EXPECT_EQ(made[0].size(), kept + 7);
      EXPECT_EQ(made[0].substr(0, kept + 1), c.name.substr(0, kept) + ".");
    }
    std::filesystem::remove(path);
  }
  Replaced r = save(folder + "/" + name("p", most + 1));
  EXPECT_EQ(r.numError, ENAMETOOLONG);
  EXPECT_EQ(r.numStep, numStepjudge);
  EXPECT_TRUE(names(folder).empty());
}

}  // namespace
