// Who may read and write the pay file, measured: for each row of old files
// (owner, group, mode, ACL entries that name users and groups, grant or
// deny, masks; an ACL that cannot be copied), folders (a default ACL, a
// setgid group, a world-writable sticky folder of another user with a
// planted pay1.txt), what else stands around the old file (a read lease,
// a watcher of writes, a limit of 4 open files), no old file at all, and
// savers (root, root without the right to change owners or any file's
// mode, the owner, a member of the group, a user who may write only
// through the others' bits or a named entry), every test user's read and
// write access to the old file and to the new one is tried as that user,
// users in a named group and in the new file's group among them. Nobody
// but the saver and the old owner may gain any access (the old owner could
// give themselves any access to the old file); a fresh file gives everyone
// what touch gives them there; whoever loses some is told on standard
// error; the saver can save again. The fault library records the new
// file's access after every call that makes it or changes it, and no step
// of it gives any test user more than the file's final access does. A full
// ext4 disk on a loop device fails the save at the ACL's copy.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/permissions.h"
#include "tests/session.h"
#include "tests/spawn.h"
#include "tests/texts.h"

namespace {

// The groups and users of the table; none needs to exist by name.
constexpr gid_t G1 = 60100;  // the old file's group
constexpr gid_t G2 = 60200;  // a setgid folder's group, and P's
constexpr gid_t G3 = 60300;
constexpr gid_t G4 = 60400;

struct User {
  const char* name;
  uid_t uid;
  std::vector<gid_t> groups;  // the first is the primary one
};
const User O{"O", 60001, {G1}};  // owns the old file, a member of its group
const User M{"M", 60002, {G1}};  // another member of the old file's group
const User N{"N", 60003, {G3}};  // named in ACL entries
const User X{"X", 60004, {G4}};  // one of the others
const User P{"P", 60005, {G2}};  // a member of the setgid folder's group
// In two groups: a named one and the new file's (the setgid folder's, or
// root's, the saver's own).
const User Y{"Y", 60006, {G4, G2}};
const User Z{"Z", 60007, {G4, 0}};
const User* const kUsers[] = {&O, &M, &N, &X, &P, &Y, &Z};

enum Saver { root, rootnochown, rootnofowner, byO, byM, byN, byX };
const char* const kSavernames[] = {"root", "root without CAP_CHOWN", "root without CAP_FOWNER", "O", "M", "N", "X"};
const User* saveruser(Saver saver) {
  const User* users[] = {nullptr, nullptr, nullptr, &O, &M, &N, &X};
  return users[saver];
}

// The command prefix that runs as the user.
std::vector<std::string> asuser(const User& user) { return ::asuser(user.uid, user.groups); }

struct Access {
  bool read = false, write = false;
};

// Whether the user may read and write the file, as the kernel decides.
Access measure(const User& user, const std::string& path) {
  Access access;
  for (const char* test : {"-r", "-w"}) {
    Command c;
    c.argv = asuser(user);
    c.argv.insert(c.argv.end(), {"/usr/bin/test", test, path});
    c.env = plainenv();
    Outcome o = runprocess(c);
    EXPECT_FALSE(o.timedout);
    (test[1] == 'r' ? access.read : access.write) = o.status == 0;
  }
  return access;
}

// A recorded state of the new file.
struct Filestate {
  std::string call;
  Fileaccess file;
};

unsigned permitted(const Filestate& state, const User& user) {
  return permitted(state.file, user.uid, user.groups);
}

std::vector<Filestate> readlog(const std::string& path) {
  std::vector<Filestate> states;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    Filestate s;
    std::string hex, bytes;
    fields >> s.call >> s.file.uid >> s.file.gid >> std::oct >> s.file.mode >> hex;
    for (size_t at = 0; hex != "-" && at + 2 <= hex.size(); at += 2) bytes += char(std::stoul(hex.substr(at, 2), nullptr, 16));
    s.file.acl = aclentries(bytes);
    s.file.mode &= 0777;
    states.push_back(s);
  }
  return states;
}

// What else stands around the old file, or instead of it.
enum Around {
  nothing,
  leaseheld,  // another process holds a read lease on it, as file servers take
  watched,    // another process watches it for writes (inotify)
  fewfiles,   // the saver may have 4 files open at most
  planted,    // it was planted in a world-writable sticky folder of another user (P): not replaced
  fresh,      // there is none: the new file is compared with what touch makes there, as the saver
};

