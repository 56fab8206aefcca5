#include <gtest/gtest.h>

#include <fstream>

#include "Core/Utilities/ZTPropertyAccessor.h"
#include "Monitors/CoreData/Observing/ZTCDOKeys.h"
#include "Monitors/CoreData/ZTCDMetadataBuilder.h"
#include "platform/standins/objectstore/ManagedObjectModel.h"
#include "platform/standins/objectstore/PersistentStoreCoordinator.h"
#include "tests/support/TempDir.h"
#include "tests/support/WireForm.h"

namespace os = zentari::platform::objectstore;
using zentari::platform::Map;
using zentari::platform::Value;

namespace {

constexpr const char* kLibraryModel = R"({"entities": [
  {"name": "Item", "className": "Item", "properties": [{"kind": "attribute", "name": "code", "type": 1100}]},
  {"name": "Book", "parent": "Item", "properties": [
     {"kind": "attribute", "name": "title", "type": 700, "valueClassName": "NSString", "optional": false, "default": "Untitled"},
     {"kind": "relationship", "name": "author", "destination": "Author", "inverse": "books"},
     {"kind": "fetched", "name": "similar"}]},
  {"name": "Author", "properties": [
     {"kind": "relationship", "name": "books", "destination": "Book", "inverse": "author", "max": 0, "ordered": true,
      "deleteRule": 3}]}]})";

std::string written(const zt::test::TempDir& dir, const std::string& name, const std::string& contents)
{
    std::ofstream(dir.file(name)) << contents;
    return dir.file(name);
}

TEST(ModelFile, LoadedModelCarriesTheFileNameIntoItsCoordinator)
{
    zt::test::TempDir dir;
    auto model = os::ManagedObjectModel::makeWithContentsOfURL(zentari::platform::Url::fileUrl(written(dir, "Library.momd", kLibraryModel)));
    ASSERT_TRUE(model);
    auto coordinator = os::PersistentStoreCoordinator::make(model);
    ZTCDMetadataBuilder builder;
    Map psc = builder.metadataForPSC(coordinator.get());
    EXPECT_EQ(psc["modelName"], Value("Library.momd"));
    EXPECT_EQ(psc["uuid"], ZTPropertyAccessor::associatedValueForKey(&kCDOStoreCoordinatorUUIDKey, coordinator.get()));

    Value described = Value(builder.metadataForModel(model.get()));
    ASSERT_EQ(described["entities"].count(), 3u);
    const Value& book = described["entities"].at(1);
    EXPECT_EQ(book["superentityClassName"], Value("Item"));
    EXPECT_EQ(book["properties"]["attributes"].count(), 2u);
    EXPECT_EQ(book["properties"]["attributes"].at(1)["default"], Value("Untitled"));
    EXPECT_EQ(book["properties"]["attributes"].at(1)["optional"], Value(false));
    ASSERT_EQ(book["properties"]["relationships"].count(), 1u);
    EXPECT_EQ(book["properties"]["relationships"].at(0)["inverse"], Value("books"));
    const Value& books = described["entities"].at(2)["properties"]["relationships"].at(0);
    EXPECT_EQ(books["deleteRule"], Value("deny"));
    EXPECT_EQ(books["tomany"], Value(true));
}

TEST(ModelFile, UnreadableFilesGiveNoModel)
{
    zt::test::TempDir dir;
    const std::pair<const char*, const char*> cases[] = {
        {"broken.momd", "{\"entities\": ["},
        {"unknown-destination.momd", R"({"entities": [{"name": "A", "properties": [{"kind": "relationship", "name": "r", "destination": "B"}]}]})"},
        {"cycle.momd", R"({"entities": [{"name": "A", "parent": "B"}, {"name": "B", "parent": "A"}]})"},
        {"duplicate.momd", R"({"entities": [{"name": "A"}, {"name": "A"}]})"},
        {"kind.momd", R"({"entities": [{"name": "A", "properties": [{"kind": "index", "name": "i"}]}]})"},
    };
    for (const auto& [name, contents] : cases)
        EXPECT_FALSE(os::ManagedObjectModel::makeWithContentsOfURL(zentari::platform::Url::fileUrl(written(dir, name, contents)))) << name;
    EXPECT_FALSE(os::ManagedObjectModel::makeWithContentsOfURL(zentari::platform::Url::fileUrl(dir.file("missing.momd"))));
}

}  // namespace
