/* Linked into the program in a coverage build only (QUENMAR_COVERAGE): gcov
 * writes its counts when a run ends through exit, so the program's two
 * other ways out write them first here. _exit (a refused command line, a
 * standard output that cannot be written) and raise (a signal handler that
 * lets the signal take its course, which may stop the program and go on
 * after a continue: the counts are written and started again from zero,
 * and the data files add them up). The linker sends the program's calls
 * here (--wrap). */
#include <signal.h>

void __gcov_dump(void);
void __gcov_reset(void);
void __real__exit(int status) __attribute__((noreturn));
int __real_raise(int sig);

void __wrap__exit(int status) {
  __gcov_dump();
  __real__exit(status);
}

int __wrap_raise(int sig) {
  __gcov_dump();
  __gcov_reset();
  return __real_raise(sig);
}
