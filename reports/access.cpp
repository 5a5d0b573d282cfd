// Who may read and write the new pay file. Replacing pay1.txt must not let
// anyone but the saver read or write it who could not read or write the old
// one, at any moment of the save, nor lock anyone out in silence.
//
// The old file is judged once, through one descriptor, and everything later
// goes through what that found. The new file starts as mkstemp makes it,
// readable and writable by the saver alone, and is built towards its final
// access without ever passing through anything wider: its inherited ACL goes
// and its group is set while it is that narrow, then its ACL or mode is set
// in one step, and the owner is handed over last. Where the owner, the group
// or the ACL cannot be kept, every class of the new file (owner, owning
// group, named entries, others) gets no more than what each user who may now
// fall into it had before, and standard error says what was not kept once
// the new file is in place.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "reports.h"

#include "dialogue.h"

namespace {

const char stzAclname[] = "system.posix_acl_access";  // the access ACL, as the kernel keeps it

// An ACL attribute: a 4-byte version, then entries of a 2-byte tag, 2-byte
// permissions and a 4-byte id, little-endian.
constexpr uint16_t numUserobj = 0x01;   // the owner's entry
constexpr uint16_t numGroupobj = 0x04;  // the owning group's entry
constexpr uint16_t numMaskentry = 0x10; // the mask, the most any group or named entry gets
constexpr uint16_t numOtherentry = 0x20;
constexpr size_t numAclhead = 4, numAclentry = 8;

// The old pay1.txt as it was judged.
int numOldfd = -1;           // open for writing, never followed through a symlink; -1: no regular old file
struct stat structOld;       // its owner, group and mode
char aryOldacl[65536];       // its ACL, at most the largest attribute
size_t numOldacl = 0;        // bytes of it; 0: none
int numAclreaderror = 0;     // why its ACL could not be read; 0 when it could

char aryNewacl[65536];       // the ACL the new file gets

// The old file's access, by class, as mode bits 0 to 7.
mode_t numOldowner = 0, numOldgroup = 0, numOldother = 0, numOldmask = 7;
mode_t numOldnamedmin = 7;   // the least that any named user or group had (within the mask)
bool bOldnamed = false;      // the ACL names users or groups

// What the new file did not keep, said once it is in place.
int numOwnererror = 0, numGrouperror = 0, numAclerror = 0, numModeerror = 0;

uint16_t aclword(const char* aryAcl, size_t numAt) {
  return uint16_t(uint8_t(aryAcl[numAt]) | uint8_t(aryAcl[numAt + 1]) << 8);
}

void putaclword(char* aryAcl, size_t numAt, uint16_t numValue) {
  aryAcl[numAt] = char(numValue & 0xff);
  aryAcl[numAt + 1] = char(numValue >> 8);
}

// An error that means the file system or the user cannot do it at all.
// EOPNOTSUPP is the same number as ENOTSUP on Linux, so its test is never
// the one that decides here; it is named for the systems where they differ.
bool isrefusal(int numError) {
  return numError == EPERM || numError == EINVAL || numError == ENOTSUP || numError == EOPNOTSUPP ||
         numError == ENOSYS;
}

// The error of an ACL call that says there is none, or none possible here
// (EOPNOTSUPP as above).
bool isnoacl(int numError) { return numError == ENODATA || numError == ENOTSUP || numError == EOPNOTSUPP; }

// The old file's classes, from its ACL when it has one, else its mode.
void readoldclasses() {
  mode_t numMode = structOld.st_mode;
  numOldowner = (numMode >> 6) & 7;
  numOldgroup = (numMode >> 3) & 7;
  numOldother = numMode & 7;
  numOldmask = 7;
  numOldnamedmin = 7;
  bOldnamed = false;
  if (numAclreaderror != 0) {
    // Unread: any user may have been named with nothing at all.
    bOldnamed = true;
    numOldnamedmin = 0;
    return;
  }
  mode_t numNamed = 7;
  for (size_t numAt = numAclhead; numAt + numAclentry <= numOldacl; numAt += numAclentry) {
    uint16_t numTag = aclword(aryOldacl, numAt);
    mode_t numBits = aclword(aryOldacl, numAt + 2) & 7;
    if (numTag == numUserobj) numOldowner = numBits;
    else if (numTag == numGroupobj) numOldgroup = numBits;
    else if (numTag == numOtherentry) numOldother = numBits;
    else if (numTag == numMaskentry) numOldmask = numBits;
    else {
      bOldnamed = true;
      numNamed &= numBits;
    }
  }
  numOldgroup &= numOldmask;
  numOldnamedmin = numNamed & numOldmask;
}

// The new file's access: the bits of each class, and whether the old ACL's
// named entries stay (each within numNamedlimit).
struct Plan {
  mode_t numOwner, numGroup, numOther, numNamedlimit;
  bool bAcl;
};

// The most each class of the new file may get when its owner is not the
// old one (bOwnerchanged), its group is not the old one (bGroupchanged) and
// the old ACL's named entries stay or go (bAcl). numOwnerbits is what the
// owner's class gets.
Plan planaccess(bool bOwnerchanged, bool bGroupchanged, bool bAcl, mode_t numOwnerbits) {
  // The old owner may now be in any other class: no class gives more than
  // the owner had.
  mode_t numFloor = bOwnerchanged ? numOldowner : 7;
  Plan plan{numOwnerbits, numOldgroup & numFloor, numOldother & numFloor, numFloor, bAcl && numOldacl > 0};
  if (bGroupchanged) {
    // The new group's members may have been anyone but the named; the old
    // group's members are now others.
    plan.numGroup &= numOldother;
    plan.numOther &= numOldgroup;
  }
  if (bOldnamed && !plan.bAcl) {
    // Without their entries the named users and groups fall into the
    // group's class or the others'.
    plan.numGroup &= numOldnamedmin;
    plan.numOther &= numOldnamedmin;
  }
  return plan;
}

// (The one comparison made, of the plans before and after the owner is
// handed over, gives the owner's class the old owner's bits in both, so
// their first test never decides.)
bool sameplan(const Plan& a, const Plan& b) {
  return a.numOwner == b.numOwner && a.numGroup == b.numGroup && a.numOther == b.numOther && a.bAcl == b.bAcl &&
         (!a.bAcl || a.numNamedlimit == b.numNamedlimit);
}

// Gives the new file the plan's access in one step: the old ACL with each
// entry narrowed, or the mode. 0, or the error.
int applyplan(int numFd, const Plan& plan) {
  if (!plan.bAcl)
    return fchmod(numFd, (plan.numOwner << 6) | (plan.numGroup << 3) | plan.numOther) == 0 ? 0 : errno;
  std::memcpy(aryNewacl, aryOldacl, numOldacl);
  for (size_t numAt = numAclhead; numAt + numAclentry <= numOldacl; numAt += numAclentry) {
    uint16_t numTag = aclword(aryNewacl, numAt);
    mode_t numBits = aclword(aryNewacl, numAt + 2) & 7;
    if (numTag == numUserobj) numBits = plan.numOwner;
    else if (numTag == numGroupobj) numBits &= plan.numGroup;
    else if (numTag == numOtherentry) numBits = plan.numOther;
    else if (numTag != numMaskentry) numBits &= plan.numNamedlimit;
    putaclword(aryNewacl, numAt + 2, uint16_t(numBits));
  }
  return fsetxattr(numFd, stzAclname, aryNewacl, numOldacl, 0) == 0 ? 0 : errno;
}

// Whether the new file, as it is now, gives nobody but the saver more than
// the old one did: for a file system that keeps no modes, where nothing can
// change them.
bool nowider(int numFd) {
  struct stat structNow;
  if (fstat(numFd, &structNow) != 0) return false;
  // An ACL that nothing could take away, or no telling whether there is one.
  // (A probe is never 0: the kernel keeps no empty ACL, and takes one
  // written empty for its removal.)
  char aryProbe[1];
  ssize_t numAcl = fgetxattr(numFd, stzAclname, aryProbe, 0);
  if (numAcl > 0 || (numAcl < 0 && !isnoacl(errno))) return false;
  bool bOwnerchanged = structNow.st_uid != structOld.st_uid;
  mode_t numOwnerbound = 7;  // the saver's own
  if (structNow.st_uid == structOld.st_uid) numOwnerbound = numOldowner;
  // A third user, who may have been in any class: where the file system
  // gives a new file an owner other than its maker (root's files on a
  // network disk that maps root to nobody). No disk that the tests can
  // mount does that, so no test reaches it.
  else if (structNow.st_uid != geteuid())
    numOwnerbound = numOldowner & numOldgroup & numOldother & (bOldnamed ? numOldnamedmin : 7);
  Plan bound = planaccess(bOwnerchanged, structNow.st_gid != structOld.st_gid, false, numOwnerbound);
  mode_t numMode = structNow.st_mode;
  return (((numMode >> 6) & 7) & ~bound.numOwner) == 0 && (((numMode >> 3) & 7) & ~bound.numGroup) == 0 &&
         ((numMode & 7) & ~bound.numOther) == 0;
}

// Applies the plan; an ACL refused is dropped for the mode under the same
// rule, and a mode refused where the file is already no wider is a note.
// 0, or the error that fails the save.
int narrowto(int numFd, Plan plan, bool bOwnerchanged, bool bGroupchanged) {
  int numError = applyplan(numFd, plan);
  if (numError != 0 && plan.bAcl && (isrefusal(numError) || numError == ENOSPC || numError == EDQUOT)) {
    numAclerror = numError;
    plan = planaccess(bOwnerchanged, bGroupchanged, false, plan.numOwner);
    numError = applyplan(numFd, plan);
  }
  if (numError != 0 && isrefusal(numError) && nowider(numFd)) {
    numModeerror = numError;
    numError = 0;
  }
  return numError;
}

// "quenmar: pay1.txt: WHAT not kept: REASON" on standard error.
void saynote(const char* stzWhat, int numError) {
  std::string stzSubject = std::string(stzPayfile) + ": " + stzWhat + " not kept";
  sayproblem(stzSubject.c_str(), numError);
}

// The mode of a pay file that replaces no regular file: readable and
// writable as the umask allows.
mode_t freshmode() {
  mode_t numUmask = umask(0);
  umask(numUmask);
  return 0666 & ~numUmask;
}

// An old pay file to replace, not a regular file: judged as none.
int noregularfile() {
  numOldfd = -1;
  return 0;
}

}  // namespace

