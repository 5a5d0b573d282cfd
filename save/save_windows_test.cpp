// The save on Windows on its own: linked alone, it makes a fresh file and
// replaces an old one by any form of its name, leaving nothing beside it;
// refuses a folder, a device's name and a stream; takes a name in UTF-8 of
// any characters and of the longest length; waits a moment for a file that
// another handle holds, and fails with the system's words where it stays
// held, the old file as it was.

#include <aclapi.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "save.h"

namespace {

std::wstring wide(const std::string& text) {
  std::wstring result(text.size() + 1, L'\0');
  int count = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, result.data(), int(result.size()));
  result.resize(count > 0 ? size_t(count) - 1 : 0);
  return result;
}

std::string narrow(const std::wstring& text) {
  std::string result(3 * text.size() + 1, '\0');
  int count =
      WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, result.data(), int(result.size()), nullptr, nullptr);
  result.resize(count > 0 ? size_t(count) - 1 : 0);
  return result;
}

std::string readall(const std::wstring& path) {
  HANDLE file =
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "<missing>";
  std::string all;
  char buffer[4096];
  DWORD count = 0;
  while (ReadFile(file, buffer, sizeof buffer, &count, nullptr) && count > 0) all.append(buffer, count);
  CloseHandle(file);
  return all;
}

void writefile(const std::wstring& path, const std::string& bytes) {
  HANDLE file =
      CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();
  DWORD count = 0;
  ASSERT_TRUE(WriteFile(file, bytes.data(), DWORD(bytes.size()), &count, nullptr));
  CloseHandle(file);
}

// The names in a folder, sorted, in UTF-8.
std::vector<std::string> names(const std::wstring& folder) {
  std::vector<std::string> all;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return all;
  do {
    std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") all.push_back(narrow(name));
  } while (FindNextFileW(search, &found));
  FindClose(search);
  std::sort(all.begin(), all.end());
  return all;
}

void removeall(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  SetFileAttributesW(path.c_str(), attributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    DeleteFileW(path.c_str());
    return;
  }
  for (const std::string& name : names(path)) removeall(path + L"\\" + wide(name));
  RemoveDirectoryW(path.c_str());
}

// What the outcome routine was told, and how often.
struct Told {
  int calls = 0;
  Replaced last;
};
void tell(const Replaced& done, void* context) {
  Told& told = *static_cast<Told*>(context);
  ++told.calls;
  told.last = done;
}

// The system's words as the save gives them: some, in one line, without
// the message's period.
void expectwords(int error) {
  std::string words = savewords(error);
  EXPECT_FALSE(words.empty());
  EXPECT_EQ(words.find_first_of("\r\n"), std::string::npos) << words;
  EXPECT_NE(words.back(), '.') << words;
  EXPECT_NE(words.back(), ' ') << words;
}

class WindowsSave : public testing::Test {
 protected:
  void SetUp() override {
    // In the temporary folder the system gives, under a name with a space.
    wchar_t temp[MAX_PATH];
    ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
    folder = std::wstring(temp) + L"quenmar save " + std::to_wstring(GetCurrentProcessId()) + L" " +
             wide(testing::UnitTest::GetInstance()->current_test_info()->name());
    std::replace(folder.begin(), folder.end(), L'/', L'-');
    removeall(folder);
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr)) << GetLastError();
    pay = folder + L"\\pay1.txt";
  }
  void TearDown() override {
    SetCurrentDirectoryW(L"C:\\");
    removeall(folder);
  }
  Replaced save(const std::wstring& path, const std::string& content = "new pay data\r\n") {
    told = Told{};
    Replaced done = replacefile(narrow(path).c_str(), content.data(), content.size(), tell, &told);
    EXPECT_EQ(told.calls, 1);
    EXPECT_EQ(told.last.numError, done.numError);
    return done;
  }
  std::wstring folder, pay;
  Told told;
};

TEST_F(WindowsSave, MakesAFreshFileWithTheAccessOfAnyNewFileThere) {
  Replaced done = save(pay);
  ASSERT_EQ(done.numError, 0) << savewords(done.numError);
  EXPECT_EQ(done.numStep, numStepnone);
  EXPECT_STREQ(done.stzLeft, "");
  EXPECT_EQ(readall(pay), "new pay data\r\n");
  EXPECT_EQ(names(folder), std::vector<std::string>{"pay1.txt"});
  // Made private while it was written, it inherits what the folder gives
  // again, as any new file there does.
  static char descriptor[65536];
  DWORD need = 0;
  ASSERT_TRUE(GetFileSecurityW(pay.c_str(), DACL_SECURITY_INFORMATION, descriptor, sizeof descriptor, &need));
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  ASSERT_TRUE(GetSecurityDescriptorControl(descriptor, &control, &revision));
  EXPECT_EQ(control & SE_DACL_PROTECTED, 0);
}

