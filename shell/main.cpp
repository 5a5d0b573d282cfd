// Quenmar 1.1: bi-weekly payroll for the sales persons of a small firm.

#include "pay/pay.h"
#include "shell/shell.h"

int main() {
  loadpasscode();
  splashpage();
  headermessage();
  mainmenu();
  trailermessage();
  flushoutput();
  return 0;
}
