#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/support/FakeService.h"

namespace zt::test {

// The fake service's demo: watches a demo host (examples/demo-host) through a FakeService, answers
// the host's own HTTP requests, sends it one request of each family once the host says it is ready,
// prints every event and answer as readable lines, and judges the run: complete when every expected
// event family arrived, the host's URL-session request came, and every request got exactly one
// successful answer.
class FakeServiceDemo {
public:
    using Output = std::function<void(const std::string& line)>;

    // What the host reports as a custom event once its database, file, defaults and command exist.
    static constexpr const char* kReadyEventName = "demo-host ready";
    // The name of the file the host writes into its Documents folder.
    static constexpr const char* kDocumentName = "demo-note.txt";
    // The host's database file and the table it writes.
    static constexpr const char* kDatabaseName = "notes.db";
    // The entity of the host's object store.
    static constexpr const char* kTaskEntity = "Task";
    // The path of the host's large exchange, whose answer the demo fetches again through get-body.
    static constexpr const char* kLargePath = "/demo-host/upload";
    static constexpr size_t kLargeAnswerSize = 300 * 1024;
    // The path the host requests through its URL session.
    static constexpr const char* kSessionPath = "/demo-host/url-session";

    // The service must have been made with describeFrames and askEnvironment off.
    FakeServiceDemo(FakeService& service, Output output, bool verbose);
    ~FakeServiceDemo();
    FakeServiceDemo(const FakeServiceDemo&) = delete;
    FakeServiceDemo& operator=(const FakeServiceDemo&) = delete;

    // Sends every request whose turn has come; call it often, from one thread.
    void advance();
    // The host's session has ended: nothing more can arrive.
    bool finished() const { return service_.socketEnded(); }
    bool complete() const;
    // What the run lacks, comma-separated; empty when it is complete.
    std::string missing() const;
    // The closing table: events per family, requests with their latency, frames and bytes, LZ4.
    std::vector<std::string> summary() const;

private:
    struct Step {
        std::string label;
        std::string name;
        // The request's arguments once it can be sent; nullopt while it waits for something.
        std::function<std::optional<zentari::platform::Map>()> arguments;
        std::optional<uint64_t> number;
        std::chrono::steady_clock::time_point sentAt;
        std::optional<std::chrono::steady_clock::duration> latency;
        unsigned answers = 0;
        bool succeeded = false;
        std::string error;
        zentari::platform::Value data;
    };

    void planRequests();
    void addStep(std::string label, std::string name, std::function<std::optional<zentari::platform::Map>()> arguments);
    const Step* answered(const std::string& label) const;
    std::optional<zentari::platform::Map> afterReady(zentari::platform::Map arguments) const;
    std::optional<zentari::platform::Map> queryArguments() const;
    std::optional<zentari::platform::Map> documentsArguments() const;
    std::optional<zentari::platform::Map> downloadArguments() const;
    std::optional<zentari::platform::Map> modelArguments() const;
    std::optional<zentari::platform::Map> fetchArguments() const;
    std::optional<zentari::platform::Map> executeArguments() const;
    std::optional<zentari::platform::Map> getBodyArguments() const;

    // Answers the host's own HTTP requests: a small JSON answer, and a large one for kLargePath.
    FakeHttpAnswer answerHost(const FakeHttpRequest& request);
    void onFrame(const FakeDispatcher::Frame& frame, const WireFrameDecoder::Frame* decoded);
    void onEvent(const zentari::platform::Value& event);
    void onAnswer(const WireFrameDecoder::Frame& frame);
    void print(const std::string& line) const;

    FakeService& service_;
    Output output_;
    const bool verbose_;

    mutable std::mutex mutex_;
    std::vector<Step> steps_;
    uint64_t nextNumber_ = 1;
    bool hostReady_ = false;
    bool sessionRequestSeen_ = false;
    std::map<std::string, size_t> eventsPerFamily_;
    // Each exchange's method and URL by its id, so that its answer's line can name it.
    std::map<std::string, std::string> exchanges_;
    std::string largeExchangeUid_;
    size_t framesReceived_ = 0, bytesReceived_ = 0, framesSent_ = 0, bytesSent_ = 0;
    uint64_t lz4Packed_ = 0, lz4Plain_ = 0;
};

}  // namespace zt::test
