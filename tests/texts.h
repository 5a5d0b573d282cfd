// The program's texts that several tests expect, each written here once, byte
// for byte as the program must write them (never taken from its sources).
#pragma once

#include <string>

// The opening of the screen listing and of the numbered listing: two line
// breaks, the header row and the dash row.
inline const std::string kListhead =
    "\n\n"
    "\nID  \tLast   \tFirst  \t  Rate\tReg\tOT \tGross\tTtl Tax\tNet"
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
inline const std::string kPasscodeprompt = "\nPlease enter manger passcode: ";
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
