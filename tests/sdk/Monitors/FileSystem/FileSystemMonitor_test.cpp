#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "tests/support/WireForm.h"
#include "Core/MessagePack/ZTMessagePackReader.h"
#include "Core/MessageProcessing/Senders/ZTErrorSender.h"
#include "Core/MessageProcessing/Senders/ZTEventSender.h"
#include "Core/Monitors/ZTMonitorsController.h"
#include "Core/Monitors/ZTMonitorsRegistry.h"
#include "Core/ObjectMapping/ZTSerializer.h"
#include "Core/RequestHandling/RequestRouter/ZTRequestRegistry.h"
#include "Core/RequestHandling/RequestRouter/ZTRequestRouter.h"
#include "Monitors/FileSystem/ZTFileSystemMonitor.h"
#include "platform/system/Bundle.h"
#include "tests/sdk/Monitors/FileSystem/FileSystemFixture.h"
#include "tests/support/RecordingGateway.h"
#include "tests/support/TestRequests.h"

using zentari::platform::Array;
using zentari::platform::Map;
using zentari::platform::Value;
using zt::test::bytesOf;

using zt::test::decodedPayload;

namespace {

// What the service receives for one request.
struct Answer {
    std::string messageId;
    Array channels;
    Value requestId;
    bool success = false;
    Value data;
    Value error;
};

// A file-system monitor over a temporary folder, its requests going through a router from their
// wire names, its answers recorded by a gateway double.
struct MonitorFixture : zt::test::FileSystemFixture {
    MonitorFixture(std::shared_ptr<ZTFileSystemMonitor> given = nullptr) : monitor(std::move(given))
    {
        if (!monitor) {
            monitor = std::make_shared<ZTFileSystemMonitor>();
            auto errorFactory = std::make_shared<ZTFSErrorFactory>();
            auto driver = std::make_shared<ZTFSDriver>(std::make_shared<zentari::platform::FileManager>(),
                                                       std::make_shared<ZTFSInfoProvider>(), errorFactory);
            monitor->initWithArguments({}, driver, errorFactory, [this] { return roots; });
        }
        monitor->setEventSender(eventSender);
        monitor->setResponseSender(responseSender);
        monitor->setErrorSender(errorSender);
        for (const auto& subscription : monitor->requestSubscriptions())
            registry->registerRequestClass(subscription.requestClass());
        router->addRequestSubscriptions(monitor->requestSubscriptions());
    }

    std::shared_ptr<ZTRequest> makeRequest(const std::string& name, Map arguments)
    {
        auto packet = zt::test::testPacket("file-system." + name, ++number, Value(std::move(arguments)), Array{"channel-7"});
        const ZTRequestClass* requestClass = registry->requestClassByRequestName(packet.messageID);
        EXPECT_TRUE(requestClass) << name;
        return requestClass ? requestClass->makeRequest(packet) : nullptr;
    }

    Answer request(const std::string& name, Map arguments)
    {
        size_t before = gateway->messages.size();
        auto made = makeRequest(name, std::move(arguments));
        if (!made)
            return {};
        router->routeRequest(made);
        // Handlers answer from the monitor's request queue.
        monitor->requestQueue()->sync([] {});
        return answerAfter(before, name);
    }

    Answer answerAfter(size_t before, const std::string& name)
    {
        EXPECT_EQ(gateway->messages.size(), before + 1) << name;
        if (gateway->messages.size() != before + 1)
            return {};
        const auto& message = *gateway->messages.back();
        EXPECT_EQ(message.type(), ZTMessageTypeResponse);
        Value payload = decodedPayload(message);
        EXPECT_EQ(payload["requestId"], Value(number)) << name;
        return {message.messageId(), message.channelIds(), payload["requestId"], payload["success"] == Value(uint64_t(1)),
                payload["data"], payload["error"]};
    }

    void expectError(const Answer& answer, const std::string& text) const
    {
        EXPECT_FALSE(answer.success);
        EXPECT_EQ(answer.error, Value(text));
        EXPECT_TRUE(answer.data.isNil());
    }

    Value firstItem(const Value& data) const
    {
        const Array* items = data["items"].array();
        return items && !items->empty() ? items->front() : Value();
    }

