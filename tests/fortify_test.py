#!/usr/bin/env python3
"""The fortify level the builder gives is the one the program is built with.

Usage: fortify_test.py SOURCE CMAKE C++-COMPILER

Configures the program in each optimised build type, with a level in the
flags (the common ones or the build type's) and without, and preprocesses
its entry point with the very command the build would run: the level
_FORTIFY_SOURCE has there is the builder's where the flags give one, and 2
where they give none.
"""

import json
import os
import shlex
import subprocess
import sys
import tempfile

source, cmake, compiler = sys.argv[1:4]

# Each row: build type, the CMake settings given, the level expected.
ROWS = [
    ("Release", [], "2"),
    ("Release", ["-DCMAKE_CXX_FLAGS=-D_FORTIFY_SOURCE=3"], "3"),
    ("RelWithDebInfo", ["-DCMAKE_CXX_FLAGS=-O2 -D_FORTIFY_SOURCE=3"], "3"),
    ("MinSizeRel", ["-DCMAKE_CXX_FLAGS_MINSIZEREL=-Os -DNDEBUG -D_FORTIFY_SOURCE=1"], "1"),
    ("RelWithDebInfo", ["-DCMAKE_CXX_FLAGS=-U_FORTIFY_SOURCE"], None),
]


def level(build):
    """_FORTIFY_SOURCE as shell/main.cpp is compiled in build, or None."""
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        commands = json.load(f)
    entry = next(c for c in commands if c["file"].endswith("shell/main.cpp"))
    argv = shlex.split(entry["command"])
    kept = []
    skip = False
    for arg in argv:
        if skip:
            skip = False
        elif arg == "-o":
            skip = True
        elif arg != "-c":
            kept.append(arg)
    out = subprocess.run(kept + ["-dM", "-E", "-o", "-"], cwd=entry["directory"], capture_output=True,
                         text=True, timeout=120, check=True).stdout
    for line in out.splitlines():
        if line.startswith("#define _FORTIFY_SOURCE "):
            return line.split()[2]
    return None


failed = False
with tempfile.TemporaryDirectory() as work:
    env = dict(os.environ, TMPDIR=work, CXX=compiler)
    for number, (build_type, settings, expected) in enumerate(ROWS):
        build = os.path.join(work, str(number))
        configure = [cmake, "-B", build, "-S", source, "-DCMAKE_BUILD_TYPE=" + build_type,
                     "-DCMAKE_EXPORT_COMPILE_COMMANDS=ON"] + settings
        done = subprocess.run(configure, env=env, capture_output=True, text=True, timeout=300)
        if done.returncode != 0:
            print(done.stdout + done.stderr)
            sys.exit(1)
        got = level(build)
        if got != expected:
            print(f"{build_type} {settings}: _FORTIFY_SOURCE is {got}, expected {expected}")
            failed = True
if failed:
    sys.exit(1)
print("each optimised build keeps the builder's fortify level, and gets 2 where none is given")
