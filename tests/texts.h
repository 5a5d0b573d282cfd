// The program's texts that several tests expect, each written here once, byte
// for byte as the program must write them (never taken from its sources).
#pragma once

#include <string>

#include "tests/facts.h"

// The whole dialogue around the records: the splash frame and the welcome
// (kStart), the count question, the main menu with its prompt, the answer to
// an invalid selection, the bulk-entry warning, the exit confirmation and
// the farewell.
inline const std::string kSelectionprompt = "Please enter selection: ";
inline const std::string kSplash =
    "\n\n\n"
    "\n**************************************************************"
    "\n**************************************************************"
    "\n*****                                                    *****"
    "\n*****                     Quenmar  1.1                   *****"
    "\n*****      By Talvorix                                   *****"
    "\n*****                                                    *****"
    "\n*****      Bi-weekly payroll for sales persons           *****"
    "\n*****                                                    *****"
    "\n**************************************************************"
    "\n**************************************************************";
inline const std::string kWelcome =
    "\n\n\n"
    "\nWelcome to Quenmar 1.1 by"
    "\nTalvorix"
    "\nThis program calculates bi-weekly payroll."
    "\nEnter 1 to run program or 5 to exit: ";
inline const std::string kFarewell =
    "\n\n\n"
    "\nThank you for using Quenmar 1.1 by"
    "\nTalvorix";
inline const std::string kCount = "\nPlease enter number of sales persons: ";
inline const std::string kMenu =
    "\n\n"
    "\n\t\tMain Menu"
    "\n\t\t---------"
    "\n\t 1.) Enter Employee Data"
    "\n\t 2.) Compute Payroll"
    "\n\t 3.) Display Employee Data"
    "\n\t 4.) Change Number of Employees"
    "\n\t 5.) Edit Employee Data"
    "\n\t 6.) Change Tax Rate"
    "\n\t 7.) Save data"
    "\n\t10.) Exit"
    "\n" + kSelectionprompt;
inline const std::string kInvalid = "\nSorry selection entered invalid.";
// The answers to a count above the table and to a record number outside it.
inline const std::string kAtmost = "\nPlease enter at most " + std::to_string(kTablesize) + " sales persons.";
inline const std::string kRecordrange = "\nPlease enter a record number from 1 to " + std::to_string(kTablesize) + ".";
inline const std::string kWarning =
    "\nWarning this action will erase any previous sales person data."
    "\nPlease select option 5 from main menu to perform single record entry."
    "\nStike 1 to continue or 5 to return to main menu: ";
inline const std::string kExit =
    "\nExiting now will erase all unsaved data."
    "\nEnter 1 to return to main menu or 5 to exit: ";
inline const std::string kStart = kSplash + kWelcome;

// What a name's question says after it: the field's width.
inline const std::string kNamemax = " (" + std::to_string(kNamewidth) + " character Max): ";

// The six questions of record number n, after the two line breaks that
// open a record: as bulk entry asks them, or as the edit does.
inline std::string recordquestions(int n, bool edit) {
  const std::string number = std::to_string(n);
  std::string all = "\n\nPlease enter ID number for employee #";
  all += number;
  all += edit ? " (4 number Min): " : ": ";
  for (const char* field : {"last name", "first name"}) {
    all += std::string("Please enter ") + field + " for employee #";
    all += number;
    all += kNamemax;
  }
  for (const char* field : {edit ? "pay rate" : "payrate", "week 1 hours", "week 2 hours"}) {
    all += std::string("Please enter ") + field + " for employee #";
    all += number;
    all += ": ";
  }
  return all;
}

// The save's answers: done, or not, before its reason.
inline const std::string kSaved = "\nData saved successfully.\n";
inline const std::string kNotsaved = "\nData could not be saved: ";

// The opening of the screen listing and of the numbered listing: two line
// breaks, the header row and the dash row; and the screen listing's header row.
inline const std::string kListheader = "ID  \tLast   \tFirst  \t  Rate\tReg\tOT \tGross\tTtl Tax\tNet";
inline const std::string kListhead =
    "\n\n"
    "\n" + kListheader +
    "\n----\t-------\t-------\t  ----\t---\t---\t-----\t-------\t---";
inline const std::string kNumberedhead =
    "\n\n"
    "\n     ID  \tLast   \tFirst  \t  Rate\tReg\tOT \tGross\tTax\tNet"
    "\n     ----\t-------\t-------\t  ----\t---\t---\t-----\t---\t---";

// The pay file's first five lines, CR LF line breaks.
inline const std::string kFilehead =
    "\r\n\r\n"
    "\r\nEmp ID\tLast \tFirst \tRate \tWk 1 \tWk 2 \tReg hrs\tOT hrs\tGross\tFica \tFed  \tState\tCity \tTotal\tNet  \t"
    "\r\n------\t-----\t------\t-----\t-----\t-----\t-------\t------\t-----\t-----\t-----\t-----\t-----\t-----\t-----\t";

// The rate change: its approval line, the passcode prompt, and the answer
// when no passcode is set.
inline const std::string kApproval = "\nChanging the tax rates requires manager approval.";
inline const std::string kPasscodeask = "Please enter manger passcode: ";
inline const std::string kPasscodeprompt = "\n" + kPasscodeask;
inline const std::string kNopasscode = "\nNo valid manager passcode is set.";

// Rate n (0 FICA, 1 federal, 2 state, 3 city) asked with its old value.
inline std::string rateask(int n, const std::string& old) {
  const char* label[4] = {"Current FICA rate: ", "\nCurrent Federal tax rate: ", "\nCurrent State tax  rate: ",
                          "\nCurrent City tax rate: "};
  const char* prompt[4] = {"Please enter new FICA rate: ", "Please enter new federal tax rate: ",
                           "Please enter new State tax rate: ", "Please enter new City tax rate: "};
  return label[n] + old + ".  " + prompt[n];
}

// Rate n confirmed with its new value.
inline std::string rateconfirm(int n, const std::string& fresh) {
  const char* confirm[4] = {"FICA rate successfully changed.  New FICA rate: ",
                            "Federal tax rate successfully changed.  New Federal tax rate: ",
                            "State tax rate successfully changed.  New State tax rate: ",
                            "City tax rate successfully changed.  New City tax rate: "};
  return confirm[n] + fresh;
}

// The four rates asked and confirmed in turn, after the right passcode.
inline std::string ratedialogue(const std::string (&old)[4], const std::string (&fresh)[4]) {
  std::string all;
  for (int n = 0; n < 4; ++n) all += rateask(n, old[n]) + rateconfirm(n, fresh[n]);
  return all;
}

// A text as a terminal shows it: every line break as CR LF.
inline std::string onterminal(const std::string& text) {
  std::string shown;
  for (char c : text) shown += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return shown;
}
