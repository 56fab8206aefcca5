#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/WireForm.h"
#include "Core/MessagePack/ZTMessagePackReader.h"
#include "Core/Monitors/ZTMonitorsRegistry.h"
#include "Core/ObjectMapping/ZTSerializer.h"
#include "Core/RequestHandling/RequestRouter/ZTRequestRegistry.h"
#include "Core/RequestHandling/RequestRouter/ZTRequestRouter.h"
#include "Monitors/UserDefaults/ZTUserDefaultsMonitor.h"
#include "platform/standins/defaults/KeyedArchive.h"
#include "tests/support/RecordingGateway.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestRequests.h"

using zentari::platform::Array;
using zentari::platform::Map;
using zentari::platform::UserDefaultsObject;
using zentari::platform::Value;

using zt::test::decodedPayload;

namespace {

// The standard defaults of this process live in a private folder, made before any test runs.
class StandardDefaultsFolder : public ::testing::Environment {
public:
    void SetUp() override
    {
        dir_ = std::make_unique<zt::test::TempDir>();
        ::setenv("HOME", dir_->path().c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", dir_->file("config").c_str(), 1);
        UserDefaultsObject::standardUserDefaults();
    }

private:
    std::unique_ptr<zt::test::TempDir> dir_;
};

const auto* const kStandardDefaultsFolder = ::testing::AddGlobalTestEnvironment(new StandardDefaultsFolder);

Value wrapper(const char* type, Value data)
{
    return Map{{"type", type}, {"data", std::move(data)}};
}

struct Sent {
    std::string messageId;
    Value payload;
};

struct Answer {
    bool success = false;
    Value data;
    Value error;
};

// The monitor over the standard defaults and the shared observer, as the registry makes it, with
// the standard defaults emptied and the observer holding nothing.
struct MonitorFixture {
    MonitorFixture()
    {
        standard = UserDefaultsObject::standardUserDefaults();
        for (const auto& entry : standard->dictionaryRepresentation())
            standard->suite()->removeObjectForKey(*entry.first.string());
        observer = ZTUserDefaultsObserver::defaultObserver();
        observer->setCallback([](const std::vector<ZTEventsBuffer::Event>&) {});
        observer->setCallback(nullptr);

        monitor = std::make_shared<ZTUserDefaultsMonitor>();
        monitor->initWithArguments({});
        monitor->setEventSender(eventSender);
        monitor->setResponseSender(responseSender);
        for (const auto& subscription : monitor->requestSubscriptions())
            registry->registerRequestClass(subscription.requestClass());
        router->addRequestSubscriptions(monitor->requestSubscriptions());
    }

    ~MonitorFixture()
    {
        monitor->stop();
        observer->setCallback(nullptr);
    }

    std::vector<Sent> takeSent()
    {
        std::vector<Sent> sent;
        std::lock_guard lock(gateway->mutex);
        for (const auto& message : gateway->messages)
            sent.push_back({message->messageId(), decodedPayload(*message)});
        gateway->messages.clear();
        return sent;
    }

    Answer request(const std::string& name, Map arguments)
    {
        takeSent();
        auto packet = zt::test::testPacket("user-defaults." + name, ++number, Value(std::move(arguments)), Array{"channel-3"});
        const ZTRequestClass* requestClass = registry->requestClassByRequestName(packet.messageID);
        EXPECT_TRUE(requestClass) << name;
        if (!requestClass)
            return {};
        router->routeRequest(requestClass->makeRequest(packet));
        std::vector<Sent> sent = takeSent();
        auto answer = std::find_if(sent.begin(), sent.end(),
                                   [&](const Sent& s) { return s.messageId == "user-defaults." + name + ".response"; });
        EXPECT_NE(answer, sent.end()) << name;
        if (answer == sent.end())
            return {};
        EXPECT_EQ(answer->payload["requestId"], Value(number));
        return {answer->payload["success"] == Value(uint64_t(1)), answer->payload["data"], answer->payload["error"]};
    }

