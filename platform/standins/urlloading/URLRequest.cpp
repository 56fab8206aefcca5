#include "platform/standins/urlloading/URLRequest.h"

#include <cmath>
#include <type_traits>
#include <utility>

#include "platform/standins/runtime/ClassBuilder.h"
#include "platform/standins/runtime/Runtime.h"

namespace zentari::platform {

using runtime::Class;
using runtime::Id;

namespace {

URLRequest* asRequest(runtime::Object* self)
{
    return dynamic_cast<URLRequest*>(self);
}

}  // namespace

Class* URLRequest::requestClass()
{
    static Class* const cls = registerRequestClass();
    return cls;
}

Class* URLRequest::mutableRequestClass()
{
    static Class* const cls = registerMutableRequestClass();
    return cls;
}

std::shared_ptr<URLRequest> URLRequest::make(Class* cls, const Url& url)
{
    Fields fields;
    fields.url = url;
    return withFields(cls, std::move(fields));
}

std::shared_ptr<URLRequest> URLRequest::withFields(Class* cls, Fields fields)
{
    auto request = runtime::makeObject<URLRequest>(cls);
    request->fields_ = std::move(fields);
    return request;
}

std::shared_ptr<URLRequest> URLRequest::fromHttpRequest(Class* cls, const HttpRequest& request, double timeoutInterval)
{
    Fields fields;
    fields.url = Url::parse(request.url).value_or(Url());
    fields.method = request.method;
    fields.headers = request.headers;
    fields.body = request.body;
    fields.timeoutInterval = timeoutInterval;
    return withFields(cls, std::move(fields));
}

URLRequest::Fields URLRequest::fields() const
{
    std::lock_guard lock(mutex_);
    return fields_;
}

template <class F>
void URLRequest::change(F&& edit)
{
    std::lock_guard lock(mutex_);
    edit(fields_);
}

HttpRequest URLRequest::httpRequest()
{
    HttpRequest request;
    request.url = URL().absoluteString();
    request.method = HTTPMethod();
    request.headers = allHTTPHeaderFields();
    request.body = HTTPBody();
    double seconds = timeoutInterval();
    if (std::isfinite(seconds) && seconds > 0 && seconds < 1e9)
        request.idleTimeout = std::chrono::milliseconds(static_cast<int64_t>(seconds * 1000));
    return request;
}

Class* URLRequest::registerRequestClass()
{
    auto read = [](auto member) {
        return [member](runtime::Object* self) {
            using M = std::remove_cvref_t<decltype(std::declval<Fields&>().*member)>;
            auto* request = asRequest(self);
            return request ? M(request->fields().*member) : M{};
        };
    };
    return runtime::ClassBuilder(kClassName, runtime::rootClass())
        .instancesOf<URLRequest>()
        .classMethod("requestWithURL:", [](runtime::Object* self, const Url& url) -> Id { return make(static_cast<Class*>(self), url); })
        .instanceMethod("URL", read(&Fields::url))
        .instanceMethod("HTTPMethod", read(&Fields::method))
        .instanceMethod("allHTTPHeaderFields", read(&Fields::headers))
        .instanceMethod("HTTPBody", read(&Fields::body))
        .instanceMethod("timeoutInterval", read(&Fields::timeoutInterval))
        .instanceMethod("cachePolicy", read(&Fields::cachePolicy))
        .instanceMethod("valueForHTTPHeaderField:",
                        [](runtime::Object* self, const std::string& name) -> std::optional<std::string> {
                            auto* request = asRequest(self);
                            return request ? request->fields().headers.value(name) : std::nullopt;
                        })
        .instanceMethod("copy",
                        [](runtime::Object* self) -> Id {
                            auto* request = asRequest(self);
                            return request ? withFields(requestClass(), request->fields()) : nullptr;
                        })
        .instanceMethod("mutableCopy",
                        [](runtime::Object* self) -> Id {
                            auto* request = asRequest(self);
                            return request ? withFields(mutableRequestClass(), request->fields()) : nullptr;
                        })
        .registerClass();
}

Class* URLRequest::registerMutableRequestClass()
{
    return runtime::ClassBuilder(kMutableClassName, requestClass())
        .instanceMethod("setURL:", [](runtime::Object* self, const Url& url) {
            if (auto* request = asRequest(self))
                request->change([&](Fields& fields) { fields.url = url; });
        })
        .instanceMethod("setHTTPMethod:", [](runtime::Object* self, const std::string& method) {
            if (auto* request = asRequest(self))
                request->change([&](Fields& fields) { fields.method = method.empty() ? "GET" : method; });
        })
        .instanceMethod("setValue:forHTTPHeaderField:", [](runtime::Object* self, const std::optional<std::string>& value, const std::string& name) {
            if (auto* request = asRequest(self))
                request->change([&](Fields& fields) {
                    if (value)
                        fields.headers.set(name, *value);
                    else
                        fields.headers.remove(name);
                });
        })
        .instanceMethod("addValue:forHTTPHeaderField:", [](runtime::Object* self, const std::string& value, const std::string& name) {
            if (auto* request = asRequest(self))
                request->change([&](Fields& fields) {
                    std::optional<std::string> present = fields.headers.value(name);
                    fields.headers.set(name, present ? *present + ", " + value : value);
                });
        })
        .instanceMethod("setAllHTTPHeaderFields:", [](runtime::Object* self, const HttpHeaders& headers) {
            if (auto* request = asRequest(self))
                request->change([&](Fields& fields) { fields.headers = headers; });
        })
        .instanceMethod("setHTTPBody:", [](runtime::Object* self, const std::optional<Bytes>& body) {
            if (auto* request = asRequest(self))
                request->change([&](Fields& fields) { fields.body = body; });
        })
        .instanceMethod("setTimeoutInterval:", [](runtime::Object* self, double seconds) {
            if (auto* request = asRequest(self))
                request->change([&](Fields& fields) { fields.timeoutInterval = seconds; });
        })
        .instanceMethod("setCachePolicy:", [](runtime::Object* self, int64_t policy) {
            if (auto* request = asRequest(self))
                request->change([&](Fields& fields) { fields.cachePolicy = policy; });
        })
        .registerClass();
}

}  // namespace zentari::platform
