#include <gtest/gtest.h>

#include "tests/support/WireForm.h"
#include "tests/support/RecordingGateway.h"

#include <cstdlib>
#include <mutex>

#include "Core/MessagePack/ZTMessagePackReader.h"
#include "Core/MessageProcessing/Senders/ZTErrorSender.h"
#include "Core/MessageProcessing/Senders/ZTEventSender.h"
#include "Core/Monitors/ZTMonitorsController.h"
#include "Core/Monitors/ZTMonitorsRegistry.h"
#include "Core/ObjectMapping/ZTSerializer.h"
#include "Core/RequestHandling/RequestRouter/ZTRequestRegistry.h"
#include "Core/RequestHandling/RequestRouter/ZTRequestRouter.h"
#include "Monitors/Environment/ZTEnvironmentMonitor.h"
#include "platform/system/PropertyList.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestRequests.h"

using zentari::platform::Array;
using zentari::platform::Map;
using zentari::platform::Value;

using zt::test::decodedPayload;

namespace {

using zt::test::RecordingGateway;

Array stringsArray(const std::vector<std::string>& strings)
{
    Array array;
    for (const auto& text : strings)
        array.push_back(text);
    return array;
}

struct Senders {
    std::shared_ptr<RecordingGateway> gateway = std::make_shared<RecordingGateway>();
    std::shared_ptr<ZTEventSender> eventSender = std::make_shared<ZTEventSender>(gateway);
    std::shared_ptr<ZTResponseSender> responseSender = std::make_shared<ZTResponseSender>(gateway);
    std::shared_ptr<ZTErrorSender> errorSender = std::make_shared<ZTErrorSender>(gateway);
};

// The environment monitor loaded from the SDK's own registry, wired as the facade wires it.
struct LoadedMonitor : Senders {
    LoadedMonitor()
    {
        controller->loadMonitor("environment");
        monitor = controller->monitorWithID("environment");
    }

    void requestInfo()
    {
        auto packet = zt::test::testPacket("environment.get-env-info", 5, Map{}, Array{9});
        router->routeRequest(ZTRequestClass::of<ZTEnvironmentInfoRequest>().makeRequest(packet));
    }

    std::shared_ptr<ZTRequestRouter> router = std::make_shared<ZTRequestRouter>(std::make_shared<ZTRequestRegistry>());
    std::shared_ptr<ZTMonitorsController> controller = std::make_shared<ZTMonitorsController>(
        ZTMonitorsRegistry::defaultRegistry(), eventSender, responseSender, router, errorSender);
    std::shared_ptr<ZTMonitor> monitor;
};

const Map kDeviceInfo{{"name", ""}, {"model", ""}, {"system_name", ""}, {"system_version", ""}};

}  // namespace

TEST(ZTEnvironmentMonitor, IsKnownToTheDefaultRegistryFromLibraryLoad)
{
    auto registry = ZTMonitorsRegistry::defaultRegistry();
    auto monitorClass = registry->classForMonitorID("environment");
    ASSERT_TRUE(monitorClass);
    EXPECT_EQ(monitorClass->className(), "ZTEnvironmentMonitor");
    auto monitor = registry->loadMonitor(*monitorClass);
    ASSERT_TRUE(std::dynamic_pointer_cast<ZTEnvironmentMonitor>(monitor));
    EXPECT_EQ(monitor->requestSubscriptions().size(), 1u);
}

TEST(ZTEnvironmentMonitor, EveryStartSendsTheProcessFactsWrappedInInfo)
{
    LoadedMonitor f;
    ASSERT_TRUE(f.monitor);
    f.controller->startMonitor("environment");
    f.controller->stopMonitor("environment");
    f.controller->startMonitor("environment");

    ASSERT_EQ(f.gateway->messages.size(), 2u);
    for (const auto& message : f.gateway->messages) {
        EXPECT_EQ(message->type(), ZTMessageTypeEvent);
        EXPECT_EQ(message->messageId(), "environment.env-info-updated");
        EXPECT_EQ(message->channelIds(), Array{});
        Value payload = decodedPayload(*message);
        ASSERT_TRUE(payload.map());
        EXPECT_EQ(payload.map()->size(), 1u);
        const Value& info = payload["info"];
        ASSERT_TRUE(info.map());
        EXPECT_EQ(info["device_info"], Value(kDeviceInfo));
        EXPECT_TRUE(info["app_info"].map());
        EXPECT_TRUE(info["env_variables"].map());
        // The command line as the kernel gave it to this process, program path first.
        EXPECT_EQ(info["cli_arguments"], Value(stringsArray(::testing::internal::GetArgvs())));
    }
}

