#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/standins/defaults/KeyedArchive.h"
#include "platform/standins/defaults/UserDefaultsObject.h"
#include "tests/support/TempDir.h"

using zentari::platform::Array;
using zentari::platform::Map;
using zentari::platform::UserDefaults;
using zentari::platform::UserDefaultsObject;
using zentari::platform::Value;

namespace {

// Points the configuration folder at a private temporary one for the test's lifetime.
class ConfigFolder {
public:
    ConfigFolder()
    {
        const char* current = std::getenv("XDG_CONFIG_HOME");
        previous_ = current ? current : "";
        hadPrevious_ = current != nullptr;
        ::setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
    }
    ~ConfigFolder()
    {
        if (hadPrevious_)
            ::setenv("XDG_CONFIG_HOME", previous_.c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
    }

    std::string suiteFile(const std::string& suite) const { return dir.file("preferences/" + suite + ".plist"); }

    zt::test::TempDir dir;

private:
    std::string previous_;
    bool hadPrevious_ = false;
};

mode_t modeOf(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 0777 : 0;
}

}  // namespace

TEST(UserDefaultsObject, PersistsEveryKindOfWriteAsAPrivatePropertyList)
{
    ConfigFolder config;
    auto defaults = UserDefaultsObject::suiteNamed("com.example.persisted");
    EXPECT_EQ(defaults->getClass(), UserDefaultsObject::defaultsClass());
    const zentari::platform::Url link = *zentari::platform::Url::parse("https://example.com/path?q=1");
    const Map nested{{"list", Array{1, "two", zentari::platform::Date::fromSeconds(5)}}, {"bytes", zentari::platform::Bytes{1, 2, 3}}};

    EXPECT_TRUE(defaults->setObject("text", "name"));
    EXPECT_TRUE(defaults->setValue(Value(nested), "nested"));
    EXPECT_TRUE(defaults->setInteger(-7, "count"));
    EXPECT_TRUE(defaults->setBool(true, "flag"));
    EXPECT_TRUE(defaults->setDouble(2.5, "ratio"));
    EXPECT_TRUE(defaults->setFloat(0.5f, "half"));
    EXPECT_TRUE(defaults->setURL(Value(link), "link"));
    EXPECT_TRUE(defaults->setObject("gone", "removed"));
    EXPECT_TRUE(defaults->removeObjectForKey("removed"));
    EXPECT_TRUE(defaults->synchronize());

    const std::string file = config.suiteFile("com.example.persisted");
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(modeOf(config.dir.file("preferences")), 0700u);

    // Read back from the file alone, as the next run of the host would.
    auto reread = UserDefaultsObject::withSuite(std::make_shared<UserDefaults>("com.example.persisted", file));
    EXPECT_EQ(reread->objectForKey("name"), Value("text"));
    EXPECT_EQ(reread->objectForKey("nested"), Value(nested));
    EXPECT_EQ(reread->objectForKey("count"), Value(-7));
    EXPECT_TRUE(reread->objectForKey("flag").isBool());
    EXPECT_EQ(reread->objectForKey("ratio"), Value(2.5));
    EXPECT_EQ(reread->objectForKey("half").float64(), 0.5);
    EXPECT_EQ(reread->objectForKey("link"), Value(zentari::platform::KeyedArchive::archivedData(link)));
    EXPECT_EQ(reread->URLForKey("link"), Value(link));
    EXPECT_TRUE(reread->objectForKey("removed").isAbsent());
    EXPECT_EQ(reread->dictionaryRepresentation().size(), 7u);
}

TEST(UserDefaultsObject, ObjectsOfOneSuiteShareValuesButNotIdentity)
{
    ConfigFolder config;
    auto first = UserDefaultsObject::suiteNamed("com.example.shared");
    auto second = UserDefaultsObject::suiteNamed("com.example.shared");
    EXPECT_NE(first, second);
    ASSERT_TRUE(first->setObject("value", "key"));
    EXPECT_EQ(second->objectForKey("key"), Value("value"));
    EXPECT_EQ(UserDefaultsObject::standardUserDefaults(), UserDefaultsObject::standardUserDefaults());
}

TEST(UserDefaultsObject, RefusesWhatIsNoPropertyListAndStoresNothing)
{
    ConfigFolder config;
    auto defaults = UserDefaultsObject::suiteNamed("com.example.refusals");
    struct Case {
        const char* name;
        Value value;
        Value key;
        int64_t code;
    };
    const Case cases[] = {
        {"number key", "text", Value(5), UserDefaultsObject::kErrorKeyNotText},
        {"nil key", "text", Value(), UserDefaultsObject::kErrorKeyNotText},
        {"URL object", Value((*zentari::platform::Url::parse("https://example.com"))), "key", UserDefaultsObject::kErrorNotPropertyList},
        {"null in an array", Value(Array{1, Value::null()}), "key", UserDefaultsObject::kErrorNotPropertyList},
        {"number-keyed dictionary", Value(Map{{Value(1), "one"}}), "key", UserDefaultsObject::kErrorNotPropertyList},
        {"deep URL", Value(Map{{"a", Array{Value((*zentari::platform::Url::parse("https://x.test")))}}}), "key",
         UserDefaultsObject::kErrorNotPropertyList},
    };
    for (const auto& c : cases) {
        zentari::platform::Error error;
        EXPECT_FALSE(defaults->setObject(c.value, c.key, &error)) << c.name;
        EXPECT_EQ(error.domain(), UserDefaultsObject::kErrorDomain) << c.name;
        EXPECT_EQ(error.code(), c.code) << c.name;
    }
    zentari::platform::Error error;
    EXPECT_FALSE(defaults->setURL("https://example.com", "key", &error));
    EXPECT_EQ(error.code(), UserDefaultsObject::kErrorNotPropertyList);
    EXPECT_FALSE(defaults->removeObjectForKey(Value(3), &error));
    EXPECT_EQ(error.code(), UserDefaultsObject::kErrorKeyNotText);
    EXPECT_TRUE(defaults->dictionaryRepresentation().empty());
}

TEST(UserDefaultsObject, NilObjectsRemoveAndSynchronizeReportsAnUnwritableStore)
{
    ConfigFolder config;
    auto defaults = UserDefaultsObject::suiteNamed("com.example.nil");
    ASSERT_TRUE(defaults->setObject("value", "key"));
    EXPECT_TRUE(defaults->setObject(Value(), "key"));
    EXPECT_TRUE(defaults->objectForKey("key").isAbsent());
    ASSERT_TRUE(defaults->setObject("value", "key"));
    EXPECT_TRUE(defaults->setURL(Value(), "key"));
    EXPECT_TRUE(defaults->objectForKey("key").isAbsent());

    // A regular file where the store's folder should be: no user, root included, can write there.
    std::ofstream(config.dir.file("blocker")) << "not a folder";
    auto blocked = UserDefaultsObject::withSuite(std::make_shared<UserDefaults>("blocked", config.dir.file("blocker/blocked.plist")));
    EXPECT_TRUE(blocked->setObject("value", "key"));
    EXPECT_FALSE(blocked->synchronize());
}
