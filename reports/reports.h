// Reports: the screen listing, the numbered listing shown before an edit, and
// the pay file pay1.txt. A middle layer: they only read the employee table
// (records/records.h) and write through the console dialogue
// (shell/dialogue.h); the menu and the edit call them.
#pragma once

#include "shell/dialogue.h"

extern const char stzPayfile[];  // the pay file's name, in the working folder

// The screen listing of every record in use.
void displaydata();
// The numbered listing: the same rows, each after its record number.
void displaydata2();
// Writes every record in use, all fifteen fields, to pay1.txt, replacing the
// file whole or not at all, and tells the operator which.
void savedata();

// ---- The pay file's access (access.cpp) ------------------------------------------

struct stat;
// Gives the new pay file, open as numFd, the access of the old one
// (structOld, null when no regular file is replaced): owner, group,
// permission bits and ACL; with no old file, numNewmode. Where the owner,
// the group or the ACL cannot be kept, access narrows and standard error
// says so. Returns 0, or the error that fails the save.
int keepaccess(int numFd, const struct stat* structOld, unsigned numNewmode);

// ---- Shared by the listings and the pay file (row.cpp) --------------------------

// The columns after the names: each number field with the text before it.
struct Rowcolumn {
  const char* stzBefore;
  const double* aryField;
};

// Writes the row of record numIndex after its line break (and record
// number) to routineSink: the no-data text for an empty record, else
// the ID, a tab, both names (all seven bytes each, tab between) and the
// given columns.
void writerecordrow(Bytesink routineSink, int numIndex, const Rowcolumn* aryColumns, int numColumns);
