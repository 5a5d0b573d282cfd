/*
 * Compares the two screen listings and the pay file with exact expected text. A test sets
 * numArryval, the index of the last record in use (-1 for none), fills the global employee table,
 * and calls consolememory, which supplies the input and starts the captured output afresh. It then
 * runs the routine and compares consoleoutput. The pay file tests work in a scratch folder and
 * also look at the saved bytes, the file's mode and the names left beside it.
 */
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "pay.h"
#include "records.h"
#include "reports.h"
#include "dialogue.h"
#include "tests/session.h"
#include "tests/tablestate.h"
#include "tests/examples.h"
#include "tests/texts.h"

namespace {

// Holds the row without its line break, so that a test can put a record number such as " 1.) " in
// front.
const std::string kExamplerow = kSmithlisted;

class Reports : public testing::Test {
 protected:
  void SetUp() override { resetstate(); }
  // The worked example: ID 1001, Smith, Ann, rate 10, 45 and 40 hours, computed.
  static void example(int i) {
    putrecord(i, 1001, "Smith", "Ann", 10, 45, 40);
    // computepay takes its range from numArryval, so the index is set to i for that one call and
    // then put back. A test can thus compute record 99 without changing which records the listing
    // shows.
    int16_t kept = numArryval;
    numArryval = int16_t(i);
    computepay();
    numArryval = kept;
  }
};

// ---- Screen listings ------------------------------------------------------------------------

TEST_F(Reports, ListingOfTheWorkedExample) {
  numArryval = 0;
  example(0);
  consolememory("");
  displaydata();
  EXPECT_EQ(consoleoutput(), std::string(kListhead) + "\n" + kExamplerow);
  consolememory("");
  displaydata2();
  EXPECT_EQ(consoleoutput(), std::string(kNumberedhead) + "\n 1.) " + kExamplerow);
}

// With -1 the record loop never runs. Each record writes its line break before its row, so the
// output ends right after the dashes.
TEST_F(Reports, NoRecordsInUseGivesTheHeadersOnly) {
  numArryval = -1;
  consolememory("");
  displaydata();
  EXPECT_EQ(consoleoutput(), kListhead);
  consolememory("");
  displaydata2();
  EXPECT_EQ(consoleoutput(), kNumberedhead);
}

// An ID below 1 makes a row the no-data text, whatever else the record holds. Record 3 is never
// filled and so shows as empty too. Gray's 40 hours do not appear, because the listing's hour
// columns are the computed regular and overtime fields, still 0.
TEST_F(Reports, EmptyRecordsAndUncomputedRecords) {
  numArryval = 3;
  putrecord(0, 0, "Zero", "Id", 10, 40, 40);      // ID 0: empty although typed in
  putrecord(1, -3, "Minus", "Three", 10, 40, 40);  // negative ID: empty
  putrecord(2, 7, "Gray", "Jo", 12.5, 40, 40);     // entered, never computed
  consolememory("");
  displaydata();
  EXPECT_EQ(consoleoutput(), std::string(kListhead) +
                                 "\nNo data for employee"
                                 "\nNo data for employee"
                                 "\n7\t" + padded("Gray") + "\t" + padded("Jo") + "\t   12.5\t 0\t 0\t 0\t0\t0"
                                 "\nNo data for employee");
  consolememory("");
  displaydata2();
  EXPECT_EQ(consoleoutput(), std::string(kNumberedhead) +
                                 "\n 1.) No data for employee"
                                 "\n 2.) No data for employee"
                                 "\n 3.) 7\t" + padded("Gray") + "\t" + padded("Jo") + "\t   12.5\t 0\t 0\t 0\t0\t0"
                                 "\n 4.) No data for employee");
}

TEST_F(Reports, RecordNumbersOfTheFullTable) {
  consolememory("100");
  initarry();
  // Indexes 8, 9 and 99 sit where the number's width changes: index 8 prints " 9.)" with a leading
  // space, index 9 "10.)" and index 99 "100.)", which no padding keeps in line.
  example(8);
  example(9);
  example(99);
  consolememory("");
  displaydata2();
  std::string out(consoleoutput());
  EXPECT_NE(out.find("\n 8.) No data for employee\n 9.) 1001\t"), std::string::npos);
  EXPECT_NE(out.find("\n10.) 1001\t" + padded("Smith")), std::string::npos);
  EXPECT_NE(out.find("\n99.) No data for employee\n100.) 1001\t"), std::string::npos);
  // Counts back from the end: the row, the 6 characters of "100.) " and 1 for the line break. A
  // match shows that nothing follows the last record.
  EXPECT_EQ(out.substr(out.size() - 6 - (kExamplerow.size() + 1)), std::string("\n100.) ") + kExamplerow);
}

TEST_F(Reports, NamesAreWrittenAsWholeFields) {
  numArryval = 0;
  putrecord(0, 5, "Li", "Johnson", 1e6, 0, 0);
  // Names lie in one array, numNamesize bytes a record, so index 3 is the fourth byte of record
  // 0's last name. The field is written by length, so a zero byte must not end it early.
  aryEmplname[3] = '\0';  // whatever the field holds goes out as it is
  consolememory("");
  displaydata();
  std::string row = "\n5\t" + padded("Li") + "\t" + padded("Johnson") + "\t   1e+06\t 0\t 0\t 0\t0\t0";
  // The line break, the ID's one digit and the tab fill the first 3 bytes, so the name starts at
  // offset 3.
  row[3 + 3] = '\0';  // the last name's fourth byte
  EXPECT_EQ(consoleoutput().substr(kListhead.size()), row);
}

// ---- The pay file ------------------------------------------------------------------------------

const std::string kFileexample =
    kSmithfiled;

// Runs each test in a fresh working folder of its own.
class Payfile : public Reports {
 protected:
  void SetUp() override {
    Reports::SetUp();
    // Read before the move below, as TearDown needs the way back. The default pay file path is a
    // bare name, so it lands in whatever folder is current.
    home = std::filesystem::current_path();
    folder = makefolder();
    std::filesystem::current_path(folder);
  }
  void TearDown() override {
    // Leaves the folder before it is removed; otherwise the next test would start in a working
    // folder that no longer exists.
    std::filesystem::current_path(home);
    removefolder(folder);
  }
  // Every name in the working folder, to see that no temporary file is left.
  static std::string names() {
    std::string all;
    // The order of the entries is unspecified, so a test that expects two names has to accept both
    // orders.
    for (const auto& entry : std::filesystem::directory_iterator("."))
      all += entry.path().filename().string() + " ";
    return all;
  }
  std::filesystem::path home;
  std::string folder;
};

TEST_F(Payfile, NoRecords) {
  numArryval = -1;
  consolememory("");
  savedata();
  EXPECT_EQ(consoleoutput(), kSaved);
  EXPECT_EQ(readfile(kPayfile), kFilehead);
  EXPECT_EQ(names(), kPayfilelisted);
}

TEST_F(Payfile, WorkedExampleEmptyAndUncomputedRecords) {
  numArryval = 2;
  example(0);
  putrecord(1, -3, "Gone", "Away", 1, 2, 3);
  // The file, unlike the listings, has columns for the two weeks' hours, so 41 and 38 appear even
  // though the nine computed columns after them are 0.
  putrecord(2, 42, "Uncomp", "Uted", 9.5, 41, 38);
  consolememory("");
  savedata();
  EXPECT_EQ(readfile(kPayfile), std::string(kFilehead) + "\r\n" + kFileexample +
                                      "\r\nNo data for employee"
                                      "\r\n42\t" + padded("Uncomp") + "\t" + padded("Uted") + "\t9.5\t41\t38\t0\t0\t0\t0\t0\t0\t0\t0\t0");
}

TEST_F(Payfile, ASecondShorterSaveLeavesNothingOfTheFirst) {
  numArryval = 1;
  example(0);
  example(1);
  consolememory("");
  savedata();
  numArryval = 0;
  savedata();
  EXPECT_EQ(consoleoutput(), kSaved + kSaved);
  EXPECT_EQ(readfile(kPayfile), std::string(kFilehead) + "\r\n" + kFileexample);
}

TEST_F(Payfile, KeepsThePermissionsOfTheOldFile) {
  NEED_EXACT_COPIES();
  numArryval = -1;
  {
    std::FILE* old = std::fopen(FACT_PAYFILE, "w");
    std::fputs("old", old);
    std::fclose(old);
  }
  // chmod sets the mode exactly, whatever the umask. The save must likewise copy 0640 past the
  // umask, though it creates its new file as 0600.
  chmod(FACT_PAYFILE, 0640);
  consolememory("");
  savedata();
  struct stat st;
  ASSERT_EQ(stat(FACT_PAYFILE, &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(readfile(kPayfile), kFilehead);
}

// A new file, also one made again after the first was removed, is readable
// and writable as the umask allows, and the umask stays as it was.
TEST_F(Payfile, ANewFileIsReadableAndWritableAsTheUmaskAllows) {
  // With no old file the save asks for 0666 and the umask takes bits away: 0666 without 027 leaves
  // 0640.
  struct {
    mode_t mask, mode;
  } cases[] = {{000, 0666}, {022, 0644}, {077, 0600}, {027, 0640}};
  numArryval = -1;
  consolememory("");
  for (const auto& c : cases) {
    mode_t before = umask(c.mask);
    for (int save = 1; save <= 2; ++save) {
      // Without this the second save would find an old regular file and copy its mode instead of
      // making a fresh one.
      std::filesystem::remove(kPayfile);
      savedata();
      struct stat st;
      ASSERT_EQ(stat(FACT_PAYFILE, &st), 0);
      EXPECT_EQ(st.st_mode & 07777, c.mode) << std::oct << c.mask << " save " << save;
    }
    // umask can only be read by setting it, so this one call both restores the old mask and
    // returns the one the save left.
    EXPECT_EQ(umask(before), c.mask) << "the umask is left as it was";
  }
}

// A symlink named pay1.txt is judged as a link, whatever it points to: it
// is replaced, as mv -f by the same user would replace it, and never
// followed.
TEST_F(Payfile, ASymlinkIsReplacedWhereverItPoints) {
  // The first two targets cannot be reached (ENOTDIR or ENOENT from stat), which the save treats
  // as no old file. The third shows a regular file, whose content and access must play no part.
  const struct {
    const char* what;
    const char* target;
  } cases[] = {
      {"a link through a file", "/etc/hostname/x"},
      {"a link to a missing folder", "nowhere/pay1.txt"},
      {"a link to a file", "payfile.target"},
  };
  std::fclose(std::fopen("payfile.target", "w"));
  for (const auto& c : cases) {
    std::filesystem::remove(kPayfile);
    ASSERT_EQ(symlink(c.target, FACT_PAYFILE), 0);
    numArryval = 0;
    example(0);
    consolememory("");
    savedata();
    EXPECT_EQ(consoleoutput(), kSaved) << c.what;
    struct stat st;
    // lstat looks at the name itself; stat would follow a link that was wrongly kept and report
    // its target.
    ASSERT_EQ(lstat(FACT_PAYFILE, &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << c.what << ": the link is replaced by the pay file";
    EXPECT_EQ(readfile("payfile.target"), "") << c.what << ": never written through";
    const std::string all = names();
    EXPECT_TRUE(all == kPayfilelisted + "payfile.target " || all == "payfile.target " + kPayfilelisted)
        << c.what << ": " << all;
  }
}

TEST_F(Payfile, AFolderNamedLikeTheFileIsReportedAndKept) {
  std::filesystem::create_directory(kPayfile);
  // A file inside shows that the folder's content survives. The save refuses while judging the old
  // name, before it makes a temporary file.
  std::FILE* inside = std::fopen(FACT_PAYFILE "/keep", "w");
  std::fclose(inside);
  numArryval = 0;
  example(0);
  consolememory("");
  savedata();
  EXPECT_EQ(consoleoutput(), kNotsaved + "Is a directory\n");
  EXPECT_TRUE(std::filesystem::exists(kPayfile + "/keep"));
  EXPECT_EQ(names(), kPayfilelisted);
}

TEST_F(Payfile, AWorkingFolderThatIsGoneIsReported) {
  std::filesystem::create_directory("gone");
  std::filesystem::current_path("gone");
  // The process still stands in the removed folder. The missing pay file alone counts as no old
  // file, so the error comes from creating the new one there.
  std::filesystem::remove(folder + "/gone");
  numArryval = 0;
  consolememory("");
  savedata();
  EXPECT_EQ(consoleoutput(), kNotsaved + "No such file or directory\n");
  // folder must be an absolute path, since a relative one cannot be resolved from a removed
  // folder.
  std::filesystem::current_path(folder);
  EXPECT_EQ(names(), "");
}

TEST_F(Payfile, AFullFileSystemIsReportedAndTheOldFileKept) {
  // A tiny file system of our own; only where this process may mount one.
  std::filesystem::create_directory("small");
  // Mounting needs privileges, so the test is skipped without them. The 12k must hold the old file
  // and the new one at once, as the old one stays until the rename.
  if (mount("tmpfs", "small", "tmpfs", 0, "size=12k,nr_inodes=16") != 0)
    GTEST_SKIP() << "cannot mount a small file system here";
  std::filesystem::current_path("small");
  {
    std::FILE* old = std::fopen(FACT_PAYFILE, "w");
    std::fputs("old data", old);
    std::fclose(old);
  }
  const std::string count = std::to_string(numTablesize);  // kept while the console reads it
  consolememory(count);
  initarry();
  // A rate of 1/3 prints as 0.333333 and gives long amounts, so the full table's rows outgrow the
  // space left.
  for (int i = 0; i < numTablesize; ++i) putrecord(i, int16_t(1000 + i), "Abcdefg", "Hijklmn", 1.0 / 3, 41.7, 43.3);
  computepay();
  consolememory("");
  savedata();
  // Everything is gathered before the file system goes away, and the folder is left first because
  // a file system in use as a working folder cannot be unmounted. The checks come last, so a
  // failed one cannot leave it mounted.
  std::string out(consoleoutput());
  std::string left = readfile(kPayfile);
  std::string here = names();
  std::filesystem::current_path(folder);
  umount("small");
  EXPECT_EQ(out, kNotsaved + "No space left on device\n");
  EXPECT_EQ(left, "old data");
  EXPECT_EQ(here, kPayfilelisted);
}

// The new file's mode comes from the old one only when that is a regular
// file itself, and never carries setuid, setgid or sticky bits.
TEST_F(Payfile, TheModeComesOnlyFromARegularFile) {
  // Only the 0777 bits are copied, so 04755 gives 0755 and 03660 gives 0660. The symlink's 0644 is
  // the fresh mode under umask 022, clearly apart from its target's 0600.
  struct Case {
    const char* what;
    void (*make)();
    mode_t mode;
  } cases[] = {
      {"a symlink to a file of its own mode",
       [] {
         std::fclose(std::fopen("payfile.target", "w"));
         chmod("payfile.target", 0600);
         (void)!symlink("payfile.target", FACT_PAYFILE);
       },
       0644},
      {"a setuid file",
       [] {
         std::fclose(std::fopen(FACT_PAYFILE, "w"));
         chmod(FACT_PAYFILE, 04755);
       },
       0755},
      {"a sticky setgid file",
       [] {
         std::fclose(std::fopen(FACT_PAYFILE, "w"));
         chmod(FACT_PAYFILE, 03660);
       },
       0660},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(kPayfile);
    c.make();
    // Fixes the umask for the save, so that the fresh file's expected 0644 does not depend on the
    // environment.
    mode_t mask = umask(022);
    numArryval = -1;
    consolememory("");
    savedata();
    umask(mask);
    struct stat st;
    ASSERT_EQ(lstat(FACT_PAYFILE, &st), 0) << c.what;
    EXPECT_TRUE(S_ISREG(st.st_mode)) << c.what << ": the name is replaced by a regular file";
    // (Where no exact copy can be made, an old regular file's is 0600.)
    EXPECT_EQ(st.st_mode & 07777, kExactcopies || c.mode == 0644 ? c.mode : 0600u) << c.what;
    EXPECT_EQ(readfile(kPayfile), kFilehead) << c.what;
  }
}

}  // namespace
