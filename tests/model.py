#!/usr/bin/env python3
"""A second, independent account of the program, for differential testing.

It models the whole dialogue in Python from the program's documented rules:
its own number grammar (Python's float() and '%g' stand in for the C
library), its own recovery and end-of-input handling, the pay arithmetic in
IEEE doubles, and the pay file's bytes. tests/model_test.py runs the real
program and this model on many random sessions and compares every byte of
standard output and of pay1.txt.
"""

import math
import re

# The model's own facts, kept here on purpose rather than taken from the
# tests' (tests/facts.h): tests/model_test.py names any that differ from the
# program's when the two accounts part.
FACTS = {
    "PAYFILE": "pay1.txt",  # the pay file's name
    "NAMEWIDTH": 7,         # bytes of a name field
    "TABLESIZE": 100,       # records in the table
    "WEEKLIMIT": 40,        # hours of a week above which overtime starts
}
PAYFILE, NAMEWIDTH, TABLESIZE, WEEKLIMIT = (FACTS[name] for name in ("PAYFILE", "NAMEWIDTH", "TABLESIZE", "WEEKLIMIT"))

SPACE = b" \t\n\v\f\r"
WHOLE_NOTICE = b"\nPlease enter a whole number from -32768 to 32767."
REAL_NOTICE = b"\nPlease enter a number."
MANTISSA = re.compile(rb"[+-]?(\d+\.?\d*|\.\d+)")
EXPONENT = re.compile(rb"[eE][+-]?\d+")
SIGNED_EXP = re.compile(rb"[eE][+-]?")


class End(Exception):
    """The input ended before an answer."""


def fmt(v):
    """The default number format."""
    if math.isnan(v):
        return b"-NAN" if math.copysign(1.0, v) < 0 else b"+NAN"
    if math.isinf(v):
        return b"+INF" if v > 0 else b"-INF"
    return b"%g" % v


