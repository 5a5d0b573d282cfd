// Console dialogue: the bottom layer of the program. Every other routine
// talks to the operator through it, and it calls none of them: it reads
// standard input, writes standard output and formats numbers, and nothing
// else in the program does. Records, pay, reports and the shell above them
// include this header, the only one of the layer they may.
//
// Output is buffered and delivered whenever the program is about to wait for
// input, so every prompt is on the screen before its answer is read; pending
// input (the rest of a typed line) answers later questions without waiting.
//
// The reads return true when an answer was stored. An unreadable answer
// stores nothing, discards the rest of its input line, writes the caller's
// notice (if any) and returns false; the next text written then starts on a
// new line. When the input ends before an answer, the program ends: no read
// returns without an answer or a refusal.
//
// The layer's files, each with one job, from the bottom up: retry_PLATFORM.cpp (the
// calls retried through interruptions and non-blocking descriptors),
// terminal_PLATFORM.cpp (echo and the signals while a secret is read),
// start_PLATFORM.cpp (the run's start), PLATFORM posix or windows, chosen by
// the build, output.cpp (the output buffer and
// its failure), format.cpp (the number formats), input.cpp (the input
// buffer and its refill), scan.cpp (the number grammar and the words) and
// reads.cpp (the reads, their recovery and the end of input), and beside
// them system_SYSTEM.cpp, the calls that differ between systems (one file
// per system behind system.h, chosen by the build). Each is
// written against this header and the private headers of the files below
// it (retry.h, terminal.h, output.h, input.h, scan.h), which are for the layer
// alone; the rest of the program includes only this one.
#pragma once

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ground.h"

extern const char stzWholenotice[];  // notice after an unreadable whole-number answer
extern const char stzRealnotice[];   // notice after an unreadable real-number answer

// ---- Ending ----------------------------------------------------------------------

// The routine that says goodbye when the input ends, given from above (the
// farewell text); then the program ends with status 0, or 1 after a read error.
void atendofinput(void (*routineFarewell)());
// Marks the run as failed where the dialogue went on (a save that did not
// happen): it then ends with status 1, however it ends.
void failrun();
// The status a run that ends normally ends with: 0, or 1 after failrun.
int runstatus();
// Ends the program with numStatus, after all output is delivered and the
// terminal has its settings back; when it still refuses them, standard error
// says why and the status is 1.
[[noreturn]] void endrun(int numStatus);

// ---- Strict runs ----------------------------------------------------------------

// A strict run (--strict) stops at the first answer that the dialogue does
// not take as one of those it offers: an unreadable one, one that a question
// refuses (refuseanswer), and the end of input. Standard output is then what
// it was up to that answer, and nothing more is read, shown or saved:
// standard error says "quenmar: line N: QUESTION: REASON" and the status is 1.
void strictanswers();
// Names the question that the next reads answer, as the operator knows it
// ("week 1 hours"), with " of record N" after it when numRecord is above 0.
void asking(const char* stzQuestion, int numRecord = 0);
// The answer just read is not one the question offers: a strict run stops
// here, with stzReason, or with the answer and stzWhy ("101 is more than
// 100"); any other run goes on as the question says.
void refuseanswer(const char* stzReason);
void refuseanswer(int16_t numAnswer, const char* stzWhy);

// ---- Writing ---------------------------------------------------------------------

void writetext(const char* stzText);
void writewhole(int16_t numValue);
void writereal(double dblValue);
// Writes numLen bytes as they are: the console's byte sink.
void writebytes(const char* aryBytes, size_t numLen);
// Writes the bytes of a name: as they are, but where standard output is a
// terminal, each byte that could control it (C0, DEL, a C1 byte that does
// not continue a UTF-8 character, and both bytes of the UTF-8 forms of
// U+0080 to U+009F) as '?', so that a typed name never reprograms the
// screen.
void writename(const char* aryBytes, size_t numLen);

// Where formatted bytes go: the console (sinkconsole) or a file's buffer.
// ptrContext is the caller's own, handed to every call of the sink as given.
using Bytesink = void (*)(void* ptrContext, const char* aryBytes, size_t numLen);
// writebytes as a sink; its context is unused.
void sinkconsole(void* ptrContext, const char* aryBytes, size_t numLen);
// Texts and the number formats, as the console and the pay file share them:
// a whole number as plain decimal; a real number in the default format (six
// significant digits, general form, trailing zeros removed), never longer
// than numRealmax bytes ("-1.23457e-308").
constexpr int numRealmax = 13;
void sinktext(Bytesink routineSink, void* ptrContext, const char* stzText);
void sinkwhole(Bytesink routineSink, void* ptrContext, int16_t numValue);
void sinkreal(Bytesink routineSink, void* ptrContext, double dblValue);

