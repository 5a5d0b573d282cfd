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

#include "reports/reports.h"
#include "shell/dialogue.h"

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

}  // namespace

int keepaccess(int numFd, const struct stat* structOld, unsigned numNewmode) {
  mode_t numMode = structOld != nullptr ? structOld->st_mode & 0777 : mode_t(numNewmode & 0777);
  bool bGroupkept = true;
  if (structOld != nullptr) {
    // Compared with what the new file really got: in a setgid folder it
    // takes the folder's group, whoever runs the program.
    struct stat structNew;
    if (fstat(numFd, &structNew) != 0) return errno;
    bool bOwnerdiffers = structNew.st_uid != structOld->st_uid;
    bool bGroupdiffers = structNew.st_gid != structOld->st_gid;
    if ((bOwnerdiffers || bGroupdiffers) &&
        fchown(numFd, bOwnerdiffers ? structOld->st_uid : uid_t(-1), bGroupdiffers ? structOld->st_gid : gid_t(-1)) != 0) {
      int numError = errno;
      if (!isrefusal(numError)) return numError;
      // The owner cannot be given away; the group alone may still be kept.
      bGroupkept = !bGroupdiffers || fchown(numFd, uid_t(-1), structOld->st_gid) == 0;
      if (!bGroupkept && !isrefusal(errno)) return errno;
      saynotkept(bOwnerdiffers && !bGroupkept ? "owner and group" : bOwnerdiffers ? "owner" : "group", numError);
    }
    // A group that could not be kept gets no more than everyone else.
    if (!bGroupkept) numMode = withgroupbits(numMode, numMode & 07);
  }
  if (fchmod(numFd, numMode) != 0) return errno;
  if (structOld == nullptr) return 0;  // a new file takes the folder's default ACL, as any would

  ssize_t numAcl = getxattr(stzPayfile, stzAclname, aryAcl, sizeof aryAcl);
  if (numAcl < 0 && (errno == ENODATA || errno == ENOTSUP || errno == EOPNOTSUPP)) {
    // The old file had none: remove one that the folder's default gave the
    // new file, which would let named users in.
    if (fremovexattr(numFd, stzAclname) != 0 && errno != ENODATA && errno != ENOTSUP && errno != EOPNOTSUPP)
      return errno;
    return 0;
  }
  int numError = numAcl < 0 ? errno : 0;
  if (numAcl > 0 && bGroupkept && fsetxattr(numFd, stzAclname, aryAcl, size_t(numAcl), 0) == 0) return 0;
  if (numAcl > 0 && numError == 0) numError = bGroupkept ? errno : EPERM;
  // The ACL is not kept: the owning group keeps no more than its own entry
  // allowed within the mask (or, unread, no more than everyone else), and
  // no named user or group keeps any access.
  mode_t numBits = numAcl > 0 && bGroupkept ? aclgroupbits(size_t(numAcl)) : numMode & 07;
  if (fremovexattr(numFd, stzAclname) != 0 && errno != ENODATA && errno != ENOTSUP && errno != EOPNOTSUPP)
    return errno;
  if (fchmod(numFd, withgroupbits(numMode, numBits & ((numMode >> 3) & 07))) != 0) return errno;
  saynotkept("ACL", numError);
  return 0;
}
