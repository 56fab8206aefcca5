#include "platform/standins/urlloading/URLResponse.h"

#include "platform/http/HttpResponseHeadParser.h"
#include "platform/standins/runtime/ClassBuilder.h"
#include "platform/standins/runtime/Runtime.h"

namespace zentari::platform {

using runtime::Class;
using runtime::Id;

Class* URLResponse::responseClass()
{
    static Class* const cls = registerResponseClass();
    return cls;
}

Class* URLResponse::httpResponseClass()
{
    static Class* const cls = registerHTTPResponseClass();
    return cls;
}

std::shared_ptr<URLResponse> URLResponse::fromHttpResponse(const HttpResponse& response)
{
    auto made = runtime::makeObject<URLResponse>(httpResponseClass());
    made->head_ = response;
    made->head_.body.clear();
    return made;
}

std::shared_ptr<URLResponse> URLResponse::httpResponse(const Url& url, int64_t statusCode, const std::string& httpVersion,
                                                       const HttpHeaders& headerFields)
{
    Id allocated = runtime::msgSend<Id>(httpResponseClass(), sel("alloc"));
    return from(runtime::msgSend<Id(Url, int64_t, std::string, HttpHeaders)>(
        allocated, sel("initWithURL:statusCode:HTTPVersion:headerFields:"), url, statusCode, httpVersion, headerFields));
}

HttpResponse URLResponse::headResponse()
{
    HttpResponse response;
    response.url = URL().absoluteString();
    response.statusCode = static_cast<long>(statusCode());
    response.headers = allHeaderFields();
    response.expectedContentLength = expectedContentLength();
    response.version = head_.version;
    return response;
}

const HttpResponse* URLResponse::headOf(runtime::Object* self)
{
    auto* response = dynamic_cast<URLResponse*>(self);
    return response ? &response->head_ : nullptr;
}

Class* URLResponse::registerResponseClass()
{
    return runtime::ClassBuilder(kClassName, runtime::rootClass())
        .instancesOf<URLResponse>()
        .instanceMethod("URL",
                        [](runtime::Object* self) {
                            const HttpResponse* head = headOf(self);
                            return head ? Url::parse(head->url).value_or(Url()) : Url();
                        })
        .instanceMethod("MIMEType",
                        [](runtime::Object* self) {
                            const HttpResponse* head = headOf(self);
                            return head ? head->mimeType() : std::nullopt;
                        })
        .instanceMethod("textEncodingName",
                        [](runtime::Object* self) {
                            const HttpResponse* head = headOf(self);
                            return head ? head->textEncodingName() : std::nullopt;
                        })
        .instanceMethod("expectedContentLength",
                        [](runtime::Object* self) -> int64_t {
                            const HttpResponse* head = headOf(self);
                            return head ? head->expectedContentLength : -1;
                        })
        .registerClass();
}

Class* URLResponse::registerHTTPResponseClass()
{
    return runtime::ClassBuilder(kHTTPClassName, responseClass())
        .instanceMethod("initWithURL:statusCode:HTTPVersion:headerFields:",
                        [](runtime::Object* self, const Url& url, int64_t statusCode, const std::string& httpVersion,
                           const HttpHeaders& headerFields) -> Id {
                            auto* response = dynamic_cast<URLResponse*>(self);
                            if (!response)
                                return nullptr;
                            response->head_.url = url.absoluteString();
                            response->head_.statusCode = static_cast<long>(statusCode);
                            response->head_.version = HttpResponseHeadParser::versionFromText(httpVersion);
                            response->head_.headers = headerFields;
                            response->head_.expectedContentLength = HttpResponseHeadParser::declaredLength(headerFields.value("Content-Length"));
                            return self->retain();
                        })
        .instanceMethod("statusCode",
                        [](runtime::Object* self) -> int64_t {
                            const HttpResponse* head = headOf(self);
                            return head ? head->statusCode : 0;
                        })
        .instanceMethod("allHeaderFields",
                        [](runtime::Object* self) {
                            const HttpResponse* head = headOf(self);
                            return head ? head->headers : HttpHeaders();
                        })
        .registerClass();
}

}  // namespace zentari::platform
