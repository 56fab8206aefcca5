#include <gtest/gtest.h>

#include "CommandFixtures.h"
#include "Monitors/Commands/ZTCreateKeychainItemCommand.h"
#include "Monitors/Commands/ZTListKeychainItemsCommand.h"
#include "Monitors/Commands/ZTReadKeychainItemCommand.h"
#include "platform/standins/keychain/KeychainKeys.h"
#include "platform/standins/keychain/MemoryKeychainBackend.h"
#include "platform/standins/keychain/SecItem.h"
#include "platform/standins/runtime/MessageSend.h"
#include "platform/system/Clock.h"
#include "tests/support/LogCapture.h"

using namespace zt::test;
using namespace zentari::platform::keychain;
using zentari::platform::Date;

namespace {

const Date kCreated = Date::fromMicroseconds(1797503063123000);
const Date kModified = Date::fromMicroseconds(1797506663123000);

// A memory keychain whose queries of some item classes fail with a given status.
class FaultyKeychain : public MemoryKeychainBackend {
public:
    explicit FaultyKeychain(std::map<std::string, OSStatus> faults) : faults_(std::move(faults)) {}

    OSStatus copyMatching(const Map& query, Value* result) override
    {
        auto fault = faults_.find(query[kSecClass].description());
        if (fault != faults_.end())
            return fault->second;
        return MemoryKeychainBackend::copyMatching(query, result);
    }

private:
    std::map<std::string, OSStatus> faults_;
};

// A started commands monitor on a keychain of its own, at a clock the test sets.
struct KeychainMonitor : WiredMonitor {
    explicit KeychainMonitor(std::shared_ptr<KeychainBackend> backend = std::make_shared<MemoryKeychainBackend>())
        : previous(setKeychainBackend(std::move(backend)))
    {
        zentari::platform::Clock::setCurrent(&clock);
        monitor->start();
    }
    ~KeychainMonitor()
    {
        zentari::platform::Clock::setCurrent(nullptr);
        setKeychainBackend(previous);
    }

    // The "response" of the command's answer.
    Value run(const std::string& name, const Map& arguments)
    {
        execute("Keychain", name, arguments);
        Value answer = lastExecuteAnswer();
        EXPECT_EQ(answer["success"], Value(1u)) << name;
        return answer["data"]["response"];
    }

    zentari::platform::FixedClock clock{kCreated};
    std::shared_ptr<KeychainBackend> previous;
};

Value status(OSStatus code, const char* text)
{
    return Value(Map{{"ossStatusCode", code}, {"readableOssStatusCode", text}});
}

const char* const kNoError = "No error.";
const char* const kNotFound = "The specified item could not be found in the keychain.";
const char* const kDuplicate = "The specified item already exists in the keychain.";

}  // namespace

TEST(ZTKeychainCommands, CreateReadUpdateAndDeleteAnInternetPasswordByItsServer)
{
    KeychainMonitor f;
    const Map item{{"server", "db.example.org"}, {"account", "admin"}, {"password", "s3cret-\u00e9"}};
    struct Step {
        const char* command;
        Map arguments;
        Value response;
    };
    const Step steps[] = {
        {"Read item", Map{{"server", "db.example.org"}}, status(errSecItemNotFound, kNotFound)},
        {"Update item", item, status(errSecItemNotFound, kNotFound)},
        {"Delete item", Map{{"server", "db.example.org"}}, status(errSecItemNotFound, kNotFound)},
        {"Create item", item, status(errSecSuccess, kNoError)},
        {"Create item", Map{{"server", "db.example.org"}, {"account", "admin"}, {"password", "other"}},
         status(errSecDuplicateItem, kDuplicate)},
    };
    for (const auto& step : steps)
        EXPECT_EQ(f.run(step.command, step.arguments), step.response) << step.command;

    Map read = *status(errSecSuccess, kNoError).map();
    read.set("credentials", Map{{"server", "db.example.org"},
                                {"account", "admin"},
                                {"password", "s3cret-\u00e9"},
                                {"creationDate", "2026-12-17 10:24:23.1230 +0000"},
                                {"modificationDate", "2026-12-17 10:24:23.1230 +0000"},
                                {"accessGroup", Value::null()}});
    EXPECT_EQ(f.run("Read item", Map{{"server", "db.example.org"}}), Value(read)) << "the duplicate changed nothing";

    f.clock.set(kModified);
    EXPECT_EQ(f.run("Update item", Map{{"server", "db.example.org"}, {"account", "root"}, {"password", "new"}}),
              status(errSecSuccess, kNoError));
    Value updated = f.run("Read item", Map{{"server", "db.example.org"}})["credentials"];
    EXPECT_EQ(updated["account"], Value("root"));
    EXPECT_EQ(updated["password"], Value("new"));
    EXPECT_EQ(updated["creationDate"], Value("2026-12-17 10:24:23.1230 +0000"));
    EXPECT_EQ(updated["modificationDate"], Value("2026-12-17 11:24:23.1230 +0000"));

    EXPECT_EQ(f.run("Delete item", Map{{"server", "db.example.org"}}), status(errSecSuccess, kNoError));
    EXPECT_EQ(f.run("Read item", Map{{"server", "db.example.org"}}), status(errSecItemNotFound, kNotFound));
}