// Delivers all buffered output. A failed write ends the program with status 1.
void flushoutput();

// writeall (ground.h): all numLen bytes to a descriptor, through
// interruptions and a non-blocking descriptor's waits.
// "quenmar: SUBJECT: REASON" on standard error, REASON the system's text for
// numError (or stzReason as given), after everything written to standard
// output so far, so that the two streams stay in order when they go to one
// place. Where standard error is a terminal, each byte of SUBJECT that
// could control it is shown as '?', as writename shows a name; elsewhere
// SUBJECT goes as given.
void sayproblem(const char* stzSubject, int numError);
void sayproblem(const char* stzSubject, const char* stzReason);

// ---- Reading ---------------------------------------------------------------------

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
// Starts the business of a secret, before its prompt: on a terminal, echo
// goes off and stays off until endsecret. When echo cannot be turned off,
// standard error says why: false, and the secret must not be asked for.
bool startsecret();
// As readwhole, without a notice, after startsecret.
bool readsecret(int16_t& numTarget);
// While echo is still off: keeps for later questions what the operator has
// already typed, without waiting for more (holdtyped); on a terminal in the
// foreground, discards what was typed since (droptypedsince). Input from a
// pipe or a file is never discarded.
void holdtyped();
void droptypedsince();
// Ends the business of a secret: echo comes back on. When the terminal
// refuses its settings back, standard error says why, and every later read
// and the end of the run try again.
void endsecret();

// The whole of stzText (white space around it allowed) as one whole number.
bool parsewhole(const char* stzText, int16_t& numTarget);

// ---- The system ------------------------------------------------------------------

// Waits numMilliseconds by the monotonic clock, whatever signals arrive
// meanwhile.
void pausefor(int numMilliseconds);
// Takes a setting out of the environment with no copy left behind: every
// entry by that name (not only the first, which getenv finds), name and
// value, is overwritten where it was kept, in a way the compiler may not
// drop, so that /proc/PID/environ no longer shows it; each entry's place is
// given to stzBlank ("NAME=", kept for the whole run), which then leaves
// the environment with the rest.
void forgetsetting(char* stzBlank);
// No core file, which could hold a secret in clear: the core-file limit
// is 0, and where the system has it, the process may not dump (the kernel
// ignores the limit when core files go to a program, a core_pattern that
// starts with "|", and a system setting, suid_dumpable, can override the
// flag: both ways are kept where there are both).
void nocoredumps();
// Opens the stand-in for the closed standard descriptor numFd, which takes
// its number when the lower ones are open: a descriptor that refuses the
// reads of standard input and the writes of standard output and error
// with EBADF, as a closed one does. The descriptor, or -1 with errno set.
int standin(int numFd);

// The run's start where the system needs one, before anything else: on
// Windows the arguments taken again as UTF-8 from the wide command line
// (argc and argv then name storage fixed for the run), the standard streams
// made to carry bytes as they are, and the console's settings put back at
// every way out. Elsewhere nothing.
void startsystem(int& argc, char**& argv);
// Whether the standard descriptor numFd is closed: no file is open by its
// number.
bool isclosed(int numFd);
// A file-size limit reaches the program as EFBIG on the write that passes
// it, which fails the save or ends the run with its reason, instead of a
// signal that would end the program half-way: that signal is ignored for
// the whole run, where the system has it.
void ignorefilesizelimit();

// ---- For tests -------------------------------------------------------------------

// The formats into a buffer of at least numFormatsize characters; the length
// written is returned.
constexpr int numFormatsize = 32;
int formatwhole(int16_t numValue, char* aryBuffer);
int formatreal(double dblValue, char* aryBuffer);
// The bytes of a name as a terminal is shown them (writename), always.
void sinkshownname(Bytesink routineSink, void* ptrContext, const char* aryBytes, size_t numLen);

// The console reads the given bytes (which must outlive the reads) and keeps
// its output in memory.
void consolememory(std::string_view input);
std::string_view consoleoutput();   // output kept since consolememory
std::string_view pendinginput();    // input not yet taken