    std::vector<std::string> names(const Value& data) const
    {
        std::vector<std::string> listed;
        if (const Array* items = data["items"].array())
            for (const auto& item : *items)
                listed.push_back(item["name"].string() ? *item["name"].string() : "<none>");
        std::sort(listed.begin(), listed.end());
        return listed;
    }

    std::shared_ptr<zt::test::RecordingGateway> gateway = std::make_shared<zt::test::RecordingGateway>();
    std::shared_ptr<ZTEventSender> eventSender = std::make_shared<ZTEventSender>(gateway);
    std::shared_ptr<ZTResponseSender> responseSender = std::make_shared<ZTResponseSender>(gateway);
    std::shared_ptr<ZTErrorSender> errorSender = std::make_shared<ZTErrorSender>(gateway);
    std::shared_ptr<ZTRequestRegistry> registry = std::make_shared<ZTRequestRegistry>();
    std::shared_ptr<ZTRequestRouter> router = std::make_shared<ZTRequestRouter>(registry);
    std::vector<zentari::platform::Url> roots;
    std::shared_ptr<ZTFileSystemMonitor> monitor;
    int number = 0;
};

}  // namespace

TEST(ZTFileSystemMonitor, IsLoadedByNameWithItsSevenRequestsInOrder)
{
    auto registry = ZTMonitorsRegistry::defaultRegistry();
    auto monitorClass = registry->classForMonitorID("file-system");
    ASSERT_TRUE(monitorClass);
    EXPECT_EQ(monitorClass->className(), "ZTFileSystemMonitor");
    auto monitor = std::dynamic_pointer_cast<ZTFileSystemMonitor>(registry->loadMonitor(*monitorClass));
    ASSERT_TRUE(monitor);
    EXPECT_EQ(ZTFileSystemMonitor::monitorId(), std::optional<std::string>("file-system"));
    std::vector<std::string> names;
    for (const auto& subscription : monitor->requestSubscriptions())
        names.push_back(subscription.messageID().rawID());
    EXPECT_EQ(names, (std::vector<std::string>{"file-system.list-items", "file-system.get-size", "file-system.rename-item",
                                               "file-system.delete-item", "file-system.download-item",
                                               "file-system.make-directory", "file-system.upload-item"}));

    // Without injected roots: the home folder, then the executable's folder.
    const char* home = std::getenv("HOME");
    auto roots = monitor->rootURLs();
    ASSERT_EQ(roots.size(), 2u);
    if (home && *home) {
        EXPECT_EQ(roots[0].path(), home);
    }
    EXPECT_EQ(roots[1].path(), zentari::platform::Bundle::mainBundle().bundlePath());
}

