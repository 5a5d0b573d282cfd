// Starts a program as a container whose seccomp filter predates some
// system calls does: seccomp CALLS ERRNO PROGRAM [ARGUMENT...]. The filter
// answers each of CALLS (names, separated by commas: faccessat2, rseq,
// clone3, close_range, openat2, statx, getrandom, fchmodat2) with ERRNO (a
// number: ENOSYS or EPERM, as container engines do) and lets every other
// call through; it is inherited through exec, and nothing may undo it (no
// new privileges). When faccessat2 is among them, the launcher first tries
// it itself: it ends with status 125 when the filter did not answer as
// set. Where the architecture or a call's number is not known here, it
// says so on standard error and ends with status 77.
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

// The architecture as the filter sees it (seccomp_data.arch).
#if defined(__x86_64__) && !defined(__ILP32__)
#define ARCH AUDIT_ARCH_X86_64
#elif defined(__aarch64__)
#define ARCH AUDIT_ARCH_AARCH64
#elif defined(__riscv) && __riscv_xlen == 64
#define ARCH AUDIT_ARCH_RISCV64
#endif

// The calls it may refuse, by name, where this system's headers know them.
static const struct {
  const char* name;
  long number;
} calls[] = {
#ifdef SYS_faccessat2
    {"faccessat2", SYS_faccessat2},
#endif
#ifdef SYS_rseq
    {"rseq", SYS_rseq},
#endif
#ifdef SYS_clone3
    {"clone3", SYS_clone3},
#endif
#ifdef SYS_close_range
    {"close_range", SYS_close_range},
#endif
#ifdef SYS_openat2
    {"openat2", SYS_openat2},
#endif
#ifdef SYS_statx
    {"statx", SYS_statx},
#endif
#ifdef SYS_getrandom
    {"getrandom", SYS_getrandom},
#endif
#ifdef SYS_fchmodat2
    {"fchmodat2", SYS_fchmodat2},
#endif
    {"", -1},
};

int main(int argc, char** argv) {
  if (argc < 4) return 125;
#ifndef ARCH
  fprintf(stderr, "the architecture's calls are not known here\n");
  return 77;
#else
  int error = atoi(argv[2]);
  // The architecture first: another one's call (a 32-bit one, say) goes
  // through; then each call refused; then everything else is let through.
  struct sock_filter code[32] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, ARCH, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
  };
  unsigned short length = 4;
  int trial = 0;
  for (char* name = strtok(argv[1], ","); name != NULL; name = strtok(NULL, ",")) {
    size_t at = 0;
    while (calls[at].number >= 0 && strcmp(calls[at].name, name) != 0) ++at;
    if (calls[at].number < 0) {
      fprintf(stderr, "the number of %s on this architecture is not known here\n", name);
      return 77;
    }
    if (length > 32 - 3) return 125;
    code[length++] = (struct sock_filter)BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, (unsigned)calls[at].number, 0, 1);
    code[length++] = (struct sock_filter)BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ((unsigned)error & SECCOMP_RET_DATA));
    if (strcmp(name, "faccessat2") == 0) trial = 1;
  }
  code[length++] = (struct sock_filter)BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW);
  struct sock_fprog program = {length, code};
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
    perror("seccomp");
    return 125;
  }
  errno = 0;
#ifdef SYS_faccessat2
  if (trial && (syscall(SYS_faccessat2, AT_FDCWD, ".", F_OK, 0) != -1 || errno != error)) {
    fprintf(stderr, "the filter did not answer faccessat2 with %d\n", error);
    return 125;
  }
#endif
  execv(argv[3], argv + 3);
  return 127;
#endif
}
