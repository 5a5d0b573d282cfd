#!/usr/bin/env python3
"""The recipes the documents give, run as a reader would run them.

Usage: recipes_test.py PROGRAM README QUENMAR.1 QUENMAR.5

- The scripted use of the README and of quenmar(1), with `quenmar` on the
  PATH and the passcode in a file of a HOME of their own: each block ends
  with status 0 and saves the pay file (at the path its --pay-file names), and the last changes the rates for
  the entry and the save that follow it, without the passcode ever reaching
  the screen.
- quenmar(1)'s example session saves the row the page shows.
- The pending-input rule: "3abc" at the menu shows the listing, then "abc"
  is refused as the next selection.
- quenmar(5)'s reading recipes (Python, awk, bash) on a pay file of awkward
  names, in a UTF-8 locale and in the C locale: each prints every record,
  every byte of its names as typed, but the NUL byte, which the page says
  the bash recipe drops (a shell variable cannot hold it).
Every process runs from an argument vector and within a time limit.
"""

import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import facts  # noqa: E402

failures = []

# The last row of the pay file after the scripted answers, at the start
# rates and at the rates the last block sets (FICA 0.07).
ROW = b"\r\n" + facts.EXAMPLES["Smithfiled"]
NEWROW = b"\r\n" + facts.EXAMPLES["Smithfiledfica7"]
ANSWERS = b"1\n1\n1 1\n" + facts.EXAMPLES["Smithanswers"] + b"\n2\n7\n10 5\n"


def check(condition, what):
    if not condition:
        failures.append(what)


def run(argv, folder, env, data=None):
    return subprocess.run(argv, input=data, capture_output=True, cwd=folder, env=env, timeout=20)


def code(source):
    """The text of a manual page's .EX block as a reader copies it."""
    for escape, text in ((r"\(aq", "'"), (r"\-", "-"), (r"\&", ""), (r"\e", "\\")):
        source = source.replace(escape, text)
    return source


def examples(page, heading):
    """The .EX blocks of a manual page's part that begins with HEADING."""
    source = open(page, encoding="utf-8").read()
    part = re.split(r"^\.S[HS] ", source.split("\n" + heading + "\n", 1)[1], maxsplit=1, flags=re.M)[0]
    return [code(block) for block in re.findall(r"^\.EX\n(.*?)^\.EE\n", part, re.S | re.M)]


def scripted(program, blocks, where, screenfile=None):
    """Runs BLOCKS one after the other in one folder, as shell scripts. Where
    no SCREENFILE is named, the first block writes no answers.txt of its own
    and is given the README's."""
    check(len(blocks) >= 2, "%s: %d blocks of scripted use" % (where, len(blocks)))
    with tempfile.TemporaryDirectory() as top:
        bindir, home, folder = (os.path.join(top, name) for name in ("bin", "home", "work"))
        for path in (bindir, home, folder):
            os.mkdir(path)
        os.symlink(program, os.path.join(bindir, "quenmar"))
        with open(os.path.join(home, ".quenmar-passcode"), "w") as secret:
            secret.write("4711\n")
        if screenfile is None:
            with open(os.path.join(folder, "answers.txt"), "wb") as answers:
                answers.write(ANSWERS)
        env = {"PATH": bindir + ":/usr/bin:/bin", "HOME": home}
        for n, block in enumerate(blocks, 1):
            script = os.path.join(top, "block.sh")
            with open(script, "w") as out:
                out.write("set -e\n" + block)
            result = run(["bash", script], folder, env)
            check(result.returncode == 0, "%s, block %d ended with %d: %r" % (where, n, result.returncode, result.stderr))
            named = re.search(r"--pay-file=(\S+)", block)
            path = os.path.join(folder, named.group(1) if named else facts.PAYFILE)
            check(named is None or not os.path.exists(os.path.join(folder, facts.PAYFILE)),
                  "%s, block %d saved %s besides %s" % (where, n, facts.PAYFILE, named and named.group(1)))
            pay = open(path, "rb").read()
            os.unlink(path)
            last = n == len(blocks)
            check(pay.endswith(NEWROW if last else ROW), "%s, block %d saved %r" % (where, n, pay[-120:]))
        check(b"FICA rate successfully changed.  New FICA rate: 0.07" in result.stdout,
              "%s: the last block changed no rate" % where)
        check(b"4711" not in result.stdout, "%s: the passcode reached the screen" % where)
        if screenfile:
            screen = open(os.path.join(folder, screenfile), "rb").read()
            check(screen.endswith(b"Thank you for using Quenmar 1.1 by\nTalvorix"), "%s lacks the farewell" % screenfile)


