// What the build under test does by its system's calls, for the tests whose
// expectations depend on it (QUENMAR_POSIX_ONLY, given by the build).
#pragma once

#include <string>

// The build on POSIX calls alone cannot tell whether an old file has an
// ACL (POSIX gives no way to): every save over an old file makes the new
// file the saver's alone, and says so. The tests of exact copies of an old
// file's access skip there, with this reason.
inline constexpr bool kPosixonly = QUENMAR_POSIX_ONLY;
inline constexpr bool kExactcopies = !kPosixonly;
inline constexpr const char kNoexactcopies[] =
    "the build on POSIX calls alone cannot tell whether an old file has an ACL: a save over one makes the new file "
    "the saver's alone";
// What a save over an old file says of its access where no exact copy can
// be made: the parts that differ from the old file ("ACL and mode") not
// kept; nothing where exact copies are made.
inline std::string alonenote(const std::string& path, const std::string& parts) {
  return kExactcopies ? "" : "quenmar: " + path + ": now the saver's alone; " + parts + " not kept: Operation not supported\n";
}
#define NEED_EXACT_COPIES() \
  if (!kExactcopies) GTEST_SKIP() << kNoexactcopies
