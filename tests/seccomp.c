// Starts a program as a container whose seccomp filter predates a system
// call does: seccomp CALL ERRNO PROGRAM [ARGUMENT...]. The filter answers
// every CALL (by name: faccessat2) with ERRNO (a number: ENOSYS or EPERM
// as container engines do) and lets every other call through; it is
// inherited through exec, and nothing may undo it (no new privileges).
// Before the exec the launcher tries the call itself: it ends with status
// 125 when the filter did not answer as set. Where the architecture or the
// call's number is not known here, it says so on standard error and ends
// with status 77.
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

int main(int argc, char** argv) {
  if (argc < 4) return 125;
  long number = -1;
#ifdef SYS_faccessat2
  if (strcmp(argv[1], "faccessat2") == 0) number = SYS_faccessat2;
#endif
#ifndef ARCH
  number = -1;
#define ARCH 0
#endif
  if (number < 0) {
    fprintf(stderr, "the number of %s on this architecture is not known here\n", argv[1]);
    return 77;
  }
  int error = atoi(argv[2]);
  struct sock_filter code[] = {
      // Another architecture's call (a 32-bit one, say) goes through.
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, ARCH, 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, (unsigned)number, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ((unsigned)error & SECCOMP_RET_DATA)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  struct sock_fprog program = {sizeof code / sizeof code[0], code};
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
    perror("seccomp");
    return 125;
  }
  errno = 0;
  if (syscall(number, AT_FDCWD, ".", F_OK, 0) != -1 || errno != error) {
    fprintf(stderr, "the filter did not answer %s with %d\n", argv[1], error);
    return 125;
  }
  execv(argv[3], argv + 3);
  return 127;
}
