// Preloaded into the program by the tests (LD_PRELOAD) to make its system
// calls behave as a slow, failing or watched machine would. Each behaviour is
// turned on by an environment variable:
//
//   FAULT_FAIL=NAME:N:ERRNO   the Nth call of NAME fails with ERRNO (a number)
//                             and does nothing else;
//   FAULT_FAIL=NAME:N-M:ERRNO so do the calls after it up to the Mth. Up
//                             to four such faults, separated by commas,
//                             strike each its own calls.
//   FAULT_FAIL=NAME@FILE:N:ERRNO
//                             the Nth call of NAME on FILE fails: only the
//                             calls on that file count, so the fault stays
//                             on it however many files and saves a run
//                             has. FILE is a file's name without its
//                             folder; NAME.XXXXXX names the temporary file
//                             made beside NAME (the save's new file), and
//                             "/" any folder. A call names its file by the
//                             path it is given (either path of a rename) or
//                             by the descriptor it works on, which is read
//                             back through /proc/self/fd; a call on
//                             neither, or on a descriptor /proc does not
//                             show, is on no file. FAULT_RAISE and
//                             FAULT_HANDOVER take @FILE as well.
//   FAULT_RAISE=NAME:N:SIG    the process sends itself signal SIG just before
//                             the Nth call of NAME, which then goes on.
//   FAULT_COUNT=PATH          appends a line "NAME" to PATH for every call of
//                             a wrapped NAME: how many calls a session makes.
//   FAULT_COUNTFILES=PATH     appends a line "NAME@FILE" to PATH for every
//                             call of a wrapped NAME on the pay file
//                             (FILE pay1.txt), on its temporary file
//                             (pay1.txt.XXXXXX) or on a folder ("/"), as
//                             NAME@FILE of FAULT_FAIL names them: how many
//                             calls on each file a session makes.
//   FAULT_REACHED=PATH        appends a line "NAME" to PATH as each call of a
//                             wrapped NAME is made: after any signal that
//                             FAULT_RAISE sends before it (and its handler)
//                             and any FAULT_HANDOVER, just before the call
//                             itself; a call that FAULT_FAIL fails is not
//                             made and has no line. The calls that wait
//                             (read, poll, clock_nanosleep) add the line
//                             "NAME returned" as they return. So a last
//                             line "read" says that the program is in its
//                             read now (or going into it, with nothing
//                             between): a sign of where it waits that any
//                             user can read, as /proc is not for a program
//                             that may not dump.
//   FAULT_STRUCK=PATH         creates PATH when FAULT_FAIL or FAULT_RAISE
//                             strikes, so a run can tell that it did.
//                             Without it, a run that ends through exit
//                             with a fault set that did not strike ends
//                             with status 125 and says so on standard error,
//                             as does one where any of the settings below
//                             that change a call's outcome never did.
//   FAULT_NOWAIT=1            clock_nanosleep returns at once: a wrong
//                             passcode costs no time.
//   FAULT_SLEEPLOG=PATH       appends a line to PATH for each call of
//                             clock_nanosleep with the length of sleep it
//                             asks for, in milliseconds ("2000", or
//                             "1999.999500" when not whole): for a sleep
//                             until a time, from the clock's last reading
//                             through clock_gettime to that time. With
//                             FAULT_NOWAIT too, the length is still the one
//                             asked for.
//   FAULT_NOMODES=1           fchmod and fchown always fail with EPERM, as
//                             on a file system without modes or owners.
//   FAULT_FSYNC_SIGNAL=N      the process sends itself signal N when it
//                             flushes a file to disk, in the middle of a save.
//   FAULT_WRITE_ZERO=stdout   write returns 0 on standard output,
//   FAULT_WRITE_ZERO=file     or on any file the program opened itself.
//   FAULT_WRITE_PIECES=N      write delivers at most N bytes at a time.
//   FAULT_KEEPECHO=N          the Nth call of tcsetattr makes every change
//                             but echo's, which stays as the terminal had
//                             it, and succeeds (as POSIX allows a terminal).
//   FAULT_HUNGUPATTR=1        a tcgetattr that fails with EIO, as on a
//                             terminal hung up, answers instead with the
//                             settings it last read, as some kernels let a
//                             hung-up terminal still tell them.
//   FAULT_TRACE=PATH          appends a line to PATH for each call of a save,
//                             in the order made: "CALL FD WHAT" for each
//                             write, fsync and close of a file the program
//                             opened, WHAT "temporary", "folder" or the
//                             file's name ("pay1.txt (deleted)" once it is
//                             replaced); "rename temporary pay1.txt"; and
//                             "write 1 saved" for a write to standard output
//                             that holds "Data saved successfully.".
//   FAULT_ACCESSLOG=PATH      appends a line to PATH with a file's access
//                             after each call that makes it (open with
//                             O_CREAT, mkstemp) or changes its
//                             access: "CALL UID GID MODE ACL", MODE in
//                             octal, ACL the access ACL's bytes in hex ("-"
//                             for none).
//   FAULT_FDLOG=PATH          appends a line "CALL FD FILE" to PATH for each
//                             descriptor open or mkstemp gives the program,
//                             FILE the name without its folder ("/" for
//                             the root): which number each file took.
//   FAULT_HANDOVER=NAME:N     just before the Nth call of NAME, another job
//                             takes the terminal: a child in a process group
//                             of its own makes itself the foreground and
//                             keeps it, touching nothing else, until the
//                             program has ended.
//
// Every call the program makes that can fail or block for its input, its
// output, the save or the terminal is wrapped here; the suite compares the
// names this library defines with what the program imports.
// It defines the very calls it wraps, which the checked headers of an
// optimised build would define as well.
#undef _FORTIFY_SOURCE
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <poll.h>
#include <stdarg.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include "facts.h"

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

