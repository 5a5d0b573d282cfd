// The save on Windows: not made in this build yet. Every replace fails with
// ENOSYS, nothing touched, so that the rest of the program builds and runs.

#include <cerrno>

#include "save.h"

Replaced replacefile(const char*, const char*, size_t, Outcomeroutine routineOutcome, void* pContext) {
  Replaced structDone;
  structDone.numError = ENOSYS;
  structDone.numStep = numStepcreate;
  if (routineOutcome != nullptr) routineOutcome(structDone, pContext);
  return structDone;
}
