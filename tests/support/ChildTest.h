#pragma once

#include <map>
#include <string>

namespace zt::test {

// What a test run in a process of its own left behind.
struct ChildOutcome {
    // The exit code, or -1 when the child did not exit (a signal ended it).
    int exitCode = -1;
    int signal = 0;
    // Everything the child wrote to the descriptor named by childReportFd().
    std::string report;
};

// Runs one test of this same executable in a new process, with these variables added to its
// environment, and waits for it to end. The child finds the write end of a report pipe through
// childReportFd(). For faults that show only in a process of their own: a terminate handler, a
// process-wide SDK that must be made fresh, an environment read once.
ChildOutcome runChildTest(const std::string& testName, const std::map<std::string, std::string>& environment);

// True in the child that runChildTest started for this test.
bool isChildTest();
// The descriptor of the report pipe in the child; -1 elsewhere.
int childReportFd();
// Writes the text to the report pipe (nothing outside a child).
void reportFromChild(const std::string& text);

}  // namespace zt::test