// The general faults, read once when the library is loaded, since a call may
// come inside a signal handler, where getenv and parsing are not safe.
struct fault {
  char name[32];
  char file[256];  // the file whose calls count (NAME@FILE), or "" for every call
  long calls;      // the calls of name on file so far
  long n;      // the call it strikes, from 1; 0 for none
  long last;   // the last call it strikes (FAULT_FAIL only), n unless given
  int value;   // the errno, or the signal
  volatile sig_atomic_t hit;  // 1 once it has struck
};
static struct fault failing[4], raising, handover;
static const char* countpath;
static const char* countfilespath;
static const char* reachedpath;
static long keepecho;  // FAULT_KEEPECHO
static const char* struckpath;

// Reads "NAME:N[:VALUE]" from value into into; returns where it ended.
static const char* parsefault(const char* value, struct fault* into) {
  if (value == NULL) return NULL;
  const char* colon = strchr(value, ':');
  if (colon == NULL) return NULL;
  const char* at = memchr(value, '@', (size_t)(colon - value));
  const char* nameend = at != NULL ? at : colon;
  if ((size_t)(nameend - value) >= sizeof into->name) return NULL;
  memcpy(into->name, value, (size_t)(nameend - value));
  into->name[nameend - value] = '\0';
  if (at != NULL) {
    if ((size_t)(colon - at - 1) >= sizeof into->file) return NULL;
    memcpy(into->file, at + 1, (size_t)(colon - at - 1));
    into->file[colon - at - 1] = '\0';
  }
  char* rest;
  into->n = strtol(colon + 1, &rest, 10);
  into->last = into->n;
  if (*rest == '-') into->last = strtol(rest + 1, &rest, 10);
  if (*rest == ':') into->value = (int)strtol(rest + 1, &rest, 10);
  return rest;
}

__attribute__((constructor)) static void readfaults(void) {
  const char* list = getenv("FAULT_FAIL");
  for (size_t at = 0; at < sizeof failing / sizeof failing[0] && list != NULL; ++at) {
    list = parsefault(list, &failing[at]);
    list = list != NULL && *list == ',' ? list + 1 : NULL;
  }
  parsefault(getenv("FAULT_RAISE"), &raising);
  parsefault(getenv("FAULT_HANDOVER"), &handover);
  countpath = getenv("FAULT_COUNT");
  countfilespath = getenv("FAULT_COUNTFILES");
  reachedpath = getenv("FAULT_REACHED");
  keepecho = setting("FAULT_KEEPECHO");
  struckpath = getenv("FAULT_STRUCK");
}

