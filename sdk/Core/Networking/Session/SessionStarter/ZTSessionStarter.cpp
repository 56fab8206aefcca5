#include "Core/Networking/Session/SessionStarter/ZTSessionStarter.h"

#include "Core/Environment/Logger/ZTLogger.h"
#include "Core/Networking/Session/SessionStarter/ZTSessionAPIConstants.h"
#include "Core/ObjectMapping/ZTEKSerializer.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/http/HttpClient.h"
#include "platform/text/Json.h"
#include "platform/text/PercentEncoding.h"

namespace {

bool successful(long status)
{
    return status >= 200 && status <= 299;
}

zentari::platform::Error apiError(int64_t code, const std::string& text)
{
    return zentari::platform::Error(kZTAPIErrorDomain, code, text);
}

// A token or address that would change the socket URL or its request line is no usable answer.
bool usableField(const zentari::platform::Value& value)
{
    const std::string* text = value.string();
    if (!text || text->empty())
        return false;
    for (unsigned char c : *text)
        if (c <= 0x20 || c == 0x7f)
            return false;
    return true;
}

zentari::platform::Value bodyOrEmptyText(const zentari::platform::Bytes& body)
{
    zentari::platform::Error ignored;
    auto decoded = ZTSessionStarter::deserializeResponseData(body, &ignored);
    return decoded ? *decoded : zentari::platform::Value("");
}

}  // namespace

ZTSessionStarter::ZTSessionStarter(std::shared_ptr<ZTSessionHeaderBuilder> headersBuilder, zentari::platform::Url endpoint)
    : ZTSessionStarter(std::move(headersBuilder), std::move(endpoint), zentari::platform::HttpClientOptions{})
{
}

ZTSessionStarter::ZTSessionStarter(std::shared_ptr<ZTSessionHeaderBuilder> headersBuilder, zentari::platform::Url endpoint,
                                   const zentari::platform::HttpClientOptions& options)
    : ZTSessionStarter(std::move(headersBuilder), std::move(endpoint), options, CallLimits{})
{
}

ZTSessionStarter::ZTSessionStarter(std::shared_ptr<ZTSessionHeaderBuilder> headersBuilder, zentari::platform::Url endpoint,
                                   const zentari::platform::HttpClientOptions& options, CallLimits limits)
    : headersBuilder_(std::move(headersBuilder)),
      endpoint_(std::move(endpoint)),
      limits_(limits),
      callbackQueue_(zentari::platform::DispatchQueue::serial("com.zentari.sessionStarter")),
      session_(std::make_unique<zentari::platform::HttpClient>(options))
{
}

ZTSessionStarter::~ZTSessionStarter() = default;

bool ZTSessionStarter::dispatchJSON(const std::string& method, const std::string& url, const zentari::platform::Value& body,
                                    std::function<void(zentari::platform::HttpResult)> handler, zentari::platform::Error* serialisationError)
{
    auto json = zentari::platform::Json::serialize(body, serialisationError, true);
    if (!json)
        return false;
    zentari::platform::HttpRequest request;
    request.method = method;
    request.url = url;
    for (const auto& [name, value] : headersBuilder_->defaultHeaders())
        request.headers.set(name, value);
    request.body = zentari::platform::Bytes(json->begin(), json->end());
    request.deadline = limits_.deadline;
    request.maxResponseBytes = limits_.maximumAnswerBytes;
    session_->send(std::move(request), callbackQueue_, std::move(handler));
    return true;
}

void ZTSessionStarter::startSessionWithRequest(const ZTStartSessionRequest& request, Completion completion)
{
    zentari::platform::Value body(ZTEKSerializer::serializeObject(request, ZTStartSessionRequest::objectMapping()));
    zentari::platform::Error serialisationError;
    bool sent = dispatchJSON(
        "POST", endpoint_.absoluteString() + "/sessions/start", body,
        [completion](zentari::platform::HttpResult result) {
            StartAnswer answer = startAnswerFrom(result);
            completion(std::move(answer.response), std::move(answer.error));
        }, &serialisationError);
    if (!sent)
        completion(nullptr, serialisationError);
}

