#!/usr/bin/env python3
"""The README speaks to users first, and its example session is the
program's real screen.

Usage: readme_test.py PROGRAM README [--show]

The README's sections come in the order a user reads them: building and
running (the prerequisites as one apt-get line, then the commands), using
the program, installing it, where to read more; the developers' material is
HACKING.md, beside it, which the README names.

Runs the program on a pseudo-terminal, types each answer of the example
(the text between a prompt and its Enter mark) once the program shows that
prompt, and compares the screen with the example line by line: tabs are
expanded to stops every 8 columns, as a terminal shows them, and a line
"..." in the example stands for any number of lines. The example starts
wherever its first line appears on the screen. With --show, prints the screen
instead of comparing.
"""

import os
import pty
import re
import select
import signal
import sys
import time

ENTER = "\u23ce"


def example(readme):
    text = open(readme, encoding="utf-8").read()
    block = text.split("### An example session", 1)[1].split("```", 2)[1]
    return block.strip("\n").split("\n")


def screen(program, lines):
    """The screen after typing every answer of lines, with an Enter mark
    after each typed answer, up to the last answer's line break."""
    pid, master = pty.fork()
    if pid == 0:
        os.chdir(os.environ.get("TMPDIR", "/tmp"))
        os.execve(program, [program], {"PATH": "/usr/bin:/bin"})
    shown = b""
    marks = []

    def readuntil(text, since=None):
        """Reads until the screen ends with text, or holds it after since."""
        nonlocal shown
        deadline = time.monotonic() + 5
        while not (shown.endswith(text) if since is None else text in shown[since:]):
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([master], [], [], left)[0]:
                raise SystemExit("the program did not show %r; screen so far:\n%s" % (text, shown.decode()))
            shown += os.read(master, 4096)

    try:
        for line in lines:
            if ENTER not in line:
                continue
            prompt, answer = line.split(ENTER)[0].rsplit(": ", 1)
            readuntil((prompt + ": ").encode())
            marks.append(len(shown))
            os.write(master, answer.encode() + b"\r")
            readuntil(answer.encode() + b"\r\n", marks[-1])
    finally:
        os.kill(pid, signal.SIGKILL)
        os.waitpid(pid, 0)
    # Put the Enter mark after each echoed answer, as the example shows it.
    for at in reversed(marks):
        end = shown.index(b"\r\n", at)
        shown = shown[:end] + ENTER.encode() + shown[end:]
    return [row.expandtabs(8).rstrip() for row in shown.decode().replace("\r\n", "\n").split("\n")]


# The README's headings, in order: the user's sections first.
LAYOUT = ["## Build and run", "## Using it", "### Scripted use", "### An example session",
          "### The manager passcode", "### The pay file", "### Faults", "## Install and uninstall",
          "### The Debian package", "### Windows", "## More to read", "## Licence"]


def layout(readme):
    """What is wrong with the README's layout, as a list of texts."""
    text = open(readme, encoding="utf-8").read()
    problems = []
    headings = [line for line in text.split("\n") if line.startswith("## ") or line.startswith("### ")]
    if headings != LAYOUT:
        problems.append("the headings are %s, not %s" % (headings, LAYOUT))
    build = text.split("\n## Build and run\n", 1)[-1].split("\n## ", 1)[0]
    installs = [line for line in build.split("\n") if line.startswith("sudo apt-get install ")]
    if len(installs) != 1:
        problems.append("Build and run gives %d apt-get install lines, not one" % len(installs))
    if "HACKING.md" not in text or not os.path.isfile(os.path.join(os.path.dirname(readme), "HACKING.md")):
        problems.append("the README does not name HACKING.md beside it")
    return problems


def main():
    program, readme = sys.argv[1], sys.argv[2]
    problems = layout(readme)
    if problems:
        print("\n".join(problems))
        return 1
    lines = example(readme)
    rows = screen(os.path.abspath(program), lines)
    if "--show" in sys.argv:
        print("\n".join(rows))
        return 0
    def shown(part):
        pattern = "".join("(?:.*\n)*?" if line == "..." else re.escape(line.rstrip()) + "\n" for line in part)
        return re.search("(?:^|\n)" + pattern, "\n".join(rows) + "\n") is not None

    if not shown(lines):
        # The first line of the example that the screen does not show after
        # the lines before it.
        first = next(n for n in range(1, len(lines) + 1) if not shown(lines[:n]))
        print("the README's example session differs from the program's screen at its line %d, %r; the screen:"
              % (first, lines[first - 1]))
        print("\n".join(rows))
        return 1
    print("the README's example session is the program's screen")
    return 0


if __name__ == "__main__":
    sys.exit(main())