static void struck(void) {
  if (struckpath == NULL) return;
  int fd = (int)syscall(SYS_openat, AT_FDCWD, struckpath, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd >= 0) syscall(SYS_close, fd);
}

// The other settings that change what a call does, by bit, once each has.
enum { tookwritezero = 1, tookpieces = 2, tookfsyncsignal = 4, tookkeepecho = 8, tookhungupattr = 16 };
static volatile sig_atomic_t tookeffect;

// A run that ends through exit with a setting that never took effect tested
// nothing of what it set out to: it says so on standard error and ends with
// status 125, which no test expects. (A run that watches for the strike
// itself, through FAULT_STRUCK, may miss on purpose.)
__attribute__((destructor)) static void checkstruck(void) {
  static const struct {
    const char* variable;
    int bit;
  } others[] = {{"FAULT_WRITE_ZERO", tookwritezero},
                {"FAULT_WRITE_PIECES", tookpieces},
                {"FAULT_FSYNC_SIGNAL", tookfsyncsignal},
                {"FAULT_KEEPECHO", tookkeepecho},
                {"FAULT_HUNGUPATTR", tookhungupattr}};
  const char* missed = handover.n != 0 && !handover.hit ? "FAULT_HANDOVER" : NULL;
  if (struckpath == NULL) {
    if (raising.n != 0 && !raising.hit) missed = "FAULT_RAISE";
    for (size_t at = 0; at < sizeof failing / sizeof failing[0]; ++at)
      if (failing[at].n != 0 && !failing[at].hit) missed = "FAULT_FAIL";
  }
  for (size_t at = 0; missed == NULL && at < sizeof others / sizeof others[0]; ++at)
    if (getenv(others[at].variable) != NULL && (tookeffect & others[at].bit) == 0) missed = others[at].variable;
  if (missed == NULL) return;
  char said[96];
  int length = snprintf(said, sizeof said, "fault library: %s never took effect\n", missed);
  syscall(SYS_write, 2, said, (size_t)length);
  syscall(SYS_exit_group, 125);
}

// Appends the line (its line break added) to the file at path, through the
// system calls themselves, so that nothing here counts as a call; errno
// stays as it was.
static void appendline(const char* path, const char* line, size_t length) {
  int saved = errno;
  int fd = (int)syscall(SYS_openat, AT_FDCWD, path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd >= 0) {
    syscall(SYS_write, fd, line, length);
    syscall(SYS_write, fd, "\n", 1);
    syscall(SYS_close, fd);
  }
  errno = saved;
}

// Calls so far, by wrapped name.
static struct {
  const char* name;
  long calls;
} tally[64];

// Another job takes the terminal (standard input) from the program, as a
// shell does when the job the program belongs to has ended: the program's
// process group is in the background from now on. The child stays until
// the program has ended, so that the terminal keeps its foreground job.
static void handoverterminal(void) {
  pid_t parent = getpid();
  pid_t child = fork();
  if (child != 0) {
    // Only once the child has the terminal does the call go on.
    pid_t owner = 0;
    while (child > 0 && (syscall(SYS_ioctl, 0, TIOCGPGRP, &owner) != 0 || owner != child)) {
      struct timespec pause = {0, 1000000};
      syscall(SYS_nanosleep, &pause, NULL);
    }
    return;
  }
  syscall(SYS_setpgid, 0, 0);
  sigset_t hold;
  sigemptyset(&hold);
  sigaddset(&hold, SIGTTOU);
  syscall(SYS_rt_sigprocmask, SIG_BLOCK, &hold, NULL, sizeof(long));
  pid_t self = (pid_t)syscall(SYS_getpid);
  syscall(SYS_ioctl, 0, TIOCSPGRP, &self);
  for (int fd = 0; fd < 1024; ++fd) syscall(SYS_close, fd);
  while (syscall(SYS_getppid) == parent) {
    struct timespec pause = {0, 10000000};
    syscall(SYS_nanosleep, &pause, NULL);
  }
  syscall(SYS_exit_group, 0);
}

