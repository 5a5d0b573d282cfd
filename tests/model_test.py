#!/usr/bin/env python3
"""Differential test: the real program against tests/model.py on random
sessions, byte for byte (standard output and pay1.txt).

Usage: model_test.py PROGRAM [SESSIONS] [SEED] [FAULTLIB]

FAULTLIB, the tests' preloaded fault library, makes each wrong passcode
cost no time (the program waits two seconds after one).
"""

import os
import random
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import facts  # noqa: E402
import model  # noqa: E402

NAMES = ["Smith", "Ann", "Johnson", "Abigail", "Fernandez", "Li", "O'Brien", "M\u00fcllerin", "Ren\u00e9e",
         "Gonz\u00e1lez", "abcdef\u00e9", "\u20ac\u20ac\u20ac", "x" * 30, "Van Dyke", "\U0001F600abc"]
JUNK = ["abc", "-", "+", "0x", "0xg", "5e", "5e+", ".", "1e400", "-1e309", "40000", "65537", "0xFFFF",
        "-32769", "- 7", "4O", "1,000", "inf", "nan", "", " ", "\t", "1.5.5", "0x1p3"]


def whole(r):
    v = r.choice([r.randint(-5, 12), r.randint(-40000, 40000), r.randint(0, 120)])
    form = r.random()
    if form < 0.15 and v >= 0:
        return "0x%X" % v if r.random() < 0.5 else "0x%x" % v
    if form < 0.25 and v >= 0:
        return "0%o" % v
    if form < 0.3:
        return ("+" if v >= 0 else "") + str(v)
    return str(v)


def real(r):
    v = r.choice([r.uniform(-5, 60), r.randint(0, 60), r.uniform(0, 1), r.uniform(-1e6, 1e7),
                  10 ** r.uniform(-30, 300), r.choice([40, 0, 45, 50, 12.5, 42.5, 38, 0.0765])])
    form = r.random()
    if form < 0.2:
        return "%.17g" % v
    if form < 0.3:
        return "%e" % v
    if form < 0.4 and isinstance(v, float):
        return ("%.3f" % v).rstrip("0") or "0"
    return str(v)


def typed(r, kind):
    """A rate or hours as operators type them: cents, quarter and hundredth
    hours. Such figures round in every step of the pay computation, so a
    change in its order of operations shows in the printed digits."""
    if kind == "rate":
        return "%.2f" % (r.randint(700, 9000) / 100)
    if r.random() < 0.5:
        return "%g" % (r.randint(0, 320) / 4)
    return "%.2f" % (r.randint(0, 8000) / 100)


def answer(r, kind):
    """One answer of the given kind, sometimes messed up."""
    if r.random() < 0.08:
        return r.choice(JUNK)
    if kind == "whole":
        return whole(r)
    if kind == "small":
        return str(r.choice([1, 1, 2, 3, 5, 0, 10, 4, 6, 7, 8, 9, 11, -1]))
    if kind == "real":
        return real(r)
    if kind in ("rate", "hours"):
        return typed(r, kind) if r.random() < 0.7 else real(r)
    return r.choice(NAMES)


def session(r):
    answers = [r.choice(["1"] * 9 + ["5", "x", "2"])]
    answers.append(str(r.choice([0, 1, 2, 3, 5, 100, 101, -2, 7])))
    if r.random() < 0.05:
        # A long session: input and output far beyond one buffer's worth.
        answers += ["4", "100"]
        for _ in range(r.randint(2, 6)):
            answers += ["1", "1"]
            for _ in range(100):
                answers += [answer(r, "whole"), answer(r, "name"), answer(r, "name"),
                            answer(r, "rate"), answer(r, "hours"), answer(r, "hours")]
            answers += ["2", "3", "7"]
    for _ in range(r.randint(0, 25)):
        sel = r.choice(["1", "1", "2", "3", "4", "5", "6", "7", "10", "0", "8", "9", "11", "-1", "x"])
        answers.append(sel)
        if sel == "1":
            answers.append(r.choice(["1", "1", "1", "5", "2", "x"]))
            for _ in range(r.randint(0, 12)):
                answers += [answer(r, "whole"), answer(r, "name"), answer(r, "name"),
                            answer(r, "rate"), answer(r, "hours"), answer(r, "hours")]
        elif sel == "4":
            answers.append(str(r.choice([0, 1, 2, 3, 5, 100, 101, 150, -3, 12])))
        elif sel == "5":
            answers.append(str(r.choice([1, 2, 3, 5, 100, 0, 101, -1, 7])))
            answers += [answer(r, "whole"), answer(r, "name"), answer(r, "name"),
                        answer(r, "rate"), answer(r, "hours"), answer(r, "hours")]
        elif sel == "6":
            answers.append(r.choice(["1234", "1234", "4321", "0x4D2", "66770", "x"]))
            answers += [answer(r, "real") for _ in range(4)]
        elif sel == "10":
            answers.append(r.choice(["5", "1", "0", "x", "5"]))
    text = ""
    for a in answers:
        text += a + r.choice(["\n", "\n", "\n", " ", "\n\n", "\r\n", "  \t"])
    data = text.encode()
    if r.random() < 0.4:
        data = data[:r.randint(0, len(data))]
    return data


