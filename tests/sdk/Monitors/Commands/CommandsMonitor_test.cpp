#include <gtest/gtest.h>

#include <thread>

#include "CommandFixtures.h"
#include "Core/Monitors/ZTMonitorsController.h"
#include "Core/Monitors/ZTMonitorsRegistry.h"
#include "PublicAPI/Zentari/Zentari.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestModels.h"

using namespace zt::test;
using zentari::platform::Date;

namespace {

const char* const kNotFoundText = "The operation couldn\u2019t be completed. (ZTCommandsMonitorDomain error 102.)";
const char* const kFailedText = "The operation couldn\u2019t be completed. (ZTCommandsMonitorDomain error 101.)";

using Identifiers = std::vector<std::string>;

// The five keychain commands, registered at every start, in this order, before the host's.
const Identifiers kKeychainCommands{"Keychain.Create item", "Keychain.Read item", "Keychain.Update item", "Keychain.Delete item",
                                    "Keychain.List items"};

Identifiers afterKeychain(const Identifiers& host)
{
    Identifiers all = kKeychainCommands;
    all.insert(all.end(), host.begin(), host.end());
    return all;
}

Identifiers sortedWithKeychain(const Identifiers& host)
{
    Identifiers all = afterKeychain(host);
    std::sort(all.begin(), all.end());
    return all;
}

Value failure(const char* text)
{
    return Value(Map{{"success", 0u}, {"error", text}, {"requestId", 7}});
}

Identifiers listedIdentifiers(WiredMonitor& f)
{
    f.request("commands.get-available-commands", Map{});
    auto answers = f.messagesNamed("commands.get-available-commands.response");
    if (answers.empty())
        return {};
    std::vector<std::string> identifiers;
    Value answer = decodedPayload(*answers.back());
    const Value& commands = answer["data"]["commands"];
    for (size_t i = 0; i < commands.count(); ++i)
        identifiers.push_back(commands.at(i)["category"].description() + "." + commands.at(i)["name"].description());
    std::sort(identifiers.begin(), identifiers.end());
    return identifiers;
}

}  // namespace

TEST(ZTCommandsMonitor, AnnouncesEachRegistrationAndListsTheCommandsOnTheWire)
{
    WiredMonitor f;
    RecordingHost host;
    f.monitor->start();
    f.buffer->addCommand(deployCommandClass(), host.callback());

    auto events = f.messagesNamed("commands.command-added");
    ASSERT_EQ(events.size(), 6u) << "registered at once once the monitor has started";
    EXPECT_EQ(events[5]->type(), ZTMessageTypeEvent);
    EXPECT_EQ(events[5]->channelIds(), Array{});
    Value event = decodedPayload(*events[5]);
    EXPECT_EQ(event["category"], Value("Other"));
    EXPECT_EQ(event["name"], Value("CommandsTestDeploy"));
    ASSERT_EQ(event["arguments"].count(), 4u);
    EXPECT_EQ(event["arguments"].at(3), Value(Map{{"name", "when"}, {"type", "date"}, {"isRequired", true}}));

    f.request("commands.get-available-commands", Map{});
    auto answers = f.messagesNamed("commands.get-available-commands.response");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0]->type(), ZTMessageTypeResponse);
    EXPECT_EQ(answers[0]->channelIds(), Array{3});
    Value answer = decodedPayload(*answers[0]);
    EXPECT_EQ(answer["success"], Value(1u));
    EXPECT_EQ(answer["requestId"], Value(7));
    const Value& commands = answer["data"]["commands"];
    ASSERT_EQ(commands.count(), 6u);
    size_t listedAsAnnounced = 0;
    for (size_t i = 0; i < commands.count(); ++i)
        listedAsAnnounced += commands.at(i) == event;
    EXPECT_EQ(listedAsAnnounced, 1u) << "the list holds what was announced";
}

