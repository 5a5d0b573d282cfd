#!/usr/bin/env python3
"""The Windows program, cross-built, run under wine over pipes: its
standard output, its pay file and its status, byte for byte.

Usage: windows_test.py CASE WINE EXE
       windows_test.py compare LINUX WINE EXE

A CASE runs one of the sessions below (or the options' cases) through the
Windows program and compares what it gives with the bytes written here and
the worked examples (tests/examples.h), or, for whole screens, with the
model of the program (tests/model.py). "compare" runs every session of the
table through the Linux program and the Windows one and compares their
standard output, pay file and status byte for byte (standard error aside:
each system has its own words for its errors).

Until the program is built with the save of Windows, a save fails there
with "Function not implemented": a session that saves is then skipped, and
a case none of whose sessions could run says so (status 77).
"""

import os
import random
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import facts  # noqa: E402
import model  # noqa: E402
import model_test  # noqa: E402

SKIPPED = 77
LIMIT = 120  # seconds a run may take (the first start of wine makes its folder)
NOSAVE = b"Function not implemented"
VERSION = os.environ.get("QUENMAR_VERSION", "")

SMITH = facts.EXAMPLES["Smithanswers"].decode()
JONES = "1002 Jones Bob 12.5 42 38"

# The sessions: name, standard input, the passcode setting (or None),
# arguments. Every line ends as a script would end it on either system.
SESSIONS = [
    ("smith", "1\n1\n1\n1\n" + SMITH + "\n2\n3\n7\n10\n5\n", None, []),
    ("smithjones", "1\n2\n1\n1\n" + SMITH + "\n" + JONES + "\n2\n3\n7\n10\n5\n", None, []),
    ("crlf", "1\r\n1\r\n1\r\n1\r\n" + SMITH + "\r\n2\r\n7\r\n10\r\n5\r\n", None, []),
    ("rates", "1\n1\n1\n1\n" + SMITH + "\n6\n1234\n0.07\n0.05\n0.03\n0.02\n2\n7\n10\n5\n", "1234", []),
    ("nopasscode", "1\n1\n6\n10\n5\n", None, []),
    ("wrongpasscode", "1\n1\n6\n4321\n10\n5\n", "1234", []),
    ("names", "1\n1\n1\n1\n1001 M\u00fcllerin Ren\u00e9e 10 45 40\n2\n3\n7\n10\n5\n", None, []),
    ("endofinput", "1\n1\n1\n1\n1001 Smith", None, []),
    ("unreadable", "1\nx\n1\n1\n1001 Smith Ann abc 10 45 40\n2\n3\n7\n10\n5\n", None, []),
    ("exitatonce", "5\n", None, []),
    ("strictend", "1\n", None, ["--strict"]),
    ("strictrefused", "1\n101\n", None, ["--strict"]),
    ("payfile", "1\n1\n1\n1\n" + SMITH + "\n2\n7\n10\n5\n", None, ["--pay-file=week one.txt"]),
    ("payfileunicode", "1\n1\n1\n1\n" + SMITH + "\n2\n7\n10\n5\n", None, ["--pay-file", "L\u00f6hne \u20ac.txt"]),
]
BYNAME = {name: (data, setting, args) for name, data, setting, args in SESSIONS}


def payfilename(args):
    """The pay file a session's arguments name, or the default."""
    for at, arg in enumerate(args):
        if arg.startswith("--pay-file="):
            return arg[len("--pay-file="):]
        if arg == "--pay-file":
            return args[at + 1]
    return facts.PAYFILE


def run(command, data, setting, args):
    """Runs the program in a folder of its own: (status, stdout, stderr, the
    pay file's bytes or None, seconds taken)."""
    with tempfile.TemporaryDirectory() as folder:
        env = {key: value for key, value in os.environ.items() if key != "QUENMAR_PASSCODE"}
        # wine takes the names of its arguments and files in the locale's
        # encoding: UTF-8, as the Linux program's bytes are.
        env["LANG"] = env["LC_ALL"] = "C.UTF-8"
        if setting is not None:
            env["QUENMAR_PASSCODE"] = setting
        started = time.monotonic()
        got = subprocess.run(command + args, input=data.encode() if isinstance(data, str) else data,
                             capture_output=True, cwd=folder, env=env, timeout=LIMIT)
        taken = time.monotonic() - started
        pay = os.path.join(folder, payfilename(args))
        file = open(pay, "rb").read() if os.path.exists(pay) else None
        return got.returncode, got.stdout, got.stderr, file, taken


def modelled(data, setting):
    """The model's standard output and pay file for a session."""
    passcode = int(setting) if setting is not None else None
    m = model.Model(data.encode() if isinstance(data, str) else data, passcode)
    return m.run(), m.payfile


def check(name, failures, condition, what):
    if not condition:
        failures.append("%s: %s" % (name, what))


