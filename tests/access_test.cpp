// Who may read the pay file stays as it was, and the passcode stays secret:
// the built program saving over pay files of other owners and groups, with
// ACLs, through symlinks and in an append-only folder; the passcode setting
// gone from the environment and from any core file.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/sysmacros.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/permissions.h"
#include "tests/session.h"
#include "tests/spawn.h"
#include "tests/texts.h"

namespace {


class Access : public testing::Test {
 protected:
  void SetUp() override { folder = makefolder(); }
  void TearDown() override {
    appendonly(false);
    removefolder(folder);
  }
  std::string path(const std::string& name) const { return folder + "/" + name; }
  // The program in the folder, saving once: "1 0 7 10 5".
  Command saveonce(std::vector<std::string> prefix = {}) {
    Command c;
    c.argv = prefix;
    c.argv.emplace_back(QUENMAR_BINARY);
    c.env = plainenv();
    c.folder = folder;
    c.input = "1 0 7 10 5\n";
    return c;
  }
  void oldfile(uid_t uid, gid_t gid, mode_t mode) {
    std::ofstream(path(kPayfile)) << "old";
    ASSERT_EQ(chown(path(kPayfile).c_str(), uid, gid), 0);
    ASSERT_EQ(chmod(path(kPayfile).c_str(), mode), 0);
  }
  struct stat saved() {
    struct stat st {};
    EXPECT_EQ(lstat(path(kPayfile).c_str(), &st), 0);
    return st;
  }
  std::string acl(const std::string& name) {
    char buffer[4096];
    ssize_t n = lgetxattr(path(name).c_str(), "system.posix_acl_access", buffer, sizeof buffer);
    return n > 0 ? std::string(buffer, size_t(n)) : "";
  }
  bool setfacl(const std::vector<std::string>& arguments) { return ::setfacl(folder, arguments); }
  bool appendonly(bool on) {
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int flags = 0;
    bool done = fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                (flags = on ? flags | FS_APPEND_FL : flags & ~FS_APPEND_FL, ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
    if (fd >= 0) close(fd);
    return done;
  }
  // A fresh empty folder for the next case of a table, in place of the
  // last one's.
  void freshfolder() {
    appendonly(false);
    removefolder(folder);
    folder = makefolder();
  }
  std::vector<std::string> names() {
    std::vector<std::string> all;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) all.push_back(entry.path().filename());
    return all;
  }
  std::string folder;
};

#define NEED_ROOT() \
  if (geteuid() != 0) GTEST_SKIP() << "needs root to hand files to other users"

// In a setgid folder the new file takes the folder's group; the old file's
// group comes back, so that group may not read the pay.
TEST_F(Access, ASetgidFolderChangesNoGroup) {
  NEED_EXACT_COPIES();
  NEED_ROOT();
  ASSERT_EQ(chown(folder.c_str(), 0, 65534), 0);
  ASSERT_EQ(chmod(folder.c_str(), 02770), 0);
  oldfile(0, 0, 0640);
  Outcome r = runprocess(saveonce());
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find(kSaved), std::string::npos);
  EXPECT_EQ(r.err, "");
  struct stat st = saved();
  EXPECT_EQ(st.st_gid, 0u);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// Where the group cannot be kept (a user not in it, in a setgid folder),
// the save happens, the new file is the saver's alone, and standard error
// says what differs from the old one.
TEST_F(Access, AGroupThatCannotBeKeptLeavesTheFileToTheSaverAlone) {
  NEED_EXACT_COPIES();
  NEED_ROOT();
  ASSERT_EQ(chown(folder.c_str(), 65534, 0), 0);
  ASSERT_EQ(chmod(folder.c_str(), 02775), 0);
  oldfile(65534, 100, 0640);
  std::filesystem::copy_file(QUENMAR_BINARY, path("quenmar"));
  Command c = saveonce({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
  c.argv.back() = "./quenmar";
  Outcome r = runprocess(c);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find(kSaved), std::string::npos) << r.out;
  EXPECT_EQ(r.err, "quenmar: " + kPayfile + ": now the saver's alone; group and mode not kept: Operation not permitted\n");
  struct stat st = saved();
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 0u);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// Root without the right to change owners still saves over another user's
// file; what it could not keep is said, and the file is the saver's alone.
TEST_F(Access, RootWithoutTheRightToChangeOwnersStillSaves) {
  NEED_EXACT_COPIES();
  NEED_ROOT();
  oldfile(65534, 65534, 0640);
  Outcome r = runprocess(saveonce({"/usr/bin/setpriv", "--bounding-set=-chown"}));
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find(kSaved), std::string::npos) << r.out;
  EXPECT_EQ(r.err, "quenmar: " + kPayfile + ": now the saver's alone; owner, group and mode not kept: Operation not permitted\n");
  struct stat st = saved();
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// An ACL on the old file is kept: a named user who could read still can,
// and the owning group gets no more than the mask.
TEST_F(Access, AnAccessControlListIsKept) {
  NEED_EXACT_COPIES();
  oldfile(geteuid(), getegid(), 0640);
  if (!setfacl({"-m", "u:65534:r,g::r,m::r", kPayfile})) GTEST_SKIP() << "no ACLs here (setfacl refused)";
  const std::string before = acl(kPayfile);
  ASSERT_FALSE(before.empty());
  Outcome r = runprocess(saveonce());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(acl(kPayfile), before);
  EXPECT_EQ(saved().st_mode & 07777, 0640u);
}

// A folder's default ACL gives no named user access to a pay file that had
// none; a pay file made fresh there takes it, as a new file does.
TEST_F(Access, AFoldersDefaultAclOpensNoOldPayFile) {
  NEED_EXACT_COPIES();
  if (!setfacl({"-d", "-m", "u:65534:rw", "."})) GTEST_SKIP() << "no ACLs here (setfacl refused)";
  oldfile(geteuid(), getegid(), 0600);
  ASSERT_EQ(lremovexattr(path(kPayfile).c_str(), "system.posix_acl_access"), 0);
  Outcome r = runprocess(saveonce());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(acl(kPayfile), "") << "the new file has no ACL, as the old had none";
  EXPECT_EQ(saved().st_mode & 07777, 0600u);
  std::filesystem::remove(path(kPayfile));
  runprocess(saveonce());
  EXPECT_NE(acl(kPayfile), "") << "a fresh pay file takes the folder's default";
}

// A pay file the saver may not write refuses the save and is kept as it
// was; a symlink by that name to a file the saver may not write is
// replaced, as mv -f by that user would, and its target is untouched. Run
// as whoever runs the suite, and as an unprivileged user when that is root
// (root may write any file).
TEST_F(Access, AFileTheSaverMayNotWrite) {
  const std::string refused = "Permission denied";
  struct {
    const char* what;
    bool symlinked;  // pay1.txt a symlink to /etc/passwd; else a read-only file of the saver's
  } cases[] = {{"a read-only pay file", false}, {"a symlink to a file the saver may not write", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    freshfolder();
    uid_t saver = geteuid() == 0 ? 65534 : geteuid();
    gid_t group = geteuid() == 0 ? 65534 : getegid();
    ASSERT_EQ(chown(folder.c_str(), saver, group), 0);
    if (c.symlinked) {
      ASSERT_EQ(symlink("/etc/passwd", path(kPayfile).c_str()), 0);
      ASSERT_EQ(lchown(path(kPayfile).c_str(), saver, group), 0);
    } else {
      std::ofstream(path(kPayfile)) << "old data";
      ASSERT_EQ(chown(path(kPayfile).c_str(), saver, group), 0);
      ASSERT_EQ(chmod(path(kPayfile).c_str(), 0444), 0);
    }
    std::string passwd = readfile("/etc/passwd");
    Command command = saveonce();
    if (geteuid() == 0) {
      command.argv = asuser(saver, {group});
      command.argv.push_back(sharedcopies() + "/quenmar");
    }
    Outcome r = runprocess(command);
    EXPECT_FALSE(r.timedout);
    EXPECT_EQ(readfile("/etc/passwd"), passwd);
    EXPECT_EQ(names(), std::vector<std::string>{kPayfile}) << "nothing left beside it";
    if (c.symlinked) {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.err, "");
      EXPECT_NE(r.out.find(kSaved), std::string::npos) << r.out;
      EXPECT_TRUE(S_ISREG(saved().st_mode));
    } else {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, "quenmar: cannot save " + kPayfile + ": " + refused + "\n");
      EXPECT_EQ(r.out, kStart + kCount + kMenu + kNotsaved + refused + "\n" + kMenu + kExit + kFarewell);
      EXPECT_EQ(readfile(path(kPayfile)), "old data");
    }
  }
}

// What a path shows, to tell that it was not touched: its inode, kind,
// mode and owner, and its content (a symlink's target, a folder's names).
std::string lookof(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return "<none>";
  std::ostringstream look;
  look << st.st_ino << " " << std::oct << st.st_mode << std::dec << " " << st.st_uid << ":" << st.st_gid << " ";
  if (S_ISLNK(st.st_mode)) {
    look << std::filesystem::read_symlink(path).string();
  } else if (S_ISDIR(st.st_mode)) {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(path, ignored)) look << entry.path().filename() << " ";
  } else if (S_ISREG(st.st_mode)) {
    look << readfile(path);
  }
  return look.str();
}

