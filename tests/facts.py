"""The facts of the program's configuration, as tests/facts.h writes them
once, and the worked examples of tests/examples.h: the Python tests take
them from here, never from a copy."""

import os
import re

_HEADER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "facts.h")
_EXAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "examples.h")


def _read():
    facts = {}
    for name, value in re.findall(r"^#define FACT_(\w+) (\S+)", open(_HEADER, encoding="utf-8").read(), re.M):
        facts[name] = value[1:-1] if value.startswith('"') else int(value)
    return facts


_FACTS = _read()
PAYFILE = _FACTS["PAYFILE"]
TEMPSUFFIX = _FACTS["TEMPSUFFIX"]
NAMEWIDTH = _FACTS["NAMEWIDTH"]
TABLESIZE = _FACTS["TABLESIZE"]
WEEKLIMIT = _FACTS["WEEKLIMIT"]
WRONGWAIT = _FACTS["WRONGWAIT"]


def _examples():
    """The worked examples' strings, by their names without the k: each a
    C string literal on one line (\\t, \\r, \\n and plain bytes)."""
    found = {}
    text = open(_EXAMPLES, encoding="utf-8").read()
    for name, literal in re.findall(r'^inline const std::string k(\w+) = "((?:[^"\\]|\\.)*)";', text, re.M):
        found[name] = literal.encode().decode("unicode_escape").encode("latin-1")
    return found


EXAMPLES = _examples()