TEST(ZTCommandsMonitor, ALaterClassUnderTheSameIdentifierReplacesTheEarlierAndIsAnnouncedAgain)
{
    WiredMonitor f;
    RecordingHost first, second;
    f.monitor->start();
    f.monitor->registerCommand(releaseCommandClass(), first.callback());
    f.monitor->registerCommand(releaseTwinClass(), second.callback());
    f.monitor->registerCommand(releaseTwinClass(), second.callback());

    EXPECT_EQ(f.announced(), afterKeychain({"Release.Ship it", "Release.Ship it", "Release.Ship it"}));
    EXPECT_EQ(listedIdentifiers(f), sortedWithKeychain({"Release.Ship it"}));
    f.execute("Release", "Ship it", Map{});
    EXPECT_EQ(first.runs(), 0u);
    ASSERT_EQ(second.runs(), 1u);
    EXPECT_EQ(second.last()->className(), "CommandsTestReleaseTwin");
}

TEST(ZTCommandsMonitor, AClassThatIsNoCommandIsLoggedAndLeftOut)
{
    WiredMonitor f;
    RecordingHost host;
    LogCapture log;
    f.monitor->start();
    f.monitor->registerCommand(notACommandClass(), host.callback());
    f.monitor->registerCommand(nullptr, host.callback());

    auto entries = log.entriesWithMessage("Invalid command class");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].level, 16u);
    EXPECT_EQ(entries[0].tag, "COMMANDS-MONITOR");
    EXPECT_EQ(
        entries[0].extra,
        (Map{{"ERROR",
              "Command class should be inherited from 'ZTCommand', adding 'CommandsTestNotACommand' as a command, will have no "
              "effect"}}));
    EXPECT_EQ(f.announced(), kKeychainCommands);
    EXPECT_EQ(listedIdentifiers(f), sortedWithKeychain({}));
}

TEST(ZTCommandsBuffer, HoldsTheLastCallbackPerClassUntilTheMonitorStarts)
{
    WiredMonitor f;
    RecordingHost first, second, withdrawn;
    f.buffer->addCommand(deployCommandClass(), first.callback());
    f.buffer->addCommand(deployCommandClass(), second.callback());
    f.buffer->addCommand(releaseCommandClass(), withdrawn.callback());
    f.buffer->addCommand(releaseCommandClass(), nullptr);
    f.buffer->addCommand(nullptr, first.callback());
    EXPECT_EQ(f.buffer->commands().size(), 1u);
    EXPECT_TRUE(f.buffer->commands().count("CommandsTestDeploy"));
    EXPECT_TRUE(f.announced().empty()) << "nothing is registered before the start";

    f.monitor->start();
    EXPECT_EQ(f.announced(), afterKeychain({"Other.CommandsTestDeploy"}));
    EXPECT_EQ(f.buffer->commands().size(), 1u) << "the buffer keeps what it handed over";
    f.buffer->addCommand(deployCommandClass(), nullptr);
    EXPECT_TRUE(f.buffer->commands().empty()) << "a withdrawal counts for monitors made later";
    f.execute("Other", "CommandsTestDeploy", Map{});
    EXPECT_EQ(first.runs(), 0u);
    EXPECT_EQ(second.runs(), 1u) << "a withdrawal after the start has no effect";
    EXPECT_EQ(listedIdentifiers(f), sortedWithKeychain({"Other.CommandsTestDeploy"}));
}