// What a call works on, for NAME@FILE: the paths it is given, or else the
// descriptor.
struct target {
  const char* path;
  const char* path2;
  int fd;
};
static const struct target nofile = {NULL, NULL, -1};
static struct target onpath(const char* path) { return (struct target){path, NULL, -1}; }
static struct target onfd(int fd) { return (struct target){NULL, NULL, fd}; }

// Whether base (a name without its folder) is the save's temporary file
// beside name: name, a dot and the six characters that replace XXXXXX.
static int istemporary(const char* base, const char* name) {
  size_t length = strlen(name), suffix = strlen(FACT_TEMPSUFFIX);
  return strncmp(base, name, length) == 0 && base[length] == '.' && strlen(base) == length + suffix;
}

// Whether path (with or without its folder) is the file pattern names.
static int namematches(const char* path, const char* pattern) {
  const char* base = strrchr(path, '/');
  base = base != NULL && base[1] != '\0' ? base + 1 : path;
  size_t length = strlen(pattern), suffix = strlen(FACT_TEMPSUFFIX);
  if (length > suffix && strcmp(pattern + length - suffix, FACT_TEMPSUFFIX) == 0) {
    char name[256];
    memcpy(name, pattern, length - suffix);
    name[length - suffix] = '\0';
    return istemporary(base, name);
  }
  return strcmp(base, pattern) == 0;
}

// Whether the call works on the file of f; through the system calls
// themselves, so that nothing here counts; errno stays as it was.
static int onfile(const struct fault* f, struct target on) {
  if (f->file[0] == '\0') return 1;
  static const char byfd[] = "/proc/self/fd/";
  if (on.path != NULL && strncmp(on.path, byfd, strlen(byfd)) == 0) on = onfd(atoi(on.path + strlen(byfd)));
  if (on.path != NULL && on.path[0] == '\0') on.path = NULL;  // AT_EMPTY_PATH: the descriptor's file
  int saved = errno;
  int matches = 0;
  struct stat st;
  if (on.path != NULL && strcmp(f->file, "/") == 0) {
    int fd = (int)syscall(SYS_openat, AT_FDCWD, on.path, O_PATH | O_CLOEXEC);
    matches = fd >= 0 && syscall(SYS_fstat, fd, &st) == 0 && S_ISDIR(st.st_mode);
    if (fd >= 0) syscall(SYS_close, fd);
  } else if (on.path != NULL) {
    matches = namematches(on.path, f->file) || (on.path2 != NULL && namematches(on.path2, f->file));
  } else if (on.fd < 0) {
    matches = 0;
  } else if (strcmp(f->file, "/") == 0) {
    matches = syscall(SYS_fstat, on.fd, &st) == 0 && S_ISDIR(st.st_mode);
  } else {
    char link[64], path[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", on.fd);
    long n = syscall(SYS_readlinkat, AT_FDCWD, link, path, sizeof path - 1);
    if (n > 0) {
      path[n] = '\0';
      static const char deleted[] = " (deleted)";
      if (n > (long)strlen(deleted) && strcmp(path + n - (long)strlen(deleted), deleted) == 0)
        path[n - (long)strlen(deleted)] = '\0';
      matches = path[0] == '/' && namematches(path, f->file);
    }
  }
  errno = saved;
  return matches;
}

// Whether this call of name is the one (or one of those) f strikes: by
// the count of all calls of name, or of those on its file.
static int strikes(const struct fault* f, const char* name, long calls, int counted) {
  if (f->n == 0 || strcmp(f->name, name) != 0) return 0;
  if (f->file[0] != '\0') {
    if (!counted) return 0;
    calls = f->calls;
  }
  return f->n <= calls && calls <= f->last;
}

// Counts the call of name in every fault aimed at its file.
static void countonfile(struct fault* f, const char* name, struct target on) {
  if (f->n != 0 && f->file[0] != '\0' && strcmp(f->name, name) == 0 && onfile(f, on)) ++f->calls;
}

// "NAME@FILE" to FAULT_COUNTFILES for each file of the save the call works on.
static void countfiles(const char* name, struct target on) {
  static const char* const files[] = {FACT_PAYFILE, FACT_PAYFILE FACT_TEMPSUFFIX, "/"};
  for (size_t at = 0; at < sizeof files / sizeof files[0]; ++at) {
    struct fault aimed = {.n = 1};
    snprintf(aimed.file, sizeof aimed.file, "%s", files[at]);
    if (!onfile(&aimed, on)) continue;
    char line[300];
    int length = snprintf(line, sizeof line, "%s@%s", name, files[at]);
    appendline(countfilespath, line, (size_t)length);
  }
}

// Counts a call of name; raises the signal of FAULT_RAISE when this is its
// call; marks it reached when it goes on. Returns the errno the call must fail with, or 0 to go on.
static int faulton(const char* name, struct target on) {
  int at = 0;
  while (tally[at].name != NULL && strcmp(tally[at].name, name) != 0) ++at;
  tally[at].name = name;
  long calls = ++tally[at].calls;
  if (countpath != NULL) appendline(countpath, name, strlen(name));
  if (countfilespath != NULL) countfiles(name, on);
  long before[4];
  for (size_t one = 0; one < sizeof failing / sizeof failing[0]; ++one) {
    before[one] = failing[one].calls;
    countonfile(&failing[one], name, on);
  }
  long raisedbefore = raising.calls, handedbefore = handover.calls;
  countonfile(&raising, name, on);
  countonfile(&handover, name, on);
  if (strikes(&handover, name, calls, handover.calls != handedbefore)) {
    int saved = errno;
    handover.hit = 1;
    handoverterminal();
    errno = saved;
  }
  if (strikes(&raising, name, calls, raising.calls != raisedbefore)) {
    int saved = errno;
    raising.hit = 1;
    struck();
    syscall(SYS_kill, getpid(), raising.value);
    errno = saved;
  }
  for (size_t one = 0; one < sizeof failing / sizeof failing[0]; ++one)
    if (strikes(&failing[one], name, calls, failing[one].calls != before[one])) {
      failing[one].hit = 1;
      struck();
      return failing[one].value;
    }
  if (reachedpath != NULL) appendline(reachedpath, name, strlen(name));
  return 0;
}

static int fault(const char* name) { return faulton(name, nofile); }

// The wrapper's start: counts the call, and fails it with its errno when
// FAULT_FAIL strikes.
#define FAULTON(name, failure, on) \
  NEXT(name)                        \
  {                                 \
    int injected = faulton(name, on); \
    if (injected != 0) {            \
      errno = injected;             \
      return failure;               \
    }                               \
  }
#define FAULT(name, failure) FAULTON(name, failure, nofile)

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
  return istemporary(base, FACT_PAYFILE) ? "temporary" : base;
}

