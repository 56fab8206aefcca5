#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zt::test {

// A program run as a real child process, with pipes on its standard input and output; its
// standard error is the test's. The child is waited for when the object goes (its input is closed
// first, so a child waiting on it goes on).
class ChildProcess {
public:
    using Environment = std::vector<std::pair<std::string, std::string>>;

    // arguments[0] is the name the child sees as its own. The environment is the test's with the
    // given variables set.
    ChildProcess(const std::string& program, const std::vector<std::string>& arguments, const Environment& environment = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool isRunning() const { return pid_ > 0; }
    // The next line it writes, without the newline; nullopt once its output ends.
    std::optional<std::string> readLine();
    // Its output up to the end.
    std::string readAll();
    void closeInput();
    // Kills it with SIGKILL and waits for it; the wait status.
    int kill();
    // Waits for it to end; the wait status (-1 when it never ran).
    int wait();

private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    std::string buffered_;
    int status_ = -1;
};

}  // namespace zt::test
