// The pay file (pay1.txt in the working folder, or the path --pay-file
// names): tab-separated text with CR LF line breaks. Its whole content is
// composed in memory first, from the table of its columns, and then
// replaces the old file in one step
// (save/save.h), which keeps the old file's access.

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <iterator>

#include "reports.h"

#include "dialogue.h"
#include "records.h"
#include "save.h"

const char* stzPayfile = stzPayfiledefault;

namespace {

// One column of the pay file: its header, the dashes below it and its
// field. The ID and the two names come first (numLeadcolumns of them) and
// have no number field: the record row writes them (writerowstart). Each
// header and each dash run is followed by a tab, each number is written
// after one.
struct Filecolumn {
  const char* stzHeader;
  const char* stzDashes;
  const double* aryField;  // null for the ID and the names
};
constexpr size_t numLeadcolumns = 3;

constexpr Filecolumn aryFilecolumns[] = {
    {"Emp ID", "------", nullptr},  {"Last ", "-----", nullptr},          {"First ", "------", nullptr},
    {"Rate ", "-----", aryEmprate}, {"Wk 1 ", "-----", aryEmpwk1hrs},    {"Wk 2 ", "-----", aryEmpwk2hrs},
    {"Reg hrs", "-------", aryEmpreghrs}, {"OT hrs", "------", aryEmpothrs}, {"Gross", "-----", aryEmpgross},
    {"Fica ", "-----", aryEmpficatx},     {"Fed  ", "-----", aryEmpfedtx},    {"State", "-----", aryEmpstatetx},
    {"City ", "-----", aryEmpcitytx},     {"Total", "-----", aryEmptotaltx},  {"Net  ", "-----", aryEmpnet},
};

// The bytes of the header row (bDashes false) or the dash row: its line
// break, then each column's text and a tab.
constexpr size_t headrowsize(bool bDashes) {
  size_t numSize = 2;
  for (const Filecolumn& structColumn : aryFilecolumns)
    numSize += std::char_traits<char>::length(bDashes ? structColumn.stzDashes : structColumn.stzHeader) + 1;
  return numSize;
}

// The longest record row: its line break, an ID of five digits (an ID
// below 1 writes the shorter no-data row), each name of numNamesize bytes
// after a tab, then each number after a tab, at most numRealmax bytes
// ("-1.23457e-308") but two of them: only a week above 40 hours gives
// overtime, and then that week's hours and the overtime hours are positive,
// so without a sign.
constexpr size_t rowmax() {
  size_t numNumbers = std::size(aryFilecolumns) - numLeadcolumns;
  return 2 + 5 + 2 * (1 + numNamesize) + numNumbers * (1 + numRealmax) - 2;  // two numbers without a sign
}

// The file's content, which a full table of the longest rows fills exactly:
// three empty lines, the header and dash rows, and a row for every record.
char aryFilebuf[4 + headrowsize(false) + headrowsize(true) + numTablesize * rowmax()];
size_t numFilelen = 0;

// The file's sink: its context is unused, the buffer is the file's own.
void fileappend(void*, const char* aryBytes, size_t numLen) {
  std::memcpy(aryFilebuf + numFilelen, aryBytes, numLen);
  numFilelen += numLen;
}

void appendheadrow(bool bDashes) {
  sinktext(fileappend, nullptr, "\r\n");
  for (const Filecolumn& structColumn : aryFilecolumns) {
    sinktext(fileappend, nullptr, bDashes ? structColumn.stzDashes : structColumn.stzHeader);
    sinktext(fileappend, nullptr, "\t");
  }
}

void composefile() {
  numFilelen = 0;
  sinktext(fileappend, nullptr, "\r\n\r\n");
  appendheadrow(false);
  appendheadrow(true);
  for (numCtr = 0; numCtr <= numArryval; numCtr++) {
    sinktext(fileappend, nullptr, "\r\n");
    if (!writerowstart(fileappend, nullptr, numCtr)) continue;
    for (size_t numColumn = numLeadcolumns; numColumn < std::size(aryFilecolumns); ++numColumn) {
      sinktext(fileappend, nullptr, "\t");
      sinkreal(fileappend, nullptr, aryFilecolumns[numColumn].aryField[numCtr]);
    }
  }
}

// The subject of a message, built in storage fixed for the run from its
// parts: the pay file's path, or a file left beside it, and a few words.
const char* subjectof(std::initializer_list<const char*> listParts) {
  static char arySubject[2 * PATH_MAX + 128];
  size_t numAt = 0;
  for (const char* stzPart : listParts) {
    size_t numLen = std::min(std::strlen(stzPart), sizeof arySubject - 1 - numAt);
    std::memcpy(arySubject + numAt, stzPart, numLen);
    numAt += numLen;
  }
  arySubject[numAt] = '\0';
  return arySubject;
}

// Why a save failed, in words: the system's, as the save gives them, or,
// for a name that shows something other than a regular file, which no
// error number says, its own.
const char* reasonof(int numError) { return savewords(numError); }

// "quenmar: PATH: WHAT not kept: REASON" on standard error for what the
// new file did not keep of the old one's access, once it is in place: the
// parts with one reason in one line ("owner, group and mode"), saying first
// where the file became the saver's alone.
void saynotkept(const Replaced& structDone, const char* stzPath) {
  bool arySaid[numParts] = {};
  for (int numFirst = 0; numFirst < numParts; ++numFirst) {
    int numReason = structDone.aryNotkept[numFirst];
    if (numReason == 0 || arySaid[numFirst]) continue;
    char stzParts[64] = "";  // at most "owner, group, ACL and mode"
    size_t numPartslen = 0;
    auto addpart = [&](const char* stzText) {
      size_t numLen = std::min(std::strlen(stzText), sizeof stzParts - 1 - numPartslen);
      std::memcpy(stzParts + numPartslen, stzText, numLen);
      stzParts[numPartslen += numLen] = '\0';
    };
    int numLeft = 0;
    for (int numEach = numFirst; numEach < numParts; ++numEach)
      numLeft += structDone.aryNotkept[numEach] == numReason;
    for (int numEach = numFirst; numEach < numParts; ++numEach) {
      if (structDone.aryNotkept[numEach] != numReason) continue;
      arySaid[numEach] = true;
      --numLeft;
      addpart(aryPartnames[numEach]);
      addpart(numLeft > 1 ? ", " : numLeft == 1 ? " and " : "");
    }
    sayproblem(subjectof({stzPath, ": ", structDone.bAlone ? "now the saver's alone; " : "", stzParts, " not kept"}),
               reasonof(numReason));
  }
}

// The save's outcome on standard error, said while the signals wait (the
// context is the pay file's path, stzPayfile): what the new file did not
// keep and a folder that could not be flushed, and "quenmar: NAME left
// behind: REASON" for a file the save could not remove (a new file, or
// the old file's backup once the new one is in place), which holds the
// whole pay data: narrowed to its owner, or else with no more access than
// the pay file.
void sayoutcome(const Replaced& structDone, void* pContext) {
  const char* stzPath = *static_cast<const char**>(pContext);
  if (structDone.numError == 0) {
    saynotkept(structDone, stzPath);
    if (structDone.numSyncerror != 0)
      sayproblem(subjectof({"cannot sync the folder of ", stzPath}), reasonof(structDone.numSyncerror));
  }
  if (structDone.stzLeft[0] != '\0') {
    sayproblem(subjectof({structDone.stzLeft, " left behind",
                          structDone.bLeftnarrowed ? "" : ", with no more access than ",
                          structDone.bLeftnarrowed ? "" : stzPath}),
               reasonof(structDone.numLefterror));
  }
}

}  // namespace

void savedata() {
  composefile();
  Replaced structDone = replacefile(stzPayfile, aryFilebuf, numFilelen, sayoutcome, &stzPayfile);
  int numError = structDone.numError;
  if (numError == 0) {
    writetext("\nData saved successfully.");
  } else {
    writetext("\nData could not be saved: ");
    writetext(reasonof(numError));
  }
  writetext("\n");
  if (numError != 0) {
    // A script sees it too: on standard error (after the screen's text, as
    // every message), and in the run's status.
    sayproblem(subjectof({"cannot save ", stzPayfile}), reasonof(numError));
    failrun();
  }
}
