#include <gtest/gtest.h>

#include <atomic>

#include "Core/ObjectMapping/ZTEKMapper.h"
#include "Core/ObjectMapping/ZTEKSerializer.h"
#include "MappingFixtures.h"
#include "platform/text/Json.h"

using namespace zt::test;

namespace {

// An answer of the session API, read from JSON.
struct Session final : ZTModel<Session, "Session"> {
    std::optional<std::string> dispatcherAddress;
    std::optional<std::string> connectionToken;
    int64_t sessionId = -1;
    std::optional<zentari::platform::Url> sessionURL;
    std::optional<zentari::platform::Date> created;
    bool compress = true;
    uint8_t retries = 3;
    std::optional<std::string> region;
    std::shared_ptr<Child> child;
    std::vector<std::shared_ptr<Child>> children;

    static ZTEKObjectMapping objectMapping()
    {
        return ZTEKObjectMapping::mappingForClass<Self>([](auto& m) {
            m.map("dispatcherAddress", &Self::dispatcherAddress);
            m.map("connectionToken", &Self::connectionToken);
            m.map("id", &Self::sessionId);
            m.map("sessionUrl", &Self::sessionURL);
            m.map("created", &Self::created);
            m.map("compress", &Self::compress);
            m.map("retries", &Self::retries);
            m.map("where.region", &Self::region);
            m.map("kind", [](const Session&) { return Value("session"); });
            m.hasOne("child", &Self::child);
            m.hasMany("children", &Self::children);
        });
    }
};

Value json(const std::string& text)
{
    auto value = zentari::platform::Json::parse(text);
    EXPECT_TRUE(value) << text;
    return value.value_or(Value());
}

std::shared_ptr<Session> mapped(const Value& representation)
{
    return ZTEKMapper::objectFromExternalRepresentation<Session>(representation);
}

}  // namespace

TEST(ZTEKMapper, FillsEveryKindOfPropertyFromAGoodAnswer)
{
    auto session = mapped(json(R"({"dispatcherAddress": "wss://d.example.org", "connectionToken": "tok", "id": 77,
        "sessionUrl": "https://app.example.org/s/77", "created": "2026-12-17 10:24:23.1230 +0000", "compress": false,
        "retries": 5, "where": {"region": "eu"}, "kind": "ignored",
        "child": {"label": "c"}, "children": [{"label": "a"}, "not a map", {"label": "b"}]})"));
    ASSERT_TRUE(session);
    EXPECT_EQ(session->dispatcherAddress, "wss://d.example.org");
    EXPECT_EQ(session->connectionToken, "tok");
    EXPECT_EQ(session->sessionId, 77);
    ASSERT_TRUE(session->sessionURL);
    EXPECT_EQ(session->sessionURL->absoluteString(), "https://app.example.org/s/77");
    EXPECT_EQ(session->created, zentari::platform::Date::fromMicroseconds(1797503063123000));
    EXPECT_FALSE(session->compress);
    EXPECT_EQ(session->retries, 5);
    EXPECT_EQ(session->region, "eu");
    ASSERT_TRUE(session->child);
    EXPECT_EQ(session->child->label, "c");
    ASSERT_EQ(session->children.size(), 2u);
    EXPECT_EQ(session->children[1]->label, "b");

    // What the dictionary serializer writes reads back the same.
    Map written = ZTEKSerializer::serializeObject(*session, Session::objectMapping());
    auto again = mapped(Value(written));
    EXPECT_EQ(ZTEKSerializer::serializeObject(*again, Session::objectMapping()), written);
}

TEST(ZTEKMapper, MissingAndNullValuesKeepScalarsAndMakeObjectsNil)
{
    for (const char* text : {R"({})", R"({"dispatcherAddress": null, "connectionToken": null, "id": null, "sessionUrl": null,
        "created": null, "compress": null, "retries": null, "where": null, "child": null, "children": null})"}) {
        Session session;
        session.dispatcherAddress = "old";
        session.sessionURL = zentari::platform::Url::parse("https://old");
        session.region = "old";
        session.child = std::make_shared<Child>();
        session.children = {std::make_shared<Child>()};
        ZTEKMapper::fillObject(session, json(text), Session::objectMapping());
        EXPECT_EQ(session.dispatcherAddress, std::nullopt) << text;
        EXPECT_EQ(session.sessionURL, std::nullopt);
        EXPECT_EQ(session.region, std::nullopt);
        EXPECT_EQ(session.child, nullptr);
        EXPECT_TRUE(session.children.empty());
        EXPECT_EQ(session.sessionId, -1);
        EXPECT_TRUE(session.compress);
        EXPECT_EQ(session.retries, 3);
    }
}

