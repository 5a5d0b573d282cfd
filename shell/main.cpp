// Quenmar: bi-weekly payroll for the sales persons of a small firm.

#include <unistd.h>

#include <csignal>

#include <cstring>

#include "pay/pay.h"
#include "reports/reports.h"
#include "shell/dialogue.h"
#include "shell/shell.h"

namespace {

// The usage, in two parts around the pay file's name.
const char stzUsagehead[] =
    "Usage: quenmar [--help | --version]\n"
    "Bi-weekly payroll for the sales persons of a small firm: enter up to 100 sales\n"
    "persons with their hourly rates and hours, compute overtime, gross pay, taxes\n"
    "and net pay, list the records and save them to the pay file ";
const char stzUsagetail[] =
    " in the\n"
    "current folder.\n"
    "\n"
    "The program asks its questions on standard output and reads the answers from\n"
    "standard input, a terminal or a script.\n"
    "\n"
    "      --help     show this help and exit\n"
    "      --version  show the version and exit\n"
    "\n"
    "Environment:\n"
    "  QUENMAR_PASSCODE  the manager passcode (1 to 32767) that the change of the\n"
    "                    tax rates asks for\n"
    "\n"
    "Full documentation: man quenmar\n";

// Refuses an argument the program does not know, as GNU tools do.
[[noreturn]] void refuseargument(const char* stzArgument) {
  const char stzHead[] = "quenmar: unrecognized argument '";
  const char stzTail[] = "'\nTry 'quenmar --help' for more information.\n";
  (void)!write(2, stzHead, sizeof stzHead - 1);
  (void)!write(2, stzArgument, std::strlen(stzArgument));
  (void)!write(2, stzTail, sizeof stzTail - 1);
  _exit(2);
}

// A file-size limit reaches the program as EFBIG on the write that passes
// it, which fails the save or ends the run with its reason, instead of a
// signal that would end the program half-way. Ignored for the whole run.
void ignorefilesizelimit() {
  struct sigaction structIgnore {};
  structIgnore.sa_handler = SIG_IGN;
  sigemptyset(&structIgnore.sa_mask);
  sigaction(SIGXFSZ, &structIgnore, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  ignorefilesizelimit();
  for (int numArg = 1; numArg < argc; ++numArg) {
    if (std::strcmp(argv[numArg], "--help") == 0) {
      writetext(stzUsagehead);
      writetext(stzPayfile);
      writetext(stzUsagetail);
    } else if (std::strcmp(argv[numArg], "--version") == 0) writetext("quenmar " QUENMAR_VERSION "\n");
    else refuseargument(argv[numArg]);
    flushoutput();
    return 0;
  }
  atendofinput(trailermessage);
  loadpasscode();
  splashpage();
  headermessage();
  mainmenu();
  trailermessage();
  flushoutput();
  return 0;
}
