// The words for what stopped a save, on every system: the save's own two
// (a folder, and a name that shows no regular file) and the system's own
// words for everything else.

#include "ground.h"
#include "save.h"

const char* savewords(int numError) {
  if (numError == numErrornotregular) return "Not a regular file";
  if (numError == numErrorfolder) return "Is a directory";
  return systemwords(static_cast<unsigned long>(numError));
}