struct Row {
  const char* what;
  unsigned mode;            // of the old pay1.txt, owned by O in group G1
  std::string acl;          // setfacl -m entries for it, or none
  std::string folderacl;    // setfacl -d -m entries for the folder, or none
  bool setgid = false;      // the folder is setgid, of group G2
  Saver saver = root;
  std::string fault = {};   // FAULT_FAIL for the saves, or none
  Around around = nothing;
};

class AccessTable : public testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to make files of other users and to run as them";
    if (!std::filesystem::exists("/usr/bin/setpriv")) GTEST_SKIP() << "needs setpriv (util-linux)";
  }
};

TEST_F(AccessTable, NobodyButTheSaverGainsAnyAccessAtAnyStep) {
  NEED_EXACT_COPIES();
  const Row rows[] = {
      {"root saves", 0640, "", ""},
      {"root without CAP_CHOWN saves", 0640, "", "", false, rootnochown},
      {"root without CAP_FOWNER saves", 0640, "", "", false, rootnofowner},
      {"the owner saves", 0640, "", "", false, byO},
      {"a member of the group saves a group-writable file", 0660, "", "", false, byM},
      {"the owner may only read and the group write (0460)", 0460, "", "", false, byM},
      {"the owner may only read and the group write (0460), root saves", 0460, "", "", false, root},
      {"the others may write what the owner and the group may only read (0446), root saves", 0446, "", "", false,
       root},
      {"the group is shut out (0606), one of the others saves", 0606, "", "", false, byX},
      {"the others may write (0646), one of them saves", 0646, "", "", false, byX},
      {"an ACL denies a named user", 0644, "u:60003:---", "", false, rootnochown},
      {"an ACL denies a named user, one of the others saves", 0666, "u:60003:---", "", false, byX},
      {"an ACL denies a named group", 0644, "g:60200:---", "", false, rootnochown},
      {"a named user may write, and saves", 0640, "u:60003:rw", "", false, byN},
      {"a named group may read", 0640, "g:60200:r", "", false, root},
      {"the mask narrows a named user", 0640, "u:60003:rw,m::r", "", false, rootnochown},
      {"the ACL names the owner's own group's member", 0640, "u:60002:r", "", false, byO},
      {"a named user may write what the owner may only read", 0440, "u:60003:rw", "", false, root},
      // The owner, handed over last, is in the group's class until then,
      // where a named group of theirs may give more than they had.
      {"a named group of the owner's may write what the owner may only read", 0440, "g:60100:rw", "", false,
       root},
      // An ACL that cannot be copied (ENOTSUP): the saver's alone.
      {"the mask narrows the group, and the ACL cannot be copied", 0660, "g::rw,m::r", "", false, root,
       "fsetxattr@" + kTemporary + ":1:95"},
      {"an ACL denies a named user, and cannot be copied", 0644, "u:60003:---", "", false, root,
       "fsetxattr@" + kTemporary + ":1:95"},
      {"the owner has every bit, and an ACL names a user", 0740, "u:60003:r", "", false, root},
      {"a folder default ACL names a user", 0600, "", "u:60003:rw", false, root},
      {"a folder default ACL, a member of the group saves", 0660, "", "u:60003:rw,g:60200:rw", false, byM},
      {"a setgid folder of another group, the owner saves", 0640, "", "", true, byO},
      {"a setgid folder, one of the others saves", 0646, "", "", true, byX},
      {"a setgid folder, root without CAP_CHOWN saves", 0664, "", "", true, rootnochown},
      // A user in a named group shut out and in the group the new file is
      // made with: nothing of the old group's or the others' bits reaches
      // them through the new group.
      {"a named group is shut out, one of the others saves in a setgid folder", 0646, "g:60400:---", "", true, byN},
      {"a named group may read, the others write, one of the others saves in a setgid folder", 0646,
       "g:60400:r", "", true, byN},
      {"a named group is shut out, root without CAP_CHOWN saves", 0644, "g:60400:---", "", false, rootnochown},
      // The old file is judged without being opened: a read lease another
      // process holds stays unbroken, a watcher sees no write, and a saver
      // who may open only one file more than the standard three still saves.
      {"a read lease on the old file", 0644, "", "", false, root, "", leaseheld},
      {"a read lease on the old file, its owner saves", 0640, "", "", false, byO, "", leaseheld},
      {"a watcher of writes to the old file", 0644, "", "", false, root, "", watched},
      {"at most 4 open files", 0640, "", "", false, root, "", fewfiles},
      {"at most 4 open files, an ACL names a user", 0640, "u:60003:r", "", false, byO, "", fewfiles},
      // A pay1.txt planted in another user's world-writable sticky folder.
      {"planted in a sticky folder, root saves", 0666, "", "", false, root, "", planted},
      {"planted in a sticky folder, one of the others saves", 0666, "", "", false, byX, "", planted},
      // No old file: what touch makes, even where the folder's default ACL
      // is narrower than the umask.
      {"no old file", 0, "", "", false, root, "", fresh},
      {"no old file, a folder default ACL narrower than the umask", 0, "", "u::rw,g::-,o::-", false, byX, "",
       fresh},
      {"no old file, a folder default ACL names a user", 0, "", "u:60003:rw", false, byM, "", fresh},
      {"no old file in a setgid folder", 0, "", "", true, byX, "", fresh},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.what) + ", saved by " + kSavernames[row.saver]);
    std::string folder = makesharedfolder();  // the other users reach it
    ASSERT_FALSE(folder.empty()) << "no folder here that every user may reach";
    const std::string pay = folder + "/" + kPayfile;
    ASSERT_EQ(chmod(folder.c_str(), row.setgid ? 02777 : row.around == planted ? 01777 : 0777), 0);
    if (row.setgid) {
      ASSERT_EQ(chown(folder.c_str(), 0, G2), 0);
    }
    if (row.around == planted) {
      ASSERT_EQ(chown(folder.c_str(), P.uid, P.groups[0]), 0);
    }
    const std::string tried = row.around == fresh ? folder + "/touched" : pay;  // what the saver had before
    if (row.around != fresh) {
      std::ofstream(pay) << "old";
      ASSERT_EQ(chown(pay.c_str(), O.uid, G1), 0);
      ASSERT_EQ(chmod(pay.c_str(), row.mode), 0);
    }
    if (!row.acl.empty() && !setfacl(folder, {"-m", row.acl, kPayfile})) {
      removefolder(folder);
      GTEST_SKIP() << "no ACLs here (setfacl refused)";
    }
    if (!row.folderacl.empty()) {
      ASSERT_TRUE(setfacl(folder, {"-d", "-m", row.folderacl, "."}));
    }

    const User* saver = saveruser(row.saver);
    auto assaver = [&] {
      std::vector<std::string> argv;
      if (saver != nullptr) argv = asuser(*saver);
      if (row.saver == rootnochown) argv = {"/usr/bin/setpriv", "--bounding-set=-chown"};
      if (row.saver == rootnofowner) argv = {"/usr/bin/setpriv", "--bounding-set=-fowner"};
      return argv;
    };
    if (row.around == fresh) {
      Command touch;
      touch.argv = assaver();
      touch.argv.insert(touch.argv.end(), {"/usr/bin/touch", "touched"});
      touch.env = plainenv();
      touch.folder = folder;
      ASSERT_EQ(runprocess(touch).status, 0);
    }
    std::vector<Access> before;
    for (const User* user : kUsers) before.push_back(measure(*user, tried));
    int leased = -1, watcher = -1;
    if (row.around == leaseheld) {
      signal(SIGIO, SIG_IGN);  // a broken lease is told by SIGIO
      leased = open(pay.c_str(), O_RDONLY | O_CLOEXEC);
      ASSERT_GE(leased, 0) << strerror(errno);
      // Leases may be turned off (fs.leases-enable) or refused by the file
      // system: the kernel's answer skips the row, saying so.
      if (fcntl(leased, F_SETLEASE, F_RDLCK) != 0) {
        std::printf("skipped: %s: the kernel gives no read lease here: %s\n", row.what, strerror(errno));
        close(leased);
        removefolder(folder);
        continue;
      }
    }
    if (row.around == watched) {
      watcher = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
      ASSERT_GE(inotify_add_watch(watcher, pay.c_str(), IN_OPEN | IN_MODIFY | IN_CLOSE_WRITE), 0);
    }

    auto save = [&](const std::string& log) {
      Command c;
      c.argv = assaver();
      if (row.around == fewfiles) c.argv.insert(c.argv.end(), {"/usr/bin/prlimit", "--nofile=4", "--"});
      c.argv.push_back(sharedcopies() + "/quenmar");
      c.env = plainenv(sharedfaults({"FAULT_ACCESSLOG=" + log}));
      if (!row.fault.empty()) c.env.push_back("FAULT_FAIL=" + row.fault);
      c.folder = folder;
      c.input = "1 0 7 10 5\n";
      return runprocess(c);
    };
    const std::string log = folder + "/access.log";
    Outcome r = save(log);
    if (leased >= 0) {
      EXPECT_EQ(fcntl(leased, F_GETLEASE), F_RDLCK) << "the read lease is unbroken";
      close(leased);
    }
    if (watcher >= 0) {
      alignas(inotify_event) char events[4096];
      ssize_t n = read(watcher, events, sizeof events);
      std::string seen;
      // (The watch ends when the replaced file goes: IN_IGNORED.)
      for (ssize_t at = 0; at < n; at += ssize_t(sizeof(inotify_event) + reinterpret_cast<inotify_event*>(events + at)->len))
        if (uint32_t mask = reinterpret_cast<inotify_event*>(events + at)->mask & (IN_OPEN | IN_MODIFY | IN_CLOSE_WRITE))
          seen += " " + std::to_string(mask);
      EXPECT_EQ(seen, "") << "the old file was opened or written";
      close(watcher);
    }
    if (row.around == planted) {
      // Not replaced: the save fails as the kernel's rule for such folders
      // refuses to open such a file, and the old file is as it was.
      EXPECT_EQ(r.status, 1) << r.err;
      EXPECT_NE(r.out.find(kNotsaved + "Operation not permitted\n"), std::string::npos) << r.err;
      EXPECT_EQ(readfile(pay), "old");
      removefolder(folder);
      continue;
    }
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(kSaved), std::string::npos) << r.err;

    // Measured: nobody but the saver and the old owner gains (the old
    // owner could give themselves any access to the old file); a loss is
    // told. A fresh file gives everyone exactly what touch gave them.
    bool lost = false;
    for (size_t n = 0; n < std::size(kUsers); ++n) {
      const User& user = *kUsers[n];
      if (&user == saver) continue;
      Access after = measure(user, pay);
      if (row.around == fresh) {
        EXPECT_EQ(after.read, before[n].read) << user.name << " reads the new file unlike one touch makes";
        EXPECT_EQ(after.write, before[n].write) << user.name << " writes the new file unlike one touch makes";
      }
      if (&user != &O) {
        EXPECT_FALSE(after.read && !before[n].read) << user.name << " may read the new file, not the old";
        EXPECT_FALSE(after.write && !before[n].write) << user.name << " may write the new file, not the old";
      }
      lost = lost || (before[n].read && !after.read) || (before[n].write && !after.write);
    }
    if (lost) {
      EXPECT_NE(r.err.find(" not kept: "), std::string::npos) << "a loss of access told: " << r.err;
    }

    // Recorded: every step gives each user no more than the last one; the
    // rules used here agree with what was measured. (With 4 files open at
    // most, the log itself cannot be opened while the new file is.)
    std::vector<Filestate> steps = readlog(log);
    if (row.around == fewfiles) steps = {{"end", fileaccess(pay)}};
    ASSERT_FALSE(steps.empty());
    const Filestate& last = steps.back();
    for (size_t n = 0; n < std::size(kUsers); ++n) {
      const User* user = kUsers[n];
      if (user == saver) continue;
      unsigned final = permitted(last, *user);
      Access now = measure(*user, pay);
      // What each may do, against the old file (or what touch makes).
      auto told = [&](const char* what, bool rules, bool kernel, bool old) {
        std::ostringstream said;
        said << user->name << (kernel ? " may " : " may not ") << what << " the new file, as the kernel decides; "
             << "the old file let them " << (old ? "" : "not ") << what << "; the new file's last recorded access ("
             << last.call << ": owner " << last.file.uid << ", group " << last.file.gid << ", mode " << std::oct
             << last.file.mode << std::dec << (last.file.acl.empty() ? "" : ", an ACL") << ") lets them "
             << (rules ? "" : "not ") << what << " by the rules";
        return said.str();
      };
      EXPECT_EQ(bool(final & 4), now.read) << told("read", final & 4, now.read, before[n].read);
      EXPECT_EQ(bool(final & 2), now.write) << told("write", final & 2, now.write, before[n].write);
      for (const Filestate& step : steps) {
        if (user == &O) continue;
        EXPECT_EQ(permitted(step, *user) & ~final, 0u)
            << user->name << " has more after " << step.call << " (mode " << std::oct << step.file.mode << ")";
      }
    }

    // The saver saves again.
    Outcome again = save(folder + "/again.log");
    EXPECT_NE(again.out.find(kSaved), std::string::npos) << "the second save: " << again.out.substr(again.out.size() > 200 ? again.out.size() - 200 : 0);
    removefolder(folder);
  }
}