class Model:
    def __init__(self, data, passcode=None):
        self.data = data
        self.pos = 0
        self.out = bytearray()
        self.breakpending = False
        self.files = []  # every save's bytes, or an error text
        self.passcode = passcode
        self.prglp = 0
        self.emp = 5
        self.arryval = 4
        self.ids = [0] * TABLESIZE
        self.lname = bytearray(TABLESIZE * NAMEWIDTH)
        self.fname = bytearray(TABLESIZE * NAMEWIDTH)
        self.rate = [0.0] * TABLESIZE
        self.wk1 = [0.0] * TABLESIZE
        self.wk2 = [0.0] * TABLESIZE
        self.comp = [[0.0] * 9 for _ in range(TABLESIZE)]  # ot reg gross fica fed state city total net
        self.rates = [0.08, 0.05, 0.03, 0.02]
        self.payfile = None

    def name(self, store, i):
        """The name field of record index i in store."""
        return bytes(store[NAMEWIDTH * i:NAMEWIDTH * (i + 1)])

    # -- output
    def w(self, b):
        if not b:
            return
        if self.breakpending:
            self.breakpending = False
            if b[:1] != b"\n":
                self.out += b"\n"
        self.out += b

    # -- input
    def skip(self):
        while self.pos < len(self.data) and self.data[self.pos] in SPACE:
            self.pos += 1
        if self.pos == len(self.data):
            raise End()

    def bad(self, notice):
        nl = self.data.find(b"\n", self.pos)
        self.pos = len(self.data) if nl < 0 else nl + 1
        if notice:
            self.w(notice)
            self.breakpending = True
        return None

    def whole(self, notice=None):
        self.skip()
        d = self.data
        p = self.pos
        neg = False
        if d[p:p + 1] in (b"+", b"-"):
            neg = d[p:p + 1] == b"-"
            p += 1
        if d[p:p + 2] in (b"0x", b"0X"):
            m = re.compile(rb"[0-9a-fA-F]+").match(d, p + 2)
            if not m:
                self.pos = p + 2
                return self.bad(notice)
            value, p = int(m.group(), 16), m.end()
        elif d[p:p + 1] == b"0":
            m = re.compile(rb"[0-7]*").match(d, p + 1)
            value, p = int(b"0" + m.group(), 8), m.end()
        else:
            m = re.compile(rb"[0-9]+").match(d, p)
            if not m:
                self.pos = p
                return self.bad(notice)
            value, p = int(m.group()), m.end()
        if neg:
            value = -value
        self.pos = p
        if not -32768 <= value <= 32767:
            return self.bad(notice)
        return value

    def real(self, notice=None):
        self.skip()
        m = MANTISSA.match(self.data, self.pos)
        if not m:
            return self.bad(notice)
        end = m.end()
        if self.data[end:end + 1] in (b"e", b"E"):
            e = EXPONENT.match(self.data, end)
            if not e:
                self.pos = SIGNED_EXP.match(self.data, end).end()
                return self.bad(notice)
            end = e.end()
        value = float(self.data[self.pos:end])
        self.pos = end
        if value in (float("inf"), float("-inf")):
            return self.bad(notice)
        return value

    def word(self, size):
        self.skip()
        start = self.pos
        while self.pos < len(self.data) and self.data[self.pos] not in SPACE:
            self.pos += 1
        word = self.data[start:self.pos]
        keep = 0
        while keep < min(size, len(word)):
            n = utf8len(word[keep:])
            if keep + n > size:
                break
            keep += n
        return word[:keep]

    # -- the program
    def run(self):
        try:
            self.w(b"\n\n\n" + SPLASH)
            self.w(b"\n\n\n\nWelcome to Quenmar 1.1 by\nTalvorix\nThis program calculates bi-weekly payroll."
                   b"\nEnter 1 to run program or 5 to exit: ")
            v = self.whole()
            if v is not None:
                self.prglp = v
            if self.prglp == 1:
                self.initarry()
            while self.prglp == 1:
                self.w(MENU)
                sel = self.whole()
                if sel == 1:
                    self.w(b"\nWarning this action will erase any previous sales person data."
                           b"\nPlease select option 5 from main menu to perform single record entry."
                           b"\nStike 1 to continue or 5 to return to main menu: ")
                    if self.whole() == 1:
                        for i in range(self.arryval + 1):
                            self.record(i, b": ", b"Please enter payrate for employee #")
                elif sel == 2:
                    self.compute()
                elif sel == 3:
                    self.listing(False)
                elif sel == 4:
                    self.initarry()
                elif sel == 5:
                    self.edit()
                elif sel == 6:
                    self.editrate()
                elif sel == 7:
                    self.save()
                elif sel == 10:
                    self.w(b"\nExiting now will erase all unsaved data."
                           b"\nEnter 1 to return to main menu or 5 to exit: ")
                    self.prglp = 5 if self.whole() == 5 else 1
                else:
                    self.w(b"\nSorry selection entered invalid.")
        except End:
            pass
        self.w(b"\n\n\n\nThank you for using Quenmar 1.1 by\nTalvorix")
        return bytes(self.out)

    def initarry(self):
        while True:
            self.w(b"\nPlease enter number of sales persons: ")
            v = self.whole(WHOLE_NOTICE)
            if v is None:
                continue
            if v <= TABLESIZE:
                self.emp = v
                break
            self.w(b"\nPlease enter at most %d sales persons." % TABLESIZE)
        self.arryval = max(self.emp - 1, -32768)

    def record(self, i, suffix, rateprompt):
        n = b"%d" % (i + 1)
        self.w(b"\n\n")
        while True:
            self.w(b"Please enter ID number for employee #" + n + suffix)
            v = self.whole(WHOLE_NOTICE)
            if v is not None:
                self.ids[i] = v
                break
        for store, prompt in ((self.lname, b"last"), (self.fname, b"first")):
            self.w(b"Please enter " + prompt + b" name for employee #" + n + b" (%d character Max): " % NAMEWIDTH)
            kept = self.word(NAMEWIDTH)
            store[NAMEWIDTH * i:NAMEWIDTH * (i + 1)] = kept + b" " * (NAMEWIDTH - len(kept))
        for field, prompt in ((self.rate, rateprompt), (self.wk1, b"Please enter week 1 hours for employee #"),
                              (self.wk2, b"Please enter week 2 hours for employee #")):
            while True:
                self.w(prompt + n + b": ")
                v = self.real(REAL_NOTICE)
                if v is not None:
                    field[i] = v
                    break

    def edit(self):
        self.listing(True)
        while True:
            self.w(b"\nEnter number of employee record to edit: ")
            v = self.whole(WHOLE_NOTICE)
            if v is None:
                continue
            if 1 <= v <= TABLESIZE:
                break
            self.w(b"\nPlease enter a record number from 1 to %d." % TABLESIZE)
        self.record(v - 1, b" (4 number Min): ", b"Please enter pay rate for employee #")

    def compute(self):
        for i in range(self.arryval + 1):
            w1, w2, r = self.wk1[i], self.wk2[i], self.rate[i]
            o1 = w1 - WEEKLIMIT if w1 > WEEKLIMIT else 0.0
            o2 = w2 - WEEKLIMIT if w2 > WEEKLIMIT else 0.0
            g1, g2 = w1 - o1, w2 - o2
            ot, reg = o1 + o2, g1 + g2
            gross = (reg * r) + ((r * 1.5) * ot)
            taxes = [gross * rate for rate in self.rates]
            total = ((taxes[0] + taxes[1]) + taxes[2]) + taxes[3]
            self.comp[i] = [ot, reg, gross] + taxes + [total, gross - total]

    def listing(self, numbered):
        if numbered:
            self.w(b"\n\n\n     ID  \tLast   \tFirst  \t  Rate\tReg\tOT \tGross\tTax\tNet"
                   b"\n     ----\t-------\t-------\t  ----\t---\t---\t-----\t---\t---")
        else:
            self.w(b"\n\n\nID  \tLast   \tFirst  \t  Rate\tReg\tOT \tGross\tTtl Tax\tNet"
                   b"\n----\t-------\t-------\t  ----\t---\t---\t-----\t-------\t---")
        for i in range(self.arryval + 1):
            self.w(b"\n")
            if numbered:
                self.w(b"%2d.) " % (i + 1) if i < 9 else b"%d.) " % (i + 1))
            if self.ids[i] < 1:
                self.w(b"No data for employee")
                continue
            c = self.comp[i]
            self.w(b"%d\t%s\t%s\t   %s\t %s\t %s\t %s\t%s\t%s" % (
                self.ids[i], self.name(self.lname, i), self.name(self.fname, i),
                fmt(self.rate[i]), fmt(c[1]), fmt(c[0]), fmt(c[2]), fmt(c[7]), fmt(c[8])))

    def editrate(self):
        self.w(b"\nChanging the tax rates requires manager approval.")
        if self.passcode is None:
            self.w(b"\nNo valid manager passcode is set.")
            return
        self.w(b"\nPlease enter manger passcode: ")
        if self.whole() != self.passcode:
            return
        texts = [
            (b"Current FICA rate: ", b"Please enter new FICA rate: ",
             b"FICA rate successfully changed.  New FICA rate: "),
            (b"\nCurrent Federal tax rate: ", b"Please enter new federal tax rate: ",
             b"Federal tax rate successfully changed.  New Federal tax rate: "),
            (b"\nCurrent State tax  rate: ", b"Please enter new State tax rate: ",
             b"State tax rate successfully changed.  New State tax rate: "),
            (b"\nCurrent City tax rate: ", b"Please enter new City tax rate: ",
             b"City tax rate successfully changed.  New City tax rate: "),
        ]
        for k, (label, prompt, confirm) in enumerate(texts):
            while True:
                self.w(label + fmt(self.rates[k]) + b".  " + prompt)
                v = self.real(REAL_NOTICE)
                if v is not None:
                    self.rates[k] = v
                    break
            self.w(confirm + fmt(self.rates[k]))

    def save(self):
        f = bytearray(b"\n\n\nEmp ID\tLast \tFirst \tRate \tWk 1 \tWk 2 \tReg hrs\tOT hrs\tGross\tFica \tFed  "
                      b"\tState\tCity \tTotal\tNet  \t\n------\t-----\t------\t-----\t-----\t-----\t-------"
                      b"\t------\t-----\t-----\t-----\t-----\t-----\t-----\t-----\t")
        for i in range(self.arryval + 1):
            f += b"\n"
            if self.ids[i] < 1:
                f += b"No data for employee"
                continue
            c = self.comp[i]
            fields = [b"%d" % self.ids[i], self.name(self.lname, i), self.name(self.fname, i)]
            fields += [fmt(x) for x in (self.rate[i], self.wk1[i], self.wk2[i], c[1], c[0], c[2], c[3], c[4],
                                        c[5], c[6], c[7], c[8])]
            f += b"\t".join(fields)
        self.payfile = bytes(f).replace(b"\n", b"\r\n")
        self.w(b"\nData saved successfully.\n")