TEST(ZTEKMapper, ValuesOfTheWrongKindLeaveTheirPropertyAsItWas)
{
    struct Case {
        const char* json;
        std::function<bool(const Session&)> expected;
        size_t warnings;
    };
    const Case cases[] = {
        {R"({"id": "12"})", [](const Session& s) { return s.sessionId == -1; }, 1},
        {R"({"id": 12.9})", [](const Session& s) { return s.sessionId == 12; }, 0},
        {R"({"id": true})", [](const Session& s) { return s.sessionId == 1; }, 0},
        {R"({"id": 1e30})", [](const Session& s) { return s.sessionId == -1; }, 1},
        {R"({"retries": 300})", [](const Session& s) { return s.retries == 3; }, 1},
        {R"({"retries": -1})", [](const Session& s) { return s.retries == 3; }, 1},
        {R"({"compress": 0})", [](const Session& s) { return !s.compress; }, 0},
        {R"({"compress": "no"})", [](const Session& s) { return s.compress; }, 1},
        {R"({"dispatcherAddress": 5})", [](const Session& s) { return s.dispatcherAddress == "old"; }, 1},
        {R"({"dispatcherAddress": ["a"]})", [](const Session& s) { return s.dispatcherAddress == "old"; }, 1},
        {R"({"sessionUrl": ""})", [](const Session& s) { return !s.sessionURL; }, 0},
        {R"({"sessionUrl": "no scheme"})", [](const Session& s) { return !s.sessionURL; }, 0},
        {R"({"sessionUrl": 7})", [](const Session& s) { return s.sessionURL && s.sessionURL->absoluteString() == "https://old"; }, 1},
        {R"({"created": "yesterday"})", [](const Session& s) { return !s.created; }, 0},
        {R"({"created": 1797503063})", [](const Session& s) { return s.created == zentari::platform::Date::fromMicroseconds(5); }, 1},
        // A non-map where a nested map is expected reads as absent.
        {R"({"where": "eu"})", [](const Session& s) { return !s.region; }, 0},
        {R"({"where": ["eu"]})", [](const Session& s) { return !s.region; }, 0},
        {R"({"child": "c"})", [](const Session& s) { return !s.child; }, 0},
        {R"({"child": [{"label": "c"}]})", [](const Session& s) { return !s.child; }, 0},
        {R"({"children": {"label": "c"}})", [](const Session& s) { return s.children.empty(); }, 0},
        {R"({"children": ["a", 1, null]})", [](const Session& s) { return s.children.empty(); }, 0},
    };
    for (const auto& c : cases) {
        Session session;
        session.dispatcherAddress = "old";
        session.sessionURL = zentari::platform::Url::parse("https://old");
        session.created = zentari::platform::Date::fromMicroseconds(5);
        session.region = "old";
        session.child = std::make_shared<Child>();
        session.children = {std::make_shared<Child>()};
        LogCapture log;
        ZTEKMapper::fillObject(session, json(c.json), Session::objectMapping());
        EXPECT_TRUE(c.expected(session)) << c.json;
        EXPECT_EQ(log.countAtLevel(8), c.warnings) << c.json;
    }
}

TEST(ZTEKMapper, CallsValueBlocksForNullButNotForAMissingKey)
{
    auto calls = std::make_shared<std::vector<Value>>();
    ZTEKObjectMapping mapping = Session::objectMapping();
    mapping.propertyMapping("connectionToken")->setValueBlock([calls](const std::string& keyPath, const Value& value) {
        calls->push_back(value);
        EXPECT_EQ(keyPath, "connectionToken");
        return value.isNull() ? Value("was null") : Value("seen " + *value.string());
    });
    mapping.propertyMapping("dispatcherAddress")->setCanMapValue(false);

    Session session;
    ZTEKMapper::fillObject(session, json(R"({"dispatcherAddress": "ignored"})"), mapping);
    EXPECT_TRUE(calls->empty());
    EXPECT_EQ(session.dispatcherAddress, std::nullopt);
    ZTEKMapper::fillObject(session, json(R"({"connectionToken": null})"), mapping);
    EXPECT_EQ(session.connectionToken, "was null");
    ZTEKMapper::fillObject(session, json(R"({"connectionToken": "t"})"), mapping);
    EXPECT_EQ(session.connectionToken, "seen t");
    EXPECT_EQ(*calls, (std::vector<Value>{Value::null(), Value("t")}));
}

