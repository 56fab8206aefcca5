// zt-fake-service: the tests' fake service as a standalone program, for running a host against it.
// Prints its base URL on the first line of stdout, then one line per step (calls, upgrades, frames,
// the host's answer), and runs until SIGINT or SIGTERM.
//
//   zt-fake-service [--port N] [--tls FOLDER] [--expect-demo] [--timeout SECONDS]
//
// --tls makes a test authority and a certificate for "localhost" in FOLDER (trust FOLDER/ca.pem).
// --expect-demo ends the program by itself: 0 with "demo: OK" once the socket opened, an
// environment event arrived and the host answered the environment request; 1 with
// "demo: FAILED (<what is missing>)" when that did not happen within --timeout (30 by default)
// or a stop signal came first.

#include <signal.h>

#include <chrono>
#include <ctime>
#include <iostream>
#include <memory>
#include <string>

#include "tests/support/FakeService.h"
#include "tests/support/TestCertificates.h"

namespace {

struct Arguments {
    uint16_t port = 0;
    std::string tlsFolder;
    bool expectDemo = false;
    unsigned timeoutSeconds = 30;
};

bool parse(int argc, char** argv, Arguments& arguments)
{
    for (int i = 1; i < argc; ++i) {
        std::string flag = argv[i];
        if (flag == "--expect-demo") {
            arguments.expectDemo = true;
            continue;
        }
        if (i + 1 >= argc)
            return false;
        std::string value = argv[++i];
        if (flag == "--port")
            arguments.port = uint16_t(std::stoul(value));
        else if (flag == "--tls")
            arguments.tlsFolder = value;
        else if (flag == "--timeout")
            arguments.timeoutSeconds = unsigned(std::stoul(value));
        else
            return false;
    }
    return true;
}

sigset_t blockStopSignals()
{
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    return stopSignals;
}

// Waits for the demo's three signs, a stop signal or the deadline, whichever comes first.
bool awaitDemo(const zt::test::FakeService& service, const sigset_t& stopSignals, unsigned timeoutSeconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    const timespec pause{0, 50 * 1000 * 1000};
    while (!service.demoComplete()) {
        if (std::chrono::steady_clock::now() >= deadline || sigtimedwait(&stopSignals, nullptr, &pause) > 0)
            return service.demoComplete();
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    Arguments arguments;
    try {
        if (!parse(argc, argv, arguments)) {
            std::cerr << "usage: zt-fake-service [--port N] [--tls FOLDER] [--expect-demo] [--timeout SECONDS]\n";
            return 2;
        }
        sigset_t stopSignals = blockStopSignals();

        zt::test::FakeService::Options options;
        options.port = arguments.port;
        std::unique_ptr<zt::test::TestCertificates> certificates;
        if (!arguments.tlsFolder.empty()) {
            certificates = std::make_unique<zt::test::TestCertificates>(arguments.tlsFolder);
            options.tls = zt::test::FakeHttpService::Tls{certificates->serverCertificateFile(), certificates->serverKeyFile()};
        }
        zt::test::FakeService service(options);
        // The base URL comes first, before any line of the service's own.
        std::cout << service.baseUrl() << std::endl;
        std::cout << "dispatcher: " << service.dispatcherAddress() << std::endl;
        service.setOutput([](const std::string& line) { std::cout << line << std::endl; });

        if (!arguments.expectDemo) {
            int signal = 0;
            sigwait(&stopSignals, &signal);
            return 0;
        }
        bool complete = awaitDemo(service, stopSignals, arguments.timeoutSeconds);
        // The verdict is the last line: nothing of the service's own may follow or cut into it.
        service.setOutput(nullptr);
        if (complete) {
            std::cout << "demo: OK" << std::endl;
            return 0;
        }
        std::cout << "demo: FAILED (" << service.missing() << ")" << std::endl;
        return 1;
    } catch (const std::exception& failure) {
        std::cerr << "zt-fake-service: " << failure.what() << "\n";
        return 1;
    }
}
