#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/http/HttpClientOptions.h"
#include "platform/http/HttpTransfer.h"

typedef void CURLM;

namespace zentari::platform {

// libcurl's multi interface on one thread of its own. Every transfer runs there; the only thing the
// thread does with a result is to hand it to the transfer's finish, which must not block (the client
// posts it to a dispatch queue). Other threads only queue commands and wake the thread.
class HttpEngine {
public:
    explicit HttpEngine(HttpClientOptions options);
    // Ends every transfer that is still running (its finish gets "cancelled") and joins the thread.
    ~HttpEngine();
    HttpEngine(const HttpEngine&) = delete;
    HttpEngine& operator=(const HttpEngine&) = delete;

    const HttpClientOptions& options() const { return options_; }

    // Queues a request that passed HttpTransfer::validate; returns its transfer id. Thread-safe.
    uint64_t submit(HttpRequest request, HttpTransfer::Finish finish);
    // The same under an id taken from `newTransferId` beforehand, so the caller knows it before the
    // first callback can come; with a stream the answer is streamed (see HttpTransfer).
    void submit(uint64_t id, HttpRequest request, HttpTransfer::Finish finish, std::shared_ptr<HttpTransferStream> stream);
    uint64_t newTransferId() { return nextId_.fetch_add(1); }

    // Thread-safe commands, carried out on the engine thread at its next turn with the effect of the
    // order given; a transfer that has already ended ignores them. Cancel ends it with "cancelled";
    // the others are HttpTransfer's flow control.
    void cancel(uint64_t id);
    void suspend(uint64_t id);
    void resume(uint64_t id);
    void continueReceiving(uint64_t id);

    // Transfers with commands the engine thread has not taken yet (at most one entry each).
    size_t pendingCommandCount();

private:
    void run();
    // Moves queued commands onto the engine thread; false once the engine is stopping.
    bool takeCommands();
    // What was asked of one transfer since the engine thread last looked. Commands fold into it, so
    // a caller that suspends and resumes in a loop faster than the engine turns grows nothing: only
    // the end state matters, and cancel overrides the rest.
    struct PendingCommands {
        bool cancel = false;
        std::optional<bool> suspended;  // the last of suspend and resume
        bool continueReceiving = false;
    };
    template <typename Change> void command(uint64_t id, Change change);
    void carryOut(uint64_t id, const PendingCommands& commands);
    void begin(std::unique_ptr<HttpTransfer> transfer);
    void end(uint64_t id, const Error& error);
    void collectFinished();
    void expireIdleTransfers();
    int pollTimeoutMs() const;
    void wake();

    const HttpClientOptions options_;
    CURLM* multi_ = nullptr;
    std::atomic<uint64_t> nextId_{1};

    std::mutex mutex_;
    std::vector<std::unique_ptr<HttpTransfer>> incoming_;
    std::unordered_map<uint64_t, PendingCommands> commands_;
    bool stopping_ = false;

    // Engine thread only.
    std::map<uint64_t, std::unique_ptr<HttpTransfer>> running_;
    std::thread thread_;
};

}  // namespace zentari::platform
