/* The floor for the whole-program benchmark: reads the session's input and
   writes the output the program wrote for it (captured from one run), in as
   many write calls as the input has answer lines, each write made before the
   line it answers is read. No program that shows every prompt before it
   waits for the answer can do less.

   Usage: floor CAPTURED-OUTPUT LINES < input */

#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static char inbuf[1 << 16];
static size_t inpos, inlen;

/* Consumes one line of standard input; returns 0 at its end. */
static int takeline(void) {
  for (;;) {
    if (inpos == inlen) {
      ssize_t n = read(0, inbuf, sizeof inbuf);
      if (n <= 0) return 0;
      inpos = 0;
      inlen = (size_t)n;
    }
    char* feed = memchr(inbuf + inpos, '\n', inlen - inpos);
    if (feed != NULL) {
      inpos = (size_t)(feed - inbuf) + 1;
      return 1;
    }
    inpos = inlen;
  }
}

static void writeall(const char* bytes, size_t len) {
  while (len > 0) {
    ssize_t n = write(1, bytes, len);
    if (n <= 0) exit(1);
    bytes += n;
    len -= (size_t)n;
  }
}

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  int fd = open(argv[1], O_RDONLY);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) return 2;
  size_t size = (size_t)st.st_size;
  char* output = malloc(size + 1);
  size_t got = 0;
  while (got < size) {
    ssize_t n = read(fd, output + got, size - got);
    if (n <= 0) return 2;
    got += (size_t)n;
  }
  close(fd);
  long lines = atol(argv[2]);
  if (lines < 1) return 2;
  size_t at = 0;
  for (long k = 0; k < lines; ++k) {
    size_t end = k + 1 == lines ? size : size * (size_t)(k + 1) / (size_t)lines;
    writeall(output + at, end - at);
    at = end;
    takeline();
  }
  free(output);
  return 0;
}
