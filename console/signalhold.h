// Console signals (private to the console layer): which signals a fault in
// the program raises. The save's signal hold (dialogue.h) lets them through,
// and the terminal code leaves them alone.
#pragma once

// SEGV, BUS, FPE, ILL and TRAP: a real fault must end the program at once.
bool isfaultsignal(int numSignal);
