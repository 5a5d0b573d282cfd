// The pay file (pay1.txt in the working folder, or the path --pay-file
// names): tab-separated text with CR LF line breaks. Its whole content is composed in memory first, from the
// table of its columns, and then replaces the old file in one step
// (replace.cpp).

#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "reports.h"

#include "dialogue.h"
#include "records.h"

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

void fileappend(const char* aryBytes, size_t numLen) {
  std::memcpy(aryFilebuf + numFilelen, aryBytes, numLen);
  numFilelen += numLen;
}

void appendheadrow(bool bDashes) {
  sinktext(fileappend, "\r\n");
  for (const Filecolumn& structColumn : aryFilecolumns) {
    sinktext(fileappend, bDashes ? structColumn.stzDashes : structColumn.stzHeader);
    sinktext(fileappend, "\t");
  }
}

void composefile() {
  numFilelen = 0;
  sinktext(fileappend, "\r\n\r\n");
  appendheadrow(false);
  appendheadrow(true);
  for (numCtr = 0; numCtr <= numArryval; numCtr++) {
    sinktext(fileappend, "\r\n");
    if (!writerowstart(fileappend, numCtr)) continue;
    for (size_t numColumn = numLeadcolumns; numColumn < std::size(aryFilecolumns); ++numColumn) {
      sinktext(fileappend, "\t");
      sinkreal(fileappend, aryFilecolumns[numColumn].aryField[numCtr]);
    }
  }
}

}  // namespace

void savedata() {
  composefile();
  int numError = replacepayfile(aryFilebuf, numFilelen);
  if (numError == 0) {
    writetext("\nData saved successfully.");
  } else {
    writetext("\nData could not be saved: ");
    writetext(std::strerror(numError));
  }
  writetext("\n");
  if (numError != 0) {
    // A script sees it too: on standard error (after the screen's text, as
    // every message), and in the run's status.
    std::string stzSubject = std::string("cannot save ") + stzPayfile;
    sayproblem(stzSubject.c_str(), numError);
    failrun();
  }
}
