#pragma once

#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace zt::test {

// A certificate authority made for one test with the `openssl` command, and a server certificate it
// signed for the given names (host names, or IP addresses written as "IP:127.0.0.1"). The files live
// in the test's folder.
class TestCertificateAuthority {
public:
    explicit TestCertificateAuthority(const TempDir& dir, const std::vector<std::string>& serverNames = {"localhost"});

    const std::string& caFile() const { return caFile_; }
    const std::string& certificateFile() const { return certificateFile_; }
    const std::string& privateKeyFile() const { return privateKeyFile_; }

private:
    std::string caFile_;
    std::string certificateFile_;
    std::string privateKeyFile_;
};

}  // namespace zt::test