def firstdiffering(program, expected, newline):
    """The number (from 1) and the text of the first line where the two
    differ, in each, and the lines before it in the program's."""
    ours, theirs = program.split(newline), expected.split(newline)
    for n in range(max(len(ours), len(theirs))):
        a = ours[n] if n < len(ours) else None
        b = theirs[n] if n < len(theirs) else None
        if a != b:
            return n + 1, a, b, ours[:n]
    return None


def cause(program, expected, newline, where, table, head):
    """What differs, as the output shows it: the session's first differing
    line, and where that is a row of a table (a listing, the pay file),
    the column by its header and the record by its number. head tells a
    table's header line."""
    found = firstdiffering(program, expected, newline)
    if found is None:
        return "%s: the same lines" % where
    n, ours, theirs, before = found
    said = "line %d of %s: %r, the model %r" % (n, where, ours, theirs)
    if ours is None or theirs is None:
        return said
    heads = [k for k, line in enumerate(before) if head(line)]
    if not heads:
        return said
    header = before[heads[-1]].split(b"\t")
    record = n - 1 - (heads[-1] + 1)  # the dash line comes after the header
    a, b = ours.split(b"\t"), theirs.split(b"\t")
    for column in range(max(len(a), len(b))):
        x = a[column] if column < len(a) else b""
        y = b[column] if column < len(b) else b""
        if x != y and record >= 1:
            name = header[column].strip().decode(errors="replace") if column < len(header) else "#%d" % (column + 1)
            return 'column "%s" of record %d in %s: %s, the model %s (%s)' % (
                name, record, table, x.strip().decode(errors="replace"), y.strip().decode(errors="replace"), said)
    return said


def factsdiffering():
    """The model's own facts that are not the program's (tests/facts.h,
    which the unit tests hold to the program's constants)."""
    differ = []
    for name, value in sorted(model.FACTS.items()):
        theirs = getattr(facts, name)
        if value != theirs:
            differ.append("%s: the model %r, the program %r" % (name, value, theirs))
    return differ


def islistinghead(line):
    return line.lstrip().startswith(b"ID  \tLast")


def ispayfilehead(line):
    return line.startswith(b"Emp ID\t")


def main():
    program = os.path.abspath(sys.argv[1])
    sessions = int(sys.argv[2]) if len(sys.argv) > 2 else 300
    seed = int(sys.argv[3]) if len(sys.argv) > 3 else 1
    faultlib = sys.argv[4] if len(sys.argv) > 4 else None
    r = random.Random(seed)
    failures = 0
    with tempfile.TemporaryDirectory() as folder:
        for n in range(sessions):
            data = session(r)
            setting = r.choice(["1234", "1234", None, "12ab", "0"])
            env = {"PATH": "/usr/bin:/bin"}
            if faultlib:
                # LD_PRELOAD splits at spaces: it names the library alone,
                # and LD_LIBRARY_PATH, which does not, gives its folder.
                env.update(LD_PRELOAD=os.path.basename(faultlib),
                           LD_LIBRARY_PATH=os.path.dirname(os.path.abspath(faultlib)),
                           FAULT_NOWAIT="1", ASAN_OPTIONS="verify_asan_link_order=0")
            if setting is not None:
                env["QUENMAR_PASSCODE"] = setting
            passcode = 1234 if setting == "1234" else None
            pay = os.path.join(folder, facts.PAYFILE)
            if os.path.exists(pay):
                os.remove(pay)
            got = subprocess.run([program], input=data, capture_output=True, cwd=folder, env=env, timeout=10)
            m = model.Model(data, passcode)
            expected = m.run()
            file = open(pay, "rb").read() if os.path.exists(pay) else None
            if got.returncode != 0 or got.stdout != expected or file != m.payfile:
                failures += 1
                if failures <= 3:
                    at = next((i for i, (a, b) in enumerate(zip(got.stdout, expected)) if a != b),
                              min(len(got.stdout), len(expected)))
                    print("session %d differs (status %d) at output byte %d" % (n, got.returncode, at))
                    print("  " + cause(got.stdout, expected, b"\n", "the output", "the listing", islistinghead))
                    if file != m.payfile and file is not None and m.payfile is not None:
                        print("  " + cause(file, m.payfile, b"\r\n", "the pay file", "the pay file", ispayfilehead))
                    print("  input:    %r" % data[:600])
                    print("  program:  %r" % got.stdout[max(0, at - 150):at + 150])
                    print("  model:    %r" % expected[max(0, at - 150):at + 150])
                    if file != m.payfile:
                        print("  the pay file differs: %r vs %r" % (file and file[-200:], m.payfile and m.payfile[-200:]))
    print("%d of %d sessions differ" % (failures, sessions))
    if failures and factsdiffering():
        print("the model's own facts that are not the program's: " + "; ".join(factsdiffering()))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
