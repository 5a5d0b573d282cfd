// Reports: the screen listing, the numbered listing shown before an edit, and
// the pay file pay1.txt. They only read the employee table.
#pragma once

// The screen listing of every record in use.
void displaydata();
// The numbered listing: the same rows, each after its record number.
void displaydata2();
// Writes every record in use, all fifteen fields, to pay1.txt, replacing the
// file whole or not at all, and tells the operator which.
void savedata();