static void trace(const char* line) {
  const char* path = getenv("FAULT_TRACE");
  if (path != NULL) appendline(path, line, strlen(line));
}

// "CALL FD WHAT" to the trace for a call on a file the program opened
// itself (not a standard descriptor), WHAT as kind() names it, or "folder".
static void tracefile(const char* call, int fd) {
  if (getenv("FAULT_TRACE") == NULL || fd <= 2) return;
  int saved = errno;
  struct stat st;
  int folder = syscall(SYS_fstat, fd, &st) == 0 && S_ISDIR(st.st_mode);
  char link[64], path[4096] = "";
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, path, sizeof path - 1);
  if (n > 0) path[n] = '\0';
  char line[4200];
  snprintf(line, sizeof line, "%s %d %s", call, fd, folder ? "folder" : kind(path));
  trace(line);
  errno = saved;
}

ssize_t write(int fd, const void* buffer, size_t count) {
  static ssize_t (*next)(int, const void*, size_t);
  FAULTON("write", -1, onfd(fd))
  tracefile("write", fd);
  if (fd == 1 && memmem(buffer, count, "Data saved successfully.", 24) != NULL) trace("write 1 saved");
  if (count > 0 && writezero(fd)) {
    tookeffect |= tookwritezero;
    return 0;
  }
  long pieces = setting("FAULT_WRITE_PIECES");
  if (pieces > 0 && count > (size_t)pieces) {
    tookeffect |= tookpieces;
    count = (size_t)pieces;
  }
  return next(fd, buffer, count);
}

