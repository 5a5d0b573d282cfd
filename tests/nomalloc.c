// Preloaded into the program by the tests (LD_PRELOAD) to find any
// allocation that the program's own code makes once it has started: from
// its first read of standard input on (the first prompt is then on the
// screen), a call of malloc, calloc, realloc, the aligned allocations or
// the C++ operator new in any of its forms whose caller is not the C
// library or the dynamic loader ends the program (SIGABRT), after
// "nomalloc: CALL(SIZE) from OBJECT+OFFSET" on standard error (addr2line
// -e OBJECT OFFSET names the line). What the C library does inside its own
// calls is its own (stdio's buffers, the name service, ...); the C++
// library's allocations are made on the program's behalf, and count.
//
//   NOMALLOC_ARMED=PATH   PATH is made when the watch begins, so that a test
//                         can tell that the library was loaded and armed.
//
// The allocations themselves are the GNU C library's own (__libc_malloc
// and its kin), so that nothing here needs a lookup that may allocate.
#undef _FORTIFY_SOURCE
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/auxv.h>
#include <sys/syscall.h>
#include <unistd.h>

extern void* __libc_malloc(size_t size);
extern void* __libc_calloc(size_t count, size_t size);
extern void* __libc_realloc(void* old, size_t size);
extern void* __libc_memalign(size_t alignment, size_t size);

static volatile int armed;     // the program has read standard input
static void* libcbase;         // where the C library is loaded
static void* loaderbase;       // where the dynamic loader is

// Whether the call from address at may allocate: not armed yet, or made by
// the C library or the dynamic loader. Else the program ends, saying so.
static void check(const char* call, size_t size, void* at) {
  if (!armed) return;
  Dl_info info;
  if (dladdr(at, &info) == 0) info.dli_fname = "?", info.dli_fbase = NULL;
  if (info.dli_fbase != NULL && (info.dli_fbase == libcbase || info.dli_fbase == loaderbase)) return;
  char line[512];
  int length = snprintf(line, sizeof line, "nomalloc: %s(%zu) from %s+%#lx after the first prompt\n", call, size,
                        info.dli_fname != NULL ? info.dli_fname : "?",
                        (unsigned long)((uintptr_t)at - (uintptr_t)info.dli_fbase));
  if (length > 0) syscall(SYS_write, 2, line, (size_t)length < sizeof line ? (size_t)length : sizeof line - 1);
  abort();
}

// The watch begins at the first read of standard input.
ssize_t read(int fd, void* buffer, size_t count) {
  if (fd == 0 && !armed) {
    Dl_info info;
    void* (*inlibc)(size_t) = __libc_malloc;
    void* address;
    memcpy(&address, &inlibc, sizeof address);  // (a function's address as data, as ISO C lets it be copied)
    if (dladdr(address, &info) != 0) libcbase = info.dli_fbase;
    loaderbase = (void*)getauxval(AT_BASE);
    const char* path = getenv("NOMALLOC_ARMED");
    if (path != NULL) {
      long made = syscall(SYS_openat, AT_FDCWD, path, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
      if (made >= 0) syscall(SYS_close, made);
    }
    armed = 1;
  }
  return syscall(SYS_read, fd, buffer, count);
}

void* malloc(size_t size) {
  check("malloc", size, __builtin_return_address(0));
  return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) {
  check("calloc", count * size, __builtin_return_address(0));
  return __libc_calloc(count, size);
}

void* realloc(void* old, size_t size) {
  check("realloc", size, __builtin_return_address(0));
  return __libc_realloc(old, size);
}

void* memalign(size_t alignment, size_t size) {
  check("memalign", size, __builtin_return_address(0));
  return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size) {
  check("aligned_alloc", size, __builtin_return_address(0));
  return __libc_memalign(alignment, size);
}

int posix_memalign(void** into, size_t alignment, size_t size) {
  check("posix_memalign", size, __builtin_return_address(0));
  void* made = __libc_memalign(alignment, size);
  if (made == NULL) return ENOMEM;
  *into = made;
  return 0;
}

// The C++ operator new, plain and aligned, throwing and not: the program
// never runs out of memory here, so a failure ends it as the throwing form
// would without a handler.
static void* cxxnew(const char* call, size_t size, size_t alignment, void* at) {
  check(call, size, at);
  void* made = alignment > 16 ? __libc_memalign(alignment, size) : __libc_malloc(size != 0 ? size : 1);
  if (made == NULL) abort();
  return made;
}
void* _Znwm(size_t size) { return cxxnew("operator new", size, 0, __builtin_return_address(0)); }
void* _Znam(size_t size) { return cxxnew("operator new[]", size, 0, __builtin_return_address(0)); }
void* _ZnwmRKSt9nothrow_t(size_t size, const void* tag) {
  (void)tag;
  return cxxnew("operator new", size, 0, __builtin_return_address(0));
}
void* _ZnamRKSt9nothrow_t(size_t size, const void* tag) {
  (void)tag;
  return cxxnew("operator new[]", size, 0, __builtin_return_address(0));
}
void* _ZnwmSt11align_val_t(size_t size, size_t alignment) {
  return cxxnew("operator new", size, alignment, __builtin_return_address(0));
}
void* _ZnamSt11align_val_t(size_t size, size_t alignment) {
  return cxxnew("operator new[]", size, alignment, __builtin_return_address(0));
}
void* _ZnwmSt11align_val_tRKSt9nothrow_t(size_t size, size_t alignment, const void* tag) {
  (void)tag;
  return cxxnew("operator new", size, alignment, __builtin_return_address(0));
}
void* _ZnamSt11align_val_tRKSt9nothrow_t(size_t size, size_t alignment, const void* tag) {
  (void)tag;
  return cxxnew("operator new[]", size, alignment, __builtin_return_address(0));
}