TEST(ZTEnvironmentMonitor, AnswersWhileStoppedWithTheEnvironmentAsItIsNow)
{
    LoadedMonitor f;
    ASSERT_TRUE(f.monitor);
    ASSERT_FALSE(f.monitor->isRunning());
    setenv("ZT_ENV_MONITOR_PROBE", "first", 1);
    setenv("ZT_ENV_MONITOR_PROBE_TOKEN", "probe-token-value-4321", 1);
    f.requestInfo();
    setenv("ZT_ENV_MONITOR_PROBE", "second", 1);
    f.requestInfo();
    unsetenv("ZT_ENV_MONITOR_PROBE");
    unsetenv("ZT_ENV_MONITOR_PROBE_TOKEN");

    ASSERT_EQ(f.gateway->messages.size(), 2u);
    std::vector<std::string> probes;
    for (const auto& message : f.gateway->messages) {
        EXPECT_EQ(message->type(), ZTMessageTypeResponse);
        EXPECT_EQ(message->messageId(), "environment.get-env-info.response");
        EXPECT_EQ(message->channelIds(), Array{9});
        Value payload = decodedPayload(*message);
        EXPECT_EQ(payload["requestId"], Value(5));
        const Value& data = payload["data"];
        ASSERT_TRUE(data.map());
        EXPECT_EQ(data.map()->size(), 4u);
        EXPECT_TRUE(data["info"].isAbsent());
        EXPECT_EQ(data["device_info"], Value(kDeviceInfo));
        EXPECT_EQ(data["env_variables"]["ZT_ENV_MONITOR_PROBE_TOKEN"], Value("******************4321"));
        ASSERT_TRUE(data["env_variables"]["ZT_ENV_MONITOR_PROBE"].string());
        probes.push_back(*data["env_variables"]["ZT_ENV_MONITOR_PROBE"].string());
    }
    EXPECT_EQ(probes, (std::vector<std::string>{"first", "second"}));
}

TEST(ZTEnvironmentMonitor, ReportsTheInjectedSourcesAndMasksOnlySecretLookingVariables)
{
    zt::test::TempDir dir;
    Map plist{{"CFBundleIdentifier", "com.example.host"},
              {"CFBundleShortVersionString", "2.4"},
              {"ZTHostFlags", Map{{"Verbose", true}, {"Channel", "beta"}}}};
    ASSERT_TRUE(zentari::platform::PropertyList::writeFile(dir.file("Info.plist"), Value(plist), 0600));

    struct Case {
        const char* name;
        const char* value;
        const char* sent;
    };
    const Case cases[] = {
        {"MY_API_KEY", "abcdefghijkl9876", "************9876"},
        {"DB_PASSWORD", "hunter2hunter2", "**********ter2"},
        {"github_token", "ghp_0123456789", "**********6789"},
        {"Session_Cookie", "sid=0123456789", "**********6789"},
        {"AWS_SECRET_ACCESS_KEY", "short", "****"},
        {"APIKEY", "0123456789", "******6789"},
        {"SMTP_PASSWD", "0123456789", "******6789"},
        {"GCP_CREDENTIALS", "0123456789", "******6789"},
        {"A__CREDENTIAL_", "0123456789", "******6789"},
        {"MONKEY", "banana-banana", "banana-banana"},
        {"XDG_SESSION_TYPE", "wayland-session", "wayland-session"},
        {"KEYBOARD_LAYOUT", "us-international", "us-international"},
        {"TOKENIZER_PATH", "/opt/tokenizer", "/opt/tokenizer"},
        {"PASSWORD1", "not-a-whole-part", "not-a-whole-part"},
        {"EMPTY", "", ""},
    };
    std::vector<std::string> entries{"NO_EQUALS_SIGN", "DUPLICATE=first", "DUPLICATE=second"};
    for (const auto& c : cases)
        entries.push_back(std::string(c.name) + "=" + c.value);
    std::vector<std::string> arguments{"/opt/host/bin/host", "--verbose", "", "last argument"};

    auto provider = std::make_shared<ZTEnvironmentInfoProvider>(
        zentari::platform::Bundle(dir.path()), [&] { return entries; }, [&] { return arguments; });
    Senders senders;
    auto monitor = std::make_shared<ZTEnvironmentMonitor>();
    monitor->initWithArguments({}, provider);
    monitor->setEventSender(senders.eventSender);
    monitor->start();

    ASSERT_EQ(senders.gateway->messages.size(), 1u);
    const Value info = decodedPayload(*senders.gateway->messages[0])["info"];
    EXPECT_EQ(info["app_info"], Value(plist));
    EXPECT_EQ(info["device_info"], Value(kDeviceInfo));
    EXPECT_EQ(info["cli_arguments"], Value(stringsArray(arguments)));

    const Value& variables = info["env_variables"];
    ASSERT_TRUE(variables.map());
    EXPECT_EQ(variables.map()->size(), std::size(cases) + 1);
    EXPECT_EQ(variables["DUPLICATE"], Value("first"));
    for (const auto& c : cases)
        EXPECT_EQ(variables[c.name], Value(c.sent)) << c.name;
}

TEST(ZTEnvironmentMonitor, AnswersWithoutAnInfoPlistWithAnEmptyAppInfo)
{
    zt::test::TempDir dir;
    auto provider = std::make_shared<ZTEnvironmentInfoProvider>(
        zentari::platform::Bundle(dir.path()), [] { return std::vector<std::string>{}; },
        [] { return std::vector<std::string>{"/bin/host"}; });
    Senders senders;
    auto monitor = std::make_shared<ZTEnvironmentMonitor>();
    monitor->initWithArguments({}, provider);
    monitor->setResponseSender(senders.responseSender);
    auto packet = zt::test::testPacket("environment.get-env-info", 1, Map{});
    monitor->handleEnvironmentInfoRequest(std::make_shared<ZTEnvironmentInfoRequest>(packet));

    ASSERT_EQ(senders.gateway->messages.size(), 1u);
    const Value data = decodedPayload(*senders.gateway->messages[0])["data"];
    EXPECT_EQ(data["app_info"], Value(Map{}));
    EXPECT_EQ(data["env_variables"], Value(Map{}));
    EXPECT_EQ(data["cli_arguments"], Value(Array{"/bin/host"}));
}
