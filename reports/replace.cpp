// The pay file's atomic replace: the new content is written to a new file
// beside the pay file, flushed to disk and renamed over it, so a failed save
// leaves the old file exactly as it was and never leaves a half-written one.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "reports.h"

#include "dialogue.h"

namespace {

// fsync, through interruptions. 0, or -1 with errno set.
int syncretried(int numFd) {
  int numSynced;
  while ((numSynced = fsync(numFd)) != 0 && errno == EINTR) {
  }
  return numSynced;
}

// Makes the new file under the free name that mkstemp picks from stzTemp:
// the content, the old file's access (owner, group, mode, ACL), flushed to
// disk and closed. Returns 0, or the error that stopped it; stzTemp is then
// left empty when no file was made.
int writenewfile(char* stzTemp, const char* aryContent, size_t numLen) {
  int numFd;
  while ((numFd = mkstemp(stzTemp)) < 0 && errno == EINTR) {
  }
  if (numFd < 0) {
    int numError = errno;
    stzTemp[0] = '\0';
    return numError;
  }
  int numError = 0;
  if (!writeall(numFd, aryContent, numLen)) numError = errno;
  if (numError == 0) numError = keepaccess(numFd);
  if (numError == 0 && syncretried(numFd) != 0) numError = errno;
  // Never retried: the descriptor is released whatever close returns, and
  // after an interruption the data were already flushed by the fsync above.
  // Any other error (a network file system reports write errors here) fails.
  if (close(numFd) != 0 && errno != EINTR && numError == 0) numError = errno;
  return numError;
}

// Makes the rename itself last. The file is already in place, so a folder
// that cannot be synced does not undo the save; standard error says so,
// except on a file system that cannot sync a folder at all (EOPNOTSUPP is
// ENOTSUP on Linux: named for the systems where the two differ).
void syncfolder() {
  // The pay file's own folder: its path up to the last slash, or the
  // working folder for a bare name.
  std::string stzFolder = stzPayfile;
  size_t numSlash = stzFolder.find_last_of('/');
  stzFolder = numSlash == std::string::npos ? "." : stzFolder.substr(0, numSlash + 1);
  int numDir;
  while ((numDir = open(stzFolder.c_str(), O_RDONLY | O_DIRECTORY)) < 0 && errno == EINTR) {
  }
  int numSynced = numDir >= 0 ? syncretried(numDir) : -1;
  int numError = errno;
  if (numDir >= 0) close(numDir);
  if (numSynced != 0 && numError != EINVAL && numError != ENOTSUP && numError != EOPNOTSUPP) {
    std::string stzSubject = std::string("cannot sync the folder of ") + stzPayfile;
    sayproblem(stzSubject.c_str(), numError);
  }
}

// Removes the new file after a failed save. Where even that fails (a folder
// with the append-only attribute), the file is narrowed to its owner and
// standard error names it, since it holds the whole pay data.
void removenewfile(const char* stzTemp) {
  if (unlink(stzTemp) == 0) return;
  int numError = errno;
  (void)chmod(stzTemp, 0600);
  std::string stzSubject = std::string(stzTemp) + " left behind";
  sayproblem(stzSubject.c_str(), numError);
}

// Puts the new file in place of pay1.txt: writes it, renames it over the
// old one and syncs the folder. Returns 0, or the error that stopped it;
// then the new file is removed.
int movenewfile(const char* aryContent, size_t numLen) {
  std::string stzTemp = std::string(stzPayfile) + ".XXXXXX";  // beside the pay file, in its folder
  int numError = writenewfile(stzTemp.data(), aryContent, numLen);
  if (numError == 0 && rename(stzTemp.c_str(), stzPayfile) != 0) numError = errno;
  if (numError != 0) {
    if (stzTemp[0] != '\0') removenewfile(stzTemp.c_str());
    return numError;
  }
  saynotkept();
  syncfolder();
  return 0;
}

}  // namespace

int replacepayfile(const char* aryContent, size_t numLen) {
  if (int numError = judgeoldfile(); numError != 0) return numError;
  // Every signal that can be held waits until the temporary file is renamed
  // or removed, so that none is ever left behind; then a pending one takes
  // effect.
  sigset_t setBefore;
  holdsignals(&setBefore);
  int numError = movenewfile(aryContent, numLen);
  sigprocmask(SIG_SETMASK, &setBefore, nullptr);
  forgetoldfile();
  return numError;
}