TEST(ZTCommandsMonitor, ACommandAddedWhileStoppedIsRegisteredAndAnnouncedAndARestartDoesNotRepeatIt)
{
    WiredMonitor f;
    RecordingHost host;
    f.buffer->addCommand(deployCommandClass(), host.callback());
    f.monitor->start();
    f.monitor->stop();
    ASSERT_FALSE(f.monitor->isRunning());

    f.buffer->addCommand(releaseCommandClass(), host.callback());
    EXPECT_EQ(f.buffer->commands().size(), 2u);
    EXPECT_EQ(f.announced(), afterKeychain({"Other.CommandsTestDeploy", "Release.Ship it"}));
    f.execute("Release", "Ship it", Map{{"dryRun", true}});
    ASSERT_EQ(host.runs(), 1u);
    EXPECT_TRUE(std::dynamic_pointer_cast<ReleaseCommand>(host.last())->dryRun);

    f.monitor->start();
    Identifiers restarted = afterKeychain({"Other.CommandsTestDeploy", "Release.Ship it"});
    restarted.insert(restarted.end(), kKeychainCommands.begin(), kKeychainCommands.end());
    EXPECT_EQ(f.announced(), restarted) << "only the keychain commands are registered again";
    EXPECT_EQ(listedIdentifiers(f), sortedWithKeychain({"Other.CommandsTestDeploy", "Release.Ship it"}));
}

// A monitor made later (the host starts "commands" again, or runs with a new configuration) offers
// every command the host registered; a command added after that reaches only the new monitor, once.
TEST(ZTCommandsMonitor, AReplacingMonitorTakesEveryCommandRegisteredBeforeItAndThenOnlyTheNewOnes)
{
    WiredMonitor first;
    RecordingHost host, later;
    first.buffer->addCommand(deployCommandClass(), host.callback());
    first.monitor->start();
    first.buffer->addCommand(releaseCommandClass(), host.callback());
    first.monitor->stop();

    WiredMonitor second(first.buffer);
    second.monitor->start();
    Identifiers announced = second.announced();
    std::sort(announced.begin(), announced.end());
    EXPECT_EQ(announced, sortedWithKeychain({"Other.CommandsTestDeploy", "Release.Ship it"}));
    EXPECT_EQ(listedIdentifiers(second), sortedWithKeychain({"Other.CommandsTestDeploy", "Release.Ship it"}));

    size_t firstAnnounced = first.announced().size();
    second.buffer->addCommand(deployCommandClass(), later.callback());
    EXPECT_EQ(second.announced().size(), announced.size() + 1);
    EXPECT_EQ(second.announced().back(), "Other.CommandsTestDeploy");
    EXPECT_EQ(first.announced().size(), firstAnnounced);
    second.execute("Other", "CommandsTestDeploy", Map{});
    EXPECT_EQ(later.runs(), 1u);
    EXPECT_EQ(host.runs(), 0u);
}

TEST(ZTCommandsMonitor, AnswersWhatTheCommandCompletesWithOrAFailure)
{
    WiredMonitor f;
    RecordingHost host;
    f.monitor->start();
    f.monitor->registerCommand(deployCommandClass(), host.callback());

    f.execute("Other", "Missing", Map{});
    EXPECT_EQ(f.lastExecuteAnswer(), failure(kNotFoundText));
    f.request("commands.execute", Map{{"name", "CommandsTestDeploy"}});
    EXPECT_EQ(f.lastExecuteAnswer(), failure(kNotFoundText)) << "without a category";
    EXPECT_EQ(host.runs(), 0u);

    struct Case {
        std::function<void(ZTCommand&)> finish;
        Value answer;
    };
    auto model = std::make_shared<const ZTTestEvent>("deployed");
    const Case cases[] = {
        {[](ZTCommand& c) { c.fail()(); }, failure(kFailedText)},
        {[](ZTCommand& c) { c.complete()(Value("done")); },
         Value(Map{{"success", 1u}, {"error", Value::null()}, {"requestId", 7}, {"data", Map{{"response", "done"}}}})},
        {[&](ZTCommand& c) { c.complete()(Value(std::shared_ptr<const zentari::platform::Object>(model))); },
         Value(Map{{"success", 1u},
                   {"error", Value::null()},
                   {"requestId", 7},
                   {"data", Map{{"response", Map{{"name", "deployed"}}}}}})},
    };
    for (const auto& c : cases) {
        size_t before = f.messagesNamed("commands.execute.response").size();
        f.execute("Other", "CommandsTestDeploy", Map{});
        ASSERT_TRUE(host.last());
        EXPECT_EQ(f.messagesNamed("commands.execute.response").size(), before) << "no answer until the command finishes";
        c.finish(*host.last());
        EXPECT_EQ(f.messagesNamed("commands.execute.response").size(), before + 1);
        EXPECT_EQ(f.lastExecuteAnswer(), c.answer);
        host.commands.clear();
    }
}