TEST(ZTEKMapper, ConditionsDecideWhetherARelationIsRead)
{
    auto seen = std::make_shared<Value>();
    ZTEKObjectMapping mapping = ZTEKObjectMapping::mappingForClass<Parent>([seen](auto& m) {
        m.hasOne("child", &Parent::child).setCondition([seen](const Value& representation) {
            *seen = representation;
            return representation["read"].boolValue();
        });
        m.hasMany("children", &Parent::children).setCondition([](const Value&) { return false; });
    });
    Parent parent;
    parent.child = std::make_shared<Child>("kept");
    parent.children = std::vector<std::shared_ptr<Child>>{};
    Value skipped(Map{{"read", false}, {"child", Map{{"label", "new"}}}, {"children", Value()}});
    ZTEKMapper::fillObject(parent, skipped, mapping);
    EXPECT_EQ(parent.child->label, "kept");
    EXPECT_TRUE(parent.children);
    EXPECT_EQ(*seen, skipped);

    ZTEKMapper::fillObject(parent, Value(Map{{"read", true}, {"child", Map{{"label", "new"}}}}), mapping);
    EXPECT_EQ(parent.child->label, "new");
}

TEST(ZTEKMapper, GivesNoObjectForWhatIsNotAMapAndLeavesObjectsOfAnotherClassAlone)
{
    EXPECT_EQ(mapped(Value("text")), nullptr);
    EXPECT_EQ(mapped(Value({1, 2})), nullptr);
    EXPECT_EQ(mapped(Value()), nullptr);
    ASSERT_NE(mapped(Value(Map{})), nullptr);
    EXPECT_EQ(mapped(Value(Map{}))->sessionId, -1);

    // Envelope has no empty-made data class: a run-time class cannot be read back.
    auto relation = ZTEKObjectMapping::mappingForClass<Envelope>([](auto& m) { m.hasOne("data", &Envelope::data); });
    auto envelope = ZTEKMapper::objectFromExternalRepresentation(Value(Map{{"data", Map{{"label", "x"}}}}), relation);
    ASSERT_NE(envelope, nullptr);
    EXPECT_TRUE(std::static_pointer_cast<Envelope>(envelope)->data.isAbsent());

    LogCapture log;
    Child child("mine");
    ZTEKMapper::fillObject(child, Value(Map{{"id", 3}}), Session::objectMapping());
    EXPECT_EQ(child.label, "mine");
    auto wrongClass = ZTEKObjectMapping::mappingForClass<Parent>([](auto& m) { m.hasOne("child", &Parent::child, Item::objectMapping()); });
    Parent parent;
    parent.child = std::make_shared<Child>("kept");
    ZTEKMapper::fillObject(parent, Value(Map{{"child", Map{{"id", "1"}}}}), wrongClass);
    EXPECT_EQ(parent.child->label, "kept");
    EXPECT_EQ(log.countAtLevel(16), 1u);
    EXPECT_EQ(log.countAtLevel(8), 1u);
}

TEST(ZTEKMapper, ReadsListsWithTheRelationsMappingForEachElement)
{
    const ZTEKObjectMapping mapping = Parent::objectMapping();
    const ZTEKRelationshipMapping& relation = mapping.hasManyMappings()[0];
    auto objects = ZTEKMapper::arrayOfObjectsFromExternalRepresentation(
        Value({Value(Map{{"label", "a"}}), Value("skip"), Value(Map{})}), relation);
    ASSERT_TRUE(objects);
    ASSERT_EQ(objects->size(), 2u);
    EXPECT_EQ(std::static_pointer_cast<Child>((*objects)[0])->label, "a");
    EXPECT_EQ(std::static_pointer_cast<Child>((*objects)[1])->label, std::nullopt);
    EXPECT_FALSE(ZTEKMapper::arrayOfObjectsFromExternalRepresentation(Value(Map{}), relation));
}