TEST_F(WindowsSave, ReplacesAnOldFileWholeByAnyFormOfItsName) {
  struct Row {
    const char* what;
    std::wstring path;  // relative to the folder, where it is the current one
  };
  std::wstring slashed = folder;
  std::replace(slashed.begin(), slashed.end(), L'\\', L'/');
  const Row rows[] = {
      {"full", pay},
      {"with slashes", slashed + L"/pay1.txt"},
      {"relative", L"pay1.txt"},
      {"through a dot and a folder's parent",
       L".\\..\\" + folder.substr(folder.rfind(L'\\') + 1) + L"\\pay1.txt"},
      {"with a trailing dot, which the system drops", pay + L"."},
  };
  ASSERT_TRUE(SetCurrentDirectoryW(folder.c_str()));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    writefile(pay, "the old pay data, longer than the new\r\n");
    Replaced done = save(row.path);
    ASSERT_EQ(done.numError, 0) << savewords(done.numError);
    EXPECT_STREQ(done.stzLeft, "");
    EXPECT_EQ(readall(pay), "new pay data\r\n");
    // Neither the new file's name nor the old file's backup, nor anything
    // the system's replace may make on its way.
    EXPECT_EQ(names(folder), std::vector<std::string>{"pay1.txt"});
  }
}

TEST_F(WindowsSave, RefusesWhatIsNotARegularFileTouchingNothing) {
  struct Row {
    std::wstring name;
    int error;
  };
  const Row rows[] = {
      {L"sub", numErrorfolder},
      {L"sub\\", numErrorfolder},
      {L"NUL", numErrornotregular},
      {L"con", numErrornotregular},
      {L"COM1.txt", numErrornotregular},
      {L"lpt9", numErrornotregular},
      {L"nul .txt", numErrornotregular},
      {L"Aux.tar.gz", numErrornotregular},
      {L"CONOUT$", numErrornotregular},
      {L"COM\u00b9.log", numErrornotregular},
      {L"pay1.txt:stream", numErrornotregular},
      {L"pay1.txt::$DATA", numErrornotregular},
      {L"new.txt:stream", numErrornotregular},
  };
  ASSERT_TRUE(CreateDirectoryW((folder + L"\\sub").c_str(), nullptr));
  writefile(folder + L"\\sub\\inside.txt", "inside");
  writefile(pay, "old");
  for (const Row& row : rows) {
    SCOPED_TRACE(narrow(row.name));
    Replaced done = save(folder + L"\\" + row.name);
    EXPECT_EQ(done.numError, row.error);
    EXPECT_EQ(done.numStep, numStepjudge);
    EXPECT_EQ(names(folder), (std::vector<std::string>{"pay1.txt", "sub"}));
    EXPECT_EQ(names(folder + L"\\sub"), std::vector<std::string>{"inside.txt"});
    EXPECT_EQ(readall(pay), "old");
  }
  EXPECT_STREQ(savewords(numErrorfolder), "Is a directory");
  EXPECT_STREQ(savewords(numErrornotregular), "Not a regular file");
}

TEST_F(WindowsSave, FailsAsTheSystemSaysWhereNoFileCanBeMade) {
  struct Row {
    const char* what;
    std::string path;  // in UTF-8, as given
    int error;
  };
  std::string here = narrow(folder);
  const Row rows[] = {
      {"a folder that is missing", here + "\\missing\\pay1.txt", ERROR_PATH_NOT_FOUND},
      {"a name that is not UTF-8", here + "\\pay\xff.txt", ERROR_NO_UNICODE_TRANSLATION},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    told = Told{};
    Replaced done = replacefile(row.path.c_str(), "x", 1, tell, &told);
    EXPECT_EQ(done.numError, row.error) << savewords(done.numError);
    EXPECT_EQ(told.calls, 1);
    EXPECT_TRUE(names(folder).empty());
    expectwords(done.numError);
  }
}

TEST_F(WindowsSave, TakesANameOfAnyCharactersAndOfTheLongestLength) {
  struct Row {
    const char* what;
    std::wstring name;
  };
  const Row rows[] = {
      {"beyond ASCII and the first 65536 characters", L"L\u00f6hne \u20ac \U0001F600.txt"},
      {"as long as a folder takes", std::wstring(251, L'n') + L".txt"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::wstring path = folder + L"\\" + row.name;
    writefile(path, "old");
    Replaced done = save(path);
    ASSERT_EQ(done.numError, 0) << savewords(done.numError);
    EXPECT_EQ(readall(path), "new pay data\r\n");
    EXPECT_EQ(names(folder), std::vector<std::string>{narrow(row.name)});
    removeall(path);
  }
  // One more than a folder takes fails, as any open of it would, and
  // leaves nothing.
  Replaced done = save(folder + L"\\" + std::wstring(256, L'n'));
  EXPECT_NE(done.numError, 0);
  EXPECT_TRUE(names(folder).empty());
}

TEST_F(WindowsSave, SavesInAFolderBeyondTheOldLimitOfAPath) {
  std::wstring deep = folder;
  while (deep.size() < MAX_PATH + 20) {
    deep += L"\\" + std::wstring(40, L'd');
    ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + deep).c_str(), nullptr)) << GetLastError();
  }
  std::wstring path = deep + L"\\pay1.txt";
  Replaced done = save(path);
  ASSERT_EQ(done.numError, 0) << savewords(done.numError);
  writefile(L"\\\\?\\" + path, "old");
  done = save(path);
  ASSERT_EQ(done.numError, 0) << savewords(done.numError);
  EXPECT_EQ(readall(L"\\\\?\\" + path), "new pay data\r\n");
  EXPECT_EQ(names(L"\\\\?\\" + deep), std::vector<std::string>{"pay1.txt"});
}

