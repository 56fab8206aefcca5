#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/WireForm.h"
#include "platform/values/Url.h"
#include "platform/values/Value.h"
#include "tests/support/TempDir.h"

namespace zt::test {

// A temporary folder with helpers that make the items the file-system tests look at.
struct FileSystemFixture {
    TempDir dir;

    std::string path(const std::string& name) const { return name.empty() ? dir.path() : dir.file(name); }
    zentari::platform::Url url(const std::string& name) const { return zentari::platform::Url::fileUrl(path(name)); }

    void write(const std::string& name, const std::string& contents, mode_t mode = 0644) const
    {
        int fd = ::open(path(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
        ASSERT_GE(fd, 0) << name;
        ASSERT_EQ(::write(fd, contents.data(), contents.size()), ssize_t(contents.size()));
        ::close(fd);
        ASSERT_EQ(::chmod(path(name).c_str(), mode), 0);
    }
    void makeDirectory(const std::string& name, mode_t mode = 0755) const
    {
        ASSERT_EQ(::mkdir(path(name).c_str(), mode), 0) << name;
        ASSERT_EQ(::chmod(path(name).c_str(), mode), 0);
    }
    void link(const std::string& target, const std::string& name) const
    {
        ASSERT_EQ(::symlink(target.c_str(), path(name).c_str()), 0) << name;
    }
    std::string read(const std::string& name) const
    {
        std::string contents;
        int fd = ::open(path(name).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return "<missing>";
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
            contents.append(buffer, size_t(n));
        ::close(fd);
        return contents;
    }
    bool exists(const std::string& name) const
    {
        struct stat status {};
        return ::lstat(path(name).c_str(), &status) == 0;
    }
    uint64_t allocated(const std::string& name) const
    {
        struct stat status {};
        EXPECT_EQ(::lstat(path(name).c_str(), &status), 0) << name;
        return uint64_t(status.st_blocks) * 512;
    }
};

// Runs checks as an unprivileged user, so that permission checks bite also when the tests run as
// root: in a child process that drops to "nobody". The folder must be reachable for that user.
inline void asUnprivilegedUser(const std::function<void()>& checks)
{
    if (::geteuid() != 0) {
        checks();
        return;
    }
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        bool dropped = ::setgroups(0, nullptr) == 0 && ::setresgid(65534, 65534, 65534) == 0 &&
                       ::setresuid(65534, 65534, 65534) == 0;
        if (dropped)
            checks();
        ::_exit(!dropped ? 2 : ::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2)
        GTEST_SKIP() << "this machine does not let root become another user";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the unprivileged checks failed";
}

}  // namespace zt::test
