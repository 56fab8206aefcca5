// zt-fake-service: the tests' fake service as a standalone program. Prints its base URL on the
// first line of stdout, one line per call on stderr, and runs until SIGINT or SIGTERM.
//
//   zt-fake-service [--port N] [--status CODE] [--body TEXT] [--tls FOLDER]
//
// --tls makes a test authority and a certificate for "localhost" in FOLDER (trust FOLDER/ca.pem).

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "tests/support/FakeHttpService.h"
#include "tests/support/TestCertificates.h"

namespace {

struct Arguments {
    uint16_t port = 0;
    unsigned status = 200;
    std::string body;
    std::string tlsFolder;
};

bool parse(int argc, char** argv, Arguments& arguments)
{
    for (int i = 1; i < argc; ++i) {
        std::string flag = argv[i];
        if (i + 1 >= argc)
            return false;
        std::string value = argv[++i];
        if (flag == "--port")
            arguments.port = uint16_t(std::stoul(value));
        else if (flag == "--status")
            arguments.status = unsigned(std::stoul(value));
        else if (flag == "--body")
            arguments.body = value;
        else if (flag == "--tls")
            arguments.tlsFolder = value;
        else
            return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    Arguments arguments;
    try {
        if (!parse(argc, argv, arguments)) {
            std::cerr << "usage: zt-fake-service [--port N] [--status CODE] [--body TEXT] [--tls FOLDER]\n";
            return 2;
        }
        sigset_t stopSignals;
        sigemptyset(&stopSignals);
        sigaddset(&stopSignals, SIGINT);
        sigaddset(&stopSignals, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

        zt::test::FakeHttpService::Options options;
        options.port = arguments.port;
        std::unique_ptr<zt::test::TestCertificates> certificates;
        if (!arguments.tlsFolder.empty()) {
            certificates = std::make_unique<zt::test::TestCertificates>(arguments.tlsFolder);
            options.tls = zt::test::FakeHttpService::Tls{certificates->serverCertificateFile(), certificates->serverKeyFile()};
        }
        zt::test::FakeHttpService service(options);
        service.setResponder([&](const zt::test::FakeHttpRequest& request) {
            std::cerr << request.method << " " << request.target << " (" << request.body.size() << " bytes)" << std::endl;
            return zt::test::FakeHttpAnswer::withBody(arguments.body, arguments.status);
        });
        std::cout << service.baseUrl() << std::endl;

        int signal = 0;
        sigwait(&stopSignals, &signal);
        return 0;
    } catch (const std::exception& failure) {
        std::cerr << "zt-fake-service: " << failure.what() << "\n";
        return 1;
    }
}