// A real disk without modes or owners: an exFAT image, mounted through
// FUSE on a loop device. Every file there shows one owner and one mode, and
// a change of either is refused to anyone but that owner; the save still
// works, as root and as another user, with and without an old pay1.txt: a
// refused change over an old file, which the new one shows as an exact
// copy already, is a note; a fresh pay file is never changed. The save
// fails where a change of mode fails for another reason, and where the old
// file's ACL cannot be read, so that the group's or the others' bits every
// file there shows may give a user named in it more than they had.
class Exfat : public testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to mount a disk";
    if (!std::filesystem::exists("/dev/fuse")) GTEST_SKIP() << "no /dev/fuse here: FUSE cannot mount";
    for (const char* tool : {"/usr/sbin/mkfs.exfat", "/usr/sbin/mount.exfat-fuse", "/usr/sbin/losetup"})
      if (!std::filesystem::exists(tool)) GTEST_SKIP() << tool << " is missing (exfatprogs, exfat-fuse, mount)";
    work = makesharedfolder();  // another user saves on the disk mounted in it
    ASSERT_FALSE(work.empty()) << "no folder here that every user may reach";
    ASSERT_EQ(chmod(work.c_str(), 0755), 0);
    std::ofstream(work + "/disk.img").close();
    std::filesystem::resize_file(work + "/disk.img", 16 << 20);
    ASSERT_EQ(tool({"/usr/sbin/mkfs.exfat", work + "/disk.img"}).status, 0);
    Outcome loop = tool({"/usr/sbin/losetup", "--find", "--show", work + "/disk.img"});
    // The tools' own answers decide a skip; one that does not come is a failure.
    ASSERT_FALSE(loop.timedout) << "losetup did not answer in time";
    if (loop.status != 0) GTEST_SKIP() << "no loop device here: " << loop.err;
    device = loop.out.substr(0, loop.out.find('\n'));
    mount = work + "/disk";
    std::filesystem::create_directory(mount);
    Outcome mounted = mountwith("");
    ASSERT_FALSE(mounted.timedout) << "mount.exfat-fuse did not answer in time";
    if (mounted.status != 0) GTEST_SKIP() << "the exFAT disk does not mount here: " << mounted.err;
  }
  void TearDown() override {
    if (mounted_) tool({"/usr/bin/umount", mount});
    if (!device.empty()) tool({"/usr/sbin/losetup", "--detach", device});
    if (!work.empty()) removefolder(work);
  }
  // Mounts the disk afresh with the given options (-o), or none.
  Outcome mountwith(const std::string& options) {
    if (mounted_) tool({"/usr/bin/umount", mount});
    std::vector<std::string> argv = {"/usr/sbin/mount.exfat-fuse", device, mount};
    if (!options.empty()) argv.insert(argv.end(), {"-o", options});
    Outcome mounted = tool(argv);
    mounted_ = mounted.status == 0;
    return mounted;
  }
  static Outcome tool(const std::vector<std::string>& argv) {
    Command c;
    c.argv = argv;
    c.env = plainenv();
    c.seconds = 30;
    return runprocess(c);
  }
  std::string work, device, mount;
  bool mounted_ = false;
};

