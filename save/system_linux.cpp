// The save's calls on Linux: the old file looked at through a descriptor
// that only names it (O_PATH), judged through that descriptor, and the ACL
// as the kernel keeps it, an extended attribute. Where a C library, a
// kernel or a container's filter refuses a newer call, an older way that
// still lets the kernel decide.

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "system.h"

namespace {

const char stzAclname[] = "system.posix_acl_access";  // the access ACL, as the kernel keeps it

// An error of an ACL call that says there is none, or none possible here.
bool isnoacl(int numError) { return numError == ENODATA || numError == ENOTSUP || numError == EOPNOTSUPP; }

// The descriptor's own name, "/proc/self/fd/N", into stzSelf.
void selfname(int numFd, char (&stzSelf)[32]) { std::snprintf(stzSelf, sizeof stzSelf, "/proc/self/fd/%d", numFd); }

// Whether stzPath still shows the file that showed as structSeen: 0,
// EAGAIN when another file stands by that name since (a save tried again
// judges it anew), or the error of the look. errno is left as it was.
int stillshows(const char* stzPath, const struct stat& structSeen) {
  int numBefore = errno;
  struct stat structNow;
  int numError = 0;
  if (lstat(stzPath, &structNow) != 0)
    numError = errno;
  else if (structNow.st_dev != structSeen.st_dev || structNow.st_ino != structSeen.st_ino)
    numError = EAGAIN;
  errno = numBefore;
  return numError;
}

}  // namespace

int startlook(const char* stzPath, Look& structLook) {
  structLook.stzPath = stzPath;
  while ((structLook.numFd = open(stzPath, O_PATH | O_NOFOLLOW | O_CLOEXEC)) < 0 && errno == EINTR) {
  }
  return structLook.numFd < 0 ? errno : 0;
}

void endlook(Look& structLook) {
  if (structLook.numFd >= 0) close(structLook.numFd);
  structLook.numFd = -1;
}

int lookstat(const Look& structLook, struct stat& structNow) {
  return fstat(structLook.numFd, &structNow) != 0 ? errno : 0;
}

int maywrite(const Look& structLook, const struct stat& structSeen) {
  // Through the descriptor itself (faccessat2: glibc 2.33 and kernel 5.8).
  if (faccessat(structLook.numFd, "", W_OK, AT_EACCESS | AT_EMPTY_PATH) == 0) return 0;
  int numRefused = errno;
  // Refused as a call, not as an answer: an older C library refuses the
  // flag (EINVAL), an older kernel the call (ENOSYS, which the C library
  // may turn into EINVAL), a container's filter answers ENOSYS or EPERM.
  // (EPERM is also the kernel's answer for an immutable file; the older
  // way gives that answer again.) The older call judges by the real ids:
  // it stands in only while they are the effective ones.
  if (numRefused != EINVAL && numRefused != ENOSYS && numRefused != EPERM) return numRefused;
  if (getuid() != geteuid() || getgid() != getegid()) return numRefused;
  // Through the descriptor's own name, which leads to the very file; where
  // that name is missing (no /proc, as in a bare chroot), through the
  // file's name, and then only while the name still shows the file judged.
  char stzSelf[32];
  selfname(structLook.numFd, stzSelf);
  if (access(stzSelf, W_OK) == 0) return 0;
  if (errno != ENOENT) return errno;
  int numAnswer = access(structLook.stzPath, W_OK) == 0 ? 0 : errno;
  int numShows = stillshows(structLook.stzPath, structSeen);
  return numShows != 0 ? numShows : numAnswer;
}

ssize_t readacl(const Look& structLook, const struct stat& structSeen, char* aryInto, size_t numSize) {
  // Through the descriptor's own name (an ACL cannot be read through a
  // descriptor that is only a path). Where that name is missing, through
  // the file's name, and then only while the name still shows the file
  // judged.
  char stzSelf[32];
  selfname(structLook.numFd, stzSelf);
  ssize_t numRead = getxattr(stzSelf, stzAclname, aryInto, numSize);
  if (numRead < 0 && errno == ENOENT) {
    numRead = lgetxattr(structLook.stzPath, stzAclname, aryInto, numSize);
    if (int numShows = stillshows(structLook.stzPath, structSeen); numShows != 0) {
      errno = numShows;
      return -1;
    }
  }
  return numRead < 0 && isnoacl(errno) ? 0 : numRead;
}

int hasacl(int numFd) {
  // (A probe is never 0: the kernel keeps no empty ACL, and takes one
  // written empty for its removal.)
  char aryProbe[1];
  ssize_t numAcl = fgetxattr(numFd, stzAclname, aryProbe, 0);
  if (numAcl < 0) return isnoacl(errno) ? 0 : -1;
  return numAcl > 0 ? 1 : 0;
}

int removeacl(int numFd) { return fremovexattr(numFd, stzAclname); }

int setacl(int numFd, const char* aryAcl, size_t numLen) { return fsetxattr(numFd, stzAclname, aryAcl, numLen, 0); }
