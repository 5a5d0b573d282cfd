// Console output (private to the console layer): the buffer of output not
// yet delivered, and the ways a failure is told on standard error.
#pragma once

// The next text written starts on a new line (after a notice).
void breakbeforenext();
// "quenmar: cannot WHAT: REASON" on standard error.
void saycannot(const char* stzWhat, int numError);
// Standard output cannot be written: the terminal is put back, the failure
// told, and the program ends with status 1.
[[noreturn]] void failoutput(int numError);
// Tests: keep the output in memory from now on and deliver nothing.
void outputmemory();
