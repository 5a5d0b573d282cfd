// The save: replaces a file whole and durably, keeping who may read and
// write it. A bottom layer beside the console: it includes nothing else of
// the program, prints nothing and keeps nothing between calls. The pay
// file's report gives it the path and the content, and says what happened.
//
// The new file is either an exact copy of the old one's access (owner,
// group, mode and ACL) or the saver's alone (0600, no ACL): nothing in
// between, so that nobody but the saver and the old owner ever has more
// access to the new file than to the old one, without a model of how the
// kernel combines its classes. Where there is no old regular file, the new
// one is made as any program makes a new file in its folder.
#pragma once

#include <cstddef>
#include <string>

// What was not kept, by index into Replaced::aryNotkept, and their names.
enum Keptpart { numPartowner, numPartgroup, numPartacl, numPartmode, numParts };
inline constexpr const char* aryPartnames[numParts] = {"owner", "group", "ACL", "mode"};

// The steps of a replace, in order: the one that failed.
enum Savestep { numStepnone, numStepjudge, numStepcreate, numStepwrite, numStepaccess, numStepflush, numStepclose,
                numSteprename };

// What a replace did.
struct Replaced {
  int numError = 0;                // 0: the new file is in place; else why not (the old file is untouched)
  Savestep numStep = numStepnone;  // the step that failed with numError
  int aryNotkept[numParts] = {};   // why each part of the old file's access was not kept; 0: kept
  bool bAlone = false;             // the new file became the saver's alone, unlike the old one
  int numSyncerror = 0;            // why the folder could not be flushed once the file was in place; 0: it was
  std::string stzLeft;             // a temporary file that could not be removed, or empty
  int numLefterror = 0;            // why it could not be removed
  bool bLeftnarrowed = false;      // it was narrowed to its owner; else it has no more access than the old file
};

// What the caller does when a new file could not be removed, given from
// above: name it (structDone.stzLeft), before any signal may end the
// program.
using Leftroutine = void (*)(const Replaced& structDone);

// Replaces the file at stzPath (in any folder) whole with the numLen bytes
// of aryContent: a new file beside it, given the old one's access, flushed,
// renamed over it, and the folder flushed. A symlink or anything else that
// is not a regular file by that name is replaced, never followed; a folder
// is refused. Every signal that can be held waits from before the new file
// exists until it is renamed or removed, or, where it cannot be removed,
// until routineLeft (when given) has named it; never while anything else
// is said.
Replaced replacefile(const char* stzPath, const char* aryContent, size_t numLen, Leftroutine routineLeft);
