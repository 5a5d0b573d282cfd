// Starts a program with some signals ignored, as a parent such as nohup
// leaves them: launch NUMBERS PROGRAM [ARGUMENT...], NUMBERS a comma-separated
// list of signal numbers. An ignored signal stays ignored through exec; the
// tests start programs this way rather than change their own signals.
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 3) return 125;
  for (char* at = argv[1]; *at != '\0';) {
    char* end;
    long number = strtol(at, &end, 10);
    if (end == at) return 125;
    signal((int)number, SIG_IGN);
    at = *end == ',' ? end + 1 : end;
  }
  execv(argv[2], argv + 2);
  return 127;
}
