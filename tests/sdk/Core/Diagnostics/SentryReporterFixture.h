/*
 * Connects a ZTSentryLogger to a fake HTTP service, so that tests can inspect the requests a
 * reporter really sends. makeReporter joins client, serial queue, host facts and credentials, and
 * bodyOf turns a recorded request back into a value.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Core/Diagnostics/ZTSentryLogger.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/http/HttpClient.h"
#include "platform/text/Json.h"
#include "tests/sdk/Core/Diagnostics/SentryTestHost.h"
#include "tests/support/FakeHttpService.h"

namespace zt::test {

inline constexpr const char* kReportKey = "0123456789abcdef0123456789abcdef";

// A reporter whose store URL lies on a fake collection service, with a host of known facts and
// secrets a test chooses.
struct SentryReporterFixture {
    FakeHttpService service;
    SentryTestHost host{zentari::platform::Map{{"CFBundleIdentifier", "com.example.host"}}};
    std::vector<std::string> secrets;
    // Must stay the last member: members are initialized in declaration order, and makeReporter
    // uses the service and the host.
    std::shared_ptr<ZTSentryLogger> reporter = makeReporter(std::nullopt);

    std::shared_ptr<ZTSentryLogger> makeReporter(std::optional<std::string> password)
    {
        ZTSentryLogger::Options options;
        options.client = std::make_shared<zentari::platform::HttpClient>();
        options.queue = zentari::platform::DispatchQueue::serial("test.errorReports");
        options.contextSources = host.sources();
        // Reads the field when called, so a test may fill secrets after the reporter exists. The
        // fixture must outlive such calls.
        options.secrets = [this] { return secrets; };
        return std::make_shared<ZTSentryLogger>(ZTSentryCredentials(service.baseUrl() + "/", kReportKey, std::move(password), 6),
                                                std::make_shared<ZTSentryLogSanitizer>(), std::move(options));
    }

    static zentari::platform::Value bodyOf(const FakeHttpRequest& request)
    {
        // A body that is not JSON becomes an absent value, so comparisons fail without a crash.
        return zentari::platform::Json::parse(request.body).value_or(zentari::platform::Value());
    }
};

}  // namespace zt::test