def readme_scripted(program, readme):
    text = open(readme, encoding="utf-8").read()
    section = text.split("### Scripted use", 1)[1].split("\n### ", 1)[0]
    blocks = re.findall(r"```sh\n(.*?)```", section, re.S)
    scripted(program, blocks, "README", "screen.txt")


def manual_example(program, page):
    """quenmar(1)'s script saves the row that the page shows after it."""
    blocks = examples(page, ".SH EXAMPLES")
    script, row = blocks[1], blocks[2]
    with tempfile.TemporaryDirectory() as top:
        os.symlink(program, os.path.join(top, "quenmar"))
        result = run(["bash", "-c", script], top, {"PATH": top + ":/usr/bin:/bin"})
        pay = open(os.path.join(top, facts.PAYFILE), "rb").read()
        wanted = b"\r\n" + row.rstrip("\n").replace("\\t", "\t").encode()
        check(result.returncode == 0 and pay.endswith(wanted), "quenmar(1)'s example saved %r" % pay[-120:])


def pending(program):
    with tempfile.TemporaryDirectory() as folder:
        result = run([program], folder, {"PATH": "/usr/bin:/bin"}, b"1 0 3abc\n10 5\n")
        out = result.stdout
        listing = out.find(b"\n----\t-------")
        refused = out.find(b"\nSorry selection entered invalid.", max(listing, 0))
        check(result.returncode == 0 and 0 <= listing < refused, "3abc did not list and then refuse abc")


# The awkward names: the record typed (ID, last name, first name, rate, the
# two weeks' hours) and the line every recipe prints for it. A leading and
# a trailing quote, an apostrophe, a comma, backslashes, a byte that is not
# UTF-8, a UTF-8 name of seven bytes, a name cut to seven bytes; an empty
# record (ID 0) prints nothing; NUL bytes inside a name and as a whole
# name; the last row is the file's last line. The numbers show the %g rule:
# 0.0001 and 100000 in fixed form.
RECORDS = [
    (b'1001 "Ann Bo" 10 45 40', b'1001 "Ann Bo" ' + facts.EXAMPLES["Smithfiled"].split(b"\t")[-1]),
    (b"1002 O'Neil a,b 10 40 40", b"1002 O'Neil a,b " + facts.EXAMPLES["Fullweeksnet"]),
    (b"0 x y 1 1 1", None),
    (b"1004 back\\sl M\xfcller 12.5 0.0001 100000", b"1004 back\\sl M\xfcller " + facts.EXAMPLES["Hugeweeknet"]),
    (b'1005 Sm"th" J\xc3\xbcrgen 10 40 40', b'1005 Sm"th" J\xc3\xbcrgen ' + facts.EXAMPLES["Fullweeksnet"]),
    (b"1007 N\x00u\x00l \x00 10 40 40", b"1007 N\x00u\x00l \x00 " + facts.EXAMPLES["Fullweeksnet"]),
    (b"1006 Abcdefghij \\ 10 40 40", b"1006 " + b"Abcdefghij"[:facts.NAMEWIDTH] + b" \\ " + facts.EXAMPLES["Fullweeksnet"]),
]


def reading(program, page):
    recipes = examples(page, ".SH EXAMPLES")
    check(len(recipes) == 3, "quenmar(5) has %d reading recipes, not 3" % len(recipes))
    python, awk, shell = recipes[:3]
    answers = b"1\n%d\n1 1\n" % len(RECORDS) + b"\n".join(typed for typed, _ in RECORDS) + b"\n2\n7\n10 5\n"
    expected = b"".join(line + b"\n" for _, line in RECORDS if line is not None)
    with tempfile.TemporaryDirectory() as folder:
        run([program], folder, {"PATH": "/usr/bin:/bin"}, answers)
        for locale in ("C.UTF-8", "C"):
            env = {"PATH": "/usr/bin:/bin", "LC_ALL": locale}
            for name, argv in (("Python", [sys.executable, "-B", "-c", python]),
                               ("awk", ["bash", "-c", awk]), ("bash", ["bash", "-c", shell])):
                result = run(argv, folder, env)
                wanted = expected.replace(b"\0", b"") if name == "bash" else expected
                check(result.returncode == 0 and result.stdout == wanted and result.stderr == b"",
                      "quenmar(5)'s %s recipe in %s printed %r %r" % (name, locale, result.stdout, result.stderr))


def main():
    program, readme, manual, page = os.path.abspath(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
    readme_scripted(program, readme)
    scripted(program, examples(manual, ".SS Scripted use"), "quenmar(1)")
    manual_example(program, manual)
    pending(program)
    reading(program, page)
    for failure in failures:
        print(failure)
    if not failures:
        print("the documents' recipes work as they say")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