TEST(ZTFileSystemMonitor, AnswersRequestInvalidWhenARequiredFieldIsMissingAndTouchesNothing)
{
    MonitorFixture f;
    f.write("file", "original");
    const std::string file = f.path("file");
    struct Case {
        const char* request;
        Map arguments;
    };
    const Case cases[] = {
        {"list-items", Map{}},
        {"list-items", Map{{"path", 17}}},
        {"get-size", Map{{"name", file}}},
        {"rename-item", Map{{"path", file}}},
        {"rename-item", Map{{"name", "renamed"}}},
        {"rename-item", Map{{"path", file}, {"name", Value::null()}}},
        {"delete-item", Map{{"path", Value::null()}}},
        {"download-item", Map{{"path", bytesOf(file)}}},
        {"make-directory", Map{}},
        {"upload-item", Map{{"path", f.path("new")}}},
        {"upload-item", Map{{"path", f.path("new")}, {"content", 42}}},
        {"upload-item", Map{{"path", f.path("new")}, {"content", Array{"text"}}}},
        {"upload-item", Map{{"content", "text"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        Answer answer = f.request(c.request, c.arguments);
        f.expectError(answer, "Request invalid");
        EXPECT_EQ(answer.messageId, std::string("file-system.") + c.request + ".response");
        EXPECT_EQ(answer.channels, Array{"channel-7"});
    }
    EXPECT_EQ(f.read("file"), "original");
    EXPECT_FALSE(f.exists("new"));
    EXPECT_FALSE(f.exists("renamed"));
}

TEST(ZTFileSystemMonitor, ListsTheRootsForSlashAndAnyOtherPathAsAFolder)
{
    MonitorFixture f;
    f.makeDirectory("home");
    f.write("home/.profile", "p");
    f.makeDirectory("bundle");
    f.roots = {f.url("home"), f.url("gone"), f.url("bundle")};

    Answer roots = f.request("list-items", Map{{"path", "/"}});
    ASSERT_TRUE(roots.success);
    const Array* items = roots.data["items"].array();
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), 2u);
    EXPECT_EQ((*items)[0]["path"], Value(f.path("home")));
    EXPECT_EQ((*items)[0]["directory"], Value(true));
    EXPECT_EQ((*items)[0]["size"], Value(uint64_t(f.allocated("home/.profile"))));
    EXPECT_EQ((*items)[1]["path"], Value(f.path("bundle")));

    for (const std::string& path : {f.path("home"), f.path("home") + "/", f.path("home") + "//"}) {
        Answer listed = f.request("list-items", Map{{"path", path}});
        ASSERT_TRUE(listed.success) << path;
        EXPECT_EQ(f.names(listed.data), std::vector<std::string>{".profile"});
        EXPECT_EQ(f.firstItem(listed.data)["path"], Value(f.path("home/.profile")));
    }
    f.expectError(f.request("list-items", Map{{"path", f.path("home/.profile")}}), "Given URL is a file, expected a directory URL");
    f.expectError(f.request("list-items", Map{{"path", f.path("gone")}}), "Given URL does not exist");
}

TEST(ZTFileSystemMonitor, TakesRelativePathsFromTheCurrentFolder)
{
    MonitorFixture f;
    f.makeDirectory("work");
    f.write("work/here", "h");
    std::error_code ignored;
    auto previous = std::filesystem::current_path(ignored);
    ASSERT_EQ(::chdir(f.path("").c_str()), 0);
    Answer listed = f.request("list-items", Map{{"path", "work"}});
    Answer made = f.request("make-directory", Map{{"path", "work/made"}});
    std::filesystem::current_path(previous, ignored);

    ASSERT_TRUE(listed.success);
    EXPECT_EQ(f.firstItem(listed.data)["path"], Value(f.path("work/here")));
    ASSERT_TRUE(made.success);
    EXPECT_EQ(made.data["path"], Value(f.path("work/made")));
}

TEST(ZTFileSystemMonitor, MeasuresAndDownloads)
{
    MonitorFixture f;
    f.makeDirectory("tree");
    f.makeDirectory("tree/sub");
    f.write("tree/a", std::string(6000, 'a'));
    f.write("tree/sub/b", std::string(100000, 'b'));
    f.write("binary", std::string("\x00\xff\x01zip", 6));

    Answer size = f.request("get-size", Map{{"path", f.path("tree")}});
    ASSERT_TRUE(size.success);
    EXPECT_EQ(size.data, Value(Map{{"size", uint64_t(f.allocated("tree/a") + f.allocated("tree/sub/b"))}}));

    Answer download = f.request("download-item", Map{{"path", f.path("binary")}});
    ASSERT_TRUE(download.success);
    EXPECT_EQ(download.data, Value(Map{{"content", bytesOf(std::string("\x00\xff\x01zip", 6))}}));

    f.expectError(f.request("download-item", Map{{"path", f.path("tree")}}),
                  "Requesting content of the directory as a file is not supported");
    f.expectError(f.request("get-size", Map{{"path", f.path("missing")}}), "Given URL does not exist");
    ASSERT_EQ(::truncate(f.path("binary").c_str(), 6000000), 0);
    f.expectError(f.request("download-item", Map{{"path", f.path("binary")}}), "Requesting files larger than 5MB is not supported");
}

TEST(ZTFileSystemMonitor, RenamesAndDeletes)
{
    MonitorFixture f;
    f.write("before", "contents");
    f.write("other", "other");

    Answer renamed = f.request("rename-item", Map{{"path", f.path("before")}, {"name", "after"}});
    ASSERT_TRUE(renamed.success);
    EXPECT_EQ(renamed.data, Value(Map{{"success", true}}));
    EXPECT_EQ(f.read("after"), "contents");
    EXPECT_FALSE(f.exists("before"));

    f.expectError(f.request("rename-item", Map{{"path", f.path("after")}, {"name", "other"}}), "Target URL exists");
    f.expectError(f.request("rename-item", Map{{"path", f.path("after")}, {"name", "../out"}}), "Request invalid");
    EXPECT_EQ(f.read("other"), "other");

    Answer deleted = f.request("delete-item", Map{{"path", f.path("after")}});
    ASSERT_TRUE(deleted.success);
    EXPECT_EQ(deleted.data, Value(Map{{"success", true}}));
    EXPECT_FALSE(f.exists("after"));
    f.expectError(f.request("delete-item", Map{{"path", f.path("after")}}), "Given URL does not exist");
}

TEST(ZTFileSystemMonitor, AnswersTheNewItemOfAFolderOrUploadAndNeverOverwrites)
{
    MonitorFixture f;
    f.write("existing", "original");

    Answer made = f.request("make-directory", Map{{"path", f.path("folder")}});
    ASSERT_TRUE(made.success);
    EXPECT_EQ(made.data["name"], Value("folder"));
    EXPECT_EQ(made.data["path"], Value(f.path("folder")));
    EXPECT_EQ(made.data["directory"], Value(true));
    EXPECT_EQ(made.data["size"], Value(uint64_t(0)));
    EXPECT_TRUE(made.data["permissions"].string());

    Answer text = f.request("upload-item", Map{{"path", f.path("folder/text")}, {"content", "h\xc3\xa9llo"}});
    ASSERT_TRUE(text.success);
    EXPECT_EQ(f.read("folder/text"), "h\xc3\xa9llo");
    EXPECT_EQ(text.data["directory"], Value(false));
    EXPECT_EQ(text.data["size"], Value(uint64_t(f.allocated("folder/text"))));
    EXPECT_TRUE(text.data["created-date"].isNumber());
    EXPECT_TRUE(text.data["modified-date"].isNumber());

    Answer bytes = f.request("upload-item", Map{{"path", f.path("folder/bytes")}, {"content", bytesOf(std::string("\0\1\2", 3))}});
    ASSERT_TRUE(bytes.success);
    EXPECT_EQ(f.read("folder/bytes"), std::string("\0\1\2", 3));

    f.expectError(f.request("make-directory", Map{{"path", f.path("existing")}}), "Target URL exists");
    f.expectError(f.request("upload-item", Map{{"path", f.path("existing")}, {"content", "replaced"}}), "Target URL exists");
    f.expectError(f.request("upload-item", Map{{"path", f.path("missing/file")}, {"content", "x"}}),
                  "Insufficient writes to access URL");
    EXPECT_EQ(f.read("existing"), "original");
}

TEST(ZTFileSystemMonitor, AnUnreadableFolderIsAnsweredWithThePlatformReasonOnTheNextLine)
{
    MonitorFixture f;
    ASSERT_EQ(::chmod(f.path("").c_str(), 0755), 0);
    f.makeDirectory("sealed", 0000);
    // A forked child has no threads to serve the request queue: the handler runs on the child's own.
    zt::test::asUnprivilegedUser([&] {
        auto request = std::static_pointer_cast<ZTListDirectoryRequest>(f.makeRequest("list-items", Map{{"path", f.path("sealed")}}));
        size_t before = f.gateway->messages.size();
        f.monitor->handleListRequest(request);
        f.expectError(f.answerAfter(before, "list-items"), "NSDirectoryEnumerator failure\nPermission denied");
    });
    ASSERT_EQ(::chmod(f.path("sealed").c_str(), 0755), 0);
}

TEST(ZTFileSystemMonitor, AnswersWhetherStartedOrStoppedAndSendsNoEvents)
{
    auto registry = ZTMonitorsRegistry::defaultRegistry();
    auto monitor = std::dynamic_pointer_cast<ZTFileSystemMonitor>(registry->loadMonitor(*registry->classForMonitorID("file-system")));
    ASSERT_TRUE(monitor);
    MonitorFixture f(monitor);
    f.write("file", "x");

    ASSERT_FALSE(monitor->isRunning());
    EXPECT_TRUE(f.request("get-size", Map{{"path", f.path("file")}}).success);
    monitor->start();
    EXPECT_TRUE(f.request("get-size", Map{{"path", f.path("file")}}).success);
    monitor->stop();
    EXPECT_TRUE(f.request("get-size", Map{{"path", f.path("file")}}).success);
    for (const auto& message : f.gateway->messages)
        EXPECT_EQ(message->type(), ZTMessageTypeResponse);
}
