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
//
// On Windows (save_windows.cpp) the new file starts as the saver's alone;
// the system's own replace gives it the old file's security descriptor and
// attributes (aryNotkept stays empty), and a fresh one takes the access any
// new file gets in its folder. There the old file's backup, where it
// cannot be removed once the new file is in place, is a file left behind
// (stzLeft, with numError 0).
#pragma once

#include <climits>
#include <cstddef>

// What was not kept, by index into Replaced::aryNotkept, and their names.
enum Keptpart { numPartowner, numPartgroup, numPartacl, numPartmode, numParts };
inline constexpr const char* aryPartnames[numParts] = {"owner", "group", "ACL", "mode"};

// The steps of a replace, in order: the one that failed.
enum Savestep { numStepnone, numStepjudge, numStepcreate, numStepwrite, numStepaccess, numStepflush, numStepclose,
                numSteprename };

// The error of a replace refused because the name shows something other
// than a regular file or none (a device, a FIFO, a socket, a symlink that
// leads into /proc), which no errno says: the caller tells it as "Not a
// regular file". (A folder is EISDIR.)
inline constexpr int numErrornotregular = -1;
// The error of a replace refused because the name shows a folder, on a
// system with no error of its own that says so (Windows): "Is a directory".
inline constexpr int numErrorfolder = -2;

// What a replace did.
struct Replaced {
  int numError = 0;                // 0: the new file is in place; else why not (the old file is untouched)
  Savestep numStep = numStepnone;  // the step that failed with numError
  int aryNotkept[numParts] = {};   // why each part of the old file's access was not kept; 0: kept
  bool bAlone = false;             // the new file became the saver's alone, unlike the old one
  int numSyncerror = 0;            // why the folder could not be flushed once the file was in place; 0: it was
  char stzLeft[PATH_MAX] = "";     // a temporary file that could not be removed, or empty
  int numLefterror = 0;            // why it could not be removed
  bool bLeftnarrowed = false;      // it was narrowed to its owner; else it has no more access than the old file
};

// What the caller says of a replace's outcome, given from above with the
// context it passed (pContext): what the new file did not keep and a folder
// that could not be flushed, or a new file that could not be removed
// (structDone.stzLeft). Called once at the end of every replace, the
// signals still held where the save had begun, so that no signal ends the
// program before it is said.
using Outcomeroutine = void (*)(const Replaced& structDone, void* pContext);

// Replaces the file at stzPath (in any folder) whole with the numLen bytes
// of aryContent: a new file beside it, given the old one's access, flushed,
// renamed over it, and the folder flushed. What the name shows is looked up
// through a symlink, never by opening it: a regular file is replaced, and
// so is a symlink that leads to one or nowhere (the symlink itself, never
// written through); where nothing stands, the file is made. A folder is
// refused (EISDIR), and so is anything else (numErrornotregular) and a name
// whose target cannot be looked up, nothing by that name touched. Every signal that can be held waits from before the
// new file exists until the outcome is complete: renamed and the folder
// flushed, or the new file removed, and routineOutcome (when given) has
// said it. Its storage is fixed for the run: it allocates nothing.
Replaced replacefile(const char* stzPath, const char* aryContent, size_t numLen, Outcomeroutine routineOutcome,
                     void* pContext);

// The words for an error the save gave (Replaced::numError, numSyncerror,
// numLefterror, aryNotkept), in UTF-8: the system's own (without a
// trailing period or line break), or the two above. Its storage is fixed
// and kept until the next call.
const char* savewords(int numError);