// What the pay file's name may show. A regular file, none, and a symlink
// that leads to a regular file or nowhere are replaced (the symlink itself,
// its target untouched); anything else refuses the save with its reason,
// and what stands by that name and beside it is untouched (the same inode,
// content and mode) with nothing left beside it: a folder or a symlink to
// one, a device, a FIFO or a socket or a symlink to one, a symlink into
// /proc, a loop of symlinks, a folder the saver may not enter. Run as
// whoever runs the suite, and as an unprivileged user when that is root;
// the device, which only root may make, in a folder of the test's own.
TEST_F(Access, WhatThePayFilesNameMayShow) {
  struct Case {
    const char* what;
    const char* payfile;  // as --pay-file gives it, in the run's folder
    // Makes what the name shows in folder; false, saying why, where it cannot be made.
    bool (*make)(const std::string& folder, std::string& why);
    const char* reason;     // why the save is refused; none: it is saved
    bool ownoutput = false;  // standard output is a regular file the test reads
    bool useronly = false;   // only a user other than root meets it
  };
  const char* const directory = "Is a directory";
  const char* const notregular = "Not a regular file";
  const Case cases[] = {
      {"a regular file", FACT_PAYFILE, [](const std::string& f, std::string&) { return bool(std::ofstream(f + "/" + kPayfile) << "old"); },
       nullptr},
      {"no file", FACT_PAYFILE, [](const std::string&, std::string&) { return true; }, nullptr},
      {"a symlink to a regular file", FACT_PAYFILE,
       [](const std::string& f, std::string&) {
         return bool(std::ofstream(f + "/target") << "target") && symlink("target", (f + "/" + kPayfile).c_str()) == 0;
       },
       nullptr},
      {"a symlink that leads nowhere", FACT_PAYFILE,
       [](const std::string& f, std::string&) { return symlink("missing", (f + "/" + kPayfile).c_str()) == 0; }, nullptr},
      {"a folder", FACT_PAYFILE,
       [](const std::string& f, std::string&) {
         return mkdir((f + "/" + kPayfile).c_str(), 0755) == 0 && bool(std::ofstream(f + "/" + kPayfile + "/keep") << "keep");
       },
       directory},
      {"a symlink to a folder", FACT_PAYFILE,
       [](const std::string& f, std::string&) {
         return mkdir((f + "/target").c_str(), 0755) == 0 && symlink("target", (f + "/" + kPayfile).c_str()) == 0;
       },
       directory},
      {"a FIFO", FACT_PAYFILE, [](const std::string& f, std::string&) { return mkfifo((f + "/" + kPayfile).c_str(), 0666) == 0; },
       notregular},
      {"a symlink to a FIFO", FACT_PAYFILE,
       [](const std::string& f, std::string&) {
         return mkfifo((f + "/target").c_str(), 0666) == 0 && symlink("target", (f + "/" + kPayfile).c_str()) == 0;
       },
       notregular},
      {"a socket", FACT_PAYFILE,
       [](const std::string& f, std::string&) { return mknod((f + "/" + kPayfile).c_str(), S_IFSOCK | 0644, 0) == 0; },
       notregular},
      {"a symlink to a socket", FACT_PAYFILE,
       [](const std::string& f, std::string&) {
         return mknod((f + "/target").c_str(), S_IFSOCK | 0644, 0) == 0 && symlink("target", (f + "/" + kPayfile).c_str()) == 0;
       },
       notregular},
      {"a character device as /dev/null is", FACT_PAYFILE,
       [](const std::string& f, std::string& why) {
         if (mknod((f + "/" + kPayfile).c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) return true;
         why = std::string("a device cannot be made here: ") + std::strerror(errno);
         return false;
       },
       notregular},
      {"a symlink to a character device", FACT_PAYFILE,
       [](const std::string& f, std::string& why) {
         if (mknod((f + "/target").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
           why = std::string("a device cannot be made here: ") + std::strerror(errno);
           return false;
         }
         return symlink("target", (f + "/" + kPayfile).c_str()) == 0;
       },
       notregular},
      {"a symlink to the program's own standard output, a regular file, as /dev/stdout is", FACT_PAYFILE,
       [](const std::string& f, std::string&) { return symlink("/proc/self/fd/1", (f + "/" + kPayfile).c_str()) == 0; },
       notregular, true},
      {"a symlink to a file in /proc", FACT_PAYFILE,
       [](const std::string& f, std::string&) { return symlink("/proc/version", (f + "/" + kPayfile).c_str()) == 0; },
       notregular},
      {"a loop of symlinks", FACT_PAYFILE,
       [](const std::string& f, std::string&) {
         return symlink("loop", (f + "/" + kPayfile).c_str()) == 0 && symlink(FACT_PAYFILE, (f + "/loop").c_str()) == 0;
       },
       "Too many levels of symbolic links"},
      {"a name in a folder the saver may not enter", "closed/pay1.txt",
       [](const std::string& f, std::string&) {
         return mkdir((f + "/closed").c_str(), 0755) == 0 && bool(std::ofstream(f + "/closed/pay1.txt") << "old") &&
                chmod((f + "/closed").c_str(), 0) == 0;
       },
       "Permission denied", false, true},
      {"a symlink into a folder the saver may not enter", FACT_PAYFILE,
       [](const std::string& f, std::string&) {
         return mkdir((f + "/closed").c_str(), 0755) == 0 && bool(std::ofstream(f + "/closed/pay1.txt") << "old") &&
                chmod((f + "/closed").c_str(), 0) == 0 && symlink("closed/pay1.txt", (f + "/" + kPayfile).c_str()) == 0;
       },
       "Permission denied", false, true},
  };
  std::vector<uid_t> savers = {geteuid()};
  if (geteuid() == 0) savers.push_back(65534);
  const std::string outer = makesharedfolder();
  ASSERT_NE(outer, "");
  ASSERT_EQ(chmod(outer.c_str(), 0755), 0);
  for (uid_t saver : savers) {
    const gid_t group = saver == geteuid() ? getegid() : 65534;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " as user " + std::to_string(saver));
      if (c.useronly && saver == 0) continue;  // root may enter any folder
      const std::string run = outer + "/run";
      ASSERT_EQ(mkdir(run.c_str(), 0755), 0);
      std::string why;
      bool made = c.make(run, why);
      if (!made && !why.empty()) {
        std::cout << "[  SKIPPED ] " << c.what << ": " << why << "\n";
      } else {
        ASSERT_TRUE(made) << std::strerror(errno);
        // The saver's own, as if it had made them (a device stays root's).
        for (const auto& entry : std::filesystem::recursive_directory_iterator(
                 run, std::filesystem::directory_options::skip_permission_denied))
          if (entry.symlink_status().type() != std::filesystem::file_type::character) {
            EXPECT_EQ(lchown(entry.path().c_str(), saver, group), 0);
          }
        ASSERT_EQ(chown(run.c_str(), saver, group), 0);
        const std::string name = run + "/" + c.payfile;
        const std::string before = lookof(name), beside = lookof(run), target = lookof(run + "/target");
        // Where no exact copy can be made, a save over a regular file says
        // what the new file, the saver's alone, did not keep.
        struct stat old;
        const bool overfile = lstat(name.c_str(), &old) == 0 && S_ISREG(old.st_mode);
        const std::string notes = overfile ? alonenote(c.payfile, (old.st_mode & 0777) == 0600 ? "ACL" : "ACL and mode") : "";
        Command command = saveonce();
        command.argv.push_back(std::string("--pay-file=") + c.payfile);
        if (saver != geteuid()) {
          command.argv = asuser(saver, {group});
          command.argv.insert(command.argv.end(), {sharedcopies() + "/quenmar", std::string("--pay-file=") + c.payfile});
        }
        command.folder = run;
        const std::string screenfile = outer + "/screen";
        if (c.ownoutput) {
          command.stdoutfd = open(screenfile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
          ASSERT_GE(command.stdoutfd, 0);
        }
        Outcome r = runprocess(command);
        if (c.ownoutput) {
          close(command.stdoutfd);
          r.out = readfile(screenfile);
          std::filesystem::remove(screenfile);
        }
        EXPECT_FALSE(r.timedout);
        EXPECT_EQ(lookof(run + "/target"), target) << "a symlink's target is never touched";
        if (c.reason == nullptr) {
          EXPECT_EQ(r.status, 0) << r.err;
          EXPECT_EQ(r.err, notes);
          EXPECT_EQ(r.out, kStart + kCount + kMenu + kSaved + kMenu + kExit + kFarewell);
          struct stat st;
          ASSERT_EQ(lstat(name.c_str(), &st), 0);
          EXPECT_TRUE(S_ISREG(st.st_mode)) << "the name now shows the pay file itself";
          EXPECT_EQ(readfile(name), kFilehead);
          std::set<std::string> expected = {kPayfile}, found;
          for (const auto& entry : std::filesystem::directory_iterator(run)) found.insert(entry.path().filename());
          if (std::filesystem::is_symlink(run + "/target") || std::filesystem::exists(run + "/target"))
            expected.insert("target");
          EXPECT_EQ(found, expected) << "nothing left beside it";
        } else {
          EXPECT_EQ(r.status, 1);
          EXPECT_EQ(r.err, std::string("quenmar: cannot save ") + c.payfile + ": " + c.reason + "\n");
          EXPECT_EQ(r.out, kStart + kCount + kMenu + kNotsaved + c.reason + "\n" + kMenu + kExit + kFarewell);
          EXPECT_EQ(lookof(name), before) << "what the name shows is untouched";
          EXPECT_EQ(lookof(run), beside) << "nothing left beside it";
        }
      }
      if (std::filesystem::exists(run + "/closed")) {
        ASSERT_EQ(chmod((run + "/closed").c_str(), 0755), 0);
      }
      std::filesystem::remove_all(run);
    }
  }
  removefolder(outer);
}

// In an append-only folder the temporary file cannot be renamed nor
// removed: the save fails, and the copy of the pay data left behind is
// narrowed to its owner and named.
TEST_F(Access, ATemporaryFileThatCannotBeRemovedIsNamed) {
  if (!appendonly(true)) GTEST_SKIP() << "the append-only attribute is refused here";
  Outcome r = runprocess(saveonce());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find(kNotsaved + "Operation not permitted\n"), std::string::npos) << r.out;
  std::vector<std::string> left = names();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(r.err, "quenmar: " + left[0] + " left behind: Operation not permitted\n" +
                       "quenmar: cannot save " + kPayfile + ": Operation not permitted\n");
  struct stat st;
  ASSERT_EQ(stat(path(left[0]).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// A new file that cannot be removed is narrowed to its owner through its
// own descriptor: the one still open, or one opened afresh on its name that
// shows the very file made, never through a name that may have become a
// symlink (as the folder's owner may swap one in). Where it cannot be
// narrowed, it has no more access than the old pay1.txt, and standard error
// says which of the two it is.
TEST_F(Access, ATemporaryFileThatCannotBeRemovedIsNarrowedThroughItsOwnDescriptor) {
  NEED_EXACT_COPIES();
  struct {
    const char* what;
    std::string fault;
    bool old;                     // an old pay1.txt of another user, 0640 (root only)
    std::vector<std::string> prefix;
    int swap;                     // 1: a symlink to another file swapped in for it; 2: another file itself
    bool narrowed;
    const char* reason;           // of the failed save
  } cases[] = {
      {"the flush failing, the file still open", "fsync@" + kTemporary + ":1:5,unlink@" + kTemporary + ":1:1", false, {}, false, true,
       "Input/output error"},
      {"the rename failing, the file closed", "rename@" + kPayfile + ":1:18,unlink@" + kTemporary + ":1:1", false, {}, false, true,
       "Invalid cross-device link"},
      {"the rename failing, a symlink swapped in for it", "rename@" + kPayfile + ":1:18,unlink@" + kTemporary + ":1:1", false, {}, true, false,
       "Invalid cross-device link"},
      {"the rename failing, another file of the folder's owner swapped in for it", "rename@" + kPayfile + ":1:18,unlink@" + kTemporary + ":1:1", false, {}, 2, false,
       "Invalid cross-device link"},
      // Handed over to the old owner, the file cannot be narrowed by root
      // without the right to change any file's mode: it is an exact copy.
      {"the flush failing after the owner was handed over", "fsync@" + kTemporary + ":1:5,unlink@" + kTemporary + ":1:1", true,
       {"/usr/bin/setpriv", "--bounding-set=-fowner"}, false, false, "Input/output error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    freshfolder();
    if (c.old && geteuid() != 0) continue;  // only root may give a file to another user
    if (c.old) oldfile(65534, 0, 0640);
    std::ofstream(path("home")) << "home";
    ASSERT_EQ(chmod(path("home").c_str(), 0644), 0);
    Command command = saveonce(c.prefix);
    std::vector<std::string> settings = {"FAULT_FAIL=" + c.fault};
    if (c.swap) settings.push_back("FAULT_RAISE=rename@" + kPayfile + ":1:" + std::to_string(SIGSTOP));
    command.env = plainenv(faults(settings));
    int in[2], out[2], err[2];
    ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(err, O_CLOEXEC), 0);
    pid_t pid = startprocess(command, in[0], out[1], err[1]);
    close(in[0]);
    close(out[1]);
    close(err[1]);
    ASSERT_EQ(write(in[1], command.input.data(), command.input.size()), ssize_t(command.input.size()));
    close(in[1]);
    const double deadline = secondsnow() + 10;
    std::string left;
    if (c.swap) {
      // Stopped just before the rename: the folder's owner moves the new
      // file away and puts a symlink to another of their files in its place.
      int status = 0;
      pid_t got = 0;
      while (got == 0 && secondsnow() < deadline) {
        got = waitpid(pid, &status, WNOHANG | WUNTRACED);
        if (got == 0) usleep(1000);
      }
      ASSERT_EQ(got, pid);
      ASSERT_TRUE(WIFSTOPPED(status));
      for (const std::string& name : names())
        if (name.starts_with(kPayfile + ".")) left = name;
      ASSERT_NE(left, "");
      ASSERT_EQ(rename(path(left).c_str(), path("moved").c_str()), 0);
      if (c.swap == 1) {
        ASSERT_EQ(symlink("home", path(left).c_str()), 0);
      }
      if (c.swap == 2) std::filesystem::copy_file(path("home"), path(left));
      kill(pid, SIGCONT);
    }
    std::string shown, said;
    Outcome r = waitprocess(pid, deadline, {{out[0], &shown}, {err[0], &said}});
    close(out[0]);
    close(err[0]);
    EXPECT_EQ(r.status, 1);
    for (const std::string& name : names())
      if (name.starts_with(kPayfile + ".")) left = name;
    ASSERT_NE(left, "");
    EXPECT_EQ(said, "quenmar: " + left + " left behind" +
                        (c.narrowed ? "" : ", with no more access than " + kPayfile) + ": Operation not permitted\n" +
                        "quenmar: cannot save " + kPayfile + ": " + c.reason + "\n");
    struct stat st;
    ASSERT_EQ(stat(path("home").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u) << "the symlink's target is untouched";
    if (c.swap == 2) {
      ASSERT_EQ(stat(path(left).c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, 0644u) << "the file swapped in is not the file made: untouched";
      EXPECT_EQ(readfile(path(left)), "home");
    }
    ASSERT_EQ(stat(path(c.swap ? "moved" : left).c_str(), &st), 0);
    if (c.narrowed) {
      EXPECT_EQ(st.st_mode & 07777, 0600u);
    } else if (c.old) {
      EXPECT_EQ(st.st_mode & 07777, 0640u) << "the old file's access, no more";
      EXPECT_EQ(st.st_uid, 65534u);
    }
  }
}

// Once the new file is in place, a signal waits until the save's outcome
// is said: with standard error blocked (a full pipe nobody reads) as a note
// about the folder goes out, SIGTERM waits; once standard error is read,
// the note comes whole, and then SIGTERM ends the program, by itself.
TEST_F(Access, ASignalWaitsUntilTheSaveIsSaid) {
  Command command = saveonce();
  command.env = plainenv(faults({"FAULT_FAIL=fsync@/:1:5"}));  // the folder's flush: a note
  int in[2], out[2];
  ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(out, O_CLOEXEC | O_NONBLOCK), 0);
  fcntl(out[1], F_SETPIPE_SZ, 4096);
  const std::string block(4096, 'x');
  size_t filled = 0;
  for (ssize_t n; (n = write(out[1], block.data(), block.size())) > 0;) filled += size_t(n);
  fcntl(out[1], F_SETFL, 0);  // the program's note blocks
  ASSERT_EQ(write(in[1], command.input.data(), command.input.size()), ssize_t(command.input.size()));
  close(in[1]);
  pid_t pid = startprocess(command, in[0], -1, out[1]);
  close(in[0]);
  close(out[1]);
  const double deadline = secondsnow() + 10;
  while (readfile(path(kPayfile)) != kFilehead && secondsnow() < deadline) usleep(1000);
  ASSERT_EQ(readfile(path(kPayfile)), kFilehead);
  usleep(100000);  // at its blocked write
  kill(pid, SIGTERM);
  usleep(300000);
  int status = 0;
  EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0) << "SIGTERM ended the program before the save was said";
  std::string said;
  Outcome r = waitprocess(pid, secondsnow() + 5, {{out[0], &said}});
  close(out[0]);
  EXPECT_FALSE(r.timedout);
  EXPECT_EQ(r.signal, SIGTERM);
  EXPECT_EQ(said.substr(std::min(filled, said.size())), "quenmar: cannot sync the folder of " + kPayfile + ": Input/output error\n");
  EXPECT_EQ(names(), std::vector<std::string>{kPayfile});
}

// A change of mode or owner that the file system refuses (EPERM, ENOSYS,
// ENOTSUP, as on disks without modes) leaves the new file the saver's
// alone, or, where it shows as an exact copy already, is a note; the save
// goes on. A pay file made fresh is never changed at all: no change of its
// mode is even tried.
TEST_F(Access, ARefusedModeIsANoteWhereTheFileIsNoWider) {
  NEED_EXACT_COPIES();
  struct {
    const char* what;
    std::string fault;    // FAULT_FAIL
    bool old;             // an old pay1.txt of the saver's, 0600
    bool foreign;         // an old pay1.txt of another user and group, 0640 (root only)
    bool saved;
    std::string err;
    bool called = true;   // the call is made at all
  } cases[] = {
      {"fchmod EPERM over a file as narrow", "fchmod@" + kTemporary + ":1:1", true, false, true,
       "quenmar: " + kPayfile + ": mode not kept: Operation not permitted\n"},
      {"fchmod ENOSYS over a file as narrow", "fchmod@" + kTemporary + ":1:38", true, false, true,
       "quenmar: " + kPayfile + ": mode not kept: Function not implemented\n"},
      {"fchmod ENOTSUP over a file as narrow", "fchmod@" + kTemporary + ":1:95", true, false, true,
       "quenmar: " + kPayfile + ": mode not kept: Operation not supported\n"},
      {"fchmod EPERM with no old file, on a file system that keeps modes", "fchmod@" + kTemporary + ":1:1", false, false, true, "",
       false},
      {"fchmod failing (EIO) with no old file", "fchmod@" + kTemporary + ":1:5", false, false, true, "", false},
      {"fchown of the group ENOSYS over another user's file", "fchown@" + kTemporary + ":1:38", false, true, true,
       "quenmar: " + kPayfile + ": now the saver's alone; owner, group and mode not kept: Function not implemented\n"},
      {"fchown of the owner ENOTSUP over another user's file", "fchown@" + kTemporary + ":2:95", false, true, true,
       "quenmar: " + kPayfile + ": owner not kept: Operation not supported\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    freshfolder();
    if (c.foreign && geteuid() != 0) continue;  // only root may give a file to another user
    if (c.old) oldfile(geteuid(), getegid(), 0600);
    if (c.foreign) oldfile(65534, 65534, 0640);
    Command command = saveonce();
    const std::string struck = folder + ".struck";
    std::filesystem::remove(struck);
    command.env = plainenv(faults({std::string("FAULT_FAIL=") + c.fault, "FAULT_STRUCK=" + struck}));
    Outcome r = runprocess(command);
    EXPECT_EQ(r.status, c.saved ? 0 : 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(std::filesystem::exists(struck), c.called);
    std::filesystem::remove(struck);
    EXPECT_EQ(readfile(path(kPayfile)), c.saved ? kFilehead : c.old || c.foreign ? "old" : "<missing>");
    if (c.saved && (c.old || c.foreign)) {
      EXPECT_EQ(saved().st_mode & 077 & ~(c.foreign ? 040u : 0u), 0u) << "nobody gains any access";
    }
    if (c.saved && !c.old && !c.foreign) {
      // What any program's new file gets there.
      std::filesystem::remove(path("touched"));
      std::ofstream(path("touched")).close();
      struct stat touched;
      ASSERT_EQ(stat(path("touched").c_str(), &touched), 0);
      std::filesystem::remove(path("touched"));
      EXPECT_EQ(saved().st_mode & 07777, touched.st_mode & 07777);
    }
  }
}

// What a save could not keep, each case in its own words on standard error,
// and the rest kept. The new file is an exact copy of the old one's access
// or the saver's alone: an old file whose group is already the saver's (only
// the owner to hand over), with and without the right to change owners
// (then the saver, now the owner, reads and writes it and the rest is
// copied); a group, a mode or an ACL refused as a file system without them
// refuses it (EPERM, EINVAL, ENOTSUP: the saver's alone), or failing for any
// other reason, a full disk and a quota among them (the save fails); an old
// ACL that cannot be read (none possible there, or refused: the saver's
// alone; an error: the save fails; no /proc: read through the name); a folder's default ACL on the new file that cannot be removed (the
// save fails, unless it is gone already). Run as root (the old files belong
// to other users).
TEST_F(Access, WhatCannotBeKeptIsToldAndTheRestIsKept) {
  NEED_EXACT_COPIES();
  NEED_ROOT();
  const std::string alone = "now the saver's alone; ";
  struct {
    const char* what;
    uid_t uid;
    gid_t gid;
    mode_t mode;
    const char* acl;            // setfacl -m of the old file, or ""
    const char* folderdefault;  // setfacl -d -m of the folder, or ""
    std::vector<std::string> settings;  // FAULT_... settings, if any
    std::vector<std::string> prefix;
    bool saved;
    std::string err;
    mode_t newmode;  // the new file's, when saved
    uid_t newuid;
  } cases[] = {
      {"only the owner to hand over", 65534, 0, 0640, "", "", {}, {}, true, "", 0640, 65534},
      {"only the owner, without the right to change owners", 65534, 0, 0640, "", "", {},
       {"/usr/bin/setpriv", "--bounding-set=-chown"}, true,
       "quenmar: " + kPayfile + ": owner not kept: Operation not permitted\n", 0640, 0},
      {"only the owner, without the right to change owners, who may only read", 65534, 0, 0440, "", "", {},
       {"/usr/bin/setpriv", "--bounding-set=-chown"}, true,
       "quenmar: " + kPayfile + ": owner and mode not kept: Operation not permitted\n", 0640, 0},
      {"the group refused with EINVAL", 65534, 65534, 0640, "", "", {"FAULT_FAIL=fchown@" + kTemporary + ":1:22"}, {}, true,
       "quenmar: " + kPayfile + ": " + alone + "owner, group and mode not kept: Invalid argument\n", 0600, 0},
      {"the group failing", 65534, 65534, 0640, "", "", {"FAULT_FAIL=fchown@" + kTemporary + ":1:5"}, {}, false,
       "quenmar: cannot save " + kPayfile + ": Input/output error\n", 0, 0},
      {"the owner failing", 65534, 0, 0640, "", "", {"FAULT_FAIL=fchown@" + kTemporary + ":1:5"}, {}, false,
       "quenmar: cannot save " + kPayfile + ": Input/output error\n", 0, 0},
      // The owner may only read what the group may write: copied as it is.
      {"the owner may only read what the group may write", 65534, 0, 0460, "", "", {}, {}, true, "", 0460, 65534},
      {"the old mode failing", 65534, 0, 0460, "", "", {"FAULT_FAIL=fchmod@" + kTemporary + ":1:5"}, {}, false,
       "quenmar: cannot save " + kPayfile + ": Input/output error\n", 0, 0},
      {"the old mode refused", 65534, 0, 0460, "", "", {"FAULT_FAIL=fchmod@" + kTemporary + ":1:1"}, {}, true,
       "quenmar: " + kPayfile + ": " + alone + "owner and mode not kept: Operation not permitted\n", 0600, 0},
      // Without the right to change any file's mode, the owner handed over
      // last still leaves an exact copy.
      {"root without the right to change any file's mode", 65534, 0, 0440, "", "", {},
       {"/usr/bin/setpriv", "--bounding-set=-fowner"}, true, "", 0440, 65534},
      {"root without the right to change any file's mode, the mode refused", 65534, 0, 0640, "", "",
       {"FAULT_FAIL=fchmod@" + kTemporary + ":1:1"}, {"/usr/bin/setpriv", "--bounding-set=-fowner"}, true,
       "quenmar: " + kPayfile + ": " + alone + "owner and mode not kept: Operation not permitted\n", 0600, 0},
      // A file system that refuses modes and owners: the new file stays the
      // saver's, as narrow as it was made.
      {"modes and owners refused", 65534, 65534, 0440, "", "", {"FAULT_NOMODES=1"}, {}, true,
       "quenmar: " + kPayfile + ": " + alone + "owner, group and mode not kept: Operation not permitted\n", 0600, 0},
      {"the old ACL unreadable: none possible (ENOTSUP)", 0, 0, 0640, "", "", {"FAULT_FAIL=getxattr@" + kPayfile + ":1:95"}, {}, true,
       "", 0640, 0},
      {"the old ACL unreadable: refused", 0, 0, 0640, "u:65534:r", "", {"FAULT_FAIL=getxattr@" + kPayfile + ":1:1"}, {}, true,
       "quenmar: " + kPayfile + ": " + alone + "ACL and mode not kept: Operation not permitted\n", 0600, 0},
      {"the old ACL unreadable: an error", 0, 0, 0640, "u:65534:r", "", {"FAULT_FAIL=getxattr@" + kPayfile + ":1:5"}, {}, false,
       "quenmar: cannot save " + kPayfile + ": Input/output error\n", 0, 0},
      // Without /proc, the old ACL is read through the file's name.
      {"the old ACL read where /proc is missing", 0, 0, 0640, "u:65534:r", "", {"FAULT_FAIL=getxattr@" + kPayfile + ":1:2"}, {}, true,
       "", 0640, 0},
      {"the old ACL unreadable where /proc is missing", 0, 0, 0640, "u:65534:r", "",
       {"FAULT_FAIL=getxattr@" + kPayfile + ":1:2,lgetxattr@" + kPayfile + ":1:5"}, {}, false, "quenmar: cannot save " + kPayfile + ": Input/output error\n",
       0, 0},
      {"the ACL refused (ENOTSUP)", 0, 0, 0640, "u:65534:r,g::r,m::r", "", {"FAULT_FAIL=fsetxattr@" + kTemporary + ":1:95"}, {}, true,
       "quenmar: " + kPayfile + ": " + alone + "ACL and mode not kept: Operation not supported\n", 0600, 0},
      {"the ACL refused (ENOTSUP), the owner another user", 65534, 0, 0640, "u:60003:r,g::r,m::r", "",
       {"FAULT_FAIL=fsetxattr@" + kTemporary + ":1:95"}, {}, true,
       "quenmar: " + kPayfile + ": " + alone + "owner, ACL and mode not kept: Operation not supported\n", 0600, 0},
      // A full disk or a quota is no refusal: the save fails, the ACL kept.
      {"the ACL failing (no space)", 0, 0, 0640, "u:65534:r,g::r,m::r", "", {"FAULT_FAIL=fsetxattr@" + kTemporary + ":1:28"}, {}, false,
       "quenmar: cannot save " + kPayfile + ": No space left on device\n", 0, 0},
      {"the ACL failing (over quota)", 0, 0, 0640, "u:65534:r,g::r,m::r", "", {"FAULT_FAIL=fsetxattr@" + kTemporary + ":1:122"}, {},
       false, "quenmar: cannot save " + kPayfile + ": Disk quota exceeded\n", 0, 0},
      {"a named user may write what the owner may only read", 65534, 0, 0440, "u:60003:rw", "", {}, {}, true, "",
       0460, 65534},
      // Each other step failing for want of space or quota fails the save too.
      {"the group failing (no space)", 65534, 65534, 0640, "", "", {"FAULT_FAIL=fchown@" + kTemporary + ":1:28"}, {}, false,
       "quenmar: cannot save " + kPayfile + ": No space left on device\n", 0, 0},
      {"the mode failing (no space)", 65534, 0, 0640, "", "", {"FAULT_FAIL=fchmod@" + kTemporary + ":1:28"}, {}, false,
       "quenmar: cannot save " + kPayfile + ": No space left on device\n", 0, 0},
      {"the owner failing (over quota)", 65534, 0, 0640, "", "", {"FAULT_FAIL=fchown@" + kTemporary + ":1:122"}, {}, false,
       "quenmar: cannot save " + kPayfile + ": Disk quota exceeded\n", 0, 0},
      {"the saver's read and write failing (no space), the owner not kept", 65534, 0, 0440, "", "",
       {"FAULT_FAIL=fchmod@" + kTemporary + ":2:28"}, {"/usr/bin/setpriv", "--bounding-set=-chown"}, false,
       "quenmar: cannot save " + kPayfile + ": No space left on device\n", 0, 0},
      {"the folder's default ACL not removed (no space)", 0, 0, 0600, "", "u:65534:rw",
       {"FAULT_FAIL=fremovexattr@" + kTemporary + ":1:28"}, {}, false, "quenmar: cannot save " + kPayfile + ": No space left on device\n", 0,
       0},
      {"the ACL failing", 0, 0, 0640, "u:65534:r,g::r,m::r", "", {"FAULT_FAIL=fsetxattr@" + kTemporary + ":1:5"}, {}, false,
       "quenmar: cannot save " + kPayfile + ": Input/output error\n", 0, 0},
      {"the folder's default ACL not removed", 0, 0, 0600, "", "u:65534:rw", {"FAULT_FAIL=fremovexattr@" + kTemporary + ":1:5"}, {},
       false, "quenmar: cannot save " + kPayfile + ": Input/output error\n", 0, 0},
      // The mode refused, and the new file not shown private then (its
      // status unread at that look): it is made the saver's alone, looked
      // at again, and so saved.
      {"the old mode refused, the new file shown neither copied nor private", 65534, 0, 0460, "", "",
       {"FAULT_FAIL=fchmod@" + kTemporary + ":1:1,fstat@" + kTemporary + ":2:5"}, {}, true,
       "quenmar: " + kPayfile + ": " + alone + "owner and mode not kept: Operation not permitted\n", 0600, 0},
      {"the folder's default ACL not removed, ACLs said to be unsupported", 0, 0, 0640, "", "u:65534:rw",
       {"FAULT_FAIL=fremovexattr@" + kTemporary + ":1:95"}, {}, false, "quenmar: cannot save " + kPayfile + ": Operation not supported\n", 0, 0},
      // Where the file system cannot tell whether the new file has one and
      // its removal says ACLs are unsupported, there is none to remove.
      {"whether the folder gave an ACL untold, its removal unsupported", 0, 0, 0640, "", "",
       {"FAULT_FAIL=fgetxattr@" + kTemporary + ":1:5,fremovexattr@" + kTemporary + ":1:95"}, {}, true, "", 0640, 0},
      // Its removal saying there is none goes on; with modes refused, an ACL
      // still on the new file means it is not taken for the saver's alone.
      {"the folder's default ACL said to be gone, modes refused", 0, 0, 0600, "", "u:65534:rw",
       {"FAULT_NOMODES=1", "FAULT_FAIL=fremovexattr@" + kTemporary + ":1:61"}, {}, false,
       "quenmar: cannot save " + kPayfile + ": Operation not permitted\n", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    freshfolder();
    ASSERT_EQ(removexattr(folder.c_str(), "system.posix_acl_default") == 0 || errno == ENODATA, true);
    oldfile(c.uid, c.gid, c.mode);
    if (*c.acl != '\0' && !setfacl({"-m", c.acl, kPayfile})) GTEST_SKIP() << "no ACLs here (setfacl refused)";
    if (*c.folderdefault != '\0' && !setfacl({"-d", "-m", c.folderdefault, "."}))
      GTEST_SKIP() << "no ACLs here (setfacl refused)";
    const std::string oldacl = acl(kPayfile);
    Command command = saveonce(c.prefix);
    if (!c.settings.empty()) command.env = plainenv(faults(c.settings));
    Outcome r = runprocess(command);
    EXPECT_EQ(r.status, c.saved ? 0 : 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(names(), std::vector<std::string>{kPayfile});
    struct stat st = saved();
    if (!c.saved) {
      EXPECT_EQ(readfile(path(kPayfile)), "old");
      EXPECT_EQ(acl(kPayfile), oldacl);
      continue;
    }
    EXPECT_EQ(readfile(path(kPayfile)), kFilehead);
    EXPECT_EQ(st.st_mode & 07777, c.newmode);
    EXPECT_EQ(st.st_uid, c.newuid);
    EXPECT_EQ(acl(kPayfile), c.err.find(alone) != std::string::npos ? "" : oldacl);
  }
}

// Every look at the old file and the new one may fail: the save then fails
// with that reason and the old file stays, except for an interruption,
// which is retried. On a file system that refuses modes, a new file whose
// access cannot be told is not taken for one as narrow as the old.
TEST_F(Access, EachLookAtTheOldAndTheNewFileMayFail) {
  NEED_EXACT_COPIES();
  struct {
    const char* what;
    std::vector<std::string> settings;
    bool saved;
    std::string err;
  } cases[] = {
      {"the old file's look refused", {"FAULT_FAIL=lstat@" + kPayfile + ":1:13"}, false,
       "quenmar: cannot save " + kPayfile + ": Permission denied\n"},
      {"the old file's open interrupted", {"FAULT_FAIL=open@" + kPayfile + ":1:4"}, true, ""},
      {"the old file's open refused", {"FAULT_FAIL=open@" + kPayfile + ":1:13"}, false,
       "quenmar: cannot save " + kPayfile + ": Permission denied\n"},
      {"the old file's status unread", {"FAULT_FAIL=fstat@" + kPayfile + ":1:5"}, false,
       "quenmar: cannot save " + kPayfile + ": Input/output error\n"},
      // Whether the saver may write it, asked of the kernel without opening
      // it for writing, and the look at its folder (for the sticky rule).
      {"whether the old file may be written, refused", {"FAULT_FAIL=faccessat@" + kPayfile + ":1:13"}, false,
       "quenmar: cannot save " + kPayfile + ": Permission denied\n"},
      {"the old file on a read-only file system", {"FAULT_FAIL=faccessat@" + kPayfile + ":1:30"}, false,
       "quenmar: cannot save " + kPayfile + ": Read-only file system\n"},
      {"the folder's look failing", {"FAULT_FAIL=stat@/:1:5"}, false,
       "quenmar: cannot save " + kPayfile + ": Input/output error\n"},
      {"the new file's status unread", {"FAULT_FAIL=fstat@" + kTemporary + ":1:5"}, false,
       "quenmar: cannot save " + kPayfile + ": Input/output error\n"},
      {"whether the new file has an ACL untold: it is removed all the same", {"FAULT_FAIL=fgetxattr@" + kTemporary + ":1:5"}, true,
       ""},
      {"whether the new file has an ACL untold, and its removal failing", {"FAULT_FAIL=fgetxattr@" + kTemporary + ":1:5,fremovexattr@" + kTemporary + ":1:5"},
       false, "quenmar: cannot save " + kPayfile + ": Input/output error\n"},
      {"modes refused, the new file's status unread", {"FAULT_NOMODES=1", "FAULT_FAIL=fstat@" + kTemporary + ":2:5"}, false,
       "quenmar: cannot save " + kPayfile + ": Operation not permitted\n"},
      {"modes refused, whether the new file has an ACL untold", {"FAULT_NOMODES=1", "FAULT_FAIL=fgetxattr@" + kTemporary + ":2:5"},
       false, "quenmar: cannot save " + kPayfile + ": Operation not permitted\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    freshfolder();
    oldfile(geteuid(), getegid(), 0600);
    Command command = saveonce();
    command.env = plainenv(faults(c.settings));
    Outcome r = runprocess(command);
    EXPECT_EQ(r.status, c.saved ? 0 : 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(readfile(path(kPayfile)), c.saved ? kFilehead : "old");
    EXPECT_EQ(names().size(), 1u);
  }
}

// A standard descriptor closed at start is taken before anything else, so
// that no file of the program gets its number: a note for a closed standard
// error never lands in the old pay file, whose other name (a hard link)
// keeps its content, nor in the new one. What the program says of a closed
// input or output stays as it was.
TEST_F(Access, AClosedStandardDescriptorTakesNoFile) {
  // The stand-in's open refused: the root folder's, or /dev/null's on POSIX calls alone.
  const std::string standin = std::string("open@") + (kPosixonly ? "null" : "/") + ":1:23";
  struct {
    int closed;
    int status;
    std::string err;
    std::string pay;
    std::string fault;  // the fault set, besides the refused mode
  } cases[] = {
      {0, 1, "quenmar: cannot read standard input: Bad file descriptor\n", "old", ""},
      {1, 1, "quenmar: cannot write standard output: Bad file descriptor\n", "old", ""},
      {2, 0, "", kFilehead, ""},
      // The stand-in cannot be opened: the run ends before it opens a file.
      {0, 1, "quenmar: cannot stand in for closed standard input: Too many open files in system\n", "old",
       standin},
      {1, 1, "quenmar: cannot stand in for closed standard output: Too many open files in system\n", "old",
       standin},
      {2, 1, "", "old", standin},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("descriptor " + std::to_string(c.closed) + " closed " + c.fault);
    freshfolder();
    oldfile(geteuid(), getegid(), 0600);
    ASSERT_EQ(link(path(kPayfile).c_str(), path("other name").c_str()), 0);
    Command command = saveonce();
    // The mode is refused: a note on standard error, which is closed. (With
    // no input or no output, the run ends before it saves.)
    if (!c.fault.empty()) command.env = plainenv(faults({"FAULT_FAIL=" + c.fault}));
    // (Where no exact copy can be made, the note comes by itself.)
    else if (c.closed == 2 && kExactcopies)
      command.env = plainenv(faults({"FAULT_FAIL=fchmod@" + kTemporary + ":1:1"}));
    else
      command.env = plainenv(faults({}));
    const std::string fdlog = folder + ".fds";
    command.env.push_back("FAULT_FDLOG=" + fdlog);
    command.closed = {c.closed};
    Outcome r = runprocess(command);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(readfile(path(kPayfile)), c.pay);
    EXPECT_EQ(readfile(path("other name")), "old");
    EXPECT_EQ(names().size(), 2u);
    // Only the stand-ins take the standard numbers; no file of the save does.
    std::ifstream fds(fdlog);
    int opened = 0;
    for (std::string call, file; fds >> call;) {
      int fd = -1;
      fds >> fd >> file;
      ++opened;
      if (opened <= (c.fault.empty() ? 1 : 0)) {
        EXPECT_EQ(fd, c.closed) << "the stand-in for descriptor " << c.closed << ": " << call << " " << file;
        continue;
      }
      EXPECT_GT(fd, 2) << call << " gave " << file << " a standard descriptor, " << fd;
    }
    if (c.status == 0) {
      EXPECT_GT(opened, 1) << "the save opened no file";
    }
    std::filesystem::remove(fdlog);
  }
}

// The passcode setting is read once; then /proc/PID/environ no longer
// shows it, nor a second entry by the same name, and the rate change still
// knows the first (the one the C library's getenv finds).
TEST_F(Access, ThePasscodeLeavesTheEnvironment) {
  const std::vector<std::string> entries[] = {{"QUENMAR_PASSCODE=4711"},
                                              {"QUENMAR_PASSCODE=4711", "QUENMAR_PASSCODE=2222"}};
  bool unread = false;
  for (const auto& settings : entries) {
    Command c = saveonce();
    c.env = plainenv(settings);
    int in[2], out[2];
    ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    pid_t pid = startprocess(c, in[0], out[1], -1);
    close(in[0]);
    close(out[1]);
    std::string shown;
    char buffer[4096];
    while (shown.find("exit: ") == std::string::npos) {
      ssize_t n = read(out[0], buffer, sizeof buffer);
      ASSERT_GT(n, 0);
      shown.append(buffer, size_t(n));
    }
    // (Only one who may trace the program, which may not dump, reads it.)
    std::string environ = readfile("/proc/" + std::to_string(pid) + "/environ");
    unread = unread || environ == "<missing>" || environ.empty();
    EXPECT_EQ(environ.find("QUENMAR_PASSCODE"), std::string::npos) << settings.size();
    EXPECT_EQ(environ.find("4711"), std::string::npos) << settings.size();
    EXPECT_EQ(environ.find("2222"), std::string::npos) << settings.size();
    const std::string answers = "1 0 6 4711 0.07 0.05 0.03 0.02 10 5\n";
    ASSERT_EQ(write(in[1], answers.data(), answers.size()), ssize_t(answers.size()));
    close(in[1]);
    Outcome r = waitprocess(pid, secondsnow() + 10, {{out[0], &shown}});
    close(out[0]);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(shown.find("New FICA rate: 0.07"), std::string::npos) << settings.size();
  }
  if (unread) GTEST_SKIP() << "the rate change was checked, but not the environment: /proc/PID/environ of a "
                              "program that may not dump needs CAP_SYS_PTRACE";
}

// Ctrl-\ with a core limit set writes no core file, which would hold the
// passcode setting in clear. Checked where core files go to a plain file
// name, and where a program that does not refuse them leaves one.
// The two guards against a core file, each where it shows, since each
// covers a set-up that the other misses: the core-file limit, which a
// core_pattern that pipes to a program ignores, in /proc/PID/limits; and the
// dumpable flag, which a system setting can override, in the owner of
// /proc/PID/status (root's, not the user's, when the process may not dump).
// Started with core files unlimited, as a user other than root (the owner
// of root's own processes is root either way); sleep shows what both look
// like for a program that keeps neither guard.
TEST_F(Access, EachGuardAgainstACoreFileShowsInProc) {
  std::filesystem::copy_file(QUENMAR_BINARY, path("quenmar"));
  std::vector<std::string> asuser;
  uid_t user = geteuid();
  if (user == 0) {
    asuser = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    user = 65534;
  }
  auto start = [&](std::vector<std::string> argv, int& feed, int& shown) {
    Command c;
    c.argv = asuser;
    c.argv.insert(c.argv.end(), argv.begin(), argv.end());
    c.env = plainenv({"QUENMAR_PASSCODE=4711"});
    c.folder = folder;
    c.corefiles = true;
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) std::abort();
    pid_t pid = startprocess(c, in[0], out[1], -1);
    close(in[0]);
    close(out[1]);
    feed = in[1];
    shown = out[0];
    return pid;
  };
  auto corelimit = [](pid_t pid) {
    std::string limits = readfile("/proc/" + std::to_string(pid) + "/limits");
    size_t at = limits.find("Max core file size");
    if (at == std::string::npos) return std::string("<none>");
    std::istringstream fields(limits.substr(at + 18, limits.find('\n', at) - at - 18));
    std::string soft, hard;
    fields >> soft >> hard;
    return soft + " " + hard;
  };
  auto owner = [](pid_t pid) {
    struct stat st {};
    if (stat(("/proc/" + std::to_string(pid) + "/status").c_str(), &st) != 0) return uid_t(-1);
    return st.st_uid;
  };
  const double deadline = secondsnow() + 10;

  int feed, shown;
  pid_t control = start({"/usr/bin/sleep", "30"}, feed, shown);
  // Running sleep itself, as the user, with the limit the launcher gave:
  // its name in /proc/PID/stat, which anyone may read (the link to the
  // program, /proc/PID/exe, only one who may trace it).
  auto runs = [&](pid_t pid, const std::string& program) {
    std::string stat = readfile("/proc/" + std::to_string(pid) + "/stat");
    return stat.find(" (" + program + ") ") != std::string::npos;
  };
  while (!runs(control, "sleep") && secondsnow() < deadline) usleep(1000);
  ASSERT_TRUE(runs(control, "sleep"));
  EXPECT_EQ(corelimit(control), "unlimited unlimited");
  EXPECT_EQ(owner(control), user);
  kill(control, SIGKILL);
  waitprocess(control, deadline);
  close(feed);
  close(shown);

  pid_t pid = start({"./quenmar"}, feed, shown);
  // At its first question, long after both guards were set.
  std::string screen;
  char buffer[4096];
  for (ssize_t n; screen.find("Enter 1 to run program or 5 to exit: ") == std::string::npos &&
                  (n = read(shown, buffer, sizeof buffer)) > 0;)
    screen.append(buffer, size_t(n));
  EXPECT_EQ(corelimit(pid), "0 0");
  if (!kPosixonly) {
    EXPECT_EQ(owner(pid), 0u) << "a process that may dump is its user's";
  }
  close(feed);
  Outcome r = waitprocess(pid, deadline, {{shown, &screen}});
  close(shown);
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(r.timedout);
  if (kPosixonly) GTEST_SKIP() << "the build on POSIX calls alone cannot refuse a dump: the core-file limit alone guards";
}

TEST_F(Access, NoCoreFileHoldsThePasscode) {
  std::string pattern = readfile("/proc/sys/kernel/core_pattern");
  if (pattern.empty() || pattern[0] == '|' || pattern[0] == '/')
    GTEST_SKIP() << "core files do not go to a plain file name here: " << pattern;
  auto quit = [&](const std::vector<std::string>& argv) {
    Command c;
    c.argv = argv;
    c.env = plainenv({"QUENMAR_PASSCODE=4711"});
    c.folder = folder;
    c.corefiles = true;
    int in[2];
    if (pipe2(in, O_CLOEXEC) != 0) std::abort();
    pid_t pid = startprocess(c, in[0], -1, -1);
    close(in[0]);
    usleep(200000);  // waiting for its first answer
    kill(pid, SIGQUIT);
    Outcome r = waitprocess(pid, secondsnow() + 10);
    close(in[1]);
    return r;
  };
  Outcome control = quit({"/usr/bin/sleep", "5"});
  bool dumps = false;
  for (const std::string& name : names()) dumps = dumps || name.starts_with("core");
  if (!dumps) GTEST_SKIP() << "no core file here even from a program that allows one";
  for (const std::string& name : names()) std::filesystem::remove(path(name));
  Outcome r = quit({QUENMAR_BINARY});
  EXPECT_EQ(r.signal, SIGQUIT);
  EXPECT_TRUE(names().empty()) << names()[0];
}

}  // namespace
