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

namespace zentari::platform {
class DispatchQueue;
class HttpClient;
struct HttpClientOptions;
struct HttpResult;
}  // namespace zentari::platform

// The two calls of the service's session API: start a session, and push new metadata into one.
// Every failure of the start call becomes an error of "kZTAPIErrorDomain" (or, for an answer that
// is not JSON, the JSON reader's) whose code tells the caller whether to retry.
class ZTSessionStarter {
public:
    using Completion = std::function<void(std::shared_ptr<ZTStartSessionResponse>, std::optional<zentari::platform::Error>)>;

    // What one call may take. Real answers are a few hundred bytes; the deadline holds beside the
    // client's idle timeout, against a server that keeps a call alive one byte at a time.
    struct CallLimits {
        size_t maximumAnswerBytes = size_t(1) << 20;
        std::chrono::milliseconds deadline{120000};
    };

    ZTSessionStarter(std::shared_ptr<ZTSessionHeaderBuilder> headersBuilder, zentari::platform::Url endpoint);
    // With HTTP client options of its own (tests: a short timeout, a test authority).
    ZTSessionStarter(std::shared_ptr<ZTSessionHeaderBuilder> headersBuilder, zentari::platform::Url endpoint,
                     const zentari::platform::HttpClientOptions& options);
    ZTSessionStarter(std::shared_ptr<ZTSessionHeaderBuilder> headersBuilder, zentari::platform::Url endpoint,
                     const zentari::platform::HttpClientOptions& options, CallLimits limits);
    virtual ~ZTSessionStarter();

    // The completion runs once, on the starter's own callback queue.
    virtual void startSessionWithRequest(const ZTStartSessionRequest& request, Completion completion);
    // The outcome is only logged.
    virtual void updateMetadata(const zentari::platform::Map& metadata, const std::string& sessionToken);

    // What an answer to the start call means: a response, or the error to retry on or give up with
    // (neither for a successful JSON answer that is no object). Holds for any status and body.
    struct StartAnswer {
        std::shared_ptr<ZTStartSessionResponse> response;
        std::optional<zentari::platform::Error> error;
    };
    static StartAnswer startAnswerFrom(const zentari::platform::HttpResult& result);
    // What is wrong with an answer to the metadata update; empty when it succeeded.
    static zentari::platform::Map metadataFindingsFrom(const zentari::platform::HttpResult& result);

    // The error of an answer's decoded body, from its "code".
    static zentari::platform::Error errorFromAPIResponse(const zentari::platform::Value& body);
    // The error of a transport failure: its code, with the failure as the underlying error.
    static zentari::platform::Error errorFromAPIError(const std::optional<zentari::platform::Error>& transportError);
    // An empty body: no object and the error of the empty domain; otherwise the JSON it holds.
    static std::optional<zentari::platform::Value> deserializeResponseData(const zentari::platform::Bytes& body, zentari::platform::Error* error);

private:
    // The handlers use nothing of the starter, so an answer that arrives after it went is still safe.
    static void handleMetadataResult(const zentari::platform::HttpResult& result);
    bool dispatchJSON(const std::string& method, const std::string& url, const zentari::platform::Value& body,
                      std::function<void(zentari::platform::HttpResult)> handler, zentari::platform::Error* serialisationError);

    std::shared_ptr<ZTSessionHeaderBuilder> headersBuilder_;
    zentari::platform::Url endpoint_;
    const CallLimits limits_;
    std::shared_ptr<zentari::platform::DispatchQueue> callbackQueue_;
    std::unique_ptr<zentari::platform::HttpClient> session_;
};
