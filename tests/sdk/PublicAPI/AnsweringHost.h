#pragma once

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Core/Monitors/ZTMonitorIds.h"
#include "Monitors/SQLite/ZTSQLiteMonitor.h"
#include "PublicAPI/Zentari/ZTFacade.h"
#include "platform/dispatch/ManualDispatchClock.h"
#include "platform/system/StandardFolders.h"
#include "platform/text/Json.h"
#include "tests/support/FakeDispatcher.h"
#include "tests/support/FakeHttpService.h"
#include "tests/support/FrameBuilder.h"
#include "tests/support/HTTPCaptureHost.h"
#include "tests/support/SourceTree.h"
#include "tests/support/TempDir.h"
#include "tests/support/WireFrameDecoder.h"

namespace zt::test {

using zentari::platform::Map;
using zentari::platform::Value;

// A host running the monitors it is given (by default the file-system, SQLite and HTTP monitors), its session open on a fake service
// whose dispatcher sends the requests and records every frame the host sends. The host's home is a
// temporary folder, so SQLite's discovery walks only what the test puts there.
struct AnsweringHost {
    AnsweringHost()
    {
        const char* home = std::getenv("HOME");
        previousHome = home ? std::optional<std::string>(home) : std::nullopt;
        ::setenv("HOME", homeFolder.path().c_str(), 1);
        // The process's HTTP recorder keeps the body cache it made first: one caches folder for every host.
        zentari::platform::StandardFolders::setOverride(zentari::platform::StandardFolders::Kind::Caches,
                                                        zt::test::processCaches().path());
        http.setResponder([this](const zt::test::FakeHttpRequest& request) {
            if (request.target != "/sessions/start")
                return FakeHttpAnswer::withBody("{}");
            Map answer{{"dispatcherAddress", dispatcher.url()},
                       {"connectionToken", "token-1"},
                       {"id", 77},
                       {"sessionUrl", "http://127.0.0.1/sessions/77"}};
            return FakeHttpAnswer::withBody(*zentari::platform::Json::serialize(Value(answer)));
        });
        ZTDependenciesProvider::Options options;
        options.gateway.clock = flushClock;
        options.webSocket.clock = pingClock;
        options.controller.retryClock = std::make_shared<zentari::platform::ManualDispatchClock>();
        options.storageFolder = storage.file("store");
        facade = ZTFacade::make(options);
    }

    ~AnsweringHost()
    {
        facade->teardown();
        zentari::platform::StandardFolders::setOverride(zentari::platform::StandardFolders::Kind::Caches, "");
        if (previousHome)
            ::setenv("HOME", previousHome->c_str(), 1);
        else
            ::unsetenv("HOME");
    }

    // The SQLite monitor is always among them: its get-databases request closes every answer().
    void run(std::set<std::string> monitors = {ZT_FS_MONITOR, ZT_SQLITE_MONITOR, ZT_HTTP_MONITOR})
    {
        monitors.insert(ZT_SQLITE_MONITOR);
        ZentariConfig config = ZentariConfig::configWithAPIKey("key-0123456789", monitors);
        config.storedEndpoint = *zentari::platform::Url::parse(http.baseUrl());
        config.reportLogs = false;
        facade->runWithConfig(config);
        facade->waitForPendingWork();
        ASSERT_TRUE(dispatcher.waitUntil([&] { return dispatcher.acceptedConnections() == 1; }));
        sqlite = std::dynamic_pointer_cast<ZTSQLiteMonitor>(facade->monitorWithID(ZT_SQLITE_MONITOR));
        ASSERT_TRUE(sqlite);
        // The discovery of the start has run.
        sqlite->requestQueue()->sync([] {});
    }

    void request(const std::string& name, int64_t number, const Map& data)
    {
        dispatcher.sendBinary(zt::test::requestFrame(zt::test::requestBody(name, number, data), {5}));
    }

    // Every response frame for the request, as the service reads it.
    std::vector<zt::test::WireFrameDecoder::Frame> answers(int64_t number) const
    {
        return HTTPCaptureHost::answerFrames(dispatcher, number);
    }

    // The one answer to the request, once it came; a second answer fails the test.
    std::optional<zt::test::WireFrameDecoder::Frame> answer(int64_t number) const
    {
        bool answered = dispatcher.waitUntil([&] { return !answers(number).empty(); }, std::chrono::seconds(60));
        EXPECT_TRUE(answered) << "request " << number << " was never answered";
        // Anything else for this request would have been sent before the answers that follow it.
        const_cast<AnsweringHost*>(this)->request("sqlite.get-databases", 1000 + number, {});
        EXPECT_TRUE(dispatcher.waitUntil([&] { return !answers(1000 + number).empty(); }));
        auto found = answers(number);
        EXPECT_EQ(found.size(), 1u) << "request " << number;
        return found.empty() ? std::nullopt : std::optional(found.front());
    }

    // The payloads of the events with this message id that the batches sent so far carried.
    std::vector<Value> events(const std::string& messageId) const { return HTTPCaptureHost::eventPayloads(dispatcher, messageId); }

    std::string databaseId() const
    {
        const_cast<AnsweringHost*>(this)->request("sqlite.get-databases", 900, {});
        EXPECT_TRUE(dispatcher.waitUntil([&] { return !answers(900).empty(); }));
        auto found = answers(900);
        const Value* first = found.empty() ? nullptr : &found.front().body["data"]["databases"];
        const std::string* id = first && first->count() ? first->at(0)["id"].string() : nullptr;
        return id ? *id : "";
    }

    std::optional<std::string> previousHome;
    zt::test::TempDir homeFolder;
    zt::test::TempDir storage;
    FakeDispatcher dispatcher;
    zt::test::FakeHttpService http;
    std::shared_ptr<zentari::platform::ManualDispatchClock> flushClock = std::make_shared<zentari::platform::ManualDispatchClock>();
    std::shared_ptr<zentari::platform::ManualDispatchClock> pingClock = std::make_shared<zentari::platform::ManualDispatchClock>();
    std::shared_ptr<ZTFacade> facade;
    std::shared_ptr<ZTSQLiteMonitor> sqlite;
};

}  // namespace zt::test
