#include <gtest/gtest.h>

#include "CommandFixtures.h"
#include "Monitors/Commands/ZTCommandResult.h"
#include "tests/support/TestModels.h"

using namespace zt::test;

namespace {

using ArgumentList = std::vector<std::pair<std::string, std::string>>;

ArgumentList argumentsOf(const ZTCommandInfo& info)
{
    ArgumentList arguments;
    for (const auto& argument : info.arguments()) {
        EXPECT_TRUE(argument->isRequired()) << argument->name();
        arguments.emplace_back(argument->name(), argument->type());
    }
    return arguments;
}

Value written(const ZTSerializable& object)
{
    ZTSerializer serializer;
    ZTResult result = serializer.serialize(object, object.classMapping());
    EXPECT_TRUE(result.success());
    return result.success() ? ZTMessagePackReader(*result.data()).readObject() : Value();
}

}  // namespace

TEST(ZTCommandInfo, ArgumentsAreTheClassesOwnPropertiesOfTheFourTypesInDeclarationOrder)
{
    ZTCommandInfo deploy(deployCommandClass());
    EXPECT_EQ(deploy.category(), "Other");
    EXPECT_EQ(deploy.name(), "CommandsTestDeploy");
    EXPECT_EQ(argumentsOf(deploy),
              (ArgumentList{{"server", "string"}, {"count", "number"}, {"force", "boolean"}, {"when", "date"}}));
    EXPECT_EQ(ZTCommand::identifier(deployCommandClass()), "Other.CommandsTestDeploy");

    ZTCommandInfo release(releaseCommandClass());
    EXPECT_EQ(release.category(), "Release");
    EXPECT_EQ(release.name(), "Ship it");
    EXPECT_EQ(argumentsOf(release), (ArgumentList{{"dryRun", "boolean"}, {"token", "string"}})) << "only its own properties";
    EXPECT_EQ(ZTCommand::identifier(releaseCommandClass()), "Release.Ship it");

    EXPECT_TRUE(ZTCommandInfo(ZTCommand::commandClass()).arguments().empty()) << "complete and fail are blocks";
    EXPECT_TRUE(ZTCommandInfo::argumentsFor(nullptr).empty());
}

TEST(ZTCommandInfo, OnlyTheExactTypeNamesAndTheBoolEncodingAreArgumentTypes)
{
    struct Case {
        const char* typeAttribute;
        const char* attributeType;
        std::optional<std::string> argumentType;
    };
    const Case cases[] = {
        {"B", "B", "boolean"},
        {"@\"NSString\"", "NSString", "string"},
        {"@\"NSNumber\"", "NSNumber", "number"},
        {"@\"NSDate\"", "NSDate", "date"},
        {"c", "c", std::nullopt},
        {"q", "q", std::nullopt},
        {"@", "id", std::nullopt},
        {"@?", "@?", std::nullopt},
        {"@\"NSMutableString\"", "NSMutableString", std::nullopt},
        {"@\"NSString<NSCopying>\"", "NSString<NSCopying>", std::nullopt},
        {"@\"", "@\"", std::nullopt},
        {"", "", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ZTCommandInfo::attributeType(c.typeAttribute), c.attributeType) << c.typeAttribute;
        EXPECT_EQ(ZTCommandInfo::argumentType(c.attributeType), c.argumentType) << c.typeAttribute;
    }
}

TEST(ZTCommandInfo, IsWrittenWithItsArgumentDescriptors)
{
    ZTCommandInfo info(releaseCommandClass());
    EXPECT_EQ(info.payloadId(), "command-added");
    EXPECT_EQ(written(info), Value(Map{{"category", "Release"},
                                       {"name", "Ship it"},
                                       {"arguments", Array{Map{{"name", "dryRun"}, {"type", "boolean"}, {"isRequired", true}},
                                                           Map{{"name", "token"}, {"type", "string"}, {"isRequired", true}}}}}));
    EXPECT_EQ(written(ZTCommandInfo(ZTCommand::commandClass()))["arguments"], Value(Array{}));
}

TEST(ZTCommandResult, WritesAModelAsItsOwnMapAndAnyOtherValueAsItsSafeForm)
{
    auto model = std::make_shared<const ZTTestEvent>("deployed");
    struct Case {
        Value response;
        Value written;
    };
    const Case cases[] = {
        {Value(std::shared_ptr<const zentari::platform::Object>(model)), Value(Map{{"name", "deployed"}})},
        {Value("done"), Value("done")},
        {Value(42), Value(42)},
        {Value(Array{1, "two"}), Value(Array{1, "two"})},
        {Value(zentari::platform::Date::fromMicroseconds(1797503063123000)), Value("2026-12-17 10:24:23.1230 +0000")},
        {Value(), Value::null()},
    };
    for (const auto& c : cases) {
        Value payload = written(ZTCommandResult(c.response));
        ASSERT_TRUE(payload.map()) << c.response.description();
        EXPECT_EQ(payload.map()->size(), 1u);
        EXPECT_EQ(payload["response"], c.written) << c.response.description();
    }
}

TEST(ZTRunCommandRequest, ReadsNameCategoryTypedAndEveryTextKeyedArgument)
{
    auto request =
        std::make_shared<ZTRunCommandRequest>(testPacket("commands.execute", 4,
                                                         Map{{"name", "Ship it"},
                                                             {"category", "Release"},
                                                             {"typed", true},
                                                             {"arguments", Map{{"dryRun", true}, {"token", "t"}, {5, "x"}}}}));
    EXPECT_EQ(request->name(), "Ship it");
    EXPECT_EQ(request->category(), "Release");
    EXPECT_TRUE(request->isTyped());
    ASSERT_EQ(request->arguments().size(), 2u);
    EXPECT_EQ(request->arguments()[0].name(), "dryRun");
    EXPECT_EQ(request->arguments()[0].value(), Value(true));
    EXPECT_EQ(request->arguments()[1].name(), "token");

    auto bare =
        std::make_shared<ZTRunCommandRequest>(testPacket("commands.execute", 4, Map{{"name", 3}, {"arguments", Array{1}}}));
    EXPECT_FALSE(bare->name());
    EXPECT_FALSE(bare->category());
    EXPECT_FALSE(bare->isTyped());
    EXPECT_TRUE(bare->arguments().empty());
}
