// Runs the built program as the operator would: in a folder of its own, with
// scripted standard input, capturing standard output and the exit status.
#pragma once

#include <sys/types.h>

#include "tests/build.h"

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

// A fresh empty folder that every user may reach (each folder above it lets
// others pass), for runs as other users: under the temporary folder when it
// is such a place, else under /tmp or /var/tmp. Open to its maker only, as
// makefolder's; empty when no such place is found. Removed by removefolder.
std::string makesharedfolder();
void removefolder(const std::string& folder);

// Runs the program in folder with the given input. env lists "NAME=value"
// settings added to a clean environment (QUENMAR_PASSCODE is never inherited).
Session runsession(const std::string& input, const std::string& folder,
                   const std::vector<std::string>& env = {}, double timeoutseconds = 10);

// The settings that preload the tests' system-call faults (tests/fault.c)
// into the program, with the given FAULT_... settings.
std::vector<std::string> faults(const std::vector<std::string>& settings);

// For runs as other users: a folder every user may reach, made once, with
// copies of the program ("quenmar"), the fault library (its own file name),
// the launcher ("launch") and, on Linux, the seccomp launcher ("seccomp"). Aborts the run when there is no such place.
const std::string& sharedcopies();

// As faults(), with the library's copy in sharedcopies(): for a program run
// as another user, who may not reach the build folder.
std::vector<std::string> sharedfaults(const std::vector<std::string>& settings);

// Where a program started with FAULT_REACHED=path (tests/fault.c) has come:
// the calls it has made, in order, one name each.
std::vector<std::string> callsmade(const std::string& path);

// Waits until that program has made its numberth call of name; false if
// that does not come within seconds.
bool waitcall(const std::string& path, const std::string& name, long number = 1, double seconds = 5);

// Whether that program is in one of the calls that wait (read, poll,
// clock_nanosleep) named: the last it made, and not yet returned.
bool incall(const std::string& path, const std::vector<std::string>& names);

// Waits until incall; false if that does not come within seconds.
bool waitincall(const std::string& path, const std::vector<std::string>& names, double seconds = 5);

// The command prefix that runs what follows as the user uid with the given
// groups, the first the primary one (setpriv).
std::vector<std::string> asuser(uid_t uid, const std::vector<gid_t>& groups);

// setfacl ARGUMENTS... in folder; false when the file system or the machine
// refuses ACLs (setfacl's own answer, or no setfacl). A setfacl that does
// not answer in time fails the test that asked: a slow machine is no reason
// to skip.
bool setfacl(const std::string& folder, const std::vector<std::string>& arguments);

// A monotonic clock, in seconds, for the tests' deadlines.
double secondsnow();

// The whole content of a file, or "<missing>" when it cannot be read.
std::string readfile(const std::string& path);