int fsync(int fd) {
  static int (*next)(int);
  FAULTON("fsync", -1, onfd(fd))
  struct stat st;
  int folder = syscall(SYS_fstat, fd, &st) == 0 && S_ISDIR(st.st_mode);
  tracefile("fsync", fd);
  long sig = setting("FAULT_FSYNC_SIGNAL");
  if (sig > 0 && !folder) {
    tookeffect |= tookfsyncsignal;
    kill(getpid(), (int)sig);
  }
  return next(fd);
}

int rename(const char* from, const char* to) {
  static int (*next)(const char*, const char*);
  FAULTON("rename", -1, ((struct target){from, to, -1}))
  char line[8300];
  snprintf(line, sizeof line, "rename %s %s", kind(from), kind(to));
  trace(line);
  return next(from, to);
}

// The end of a call that waits, for FAULT_REACHED; errno stays as it was.
static void returned(const char* name) {
  if (reachedpath == NULL) return;
  char line[64];
  int length = snprintf(line, sizeof line, "%s returned", name);
  appendline(reachedpath, line, (size_t)length);
}

// The last reading of a clock, for the length of a sleep until a time.
static volatile clockid_t readclock = -1;
static struct timespec readtime;

int clock_gettime(clockid_t clock, struct timespec* now) {
  static int (*next)(clockid_t, struct timespec*);
  NEXT("clock_gettime")
  int result = next(clock, now);
  if (result == 0) {
    readclock = -1;
    readtime = *now;
    readclock = clock;
  }
  return result;
}

// Appends the length of sleep a call asks for to FAULT_SLEEPLOG.
static void logsleep(clockid_t clock, int flags, const struct timespec* until) {
  const char* path = getenv("FAULT_SLEEPLOG");
  if (path == NULL || until == NULL) return;
  long long length = (long long)until->tv_sec * 1000000000LL + until->tv_nsec;
  if ((flags & TIMER_ABSTIME) != 0) {
    if (readclock != clock) {
      appendline(path, "no reading of the clock", 23);
      return;
    }
    length -= (long long)readtime.tv_sec * 1000000000LL + readtime.tv_nsec;
  }
  char line[64];
  int size = length % 1000000 == 0 ? snprintf(line, sizeof line, "%lld", length / 1000000)
                                    : snprintf(line, sizeof line, "%lld.%06lld", length / 1000000, length % 1000000);
  appendline(path, line, (size_t)size);
}

int clock_nanosleep(clockid_t clock, int flags, const struct timespec* until, struct timespec* left) {
  static int (*next)(clockid_t, int, const struct timespec*, struct timespec*);
  NEXT("clock_nanosleep")
  logsleep(clock, flags, until);
  int injected = fault("clock_nanosleep");
  if (injected != 0) return injected;  // it returns its error, not -1
  int result = setting("FAULT_NOWAIT") != 0 ? 0 : next(clock, flags, until, left);
  returned("clock_nanosleep");
  return result;
}

// nanosleep, the sleep of the build on POSIX calls alone: counted, failed,
// logged and cut short as clock_nanosleep is, under that name.
int nanosleep(const struct timespec* length, struct timespec* left) {
  static int (*next)(const struct timespec*, struct timespec*);
  NEXT("nanosleep")
  logsleep(CLOCK_MONOTONIC, 0, length);
  int injected = fault("clock_nanosleep");
  if (injected != 0) {
    errno = injected;
    return -1;
  }
  int result = setting("FAULT_NOWAIT") != 0 ? 0 : next(length, left);
  returned("clock_nanosleep");
  return result;
}

