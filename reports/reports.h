// Reports: the screen listing, the numbered listing shown before an edit, and
// the pay file pay1.txt. They only read the employee table
// (records/records.h) and write through the console dialogue
// (console/dialogue.h); the menu calls them, and gives the edit its listing.
#pragma once

#include "dialogue.h"

inline constexpr char stzPayfiledefault[] = "pay1.txt";  // the pay file when none is named, in the working folder
extern const char* stzPayfile;  // the pay file's path as given (--pay-file), stzPayfiledefault by default

// The screen listing of every record in use.
void displaydata();
// The numbered listing: the same rows, each after its record number.
void displaydata2();
// Writes every record in use, every column of the pay file, to the pay file,
// replacing the file whole or not at all, and tells the operator which.
void savedata();

// ---- The pay file's replace (replace.cpp) and access (access.cpp) -----------------

// Replaces the pay file (stzPayfile) whole with the numLen bytes of
// aryContent: a new file beside it, in its folder, with the old one's access, flushed and renamed over it. Returns
// 0, or the error that stopped the save; then the old file is untouched and
// no new file is left.
int replacepayfile(const char* aryContent, size_t numLen);

// Judges the old pay file once: whether it is a regular file (a symlink or
// anything else by that name is replaced, not followed), that the user may
// write it, and its owner, group, mode and ACL, all through one descriptor
// that every later look goes through. Returns 0, or the error that refuses
// the save (a folder, a file the user may not write).
int judgeoldfile();
// Closes what judgeoldfile opened.
void forgetoldfile();
// Gives the new pay file, open as numFd and written, the access of the old
// one (with no old file, the mode the umask allows): never wider than that
// at any step, for anyone but the saver. Where the owner, the group, the
// ACL or the mode cannot be kept, access narrows, to be told by
// saynotkept. Returns 0, or the error that fails the save.
int keepaccess(int numFd);
// Says on standard error what the new file did not keep: once it is in place.
void saynotkept();

// ---- Shared by the listings and the pay file (row.cpp) --------------------------

// Writes the start of record numIndex's row, after its line break (and
// record number), to routineSink: the ID, a tab and both names (each its
// whole field of numNamesize bytes, a tab between); true, when the caller's
// columns follow. For
// an empty record it writes the no-data text instead, which ends the row:
// false.
bool writerowstart(Bytesink routineSink, int numIndex);
// The same on the console for the listings, the names as the screen may
// show them (writename).
bool showrowstart(int numIndex);
