// A file replaced whole on Windows: what the name shows judged once, a new
// file beside it that only the saver may open written, flushed and closed,
// then put in place by the system's replace over an old file (which keeps
// the old file's security descriptor and attributes), or moved in as a fresh
// file with the access any new file gets in that folder. A failed step
// removes what the save made and leaves the old file exactly as it was.
//
// The old file or the new one is at the name at every moment, never
// neither: the system's replace moves the old file to a backup name before
// it moves the new one in, and where it fails halfway the backup is moved
// back. A console event that ends the program (Ctrl-C, Ctrl-Break, the
// window closed, a log-off) waits for the save: the save's own handler,
// called before any other, returns only once the save's outcome is
// complete and said, so that the program never ends between the two moves
// or with the new file left behind. (A process ended from outside, by the
// task manager, is ended wherever it is: the backup then holds the old
// file.)

#include <aclapi.h>
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "save.h"

namespace {

// The longest path the system takes, in UTF-16 units with its end.
constexpr DWORD numWidemax = 32768;

// The save's storage, fixed for the run: it allocates nothing. (Each call
// sets what it uses before it reads it: nothing is kept between calls.)
wchar_t aryGiven[numWidemax];    // the path as given
wchar_t aryPlain[numWidemax];    // its full path as the system makes it
wchar_t aryFull[numWidemax];     // the full path the save works on (long ones as \\?\)
wchar_t aryTemp[numWidemax];     // the new file's name beside it
wchar_t aryBackup[numWidemax];   // the old file's name while the system replaces it
wchar_t aryRoot[numWidemax];     // the volume that holds it
char aryNarrow[3 * numWidemax];  // a name in UTF-8
alignas(8) unsigned char aryTokenuser[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
alignas(8) unsigned char aryPrivate[sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + SECURITY_MAX_SID_SIZE];
alignas(8) unsigned char aryEmpty[sizeof(ACL)];
alignas(8) unsigned char aryDefault[65536];  // the saver's default DACL
alignas(8) unsigned char aryShownsd[65536];  // a file's security descriptor as the system shows it
SECURITY_DESCRIPTOR structPrivatesd;

// Held by the save, from before the new file exists until its outcome is
// said; the console events wait for it (holdevent).
SRWLOCK lockSaving = SRWLOCK_INIT;

// A console event that would end the program waits until the save is
// complete, then goes on to the program's own handlers and the system's.
BOOL WINAPI holdevent(DWORD) {
  AcquireSRWLockShared(&lockSaving);
  ReleaseSRWLockShared(&lockSaving);
  return FALSE;
}

// How often, and how far apart, a call that finds the file busy is made:
// about a second in all, as an antivirus scan or an indexer holds a file.
constexpr int numTries = 20;
constexpr DWORD numPause = 50;

// An error that says another handle holds the file a moment: open without
// sharing, locked, or deleted and not yet closed (which shows as a denial).
bool isbusy(DWORD numError) {
  return numError == ERROR_SHARING_VIOLATION || numError == ERROR_LOCK_VIOLATION ||
         numError == ERROR_ACCESS_DENIED;
}

// The call made again for about a second for as long as the file is busy.
// Whether it succeeded; else the last error is its own.
template <typename Routine>
bool patiently(Routine routineCall) {
  for (int numTry = 1;; ++numTry) {
    if (routineCall()) return true;
    DWORD numError = GetLastError();
    if (!isbusy(numError) || numTry == numTries) {
      SetLastError(numError);
      return false;
    }
    Sleep(numPause);
  }
}

// The last error, as the save's result carries it.
int lasterror() { return int(GetLastError()); }

// Opens stzPath for numAccess only (0: to look at it), shared with every
// other handle, patiently; not following a link where bItself. The handle,
// or INVALID_HANDLE_VALUE with the last error set.
HANDLE openshared(const wchar_t* stzPath, DWORD numAccess, bool bItself) {
  HANDLE handle = INVALID_HANDLE_VALUE;
  DWORD numFlags = FILE_FLAG_BACKUP_SEMANTICS | (bItself ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
  patiently([&] {
    handle = CreateFileW(stzPath, numAccess, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, numFlags, nullptr);
    return handle != INVALID_HANDLE_VALUE;
  });
  return handle;
}

// Whether anything stands at stzPath (a failed look but for a missing name
// counts as something, so that nothing is ever put over it).
bool standsat(const wchar_t* stzPath) {
  return GetFileAttributesW(stzPath) != INVALID_FILE_ATTRIBUTES || GetLastError() != ERROR_FILE_NOT_FOUND;
}

// Whether the name stzName (one component, as given) is one of the devices
// that every folder holds: CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM0-9 and
// LPT0-9 (also with the superscript digits), in any case, with any
// extension and trailing spaces.
bool isdevicename(const wchar_t* stzName) {
  size_t numLen = 0;
  while (stzName[numLen] != L'\0' && stzName[numLen] != L'.' && stzName[numLen] != L':') ++numLen;
  while (numLen > 0 && stzName[numLen - 1] == L' ') --numLen;
  // Whether the name's first numHow characters, in capitals, are stzDevice's.
  auto starts = [&](const char* stzDevice, size_t numHow) {
    for (size_t numAt = 0; numAt < numHow; ++numAt) {
      wchar_t chrAt = stzName[numAt];
      if (chrAt >= L'a' && chrAt <= L'z') chrAt = wchar_t(chrAt - L'a' + L'A');
      if (chrAt != wchar_t(stzDevice[numAt])) return false;
    }
    return true;
  };
  static const char* const aryDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (const char* stzDevice : aryDevices)
    if (std::strlen(stzDevice) == numLen && starts(stzDevice, numLen)) return true;
  if (numLen != 4 || !(starts("COM", 3) || starts("LPT", 3))) return false;
  wchar_t chrDigit = stzName[3];
  return (chrDigit >= L'0' && chrDigit <= L'9') || chrDigit == L'\u00B9' || chrDigit == L'\u00B2' ||
         chrDigit == L'\u00B3';
}

// Where the last component of the wide path stzPath starts: after its last
// separator, or after a drive's colon ("C:pay1.txt").
size_t namestart(const wchar_t* stzPath) {
  size_t numStart = 0;
  if (stzPath[0] != L'\0' && stzPath[1] == L':') numStart = 2;
  for (size_t numAt = 0; stzPath[numAt] != L'\0'; ++numAt)
    if (stzPath[numAt] == L'\\' || stzPath[numAt] == L'/') numStart = numAt + 1;
  return numStart;
}

// The full path of aryGiven into aryFull: as the system makes it, and one
// too long for the system's old limit in the form without a limit (\\?\,
// \\?\UNC\ for a share). 0, or the error.
int fullpath() {
  DWORD numLen = GetFullPathNameW(aryGiven, numWidemax, aryPlain, nullptr);
  if (numLen == 0) return lasterror();
  if (numLen >= numWidemax) return ERROR_FILENAME_EXCED_RANGE;
  const wchar_t* stzPrefix = L"";
  size_t numSkip = 0;
  // Long enough that the new file's name beside it may pass the old limit.
  if (numLen + 8 >= MAX_PATH && std::wcsncmp(aryPlain, L"\\\\?\\", 4) != 0 &&
      std::wcsncmp(aryPlain, L"\\\\.\\", 4) != 0) {
    if (aryPlain[0] == L'\\' && aryPlain[1] == L'\\') {
      stzPrefix = L"\\\\?\\UNC\\";
      numSkip = 2;
    } else {
      stzPrefix = L"\\\\?\\";
    }
  }
  size_t numPrefix = std::wcslen(stzPrefix);
  if (numPrefix + numLen - numSkip >= numWidemax) return ERROR_FILENAME_EXCED_RANGE;
  std::memcpy(aryFull, stzPrefix, numPrefix * sizeof(wchar_t));
  std::memcpy(aryFull + numPrefix, aryPlain + numSkip, (numLen - numSkip + 1) * sizeof(wchar_t));
  return 0;
}

// What the name shows.
enum Shows { numShowsnone, numShowslink, numShowsfile };

// The kind of the file open as handle: 0 for a regular file, or the error
// that refuses the save; bLink where it is a link (a symbolic link, a
// junction), judged by what it leads to.
int kindof(HANDLE handle, bool& bLink) {
  bLink = false;
  // A device, a pipe, a console: not a file on a disk. (The type is unknown
  // also where the system cannot tell, which it says.)
  SetLastError(NO_ERROR);
  DWORD numType = GetFileType(handle);
  if (numType == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR) return lasterror();
  if (numType != FILE_TYPE_DISK) return numErrornotregular;
  FILE_ATTRIBUTE_TAG_INFO structTag = {};
  if (!GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &structTag, sizeof structTag))
    return lasterror();
  if ((structTag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
      IsReparseTagNameSurrogate(structTag.ReparseTag)) {
    bLink = true;
    return 0;
  }
  if ((structTag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return numErrorfolder;
  if ((structTag.FileAttributes & FILE_ATTRIBUTE_DEVICE) != 0) return numErrornotregular;
  return 0;
}

// Whether two handles show the same file.
bool samefile(HANDLE handleOne, HANDLE handleOther) {
  BY_HANDLE_FILE_INFORMATION structOne, structOther;
  return GetFileInformationByHandle(handleOne, &structOne) &&
         GetFileInformationByHandle(handleOther, &structOther) &&
         structOne.dwVolumeSerialNumber == structOther.dwVolumeSerialNumber &&
         structOne.nFileIndexHigh == structOther.nFileIndexHigh &&
         structOne.nFileIndexLow == structOther.nFileIndexLow;
}

// Judges what the name shows, once, before anything is made: a regular file
// to replace (numShowsfile), a link to one or to nothing (numShowslink: the
// link itself is replaced, never written through), or nothing
// (numShowsnone). A folder refuses the save (numErrorfolder), and so does
// a device by any name, a stream of a file, anything else that is not a
// regular file (numErrornotregular), and a name that cannot be looked at.
// The saver must be allowed to write the old file and to remove it from the
// folder, which the system's replace does, as the system decides: an open
// for that, which writes nothing. No handle is kept. 0, or the error.
int judgeoldfile(Shows& numShows) {
  numShows = numShowsnone;
  if (isdevicename(aryGiven + namestart(aryGiven))) return numErrornotregular;
  if (std::wcsncmp(aryFull, L"\\\\.\\", 4) == 0) return numErrornotregular;  // the devices' own names
  // A colon past the drive's names a stream of a file.
  size_t numAt = std::wcsncmp(aryFull, L"\\\\?\\", 4) == 0 ? 4 : 0;
  if (aryFull[numAt] != L'\0' && aryFull[numAt + 1] == L':') numAt += 2;
  if (std::wcschr(aryFull + numAt, L':') != nullptr) return numErrornotregular;
  HANDLE handleLook = openshared(aryFull, 0, true);
  if (handleLook == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND ? 0 : lasterror();
  bool bLink = false;
  int numError = kindof(handleLook, bLink);
  if (numError == 0 && bLink) {
    // What the link leads to: a link that leads nowhere is replaced as
    // none; one that leads to anything but a regular file refuses it.
    HANDLE handleShown = openshared(aryFull, 0, false);
    if (handleShown == INVALID_HANDLE_VALUE) {
      DWORD numShown = GetLastError();
      numError = numShown == ERROR_FILE_NOT_FOUND || numShown == ERROR_PATH_NOT_FOUND ? 0 : int(numShown);
    } else {
      bool bOnward = false;
      numError = kindof(handleShown, bOnward);
      if (numError == 0 && bOnward) numError = numErrornotregular;
      CloseHandle(handleShown);
    }
    if (numError == 0) numShows = numShowslink;
  } else if (numError == 0) {
    BY_HANDLE_FILE_INFORMATION structInfo;
    if (!GetFileInformationByHandle(handleLook, &structInfo)) {
      numError = lasterror();
    } else if ((structInfo.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
      numError = ERROR_ACCESS_DENIED;  // as the system refuses to write it
    } else {
      HANDLE handleMay = openshared(aryFull, FILE_WRITE_DATA | DELETE, true);
      if (handleMay == INVALID_HANDLE_VALUE) {
        numError = lasterror();
      } else {
        // Another file by that name since the look, as another program
        // changes it: refused as a file held by another.
        if (!samefile(handleLook, handleMay)) numError = ERROR_SHARING_VIOLATION;
        CloseHandle(handleMay);
      }
      if (numError == 0) numShows = numShowsfile;
    }
  }
  CloseHandle(handleLook);
  return numError;
}

// The saver: the user of the process's token, into aryTokenuser. Its SID,
// or nullptr with the last error set.
PSID saver() {
  HANDLE handleToken;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &handleToken)) return nullptr;
  DWORD numLen = 0;
  BOOL bGot = GetTokenInformation(handleToken, TokenUser, aryTokenuser, sizeof aryTokenuser, &numLen);
  DWORD numError = GetLastError();
  CloseHandle(handleToken);
  SetLastError(numError);
  return bGot ? reinterpret_cast<TOKEN_USER*>(aryTokenuser)->User.Sid : nullptr;
}

// The security descriptor that lets only the saver in, full access,
// inheriting nothing: structPrivatesd, with its DACL in aryPrivate. 0, or
// the error.
int privatesd() {
  PSID pSaver = saver();
  if (pSaver == nullptr) return lasterror();
  PACL pAcl = reinterpret_cast<PACL>(aryPrivate);
  if (!InitializeAcl(pAcl, sizeof aryPrivate, ACL_REVISION) ||
      !AddAccessAllowedAce(pAcl, ACL_REVISION, FILE_ALL_ACCESS, pSaver) ||
      !InitializeSecurityDescriptor(&structPrivatesd, SECURITY_DESCRIPTOR_REVISION) ||
      !SetSecurityDescriptorDacl(&structPrivatesd, TRUE, pAcl, FALSE) ||
      !SetSecurityDescriptorControl(&structPrivatesd, SE_DACL_PROTECTED, SE_DACL_PROTECTED))
    return lasterror();
  return 0;
}

// Whether the volume of aryFull keeps security descriptors (a FAT disk
// keeps none: every file there is anyone's), and the longest name its
// folders take, in UTF-16 units.
void volumeof(bool& bAcls, size_t& numNamemax) {
  bAcls = true;
  numNamemax = 255;  // the common limit, where the volume cannot say
  DWORD numMax = 0, numFlags = 0;
  if (!GetVolumePathNameW(aryFull, aryRoot, numWidemax)) return;
  // Asked through a handle on the volume's root folder, for its flags and
  // limit alone: its label is never read (which may need the device).
  HANDLE handleRoot = CreateFileW(aryRoot, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handleRoot == INVALID_HANDLE_VALUE) return;
  if (GetVolumeInformationByHandleW(handleRoot, nullptr, 0, nullptr, &numMax, &numFlags, nullptr, 0)) {
    bAcls = (numFlags & FILE_PERSISTENT_ACLS) != 0;
    if (numMax > 0) numNamemax = numMax;
  }
  CloseHandle(handleRoot);
}

// Six letters for a temporary name, from the clock, the process and the
// try: a name taken already only costs another try.
void freshletters(wchar_t* stzName, size_t numAt, uint64_t numTry) {
  static const char aryLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  LARGE_INTEGER structNow;
  QueryPerformanceCounter(&structNow);
  uint64_t numMix = uint64_t(structNow.QuadPart) ^ uint64_t(GetCurrentProcessId()) << 40 ^
                    (numTry + 1) * 0x9E3779B97F4A7C15u;
  numMix = (numMix ^ numMix >> 30) * 0xBF58476D1CE4E5B9u;
  numMix = (numMix ^ numMix >> 27) * 0x94D049BB133111EBu;
  numMix ^= numMix >> 31;
  for (size_t numLetter = 0; numLetter < 6; ++numLetter) {
    stzName[numAt + numLetter] = wchar_t(aryLetters[numMix % 62]);
    numMix /= 62;
  }
}

// A name beside the pay file in stzName: the full path, a dot and six
// letters, the pay file's name cut (never inside a character) so that the
// whole name fits the folder's limit. Where the six letters go, or 0 where
// the path is too long.
size_t besidename(wchar_t* stzName, size_t numNamemax) {
  size_t numStart = namestart(aryFull);
  size_t numName = std::wcslen(aryFull + numStart);
  size_t numKeep = numName;
  if (numKeep + 7 > numNamemax) {
    numKeep = numNamemax > 7 ? numNamemax - 7 : 0;
    // Not between the two halves of a character beyond the first 65536.
    if (numKeep > 0 && aryFull[numStart + numKeep] >= 0xDC00 && aryFull[numStart + numKeep] <= 0xDFFF)
      --numKeep;
  }
  if (numStart + numKeep + 8 > numWidemax) return 0;
  std::memcpy(stzName, aryFull, (numStart + numKeep) * sizeof(wchar_t));
  std::memcpy(stzName + numStart + numKeep, L".XXXXXX", 8 * sizeof(wchar_t));
  return numStart + numKeep + 1;
}

// Makes the new file beside the old one, named aryTemp, where no name
// stands, for writing, shared with nobody while it is written, with the
// security descriptor that lets only the saver in (where the volume keeps
// one). The handle, or INVALID_HANDLE_VALUE with the last error set
// (aryTemp then empty).
HANDLE createtemp(bool bAcls, size_t numNamemax) {
  aryTemp[0] = L'\0';
  size_t numAt = besidename(aryTemp, numNamemax);
  if (numAt == 0) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return INVALID_HANDLE_VALUE;
  }
  SECURITY_ATTRIBUTES structPrivate = {sizeof structPrivate, &structPrivatesd, FALSE};
  for (uint64_t numTry = 0; numTry < 100; ++numTry) {
    freshletters(aryTemp, numAt, numTry);
    HANDLE handle = CreateFileW(aryTemp, GENERIC_WRITE, 0, bAcls ? &structPrivate : nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) return handle;
    if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  DWORD numError = GetLastError();
  aryTemp[0] = L'\0';
  SetLastError(numError);
  return INVALID_HANDLE_VALUE;
}

// A name for the old file while the system replaces it, in aryBackup, where
// nothing stands. 0, or the error.
int backupname(size_t numNamemax) {
  size_t numAt = besidename(aryBackup, numNamemax);
  if (numAt == 0) return ERROR_FILENAME_EXCED_RANGE;
  for (uint64_t numTry = 0; numTry < 100; ++numTry) {
    freshletters(aryBackup, numAt, numTry + 100);
    if (!standsat(aryBackup)) return 0;
  }
  return ERROR_FILE_EXISTS;
}

// Writes all numLen bytes to handle. 0, or the error (a write that makes no
// progress is a failure, never a retry for ever).
int writeall(HANDLE handle, const char* aryBytes, size_t numLen) {
  while (numLen > 0) {
    DWORD numChunk = numLen > (DWORD(1) << 30) ? DWORD(1) << 30 : DWORD(numLen);
    DWORD numWritten = 0;
    if (!WriteFile(handle, aryBytes, numChunk, &numWritten, nullptr)) return lasterror();
    if (numWritten == 0) return ERROR_WRITE_FAULT;
    aryBytes += numWritten;
    numLen -= numWritten;
  }
  return 0;
}

// Gives the new file, by its name stzName, the access any new file gets in
// its folder: the DACL it inherits there, or, where the folder gives
// nothing to inherit, the saver's default DACL, as the system gives a new
// file then. 0, or the error.
int freshaccess(wchar_t* stzName) {
  PACL pEmpty = reinterpret_cast<PACL>(aryEmpty);
  if (!InitializeAcl(pEmpty, sizeof aryEmpty, ACL_REVISION)) return lasterror();
  DWORD numInfo = DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION;
  if (DWORD numError =
          SetNamedSecurityInfoW(stzName, SE_FILE_OBJECT, numInfo, nullptr, nullptr, pEmpty, nullptr);
      numError != ERROR_SUCCESS)
    return int(numError);
  DWORD numNeed = 0;
  BOOL bPresent = FALSE, bDefaulted = FALSE;
  PACL pShown = nullptr;
  if (!GetFileSecurityW(stzName, DACL_SECURITY_INFORMATION, aryShownsd, sizeof aryShownsd, &numNeed) ||
      !GetSecurityDescriptorDacl(aryShownsd, &bPresent, &pShown, &bDefaulted))
    return lasterror();
  if (bPresent && pShown != nullptr && pShown->AceCount == 0) {
    HANDLE handleToken;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &handleToken)) return lasterror();
    BOOL bGot = GetTokenInformation(handleToken, TokenDefaultDacl, aryDefault, sizeof aryDefault, &numNeed);
    DWORD numError = GetLastError();
    CloseHandle(handleToken);
    if (!bGot) return int(numError);
    PACL pDefault = reinterpret_cast<TOKEN_DEFAULT_DACL*>(aryDefault)->DefaultDacl;
    if (pDefault != nullptr)
      if (DWORD numSet =
              SetNamedSecurityInfoW(stzName, SE_FILE_OBJECT, numInfo, nullptr, nullptr, pDefault, nullptr);
          numSet != ERROR_SUCCESS)
        return int(numSet);
  }
  return 0;
}

// Narrows a new file that could not be removed to the saver again, by its
// name. Whether it was narrowed.
bool narrowleft(wchar_t* stzName) {
  return SetNamedSecurityInfoW(stzName, SE_FILE_OBJECT,
                               DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                               nullptr, reinterpret_cast<PACL>(aryPrivate), nullptr) == ERROR_SUCCESS;
}

// The file at stzName removed, patiently. 0, or the error.
int removed(const wchar_t* stzName) {
  return patiently([&] { return DeleteFileW(stzName) != 0; }) ? 0 : lasterror();
}

// A file the save could not remove, named in the result (in UTF-8, cut on
// a character where the result cannot hold it all).
void leftbehind(const wchar_t* stzName, int numError, bool bNarrowed, Replaced& structDone) {
  int numLen =
      WideCharToMultiByte(CP_UTF8, 0, stzName, -1, aryNarrow, int(sizeof aryNarrow), nullptr, nullptr);
  size_t numKeep = numLen > 0 ? size_t(numLen) - 1 : 0;
  if (numKeep > sizeof structDone.stzLeft - 1) {
    numKeep = sizeof structDone.stzLeft - 1;
    while (numKeep > 0 && (static_cast<unsigned char>(aryNarrow[numKeep]) & 0xC0) == 0x80) --numKeep;
  }
  std::memcpy(structDone.stzLeft, aryNarrow, numKeep);
  structDone.stzLeft[numKeep] = '\0';
  structDone.numLefterror = numError;
  structDone.bLeftnarrowed = bNarrowed;
}

// Puts the new file, closed, in the old one's place by the system's
// replace, the old file kept under aryBackup until the new one is in place
// and then removed. A replace that fails halfway, the old file under the
// backup name and nothing at its own, is undone: the backup moved back. 0,
// or the error (the old file then where it was, or named in structDone).
int replaceold(size_t numNamemax, Replaced& structDone) {
  if (int numError = backupname(numNamemax); numError != 0) return numError;
  bool bReplaced = false;
  DWORD numError = 0;
  for (int numTry = 1; !bReplaced; ++numTry) {
    bReplaced = ReplaceFileW(aryFull, aryTemp, aryBackup, 0, nullptr, nullptr) != 0;
    numError = bReplaced ? 0 : GetLastError();
    // Tried again only while nothing was moved.
    if (bReplaced || !isbusy(numError) || numTry == numTries || standsat(aryBackup)) break;
    Sleep(numPause);
  }
  // What the new file did not keep: nothing to tell, since the system's
  // replace keeps the old file's security descriptor and attributes, or fails.
  if (bReplaced) {
    if (int numLeft = removed(aryBackup); numLeft != 0) leftbehind(aryBackup, numLeft, false, structDone);
    return 0;
  }
  if (standsat(aryBackup)) {
    bool bBack = !standsat(aryFull) &&
                 patiently([&] { return MoveFileExW(aryBackup, aryFull, MOVEFILE_WRITE_THROUGH) != 0; });
    if (!bBack) leftbehind(aryBackup, lasterror(), false, structDone);
  }
  return int(numError);
}

// A file replaced whole, the signals' part aside: the result, its outcome
// not yet said.
Replaced replaced(const char* stzPath, const char* aryContent, size_t numLen) {
  Replaced structDone;
  Shows numShows = numShowsnone;
  structDone.numStep = numStepjudge;
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, stzPath, -1, aryGiven, int(numWidemax)) == 0) {
    structDone.numError = lasterror();
    return structDone;
  }
  if ((structDone.numError = fullpath()) != 0 || (structDone.numError = judgeoldfile(numShows)) != 0)
    return structDone;
  bool bAcls = true;
  size_t numNamemax = 255;
  volumeof(bAcls, numNamemax);
  structDone.numStep = numStepcreate;
  if (bAcls && (structDone.numError = privatesd()) != 0) return structDone;
  HANDLE handle = createtemp(bAcls, numNamemax);
  if (handle == INVALID_HANDLE_VALUE) {
    structDone.numError = lasterror();
    return structDone;
  }
  Savestep numStep = numStepwrite;
  int numError = writeall(handle, aryContent, numLen);
  if (numError == 0) {
    numStep = numStepflush;
    if (!FlushFileBuffers(handle)) numError = lasterror();
  }
  bool bClosed = CloseHandle(handle) != 0;
  if (numError == 0 && !bClosed) {
    numStep = numStepclose;
    numError = lasterror();
  }
  // A fresh file, also one that replaces a link, takes the access any new
  // file gets here; the system's replace gives the new file the old one's.
  bool bPrivate = bAcls;
  if (numError == 0 && numShows != numShowsfile && bAcls) {
    numStep = numStepaccess;
    bPrivate = false;
    numError = freshaccess(aryTemp);
  }
  if (numError == 0) {
    numStep = numSteprename;
    if (numShows == numShowsfile) {
      numError = replaceold(numNamemax, structDone);
    } else {
      DWORD numFlags = MOVEFILE_WRITE_THROUGH | (numShows == numShowslink ? MOVEFILE_REPLACE_EXISTING : 0);
      if (!patiently([&] { return MoveFileExW(aryTemp, aryFull, numFlags) != 0; })) numError = lasterror();
    }
  }
  if (numError != 0) {
    structDone.numError = numError;
    structDone.numStep = numStep;
    // (An old file that could not be put back is named before all.)
    if (int numLeft = removed(aryTemp); numLeft != 0 && structDone.stzLeft[0] == '\0')
      leftbehind(aryTemp, numLeft, bPrivate || (bAcls && narrowleft(aryTemp)), structDone);
    return structDone;
  }
  structDone.numStep = numStepnone;
  return structDone;
}

}  // namespace

Replaced replacefile(const char* stzPath, const char* aryContent, size_t numLen,
                     Outcomeroutine routineOutcome, void* pContext) {
  // The console's events wait from before the new file exists until the
  // outcome is complete and said (holdevent).
  AcquireSRWLockExclusive(&lockSaving);
  SetConsoleCtrlHandler(holdevent, TRUE);
  Replaced structDone = replaced(stzPath, aryContent, numLen);
  if (routineOutcome != nullptr) routineOutcome(structDone, pContext);
  ReleaseSRWLockExclusive(&lockSaving);
  SetConsoleCtrlHandler(holdevent, FALSE);
  return structDone;
}