TEST(ZTCommandsMonitor, EachRunIsANewInstanceAndEachFinishSendsOneAnswerFromItsThread)
{
    WiredMonitor f;
    RecordingHost host;
    f.monitor->start();
    f.monitor->registerCommand(deployCommandClass(), host.callback());
    f.execute("Other", "CommandsTestDeploy", Map{{"server", "a"}}, 1);
    f.execute("Other", "CommandsTestDeploy", Map{}, 2);
    ASSERT_EQ(host.runs(), 2u);
    EXPECT_NE(host.commands[0], host.commands[1]);
    EXPECT_FALSE(std::dynamic_pointer_cast<DeployCommand>(host.commands[1])->server);

    std::thread later([command = host.commands[0]] {
        command->complete()(Value("first"));
        command->complete()(Value("again"));
    });
    later.join();
    auto answers = f.messagesNamed("commands.execute.response");
    ASSERT_EQ(answers.size(), 2u);
    for (const auto& answer : answers)
        EXPECT_EQ(decodedPayload(*answer)["requestId"], Value(1));
    EXPECT_EQ(decodedPayload(*answers[1])["data"]["response"], Value("again"));
}

TEST(ZTCommandsMonitor, FillsOnlyDeclaredArgumentsAndFailsOnAValueOfTheWrongKind)
{
    struct Expected {
        std::optional<std::string> server;
        Value count;
        bool force = false;
        std::optional<Date> when;
    };
    const Date instant = Date::fromMicroseconds(1797503063123000);
    struct Case {
        const char* label;
        Map arguments;
        std::optional<Expected> filled;  // nullopt: the run fails with 101 before the host sees it
    };
    const Case cases[] = {
        {"all four", Map{{"server", "prod"}, {"count", 3}, {"force", true}, {"when", "2026-12-17T12:24:23.123+0200"}},
         Expected{"prod", Value(3), true, instant}},
        {"fractional number", Map{{"count", 2.5}}, Expected{{}, Value(2.5), false, {}}},
        {"boolean as 1", Map{{"force", 1}}, Expected{{}, Value(), true, {}}},
        {"boolean as 0", Map{{"force", 0u}}, Expected{}},
        {"null text and number", Map{{"server", Value::null()}, {"count", Value::null()}}, Expected{}},
        {"unparsable date", Map{{"when", "tomorrow"}}, Expected{}},
        {"date that is no text", Map{{"when", 1797503063}}, Expected{}},
        {"undeclared names", Map{{"missing", 1}, {"description", "x"}, {"complete", "x"}, {"fail", 1}, {"handler", "x"}},
         Expected{}},
        {"undeclared kinds", Map{{"legacyFlag", 1}, {"note", "x"}, {"anything", 1}, {"copying", "x"}, {"retries", 2}},
         Expected{}},
        {"number for text", Map{{"server", 5}}, std::nullopt},
        {"map for text", Map{{"server", Map{{"a", 1}}}}, std::nullopt},
        {"text for number", Map{{"count", "5"}}, std::nullopt},
        {"boolean for number", Map{{"count", true}}, std::nullopt},
        {"null for boolean", Map{{"force", Value::null()}}, std::nullopt},
        {"2 for boolean", Map{{"force", 2}}, std::nullopt},
        {"text for boolean", Map{{"force", "YES"}}, std::nullopt},
        {"good then bad", Map{{"server", "prod"}, {"force", "no"}}, std::nullopt},
    };
    for (const auto& c : cases) {
        WiredMonitor f;
        RecordingHost host;
        f.monitor->start();
        f.monitor->registerCommand(deployCommandClass(), host.callback());
        f.execute("Other", "CommandsTestDeploy", c.arguments);
        if (!c.filled) {
            EXPECT_EQ(host.runs(), 0u) << c.label;
            EXPECT_EQ(f.lastExecuteAnswer(), failure(kFailedText)) << c.label;
            continue;
        }
        ASSERT_EQ(host.runs(), 1u) << c.label;
        EXPECT_EQ(f.lastExecuteAnswer(), Value()) << c.label;
        auto command = std::dynamic_pointer_cast<DeployCommand>(host.last());
        ASSERT_TRUE(command) << c.label;
        EXPECT_EQ(command->server, c.filled->server) << c.label;
        EXPECT_EQ(command->count, c.filled->count) << c.label;
        EXPECT_EQ(command->force, c.filled->force) << c.label;
        EXPECT_EQ(command->when, c.filled->when) << c.label;
        EXPECT_EQ(command->legacyFlag, 0) << c.label;
        EXPECT_FALSE(command->note) << c.label;
    }
}

