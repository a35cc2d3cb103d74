/* Faults planted in a worker of `qev batch`, for its tests: loaded into the
 * command with LD_PRELOAD, it lets every file open as usual, except that
 * opening a file whose name starts with "planted-crash" ends the process
 * by a segmentation fault, and one whose name starts with "planted-hang"
 * never returns. Only a worker opens the case files a batch names, so the
 * fault strikes one case's worker and nothing else. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

static void planted(const char* path) {
  if (!path) return;
  const char* name = strrchr(path, '/');
  name = name ? name + 1 : path;
  if (strncmp(name, "planted-crash", 13) == 0) raise(SIGSEGV);
  if (strncmp(name, "planted-hang", 12) == 0)
    for (;;) pause();
}

#define FORWARD_FOPEN(fn)                                               \
  FILE* fn(const char* path, const char* mode) {                        \
    static FILE* (*real)(const char*, const char*);                     \
    if (!real) real = (FILE * (*)(const char*, const char*)) dlsym(RTLD_NEXT, #fn); \
    planted(path);                                                      \
    return real(path, mode);                                            \
  }
FORWARD_FOPEN(fopen)
FORWARD_FOPEN(fopen64)

#define FORWARD_OPEN(fn)                                                \
  int fn(const char* path, int flags, ...) {                            \
    static int (*real)(const char*, int, ...);                          \
    if (!real) real = (int (*)(const char*, int, ...))dlsym(RTLD_NEXT, #fn); \
    unsigned mode = 0;                                                  \
    if (flags & (O_CREAT | O_TMPFILE)) {                                \
      va_list ap;                                                       \
      va_start(ap, flags);                                              \
      mode = va_arg(ap, unsigned);                                      \
      va_end(ap);                                                       \
    }                                                                   \
    planted(path);                                                      \
    return real(path, flags, mode);                                     \
  }
FORWARD_OPEN(open)
FORWARD_OPEN(open64)
