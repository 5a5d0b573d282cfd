// What the build under test does by its system's calls, for the tests whose
// expectations depend on it (QUENMAR_POSIX_ONLY, given by the build).
#pragma once

// The build on POSIX calls alone cannot tell whether an old file has an
// ACL (POSIX gives no way to): every save over an old file makes the new
// file the saver's alone, and says so. The tests of exact copies of an old
// file's access skip there, with this reason.
inline constexpr bool kPosixonly = QUENMAR_POSIX_ONLY;
inline constexpr bool kExactcopies = !kPosixonly;
inline constexpr const char kNoexactcopies[] =
    "the build on POSIX calls alone cannot tell whether an old file has an ACL: a save over one makes the new file "
    "the saver's alone";
#define NEED_EXACT_COPIES() \
  if (!kExactcopies) GTEST_SKIP() << kNoexactcopies