TEST_F(Exfat, SavesOnADiskWithoutModes) {
  NEED_EXACT_COPIES();
  const std::string oldacl = "FAULT_FAIL=getxattr@" + kPayfile + ":1:1";  // the old file's ACL unread (refused)
  struct {
    const char* what;
    bool asroot;
    bool old;
    std::string options;                // of the mount
    std::vector<std::string> settings;  // FAULT_... settings, if any
    bool saved;
    std::string err;
  } cases[] = {
      {"root, no old " FACT_PAYFILE, true, false, "", {}, true, ""},
      {"root, over an old " FACT_PAYFILE, true, true, "", {}, true, ""},
      {"another user, no old " FACT_PAYFILE, false, false, "", {}, true, ""},
      {"another user, over an old " FACT_PAYFILE, false, true, "", {}, true,
       "quenmar: " + kPayfile + ": mode not kept: Operation not permitted\n"},
      // Every file shows the mode the program gives a file it makes (0600),
      // but not the saver as its owner: still a disk without modes.
      {"another user, no old " FACT_PAYFILE ", every file shown as 0600", false, false, "fmask=0177", {}, true, ""},
      {"root, over an old " FACT_PAYFILE ", whether the new file has an ACL untold", true, true, "",
       {"FAULT_FAIL=fgetxattr@" + kTemporary + ":1:5"}, true, ""},
      {"another user, over an old " FACT_PAYFILE ", the mode failing", false, true, "", {"FAULT_FAIL=fchmod@" + kTemporary + ":1:5"}, false,
       "quenmar: cannot save " + kPayfile + ": Input/output error\n"},
      {"root, no old " FACT_PAYFILE ", every change of mode refused", true, false, "", {"FAULT_NOMODES=1"}, true, ""},
      {"root, modes refused, the old ACL unread, files open to the group", true, true, "fmask=0007",
       {"FAULT_NOMODES=1", oldacl}, false, "quenmar: cannot save " + kPayfile + ": Operation not permitted\n"},
      {"root, modes refused, the old ACL unread, files open to others", true, true, "fmask=0070",
       {"FAULT_NOMODES=1", oldacl}, false, "quenmar: cannot save " + kPayfile + ": Operation not permitted\n"},
  };
  std::string options;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.options != options) {
      ASSERT_EQ(mountwith(c.options).status, 0) << c.options;
      options = c.options;
    }
    const std::string pay = mount + "/" + kPayfile;
    std::filesystem::remove(pay);
    if (c.old) std::ofstream(pay) << "old";
    Command command;
    if (!c.asroot) command.argv = asuser(X);
    command.argv.push_back(sharedcopies() + "/quenmar");
    command.env = plainenv(c.settings.empty() ? std::vector<std::string>{} : sharedfaults(c.settings));
    command.folder = mount;
    command.input = "1 0 7 10 5\n";
    Outcome r = runprocess(command);
    EXPECT_EQ(r.status, c.saved ? 0 : 1);
    EXPECT_EQ(r.out.find(kSaved) != std::string::npos, c.saved) << r.err;
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(readfile(pay), c.saved ? kFilehead : c.old ? "old" : "<missing>");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(mount)) names.push_back(entry.path().filename());
    EXPECT_EQ(names, c.saved || c.old ? std::vector<std::string>{kPayfile} : std::vector<std::string>{});
  }
}