ZTSessionStarter::StartAnswer ZTSessionStarter::startAnswerFrom(const zentari::platform::HttpResult& result)
{
    if (!result.response)
        return {nullptr, errorFromAPIError(result.error)};
    zentari::platform::Error decodingError;
    auto decoded = deserializeResponseData(result.response->body, &decodingError);
    if (!successful(result.response->statusCode)) {
        zentari::platform::Error error = errorFromAPIResponse(decoded.value_or(zentari::platform::Value()));
        ZT_LOG_EXTRA(ZTLogLevel::Error, "WEBSOCKET", (zentari::platform::Map{{"ERROR", error.description()}}), "Start session request failed");
        return {nullptr, error};
    }
    if (!decoded)
        return {nullptr, decodingError};
    if (decoded->isMap() && !(usableField((*decoded)[kSessionResponseDispatcherKey]) && usableField((*decoded)[kSessionResponseTokenKey])))
        return {nullptr, apiError(ZTAPIErrorUnknown, "Unknown error")};
    return {ZTStartSessionResponse::responseWithJSON(*decoded), std::nullopt};
}

void ZTSessionStarter::updateMetadata(const zentari::platform::Map& metadata, const std::string& sessionToken)
{
    std::string url = endpoint_.absoluteString() + "/sessions/" + zentari::platform::PercentEncoding::encode(sessionToken) + "/metadata";
    zentari::platform::Error serialisationError;
    bool sent = dispatchJSON(
        "PUT", url, zentari::platform::Value(metadata), [](zentari::platform::HttpResult result) { handleMetadataResult(result); }, &serialisationError);
    if (!sent)
        ZT_LOG_EXTRA(ZTLogLevel::Warning, "CORE", (zentari::platform::Map{{"ERROR", serialisationError.description()}}), "Failed to update metadata");
}

zentari::platform::Map ZTSessionStarter::metadataFindingsFrom(const zentari::platform::HttpResult& result)
{
    zentari::platform::Map findings;
    if (!result.response)
        findings.set("API_ERROR", errorFromAPIError(result.error).toValue());
    bool failedStatus = result.response && !successful(result.response->statusCode);
    if (result.error || failedStatus) {
        zentari::platform::Value body = result.response ? bodyOrEmptyText(result.response->body) : zentari::platform::Value("");
        findings.set("RESPONSE", body);
        findings.set("RESPONSE_ERROR", errorFromAPIResponse(body).description());
        if (result.error)
            findings.set("ERROR", result.error->description());
    }
    return findings;
}

void ZTSessionStarter::handleMetadataResult(const zentari::platform::HttpResult& result)
{
    zentari::platform::Map findings = metadataFindingsFrom(result);
    if (findings.empty())
        ZT_LOG(ZTLogLevel::Debug, "CORE", "Metadata updated");
    else
        ZT_LOG_EXTRA(ZTLogLevel::Warning, "CORE", findings, "Failed to update metadata");
}

std::optional<zentari::platform::Value> ZTSessionStarter::deserializeResponseData(const zentari::platform::Bytes& body, zentari::platform::Error* error)
{
    if (body.empty()) {
        zentari::platform::assignError(error, zentari::platform::Error("", 0));
        return std::nullopt;
    }
    return zentari::platform::Json::parse(std::string(body.begin(), body.end()), error);
}

zentari::platform::Error ZTSessionStarter::errorFromAPIResponse(const zentari::platform::Value& body)
{
    const std::string* code = body[kSessionResponseCodeKey].string();
    if (!code)
        return apiError(ZTAPIErrorUnknown, "Unknown error");
    struct Known {
        const char* code;
        int64_t number;
        const char* text;
    };
    static const Known known[] = {
        {kAPIAppNotFoundError, ZTAPIErrorAppNotFound, "App not found"},
        {kAPIInvalidParamsError, ZTAPIErrorInvalidParams, "Invalid request parameters"},
        {kAPIPlatformMismatchError, ZTAPIErrorPlatformMismatch, "API key didnt match platform"},
        {kAPIDispatcherUnavailableError, ZTAPIErrorDispatchersNotAvailable, "No available dispatchers"},
        {kAPIInternalError, ZTAPIErrorInternal, "API internal error"},
    };
    for (const auto& entry : known)
        if (*code == entry.code)
            return apiError(entry.number, entry.text);
    return apiError(ZTAPIErrorUnknown, *code);
}

zentari::platform::Error ZTSessionStarter::errorFromAPIError(const std::optional<zentari::platform::Error>& transportError)
{
    if (!transportError)
        return zentari::platform::Error(kZTAPIErrorDomain, ZTAPIErrorUnknown);
    zentari::platform::Error error(kZTAPIErrorDomain, transportError->code(), zentari::platform::Map{});
    error.setUnderlyingError(*transportError);
    return error;
}
