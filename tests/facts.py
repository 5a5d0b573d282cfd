"""The facts of the program's configuration, as tests/facts.h writes them
once: the Python tests take them from here, never from a copy."""

import os
import re

_HEADER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "facts.h")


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