TEST(ZTCommandsMonitor, ArgumentsDeclaredByTheirMemberTypesAreTypedAndFilledAsSpelledOutOnes)
{
    static Class* derived = ClassBuilder("CommandsTestDerivedDeploy", ZTCommand::commandClass())
                                .instancesOf<DeployCommand>()
                                .property("server", &DeployCommand::server)
                                .property("count", &DeployCommand::count)
                                .property("force", &DeployCommand::force)
                                .property("when", &DeployCommand::when)
                                .registerClass();
    ASSERT_TRUE(derived);
    for (const char* name : {"server", "count", "force", "when"}) {
        ASSERT_TRUE(derived->property(name)) << name;
        EXPECT_EQ(derived->property(name)->attributes(), deployCommandClass()->property(name)->attributes()) << name;
    }
    std::vector<std::pair<std::string, std::string>> arguments;
    ZTCommandInfo info(derived);
    for (const auto& argument : info.arguments())
        arguments.emplace_back(argument->name(), argument->type());
    EXPECT_EQ(arguments, (std::vector<std::pair<std::string, std::string>>{
                             {"server", "string"}, {"count", "number"}, {"force", "boolean"}, {"when", "date"}}));

    WiredMonitor f;
    RecordingHost host;
    f.monitor->start();
    f.monitor->registerCommand(derived, host.callback());
    f.execute("Other", "CommandsTestDerivedDeploy",
              Map{{"server", "prod"}, {"count", 3}, {"force", true}, {"when", "2026-12-17T12:24:23.123+0200"}});
    ASSERT_EQ(host.runs(), 1u);
    auto command = std::dynamic_pointer_cast<DeployCommand>(host.last());
    ASSERT_TRUE(command);
    EXPECT_EQ(command->server, "prod");
    EXPECT_EQ(command->count, Value(3));
    EXPECT_TRUE(command->force);
    EXPECT_EQ(command->when, Date::fromMicroseconds(1797503063123000));
}

TEST(ZTCommandsMonitor, AnArgumentTheInstanceCannotTakeFailsTheRun)
{
    WiredMonitor f;
    RecordingHost host;
    f.monitor->start();
    f.monitor->registerCommand(releaseCommandClass(), host.callback());
    f.execute("Release", "Ship it", Map{{"token", "t"}});
    EXPECT_EQ(host.runs(), 0u) << "a read-only property has no setter";
    EXPECT_EQ(f.lastExecuteAnswer(), failure(kFailedText));
    f.execute("Release", "Ship it", Map{{"dryRun", true}, {"server", "inherited, not declared here"}});
    ASSERT_EQ(host.runs(), 1u);
    auto command = std::dynamic_pointer_cast<ReleaseCommand>(host.last());
    EXPECT_TRUE(command->dryRun);
    EXPECT_FALSE(command->server);
}

