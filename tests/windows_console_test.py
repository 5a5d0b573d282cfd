#!/usr/bin/env python3
"""The Windows program at a console: wine, started on a pseudo-terminal,
gives it a console. The answers are shown as typed; the passcode is not,
and the screen goes on on the next line after it; a name typed there
(UTF-8 on the terminal, UTF-16 at the console) is listed as typed; the run
ends with status 0.

Usage: windows_console_test.py WINE EXE [ctrlc]

With ctrlc, Ctrl-C is pressed at the passcode's prompt instead: the run
ends as Windows programs end, with status 0xC000013A, of which wine hands
its host the low byte.

The console wine makes takes over the terminal's settings only once the
program first reads, so each answer is typed a moment after its prompt
shows. Skipped (77) where wine gives the program no console on a
pseudo-terminal: it then never shows the first prompt as its console does.
"""

import os
import pty
import re
import select
import signal
import sys
import time

LIMIT = 60  # seconds for each prompt, the first start of wine among them
PASSCODE = b"4711"
CTRLC = 0xC000013A
NAME = "Ren\u00e9e".encode()


def main():
    wine, exe = sys.argv[1], os.path.abspath(sys.argv[2])
    ctrlc = sys.argv[3:] == ["ctrlc"]
    env = dict(os.environ, QUENMAR_PASSCODE=PASSCODE.decode(), LANG="C.UTF-8", TERM="xterm")
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(os.environ.get("TMPDIR", "/tmp"))
        os.execve(wine, [wine, exe], env)
    shown = b""
    since = 0  # where the screen's next prompt is looked for

    def until(text):
        nonlocal shown
        end = time.monotonic() + LIMIT
        while text not in shown[since:]:
            left = end - time.monotonic()
            if left <= 0 or not select.select([fd], [], [], left)[0]:
                return False
            try:
                shown += os.read(fd, 4096)
            except OSError:
                return False
        return True

    def answer(prompt, typed):
        if not until(prompt):
            raise SystemExit("the program did not show %r; the screen ends %r" % (prompt, shown[-300:]))
        nonlocal since
        since = len(shown)
        time.sleep(0.3)
        os.write(fd, typed + b"\r")

    try:
        # (wine's console writes a prompt's last space as a cursor move.)
        if not until(b"Enter 1 to run program or 5 to exit:"):
            print("skipped: wine gave no console on the pseudo-terminal: %r" % shown[-300:])
            return 77
        answer(b"exit:", b"1")
        answer(b"number of sales persons:", b"1")
        answer(b"selection:", b"6")
        if ctrlc:
            answer(b"passcode:", b"\x03")
        else:
            answer(b"passcode:", PASSCODE)
        at = len(shown)
        if ctrlc:
            passcode = b"\n"
            until(b"\x00")  # whatever it shows until it ends
        for typed in ([] if ctrlc else [None]):
            answer(b"new FICA rate:", b"0.07")
            passcode = shown[at:shown.index(b"Current FICA rate", at)]
            answer(b"new federal tax rate:", b"0.05")
            answer(b"new State tax rate:", b"0.03")
            answer(b"new City tax rate:", b"0.02")
            # A name typed at the console, as UTF-8 whatever its code page,
            # listed as typed.
            answer(b"selection:", b"1")
            answer(b"main menu:", b"1")
            for prompt, typed in ((b"ID number for employee #1", b"1001"), (b"last name for employee #1", NAME),
                                  (b"first name for employee #1", b"Ann"), (b"payrate for employee #1", b"10"),
                                  (b"week 1 hours for employee #1", b"45"), (b"week 2 hours for employee #1", b"40"),
                                  (b"selection:", b"3")):
                answer(prompt, typed)
            listed = len(shown)
            answer(b"selection:", b"10")
            listing = shown[listed:]
            answer(b"5 to exit:", b"5")
            until(b"Talvorix\x1b")
        end = time.monotonic() + LIMIT
        while time.monotonic() < end:
            done, status = os.waitpid(pid, os.WNOHANG)
            if done:
                break
            time.sleep(0.1)
        else:
            raise SystemExit("the program did not end")
    finally:
        try:
            os.kill(pid, signal.SIGKILL)
            os.waitpid(pid, 0)
        except (ProcessLookupError, ChildProcessError):
            pass
    failures = []
    if PASSCODE in passcode or b"*" in passcode:
        failures.append("the passcode was shown: %r" % passcode)
    if b"\n" not in passcode:
        failures.append("no line break after the passcode: %r" % passcode)
    # (wine's console shows a tab as spaces.)
    if not ctrlc and re.search(b"\n1001 +" + NAME + b" +Ann ", listing) is None:
        failures.append("the name typed was not listed as typed: %r" % listing[:400])
    if not ctrlc and b"0.07" not in shown:
        failures.append("an answer was not shown as typed")
    want = CTRLC & 0xFF if ctrlc else 0
    if os.waitstatus_to_exitcode(status) != want:
        failures.append("status %d, not %d" % (os.waitstatus_to_exitcode(status), want))
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
