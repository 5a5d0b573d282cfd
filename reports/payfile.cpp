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
#include "shell/dialogue.h"

const char stzPayfile[] = "pay1.txt";

namespace {

const char stzFileheader[] =
    "\r\nEmp ID\tLast \tFirst \tRate \tWk 1 \tWk 2 \tReg hrs\tOT hrs\tGross\tFica \tFed  \tState\tCity \tTotal\tNet  \t";
const char stzFiledashes[] =
    "\r\n------\t-----\t------\t-----\t-----\t-----\t-------\t------\t-----\t-----\t-----\t-----\t-----\t-----\t-----\t";

// The file's content, which a full table of the longest rows fills exactly.
// The longest row the program can write is its line break (2), an ID of
// five digits (an ID below 1 writes the shorter no-data row), then two names
// of seven bytes and twelve numbers, each after a tab, each number at most
// numRealmax bytes ("-1.23457e-308") but two: only a week above 40 hours
// gives overtime, and then that week's hours and the overtime hours are
// positive, so without a sign (at most "1.23457e+100", 12 bytes); without
// overtime they read "0". 189 bytes in all.
constexpr size_t numRowmax = 2 + 5 + 1 + numNamesize + 1 + numNamesize + numNumberfields * (1 + numRealmax) - 2;
char aryFilebuf[4 + (sizeof stzFileheader - 1) + (sizeof stzFiledashes - 1) + numTablesize * numRowmax];
size_t numFilelen = 0;

void fileappend(const char* aryBytes, size_t numLen) {
  std::memcpy(aryFilebuf + numFilelen, aryBytes, numLen);
  numFilelen += numLen;
}

// Every column after the names, in the file's order: a tab, then the number.
const Rowcolumn aryFilecolumns[] = {
    {"\t", aryEmprate},   {"\t", aryEmpwk1hrs},  {"\t", aryEmpwk2hrs},  {"\t", aryEmpreghrs},
    {"\t", aryEmpothrs},  {"\t", aryEmpgross},   {"\t", aryEmpficatx},  {"\t", aryEmpfedtx},
    {"\t", aryEmpstatetx}, {"\t", aryEmpcitytx}, {"\t", aryEmptotaltx}, {"\t", aryEmpnet},
};
static_assert(sizeof aryFilecolumns / sizeof aryFilecolumns[0] == numNumberfields);

void composefile() {
  numFilelen = 0;
  fileappend("\r\n\r\n", 4);
  fileappend(stzFileheader, sizeof stzFileheader - 1);
  fileappend(stzFiledashes, sizeof stzFiledashes - 1);
  for (numCtr = 0; numCtr <= numArryval; numCtr++) {
    fileappend("\r\n", 2);
    writerecordrow(fileappend, numCtr, aryFilecolumns, numNumberfields);
  }
}

// The mode of a pay file that replaces no regular file: readable and
// writable as the umask allows.
mode_t freshmode() {
  mode_t numMask = umask(0);
  umask(numMask);
  return 0666 & ~numMask;
}

// fsync, through interruptions. 0, or -1 with errno set.
int syncretried(int numFd) {
  int numSynced;
  while ((numSynced = fsync(numFd)) != 0 && errno == EINTR) {
  }
  return numSynced;
}

// Makes the new file under the free name that mkstemp picks from stzTemp:
// the composed content, the old file's access (owner, group, mode, ACL),
// flushed to disk and closed. structOld is the old pay1.txt when that is a
// regular file, else null. Returns 0, or the error that stopped it; stzTemp is then left empty
// when no file was made.
int writenewfile(char* stzTemp, const struct stat* structOld) {
  int numFd;
  while ((numFd = mkstemp(stzTemp)) < 0 && errno == EINTR) {
  }
  if (numFd < 0) {
    int numError = errno;
    stzTemp[0] = '\0';
    return numError;
  }
  int numError = 0;
  if (!writeall(numFd, aryFilebuf, numFilelen)) numError = errno;
  if (numError == 0) numError = keepaccess(numFd, structOld, freshmode());
  if (numError == 0 && syncretried(numFd) != 0) numError = errno;
  // Never retried: the descriptor is released whatever close returns, and
  // after an interruption the data were already flushed by the fsync above.
  // Any other error (a network file system reports write errors here) fails.
  if (close(numFd) != 0 && errno != EINTR && numError == 0) numError = errno;
  return numError;
}

// Makes the rename itself last. The file is already in place, so a folder
// that cannot be synced does not undo the save; standard error says so,
// except on a file system that cannot sync a folder at all.
void syncfolder() {
  int numDir;
  while ((numDir = open(".", O_RDONLY | O_DIRECTORY)) < 0 && errno == EINTR) {
  }
  int numSynced = numDir >= 0 ? syncretried(numDir) : -1;
  int numError = errno;
  if (numDir >= 0) close(numDir);
  if (numSynced != 0 && numError != EINVAL && numError != ENOTSUP && numError != EOPNOTSUPP) {
    char stzSubject[64];
    std::snprintf(stzSubject, sizeof stzSubject, "cannot sync the folder of %s", stzPayfile);
    sayproblem(stzSubject, numError);
  }
}

// Removes the new file after a failed save. Where even that fails (a folder
// with the append-only attribute), the file is narrowed to its owner and
// standard error names it, since it holds the whole pay data.
void removenewfile(const char* stzTemp) {
  if (unlink(stzTemp) == 0) return;
  int numError = errno;
  (void)chmod(stzTemp, 0600);
  char stzSubject[64];
  std::snprintf(stzSubject, sizeof stzSubject, "%s left behind", stzTemp);
  sayproblem(stzSubject, numError);
}

// Puts the new file in place of pay1.txt: writes it, renames it over the
// old one and syncs the folder. Returns 0, or the error that stopped it;
// then the new file is removed.
int movenewfile(const struct stat* structOld) {
  char stzTemp[sizeof stzPayfile + 7];
  std::snprintf(stzTemp, sizeof stzTemp, "%s.XXXXXX", stzPayfile);
  int numError = writenewfile(stzTemp, structOld);
  if (numError == 0 && rename(stzTemp, stzPayfile) != 0) numError = errno;
  if (numError != 0) {
    if (stzTemp[0] != '\0') removenewfile(stzTemp);
    return numError;
  }
  syncfolder();
  return 0;
}

// Replaces pay1.txt with the composed content. Returns 0, or the error that
// stopped the save; then the old file is untouched and no new file is left.
int replacefile() {
  // pay1.txt is judged as itself: a symlink by that name is replaced, never
  // followed, whatever it points to.
  struct stat structItself;
  bool bExists = lstat(stzPayfile, &structItself) == 0;
  if (!bExists && errno != ENOENT) return errno;
  bool bRegular = bExists && S_ISREG(structItself.st_mode);
  if (bExists && S_ISDIR(structItself.st_mode)) return EISDIR;
  // A pay file that the user may not write is not replaced behind its back.
  if (bRegular && faccessat(AT_FDCWD, stzPayfile, W_OK, AT_EACCESS) != 0) return errno;
  // Every signal that can be held waits until the temporary file is renamed
  // or removed, so that none is ever left behind; then a pending one takes
  // effect.
  sigset_t setBefore;
  holdsignals(&setBefore);
  int numError = movenewfile(bRegular ? &structItself : nullptr);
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
