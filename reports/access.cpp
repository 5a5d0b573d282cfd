// Who may read the new pay file. Replacing pay1.txt must not let anyone
// read it who could not read the old one, nor lock anyone out in silence:
// the new file gets the old one's owner, group, permission bits and access
// control list. Where one of them cannot be kept (no right to change owners,
// a file system without owners or ACLs), the save still happens, access
// narrows rather than widens, and standard error says what was not kept.

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "reports.h"

#include "dialogue.h"

namespace {

const char stzAclname[] = "system.posix_acl_access";  // the access ACL, as the kernel keeps it
char aryAcl[65536];                                    // the old file's, at most the largest attribute

// An ACL attribute: a 4-byte version, then entries of a 2-byte tag, 2-byte
// permissions and a 4-byte id, little-endian.
constexpr uint16_t numGroupobj = 0x04;  // the owning group's entry
constexpr uint16_t numMask = 0x10;      // the mask, the most any group or named entry gets

uint16_t aclword(size_t numAt) { return uint16_t(uint8_t(aryAcl[numAt]) | uint8_t(aryAcl[numAt + 1]) << 8); }

// What the owning group may do under the ACL of numLen bytes in aryAcl (its
// entry within the mask), as mode bits 0 to 7.
mode_t aclgroupbits(size_t numLen) {
  mode_t numGroup = 0, numLimit = 7;
  for (size_t numAt = 4; numAt + 8 <= numLen; numAt += 8) {
    if (aclword(numAt) == numGroupobj) numGroup = aclword(numAt + 2) & 7;
    if (aclword(numAt) == numMask) numLimit = aclword(numAt + 2) & 7;
  }
  return numGroup & numLimit;
}

// The group's permission bits replaced by the given three bits.
mode_t withgroupbits(mode_t numMode, mode_t numBits) { return (numMode & ~mode_t(070)) | (numBits << 3); }

// An error that means the file system or the user cannot do it at all.
bool isrefusal(int numError) {
  return numError == EPERM || numError == EINVAL || numError == ENOTSUP || numError == EOPNOTSUPP ||
         numError == ENOSYS;
}

// "quenmar: pay1.txt: WHAT not kept: REASON" on standard error.
void saynotkept(const char* stzWhat, int numError) {
  char stzSubject[64];
  std::snprintf(stzSubject, sizeof stzSubject, "%s: %s not kept", stzPayfile, stzWhat);
  sayproblem(stzSubject, numError);
}

// The error of an ACL call that says there is none, or none possible here.
bool isnoacl(int numError) { return numError == ENODATA || numError == ENOTSUP || numError == EOPNOTSUPP; }

// Removes the new file's ACL, if it has one. 0, or the error.
int removeacl(int numFd) {
  return fremovexattr(numFd, stzAclname) == 0 || isnoacl(errno) ? 0 : errno;
}

// Gives the new file the old one's owner and group, compared with what it
// really got: in a setgid folder it takes the folder's group, whoever runs
// the program. Where they cannot be kept, the group's bits of numMode become
// the others'. Returns 0 or the error that fails the save; numGrouperror is
// 0, or why the group could not be kept.
int keepowner(int numFd, const struct stat* structOld, mode_t& numMode, int& numGrouperror) {
  struct stat structNew;
  if (fstat(numFd, &structNew) != 0) return errno;
  bool bOwnerdiffers = structNew.st_uid != structOld->st_uid;
  bool bGroupdiffers = structNew.st_gid != structOld->st_gid;
  if (!bOwnerdiffers && !bGroupdiffers) return 0;
  if (fchown(numFd, bOwnerdiffers ? structOld->st_uid : uid_t(-1), bGroupdiffers ? structOld->st_gid : gid_t(-1)) == 0)
    return 0;
  int numError = errno;
  if (!isrefusal(numError)) return numError;
  // The owner cannot be given away; the group alone may still be kept.
  if (bGroupdiffers && fchown(numFd, uid_t(-1), structOld->st_gid) != 0) {
    if (!isrefusal(errno)) return errno;
    numGrouperror = numError;
    numMode = withgroupbits(numMode, numMode & 07);  // no more than everyone else
  }
  saynotkept(bOwnerdiffers && numGrouperror != 0 ? "owner and group" : bOwnerdiffers ? "owner" : "group", numError);
  return 0;
}

// Gives the new file the old one's ACL, or none when the old had none. Where
// it cannot be kept (unread, refused, or naming a group the file no longer
// has), the owning group keeps no more than its own entry allowed within the
// mask (unread: no more than everyone else), and no named user or group
// keeps any access. Returns 0 or the error that fails the save.
int keepacl(int numFd, mode_t numMode, int numGrouperror) {
  ssize_t numAcl = getxattr(stzPayfile, stzAclname, aryAcl, sizeof aryAcl);
  // The old file had none: remove one that the folder's default gave the
  // new file, which would let named users in.
  if (numAcl == 0 || (numAcl < 0 && isnoacl(errno))) return removeacl(numFd);
  int numError = numAcl < 0 ? errno : numGrouperror;
  if (numAcl > 0 && numError == 0 && fsetxattr(numFd, stzAclname, aryAcl, size_t(numAcl), 0) == 0) return 0;
  if (numError == 0) numError = errno;
  mode_t numBits = numAcl > 0 && numGrouperror == 0 ? aclgroupbits(size_t(numAcl)) : numMode & 07;
  if (int numRemoved = removeacl(numFd); numRemoved != 0) return numRemoved;
  if (fchmod(numFd, withgroupbits(numMode, numBits & ((numMode >> 3) & 07))) != 0) return errno;
  saynotkept("ACL", numError);
  return 0;
}

// The mode of a pay file that replaces no regular file: readable and
// writable as the umask allows.
mode_t freshmode() {
  mode_t numUmask = umask(0);
  umask(numUmask);
  return 0666 & ~numUmask;
}

}  // namespace

int keepaccess(int numFd, const struct stat* structOld) {
  if (structOld == nullptr) {
    // A new file takes the folder's default ACL. Its mode is 0666 less the
    // umask even there, where the kernel would not apply the umask to a file
    // made with that mode: narrower than such a file, never wider.
    return fchmod(numFd, freshmode()) == 0 ? 0 : errno;
  }
  mode_t numMode = structOld->st_mode & 0777;
  int numGrouperror = 0;
  if (int numError = keepowner(numFd, structOld, numMode, numGrouperror); numError != 0) return numError;
  if (fchmod(numFd, numMode) != 0) return errno;
  return keepacl(numFd, numMode, numGrouperror);
}
