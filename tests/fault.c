// Preloaded into the program by the tests (LD_PRELOAD) to make its system
// calls behave as a slow, failing or watched machine would. Each behaviour is
// turned on by an environment variable:
//
//   FAULT_NOWAIT=1            clock_nanosleep returns at once: a wrong
//                             passcode costs no time.
//   FAULT_FSYNC_SIGNAL=N      the process sends itself signal N when it
//                             flushes a file to disk, in the middle of a save.
//   FAULT_WRITE_ZERO=stdout   write returns 0 on standard output,
//   FAULT_WRITE_ZERO=file     or on any file the program opened itself.
//   FAULT_WRITE_PIECES=N      write delivers at most N bytes at a time.
//   FAULT_TRACE=PATH          appends a line to PATH for each flush to disk
//                             and rename: "fsync temporary", "fsync folder",
//                             "fsync pay1.txt", "rename temporary pay1.txt".
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

// The next definition of a call, the one the program would have called.
#define NEXT(name)                            \
  if (next == NULL) {                         \
    void* found = dlsym(RTLD_NEXT, name);     \
    memcpy(&next, &found, sizeof next);       \
  }

static long setting(const char* name) {
  const char* value = getenv(name);
  return value != NULL ? atol(value) : 0;
}

static int writezero(int fd) {
  const char* value = getenv("FAULT_WRITE_ZERO");
  if (value == NULL) return 0;
  if (strcmp(value, "stdout") == 0) return fd == 1;
  return strcmp(value, "file") == 0 && fd > 2;
}

// What a path names, as the trace shows it: the temporary file by its kind.
static const char* kind(const char* path) {
  const char* base = strrchr(path, '/');
  base = base != NULL ? base + 1 : path;
  return strncmp(base, "pay1.txt.", 9) == 0 ? "temporary" : base;
}

static void trace(const char* line) {
  const char* path = getenv("FAULT_TRACE");
  if (path == NULL) return;
  int fd = (int)syscall(SYS_openat, AT_FDCWD, path, O_WRONLY | O_CREAT | O_APPEND, 0600);
  if (fd < 0) return;
  syscall(SYS_write, fd, line, strlen(line));
  syscall(SYS_write, fd, "\n", 1);
  syscall(SYS_close, fd);
}

ssize_t write(int fd, const void* buffer, size_t count) {
  static ssize_t (*next)(int, const void*, size_t);
  NEXT("write")
  if (count > 0 && writezero(fd)) return 0;
  long pieces = setting("FAULT_WRITE_PIECES");
  if (pieces > 0 && count > (size_t)pieces) count = (size_t)pieces;
  return next(fd, buffer, count);
}

int fsync(int fd) {
  static int (*next)(int);
  NEXT("fsync")
  struct stat st;
  int folder = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
  if (getenv("FAULT_TRACE") != NULL) {
    char link[64], path[4096] = "";
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, path, sizeof path - 1);
    if (n > 0) path[n] = '\0';
    char line[4200];
    snprintf(line, sizeof line, "fsync %s", folder ? "folder" : kind(path));
    trace(line);
  }
  long sig = setting("FAULT_FSYNC_SIGNAL");
  if (sig > 0 && !folder) kill(getpid(), (int)sig);
  return next(fd);
}

int rename(const char* from, const char* to) {
  static int (*next)(const char*, const char*);
  NEXT("rename")
  char line[8300];
  snprintf(line, sizeof line, "rename %s %s", kind(from), kind(to));
  trace(line);
  return next(from, to);
}

int clock_nanosleep(clockid_t clock, int flags, const struct timespec* until, struct timespec* left) {
  static int (*next)(clockid_t, int, const struct timespec*, struct timespec*);
  NEXT("clock_nanosleep")
  if (setting("FAULT_NOWAIT") != 0) return 0;
  return next(clock, flags, until, left);
}