TEST(ZTKeychainCommands, ArgumentsTheRequestLeavesOutAreEmptyTextAndPasswordsThatAreNoTextAreNil)
{
    KeychainMonitor f;
    EXPECT_EQ(f.run("Create item", Map{{"server", "cache.example.org"}}), status(errSecSuccess, kNoError));
    Value credentials = f.run("Read item", Map{{"server", "cache.example.org"}})["credentials"];
    EXPECT_EQ(credentials["account"], Value(""));
    EXPECT_EQ(credentials["password"], Value(""));

    ASSERT_EQ(SecItemAdd(Map{{kSecClass, kSecClassInternetPassword},
                             {kSecAttrServer, "binary.example.org"},
                             {kSecValueData, zentari::platform::Bytes{0xff, 0xfe}}}),
              errSecSuccess);
    credentials = f.run("Read item", Map{{"server", "binary.example.org"}})["credentials"];
    EXPECT_EQ(credentials["server"], Value("binary.example.org"));
    EXPECT_EQ(credentials["password"], Value::null());
    EXPECT_EQ(credentials["account"], Value::null());
}

TEST(ZTKeychainCommands, ListGivesTheAttributesOfEveryItemWithoutPasswords)
{
    KeychainMonitor f;
    EXPECT_EQ(f.run("List items", Map{}), status(errSecSuccess, kNoError)) << "no list key without items";

    ASSERT_EQ(SecItemAdd(Map{{kSecClass, kSecClassInternetPassword},
                             {kSecAttrServer, "b.example.org"},
                             {kSecAttrAccount, "bo"},
                             {kSecValueData, zentari::platform::Bytes{'p'}}}),
              errSecSuccess);
    ASSERT_EQ(SecItemAdd(Map{
                  {kSecClass, kSecClassGenericPassword}, {kSecAttrAccount, "generic"}, {kSecValueData, zentari::platform::Bytes{'q'}}}),
              errSecSuccess);
    Value listed = f.run("List items", Map{});
    EXPECT_EQ(listed["ossStatusCode"], Value(0));
    const Value& items = listed["credentialsList"];
    ASSERT_EQ(items.count(), 2u);
    EXPECT_EQ(items.at(0)["account"], Value("generic")) << "generic passwords come first";
    EXPECT_EQ(items.at(1)["server"], Value("b.example.org"));
    for (size_t i = 0; i < items.count(); ++i) {
        EXPECT_EQ(items.at(i)["password"], Value::null());
        EXPECT_EQ(items.at(i)["creationDate"], Value("2026-12-17 10:24:23.1230 +0000"));
    }
}

TEST(ZTKeychainCommands, ListReportsTheLastFailureOfAClassAndStillListsTheOthers)
{
    struct Case {
        std::map<std::string, OSStatus> faults;
        OSStatus reported;
    };
    const Case cases[] = {
        {{{"cert", errSecAuthFailed}}, errSecAuthFailed},
        {{{"genp", errSecAuthFailed}}, errSecAuthFailed},  // a later class's success does not clear it
        {{{"genp", errSecAuthFailed}, {"idnt", errSecInteractionNotAllowed}}, errSecInteractionNotAllowed},
        {{{"keys", -99999}}, -99999},
    };
    for (const auto& c : cases) {
        KeychainMonitor f(std::make_shared<FaultyKeychain>(c.faults));
        ASSERT_EQ(SecItemAdd(Map{{kSecClass, kSecClassInternetPassword}, {kSecAttrServer, "a.example.org"}}), errSecSuccess);
        Value listed = f.run("List items", Map{});
        EXPECT_EQ(listed["ossStatusCode"], Value(c.reported));
        if (auto text = SecCopyErrorMessageString(c.reported))
            EXPECT_EQ(listed["readableOssStatusCode"], Value(*text));
        else
            EXPECT_EQ(listed["readableOssStatusCode"], Value::null()) << "no text for a status the system does not know";
        ASSERT_EQ(listed["credentialsList"].count(), 1u);
        EXPECT_EQ(listed["credentialsList"].at(0)["server"], Value("a.example.org"));
    }
}

