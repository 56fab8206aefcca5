/*
 * Makes a short-lived certificate authority and a server certificate signed by it, running the
 * openssl tool on files in the caller's folder. The constructor writes two configuration files and
 * then runs three commands: the self-signed CA, the server's key and request, and the signing,
 * which needs the files of the first two. A failing command throws, so the constructor completes
 * only if all three succeeded.
 */
#include "tests/support/TestCertificateAuthority.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace zt::test {

namespace {

void writeFile(const std::string& path, const std::string& contents)
{
    std::ofstream(path) << contents;
}

// Keeps spaces and shell characters literal. A single quote would end the quoting, so paths given
// here must not contain one.
std::string quoted(const std::string& path)
{
    return "'" + path + "'";
}

void run(const std::string& command, const std::string& log)
{
    // The log is appended to, so a failure message also shows what earlier commands printed. The
    // status is the raw one from std::system: on Linux, exit code 1 reads as 256.
    int status = std::system((command + " >>" + quoted(log) + " 2>&1").c_str());
    if (status != 0) {
        // The folder goes with the test, so what openssl said goes into the message.
        std::ifstream said(log);
        std::string output((std::istreambuf_iterator<char>(said)), std::istreambuf_iterator<char>());
        throw std::runtime_error("openssl failed (status " + std::to_string(status) + "): " + command + "\n" + output);
    }
}

// Names "a.test" and "b.test" become "DNS:a.test,DNS:b.test"; an entry that already starts with
// "IP:" is kept as it is.
std::string subjectAltNames(const std::vector<std::string>& names)
{
    std::string list;
    for (const auto& name : names)
        list += (list.empty() ? "" : ",") + (name.rfind("IP:", 0) == 0 ? name : "DNS:" + name);
    return list;
}

}  // namespace

TestCertificateAuthority::TestCertificateAuthority(const TempDir& dir, const std::vector<std::string>& serverNames,
                                                   KeyType keyType)
    : caFile_(dir.file("ca.pem")), certificateFile_(dir.file("server.pem")), privateKeyFile_(dir.file("server.key"))
{
    const std::string log = dir.file("openssl.log");
    // -nodes leaves the private keys unencrypted, so no command stops to ask for a passphrase.
    const std::string newKey = keyType == KeyType::Rsa2048 ? " -newkey rsa:2048 -nodes"
                                                           : " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    // Own configuration files, so the host's openssl.cnf adds no extensions of its own.
    writeFile(dir.file("ca.cnf"),
              "[req]\ndistinguished_name = dn\nprompt = no\nx509_extensions = ca_ext\n"
              "[dn]\nCN = Zentari Test CA\n"
              "[ca_ext]\nbasicConstraints = critical,CA:TRUE\nkeyUsage = critical,keyCertSign,cRLSign\n"
              "subjectKeyIdentifier = hash\n");
    // serverNames must not be empty, as its first entry becomes the common name.
    writeFile(dir.file("server.cnf"),
              "[req]\ndistinguished_name = dn\nprompt = no\n"
              "[dn]\nCN = " + serverNames.front() + "\n"
              "[server_ext]\nbasicConstraints = CA:FALSE\nkeyUsage = critical,digitalSignature\n"
              "extendedKeyUsage = serverAuth\nauthorityKeyIdentifier = keyid\n"
              "subjectAltName = " + subjectAltNames(serverNames) + "\n");
    run("openssl req -x509 -config " + quoted(dir.file("ca.cnf")) + newKey + " -keyout " + quoted(dir.file("ca.key")) +
            " -out " + quoted(caFile_) + " -days 2",
        log);
    run("openssl req -new -config " + quoted(dir.file("server.cnf")) + newKey + " -keyout " + quoted(privateKeyFile_) +
            " -out " + quoted(dir.file("server.csr")),
        log);
    // The [req] section does not refer to server_ext, so the alternative names enter the
    // certificate only here, through -extfile and -extensions.
    run("openssl x509 -req -in " + quoted(dir.file("server.csr")) + " -CA " + quoted(caFile_) + " -CAkey " +
            quoted(dir.file("ca.key")) + " -set_serial 1 -days 2 -extfile " + quoted(dir.file("server.cnf")) +
            " -extensions server_ext -out " + quoted(certificateFile_),
        log);
}

}  // namespace zt::test
