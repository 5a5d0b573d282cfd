// Console output (private to the console layer): the buffer of output not
// yet delivered, and its failure.
#pragma once

// The next text written starts on a new line (after a notice).
void breakbeforenext();
// Standard output cannot be written: the terminal is put back, the failure
// told, and the program ends with status 1.
[[noreturn]] void failoutput(int numError);
// Whether standard output is a terminal (asked once); never while the
// output is kept in memory.
bool outputterminal();
// Tests: keep the output in memory from now on and deliver nothing.
void outputmemory();
