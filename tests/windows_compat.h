// The two POSIX calls that the console's own tests make, for their build on
// Windows (given to the compiler with -include): a pipe of the C library,
// carrying bytes; no alarm (ctest's time limit ends a test that hangs).
#pragma once

#include <fcntl.h>
#include <io.h>

inline int pipe(int aryFds[2]) { return _pipe(aryFds, 65536, _O_BINARY); }
inline unsigned alarm(unsigned) { return 0; }
