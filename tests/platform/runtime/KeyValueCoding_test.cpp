#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "FailureRecorder.h"
#include "platform/standins/runtime/ClassBuilder.h"
#include "platform/standins/runtime/KeyValueCoding.h"
#include "platform/standins/runtime/MessageSend.h"
#include "platform/standins/runtime/MutableArray.h"
#include "platform/standins/runtime/Runtime.h"

using namespace zentari::platform::runtime;
using zentari::platform::Value;

namespace {

class Settings : public Object {
public:
    std::optional<std::string> server;
    bool enabled = false;
    int32_t retries = 3;
    uint64_t flushInterval = 60;
    double ratio = 0.5;
    Id queue;
};

Class* settingsClass()
{
    static Class* cls = ClassBuilder("KVCTestSettings", rootClass())
                            .instancesOf<Settings>()
                            .property("server", "T@\"NSString\",C,N,V_server", &Settings::server)
                            .property("enabled", "TB,N,GisEnabled,V_enabled", &Settings::enabled)
                            .property("retries", "Ti,N,V_retries", &Settings::retries)
                            .property("flushInterval", "TQ,N,V_flushInterval", &Settings::flushInterval)
                            .property("ratio", "Td,N,V_ratio", &Settings::ratio)
                            .property("eventsQueue", "T@\"NSMutableArray\",&,N,V_queue", &Settings::queue)
                            .instanceMethod("explode", [](Object*) -> int { throw std::runtime_error("no"); })
                            .instanceMethod("takesArgument", [](Object*, int) -> int { return 1; })
                            .registerClass();
    return cls;
}

std::shared_ptr<Settings> newSettings()
{
    return std::static_pointer_cast<Settings>(settingsClass()->createInstance());
}

}  // namespace

TEST(KeyValueCoding, GettersBoxTheirValues)
{
    auto settings = newSettings();
    settings->server = "example.org";
    settings->queue = MutableArray::make({Value(1)});
    EXPECT_EQ(valueForKey(settings.get(), "server"), Value("example.org"));
    EXPECT_EQ(valueForKey(settings.get(), "enabled"), Value(false)) << "through the is<Key> getter";
    EXPECT_EQ(valueForKey(settings.get(), "retries"), Value(3));
    EXPECT_EQ(valueForKey(settings.get(), "flushInterval").kind(), Value::Kind::UInt);
    EXPECT_EQ(valueForKey(settings.get(), "ratio"), Value(0.5));
    EXPECT_EQ(objectFromValue(valueForKey(settings.get(), "eventsQueue")), settings->queue);
    settings->server.reset();
    EXPECT_TRUE(valueForKey(settings.get(), "server").isAbsent());
    // "description" is any object's getter.
    EXPECT_NE(valueForKey(settings.get(), "description").string()->find("KVCTestSettings"), std::string::npos);
}

TEST(KeyValueCoding, UnknownKeysAndOddGettersGiveAbsentWithoutThrowing)
{
    zt::test::FailureRecorder quiet;
    auto settings = newSettings();
    for (const char* key : {"missing", "", "explode", "takesArgument", "NeverInternedKeyName"})
        EXPECT_TRUE(valueForKey(settings.get(), key).isAbsent()) << key;
    EXPECT_TRUE(valueForKey(nullptr, "server").isAbsent());
    EXPECT_TRUE(Selector::existing("NeverInternedKeyName").isNull()) << "unknown keys are not interned";
}

TEST(KeyValueCoding, SettersTakeValuesOfAFittingKind)
{
    struct Case {
        const char* key;
        Value value;
        bool applied;
    };
    const Case cases[] = {
        {"server", Value("host"), true},
        {"server", Value(), true},  // nil empties an optional
        {"server", Value(5), false},
        {"enabled", Value(true), true},
        {"enabled", Value(1), true},  // numbers convert, as unboxing does
        {"enabled", Value(), false},  // nil for a bool
        {"enabled", Value("YES"), false},
        {"retries", Value(7u), true},
        {"retries", Value(int64_t(1) << 40), false},  // does not fit an int32
        {"retries", Value(2.0), true},
        {"flushInterval", Value(-1), false},
        {"ratio", Value(3), true},
        {"eventsQueue", Value(std::shared_ptr<const zentari::platform::Object>(MutableArray::make())), true},
        {"eventsQueue", Value("queue"), false},
        {"missing", Value(1), false},
        {"description", Value("x"), false},
    };
    for (const Case& c : cases) {
        auto settings = newSettings();
        Value before = valueForKey(settings.get(), c.key);
        EXPECT_EQ(setValueForKey(settings.get(), c.key, c.value), c.applied) << c.key << " = " << c.value.description();
        if (!c.applied) {
            EXPECT_EQ(valueForKey(settings.get(), c.key), before) << c.key << " unchanged";
        }
    }
    auto settings = newSettings();
    ASSERT_TRUE(setValueForKey(settings.get(), "retries", Value(9)));
    EXPECT_EQ(settings->retries, 9);
    EXPECT_FALSE(setValueForKey(nullptr, "retries", Value(9)));
}

TEST(KeyValueCoding, AccessGoesThroughHookedAccessors)
{
    auto settings = newSettings();
    Method* getter = settingsClass()->ownMethod(Selector::named("retries"));
    Imp previous = getter->setImplementation(makeImp([](Object*) -> int32_t { return 99; }));
    EXPECT_EQ(valueForKey(settings.get(), "retries"), Value(99));
    getter->setImplementation(previous);
    EXPECT_EQ(valueForKey(settings.get(), "retries"), Value(3));
}
