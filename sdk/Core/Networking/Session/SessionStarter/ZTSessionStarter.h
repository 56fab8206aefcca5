#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Core/Networking/Session/SessionStarter/ZTSessionHeaderBuilder.h"
#include "Core/Networking/Session/SessionStarter/ZTStartSessionRequest.h"
#include "Core/Networking/Session/SessionStarter/ZTStartSessionResponse.h"
#include "platform/values/Error.h"

namespace platform {
class DispatchQueue;
class HttpClient;
struct HttpClientOptions;
struct HttpResult;
}  // namespace platform

// The two calls of the service's session API: start a session, and push new metadata into one.
// Every failure of the start call becomes an error of "kZTAPIErrorDomain" (or, for an answer that
// is not JSON, the JSON reader's) whose code tells the caller whether to retry.
class ZTSessionStarter {
public:
    using Completion = std::function<void(std::shared_ptr<ZTStartSessionResponse>, std::optional<platform::Error>)>;

    // What one call may take. Real answers are a few hundred bytes; the deadline holds beside the
    // client's idle timeout, against a server that keeps a call alive one byte at a time.
    struct CallLimits {
        size_t maximumAnswerBytes = size_t(1) << 20;
        std::chrono::milliseconds deadline{120000};
    };

    ZTSessionStarter(std::shared_ptr<ZTSessionHeaderBuilder> headersBuilder, platform::Url endpoint);
    // With HTTP client options of its own (tests: a short timeout, a test authority).
    ZTSessionStarter(std::shared_ptr<ZTSessionHeaderBuilder> headersBuilder, platform::Url endpoint,
                     const platform::HttpClientOptions& options);
    ZTSessionStarter(std::shared_ptr<ZTSessionHeaderBuilder> headersBuilder, platform::Url endpoint,
                     const platform::HttpClientOptions& options, CallLimits limits);
    virtual ~ZTSessionStarter();

    // The completion runs once, on the starter's own callback queue.
    virtual void startSessionWithRequest(const ZTStartSessionRequest& request, Completion completion);
    // The outcome is only logged.
    virtual void updateMetadata(const platform::Map& metadata, const std::string& sessionToken);

    // What an answer to the start call means: a response, or the error to retry on or give up with
    // (neither for a successful JSON answer that is no object). Holds for any status and body.
    struct StartAnswer {
        std::shared_ptr<ZTStartSessionResponse> response;
        std::optional<platform::Error> error;
    };
    static StartAnswer startAnswerFrom(const platform::HttpResult& result);
    // What is wrong with an answer to the metadata update; empty when it succeeded.
    static platform::Map metadataFindingsFrom(const platform::HttpResult& result);

    // The error of an answer's decoded body, from its "code".
    static platform::Error errorFromAPIResponse(const platform::Value& body);
    // The error of a transport failure: its code, with the failure as the underlying error.
    static platform::Error errorFromAPIError(const std::optional<platform::Error>& transportError);
    // An empty body: no object and the error of the empty domain; otherwise the JSON it holds.
    static std::optional<platform::Value> deserializeResponseData(const platform::Bytes& body, platform::Error* error);

private:
    // The handlers use nothing of the starter, so an answer that arrives after it went is still safe.
    static void handleMetadataResult(const platform::HttpResult& result);
    bool dispatchJSON(const std::string& method, const std::string& url, const platform::Value& body,
                      std::function<void(platform::HttpResult)> handler, platform::Error* serialisationError);

    std::shared_ptr<ZTSessionHeaderBuilder> headersBuilder_;
    platform::Url endpoint_;
    const CallLimits limits_;
    std::shared_ptr<platform::DispatchQueue> callbackQueue_;
    std::unique_ptr<platform::HttpClient> session_;
};
