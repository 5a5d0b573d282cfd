// The pay file pay1.txt: tab-separated text with CR LF line breaks, in the
// working folder. Its whole content is composed in memory first and then
// replaces the old file in one step: it is written to a new file beside it,
// flushed to disk and renamed over pay1.txt, so a failed save leaves the old
// file exactly as it was and never leaves a half-written one.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "records/records.h"
#include "reports/reports.h"
#include "shell/shell.h"

namespace {

const char stzPayfile[] = "pay1.txt";

// The file's content. A record row holds at most 6 + 14 + 12 * 13 + 14 + 2
// bytes (ID, names, twelve numbers, tabs, line break); the header, the dash
// rows and the breaks before them fit in the spare 512.
char aryFilebuf[512 + numTablesize * 256];
size_t numFilelen = 0;
bool bFilefull = false;  // content did not fit: the save is refused, never cut short

void fileappend(const char* aryBytes, size_t numLen) {
  if (numLen > sizeof aryFilebuf - numFilelen) {
    bFilefull = true;
    return;
  }
  std::memcpy(aryFilebuf + numFilelen, aryBytes, numLen);
  numFilelen += numLen;
}

// Every line feed of a text goes to the file as carriage return, line feed.
void filetext(const char* stzText) {
  for (; *stzText != '\0'; ++stzText) {
    if (*stzText == '\n') fileappend("\r\n", 2);
    else fileappend(stzText, 1);
  }
}

void filewhole(int16_t numValue) {
  char aryBuffer[numFormatsize];
  int numLength = formatwhole(numValue, aryBuffer);
  fileappend(aryBuffer, size_t(numLength));
}

void filereal(double dblValue) {
  char aryBuffer[numFormatsize];
  int numLength = formatreal(dblValue, aryBuffer);
  fileappend(aryBuffer, size_t(numLength));
}

void filename(const char* aryStore) {
  for (numCtr2 = 0; numCtr2 < numNamesize; numCtr2++) fileappend(&aryStore[numNamesize * numCtr + numCtr2], 1);
}

void composefile() {
  numFilelen = 0;
  bFilefull = false;
  filetext("\n\n");
  filetext("\nEmp ID\tLast \tFirst \tRate \tWk 1 \tWk 2 \tReg hrs\tOT hrs\tGross\tFica \tFed  \tState\tCity \tTotal\tNet  \t");
  filetext("\n------\t-----\t------\t-----\t-----\t-----\t-------\t------\t-----\t-----\t-----\t-----\t-----\t-----\t-----\t");
  for (numCtr = 0; numCtr <= numArryval; numCtr++) {
    int i = numCtr;
    filetext("\n");
    if (aryEmpid[i] < 1) {
      filetext("No data for employee");
      continue;
    }
    filewhole(aryEmpid[i]);
    filetext("\t");
    filename(aryEmplname);
    filetext("\t");
    filename(aryEmpfname);
    const double* aryFields[] = {aryEmprate,   aryEmpwk1hrs,  aryEmpwk2hrs, aryEmpreghrs,
                                 aryEmpothrs,  aryEmpgross,   aryEmpficatx, aryEmpfedtx,
                                 aryEmpstatetx, aryEmpcitytx, aryEmptotaltx, aryEmpnet};
    for (const double* aryField : aryFields) {
      filetext("\t");
      filereal(aryField[i]);
    }
  }
}

bool writeall(int numFd, const char* aryBytes, size_t numLen) {
  while (numLen > 0) {
    ssize_t numWritten = write(numFd, aryBytes, numLen);
    if (numWritten < 0 && errno == EINTR) continue;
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

// The new file's mode: the permission bits of the old pay1.txt when that is
// a regular file itself (not a link to one), else a readable and writable
// file as the umask allows. Never setuid, setgid or sticky.
mode_t newmode(bool bOldregular, const struct stat& structOld) {
  if (bOldregular) return structOld.st_mode & 0777;
  mode_t numMask = umask(0);
  umask(numMask);
  return 0666 & ~numMask;
}

// Writes, flushes and renames the temporary file over pay1.txt. Returns 0,
// or the error that stopped it; then the temporary file is removed.
int writetemporary(bool bOldregular, const struct stat& structOld) {
  char stzTemp[] = "pay1.txt.XXXXXX";
  int numFd = mkstemp(stzTemp);
  if (numFd < 0) return errno;
  int numError = 0;
  if (!writeall(numFd, aryFilebuf, numFilelen)) numError = errno;
  // Replacing another user's file (as root): it stays that user's. Where
  // that is not allowed, keep at least the group, as far as it may be kept.
  if (numError == 0 && bOldregular && (structOld.st_uid != geteuid() || structOld.st_gid != getegid()) &&
      fchown(numFd, structOld.st_uid, structOld.st_gid) != 0) {
    if (geteuid() == 0) numError = errno;
    else (void)!fchown(numFd, uid_t(-1), structOld.st_gid);
  }
  if (numError == 0 && (fchmod(numFd, newmode(bOldregular, structOld)) != 0 || fsync(numFd) != 0))
    numError = errno;
  if (close(numFd) != 0 && numError == 0) numError = errno;
  if (numError == 0 && rename(stzTemp, stzPayfile) != 0) numError = errno;
  if (numError != 0) {
    unlink(stzTemp);
    return numError;
  }
  // Make the rename itself last; the file is already in place, so a folder
  // that cannot be synced does not undo the save.
  int numDir = open(".", O_RDONLY | O_DIRECTORY);
  if (numDir >= 0) {
    fsync(numDir);
    close(numDir);
  }
  return 0;
}

// Replaces pay1.txt with the composed content. Returns 0, or the error that
// stopped the save; then the old file is untouched and no new file is left.
int replacefile() {
  if (bFilefull) return EFBIG;
  struct stat structOld;
  bool bExists = stat(stzPayfile, &structOld) == 0;
  if (!bExists && errno != ENOENT) return errno;
  if (bExists && faccessat(AT_FDCWD, stzPayfile, W_OK, AT_EACCESS) != 0) return errno;
  bool bOldregular = lstat(stzPayfile, &structOld) == 0 && S_ISREG(structOld.st_mode);
  // A signal that ends the program waits until the temporary file is renamed
  // or removed, so that none is ever left behind; then it takes effect.
  sigset_t setHeld, setBefore;
  sigemptyset(&setHeld);
  for (int numSignal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&setHeld, numSignal);
  sigprocmask(SIG_BLOCK, &setHeld, &setBefore);
  int numError = writetemporary(bOldregular, structOld);
  sigprocmask(SIG_SETMASK, &setBefore, nullptr);
  return numError;
}

}  // namespace

void savedata() {
  composefile();
  int numError = replacefile();
  if (numError == 0) {
    writetext("\nData saved successfully.");
  } else {
    writetext("\nData could not be saved: ");
    writetext(std::strerror(numError));
  }
  writetext("\n");
}