def utf8len(b):
    """Length of the well-formed UTF-8 character b starts with, or 1 for a
    byte that starts none (Python's strict decoder is the judge)."""
    if b[0] < 0xC0:
        return 1
    for n in (2, 3, 4):
        if len(b) >= n:
            try:
                b[:n].decode("utf-8")
                return n
            except UnicodeDecodeError:
                pass
    return 1


SPLASH = (b"\n" + b"*" * 62) * 2 + b"\n*****" + b" " * 52 + b"*****" + \
    b"\n*****                     Quenmar  1.1                   *****" + \
    b"\n*****      By Talvorix" + b" " * 35 + b"*****" + b"\n*****" + b" " * 52 + b"*****" + \
    b"\n*****      Bi-weekly payroll for sales persons" + b" " * 11 + b"*****" + \
    b"\n*****" + b" " * 52 + b"*****" + (b"\n" + b"*" * 62) * 2

MENU = (b"\n\n\n\t\tMain Menu\n\t\t---------\n\t 1.) Enter Employee Data\n\t 2.) Compute Payroll"
        b"\n\t 3.) Display Employee Data\n\t 4.) Change Number of Employees\n\t 5.) Edit Employee Data"
        b"\n\t 6.) Change Tax Rate\n\t 7.) Save data\n\t10.) Exit\nPlease enter selection: ")
