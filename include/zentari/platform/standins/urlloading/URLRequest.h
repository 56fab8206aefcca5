#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "zentari/platform/http/HttpHeaders.h"
#include "zentari/platform/http/HttpRequest.h"
#include "zentari/platform/standins/runtime/Class.h"
#include "zentari/platform/standins/runtime/MessageSend.h"
#include "zentari/platform/standins/runtime/Object.h"
#include "zentari/platform/values/Url.h"
#include "zentari/platform/values/Value.h"

namespace zentari::platform {

// A URL request as a runtime value, of the classes "NSURLRequest" (its fields fixed once made) and
// "NSMutableURLRequest" (a subclass with setters). The header fields are the host's own: the fields
// the layer adds itself (Host, Content-Length, Accept-Encoding) are never among them. Every C++ call
// is a message send, so methods exchanged on the classes take effect for it.
class URLRequest : public runtime::Object {
public:
    static constexpr const char* kClassName = "NSURLRequest";
    static constexpr const char* kMutableClassName = "NSMutableURLRequest";
    static constexpr double kDefaultTimeoutInterval = 60;

    static runtime::Class* requestClass();
    static runtime::Class* mutableRequestClass();

    // "requestWithURL:" of either class: GET, no fields, no body, 60 s.
    static std::shared_ptr<URLRequest> requestWithURL(const Url& url) { return make(requestClass(), url); }
    static std::shared_ptr<URLRequest> mutableRequestWithURL(const Url& url) { return make(mutableRequestClass(), url); }
    // The request of a runtime object that is one, else nullptr.
    static std::shared_ptr<URLRequest> from(const runtime::Id& object) { return std::dynamic_pointer_cast<URLRequest>(object); }

    Url URL() { return runtime::msgSend<Url>(this, sel("URL")); }
    std::string HTTPMethod() { return runtime::msgSend<std::string>(this, sel("HTTPMethod")); }
    HttpHeaders allHTTPHeaderFields() { return runtime::msgSend<HttpHeaders>(this, sel("allHTTPHeaderFields")); }
    std::optional<std::string> valueForHTTPHeaderField(const std::string& name)
    {
        return runtime::msgSend<std::optional<std::string>>(this, sel("valueForHTTPHeaderField:"), name);
    }
    std::optional<Bytes> HTTPBody() { return runtime::msgSend<std::optional<Bytes>>(this, sel("HTTPBody")); }
    double timeoutInterval() { return runtime::msgSend<double>(this, sel("timeoutInterval")); }
    // Kept and reported only: the layer keeps no cache.
    int64_t cachePolicy() { return runtime::msgSend<int64_t>(this, sel("cachePolicy")); }
    // "copy" gives an NSURLRequest, "mutableCopy" an NSMutableURLRequest, each with its own fields.
    std::shared_ptr<URLRequest> copy() { return from(runtime::msgSend<runtime::Id>(this, sel("copy"))); }
    std::shared_ptr<URLRequest> mutableCopy() { return from(runtime::msgSend<runtime::Id>(this, sel("mutableCopy"))); }

    // NSMutableURLRequest only (an NSURLRequest does not answer them).
    void setURL(const Url& url) { runtime::msgSend<void(Url)>(this, sel("setURL:"), url); }
    void setHTTPMethod(const std::string& method) { runtime::msgSend<void(std::string)>(this, sel("setHTTPMethod:"), method); }
    // A nil value removes the field.
    void setValueForHTTPHeaderField(const std::optional<std::string>& value, const std::string& name)
    {
        runtime::msgSend<void(std::optional<std::string>, std::string)>(this, sel("setValue:forHTTPHeaderField:"), value, name);
    }
    void addValueForHTTPHeaderField(const std::string& value, const std::string& name)
    {
        runtime::msgSend<void(std::string, std::string)>(this, sel("addValue:forHTTPHeaderField:"), value, name);
    }
    void setAllHTTPHeaderFields(const HttpHeaders& fields)
    {
        runtime::msgSend<void(HttpHeaders)>(this, sel("setAllHTTPHeaderFields:"), fields);
    }
    void setHTTPBody(const std::optional<Bytes>& body) { runtime::msgSend<void(std::optional<Bytes>)>(this, sel("setHTTPBody:"), body); }
    void setTimeoutInterval(double seconds) { runtime::msgSend<void(double)>(this, sel("setTimeoutInterval:"), seconds); }
    void setCachePolicy(int64_t policy) { runtime::msgSend<void(int64_t)>(this, sel("setCachePolicy:"), policy); }

    // The exchange to make, read through the messages above: the timeout interval bounds the time
    // without traffic.
    HttpRequest httpRequest();

    // The layer's own: a request of `cls` holding the fields of `request` (its body file left out).
    static std::shared_ptr<URLRequest> fromHttpRequest(runtime::Class* cls, const HttpRequest& request, double timeoutInterval);

private:
    struct Fields {
        Url url;
        std::string method = "GET";
        HttpHeaders headers;
        std::optional<Bytes> body;
        double timeoutInterval = kDefaultTimeoutInterval;
        int64_t cachePolicy = 0;
    };

    static runtime::Selector sel(const char* name) { return runtime::Selector::named(name); }
    static std::shared_ptr<URLRequest> make(runtime::Class* cls, const Url& url);
    static std::shared_ptr<URLRequest> withFields(runtime::Class* cls, Fields fields);
    static runtime::Class* registerRequestClass();
    static runtime::Class* registerMutableRequestClass();
    Fields fields() const;
    template <class F>
    void change(F&& edit);

    mutable std::mutex mutex_;
    Fields fields_;
};

}  // namespace zentari::platform
