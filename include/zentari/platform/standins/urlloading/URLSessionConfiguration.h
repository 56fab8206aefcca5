#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "zentari/platform/standins/runtime/Class.h"
#include "zentari/platform/standins/runtime/MessageSend.h"
#include "zentari/platform/standins/runtime/Object.h"

namespace zentari::platform {

// The settings of a session, of the runtime class "NSURLSessionConfiguration". A session keeps a
// copy made when it is created. No cache, cookie store, credential store or background mode is
// offered.
class URLSessionConfiguration : public runtime::Object {
public:
    static constexpr const char* kClassName = "NSURLSessionConfiguration";

    static runtime::Class* configurationClass();
    static std::shared_ptr<URLSessionConfiguration> defaultSessionConfiguration()
    {
        return from(runtime::msgSend<runtime::Id>(configurationClass(), sel("defaultSessionConfiguration")));
    }
    static std::shared_ptr<URLSessionConfiguration> from(const runtime::Id& object)
    {
        return std::dynamic_pointer_cast<URLSessionConfiguration>(object);
    }

    // Seconds without traffic after which a request fails as timed out, for the requests that keep
    // the default interval (60 s); 60 by default.
    double timeoutIntervalForRequest() { return runtime::msgSend<double>(this, sel("timeoutIntervalForRequest")); }
    void setTimeoutIntervalForRequest(double seconds)
    {
        runtime::msgSend<void(double)>(this, sel("setTimeoutIntervalForRequest:"), seconds);
    }
    // For tests: a PEM file of the authorities to trust instead of the system's. Verification of
    // peer and host stays on.
    std::string trustedCAFile() { return runtime::msgSend<std::string>(this, sel("trustedCAFile")); }
    void setTrustedCAFile(const std::string& path) { runtime::msgSend<void(std::string)>(this, sel("setTrustedCAFile:"), path); }
    // For tests: addresses to use instead of resolving names, as "host:port:address".
    std::vector<std::string> hostAddresses() { return runtime::msgSend<std::vector<std::string>>(this, sel("hostAddresses")); }
    void setHostAddresses(const std::vector<std::string>& entries)
    {
        runtime::msgSend<void(std::vector<std::string>)>(this, sel("setHostAddresses:"), entries);
    }
    std::shared_ptr<URLSessionConfiguration> copy() { return from(runtime::msgSend<runtime::Id>(this, sel("copy"))); }

private:
    struct Settings {
        double timeoutIntervalForRequest = 60;
        std::string trustedCAFile;
        std::vector<std::string> hostAddresses;
    };
    static runtime::Selector sel(const char* name) { return runtime::Selector::named(name); }
    static runtime::Class* registerConfigurationClass();
    Settings settings() const;

    mutable std::mutex mutex_;
    Settings settings_;
};

}  // namespace zentari::platform
