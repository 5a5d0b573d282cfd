// Quenmar: bi-weekly payroll for the sales persons of a small firm.

#include <getopt.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "shell.h"

#include "dialogue.h"
#include "pay.h"
#include "records.h"
#include "reports.h"

namespace {

// The usage.
const char stzUsage[] =
    "Usage: quenmar [OPTION]...\n"
    "Bi-weekly payroll for the sales persons of a small firm: enter up to 100 sales\n"
    "persons with their hourly rates and hours, compute overtime, gross pay, taxes\n"
    "and net pay, list the records and save them to the pay file, pay1.txt in the\n"
    "current folder unless --pay-file names another.\n"
    "\n"
    "The program asks its questions on standard output and reads the answers from\n"
    "standard input, a terminal or a script.\n"
    "\n"
    "Options:\n"
    "      --pay-file=PATH  save the pay file as PATH\n"
    "      --strict         stop at the first answer that is not taken, or at the end\n"
    "                         of the input before the exit, with status 1 and\n"
    "                         \"quenmar: line N: QUESTION: REASON\" on standard error\n"
    "      --help           show this help and exit\n"
    "      --version        show the version and the licence, and exit\n"
    "\n"
    "Environment:\n"
    "  QUENMAR_PASSCODE  the manager passcode (1 to 32767) that the change of the\n"
    "                    tax rates asks for\n"
    "\n"
    "Full documentation: man quenmar\n";

// The version, as GNU programs give it: name and version, the copyright, the
// licence and the warranty there is not.
const char stzVersion[] =
    "quenmar " QUENMAR_VERSION "\n"
    "Copyright (C) 2026 the Quenmar authors\n"
    "License MIT: <https://opensource.org/license/mit>\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

// Refuses the command line, in getopt_long's words but always after
// "quenmar:", whatever path started the program: "quenmar: WHAT 'ARG'
// TAIL", then the pointer to --help, and status 2.
[[noreturn]] void refuseargument(const char* stzWhat, const char* stzArgument, const char* stzTail) {
  flushoutput();  // standard output before standard error, as everywhere (nothing is written yet)
  const char* aryParts[] = {"quenmar: ", stzWhat, " '", stzArgument, "'", stzTail,
                            "\nTry 'quenmar --help' for more information.\n"};
  for (const char* stzPart : aryParts) (void)writeall(2, stzPart, std::strlen(stzPart));
  _exit(2);
}

// The options, by the GNU rules: found wherever they stand, acted on when
// read (--help and --version end the program at once), unambiguous
// abbreviations taken, "--" ends them; the program takes no operands.
// Whatever the environment says (POSIXLY_CORRECT stops getopt_long at the
// first operand): getopt_long hands each operand over in its place ("-"
// leads the option letters), and the first is refused once all options
// have been read, as the permuting order would.
void readarguments(int argc, char** argv) {
  // Values beyond any letter, so that a refused "-h" never reads as --help.
  enum { numHelp = 256, numVersion, numStrict, numPayfileoption };
  const option aryOptions[] = {{"help", no_argument, nullptr, numHelp},
                               {"version", no_argument, nullptr, numVersion},
                               {"strict", no_argument, nullptr, numStrict},
                               {"pay-file", required_argument, nullptr, numPayfileoption},
                               {}};
  opterr = 0;  // the messages are the program's own
  const char* stzOperand = nullptr;  // the first operand met
  for (int numOption; (numOption = getopt_long(argc, argv, "-", aryOptions, nullptr)) != -1;) {
    if (numOption == 1) {
      if (stzOperand == nullptr) stzOperand = optarg;
      continue;
    }
    if (numOption == numStrict) {
      strictanswers();
      continue;
    }
    if (numOption == numPayfileoption && optarg[0] != '\0') {
      stzPayfile = optarg;
      continue;
    }
    if (numOption == numHelp) {
      writetext(stzUsage);
    } else if (numOption == numVersion) {
      writetext(stzVersion);
    } else if (numOption == numPayfileoption || optopt == numPayfileoption) {
      // No path, or an empty one: there is no pay file by that name.
      refuseargument("option", "--pay-file", " requires an argument");
    } else if (optopt == numHelp || optopt == numVersion || optopt == numStrict) {
      const char* aryNames[] = {"--help", "--version", "--strict"};
      refuseargument("option", aryNames[optopt - numHelp], " doesn't allow an argument");
    } else if (optopt == 0) {
      refuseargument("unrecognized option", argv[optind - 1], "");
    } else {
      const char stzLetter[] = {char(optopt), '\0'};
      refuseargument("invalid option --", stzLetter, "");
    }
    flushoutput();
    std::exit(0);
  }
  if (stzOperand == nullptr && optind < argc) stzOperand = argv[optind];  // after "--"
  if (stzOperand != nullptr) refuseargument("extra operand", stzOperand, "");
}

// A standard descriptor that the program was started without is taken at
// once, so that no file the program opens (the pay file's new one) can get
// its number and receive what is meant for the screen or standard error.
// It is taken by a descriptor that refuses every read and write with
// EBADF, as a closed one does: what the program reports for a closed input
// or output stays the same. When it cannot be taken, the run ends at once
// (status 1), before it could open a file by that number.
void takestandardfds() {
  const char* aryNames[] = {"standard input", "standard output", "standard error"};
  for (int numFd = 0; numFd <= 2; ++numFd) {
    if (!isclosed(numFd)) continue;
    // The lowest free number, numFd, since the ones below it are taken.
    int numTaken;
    while ((numTaken = standin(numFd)) < 0 && errno == EINTR) {
    }
    if (numTaken < 0) {
      char stzSubject[48];
      std::snprintf(stzSubject, sizeof stzSubject, "cannot stand in for closed %s", aryNames[numFd]);
      sayproblem(stzSubject, errno);
      std::exit(1);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  startsystem(argc, argv);
  ignorefilesizelimit();
  takestandardfds();
  nocoredumps();  // the passcode must not land in a core file
  readarguments(argc, argv);
  atendofinput(trailermessage);
  routineEditlisting = displaydata2;
  loadpasscode();
  splashpage();
  headermessage();
  mainmenu();
  trailermessage();
  endrun(runstatus());
}
