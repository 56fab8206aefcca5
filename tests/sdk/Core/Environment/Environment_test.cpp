#include <gtest/gtest.h>

#include <fstream>

#include "Core/Environment/ZTEnvironment.h"
#include "platform/system/PropertyList.h"
#include "tests/support/TempDir.h"

using zentari::platform::Map;
using zentari::platform::Value;

namespace {

ZTEnvironment environmentWithInfo(const zt::test::TempDir& dir, const Value& info)
{
    if (!info.isAbsent())
        zentari::platform::PropertyList::writeFile(dir.file("Info.plist"), info, 0600);
    return ZTEnvironment(zentari::platform::Bundle(dir.path()), nullptr);
}

}  // namespace

TEST(ZTEnvironment, InjectionIsAllowedWhateverTheInfoPlistSays)
{
    struct Case {
        const char* name;
        Value info;
        bool disabled;
    } cases[] = {
        {"no Info.plist", Value(), false},
        {"no Zentari entry", Map{{"Other", 1}}, false},
        {"Zentari not a dictionary", Map{{"Zentari", "yes"}}, false},
        {"check on", Map{{"Zentari", Map{{"ZTDisableEnvCheck", false}}}}, false},
        {"check off", Map{{"Zentari", Map{{"ZTDisableEnvCheck", true}}}}, true},
    };
    for (const auto& c : cases) {
        zt::test::TempDir dir;
        ZTEnvironment environment = environmentWithInfo(dir, c.info);
        EXPECT_EQ(environment.envCheckDisabledHere(), c.disabled) << c.name;
        EXPECT_TRUE(environment.injectionAllowedHere()) << c.name;
    }
    EXPECT_TRUE(ZTEnvironment::injectionAllowed());
    EXPECT_FALSE(ZTEnvironment::isAppStore());
}

TEST(ZTEnvironment, ConstantFacts)
{
    const ZTEnvironment& environment = ZTEnvironment::current();
    EXPECT_EQ(&environment, &ZTEnvironment::current());
    EXPECT_EQ(Value(environment.protocolVersion()).kind(), Value::Kind::UInt);
    EXPECT_EQ(environment.protocolVersion(), 2u);
    EXPECT_EQ(environment.deviceType(), "desktop");
    EXPECT_TRUE(environment.realDevice());
    EXPECT_EQ(environment.currentAppEnvironment(), 3u);
}

TEST(ZTEnvironment, FindsTheDictionaryResourceOnlyWhenPresent)
{
    zt::test::TempDir dir;
    ZTEnvironment::setResourceDirectoryOverride(dir.path());
    const ZTEnvironment& environment = ZTEnvironment::current();
    EXPECT_FALSE(environment.zstdDictionaryURL());
    EXPECT_FALSE(environment.zstdDictionaryHash());
    std::ofstream(dir.file("2kdict.zst")) << "";
    ASSERT_TRUE(environment.zstdDictionaryURL());
    EXPECT_EQ(environment.zstdDictionaryURL()->path(), dir.file("2kdict.zst"));
    EXPECT_EQ(environment.zstdDictionaryHash(), "d41d8cd98f00b204e9800998ecf8427e");
    ZTEnvironment::setResourceDirectoryOverride("");
}
