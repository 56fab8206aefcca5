#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Monitors/HTTP/Observer/ZTNetworkDelegateHooks.h"
#include "Monitors/HTTP/Observer/ZTNetworkObserver.h"
#include "Monitors/HTTP/ZTHTTPCaptureSwitch.h"
#include "platform/dispatch/ManualDispatchClock.h"
#include "platform/standins/urlloading/URLRequest.h"
#include "platform/standins/urlloading/URLSession.h"
#include "platform/standins/urlloading/URLSessionTask.h"
#include "tests/support/TestHttpServer.h"
#include "tests/support/WaitUntil.h"

namespace zt::test {

// Logs every call, as "<operation> <id> <detail>".
class LoggingRecorder : public ZTNetworkRecorder {
public:
    void recordRequestWillBeSentWithRequestID(const std::string& id, const zentari::platform::HttpRequest& request,
                                              const std::optional<zentari::platform::HttpResponse>& redirect) override
    {
        add("request " + id + " " + request.method + " " + request.url + (redirect ? " after " + std::to_string(redirect->statusCode) : ""));
    }
    void recordRequestRepeatedWithRequestID(const std::string& id, const zentari::platform::HttpRequest& request) override
    {
        add("repeated " + id + " " + request.url);
    }
    void recordResponseReceivedWithRequestID(const std::string& id, const zentari::platform::HttpResponse& response) override
    {
        add("response " + id + " " + std::to_string(response.statusCode));
    }
    void recordDataReceivedWithRequestID(const std::string& id, int64_t length) override
    {
        add("data " + id + " " + std::to_string(length));
    }
    void recordLoadingFinishedWithRequestID(const std::string& id, const std::optional<zentari::platform::Bytes>& body) override
    {
        add("finished " + id + " " + (body ? std::string(body->begin(), body->end()) : "(nil)"));
    }
    void recordLoadingFailedWithRequestID(const std::string& id, const zentari::platform::Error& error) override
    {
        add("failed " + id + " " + error.localizedDescription());
    }
    void recordMechanism(const std::string&, const std::string&) override {}
    void recordMetrics(const ZTHTTPTaskMetrics& metrics, const std::string& id) override
    {
        add("metrics " + id + " " + std::to_string(metrics.transactionMetrics.size()));
    }

    std::vector<std::string> calls() const
    {
        std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    void add(std::string call)
    {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
    }
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
};

inline std::string idOf(const std::string& call)
{
    auto first = call.find(' ');
    return call.substr(first + 1, call.find(' ', first + 1) - first - 1);
}

// The calls of one id, each without the id ("response 200").
inline std::vector<std::string> callsOf(const std::vector<std::string>& calls, const std::string& id)
{
    std::vector<std::string> mine;
    for (const auto& call : calls) {
        if (idOf(call) == id)
            mine.push_back(call.substr(0, call.find(' ')) + call.substr(call.find(' ') + 1 + id.size()));
    }
    return mine;
}

// The ids in the order their first call came.
inline std::vector<std::string> idsOf(const std::vector<std::string>& calls)
{
    std::vector<std::string> ids;
    for (const auto& call : calls) {
        if (std::find(ids.begin(), ids.end(), idOf(call)) == ids.end())
            ids.push_back(idOf(call));
    }
    return ids;
}

// Each exchange's request record moved before its other records, the rest in the order they came.
inline std::vector<std::string> inRecordOrder(std::vector<std::string> calls)
{
    for (size_t i = 0; i < calls.size(); ++i) {
        if (!calls[i].starts_with("request "))
            continue;
        std::string id = idOf(calls[i]);
        size_t first = 0;
        while (first < i && idOf(calls[first]) != id)
            ++first;
        std::rotate(calls.begin() + first, calls.begin() + i, calls.begin() + i + 1);
    }
    return calls;
}

// A value one thread sets once and another waits for.
template <class T>
struct Done {
    void set(T result)
    {
        std::lock_guard lock(mutex);
        value = std::move(result);
        finished = true;
        condition.notify_all();
    }
    T wait()
    {
        std::unique_lock lock(mutex);
        condition.wait(lock, [this] { return finished; });
        return value;
    }
    std::mutex mutex;
    std::condition_variable condition;
    bool finished = false;
    T value{};
};

// The observer reporting to a logging recorder, its delayed record on a manual clock, capture on;
// the hooks are installed before each test. At its end each test leaves no exchange state behind.
class ObserverTest : public ::testing::Test {
protected:
    ObserverTest()
    {
        ZTNetworkObserver::install();
        observer().setRecorder(recorder_);
        observer().setClock(clock_);
        ZTHTTPCaptureSwitch::setEnabled(true);
    }
    ~ObserverTest() override
    {
        settle();
        observer().setClock(nullptr);
        observer().setRecorder(nullptr);
        ZTHTTPCaptureSwitch::setEnabled(true);
    }
    void TearDown() override
    {
        settle();
        EXPECT_EQ(observer().requestStateCount(), 0u) << "exchange state left behind";
        EXPECT_EQ(observer().pendingRepeatCount(), 0u) << "delayed records left armed";
    }
    static ZTNetworkObserver& observer() { return ZTNetworkObserver::shared(); }
    static void settle() { observer().queue()->sync([] {}); }
    // The class's hooks are in place: a class registered in the test reaches them through the
    // set-up queue.
    static bool waitUntilHooked(zentari::platform::runtime::Class* cls)
    {
        return waitUntil([cls] { return ZTNetworkDelegateHooks::isHooked(cls); });
    }
    zentari::platform::runtime::Id requestFor(const std::string& path) const
    {
        return zentari::platform::URLRequest::requestWithURL(*zentari::platform::Url::parse(server_.url(path)));
    }

    TestHttpServer server_;
    std::shared_ptr<LoggingRecorder> recorder_ = std::make_shared<LoggingRecorder>();
    std::shared_ptr<zentari::platform::ManualDispatchClock> clock_ = std::make_shared<zentari::platform::ManualDispatchClock>();
};

}  // namespace zt::test
