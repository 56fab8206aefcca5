/*
 * Makes a throwaway authority and a server certificate by running the openssl command three times
 * in a fixed order. The first run writes the authority's key and self-signed certificate, the
 * second a server key and signing request, the third a certificate for that request signed with
 * the authority's key. Later runs read files left by earlier steps, and a failed run throws, so a
 * finished object had three successful runs.
 */
#include "tests/support/TestCertificates.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace zt::test {

namespace {

void writeFile(const std::string& path, const std::string& contents)
{
    // The temporary stream closes at the end of this statement, so the text is written out before
    // openssl reads it.
    std::ofstream(path) << contents;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

}  // namespace

TestCertificates::TestCertificates(const std::string& folder, const std::string& serverName)
    : caFile_(folder + "/ca.pem"),
      caKeyFile_(folder + "/ca.key"),
      serverCertificateFile_(folder + "/server.pem"),
      serverKeyFile_(folder + "/server.key")
{
    const std::string config = folder + "/openssl.cnf";
    writeFile(config,
              "[req]\n"
              "distinguished_name = name\n"
              "[name]\n"
              "[authority]\n"
              "basicConstraints = critical, CA:TRUE\n"
              "keyUsage = critical, keyCertSign, cRLSign\n"
              "subjectKeyIdentifier = hash\n"
              "[server]\n"
              "basicConstraints = critical, CA:FALSE\n"
              "keyUsage = critical, digitalSignature\n"
              "extendedKeyUsage = serverAuth\n"
              "subjectAltName = DNS:" + serverName + "\n");
    const std::string request = folder + "/server.csr";
    const std::string curve = "ec_paramgen_curve:prime256v1";
    run(folder, {"req", "-x509", "-newkey", "ec", "-pkeyopt", curve, "-nodes", "-keyout", caKeyFile_, "-out", caFile_,
                 "-days", "2", "-subj", "/CN=Zentari Test Authority", "-config", config, "-extensions", "authority"});
    run(folder, {"req", "-new", "-newkey", "ec", "-pkeyopt", curve, "-nodes", "-keyout", serverKeyFile_, "-out", request,
                 "-subj", "/CN=" + serverName, "-config", config});
    // The request carries no extensions, so the server's alternative name and key usages come from
    // the config section named here.
    run(folder, {"x509", "-req", "-in", request, "-CA", caFile_, "-CAkey", caKeyFile_, "-set_serial", "2", "-days", "2",
                 "-out", serverCertificateFile_, "-extfile", config, "-extensions", "server"});
}

void TestCertificates::run(const std::string& folder, std::initializer_list<std::string> arguments) const
{
    std::vector<std::string> words{"openssl"};
    words.insert(words.end(), arguments);
    std::vector<char*> argv;
    // argv points into the strings of words, so words must not change from here until the spawn.
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    const std::string log = folder + "/openssl.log";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Stdout is opened on the log first and stderr is then copied from it; in the other order
    // stderr would miss the log.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = 0;
    int spawned = posix_spawnp(&pid, "openssl", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // waitpid runs only when the spawn succeeded, since there is no child to wait for otherwise.
    if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("openssl " + *arguments.begin() + " failed: " + readFile(log));
}

}  // namespace zt::test
