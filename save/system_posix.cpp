// The save's calls with POSIX alone (the BSDs, macOS): the old file looked
// at by its name, each look re-checked to show the file judged. POSIX gives
// no way to read or copy an ACL: the old file's cannot be told (the new
// file becomes the saver's alone), and the new file, made 0600, is taken
// to have none, since then nobody but its owner has access.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "system.h"

int startlook(const char* stzPath, Look& structLook) {
  structLook.stzPath = stzPath;
  structLook.numFd = -1;
  return 0;
}

void endlook(Look& structLook) { structLook.numFd = -1; }

int lookstat(const Look& structLook, struct stat& structNow) {
  return lstat(structLook.stzPath, &structNow) != 0 ? errno : 0;
}

int maywrite(const Look& structLook, const struct stat& structSeen) {
  // The kernel decides by the effective ids; then the name must still show
  // the file judged (another file by that name since: EAGAIN, and a save
  // tried again judges it anew).
  int numAnswer = faccessat(AT_FDCWD, structLook.stzPath, W_OK, AT_EACCESS) == 0 ? 0 : errno;
  // A system that refuses the flag (a Linux C library or kernel before
  // faccessat2, a container's filter: EINVAL, ENOSYS, EPERM) still judges
  // by the real ids, which stand in while they are the effective ones.
  if ((numAnswer == EINVAL || numAnswer == ENOSYS || numAnswer == EPERM) && getuid() == geteuid() &&
      getgid() == getegid())
    numAnswer = access(structLook.stzPath, W_OK) == 0 ? 0 : errno;
  struct stat structNow;
  if (lstat(structLook.stzPath, &structNow) != 0) return errno;
  if (structNow.st_dev != structSeen.st_dev || structNow.st_ino != structSeen.st_ino) return EAGAIN;
  return numAnswer;
}

ssize_t readacl(const Look&, const struct stat&, char*, size_t) {
  errno = ENOTSUP;
  return -1;
}

int hasacl(int) { return 0; }

int removeacl(int) {
  errno = ENOTSUP;
  return -1;
}

int setacl(int, const char*, size_t) {
  errno = ENOTSUP;
  return -1;
}
