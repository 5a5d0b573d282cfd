#!/usr/bin/env python3
"""The limits the documents state in prose are the program's: the overtime
limit, the name width, the table's size and the wait after a wrong
passcode, as tests/facts.h holds them (and the unit tests hold those to the
program's constants).

Usage: docfacts_test.py PROGRAM DOCUMENT...

Each statement of a limit is found by its words (for instance "above 40
hours", "the first seven bytes", "a record number from 1 to 100"), numbers
written in figures or in words; every one found must state the program's
value, and each document must state each limit it is expected to. The
program's own --help is read as one more document.
"""

import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import facts  # noqa: E402

WORDS = ["zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten", "eleven",
         "twelve", "thirteen", "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen", "twenty"]
ORDINALS = ["zeroth", "first", "second", "third", "fourth", "fifth", "sixth", "seventh", "eighth", "ninth",
            "tenth", "eleventh", "twelfth", "thirteenth", "fourteenth", "fifteenth", "sixteenth",
            "seventeenth", "eighteenth", "nineteenth", "twentieth"]
NUMBER = r"(\d+|%s)" % "|".join(sorted(WORDS + ORDINALS, key=len, reverse=True))


def value(text):
    if text.isdigit():
        return int(text)
    return WORDS.index(text) if text in WORDS else ORDINALS.index(text)


# Each limit: its name in the failure, the program's value, and the words
# that state it (NUMBER where the value stands).
LIMITS = [
    ("the overtime limit in hours (FACT_WEEKLIMIT)", facts.WEEKLIMIT,
     [r"\babove N hours\b", r"\bhours above N\b"]),
    ("the name width in bytes (FACT_NAMEWIDTH)", facts.NAMEWIDTH,
     [r"\bfirst N bytes\b", r"\bthe N byte\b", r"\balways N bytes\b", r"\bpadding to N bytes\b",
      r"\bname\s+N bytes\b", r"\(N bytes each\)", r"\bN character Max\b"]),
    ("the table's size (FACT_TABLESIZE)", facts.TABLESIZE,
     [r"\bup to N\b(?= sales)", r"\bat most N\)", r"\bcount above N\b", r"\brecord number (?:outside|from) 1 to N\b"]),
    ("the wait after a wrong passcode in seconds (FACT_WRONGWAIT / 1000)", facts.WRONGWAIT / 1000,
     [r"\bwait of N seconds\b", r"\bonly after N seconds\b"]),
]

# The limits each document states.
EXPECTED = {
    "README.md": ["the overtime limit", "the name width", "the table's size", "the wait"],
    "quenmar.1.in": ["the overtime limit", "the name width", "the table's size", "the wait"],
    "quenmar.5.in": ["the name width"],
    "--help": ["the table's size"],
}


def plain(text):
    """The words of a document: roff's fonts and escapes dropped, every run of
    white space one space."""
    text = re.sub(r"\\f[BIRP]|\\\(..|\\e|\\&", "", text)
    text = re.sub(r"^\.(?:B|I|BR|IR|RB|TP|PP|SS|SH)\b ?", "", text, flags=re.M)
    return re.sub(r"\s+", " ", text)


def check(name, text):
    problems = []
    words = plain(text)
    for limit, expected, patterns in LIMITS:
        found = 0
        for pattern in patterns:
            for match in re.finditer(pattern.replace("N", NUMBER), words, re.I):
                found += 1
                stated = value(match.group(1).lower())
                if stated != expected:
                    start = max(0, match.start() - 40)
                    problems.append("%s states %s as %s, the program's is %g: ...%s..." % (
                        name, limit, match.group(1), expected, words[start:match.end() + 40]))
        if found == 0 and any(limit.startswith(short) for short in EXPECTED.get(name, [])):
            problems.append("%s no longer states %s in the words this test knows (%s): update its table "
                            "in tests/docfacts_test.py" % (name, limit, ", ".join(patterns)))
    return problems


def main():
    program, documents = sys.argv[1], sys.argv[2:]
    problems = []
    for path in documents:
        problems += check(os.path.basename(path), open(path, encoding="utf-8").read())
    helptext = subprocess.run([program, "--help"], capture_output=True, timeout=10, env={"PATH": "/usr/bin:/bin"})
    problems += check("--help", helptext.stdout.decode())
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
