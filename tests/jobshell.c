// A small job-control shell for the terminal tests. Started as the leader of
// a session on a pseudo-terminal, it runs the command in its arguments in a
// process group of its own, in the foreground. When the command stops, the
// shell takes the terminal back, turns echo on, shows "[stopped]" and reads a
// line: "bg" continues the command in the background, anything else ("fg")
// in the foreground. The shell ends with the command's status, or 128 + the
// signal that ended it.
#define _GNU_SOURCE
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

extern char** environ;

int main(int argc, char** argv) {
  if (argc < 2) return 125;
  signal(SIGTTOU, SIG_IGN);  // the shell sets the terminal while in the background
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGTTOU);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addtcsetpgrp_np(&actions, 0);  // the foreground before the command runs
  pid_t job;
  int spawned = posix_spawn(&job, argv[1], &actions, &attr, argv + 1, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (spawned != 0) return 126;
  int status = 0;
  for (;;) {
    if (waitpid(job, &status, WUNTRACED) < 0) return 125;
    if (!WIFSTOPPED(status)) break;
    tcsetpgrp(0, getpgrp());
    struct termios settings;
    tcgetattr(0, &settings);
    settings.c_lflag |= ECHO;
    tcsetattr(0, TCSANOW, &settings);
    (void)!write(1, "[stopped]\n", 10);  // the terminal shows it ending in CR LF
    char line[64] = "";
    (void)!read(0, line, sizeof line - 1);
    if (strncmp(line, "bg", 2) != 0) tcsetpgrp(0, job);
    kill(-job, SIGCONT);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
