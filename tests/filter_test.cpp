// Saves over an old file where the newer call that judges it is refused: a
// container's seccomp filter that answers faccessat2 with ENOSYS or EPERM
// (tests/seccomp.c), and a C library that refuses the flag (EINVAL, from
// the fault library), also where /proc is missing. Each save succeeds or
// is refused exactly as where nothing is refused, and the new file has
// exactly the same access. And a whole session under a filter that refuses
// every call newer than the oldest maintained kernels.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/session.h"
#include "tests/spawn.h"
#include "tests/texts.h"

namespace {

// The old file by the name pay1.txt.
enum Old { plain, withacl, readonly, symlinked, othersfile };

// A file as a save leaves it: kind, owner, group, mode, ACL (hex) and content.
std::string fileshown(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return "<missing>\n";
  char text[96];
  std::snprintf(text, sizeof text, "%s %u:%u %o acl ", S_ISLNK(st.st_mode) ? "symlink" : "file", unsigned(st.st_uid),
                unsigned(st.st_gid), unsigned(st.st_mode & 07777));
  std::string shown = text;
  unsigned char acl[4096];
  ssize_t n = lgetxattr(path.c_str(), "system.posix_acl_access", acl, sizeof acl);
  if (n <= 0) shown += "-";
  for (ssize_t at = 0; at < n; ++at) {
    std::snprintf(text, sizeof text, "%02x", acl[at]);
    shown += text;
  }
  return shown + "\n" + (S_ISLNK(st.st_mode) ? "" : readfile(path) + "\n");
}

// One save by saver over the old file, with the judging call refused as
// refusal says: what it said, the pay file and the target of a symlink
// as it left them, what else the folder holds, and the calls it made.
struct Saveover {
  std::string shown;               // all of it, to compare with the save where nothing is refused
  std::vector<std::string> calls;  // the wrapped calls it made
  bool skipped = false;
  std::string why;                 // why it was skipped
};

struct Refusal {
  const char* what;
  int filtered;       // the errno a seccomp filter answers faccessat2 with; 0: no filter
  const char* fault;  // FAULT_FAIL, or none
};

Saveover saveover(Old old, uid_t saver, const Refusal& refusal) {
  Saveover run;
  std::string folder = makesharedfolder();
  if (folder.empty()) {
    run.skipped = true;
    run.why = "no folder here that every user may reach";
    return run;
  }
  bool asother = saver != geteuid();
  gid_t group = asother ? gid_t(65534) : getegid();
  EXPECT_EQ(chown(folder.c_str(), saver, group), 0);
  std::string pay = folder + "/" + kPayfile, target = folder + "/target.txt";
  std::ofstream(old == symlinked ? target : pay) << "old data";
  const std::string& file = old == symlinked ? target : pay;
  uid_t owner = old == othersfile ? uid_t(65534) : saver;
  gid_t ownergroup = old == othersfile ? gid_t(65534) : group;
  EXPECT_EQ(chown(file.c_str(), owner, ownergroup), 0);
  EXPECT_EQ(chmod(file.c_str(), old == readonly ? 0444 : 0640), 0);
  if (old == symlinked) {
    EXPECT_EQ(symlink("target.txt", pay.c_str()), 0);
    EXPECT_EQ(lchown(pay.c_str(), saver, group), 0);
  }
  if (old == withacl && !setfacl(folder, {"-m", "u:12345:r,g::r,m::r", kPayfile})) {
    removefolder(folder);
    run.skipped = true;
    run.why = "no ACLs here (setfacl refused)";
    return run;
  }
  const std::string calls = folder + "/calls", struck = folder + "/struck";
  // Made for the saver: setpriv, preloaded too, would make it root's.
  std::ofstream(calls).close();
  EXPECT_EQ(chown(calls.c_str(), saver, group), 0);
  std::vector<std::string> settings = {"FAULT_COUNT=" + calls};
  if (refusal.fault != nullptr) {
    settings.push_back(std::string("FAULT_FAIL=") + refusal.fault);
    settings.push_back("FAULT_STRUCK=" + struck);  // a symlink by that name is never judged
  }
  Command command;
  if (asother) command.argv = asuser(saver, {group});
  if (refusal.filtered != 0) {
    command.argv.push_back(asother ? sharedcopies() + "/seccomp" : QUENMAR_SECCOMP);
    command.argv.push_back("faccessat2");
    command.argv.push_back(std::to_string(refusal.filtered));
  }
  command.argv.push_back(asother ? sharedcopies() + "/quenmar" : QUENMAR_BINARY);
  command.env = plainenv(asother ? sharedfaults(settings) : faults(settings));
  command.folder = folder;
  command.input = "1 0 7 10 5\n";
  Outcome r = runprocess(command);
  if (r.status == 77) {
    run.skipped = true;
    run.why = r.err;
  }
  run.calls = callsmade(calls);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().filename() != "calls" && entry.path().filename() != "struck")
      names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  run.shown = "status " + std::to_string(r.status) + (r.timedout ? " (timed out)" : "") + "\n" + r.out + r.err +
              kPayfile + ": " + fileshown(pay) + (old == symlinked ? "target.txt: " + fileshown(target) : "") + "folder:";
  for (const std::string& name : names) run.shown += " " + name;
  removefolder(folder);
  return run;
}

