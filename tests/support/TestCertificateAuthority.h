#pragma once

#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace zt::test {

// A certificate authority made for one test with the `openssl` command, and a server certificate it
// signed for the given names (host names, or IP addresses written as "IP:127.0.0.1"). The files live
// in the test's folder. Keys are P-256 unless RSA is asked for (the TLS 1.2 suites ECDHE-RSA-* need
// an RSA server key).
class TestCertificateAuthority {
public:
    enum class KeyType { EcP256, Rsa2048 };

    explicit TestCertificateAuthority(const TempDir& dir, const std::vector<std::string>& serverNames = {"localhost"},
                                      KeyType keyType = KeyType::EcP256);

    const std::string& caFile() const { return caFile_; }
    const std::string& certificateFile() const { return certificateFile_; }
    const std::string& privateKeyFile() const { return privateKeyFile_; }

private:
    std::string caFile_;
    std::string certificateFile_;
    std::string privateKeyFile_;
};

}  // namespace zt::test
