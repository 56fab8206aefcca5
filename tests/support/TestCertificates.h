#pragma once

#include <string>

namespace zt::test {

// A certificate authority of its own and a server certificate it signed, made with the openssl
// command into a folder the caller owns (a TempDir). Keys are P-256, so the TLS 1.2 suites a server
// can pick are the ECDSA ones. Tests trust `caFile` to reach a TLS fake; a second instance is an
// authority nobody else trusts.
class TestCertificates {
public:
    // The server certificate names `serverName` (a DNS name) and nothing else. Throws when openssl fails.
    explicit TestCertificates(const std::string& folder, const std::string& serverName = "localhost");

    const std::string& caFile() const { return caFile_; }
    const std::string& serverCertificateFile() const { return serverCertificateFile_; }
    const std::string& serverKeyFile() const { return serverKeyFile_; }

private:
    void run(const std::string& folder, std::initializer_list<std::string> arguments) const;

    std::string caFile_;
    std::string caKeyFile_;
    std::string serverCertificateFile_;
    std::string serverKeyFile_;
};

}  // namespace zt::test