def session(name, command):
    """One session of the table against the model and the worked examples."""
    data, setting, args = BYNAME[name]
    status, out, err, file, taken = run(command, data, setting, args)
    if NOSAVE in err:
        print("%s: skipped: the save of Windows is not built into this program (%r)" % (name, err))
        return SKIPPED
    failures = []
    if "--strict" in args:
        expected = {"strictend": b"quenmar: line 2: number of sales persons: end of input\n",
                    "strictrefused": b"quenmar: line 2: number of sales persons: 101 is more than 100\n"}[name]
        check(name, failures, status == 1, "status %d, not 1" % status)
        check(name, failures, err == expected, "standard error %r, not %r" % (err, expected))
        want, _ = modelled(data, setting)
        # Standard output is what it was up to the refused answer.
        check(name, failures, want.startswith(out) and out.endswith(b"Please enter number of sales persons: "),
              "standard output %r" % out[-120:])
    else:
        want, wantfile = modelled(data, setting)
        check(name, failures, status == 0, "status %d (standard error %r)" % (status, err))
        check(name, failures, out == want, "standard output differs from the model's at byte %d: %r" % (
            next((i for i, (a, b) in enumerate(zip(out, want)) if a != b), min(len(out), len(want))), out[-200:]))
        check(name, failures, file == wantfile, "the pay file %r, not %r" % (file, wantfile))
        check(name, failures, err == b"", "standard error %r" % err)
    if name.startswith("smith") or name in ("crlf", "rates", "payfile", "payfileunicode"):
        # The worked example's row, in the pay file after the line break of
        # Windows, as on Linux.
        row = b"\r\n" + facts.EXAMPLES["Smithfiledfica7" if name == "rates" else "Smithfiled"]
        check(name, failures, file is not None and row in file, "no %r in the pay file %r" % (row, file))
    if name.startswith("smith"):
        check(name, failures, facts.EXAMPLES["Smithlisted"] in out, "the listing lacks the worked example's row")
    if name == "wrongpasscode":
        check(name, failures, taken >= facts.WRONGWAIT / 1000.0, "took %.2f s, less than the wait" % taken)
    for failure in failures:
        print(failure)
    return 1 if failures else 0


def options(name, command):
    """--help and --version as on Linux; a refused option with status 2."""
    failures = []
    if name == "version":
        status, out, err, _, _ = run(command, b"", None, ["--version"])
        want = ("quenmar %s\nCopyright (C) 2026 the Quenmar authors\nLicense MIT: <https://opensource.org/license/mit>\n"
                "This is free software: you are free to change and redistribute it.\n"
                "There is NO WARRANTY, to the extent permitted by law.\n" % VERSION).encode()
        check(name, failures, (status, out, err) == (0, want, b""), "gave %r" % ((status, out, err),))
    elif name == "help":
        status, out, err, _, _ = run(command, b"", None, ["--help"])
        check(name, failures, status == 0 and err == b"", "status %d, standard error %r" % (status, err))
        check(name, failures, out.startswith(b"Usage: quenmar [OPTION]...\n") and b"\r" not in out and
              b"      --pay-file=PATH  save the pay file as PATH\n" in out, "standard output %r" % out)
    elif name == "refused":
        status, out, err, _, _ = run(command, b"", None, ["--bogus"])
        want = b"quenmar: unrecognized option '--bogus'\nTry 'quenmar --help' for more information.\n"
        check(name, failures, (status, out, err) == (2, b"", want), "gave %r" % ((status, out, err),))
    elif name == "operand":
        status, out, err, _, _ = run(command, b"", None, ["--strict", "L\u00f6hne"])
        want = "quenmar: extra operand 'L\u00f6hne'\nTry 'quenmar --help' for more information.\n".encode()
        check(name, failures, (status, err) == (2, want), "gave %r" % ((status, out, err),))
    for failure in failures:
        print(failure)
    return 1 if failures else 0


def modelsessions(command, count=16, seed=41):
    """Random sessions (tests/model_test.py's) against the model."""
    r = random.Random(seed)
    failures = ran = 0
    for n in range(count):
        data = model_test.session(r)
        setting = r.choice(["1234", None, "12ab"])
        status, out, err, file, _ = run(command, data, setting, [])
        if NOSAVE in err:
            continue
        ran += 1
        want, wantfile = modelled(data, "1234" if setting == "1234" else None)
        if status != 0 or out != want or file != wantfile:
            failures += 1
            print("session %d differs (status %d): input %r" % (n, status, data[:300]))
    print("%d of %d sessions differ (%d skipped for the save)" % (failures, ran, count - ran))
    if ran == 0:
        return SKIPPED
    return 1 if failures else 0


def compare(linux, command):
    """Every session through both programs: the same bytes and status."""
    failures = ran = 0
    for name, data, setting, args in SESSIONS:
        one = run([linux], data, setting, args)
        other = run(command, data, setting, args)
        if NOSAVE in other[2]:
            print("%s: skipped: the save of Windows is not built into the Windows program" % name)
            continue
        ran += 1
        for what, at in (("the status", 0), ("standard output", 1), ("the pay file", 3)):
            if one[at] != other[at]:
                failures += 1
                print("%s: %s differs: Linux %r, Windows %r" % (name, what, one[at], other[at]))
    print("%d differences in %d sessions (%d skipped)" % (failures, ran, len(SESSIONS) - ran))
    if ran == 0:
        return SKIPPED
    return 1 if failures else 0


def main():
    if sys.argv[1] == "compare":
        return compare(os.path.abspath(sys.argv[2]), [sys.argv[3], os.path.abspath(sys.argv[4])])
    name, command = sys.argv[1], [sys.argv[2], os.path.abspath(sys.argv[3])]
    if name in BYNAME:
        return session(name, command)
    if name == "model":
        return modelsessions(command)
    return options(name, command)


if __name__ == "__main__":
    sys.exit(main())