// Each old file, saved over by whoever runs the suite and, when that is
// root, by an unprivileged user too (root may write any file): plain, with
// an ACL, read-only (refused, but for root), a symlink (replaced, its
// target untouched) and, for root, another user's file (handed back to
// its owner). With faccessat2 refused by a filter (ENOSYS, EPERM) or the
// flag refused by the C library (EINVAL), also without /proc, each save
// ends exactly as where nothing is refused, and where the old file is
// judged, the program takes the older way (access) after a refusal that
// reaches it.
TEST(RefusedCalls, ASaveOverAnOldFileEndsAsWhereNothingIsRefused) {
  if (*QUENMAR_SECCOMP == '\0') GTEST_SKIP() << "no seccomp filters on this system";
  const Refusal refusals[] = {
      {"faccessat2 answered ENOSYS by a filter", ENOSYS, nullptr},
      {"faccessat2 answered EPERM by a filter", EPERM, nullptr},
      {"the flag refused by the C library (EINVAL)", 0, "faccessat:1:22"},
      {"the flag refused, and no /proc (ENOENT): judged by the name", 0, "faccessat:1:22,access:1:2"},
  };
  const struct {
    const char* what;
    Old old;
  } olds[] = {{"a plain old file", plain},
              {"an old file with an ACL", withacl},
              {"a read-only old file", readonly},
              {"a symlink to an old file", symlinked},
              {"another user's old file", othersfile}};
  std::vector<uid_t> savers = {geteuid()};
  if (geteuid() == 0) savers.push_back(65534);
  std::string skipped;
  for (uid_t saver : savers) {
    for (const auto& o : olds) {
      if (o.old == othersfile && saver != 0) continue;  // only root may hand a file to another user
      SCOPED_TRACE(std::string(o.what) + ", saved by uid " + std::to_string(saver));
      Saveover without = saveover(o.old, saver, {"nothing refused", 0, nullptr});
      if (without.skipped) {
        skipped += std::string(o.what) + ": " + without.why + "; ";
        continue;
      }
      // Where nothing is refused, the save is as the access tests expect.
      bool refused = o.old == readonly && saver != 0;
      EXPECT_TRUE(without.shown.starts_with(refused ? "status 1\n" : "status 0\n")) << without.shown;
      EXPECT_NE(without.shown.find(refused ? kNotsaved + "Permission denied\n" : std::string(kSaved)), std::string::npos)
          << without.shown;
      for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.what);
        if (kPosixonly && refusal.fault != nullptr && std::string(refusal.fault).find("access") != std::string::npos)
          continue;  // (that build looks by the name alone: no /proc to miss)
        Saveover with = saveover(o.old, saver, refusal);
        if (with.skipped) {
          skipped += std::string(refusal.what) + ": " + with.why + "; ";
          continue;
        }
        EXPECT_EQ(with.shown, without.shown);
        bool judged = o.old != symlinked;
        if (judged && refusal.filtered != ENOSYS) {
          EXPECT_NE(std::find(with.calls.begin(), with.calls.end(), "access"), with.calls.end())
              << "the older way was not taken";
        }
      }
    }
  }
  if (!skipped.empty()) GTEST_SKIP() << "skipped: " << skipped;
}

// A whole session (two saves, the second over the first's file, and a rate
// change behind the passcode) in a container whose filter refuses every
// call newer than the oldest maintained kernels (or newer than the filter)
// that the program or its C library may make, answered ENOSYS or EPERM:
// the screen, standard error, the status and the pay file are exactly as
// where nothing is refused.
TEST(RefusedCalls, ASessionRunsAsWhereNothingIsRefused) {
  if (*QUENMAR_SECCOMP == '\0') GTEST_SKIP() << "no seccomp filters on this system";
  const std::string input = "1 1 1001 Smith Ann 10 45 40 7 7 6 4711 0.07 0.05 0.03 0.02 7 10 5\n";
  auto session = [&](int filtered) {
    std::string folder = makefolder();
    Command command;
    if (filtered != 0)
      command.argv = {QUENMAR_SECCOMP, "faccessat2,rseq,clone3,close_range,openat2,statx,getrandom",
                      std::to_string(filtered)};
    command.argv.push_back(QUENMAR_BINARY);
    command.env = plainenv({"QUENMAR_PASSCODE=4711"});
    command.folder = folder;
    command.input = input;
    Outcome r = runprocess(command);
    struct stat st {};
    lstat((folder + "/" + kPayfile).c_str(), &st);
    std::string shown = "status " + std::to_string(r.status) + "\n" + r.out + r.err + "mode " +
                        std::to_string(st.st_mode & 07777) + "\n" + readfile(folder + "/" + kPayfile);
    removefolder(folder);
    return std::make_pair(r.status, shown);
  };
  auto [status, without] = session(0);
  ASSERT_EQ(status, 0) << without;
  for (int filtered : {ENOSYS, EPERM}) {
    SCOPED_TRACE(filtered);
    auto [filteredstatus, with] = session(filtered);
    if (filteredstatus == 77) GTEST_SKIP() << with;
    EXPECT_EQ(with, without);
  }
}

}  // namespace
