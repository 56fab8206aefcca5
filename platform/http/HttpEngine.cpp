#include "platform/http/HttpEngine.h"

#include <curl/curl.h>
#include <pthread.h>

#include <algorithm>

#include "platform/http/URLError.h"

namespace zentari::platform {

namespace {

// Once per process, before the first handle; libcurl's global state is kept until the process ends.
void initialiseCurl()
{
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    (void)initialised;
}

constexpr int kMaxPollMs = 1000;

}  // namespace

HttpEngine::HttpEngine(HttpClientOptions options) : options_(std::move(options))
{
    initialiseCurl();
    multi_ = curl_multi_init();
    if (multi_)
        thread_ = std::thread([this] { run(); });
}

HttpEngine::~HttpEngine()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake();
    if (thread_.joinable())
        thread_.join();
    if (multi_)
        curl_multi_cleanup(multi_);
}

uint64_t HttpEngine::submit(HttpRequest request, HttpTransfer::Finish finish)
{
    uint64_t id = newTransferId();
    submit(id, std::move(request), std::move(finish), nullptr);
    return id;
}

void HttpEngine::submit(uint64_t id, HttpRequest request, HttpTransfer::Finish finish, std::shared_ptr<HttpTransferStream> stream)
{
    auto transfer = std::make_unique<HttpTransfer>(id, std::move(request), options_, std::move(finish), std::move(stream));
    if (!multi_) {
        transfer->finishWithError(URLError::make(URLError::Unknown));
        return;
    }
    {
        std::lock_guard lock(mutex_);
        incoming_.push_back(std::move(transfer));
    }
    wake();
}

void HttpEngine::cancel(uint64_t id)
{
    command(id, [](PendingCommands& pending) { pending.cancel = true; });
}

void HttpEngine::suspend(uint64_t id)
{
    command(id, [](PendingCommands& pending) { pending.suspended = true; });
}

void HttpEngine::resume(uint64_t id)
{
    command(id, [](PendingCommands& pending) { pending.suspended = false; });
}

void HttpEngine::continueReceiving(uint64_t id)
{
    command(id, [](PendingCommands& pending) { pending.continueReceiving = true; });
}

size_t HttpEngine::pendingCommandCount()
{
    std::lock_guard lock(mutex_);
    return commands_.size();
}

template <typename Change> void HttpEngine::command(uint64_t id, Change change)
{
    {
        std::lock_guard lock(mutex_);
        change(commands_[id]);
    }
    wake();
}

void HttpEngine::wake()
{
    if (multi_)
        curl_multi_wakeup(multi_);
}

void HttpEngine::run()
{
    pthread_setname_np(pthread_self(), "zt-http-engine");
    while (true) {
        try {
            if (!takeCommands())
                break;
            int stillRunning = 0;
            curl_multi_perform(multi_, &stillRunning);
            collectFinished();
            expireIdleTransfers();
            curl_multi_poll(multi_, nullptr, 0, pollTimeoutMs(), nullptr);
        } catch (...) {
            // Nothing may leave the engine thread; the next turn goes on with what is left.
        }
    }
    std::vector<uint64_t> remaining;
    for (const auto& entry : running_)
        remaining.push_back(entry.first);
    for (uint64_t id : remaining)
        end(id, URLError::make(URLError::Cancelled));
}

bool HttpEngine::takeCommands()
{
    std::vector<std::unique_ptr<HttpTransfer>> incoming;
    std::unordered_map<uint64_t, PendingCommands> commands;
    bool stopping;
    {
        std::lock_guard lock(mutex_);
        incoming.swap(incoming_);
        commands.swap(commands_);
        stopping = stopping_;
    }
    // A transfer is always queued before anyone can command it, so starting first is enough.
    for (auto& transfer : incoming)
        begin(std::move(transfer));
    for (const auto& entry : commands)
        carryOut(entry.first, entry.second);
    return !stopping;
}

void HttpEngine::carryOut(uint64_t id, const PendingCommands& commands)
{
    if (commands.cancel)
        return end(id, URLError::make(URLError::Cancelled));
    auto found = running_.find(id);
    if (found == running_.end())
        return;
    HttpTransfer& transfer = *found->second;
    if (commands.suspended)
        *commands.suspended ? transfer.suspend() : transfer.resume();
    // After a suspend this does nothing, as it would have done had it come after it.
    if (commands.continueReceiving)
        transfer.continueReceiving();
}

void HttpEngine::begin(std::unique_ptr<HttpTransfer> transfer)
{
    Error error;
    if (!transfer->start(&error)) {
        transfer->finishWithError(error);
        return;
    }
    if (curl_multi_add_handle(multi_, transfer->handle()) != CURLM_OK) {
        transfer->finishWithError(URLError::make(URLError::Unknown));
        return;
    }
    running_.emplace(transfer->id(), std::move(transfer));
}

void HttpEngine::end(uint64_t id, const Error& error)
{
    auto found = running_.find(id);
    if (found == running_.end())
        return;
    std::unique_ptr<HttpTransfer> transfer = std::move(found->second);
    running_.erase(found);
    curl_multi_remove_handle(multi_, transfer->handle());
    transfer->finishWithError(error);
}

void HttpEngine::collectFinished()
{
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        void* owner = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &owner);
        CURLcode code = message->data.result;
        auto found = running_.find(static_cast<HttpTransfer*>(owner)->id());
        if (found == running_.end())
            continue;
        std::unique_ptr<HttpTransfer> transfer = std::move(found->second);
        running_.erase(found);
        // Metrics are read before the handle leaves the multi handle; the message is gone after that.
        transfer->finishWithCurlCode(code);
        curl_multi_remove_handle(multi_, transfer->handle());
    }
}

void HttpEngine::expireIdleTransfers()
{
    auto now = HttpTransfer::Clock::now();
    std::vector<std::pair<uint64_t, long>> expired;
    for (const auto& [id, transfer] : running_)
        if (!transfer->isPaused() && transfer->idleDeadline() <= now)
            expired.emplace_back(id, long(transfer->idleTimeout().count()));
    for (const auto& [id, timeoutMs] : expired) {
        Error error = URLError::make(URLError::TimedOut);
        error.setUnderlyingError(Error(URLError::kCurlDomain, CURLE_OPERATION_TIMEDOUT,
                                       "No data moved for " + std::to_string(timeoutMs) + " ms"));
        end(id, error);
    }
}

int HttpEngine::pollTimeoutMs() const
{
    // libcurl shortens the wait to its own next timeout; ours is the nearest idle deadline.
    long timeout = kMaxPollMs;
    auto now = HttpTransfer::Clock::now();
    for (const auto& entry : running_) {
        if (entry.second->isPaused())
            continue;
        auto untilDeadline = std::chrono::ceil<std::chrono::milliseconds>(entry.second->idleDeadline() - now).count();
        timeout = std::clamp<long>(untilDeadline, 0, timeout);
    }
    return int(timeout);
}

}  // namespace zentari::platform