// The other wrapped calls: each only counts, fails or raises, then goes on.
#define WRAP(type, name, failure, params, args, on) \
  type name params {                                \
    static type(*next) params;                      \
    FAULTON(#name, failure, on)                     \
    return next args;                               \
  }

ssize_t read(int fd, void* buffer, size_t count) {
  static ssize_t (*next)(int, void*, size_t);
  FAULTON("read", -1, onfd(fd))
  ssize_t result = next(fd, buffer, count);
  returned("read");
  return result;
}

int poll(struct pollfd* fds, nfds_t count, int timeout) {
  static int (*next)(struct pollfd*, nfds_t, int);
  FAULT("poll", -1)
  int result = next(fds, count, timeout);
  returned("poll");
  return result;
}
int close(int fd) {
  static int (*next)(int);
  FAULTON("close", -1, onfd(fd))
  tracefile("close", fd);
  return next(fd);
}

WRAP(int, unlink, -1, (const char* path), (path), onpath(path))
WRAP(int, chmod, -1, (const char* path, mode_t mode), (path, mode), onpath(path))
WRAP(int, stat, -1, (const char* path, struct stat* into), (path, into), onpath(path))
WRAP(int, lstat, -1, (const char* path, struct stat* into), (path, into), onpath(path))
WRAP(ssize_t, readlinkat, -1, (int dirfd, const char* path, char* into, size_t size), (dirfd, path, into, size),
     ((struct target){path, NULL, dirfd}))
WRAP(long, pathconf, -1, (const char* path, int name), (path, name), onpath(path))
int tcgetattr(int fd, struct termios* into) {
  static int (*next)(int, struct termios*);
  static struct termios last;
  static int known;
  FAULTON("tcgetattr", -1, onfd(fd))
  int result = next(fd, into);
  if (result == 0) {
    last = *into;
    known = 1;
  } else if (errno == EIO && known && setting("FAULT_HUNGUPATTR") != 0) {
    *into = last;
    tookeffect |= tookhungupattr;
    return 0;
  }
  return result;
}
int tcsetattr(int fd, int when, const struct termios* from) {
  static int (*next)(int, int, const struct termios*);
  static long calls;
  FAULTON("tcsetattr", -1, onfd(fd))
  struct termios kept;
  // (The terminal's echo is read through the system call itself, whose
  // settings begin as the library's do, so that nothing here counts.)
  if (++calls == keepecho && syscall(SYS_ioctl, fd, TCGETS, &kept) == 0) {
    tcflag_t echo = kept.c_lflag & ECHO;
    kept = *from;
    kept.c_lflag = (kept.c_lflag & ~(tcflag_t)ECHO) | echo;
    tookeffect |= tookkeepecho;
    return next(fd, when, &kept);
  }
  return next(fd, when, from);
}
WRAP(pid_t, tcgetpgrp, -1, (int fd), (fd), onfd(fd))
WRAP(int, isatty, 0, (int fd), (fd), onfd(fd))
WRAP(int, sigaction, -1, (int number, const struct sigaction* act, struct sigaction* old), (number, act, old), nofile)
WRAP(int, sigprocmask, -1, (int how, const sigset_t* set, sigset_t* old), (how, set, old), nofile)
WRAP(int, raise, -1, (int number), (number), nofile)
WRAP(int, fstat, -1, (int fd, struct stat* into), (fd, into), onfd(fd))
WRAP(ssize_t, fgetxattr, -1, (int fd, const char* name, void* value, size_t size), (fd, name, value, size), onfd(fd))
WRAP(ssize_t, getxattr, -1, (const char* path, const char* name, void* value, size_t size), (path, name, value, size), onpath(path))
WRAP(ssize_t, lgetxattr, -1, (const char* path, const char* name, void* value, size_t size), (path, name, value, size), onpath(path))
WRAP(int, faccessat, -1, (int dirfd, const char* path, int mode, int flags), (dirfd, path, mode, flags),
     ((struct target){path, NULL, dirfd}))
WRAP(int, access, -1, (const char* path, int mode), (path, mode), onpath(path))
WRAP(int, tcflush, -1, (int fd, int queue), (fd, queue), onfd(fd))
WRAP(int, setrlimit, -1, (__rlimit_resource_t resource, const struct rlimit* limit), (resource, limit), nofile)

// The access of the file open as fd, after call, to FAULT_ACCESSLOG; through
// the system calls themselves, so that nothing here counts as a call.
static void logaccess(const char* call, int fd) {
  const char* path = getenv("FAULT_ACCESSLOG");
  if (path == NULL || fd < 0) return;
  int saved = errno;
  struct stat st;
  if (syscall(SYS_fstat, fd, &st) == 0) {
    unsigned char acl[1024];
    long n = syscall(SYS_fgetxattr, fd, "system.posix_acl_access", acl, sizeof acl);
    char line[64 + 2 * sizeof acl];
    int at = snprintf(line, sizeof line, "%s %u %u %o ", call, (unsigned)st.st_uid, (unsigned)st.st_gid,
                      (unsigned)(st.st_mode & 07777));
    if (n <= 0) at += snprintf(line + at, sizeof line - (size_t)at, "-");
    for (long i = 0; i < n; ++i) at += snprintf(line + at, sizeof line - (size_t)at, "%02x", acl[i]);
    appendline(path, line, (size_t)at);
  }
  errno = saved;
}

// "CALL FD FILE" to FAULT_FDLOG for a descriptor the call gave; errno
// stays as it was.
static void logfd(const char* call, int fd, const char* path) {
  const char* log = getenv("FAULT_FDLOG");
  if (log == NULL || fd < 0) return;
  const char* base = strrchr(path, '/');
  base = base != NULL && base[1] != '\0' ? base + 1 : path;
  char line[300];
  int length = snprintf(line, sizeof line, "%s %d %s", call, fd, base);
  appendline(log, line, (size_t)length);
}

// Whether FAULT_NOMODES refuses the call; then errno is set.
static int nomodes(const char* name) {
  if (setting("FAULT_NOMODES") == 0 || (strcmp(name, "fchmod") != 0 && strcmp(name, "fchown") != 0)) return 0;
  errno = EPERM;
  return 1;
}

// The calls that make the new file or change its access: each as the
// others, and then logged.
#define WRAPLOGGED(name, params, args, fd)   \
  int name params {                          \
    static int(*next) params;                \
    FAULTON(#name, -1, onfd(fd))             \
    if (nomodes(#name)) return -1;           \
    int result = next args;                  \
    logaccess(#name, fd);                    \
    return result;                           \
  }

// mkstemp as the C library makes it fail: the template's XXXXXX are
// already replaced by the name it tried, so that the same template cannot
// be tried again.
int mkstemp(char* pattern) {
  static int (*next)(char*);
  NEXT("mkstemp")
  int injected = faulton("mkstemp", onpath(pattern));
  if (injected != 0) {
    size_t length = strlen(pattern);
    if (length >= 6) memcpy(pattern + length - 6, "tried0", 6);
    errno = injected;
    return -1;
  }
  int result = next(pattern);
  logaccess("mkstemp", result);
  logfd("mkstemp", result, pattern);
  return result;
}
WRAPLOGGED(fchmod, (int fd, mode_t mode), (fd, mode), fd)
WRAPLOGGED(fchown, (int fd, uid_t owner, gid_t group), (fd, owner, group), fd)
WRAPLOGGED(fsetxattr, (int fd, const char* name, const void* value, size_t size, int flags),
           (fd, name, value, size, flags), fd)
WRAPLOGGED(fremovexattr, (int fd, const char* name), (fd, name), fd)

int prctl(int option, ...) {
  static int (*next)(int, ...);
  FAULT("prctl", -1)
  va_list rest;
  va_start(rest, option);
  unsigned long arguments[4];
  for (int n = 0; n < 4; ++n) arguments[n] = va_arg(rest, unsigned long);
  va_end(rest);
  return next(option, arguments[0], arguments[1], arguments[2], arguments[3]);
}

int ioctl(int fd, unsigned long request, ...) {
  static int (*next)(int, unsigned long, ...);
  FAULTON("ioctl", -1, onfd(fd))
  va_list rest;
  va_start(rest, request);
  void* argument = va_arg(rest, void*);
  va_end(rest);
  return next(fd, request, argument);
}

int open(const char* path, int flags, ...) {
  static int (*next)(const char*, int, ...);
  FAULTON("open", -1, onpath(path))
  mode_t mode = 0;
  if (flags & (O_CREAT | O_TMPFILE)) {
    va_list rest;
    va_start(rest, flags);
    mode = (mode_t)va_arg(rest, int);
    va_end(rest);
  }
  int result = next(path, flags, mode);
  if (flags & O_CREAT) logaccess("open", result);  // a file made: logged as the calls that change access
  logfd("open", result, path);
  return result;
}