TEST(ZTCommandsMonitor, HostCodeRunsWithoutTheMonitorsLocks)
{
    WiredMonitor f;
    RecordingHost host, other;
    f.monitor->start();
    f.monitor->registerCommand(deployCommandClass(), host.callback());
    host.onRun = [&](const std::shared_ptr<ZTCommand>& command) {
        // Another thread registering and listing while the host's code runs must not wait for it.
        std::thread neighbour([&] {
            f.buffer->addCommand(releaseCommandClass(), other.callback());
            f.request("commands.get-available-commands", Map{});
        });
        neighbour.join();
        command->complete()(Value("ok"));
    };
    f.execute("Other", "CommandsTestDeploy", Map{});
    EXPECT_EQ(f.lastExecuteAnswer()["data"]["response"], Value("ok"));
    EXPECT_EQ(f.messagesNamed("commands.get-available-commands.response").size(), 1u);
}

TEST(ZTCommandsMonitor, RegistersFromManyThreadsWhileRequestsAreServed)
{
    WiredMonitor f;
    RecordingHost host;
    f.monitor->start();
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&, i] {
            for (int n = 0; n < 20; ++n)
                f.buffer->addCommand(i % 2 ? deployCommandClass() : releaseCommandClass(), host.callback());
        });
    threads.emplace_back([&] {
        for (int n = 0; n < 20; ++n) {
            f.request("commands.get-available-commands", Map{}, n);
            f.execute("Other", "CommandsTestDeploy", Map{{"server", "s"}}, n);
        }
    });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(f.announced().size(), 85u);
    EXPECT_EQ(listedIdentifiers(f), sortedWithKeychain({"Other.CommandsTestDeploy", "Release.Ship it"}));
}

TEST(ZTCommandsMonitor, IsLoadedByTheDefaultRegistryAndTakesCommandsAddedThroughTheFacade)
{
    // Monitors of earlier tests may have left their callback on the process-wide buffer.
    ZTCommandsBuffer::defaultBuffer()->setCallback(nullptr);
    RecordingHost host;
    Zentari::addCommand(deployCommandClass(), host.callback());
    Zentari::addCommand(nullptr, host.callback());

    auto gateway = std::make_shared<RecordingGateway>();
    auto eventSender = std::make_shared<ZTEventSender>(gateway);
    auto responseSender = std::make_shared<ZTResponseSender>(gateway);
    auto registry = std::make_shared<ZTRequestRegistry>();
    auto controller = std::make_shared<ZTMonitorsController>(ZTMonitorsRegistry::defaultRegistry(), eventSender, responseSender,
                                                             std::make_shared<ZTRequestRouter>(registry),
                                                             std::make_shared<ZTErrorSender>(gateway));
    controller->loadMonitor("commands");
    auto monitor = std::dynamic_pointer_cast<ZTCommandsMonitor>(controller->monitorWithID("commands"));
    ASSERT_TRUE(monitor);
    EXPECT_EQ(monitor->commandsBuffer(), ZTCommandsBuffer::defaultBuffer());
    EXPECT_TRUE(registry->requestClassByRequestName(ZTMessageID("commands.execute")));
    EXPECT_TRUE(registry->requestClassByRequestName(ZTMessageID("commands.get-available-commands")));
    EXPECT_TRUE(gateway->messages.empty());

    controller->startMonitor("commands");
    ASSERT_FALSE(gateway->messages.empty());
    EXPECT_EQ(gateway->messages.back()->messageId(), "commands.command-added");
    EXPECT_EQ(decodedPayload(*gateway->messages.back())["name"], Value("CommandsTestDeploy"));
    controller->stopAllMonitors();
    ZTCommandsBuffer::defaultBuffer()->setCallback(nullptr);
}
