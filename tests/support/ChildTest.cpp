/*
 * Runs a single test in a fresh process of this executable and collects the text it reports over a
 * pipe. The parent puts the number of the pipe's write end in an environment variable, and the
 * child's functions read it back from there, so that variable is also what marks a process as a
 * child. The parent reads to the end of the pipe before it collects the exit status.
 */
#include "tests/support/ChildTest.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

extern char** environ;

namespace zt::test {

namespace {

constexpr const char* kReportFdVariable = "ZT_CHILD_TEST_REPORT_FD";

}  // namespace

ChildOutcome runChildTest(const std::string& testName, const std::map<std::string, std::string>& environment)
{
    ChildOutcome outcome;
    int fds[2];
    // The child inherits the write end only.
    if (pipe2(fds, O_CLOEXEC) != 0 || fcntl(fds[1], F_SETFD, 0) != 0)
        return outcome;
    std::vector<std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        std::string variable = *entry;
        // Compares the part before the equals sign: with TMPDIR in environment, the inherited
        // TMPDIR=/tmp is left out and the new value is added below.
        if (!environment.contains(variable.substr(0, variable.find('='))))
            variables.push_back(std::move(variable));
    }
    for (const auto& [name, value] : environment)
        variables.push_back(name + "=" + value);
    variables.push_back(std::string(kReportFdVariable) + "=" + std::to_string(fds[1]));
    std::vector<char*> envp;
    for (auto& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    std::string self = "/proc/self/exe";
    std::string filter = "--gtest_filter=" + testName;
    char* argv[] = {self.data(), filter.data(), nullptr};
    pid_t child = -1;
    int spawned = posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, envp.data());
    // The parent's copy must go before the read loop, which ends only when no write end is open.
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        return outcome;
    }
    char buffer[4096];
    // Reading comes before waitpid because a child blocked on a full pipe would never exit.
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
        outcome.report.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status))
        outcome.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        outcome.signal = WTERMSIG(status);
    return outcome;
}

int childReportFd()
{
    const char* text = std::getenv(kReportFdVariable);
    return text ? std::atoi(text) : -1;
}

bool isChildTest()
{
    return childReportFd() >= 0;
}

void reportFromChild(const std::string& text)
{
    int fd = childReportFd();
    if (fd < 0)
        return;
    // One write may take only part of the text, so the loop goes on from the first byte not yet
    // written.
    for (size_t written = 0; written < text.size();) {
        ssize_t n = write(fd, text.data() + written, text.size() - written);
        if (n <= 0)
            return;
        written += static_cast<size_t>(n);
    }
}

}  // namespace zt::test
