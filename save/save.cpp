// A file replaced whole: the old file judged once, a new file beside it
// written, given its access, flushed and closed, renamed over the old one,
// and the folder flushed. A failed step removes the new file and leaves the
// old one exactly as it was.

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "save.h"
#include "system.h"

namespace {

// The save's storage, fixed for the run: it allocates nothing. (Each call
// sets what it uses before it reads it: nothing is kept between calls.)
char aryAclbuf[numAclmax];  // the old file's ACL's bytes, as Oldfile::numAcllen says
char stzFolderbuf[PATH_MAX];  // the folder that holds the path
char stzTempbuf[PATH_MAX];    // the new file's name beside the old one

// The call made again for as long as a signal interrupts it: for the calls
// that may be interrupted (open, write, poll, fsync). Its result, or -1 with
// errno set.
template <typename Routine>
auto retried(Routine routineCall) {
  auto result = routineCall();
  while (result < 0 && errno == EINTR) result = routineCall();
  return result;
}

// An error that means the file system or the user cannot do it at all.
// EOPNOTSUPP is the same number as ENOTSUP on Linux, so its test is never
// the one that decides here; it is named for the systems where they differ.
bool isrefusal(int numError) {
  return numError == EPERM || numError == EINVAL || numError == ENOTSUP || numError == EOPNOTSUPP ||
         numError == ENOSYS;
}

// The error of an ACL call that says there is none, or none possible here.
bool isnoacl(int numError) { return numError == ENODATA || numError == ENOTSUP || numError == EOPNOTSUPP; }

// The old file as it was judged.
struct Oldfile {
  bool bRegular = false;   // a regular file to copy the access of; else the new file is made fresh
  struct stat structStat;  // its owner, group and mode
  size_t numAcllen = 0;    // its ACL's bytes as they are, in aryAclbuf; 0: none
  int numAclerror = 0;     // why its ACL could not be read; 0 when it could
};

// Where the last component of stzPath starts: after its last slash.
size_t namestart(const char* stzPath) {
  size_t numStart = 0;
  for (size_t numAt = 0; stzPath[numAt] != '\0'; ++numAt)
    if (stzPath[numAt] == '/') numStart = numAt + 1;
  return numStart;
}

// The folder that holds stzPath, what comes before its last slash, into
// stzFolder of PATH_MAX bytes (a path that long fails at its first look).
void folderof(const char* stzPath, char* stzFolder) {
  size_t numStart = namestart(stzPath);
  size_t numLen = numStart == 0 ? 0 : numStart == 1 ? 1 : std::min(numStart - 1, size_t(PATH_MAX) - 1);
  if (numLen == 0) {
    std::memcpy(stzFolder, ".", 2);
    return;
  }
  std::memcpy(stzFolder, stzPath, numLen);
  stzFolder[numLen] = '\0';
}

// Judges the old file through structLook, a look at it that neither
// follows a symlink nor opens it for reading or writing. 0, or the error
// that refuses the save.
int judgeopened(const Look& structLook, const char* stzFolder, Oldfile& structOld) {
  if (int numError = lookstat(structLook, structOld.structStat); numError != 0) return numError;
  // Swapped for another kind of file since the lstat: judged as none.
  if (!S_ISREG(structOld.structStat.st_mode)) return 0;
  // The kernel decides whether the saver may write it, as it would decide
  // an open for writing, without one: no lease of another process is
  // broken and no watcher sees a write.
  if (int numError = maywrite(structLook, structOld.structStat); numError != 0) return numError;
  // In a world-writable sticky folder, a file that belongs to neither the
  // saver nor the folder's owner may have been planted there: the new
  // content would go to whoever planted it. The kernel refuses to open such
  // a file there, and the save refuses to replace it.
  struct stat structFolder;
  if (stat(stzFolder, &structFolder) != 0) return errno;
  uid_t numOwner = structOld.structStat.st_uid;
  if ((structFolder.st_mode & S_ISVTX) != 0 && (structFolder.st_mode & S_IWOTH) != 0 && numOwner != geteuid() &&
      numOwner != structFolder.st_uid)
    return EPERM;
  // Its ACL. A refusal, or a system that cannot say (ENOTSUP), leaves the
  // ACL unread: the new file becomes the saver's alone. Any other error
  // (EIO, another file by that name since it was judged: EAGAIN, ...)
  // fails the save, as at every step.
  ssize_t numRead = readacl(structLook, structOld.structStat, aryAclbuf, sizeof aryAclbuf);
  if (numRead < 0 && !isrefusal(errno)) return errno;
  structOld.numAclerror = numRead < 0 ? errno : 0;
  structOld.numAcllen = numRead > 0 ? size_t(numRead) : 0;
  structOld.bRegular = true;
  return 0;
}

// Whether the symlink stzLink leads into /proc (as /dev/stdout leads to
// /proc/self/fd/1, one of the program's own descriptors, not a file): a
// target on its way whose folder is on /proc's file system. Each link is
// read, never followed by an open. 0 when it does not, numErrornotregular
// when it does, or the error that refuses the save.
int leadsintoproc(const char* stzLink) {
  struct stat structProc;
  if (stat("/proc", &structProc) != 0) return 0;  // no /proc: nothing leads into it
  static char stzAt[PATH_MAX], stzTarget[PATH_MAX], stzHolder[PATH_MAX];
  size_t numLen = std::strlen(stzLink);
  if (numLen >= sizeof stzAt) return ENAMETOOLONG;
  std::memcpy(stzAt, stzLink, numLen + 1);
  for (int numHop = 0; numHop < 40; ++numHop) {  // the kernel's own limit of links on a way
    // A relative target stands beside its link.
    size_t numKept = 0;
    if (size_t numBeside = namestart(stzAt); numBeside > 0) {
      std::memcpy(stzTarget, stzAt, numBeside);
      numKept = numBeside;
    }
    ssize_t numRead = readlinkat(AT_FDCWD, stzAt, stzTarget + numKept, sizeof stzTarget - numKept);
    if (numRead < 0) return errno == EINVAL ? 0 : errno;  // not a link: the way ends at a file
    if (size_t(numRead) >= sizeof stzTarget - numKept) return ENAMETOOLONG;
    if (stzTarget[numKept] == '/') {
      std::memmove(stzTarget, stzTarget + numKept, size_t(numRead));
      numKept = 0;
    }
    stzTarget[numKept + size_t(numRead)] = '\0';
    folderof(stzTarget, stzHolder);
    struct stat structHolder;
    if (stat(stzHolder, &structHolder) == 0 && structHolder.st_dev == structProc.st_dev) return numErrornotregular;
    std::memcpy(stzAt, stzTarget, numKept + size_t(numRead) + 1);
  }
  return ELOOP;
}

// Judges the old file once: what the name shows, that the saver may write
// it, and its owner, group, mode and ACL. A regular file is copied the
// access of; a symlink to one, or one that leads nowhere, is replaced as
// none, never followed; a folder refuses the save (EISDIR), anything else too
// (numErrornotregular), and so does a name whose target cannot be looked
// up (ELOOP, EACCES, ...). What a symlink shows is looked up by stat,
// never by opening it. No descriptor is kept. 0, or the error that
// refuses the save (also a file the saver may not write, a look refused).
int judgeoldfile(const char* stzPath, const char* stzFolder, Oldfile& structOld) {
  struct stat structItself;
  if (lstat(stzPath, &structItself) != 0) return errno == ENOENT ? 0 : errno;
  if (S_ISDIR(structItself.st_mode)) return EISDIR;
  if (S_ISLNK(structItself.st_mode)) {
    struct stat structShown;
    // Leading nowhere (to a name that is missing, or that no file could
    // hold, past a file) shows none.
    if (stat(stzPath, &structShown) != 0) return errno == ENOENT || errno == ENOTDIR ? 0 : errno;
    if (S_ISDIR(structShown.st_mode)) return EISDIR;
    if (!S_ISREG(structShown.st_mode)) return numErrornotregular;
    return leadsintoproc(stzPath);
  }
  if (!S_ISREG(structItself.st_mode)) return numErrornotregular;
  Look structLook;
  if (int numError = startlook(stzPath, structLook); numError != 0) return numError;
  int numError = judgeopened(structLook, stzFolder, structOld);
  endlook(structLook);
  return numError;
}

// Six letters for a temporary name, from the clock, the process and the
// try: a name taken already only costs another try, since the file is made
// only where no name stands (O_EXCL, which never follows a symlink).
void freshletters(char* stzTemp, size_t numAt, uint64_t numTry) {
  static const char aryLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  struct timespec structNow;
  clock_gettime(CLOCK_REALTIME, &structNow);
  uint64_t numMix = uint64_t(structNow.tv_nsec) ^ uint64_t(structNow.tv_sec) << 30 ^ uint64_t(getpid()) << 40 ^
                    (numTry + 1) * 0x9E3779B97F4A7C15u;
  numMix = (numMix ^ numMix >> 30) * 0xBF58476D1CE4E5B9u;
  numMix = (numMix ^ numMix >> 27) * 0x94D049BB133111EBu;
  numMix ^= numMix >> 31;
  for (size_t numLetter = 0; numLetter < 6; ++numLetter) {
    stzTemp[numAt + numLetter] = aryLetters[numMix % 62];
    numMix /= 62;
  }
}

// Makes the new file beside the old one, named stzTemp (of PATH_MAX bytes):
// the path, a dot and six letters, the pay file's name cut (never inside a
// UTF-8 character) so that the whole name fits the folder's limit, with
// numMode through the umask and the folder's default ACL. Each try is a
// fresh name: after an interruption the name tried may or may not have been
// made. The descriptor, or -1 with errno set (stzTemp then empty).
int createtemp(const char* stzPath, const char* stzFolder, char* stzTemp, mode_t numMode) {
  stzTemp[0] = '\0';
  size_t numStart = namestart(stzPath);
  size_t numName = std::strlen(stzPath + numStart);
  long numNamemax = pathconf(stzFolder, _PC_NAME_MAX);
  if (numNamemax <= 0) numNamemax = 255;  // the folder cannot say: the common limit
  size_t numKeep = numName;
  if (numKeep + 7 > size_t(numNamemax)) {
    numKeep = numNamemax > 7 ? size_t(numNamemax) - 7 : 0;
    while (numKeep > 0 && (static_cast<unsigned char>(stzPath[numStart + numKeep]) & 0xC0) == 0x80) --numKeep;
  }
  if (numStart + numKeep + 7 >= PATH_MAX) {
    errno = ENAMETOOLONG;
    return -1;
  }
  std::memcpy(stzTemp, stzPath, numStart + numKeep);
  std::memcpy(stzTemp + numStart + numKeep, ".XXXXXX", 8);
  size_t numAt = numStart + numKeep + 1;
  for (uint64_t numTry = 0; numTry < 100; ++numTry) {
    freshletters(stzTemp, numAt, numTry);
    int numFd = open(stzTemp, O_RDWR | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, numMode);
    if (numFd >= 0) return numFd;
    if (errno != EEXIST && errno != EINTR) break;
  }
  stzTemp[0] = '\0';
  return -1;
}

// Writes all numLen bytes to numFd, through interruptions and waits. False,
// with errno set, when a write fails or makes no progress.
bool writeall(int numFd, const char* aryBytes, size_t numLen) {
  while (numLen > 0) {
    ssize_t numWritten = retried([&] { return write(numFd, aryBytes, numLen); });
    if (numWritten < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // The wait made again after an interruption and after a passing lack
      // of resources (EAGAIN, as POSIX allows poll).
      struct pollfd structWait = {numFd, POLLOUT, 0};
      int numReady;
      while ((numReady = poll(&structWait, 1, -1)) < 0 && (errno == EINTR || errno == EAGAIN)) {
      }
      if (numReady < 0) return false;
      continue;
    }
    if (numWritten < 0) return false;
    if (numWritten == 0) {
      errno = EIO;  // no progress: a failure, never a retry for ever
      return false;
    }
    aryBytes += numWritten;
    numLen -= size_t(numWritten);
  }
  return true;
}

// Whether the file open as numFd has an access ACL, or may have one (the
// file system cannot tell).
bool mayhaveacl(int numFd) { return hasacl(numFd) != 0; }

// What the new file is, as fstat shows it: the saver's alone (no access for
// the group or others, no ACL), an exact copy of an old file without an
// ACL (as on a file system without modes or owners, where every file shows
// one owner and one mode), or neither, also when it cannot be told.
enum Shown { numNeither, numAlone, numCopy };
Shown shown(int numFd, const Oldfile& structOld) {
  struct stat structNow;
  if (fstat(numFd, &structNow) != 0 || mayhaveacl(numFd)) return numNeither;
  if (structNow.st_uid == geteuid() && (structNow.st_mode & 077) == 0) return numAlone;
  const struct stat& structWas = structOld.structStat;
  if (structNow.st_uid == structWas.st_uid && structNow.st_gid == structWas.st_gid &&
      (structNow.st_mode & 0777) == (structWas.st_mode & 0777) && structOld.numAcllen == 0 &&
      structOld.numAclerror == 0)
    return numCopy;
  return numNeither;
}

// After numRefusal refused numPart of the copy: the new file stays, or
// becomes, the saver's alone; on a file system without modes or owners an
// exact copy as shown will do. Each part that differs from the old file is
// not kept, for that reason. 0, or the error that fails the save.
int keepalone(int numFd, const Oldfile& structOld, int numRefusal, Keptpart numPart, Replaced& structDone) {
  // Built from 0600, the file is the saver's alone until the one call that
  // copies the ACL or the mode; that refused, it still is.
  Shown numShown = shown(numFd, structOld);
  if (numShown == numNeither) {
    if (fchmod(numFd, 0600) != 0) return errno;
    numShown = shown(numFd, structOld);
    if (numShown == numNeither) return numRefusal;
  }
  structDone.aryNotkept[numPart] = numRefusal;
  if (numShown == numCopy) return 0;
  struct stat structNow;
  if (fstat(numFd, &structNow) != 0) return errno;
  const struct stat& structWas = structOld.structStat;
  bool aryDiffers[numParts] = {structNow.st_uid != structWas.st_uid, structNow.st_gid != structWas.st_gid,
                               structOld.numAcllen != 0 || structOld.numAclerror != 0,
                               (structNow.st_mode & 0777) != (structWas.st_mode & 0777)};
  for (int numEach = 0; numEach < numParts; ++numEach)
    if (aryDiffers[numEach]) {
      structDone.aryNotkept[numEach] = numRefusal;
      structDone.bAlone = true;
    }
  return 0;
}

// Gives the new file, open as numFd, made 0600 and as structNew shows it,
// the old file's access. While it is the saver's alone, any ACL the
// folder's default gave it goes and the old group is set; then the old ACL
// or mode in one call; the old owner last. Only a refusal falls back
// (keepalone), or, for the owner alone, leaves the saver the owner with
// read and write. So at every step each user but the saver and the old
// owner falls into the same class of the old file's access, or has none.
// 0, or the error that fails the save.
int keepaccess(int numFd, const struct stat& structNew, const Oldfile& structOld, Replaced& structDone) {
  const struct stat& structWas = structOld.structStat;
  // An ACL that the folder's default gave the new file goes first: its
  // named entries would get back what the folder gave them once the mode
  // is set. One that cannot be removed fails the save, unless it is gone
  // already, or the file system cannot tell whether there is one and then
  // says it keeps none.
  int numInherited = hasacl(numFd);
  if (numInherited != 0 && removeacl(numFd) != 0 && errno != ENODATA && (numInherited > 0 || !isnoacl(errno)))
    return errno;
  if (structOld.numAclerror != 0) return keepalone(numFd, structOld, structOld.numAclerror, numPartacl, structDone);
  if (structNew.st_gid != structWas.st_gid && fchown(numFd, uid_t(-1), structWas.st_gid) != 0)
    return isrefusal(errno) ? keepalone(numFd, structOld, errno, numPartgroup, structDone) : errno;
  bool bAcl = structOld.numAcllen != 0;
  int numCopied = bAcl ? setacl(numFd, aryAclbuf, structOld.numAcllen)
                       : fchmod(numFd, structWas.st_mode & 0777);
  if (numCopied != 0)
    return isrefusal(errno) ? keepalone(numFd, structOld, errno, bAcl ? numPartacl : numPartmode, structDone)
                            : errno;
  if (structNew.st_uid == structWas.st_uid || fchown(numFd, structWas.st_uid, gid_t(-1)) == 0) return 0;
  if (!isrefusal(errno)) return errno;
  // The owner alone cannot be set: the saver, now the owner, keeps read
  // and write, the rest as copied.
  int numRefusal = structDone.aryNotkept[numPartowner] = errno;
  if ((structWas.st_mode & 0600) == 0600) return 0;
  struct stat structNow;
  if (fstat(numFd, &structNow) != 0) return errno;
  if (fchmod(numFd, (structNow.st_mode & 0777) | 0600) == 0) {
    structDone.aryNotkept[numPartmode] = numRefusal;
    return 0;
  }
  return isrefusal(errno) ? 0 : errno;
}

// Writes the new file: the content, its access, flushed and closed. The
// descriptor is released whatever close returns (never retried); after an
// interruption the data were already flushed by the fsync before it. 0, or
// the error that stopped it at numStep; numFd is -1 once the file is closed.
int writenewfile(int& numFd, const struct stat& structNew, const Oldfile& structOld, const char* aryContent,
                 size_t numLen, Replaced& structDone, Savestep& numStep) {
  numStep = numStepwrite;
  if (!writeall(numFd, aryContent, numLen)) return errno;
  numStep = numStepaccess;
  if (structOld.bRegular)
    if (int numError = keepaccess(numFd, structNew, structOld, structDone); numError != 0) return numError;
  numStep = numStepflush;
  if (retried([&] { return fsync(numFd); }) != 0) return errno;
  numStep = numStepclose;
  int numClosed = close(numFd);
  numFd = -1;
  return numClosed != 0 && errno != EINTR ? errno : 0;
}

// Narrows a new file that could not be removed to its owner, through its
// own descriptor: the one still open, or one opened afresh on that name
// that shows the very file made (numDev, numIno), never through a name
// that may have become a symlink. Whether it was narrowed.
bool narrowleft(int numFd, const char* stzTemp, dev_t numDev, ino_t numIno) {
  int numOwn = numFd;
  if (numOwn < 0) {
    numOwn = retried([&] { return open(stzTemp, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); });
    struct stat structNow;
    if (numOwn >= 0 && (fstat(numOwn, &structNow) != 0 || structNow.st_dev != numDev || structNow.st_ino != numIno)) {
      close(numOwn);
      numOwn = -1;
    }
    if (numOwn < 0) return false;
  }
  // With an ACL, the mode's group bits are its mask: none for every named entry.
  bool bNarrowed = fchmod(numOwn, 0600) == 0;
  if (numOwn != numFd) close(numOwn);
  return bNarrowed;
}

// Flushes the folder, once the file is in place: a failure does not undo
// the save, except that a file system that cannot flush a folder at all has
// nothing to say (EOPNOTSUPP as above). Its error, or 0.
int syncfolder(const char* stzFolder) {
  int numDir = retried([&] { return open(stzFolder, O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (numDir < 0) return errno;
  int numSynced = retried([&] { return fsync(numDir); });
  int numError = errno;
  close(numDir);
  if (numSynced == 0 || numError == EINVAL || numError == ENOTSUP || numError == EOPNOTSUPP) return 0;
  return numError;
}

}  // namespace

Replaced replacefile(const char* stzPath, const char* aryContent, size_t numLen, Outcomeroutine routineOutcome,
                     void* pContext) {
  Replaced structDone;
  char* stzFolder = stzFolderbuf;
  folderof(stzPath, stzFolder);
  Oldfile structOld;
  if ((structDone.numError = judgeoldfile(stzPath, stzFolder, structOld)) != 0) {
    structDone.numStep = numStepjudge;
    if (routineOutcome != nullptr) routineOutcome(structDone, pContext);
    return structDone;
  }
  // Every signal that can be held waits from before the new file exists
  // until the save's outcome is complete: renamed and the folder flushed,
  // or removed, and that outcome said (routineOutcome: what the new file
  // did not keep, a file left behind), so that no file is ever left behind
  // for a signal and nobody's loss of access goes untold; then a pending
  // one takes effect. SEGV, BUS, FPE, ILL and TRAP too, when another
  // process sends them: a real fault still ends the program at once, since
  // the kernel gives a held fault signal its default action. KILL and STOP
  // cannot be held. (A standard error that blocks then keeps a signal
  // waiting: the price of never losing those words.)
  sigset_t setHeld, setBefore;
  sigfillset(&setHeld);
  sigprocmask(SIG_BLOCK, &setHeld, &setBefore);
  char* stzTemp = stzTempbuf;
  // A fresh file as any program makes one; over an old regular file, one
  // the saver alone may read and write, until it is given the old access.
  int numFd = createtemp(stzPath, stzFolder, stzTemp, structOld.bRegular ? 0600 : 0666);
  if (numFd < 0) {
    structDone.numError = errno;
    structDone.numStep = numStepcreate;
    if (routineOutcome != nullptr) routineOutcome(structDone, pContext);
    sigprocmask(SIG_SETMASK, &setBefore, nullptr);
    return structDone;
  }
  struct stat structMade = {};
  Savestep numStep = numStepcreate;
  int numError = fstat(numFd, &structMade) != 0 ? errno : 0;
  if (numError == 0) numError = writenewfile(numFd, structMade, structOld, aryContent, numLen, structDone, numStep);
  if (numError == 0 && rename(stzTemp, stzPath) != 0) {
    numError = errno;
    numStep = numSteprename;
  }
  if (numError != 0) {
    structDone = Replaced{};
    structDone.numError = numError;
    structDone.numStep = numStep;
    if (unlink(stzTemp) != 0) {
      structDone.numLefterror = errno;
      std::memcpy(structDone.stzLeft, stzTemp, std::strlen(stzTemp) + 1);
      structDone.bLeftnarrowed = narrowleft(numFd, stzTemp, structMade.st_dev, structMade.st_ino);
    }
    if (numFd >= 0) close(numFd);
  } else {
    structDone.numSyncerror = syncfolder(stzFolder);
  }
  if (routineOutcome != nullptr) routineOutcome(structDone, pContext);
  sigprocmask(SIG_SETMASK, &setBefore, nullptr);
  return structDone;
}

const char* savewords(int numError) {
  if (numError == numErrornotregular) return "Not a regular file";
  if (numError == numErrorfolder) return "Is a directory";
  return std::strerror(numError);
}