int judgeoldfile() {
  numOldfd = -1;
  // pay1.txt is judged as itself: a symlink by that name is replaced, never
  // followed, whatever it points to, and so is anything else that is not a
  // regular file.
  struct stat structItself;
  if (lstat(stzPayfile, &structItself) != 0) return errno == ENOENT ? noregularfile() : errno;
  if (S_ISDIR(structItself.st_mode)) return EISDIR;
  if (!S_ISREG(structItself.st_mode)) return noregularfile();
  // A pay file that the user may not write is not replaced behind its back:
  // opening it for writing asks the kernel, and the descriptor is the file
  // whose access the new one copies, whatever is renamed meanwhile.
  int numFd;
  while ((numFd = open(stzPayfile, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)) < 0 &&
         errno == EINTR) {
  }
  if (numFd < 0) return errno;
  if (fstat(numFd, &structOld) != 0) {
    int numError = errno;
    close(numFd);
    return numError;
  }
  // Swapped for another kind of file between the lstat and the open: a race
  // no test can time, since the open of a folder or a FIFO by that name
  // fails first (O_WRONLY, O_NONBLOCK) and only another kind would get here.
  if (!S_ISREG(structOld.st_mode)) {
    close(numFd);
    return noregularfile();
  }
  numOldfd = numFd;
  ssize_t numRead = fgetxattr(numFd, stzAclname, aryOldacl, sizeof aryOldacl);
  numOldacl = numRead > 0 ? size_t(numRead) : 0;
  numAclreaderror = numRead < 0 && !isnoacl(errno) ? errno : 0;
  readoldclasses();
  return 0;
}

