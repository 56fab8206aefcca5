/*
 * Starts a program with posix_spawn, its standard input and output joined to the test by two
 * pipes, and lets the test read its output, close its input, kill it or wait for it. The pid and
 * the two descriptors are the shared state: -1 in one of them means there is nothing to act on.
 * readLine and readAll draw from one buffer, so they can be mixed.
 */
#include "tests/support/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace zt::test {

namespace {

std::vector<std::string> environmentWith(const ChildProcess::Environment& overrides)
{
    std::vector<std::string> entries;
    for (char** entry = environ; *entry; ++entry) {
        std::string text = *entry;
        bool overridden = false;
        // The equals sign is part of the match, so an override of HOME drops HOME=/root but keeps
        // HOMEPAGE=x.
        for (const auto& [name, value] : overrides)
            overridden = overridden || text.starts_with(name + "=");
        if (!overridden)
            entries.push_back(text);
    }
    for (const auto& [name, value] : overrides)
        entries.push_back(name + "=" + value);
    return entries;
}

// The pointers lead into the strings themselves, so texts must stay alive and unchanged until the
// spawn has returned.
std::vector<char*> pointersTo(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (auto& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments, const Environment& environment)
{
    int input[2];
    int output[2];
    // Close-on-exec keeps the test's ends out of the child, which would never see its input end if
    // it held a copy of the write end. The copies made by adddup2 stay open.
    if (::pipe2(input, O_CLOEXEC) != 0)
        return;
    if (::pipe2(output, O_CLOEXEC) != 0) {
        ::close(input[0]);
        ::close(input[1]);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    std::vector<std::string> argumentTexts = arguments;
    std::vector<std::string> environmentTexts = environmentWith(environment);
    auto argv = pointersTo(argumentTexts);
    auto envp = pointersTo(environmentTexts);
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0)
        pid_ = pid;
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    ::close(output[1]);
    input_ = input[1];
    output_ = output[0];
}

ChildProcess::~ChildProcess()
{
    closeInput();
    wait();
    if (output_ >= 0)
        ::close(output_);
}

std::optional<std::string> ChildProcess::readLine()
{
    for (;;) {
        size_t newline = buffered_.find('\n');
        if (newline != std::string::npos) {
            std::string line = buffered_.substr(0, newline);
            buffered_.erase(0, newline + 1);
            return line;
        }
        char chunk[4096];
        ssize_t count = output_ < 0 ? 0 : ::read(output_, chunk, sizeof chunk);
        if (count < 0 && errno == EINTR)
            continue;
        // A last line without a newline stays in buffered_ for readAll to pick up.
        if (count <= 0)
            return std::nullopt;
        buffered_.append(chunk, size_t(count));
    }
}

std::string ChildProcess::readAll()
{
    std::string text;
    while (auto line = readLine())
        text += *line + "\n";
    return text + std::exchange(buffered_, "");
}

void ChildProcess::closeInput()
{
    if (input_ >= 0)
        ::close(input_);
    input_ = -1;
}

int ChildProcess::kill()
{
    // Given -1, ::kill would signal every process it is permitted to.
    if (pid_ > 0)
        ::kill(pid_, SIGKILL);
    return wait();
}

int ChildProcess::wait()
{
    if (pid_ > 0) {
        while (::waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
        }
        // A reaped pid can be reused, so it is forgotten here; later calls return the stored raw
        // status, such as 768 for exit code 3.
        pid_ = -1;
    }
    return status_;
}

}  // namespace zt::test
