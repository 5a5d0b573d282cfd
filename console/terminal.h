// Console terminal (private to the console layer): echo goes off while a
// secret is read from a terminal, and stays off until the secret's business
// is over (a wrong passcode's wait included). Every way out of that time puts
// the terminal's own settings back: the answer, the end of input, a failed
// write, a signal that ends the program, and a stop (Ctrl-Z), after which
// echo goes off again when the program is back in the foreground. A terminal
// that refused its settings back is tried again at every later chance.
#pragma once

#include <cstddef>
#include <csignal>

constexpr int numTtyfd = 0;  // the terminal is standard input, also after its end

extern volatile sig_atomic_t bEchooff;  // 1 while a secret is read: echo is wanted off

// Turns echo off on numTtyfd and handles, meanwhile, every signal that would
// end or stop the program. In the background, echo goes off once the program
// is in the foreground. False, with errno set and the terminal as it was,
// when the terminal cannot tell or cannot turn echo off.
bool echooff();
// Ends the secret's business: puts the terminal's settings back and gives
// each signal its old action. After that, while the terminal still has not
// taken its settings back, tries again. False, with errno set by the call
// that failed, when the terminal still refuses them.
bool echoon();
// Waits until the terminal has input for a read while echo is off, or the
// program has lost the terminal to another job: then the read lets job
// control take its course before it takes anything typed for that job.
// False, with errno set, when the wait fails.
bool waitsecretinput();
// After a read of numFd that gave no bytes: true when numFd is a terminal
// that is not in canonical mode (left so by another program, with VMIN 0),
// where that means only that nothing has been typed yet; then, unless
// bWait is false or echo is off (waitsecretinput waits then), it waits for
// input. False, the end of input, for a pipe, a file, a terminal in
// canonical mode (Ctrl-D) and one that has hung up.
bool nothingtypedyet(int numFd, bool bWait);
// Whether a line of numLen bytes just read from the terminal (ending in a
// line break when bEndsline) was typed while echo was off, so that the
// terminal did not show its line break.
bool readunshown(size_t numLen, bool bEndsline);
