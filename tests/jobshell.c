// A small job-control shell for the terminal tests. Started as the leader of
// a session on a pseudo-terminal, it runs the command in its arguments in a
// process group of its own, in the foreground. When the command stops, the
// shell takes the terminal back and shows what the command left it with,
// "[echo on]" or "[echo off]" (read at that moment, before the shell changes
// anything), then turns echo on, shows "[stopped]" and reads a line: "bg"
// continues the command in the background, anything else ("fg") in the
// foreground. The shell ends with the command's status, or 128 + the signal
// that ended it.
//
// Two ways to lose the terminal, each on SIGUSR1 to the shell:
//   -t  the shell takes the terminal back while the command runs, as after
//       a tcsetpgrp of its own; it shows "[echo on]" or "[echo off]" and
//       "[taken]", and goes on waiting for the command.
//   -w  the command runs under a wrapper in its process group, which shows
//       "[job PID]" with the command's process id; SIGUSR1 ends the wrapper,
//       so that the command's group is orphaned. The shell then takes the
//       terminal back as after any job, shows the echo and "[done]", reads a
//       line, shows it as "[shell read LINE]" and ends with status 0.
#define _GNU_SOURCE
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

extern char** environ;

static volatile sig_atomic_t losing = 0;  // SIGUSR1 came: lose the terminal now

static void onusr1(int number) {
  (void)number;
  losing = 1;
}

static void say(const char* text) { (void)!write(1, text, strlen(text)); }

// Shows whether the terminal echoes now, as the command left it.
static void sayecho(void) {
  struct termios settings;
  if (tcgetattr(0, &settings) != 0) return;
  say((settings.c_lflag & ECHO) != 0 ? "[echo on]\n" : "[echo off]\n");
}

// Starts argv in a process group of its own, in the foreground.
static pid_t start(char** argv) {
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGTTOU);
  sigaddset(&defaults, SIGUSR1);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addtcsetpgrp_np(&actions, 0);  // the foreground before it runs
  pid_t job;
  int spawned = posix_spawn(&job, argv[0], &actions, &attr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  return spawned == 0 ? job : -1;
}

int main(int argc, char** argv) {
  int mode = 0;
  if (argc > 1 && (strcmp(argv[1], "-t") == 0 || strcmp(argv[1], "-w") == 0)) {
    mode = argv[1][1];
    ++argv;
    --argc;
  }
  if (argc < 2) return 125;
  signal(SIGTTOU, SIG_IGN);  // the shell sets the terminal while in the background
  struct sigaction lose = {0};
  lose.sa_handler = onusr1;
  sigemptyset(&lose.sa_mask);
  sigaction(SIGUSR1, &lose, NULL);
  pid_t job;
  if (mode == 'w') {
    job = fork();
    if (job == 0) {
      // The wrapper: the leader of the job's group, the command a member.
      // The command starts only once its id is on the screen.
      signal(SIGUSR1, SIG_DFL);
      setpgid(0, 0);
      tcsetpgrp(0, getpid());
      int go[2];
      if (pipe(go) != 0) _exit(126);
      pid_t command = fork();
      if (command == 0) {
        close(go[1]);
        char ready;
        (void)!read(go[0], &ready, 1);
        close(go[0]);
        signal(SIGTTOU, SIG_DFL);
        execve(argv[1], argv + 1, environ);
        _exit(126);
      }
      char line[64];
      snprintf(line, sizeof line, "[job %d]\n", (int)command);
      say(line);
      close(go[1]);
      close(go[0]);
      for (;;) pause();  // until the shell ends it
    }
  } else {
    job = start(argv + 1);
  }
  if (job < 0) return 126;
  int status = 0;
  for (;;) {
    if (waitpid(job, &status, WUNTRACED) < 0) {
      if (losing && mode == 't') {
        losing = 0;
        tcsetpgrp(0, getpgrp());
        sayecho();
        say("[taken]\n");
      } else if (losing && mode == 'w') {
        losing = 0;
        kill(job, SIGKILL);
      }
      continue;  // interrupted by SIGUSR1
    }
    if (!WIFSTOPPED(status)) break;
    tcsetpgrp(0, getpgrp());
    sayecho();
    struct termios settings;
    tcgetattr(0, &settings);
    settings.c_lflag |= ECHO;
    tcsetattr(0, TCSANOW, &settings);
    say("[stopped]\n");  // the terminal shows it ending in CR LF
    char line[64] = "";
    (void)!read(0, line, sizeof line - 1);
    if (strncmp(line, "bg", 2) != 0) tcsetpgrp(0, job);
    kill(-job, SIGCONT);
  }
  if (mode == 'w') {
    // The job has ended; its command may still run, orphaned. The shell
    // takes the terminal back and reads its next command line.
    tcsetpgrp(0, getpgrp());
    sayecho();
    say("[done]\n");
    char line[64] = "";
    ssize_t got = read(0, line, sizeof line - 1);
    if (got > 0 && line[got - 1] == '\n') line[got - 1] = '\0';
    say("[shell read ");
    say(line);
    say("]\n");
    return 0;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
