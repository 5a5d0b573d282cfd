/* The floor for the whole-program benchmark: reads the session's input and
   writes the output the program wrote for it (captured from one run), in as
   many write calls as the input has answer lines, each write made before the
   line it answers is read, and saving the captured pay file as often as the
   session saves, with the same guarantees: the content written to a new
   file, flushed to disk, renamed over pay1.txt, and the folder flushed. No
   program that shows every prompt before it waits for the answer, and makes
   every save last, can do less.

   Usage: floor CAPTURED-OUTPUT LINES CAPTURED-PAYFILE SAVES < input */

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

/* The whole content of a file, its size in *size; NULL when it cannot be read. */
static char* readwhole(const char* path, size_t* size) {
  int fd = open(path, O_RDONLY);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) return NULL;
  *size = (size_t)st.st_size;
  char* bytes = malloc(*size + 1);
  size_t got = 0;
  while (got < *size) {
    ssize_t n = read(fd, bytes + got, *size - got);
    if (n <= 0) return NULL;
    got += (size_t)n;
  }
  close(fd);
  return bytes;
}

/* One save as the program makes it: new file, fsync, rename, folder fsync. */
static void save(const char* bytes, size_t len) {
  int fd = open("pay1.txt.floor", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) exit(1);
  while (len > 0) {
    ssize_t n = write(fd, bytes, len);
    if (n <= 0) exit(1);
    bytes += n;
    len -= (size_t)n;
  }
  if (fsync(fd) != 0 || close(fd) != 0 || rename("pay1.txt.floor", "pay1.txt") != 0) exit(1);
  int dir = open(".", O_RDONLY | O_DIRECTORY);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
}

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  size_t size, paysize;
  char* output = readwhole(argv[1], &size);
  char* pay = readwhole(argv[3], &paysize);
  long lines = atol(argv[2]), saves = atol(argv[4]);
  if (output == NULL || pay == NULL || lines < 1 || saves < 0) return 2;
  size_t at = 0;
  long saved = 0;
  for (long k = 0; k < lines; ++k) {
    size_t end = k + 1 == lines ? size : size * (size_t)(k + 1) / (size_t)lines;
    writeall(output + at, end - at);
    at = end;
    for (; saved < saves * (k + 1) / lines; ++saved) save(pay, paysize);
    takeline();
  }
  free(output);
  free(pay);
  return 0;
}
