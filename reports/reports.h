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
// replacing the file whole or not at all (save/save.h), and tells the
// operator which, and standard error what the new file did not keep.
void savedata();

// ---- Shared by the listings and the pay file (row.cpp) --------------------------

// Writes the start of record numIndex's row, after its line break (and
// record number), to routineSink with ptrContext: the ID, a tab and both names (each its
// whole field of numNamesize bytes, a tab between); true, when the caller's
// columns follow. For
// an empty record it writes the no-data text instead, which ends the row:
// false.
bool writerowstart(Bytesink routineSink, void* ptrContext, int numIndex);
// The same on the console for the listings, the names as the screen may
// show them (writename).
bool showrowstart(int numIndex);
