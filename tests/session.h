// Runs the built program as the operator would: in a folder of its own, with
// scripted standard input, capturing standard output and the exit status.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

struct Session {
  std::string output;  // everything the program wrote to standard output
  std::string errors;  // everything it wrote to standard error
  int status = -1;     // exit status, or 128 + signal
  bool timedout = false;
};

// A fresh empty folder under the system's temporary folder, removed by
// removefolder.
std::string makefolder();
void removefolder(const std::string& folder);

// Runs the program in folder with the given input. env lists "NAME=value"
// settings added to a clean environment (QUENMAR_PASSCODE is never inherited).
Session runsession(const std::string& input, const std::string& folder,
                   const std::vector<std::string>& env = {}, double timeoutseconds = 10);

// The settings that preload the tests' system-call faults (tests/fault.c)
// into the program, with the given FAULT_... settings.
std::vector<std::string> faults(const std::vector<std::string>& settings);

// For runs as other users: a folder every user may reach, made once, with
// copies of the program ("quenmar"), the fault library (its own file name)
// and the launcher ("launch").
const std::string& sharedcopies();

// The command prefix that runs what follows as the user uid with the given
// groups, the first the primary one (setpriv).
std::vector<std::string> asuser(uid_t uid, const std::vector<gid_t>& groups);

// setfacl ARGUMENTS... in folder; false when the file system or the machine
// refuses ACLs.
bool setfacl(const std::string& folder, const std::vector<std::string>& arguments);

// A monotonic clock, in seconds, for the tests' deadlines.
double secondsnow();

// The whole content of a file, or "<missing>" when it cannot be read.
std::string readfile(const std::string& path);
