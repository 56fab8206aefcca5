#pragma once

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Core/MessageProcessing/Senders/ZTEventSender.h"
#include "Monitors/HTTP/ZTHTTPMonitor.h"
#include "Monitors/HTTP/ZTHTTPMonitorSanitizer.h"
#include "platform/system/StandardFolders.h"
#include "tests/support/FakeHttpService.h"
#include "tests/support/HTTPCaptureHost.h"
#include "tests/support/RecordingGateway.h"
#include "tests/support/TempDir.h"
#include "tests/support/WireForm.h"

namespace zt::test {

// A host's own use of libcurl: what its callbacks received and what libcurl returned.
struct HostTransfer {
    std::string body;
    CURLcode result = CURLE_OK;
    long status = 0;
};

inline size_t keepBody(char* data, size_t size, size_t count, void* body)
{
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
}

// One captured exchange, as the service receives it.
struct WireExchange {
    zentari::platform::Value request;
    zentari::platform::Value response;
};

// The process's HTTP monitor over the default recorder, sending into a recording gateway, in front
// of a local server with the routes the tests use.
class CurlCaptureTest : public ::testing::Test {
protected:
    CurlCaptureTest();
    ~CurlCaptureTest() override;

    std::string url(const std::string& path) const { return server_.baseUrl() + path; }
    // A GET (or what `configure` makes of it) on a new easy handle, through this executable's imports.
    HostTransfer perform(const std::string& path, const std::function<void(CURL*)>& configure = {});

    std::vector<zentari::platform::Value> sent(const std::string& messageId);
    // Every exchange whose request went to the URL, in the order sent.
    std::vector<WireExchange> exchangesTo(const std::string& url);
    void clearSent();

    FakeHttpService server_;
    std::shared_ptr<RecordingGateway> gateway_ = std::make_shared<RecordingGateway>();
    std::shared_ptr<ZTEventSender> sender_ = std::make_shared<ZTEventSender>(gateway_);
    std::shared_ptr<ZTHTTPMonitorSanitizer> hostFilter_ = std::make_shared<ZTHTTPMonitorSanitizer>();
    std::shared_ptr<ZTHTTPMonitor> monitor_ = std::make_shared<ZTHTTPMonitor>();
};

std::string gzipped(const std::string& text);

}  // namespace zt::test