void forgetoldfile() {
  if (numOldfd >= 0) close(numOldfd);
  numOldfd = -1;
}

int keepaccess(int numFd) {
  numOwnererror = numGrouperror = numAclerror = numModeerror = 0;
  struct stat structNew;
  if (fstat(numFd, &structNew) != 0) return errno;
  if (numOldfd < 0) {
    // A new file takes the folder's default ACL. Its mode is 0666 less the
    // umask even there, where the kernel would not apply the umask to a file
    // made with that mode: narrower than such a file, never wider.
    if (fchmod(numFd, freshmode()) == 0) return 0;
    int numError = errno;
    // A file system without modes or owners: the file just made does not
    // show the saver as its owner, or not the mode it was made with.
    if (isrefusal(numError) && (structNew.st_uid != geteuid() || (structNew.st_mode & 0777) != 0600)) {
      numModeerror = numError;
      return 0;
    }
    return numError;
  }
  // An ACL that the folder's default gave the new file goes first: its
  // named entries would keep what the folder gave them. One that is there
  // and cannot be removed fails the save, unless it is gone already. Where
  // the file system cannot tell whether there is one, it is removed all the
  // same, and where it then says it keeps none, there is nothing to remove.
  // (A probe is never 0, as in nowider.)
  char aryProbe[1];
  ssize_t numInherited = fgetxattr(numFd, stzAclname, aryProbe, 0);
  if ((numInherited > 0 || (numInherited < 0 && !isnoacl(errno))) && fremovexattr(numFd, stzAclname) != 0 &&
      errno != ENODATA && (numInherited > 0 || !isnoacl(errno)))
    return errno;
  if (numAclreaderror != 0) numAclerror = numAclreaderror;
  // The old group, while nobody but the saver has any access.
  bool bGroupchanged = structNew.st_gid != structOld.st_gid;
  if (bGroupchanged) {
    if (fchown(numFd, uid_t(-1), structOld.st_gid) == 0) bGroupchanged = false;
    else if (isrefusal(errno)) numGrouperror = errno;
    else return errno;
  }
  // The mode or ACL in one step. While the saver still owns the file, the
  // old owner gets no more in any class than the owner's bits.
  bool bOwnerchanged = structNew.st_uid != structOld.st_uid;
  Plan plan = planaccess(bOwnerchanged, bGroupchanged, true, numOldowner);
  if (int numError = narrowto(numFd, plan, bOwnerchanged, bGroupchanged); numError != 0) return numError;
  if (!bOwnerchanged) return 0;
  // The owner last: after it only the owner, or the right to change any
  // file's mode, may change it.
  if (fchown(numFd, structOld.st_uid, uid_t(-1)) == 0) {
    Plan final = planaccess(false, bGroupchanged, numAclerror == 0, numOldowner);
    // The file is as the plan made it, unless its mode was refused: then it
    // was judged no wider while the saver owned it, and is judged again now
    // that the old owner does, who may have had less.
    if (numModeerror == 0 && sameplan(final, plan)) return 0;
    int numError = applyplan(numFd, final);
    if (numError == 0) numModeerror = 0;
    else if (!isrefusal(numError)) return numError;
    else if (numModeerror != 0 && !nowider(numFd)) return numError;
    else numModeerror = numError;  // what it has is narrower, or no wider
    return 0;
  }
  if (!isrefusal(errno)) return errno;
  numOwnererror = errno;
  // The saver owns the new file: they keep the write access they had and
  // may read what they typed.
  Plan kept = planaccess(true, bGroupchanged, numAclerror == 0, 06);
  return narrowto(numFd, kept, true, bGroupchanged);
}

void saynotkept() {
  if (numOwnererror != 0 && numGrouperror != 0) saynote("owner and group", numOwnererror);
  else if (numOwnererror != 0) saynote("owner", numOwnererror);
  else if (numGrouperror != 0) saynote("group", numGrouperror);
  if (numAclerror != 0) saynote("ACL", numAclerror);
  if (numModeerror != 0) saynote("mode", numModeerror);
}
