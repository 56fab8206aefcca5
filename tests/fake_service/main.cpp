// zt-fake-service: the tests' fake service as a standalone program, for running a host against it.
// Prints its base URL on the first line of stdout, then one line per step (calls, upgrades, frames,
// the host's answer), and runs until SIGINT or SIGTERM.
//
//   zt-fake-service [--port N] [--tls FOLDER] [--expect-demo | --demo [--verbose]] [--timeout SECONDS]
//
// --tls makes a test authority and a certificate for "localhost" in FOLDER (trust FOLDER/ca.pem).
// --expect-demo ends the program by itself: 0 with "demo: OK" once the socket opened, an
// environment event arrived and the host answered the environment request; 1 with
// "demo: FAILED (<what is missing>)" when that did not happen within --timeout (30 by default)
// or a stop signal came first.
// --demo watches examples/demo-host: it answers the host's own HTTP requests, sends one request of
// each family once the host is ready, prints every event and answer as one readable line (with
// --verbose also each frame's decoded values) and, when the host's session ends, a summary table
// and "demo: OK", or "demo: FAILED (<what is missing>)" with exit status 1; also at --timeout.

#include <signal.h>

#include <chrono>
#include <ctime>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>

#include "tests/support/FakeService.h"
#include "tests/support/FakeServiceDemo.h"
#include "tests/support/TestCertificates.h"

namespace {

struct Arguments {
    uint16_t port = 0;
    std::string tlsFolder;
    bool expectDemo = false;
    bool demo = false;
    bool verbose = false;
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
        if (flag == "--demo" || flag == "--verbose") {
            (flag == "--demo" ? arguments.demo : arguments.verbose) = true;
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

// Runs the demo until the host's session ends, a stop signal or the deadline; prints the verdict.
int runDemo(zt::test::FakeService& service, const Arguments& arguments, const sigset_t& stopSignals)
{
    std::mutex outputMutex;
    auto output = [&outputMutex](const std::string& line) {
        std::lock_guard lock(outputMutex);
        std::cout << line << std::endl;
    };
    service.setOutput(output);
    zt::test::FakeServiceDemo demo(service, output, arguments.verbose);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(arguments.timeoutSeconds);
    const timespec pause{0, 50 * 1000 * 1000};
    while (!demo.finished() && std::chrono::steady_clock::now() < deadline && sigtimedwait(&stopSignals, nullptr, &pause) <= 0)
        demo.advance();
    service.setOutput(nullptr);
    for (const std::string& line : demo.summary())
        output(line);
    std::string missing = demo.missing();
    if (!demo.finished() && missing.empty())
        missing = "the host's session did not end";
    output(missing.empty() ? "demo: OK" : "demo: FAILED (" + missing + ")");
    return missing.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    Arguments arguments;
    try {
        if (!parse(argc, argv, arguments)) {
            std::cerr << "usage: zt-fake-service [--port N] [--tls FOLDER] [--expect-demo | --demo [--verbose]] [--timeout SECONDS]\n";
            return 2;
        }
        sigset_t stopSignals = blockStopSignals();

        zt::test::FakeService::Options options;
        options.port = arguments.port;
        options.describeFrames = !arguments.demo;
        options.askEnvironment = !arguments.demo;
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

        if (arguments.demo)
            return runDemo(service, arguments, stopSignals);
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
