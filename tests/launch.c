// Starts a program as a parent such as nohup or a shell with ulimit leaves
// it: launch NUMBERS FILESIZE CORE PROGRAM [ARGUMENT...]. NUMBERS is a
// comma-separated list of signal numbers to ignore (or "-"), FILESIZE the
// file-size limit in bytes and CORE the core-file limit ("unlimited", or "-"
// to leave either as it is). All are inherited through exec; the tests start
// programs this way rather than change their own signals and limits.
// LAUNCH_PRELOAD, when set, becomes the program's LD_PRELOAD: a tool that
// starts the launcher (setpriv) then runs without the preloaded library.
// LAUNCH_ADDRESSLIMIT, when set, is the program's address-space limit in
// bytes (ulimit -v).
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 5) return 125;
  if (strcmp(argv[2], "-") != 0) {
    struct rlimit limit = {(rlim_t)atoll(argv[2]), (rlim_t)atoll(argv[2])};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 125;
  }
  if (strcmp(argv[3], "-") != 0) {
    struct rlimit limit = {RLIM_INFINITY, RLIM_INFINITY};
    if (setrlimit(RLIMIT_CORE, &limit) != 0) return 125;
  }
  for (char* at = argv[1]; strcmp(argv[1], "-") != 0 && *at != '\0';) {
    char* end;
    long number = strtol(at, &end, 10);
    if (end == at) return 125;
    signal((int)number, SIG_IGN);
    at = *end == ',' ? end + 1 : end;
  }
  const char* address = getenv("LAUNCH_ADDRESSLIMIT");
  if (address != NULL) {
    struct rlimit limit = {(rlim_t)atoll(address), (rlim_t)atoll(address)};
    unsetenv("LAUNCH_ADDRESSLIMIT");
    if (setrlimit(RLIMIT_AS, &limit) != 0) return 125;
  }
  const char* preload = getenv("LAUNCH_PRELOAD");
  if (preload != NULL) {
    if (setenv("LD_PRELOAD", preload, 1) != 0) return 125;
    unsetenv("LAUNCH_PRELOAD");
  }
  execv(argv[4], argv + 4);
  return 127;
}
