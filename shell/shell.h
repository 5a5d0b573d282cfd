// Program shell: the splash frame, the welcome and farewell texts, the main
// menu with its dispatch, and the console dialogue through which every other
// routine talks to the operator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// ---- Program flow and main menu (menu.cpp) --------------------------------

extern int16_t numPrglp;  // menu-loop flag: the run-or-exit answer; the menu runs while it is 1, 5 ends it

// Writes the splash frame.
void splashpage();
// Writes the welcome text and reads the run-or-exit answer into numPrglp.
void headermessage();
// Asks the count once, then runs the main menu while numPrglp is 1.
void mainmenu();
// The exit confirmation: sets numPrglp to 5 (leave) or 1 (stay).
void exitprg();
// Writes the farewell text.
void trailermessage();

// ---- Console dialogue (dialogue.cpp) --------------------------------------
//
// Output is buffered and delivered whenever the program is about to wait for
// input, so every prompt is on the screen before its answer is read; pending
// input (the rest of a typed line) answers later questions without waiting.
//
// The reads return true when an answer was stored. An unreadable answer
// stores nothing, discards the rest of its input line, writes the caller's
// notice (if any) and returns false; the next text written then starts on a
// new line. When the input ends before an answer, the program writes the
// farewell text and ends: no read returns without an answer or a refusal.

extern const char stzWholenotice[];  // notice after an unreadable whole-number answer
extern const char stzRealnotice[];   // notice after an unreadable real-number answer

void writetext(const char* stzText);
void writewhole(int16_t numValue);
void writereal(double dblValue);
void writechar(char chValue);

// Reads a whole number: optional sign, then "0x" hexadecimal, "0" octal or
// decimal digits, from -32768 to 32767.
bool readwhole(int16_t& numTarget, const char* stzNotice);
// Reads a real number: optional sign, digits with an optional point, an
// optional exponent; a value too large for a double is unreadable.
bool readreal(double& dblTarget, const char* stzNotice);
// Reads a word and keeps at most numSize of its bytes (never part of a UTF-8
// character) at the front of aryBuffer; the rest of the word is dropped.
// Returns how many bytes were kept.
int readword(char* aryBuffer, int numSize);
// As readwhole, without a notice; on a terminal the typed answer is not echoed.
bool readsecret(int16_t& numTarget);

// The whole of stzText (white space around it allowed) as one whole number.
bool parsewhole(const char* stzText, int16_t& numTarget);

// The number formats shared by the console and the pay file. aryBuffer holds
// at least numFormatsize characters; the length written is returned.
constexpr int numFormatsize = 32;
int formatwhole(int16_t numValue, char* aryBuffer);
int formatreal(double dblValue, char* aryBuffer);

// Delivers all buffered output. A failed write ends the program with status 1.
void flushoutput();

// For tests: the console reads the given bytes (which must outlive the reads)
// and keeps its output in memory.
void consolememory(std::string_view input);
std::string_view consoleoutput();   // output kept since consolememory
std::string_view pendinginput();    // input not yet taken