// A symbolic link by the pay file's name is replaced itself, never written
// through, where it leads to a regular file or nowhere; one that leads to a
// folder refuses the save. (Where the system makes no link for this user,
// without the developer mode, or makes none at all, it says so and skips.)
TEST_F(WindowsSave, ALinkIsReplacedNeverWrittenThrough) {
  struct Row {
    const char* what;
    const wchar_t* target;
    DWORD flags;
    int error;
  };
  const Row rows[] = {
      {"to a regular file", L"target.txt", 0, 0},
      {"to nothing", L"missing.txt", 0, 0},
      {"to a folder", L"sub", SYMBOLIC_LINK_FLAG_DIRECTORY, numErrorfolder},
  };
  writefile(folder + L"\\target.txt", "target");
  ASSERT_TRUE(CreateDirectoryW((folder + L"\\sub").c_str(), nullptr));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    if (!CreateSymbolicLinkW(pay.c_str(), row.target,
                             row.flags | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE))
      GTEST_SKIP() << "the system makes no symbolic link here: " << savewords(int(GetLastError()));
    DWORD attributes = GetFileAttributesW(pay.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
      GTEST_SKIP() << "the system says it made a symbolic link, and made none";
    Replaced done = save(pay);
    EXPECT_EQ(done.numError, row.error) << savewords(done.numError);
    EXPECT_EQ(readall(folder + L"\\target.txt"), "target");
    EXPECT_TRUE(names(folder + L"\\sub").empty());
    if (row.error == 0) {
      EXPECT_EQ(GetFileAttributesW(pay.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
      EXPECT_EQ(readall(pay), "new pay data\r\n");
      DeleteFileW(pay.c_str());
    } else {
      EXPECT_NE(GetFileAttributesW(pay.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
      RemoveDirectoryW(pay.c_str());
    }
    EXPECT_EQ(names(folder), (std::vector<std::string>{"sub", "target.txt"}));
  }
}

// The old file open in another handle that does not share its removal, as
// an editor or a scan holds it.
HANDLE holdopen(const std::wstring& path) {
  return CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                     0, nullptr);
}

TEST_F(WindowsSave, AFileHeldOpenFailsTheSaveWithTheSystemsWordsOnceItStaysHeld) {
  writefile(pay, "old");
  HANDLE held = holdopen(pay);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  auto start = std::chrono::steady_clock::now();
  Replaced done = save(pay);
  auto waited = std::chrono::steady_clock::now() - start;
  CloseHandle(held);
  EXPECT_EQ(done.numError, ERROR_SHARING_VIOLATION) << savewords(done.numError);
  expectwords(done.numError);
  EXPECT_GE(waited, std::chrono::milliseconds(900));  // tried again for about a second
  EXPECT_LT(waited, std::chrono::seconds(10));
  EXPECT_EQ(readall(pay), "old");
  EXPECT_EQ(names(folder), std::vector<std::string>{"pay1.txt"});
}

TEST_F(WindowsSave, AFileReleasedWithinTheSecondIsReplaced) {
  writefile(pay, "old");
  HANDLE held = holdopen(pay);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  std::thread release([held] {
    Sleep(300);
    CloseHandle(held);
  });
  Replaced done = save(pay);
  release.join();
  ASSERT_EQ(done.numError, 0) << savewords(done.numError);
  EXPECT_EQ(readall(pay), "new pay data\r\n");
  EXPECT_EQ(names(folder), std::vector<std::string>{"pay1.txt"});
}

TEST_F(WindowsSave, AFileHeldOpenSharingItsRemovalIsReplacedAndNothingStaysOnceItIsClosed) {
  writefile(pay, "old");
  HANDLE held = CreateFileW(pay.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  Replaced done = save(pay);
  EXPECT_EQ(done.numError, 0) << savewords(done.numError);
  EXPECT_STREQ(done.stzLeft, "");
  EXPECT_EQ(readall(pay), "new pay data\r\n");
  CloseHandle(held);
  EXPECT_EQ(names(folder), std::vector<std::string>{"pay1.txt"});
}

TEST_F(WindowsSave, AReadOnlyOldFileIsRefusedAsTheSystemRefusesToWriteIt) {
  writefile(pay, "old");
  ASSERT_TRUE(SetFileAttributesW(pay.c_str(), FILE_ATTRIBUTE_READONLY));
  Replaced done = save(pay);
  EXPECT_EQ(done.numError, ERROR_ACCESS_DENIED) << savewords(done.numError);
  EXPECT_EQ(done.numStep, numStepjudge);
  EXPECT_EQ(readall(pay), "old");
  EXPECT_NE(GetFileAttributesW(pay.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_EQ(names(folder), std::vector<std::string>{"pay1.txt"});
}

}  // namespace