    std::shared_ptr<UserDefaultsObject> standard;
    std::shared_ptr<ZTUserDefaultsObserver> observer;
    std::shared_ptr<zt::test::RecordingGateway> gateway = std::make_shared<zt::test::RecordingGateway>();
    std::shared_ptr<ZTEventSender> eventSender = std::make_shared<ZTEventSender>(gateway);
    std::shared_ptr<ZTResponseSender> responseSender = std::make_shared<ZTResponseSender>(gateway);
    std::shared_ptr<ZTRequestRegistry> registry = std::make_shared<ZTRequestRegistry>();
    std::shared_ptr<ZTRequestRouter> router = std::make_shared<ZTRequestRouter>(registry);
    std::shared_ptr<ZTUserDefaultsMonitor> monitor;
    int number = 0;
};

std::vector<std::string> messageIds(const std::vector<Sent>& sent)
{
    std::vector<std::string> ids;
    for (const auto& s : sent)
        ids.push_back(s.messageId);
    return ids;
}

}  // namespace

TEST(ZTUserDefaultsMonitor, IsLoadedByNameWithItsFourRequestsInOrder)
{
    auto registry = ZTMonitorsRegistry::defaultRegistry();
    auto monitorClass = registry->classForMonitorID("user-defaults");
    ASSERT_TRUE(monitorClass);
    EXPECT_EQ(monitorClass->className(), "ZTUserDefaultsMonitor");
    auto monitor = std::dynamic_pointer_cast<ZTUserDefaultsMonitor>(registry->loadMonitor(*monitorClass));
    ASSERT_TRUE(monitor);
    EXPECT_EQ(monitor->defaults(), UserDefaultsObject::standardUserDefaults());
    std::vector<std::string> names;
    for (const auto& subscription : monitor->requestSubscriptions())
        names.push_back(subscription.requestClass().requestName().rawID());
    EXPECT_EQ(names, (std::vector<std::string>{"user-defaults.get-contents", "user-defaults.get-value",
                                               "user-defaults.set-value", "user-defaults.remove-value"}));
}

TEST(ZTUserDefaultsMonitor, HostWritesBeforeTheStartArriveAfterTheSnapshot)
{
    MonitorFixture f;
    ASSERT_TRUE(f.standard->setBool(true, "flag"));
    ASSERT_TRUE(f.standard->setObject("text", "name"));
    ASSERT_TRUE(f.standard->removeObjectForKey("name"));
    EXPECT_TRUE(f.takeSent().empty());
    EXPECT_EQ(f.observer->eventsBuffer()->heldCount(), 3u);

    f.monitor->start();

    std::vector<Sent> sent = f.takeSent();
    ASSERT_EQ(messageIds(sent), (std::vector<std::string>{"user-defaults.defaults-content-updated", "user-defaults.update-value",
                                                          "user-defaults.update-value", "user-defaults.remove-value"}));
    EXPECT_EQ(sent[0].payload, Value(Map{{"content", wrapper("dictionary", Map{{"flag", wrapper("number", true)}})}}));
    EXPECT_EQ(sent[1].payload, Value(Map{{"key", "flag"}, {"value", wrapper("number", true)}}));
    EXPECT_EQ(sent[2].payload, Value(Map{{"key", "name"}, {"value", wrapper("string", "text")}}));
    EXPECT_EQ(sent[3].payload, Value(Map{{"key", "name"}, {"value", Value::null()}}));
}

TEST(ZTUserDefaultsMonitor, ReportsEachAcceptedWriteOfTheStandardDefaultsWhileRunning)
{
    MonitorFixture f;
    f.monitor->start();
    f.takeSent();
    const zentari::platform::Url link = *zentari::platform::Url::parse("https://example.com/a");

    f.standard->setInteger(42, "count");
    f.standard->setDouble(2.5, "ratio");
    f.standard->setFloat(0.25f, "quarter");
    f.standard->setValue("through setValue", "value");
    f.standard->setURL(Value(link), "link");
    f.standard->setObject(Value(), "count");                          // removes, reports nothing
    f.standard->setObject(Value(link), "refused");                    // not a property list
    f.standard->setObject("text", Value(5));                          // not a text key
    UserDefaultsObject::suiteNamed("com.example.other")->setObject("elsewhere", "other");
    bool synchronized = f.standard->synchronize();

    std::vector<Sent> sent = f.takeSent();
    ASSERT_EQ(sent.size(), 6u);
    const std::vector<std::pair<const char*, Value>> expected{
        {"count", wrapper("number", 42)},
        {"ratio", wrapper("number", 2.5)},
        {"quarter", wrapper("number", 0.25f)},
        {"value", wrapper("string", "through setValue")},
        {"link", wrapper("url", "https://example.com/a")},
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(sent[i].messageId, "user-defaults.update-value") << i;
        EXPECT_EQ(sent[i].payload, Value(Map{{"key", expected[i].first}, {"value", expected[i].second}})) << i;
    }
    EXPECT_EQ(sent[5].messageId, "user-defaults.synchronize");
    EXPECT_EQ(sent[5].payload["success"], Value(synchronized));
    EXPECT_TRUE(synchronized);
    ASSERT_TRUE(sent[5].payload["time"].string());
    EXPECT_TRUE(std::regex_match(*sent[5].payload["time"].string(),
                                 std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{4} [+-]\d{4})")));
    // The URL is stored as its keyed archive.
    EXPECT_EQ(f.standard->objectForKey("link"), Value(zentari::platform::KeyedArchive::archivedData(link)));
}

TEST(ZTUserDefaultsMonitor, DropsEventsWhileStoppedAndSendsAFreshSnapshotAtEachStart)
{
    MonitorFixture f;
    f.monitor->start();
    f.monitor->stop();
    f.takeSent();
    f.standard->setObject("while stopped", "key");
    EXPECT_TRUE(f.takeSent().empty());
    EXPECT_EQ(f.observer->eventsBuffer()->heldCount(), 0u);

    f.monitor->start();
    f.standard->setObject("after", "key");

    std::vector<Sent> sent = f.takeSent();
    ASSERT_EQ(messageIds(sent),
              (std::vector<std::string>{"user-defaults.defaults-content-updated", "user-defaults.update-value"}));
    EXPECT_EQ(sent[0].payload["content"], wrapper("dictionary", Map{{"key", wrapper("string", "while stopped")}}));
}

TEST(ZTUserDefaultsMonitor, ReadsTheContentAndSingleValues)
{
    MonitorFixture f;
    f.standard->suite()->setObject("name", "text");
    f.standard->suite()->setObject("list", Array{1, zentari::platform::Bytes{0xff}});

    Answer contents = f.request("get-contents", {});
    EXPECT_TRUE(contents.success);
    EXPECT_EQ(contents.data, Value(Map{{"contents", wrapper("dictionary", Map{{"name", wrapper("string", "text")},
                                                                             {"list", wrapper("array", Array{wrapper("number", 1),
                                                                                                             wrapper("data", "/w==")})}})}}));

    Answer present = f.request("get-value", {{"key", "name"}});
    EXPECT_TRUE(present.success);
    EXPECT_EQ(present.data, Value(Map{{"key", "name"}, {"value", wrapper("string", "text")}}));

    Answer absent = f.request("get-value", {{"key", "missing"}});
    EXPECT_TRUE(absent.success);
    EXPECT_EQ(absent.data, Value(Map{{"key", "missing"}, {"value", Value::null()}}));
}

TEST(ZTUserDefaultsMonitor, SetValueCastsValidatedValuesAndAnswersBadOnesWithErrors)
{
    MonitorFixture f;
    f.monitor->start();
    const std::string invalidParameters = "Request parameters are invalid";
    struct Case {
        const char* name;
        Map arguments;
        Value answeredValue;  // for a success
        const char* error;    // for a failure
    };
    const std::vector<Case> cases{
        {"text", {{"key", "k"}, {"value", wrapper("string", "hello")}}, wrapper("string", "hello"), nullptr},
        {"number", {{"key", "k"}, {"value", wrapper("number", 5)}}, wrapper("number", 5), nullptr},
        {"url from text", {{"key", "k"}, {"value", wrapper("url", "https://example.com/x")}}, wrapper("url", "https://example.com/x"),
         nullptr},
        {"array of a date", {{"key", "k"}, {"value", wrapper("array", Array{wrapper("date", "2024-01-02 03:04:05.0000 +0000")})}},
         wrapper("array", Array{wrapper("string", "2024-01-02 03:04:05.0000 +0000")}), nullptr},
        {"number from text", {{"key", "k"}, {"value", wrapper("number", "5")}}, Value(), "Value: '5' can not be casted to type 'number'"},
        {"unknown tag", {{"key", "k"}, {"value", wrapper("set", "x")}}, Value(), "Value: 'x' can not be casted to type 'set'"},
        {"null in an array", {{"key", "k"}, {"value", wrapper("array", Array{Value::null()})}}, Value(),
         "Value contains non plist-compatible element"},
        {"no type", {{"key", "k"}, {"value", Map{{"data", "x"}}}}, Value(), invalidParameters.c_str()},
        {"type but no data", {{"key", "k"}, {"value", Map{{"type", "string"}}}}, Value(), invalidParameters.c_str()},
        {"value not a map", {{"key", "k"}, {"value", "plain"}}, Value(), invalidParameters.c_str()},
        {"no value", {{"key", "k"}}, Value(), invalidParameters.c_str()},
        {"no key", {{"value", wrapper("string", "x")}}, Value(), invalidParameters.c_str()},
        {"number key", {{"key", 7}, {"value", wrapper("string", "x")}}, Value(), invalidParameters.c_str()},
    };
    for (const auto& c : cases) {
        f.standard->suite()->removeObjectForKey("k");
        Answer answer = f.request("set-value", c.arguments);
        if (c.error) {
            EXPECT_FALSE(answer.success) << c.name;
            EXPECT_EQ(answer.error, Value(c.error)) << c.name;
            EXPECT_TRUE(f.standard->objectForKey("k").isAbsent()) << c.name;
        } else {
            EXPECT_TRUE(answer.success) << c.name;
            EXPECT_EQ(answer.data, Value(Map{{"key", "k"}, {"value", c.answeredValue}})) << c.name;
            EXPECT_FALSE(f.standard->objectForKey("k").isAbsent()) << c.name;
        }
    }
    f.request("set-value", {{"key", "k"}, {"value", wrapper("url", "https://example.com/x")}});
    EXPECT_EQ(f.standard->URLForKey("k"), Value((*zentari::platform::Url::parse("https://example.com/x"))));
}

TEST(ZTUserDefaultsMonitor, TheHandlersOwnWritesAreReportedLikeTheHosts)
{
    MonitorFixture f;
    f.monitor->start();
    f.takeSent();
    auto packet = zt::test::testPacket("user-defaults.set-value", 1, Value(Map{{"key", "k"}, {"value", wrapper("number", true)}}));
    f.router->routeRequest(f.registry->requestClassByRequestName(packet.messageID)->makeRequest(packet));

    EXPECT_EQ(messageIds(f.takeSent()), (std::vector<std::string>{"user-defaults.update-value", "user-defaults.synchronize",
                                                                 "user-defaults.set-value.response"}));
}

TEST(ZTUserDefaultsMonitor, RemoveValueRemovesPresentKeysOnly)
{
    MonitorFixture f;
    f.standard->suite()->setObject("present", "value");

    Answer removed = f.request("remove-value", {{"key", "present"}});
    EXPECT_TRUE(removed.success);
    EXPECT_EQ(removed.data, Value(Map{{"key", "present"}}));
    EXPECT_TRUE(f.standard->objectForKey("present").isAbsent());

    Answer absent = f.request("remove-value", {{"key", "present"}});
    EXPECT_FALSE(absent.success);
    EXPECT_EQ(absent.error, Value("Defaults does not contain key present"));

    for (const Map& arguments : {Map{}, Map{{"key", Value::null()}}, Map{{"key", 3}}}) {
        Answer invalid = f.request("remove-value", arguments);
        EXPECT_FALSE(invalid.success);
        EXPECT_EQ(invalid.error, Value("Request parameters are invalid"));
    }
}