TEST(ZTKeychainCommands, AreAnnouncedInTheKeychainCategoryWithTheirStringArguments)
{
    KeychainMonitor f;
    auto events = f.messagesNamed("commands.command-added");
    ASSERT_EQ(events.size(), 5u);
    auto arguments = [](std::initializer_list<const char*> names) {
        Array list;
        for (const char* name : names)
            list.push_back(Map{{"name", name}, {"type", "string"}, {"isRequired", true}});
        return Value(list);
    };
    const Value expected[] = {
        Map{{"category", "Keychain"}, {"name", "Create item"}, {"arguments", arguments({"account", "password", "server"})}},
        Map{{"category", "Keychain"}, {"name", "Read item"}, {"arguments", arguments({"server"})}},
        Map{{"category", "Keychain"}, {"name", "Update item"}, {"arguments", arguments({"account", "password", "server"})}},
        Map{{"category", "Keychain"}, {"name", "Delete item"}, {"arguments", arguments({"server"})}},
        Map{{"category", "Keychain"}, {"name", "List items"}, {"arguments", Array{}}},
    };
    for (size_t i = 0; i < events.size(); ++i)
        EXPECT_EQ(decodedPayload(*events[i]), expected[i]);
}

TEST(ZTKeychainCommands, NeitherDescriptionsNorLogsShowThePassword)
{
    LogCapture log;
    KeychainMonitor f;
    std::shared_ptr<ZTCommand> created;
    f.monitor->registerCommand(ZTCreateKeychainItemCommand::commandClass(),
                               [&, inner = ZTCreateKeychainItemCommand::callbackWithKeychainService(f.monitor->keychain())](
                                   const std::shared_ptr<ZTCommand>& command) {
                                   created = command;
                                   inner(command);
                               });
    f.run("Create item", Map{{"server", "mail.example.org"}, {"account", "me"}, {"password", "correct-horse-battery"}});
    f.run("Read item", Map{{"server", "mail.example.org"}});
    ASSERT_TRUE(created);

    auto describe = [](const std::shared_ptr<ZTCommand>& command) {
        return zentari::platform::runtime::msgSend<std::string>(command, zentari::platform::runtime::Selector::named("description"));
    };
    std::string description = describe(created);
    EXPECT_EQ(description, created->defaultDescription() + " - (me : ******** : mail.example.org)");
    auto readCommand = ZTReadKeychainItemCommand::commandClass()->createInstance();
    std::static_pointer_cast<ZTReadKeychainItemCommand>(readCommand)->server = "mail.example.org";
    EXPECT_EQ(describe(std::static_pointer_cast<ZTCommand>(readCommand)),
              readCommand->defaultDescription() + " - (mail.example.org)");
    auto listCommand = std::static_pointer_cast<ZTCommand>(ZTListKeychainItemsCommand::commandClass()->createInstance());
    EXPECT_EQ(describe(listCommand), listCommand->defaultDescription());

    ASSERT_FALSE(log.entries().empty());
    for (const auto& entry : log.entries()) {
        EXPECT_EQ(entry.message.find("correct-horse"), std::string::npos) << entry.message;
        EXPECT_EQ(Value(entry.extra).description().find("correct-horse"), std::string::npos) << entry.message;
    }
}

TEST(ZTKeychainCommands, CompleteWithNothingOnceTheServiceIsGone)
{
    KeychainMonitor f;
    auto service = std::make_shared<ZTKeychainService>();
    f.monitor->registerCommand(ZTListKeychainItemsCommand::commandClass(),
                               ZTListKeychainItemsCommand::callbackWithKeychainService(service));
    service.reset();
    f.execute("Keychain", "List items", Map{});
    EXPECT_EQ(f.lastExecuteAnswer()["data"], Value(Map{{"response", Value::null()}}));
}