// A full disk on a real file system: a small ext4 image on a loop device,
// with inodes too small to hold an ACL, so that copying one takes a block
// of its own. Filled up but for the one block the new file's content
// takes, the ACL's copy fails for want of space: the save fails with that
// reason, and the old file keeps its content and its ACL. (A change of
// mode or owner takes no space there: those steps fail for want of space
// or quota through the fault library, in the access test's table.)
// ext4 may share one attribute block between files whose attributes are
// the same (its attribute cache), and then the copy takes no block: the
// disk is mounted without that cache (nombcache) where the kernel takes
// the option, and the kernel is asked first whether the copy takes a
// block: on the full disk, the old file's ACL given to a fresh file must
// fail for want of space, or the test is skipped with what happened.
TEST(Ext4, AFullDiskAtTheAclStepFailsTheSave) {
  NEED_EXACT_COPIES();
  if (geteuid() != 0) GTEST_SKIP() << "needs root to mount a disk";
  for (const char* tool :
       {"/usr/sbin/mkfs.ext4", "/usr/sbin/losetup", "/usr/bin/mount", "/usr/bin/umount", "/usr/bin/setfacl"})
    if (!std::filesystem::exists(tool)) GTEST_SKIP() << tool << " is missing (e2fsprogs, mount, acl)";
  auto tool = [](const std::vector<std::string>& argv) {
    Command c;
    c.argv = argv;
    c.env = plainenv();
    c.seconds = 30;
    return runprocess(c);
  };
  const std::string work = makefolder();
  ASSERT_EQ(chmod(work.c_str(), 0755), 0);
  const std::string image = work + "/disk.img", mount = work + "/disk";
  std::ofstream(image).close();
  std::filesystem::resize_file(image, 4 << 20);
  ASSERT_EQ(tool({"/usr/sbin/mkfs.ext4", "-q", "-b", "1024", "-I", "128", "-m", "0", "-O", "^has_journal", image})
                .status,
            0);
  Outcome loop = tool({"/usr/sbin/losetup", "--find", "--show", image});
  if (loop.status != 0) {
    removefolder(work);
    GTEST_SKIP() << "no loop device here: " << loop.err;
  }
  const std::string device = loop.out.substr(0, loop.out.find('\n'));
  std::filesystem::create_directory(mount);
  Outcome mounted = tool({"/usr/bin/mount", "-t", "ext4", "-o", "nombcache", device, mount});
  if (mounted.status != 0) mounted = tool({"/usr/bin/mount", "-t", "ext4", device, mount});  // a kernel without the option
  std::string shared;  // what the kernel did with a copy of the ACL on the full disk, when it took no block
  if (mounted.status == 0) {
    const std::string pay = mount + "/" + kPayfile;
    std::ofstream(pay) << "old";
    std::vector<char> acl(4096);
    ssize_t aclsize = -1;
    if (setfacl(mount, {"-m", "u:65534:r", kPayfile}))
      aclsize = lgetxattr(pay.c_str(), "system.posix_acl_access", acl.data(), acl.size());
    if (aclsize > 0) {
      acl.resize(size_t(aclsize));
      // Every block taken.
      {
        std::ofstream fill(mount + "/fill", std::ios::binary);
        const std::string block(1024, '\0');
        while (fill.write(block.data(), block.size()) && fill.flush()) {
        }
      }
      // Asked first: does a copy of the ACL on a fresh file take a block?
      const std::string probe = mount + "/probe";
      int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      int copied = fd >= 0 ? fsetxattr(fd, "system.posix_acl_access", acl.data(), acl.size(), 0) : -1;
      int copyerror = errno;
      if (fd >= 0) close(fd);
      std::filesystem::remove(probe);
      if (copied == 0) {
        shared = "on the full ext4 disk a copy of an ACL takes no block of its own (an attribute block shared)";
      } else {
        EXPECT_EQ(copyerror, ENOSPC) << "a copy of the ACL on the full disk: " << std::strerror(copyerror);
        // One block given back, for the new file's content.
        std::filesystem::resize_file(mount + "/fill", std::filesystem::file_size(mount + "/fill") - 1024);
        sync();
        Command c;
        c.argv = {QUENMAR_BINARY};
        c.env = plainenv();
        c.folder = mount;
        c.input = "1 0 7 10 5\n";
        Outcome r = runprocess(c);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "quenmar: cannot save " + kPayfile + ": No space left on device\n");
        EXPECT_NE(r.out.find(kNotsaved + "No space left on device\n"), std::string::npos);
        EXPECT_EQ(readfile(pay), "old");
        std::vector<char> kept(4096);
        ssize_t keptsize = lgetxattr(pay.c_str(), "system.posix_acl_access", kept.data(), kept.size());
        kept.resize(keptsize > 0 ? size_t(keptsize) : 0);
        EXPECT_EQ(kept, acl) << "the old file keeps its ACL";
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(mount)) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"fill", "lost+found", kPayfile}));
      }
    } else {
      ADD_FAILURE() << "the ext4 disk refuses ACLs";
    }
    tool({"/usr/bin/umount", mount});
  }
  tool({"/usr/sbin/losetup", "--detach", device});
  removefolder(work);
  if (mounted.status != 0) GTEST_SKIP() << "the ext4 disk does not mount here: " << mounted.err;
  if (!shared.empty()) GTEST_SKIP() << shared;
}

}  // namespace
