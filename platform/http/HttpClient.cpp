#include "platform/http/HttpClient.h"

#include "platform/dispatch/DispatchQueue.h"
#include "platform/http/HttpEngine.h"

namespace zentari::platform {

namespace {

HttpTransfer::Finish postingTo(std::shared_ptr<DispatchQueue> queue, HttpClient::Completion completion)
{
    return [queue = std::move(queue), completion = std::move(completion)](HttpResult result) {
        queue->async([completion, result = std::move(result)]() mutable { completion(std::move(result)); });
    };
}

}  // namespace

HttpClient::HttpClient(HttpClientOptions options) : engine_(std::make_shared<HttpEngine>(std::move(options))) {}

HttpClient::~HttpClient() = default;

const HttpClientOptions& HttpClient::options() const
{
    return engine_->options();
}

std::shared_ptr<HttpTask> HttpClient::send(HttpRequest request, std::shared_ptr<DispatchQueue> queue, Completion completion)
{
    HttpTransfer::Finish finish = postingTo(std::move(queue), std::move(completion));
    if (auto refusal = HttpTransfer::validate(request)) {
        HttpResult result;
        result.error = std::move(*refusal);
        finish(std::move(result));
        return std::make_shared<HttpTask>(0, std::weak_ptr<HttpEngine>());
    }
    uint64_t id = engine_->submit(std::move(request), std::move(finish));
    return std::make_shared<HttpTask>(id, engine_);
}

}  // namespace zentari::platform
