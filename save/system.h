// The save's calls that differ between systems (private to the save): one
// file per system beside this header, chosen by the build: system_linux.cpp
// (descriptors that only name a file, /proc/self/fd, the ACL as an extended
// attribute) and system_posix.cpp (POSIX calls alone, for the BSDs and
// macOS). Each routine returns what happened and keeps nothing.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

// A look at the old file that neither follows a symlink nor opens the file
// for reading or writing: through a descriptor that only names the file
// where the system has one (numFd), else through its name alone (numFd -1),
// and then each look re-checks that the name still shows the file judged.
struct Look {
  int numFd = -1;
  const char* stzPath = nullptr;
};

// Starts a look at the file by stzPath. 0, or the error.
int startlook(const char* stzPath, Look& structLook);
// Ends it; nothing is kept.
void endlook(Look& structLook);
// The file looked at as it is now (a symlink by that name shows as one).
// 0, or the error.
int lookstat(const Look& structLook, struct stat& structNow);
// Whether the saver may write the file looked at, which showed as
// structSeen: the kernel decides, as it would an open for writing, without
// one (no lease is broken, no watcher sees a write). 0, or the error that
// refuses the save; EAGAIN where the name no longer shows that file.
int maywrite(const Look& structLook, const struct stat& structSeen);
// The access ACL of the file looked at, its bytes as they are, into
// aryInto (numSize bytes): their number, 0 where it has none (or its file
// system keeps none), or -1 with errno: ENOTSUP where the system cannot
// say, EAGAIN where the name no longer shows that file, or the error.
ssize_t readacl(const Look& structLook, const struct stat& structSeen, char* aryInto, size_t numSize);

// The access ACL of the file open as numFd: whether it has one (1), has
// none (0), or it cannot be told (-1, errno set). A file this build cannot
// see an ACL of shows none: made 0600, nobody but its owner has access.
int hasacl(int numFd);
// Removes it. 0, or -1 with errno (ENODATA: there was none).
int removeacl(int numFd);
// Sets it to the numLen bytes at aryAcl, as read by readacl. 0, or -1 with
// errno.
int setacl(int numFd, const char* aryAcl, size_t numLen);

// The largest ACL that readacl reads.
inline constexpr size_t numAclmax = 65536;
