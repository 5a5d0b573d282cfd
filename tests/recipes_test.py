#!/usr/bin/env python3
"""The recipes the documents give, run as a reader would run them.

Usage: recipes_test.py PROGRAM README QUENMAR.5

- The README's "Scripted use" blocks, with `quenmar` on the PATH and the
  passcode in a file of a HOME of their own: each ends with status 0, the
  first saves the pay file, the last changes the rates without the passcode
  ever reaching the screen.
- The pending-input rule: "3abc" at the menu shows the listing, then "abc"
  is refused as the next selection.
- The reading recipe of quenmar(5) on a file the program saved.
Every process runs from an argument vector and within a time limit.
"""

import os
import re
import subprocess
import sys
import tempfile

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def run(argv, folder, env, data=None):
    return subprocess.run(argv, input=data, capture_output=True, cwd=folder, env=env, timeout=20)


def scripted(program, readme):
    text = open(readme, encoding="utf-8").read()
    section = text.split("### Scripted use", 1)[1].split("\n### ", 1)[0]
    blocks = re.findall(r"```sh\n(.*?)```", section, re.S)
    check(len(blocks) == 3, "the README's scripted use has %d blocks, not 3" % len(blocks))
    with tempfile.TemporaryDirectory() as top:
        bindir, home, folder = (os.path.join(top, name) for name in ("bin", "home", "work"))
        for path in (bindir, home, folder):
            os.mkdir(path)
        os.symlink(program, os.path.join(bindir, "quenmar"))
        with open(os.path.join(home, ".quenmar-passcode"), "w") as secret:
            secret.write("4711\n")
        env = {"PATH": bindir + ":/usr/bin:/bin", "HOME": home}
        results = []
        for block in blocks:
            script = os.path.join(top, "block.sh")
            with open(script, "w") as out:
                out.write("set -e\n" + block)
            results.append(run(["bash", script], folder, env))
        for n, result in enumerate(results):
            check(result.returncode == 0, "block %d ended with %d: %r" % (n + 1, result.returncode, result.stderr))
        pay = open(os.path.join(folder, "pay1.txt"), "rb").read()
        check(b"\r\n1001\tSmith  \tAnn    \t10\t45\t40\t80\t5\t875\t70\t43.75" in pay, "the first block saved no row")
        screen = open(os.path.join(folder, "screen.txt"), "rb").read()
        check(screen.endswith(b"Thank you for using Quenmar 1.1 by\nTalvorix"), "screen.txt lacks the farewell")
        last = results[-1].stdout
        check(b"FICA rate successfully changed.  New FICA rate: 0.07" in last, "the last block changed no rate")
        check(b"4711" not in last, "the passcode reached the screen")


def pending(program):
    with tempfile.TemporaryDirectory() as folder:
        result = run([program], folder, {"PATH": "/usr/bin:/bin"}, b"1 0 3abc\n10 5\n")
        out = result.stdout
        listing = out.find(b"\n----\t-------")
        refused = out.find(b"\nSorry selection entered invalid.", max(listing, 0))
        check(result.returncode == 0 and 0 <= listing < refused, "3abc did not list and then refuse abc")


def reading(program, page):
    source = open(page, encoding="utf-8").read()
    examples = source.split(".SH EXAMPLES", 1)[1]
    code = examples.split(".EX\n", 1)[1].split(".EE", 1)[0].replace("\\e", "\\")
    with tempfile.TemporaryDirectory() as folder:
        answers = b"1\n1\n1 1\n1001 Smith Ann 10 45 40\n2\n7\n10 5\n"
        run([program], folder, {"PATH": "/usr/bin:/bin"}, answers)
        result = run([sys.executable, "-B", "-c", code], folder, {"PATH": "/usr/bin:/bin"})
        check(result.stdout == b"1001 Smith Ann 717.5\n", "quenmar(5)'s recipe printed %r %r" % (result.stdout, result.stderr))


def main():
    program, readme, page = os.path.abspath(sys.argv[1]), sys.argv[2], sys.argv[3]
    scripted(program, readme)
    pending(program)
    reading(program, page)
    for failure in failures:
        print(failure)
    if not failures:
        print("the documents' recipes work as they say")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
