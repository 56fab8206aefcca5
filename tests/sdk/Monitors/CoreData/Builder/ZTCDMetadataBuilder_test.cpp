#include <gtest/gtest.h>

#include "Core/MessagePack/ZTMessagePackReader.h"
#include "Core/MessagePack/ZTMessagePackWriter.h"
#include "Core/Utilities/ZTPropertyAccessor.h"
#include "Monitors/CoreData/Observing/ZTCDOKeys.h"
#include "Monitors/CoreData/ZTCDMetadataBuilder.h"
#include "platform/standins/objectstore/AttributeDescription.h"
#include "platform/standins/objectstore/FetchedPropertyDescription.h"
#include "platform/standins/objectstore/ManagedObject.h"
#include "platform/standins/objectstore/ManagedObjectContext.h"
#include "platform/standins/objectstore/ManagedObjectModel.h"
#include "platform/standins/objectstore/ObjectStoreClasses.h"
#include "platform/standins/objectstore/PersistentStore.h"
#include "platform/standins/objectstore/PersistentStoreCoordinator.h"
#include "platform/standins/objectstore/RelationshipDescription.h"
#include "platform/standins/runtime/ClassBuilder.h"
#include "tests/support/TempDir.h"
#include "tests/support/WireForm.h"

namespace os = zentari::platform::objectstore;
using zentari::platform::Map;
using zentari::platform::Value;

namespace {

// The description as the service reads it.
Value onTheWire(const Map& description)
{
    ZTMessagePackWriter writer;
    writer.beginWrite();
    zentari::platform::Error error;
    EXPECT_TRUE(writer.appendObject(Value(description), &error)) << error.description();
    ZTMessagePackReader reader(*writer.result());
    return reader.readObject(&error);
}

// The observation hooks tag coordinators and contexts as they are made or wired; these tests
// describe untagged ones too.
void untag(zentari::platform::runtime::Object* object, const void* key)
{
    ZTPropertyAccessor::setAssociatedValue(Value(), object, key);
}

const Value& named(const Value& list, const std::string& name)
{
    static const Value absent;
    for (size_t i = 0; i < list.count(); ++i)
        if (list.at(i)["name"] == Value(name))
            return list.at(i);
    return absent;
}

std::shared_ptr<os::AttributeDescription> attribute(const std::string& name, int64_t type)
{
    return std::make_shared<os::AttributeDescription>(name, type);
}

// Item (abstract parent) <- Book; Book.author <-> Author.books (to-many, ordered, cascade);
// Book.shelf to-one without inverse; Book.similar fetched. Author and Book are generic objects.
struct Library {
    std::shared_ptr<os::EntityDescription> item = std::make_shared<os::EntityDescription>("Item", "Item");
    std::shared_ptr<os::EntityDescription> book = std::make_shared<os::EntityDescription>("Book");
    std::shared_ptr<os::EntityDescription> author = std::make_shared<os::EntityDescription>("Author");
    std::shared_ptr<os::EntityDescription> shelf = std::make_shared<os::EntityDescription>("Shelf", "Shelf");
    std::shared_ptr<os::ManagedObjectModel> model;

    Library()
    {
        auto code = attribute("code", os::kUUIDAttributeType);
        item->addProperty(code);
        os::EntityDescription::makeSubentity(item, book);

        auto title = attribute("title", os::kStringAttributeType);
        title->setAttributeValueClassName("NSString");
        title->setOptional(false);
        auto pages = attribute("pages", os::kInteger32AttributeType);
        pages->setDefaultValue(Value(100));
        auto cached = attribute("cached", os::kBinaryDataAttributeType);
        cached->setTransient(true);
        auto toAuthor = std::make_shared<os::RelationshipDescription>("author");
        toAuthor->setDestinationEntity(author);
        auto toShelf = std::make_shared<os::RelationshipDescription>("shelf");
        toShelf->setDestinationEntity(shelf);
        toShelf->setDeleteRule(os::kNoActionDeleteRule);
        book->addProperty(title);
        book->addProperty(pages);
        book->addProperty(cached);
        book->addProperty(toAuthor);
        book->addProperty(toShelf);
        book->addProperty(std::make_shared<os::FetchedPropertyDescription>("similar"));

        auto name = attribute("name", os::kStringAttributeType);
        auto books = std::make_shared<os::RelationshipDescription>("books");
        books->setDestinationEntity(book);
        books->setMaxCount(0);
        books->setMinCount(1);
        books->setOrdered(true);
        books->setDeleteRule(os::kCascadeDeleteRule);
        books->setInverseRelationship(toAuthor);
        toAuthor->setInverseRelationship(books);
        author->addProperty(name);
        author->addProperty(books);

        model = os::ManagedObjectModel::make({item, book, author, shelf});
    }
};

TEST(ZTCDMetadataValueTransformer, EnumerationsBecomeFixedWords)
{
    ZTCDMetadataValueTransformer transformer;
    const std::pair<int64_t, const char*> types[] = {
        {100, "integer16"}, {200, "integer32"},  {300, "integer64"}, {400, "decimal"},        {500, "double"},
        {600, "float"},     {700, "string"},     {800, "boolean"},   {900, "date"},           {1000, "binaryData"},
        {1100, "uuid"},     {1200, "uri"},       {1800, "transformable"}, {2000, "objectId"}, {0, "unknown"},
        {150, "unknown"},   {-1, "unknown"}};
    for (const auto& [type, text] : types)
        EXPECT_EQ(transformer.attributeType(type), text) << type;
    const std::pair<int64_t, const char*> rules[] = {{0, "noAction"}, {1, "nullify"}, {2, "cascade"}, {3, "deny"}, {4, "noAction"}};
    for (const auto& [rule, text] : rules)
        EXPECT_EQ(transformer.deleteRule(rule), text) << rule;
    const std::pair<int64_t, const char*> kinds[] = {{0, "confinement"}, {1, "privateQueue"}, {2, "mainQueue"}, {7, "confinement"}};
    for (const auto& [kind, text] : kinds)
        EXPECT_EQ(transformer.concurrencyType(kind), text) << kind;
}

TEST(ZTCDMetadataBuilder, ModelOnTheWireDescribesEntitiesAttributesAndRelationships)
{
    Library library;
    Value model = onTheWire(ZTCDMetadataBuilder().metadataForModel(library.model.get()));

    EXPECT_EQ(zt::test::keysOf(model), (std::set<std::string>{"entities"}));  // built in code: no name
    const Value& entities = model["entities"];
    ASSERT_EQ(entities.count(), 4u);
    EXPECT_EQ(entities.at(0)["name"], Value("Item"));

    const Value& item = named(entities, "Item");
    EXPECT_EQ(zt::test::keysOf(item), (std::set<std::string>{"name", "className", "subentities", "properties"}));
    EXPECT_EQ(item["subentities"], Value({Value(Map{{"name", "Book"}, {"className", "NSManagedObject"}})}));

    const Value& book = named(entities, "Book");
    EXPECT_EQ(book["superentityName"], Value("Item"));
    EXPECT_EQ(book["superentityClassName"], Value("Item"));
    EXPECT_TRUE(book["subentities"].isAbsent());
    const Value& attributes = book["properties"]["attributes"];
    ASSERT_EQ(attributes.count(), 4u);  // the inherited "code" first; the fetched property in no list
    EXPECT_EQ(attributes.at(0)["name"], Value("code"));
    EXPECT_EQ(attributes.at(0)["type"], Value("uuid"));
    EXPECT_EQ(named(attributes, "title"),
              Value(Map{{"optional", false}, {"transient", false}, {"name", "title"}, {"type", "string"}, {"className", "NSString"},
                        {"default", Value::null()}}));
    EXPECT_EQ(named(attributes, "pages")["className"], Value("id"));
    EXPECT_EQ(named(attributes, "pages")["default"].int64(), 100);
    EXPECT_EQ(named(attributes, "cached")["transient"], Value(true));

    const Value& relationships = book["properties"]["relationships"];
    ASSERT_EQ(relationships.count(), 2u);
    const Value& toAuthor = named(relationships, "author");
    EXPECT_EQ(toAuthor["destination"], Value("Author"));
    EXPECT_EQ(toAuthor["destinationClassName"], Value("NSManagedObject"));
    EXPECT_EQ(toAuthor["inverse"], Value("books"));
    EXPECT_EQ(toAuthor["inverseClassName"], Value("NSManagedObject"));
    EXPECT_EQ(toAuthor["tomany"], Value(false));
    EXPECT_EQ(toAuthor["deleteRule"], Value("nullify"));
    const Value& toShelf = named(relationships, "shelf");
    EXPECT_TRUE(toShelf["inverse"].isAbsent());
    EXPECT_TRUE(toShelf["inverseClassName"].isAbsent());
    EXPECT_EQ(toShelf["destinationClassName"], Value("Shelf"));
    EXPECT_EQ(toShelf["deleteRule"], Value("noAction"));

    const Value& books = named(named(entities, "Author")["properties"]["relationships"], "books");
    EXPECT_EQ(books["tomany"], Value(true));
    EXPECT_EQ(books["ordered"], Value(true));
    EXPECT_EQ(books["max"].uint64(), 0u);
    EXPECT_EQ(books["min"].uint64(), 1u);
    EXPECT_EQ(books["deleteRule"], Value("cascade"));
    EXPECT_EQ(books["inverseClassName"], Value("NSManagedObject"));

    EXPECT_EQ(zt::test::keysOf(named(entities, "Shelf")), (std::set<std::string>{"name", "className"}));
}

TEST(ZTCDMetadataBuilder, CoordinatorCarriesItsTagAndTheModelFileName)
{
    Library library;
    auto coordinator = os::PersistentStoreCoordinator::make(library.model);
    untag(coordinator.get(), &kCDOStoreCoordinatorUUIDKey);
    ZTCDMetadataBuilder builder;
    EXPECT_TRUE(builder.metadataForPSC(coordinator.get()).empty());  // untagged, unnamed, model from code

    ZTPropertyAccessor::setAssociatedValue(Value("Library.momd"), library.model.get(), &kCDOModelNameKey);
    coordinator->setName("main");
    std::string id = *assignUUID(coordinator.get(), &kCDOStoreCoordinatorUUIDKey);
    Value described = onTheWire(builder.metadataForPSC(coordinator.get()));
    EXPECT_EQ(described, Value(Map{{"uuid", id}, {"name", "main"}, {"modelName", "Library.momd"}}));
    EXPECT_EQ(builder.metadataForModel(library.model.get())["modelName"], Value("Library.momd"));
}

TEST(ZTCDMetadataBuilder, StoreTakesTheCoordinatorsIdWhileAddedAndItsOwnAfterRemoval)
{
    Library library;
    zt::test::TempDir folder;
    auto coordinator = os::PersistentStoreCoordinator::make(library.model);
    auto store = coordinator->addPersistentStore(os::PersistentStore::kSQLiteStoreType, zentari::platform::Url::fileUrl(folder.file("Library.sqlite")));
    ASSERT_TRUE(store);
    untag(coordinator.get(), &kCDOStoreCoordinatorUUIDKey);
    ZTCDMetadataBuilder builder;

    Value ownId = builder.metadataForStore(store.get())["uuid"];
    ASSERT_TRUE(ownId.isString());  // untagged coordinator: the store's own id, stable
    EXPECT_EQ(builder.metadataForStore(store.get())["uuid"], ownId);

    std::string coordinatorId = *assignUUID(coordinator.get(), &kCDOStoreCoordinatorUUIDKey);
    EXPECT_EQ(builder.metadataForStore(store.get()), (Map{{"uuid", coordinatorId}, {"storeType", "SQLite"}}));

    ASSERT_TRUE(coordinator->removePersistentStore(store));
    EXPECT_EQ(builder.metadataForStore(store.get())["uuid"], ownId);
}

TEST(ZTCDMetadataBuilder, ContextReadsIdsAndNeverAssignsThem)
{
    Library library;
    auto coordinator = os::PersistentStoreCoordinator::make(library.model);
    auto root = os::ManagedObjectContext::make(os::kMainQueueConcurrencyType);
    auto child = os::ManagedObjectContext::make(os::kPrivateQueueConcurrencyType);
    root->setPersistentStoreCoordinator(coordinator);
    child->setParentContext(root);
    for (auto* object : {static_cast<zentari::platform::runtime::Object*>(root.get()), static_cast<zentari::platform::runtime::Object*>(child.get())})
        untag(object, &kCDOManagedObjectContextUUIDKey);
    untag(coordinator.get(), &kCDOStoreCoordinatorUUIDKey);
    ZTCDMetadataBuilder builder;

    EXPECT_EQ(builder.metadataForContext(child.get()), (Map{{"concurrencyType", "privateQueue"}}));
    EXPECT_TRUE(ZTPropertyAccessor::associatedValueForKey(&kCDOManagedObjectContextUUIDKey, child.get()).isAbsent());

    std::string rootId = *assignUUID(root.get(), &kCDOManagedObjectContextUUIDKey);
    std::string childId = *assignUUID(child.get(), &kCDOManagedObjectContextUUIDKey);
    std::string coordinatorId = *assignUUID(coordinator.get(), &kCDOStoreCoordinatorUUIDKey);
    child->setName("background");
    EXPECT_EQ(onTheWire(builder.metadataForContext(child.get())),
              Value(Map{{"uuid", childId},
                        {"parentContext", rootId},
                        {"coordinatorUuid", coordinatorId},
                        {"concurrencyType", "privateQueue"},
                        {"name", "background"}}));
    EXPECT_EQ(builder.metadataForContext(root.get())["concurrencyType"], Value("mainQueue"));
}

TEST(ZTCDMetadataBuilder, ManagedObjectHasAStableIdAndItsOwnEntitysValues)
{
    Library library;
    auto coordinator = os::PersistentStoreCoordinator::make(library.model);
    ASSERT_TRUE(coordinator->addPersistentStore(os::PersistentStore::kInMemoryStoreType));
    auto context = os::ManagedObjectContext::make();
    context->setPersistentStoreCoordinator(coordinator);
    std::string contextId = *assignUUID(context.get(), &kCDOManagedObjectContextUUIDKey);
    auto first = os::ManagedObject::make(library.author, context);
    auto book = os::ManagedObject::make(library.book, context);
    ASSERT_TRUE(context->obtainPermanentIDsForObjects({first, book}));
    book->setValueForKey("title", Value("Dune"));
    book->setValueForKey("code", Value("6F9619FF-8B86-D011-B42D-00CF4FC964FF"));
    book->setValueForKey("unknown", Value(1));
    ZTCDMetadataBuilder builder;

    Value described = onTheWire(builder.metadataForManagedObject(book.get()));
    EXPECT_EQ(described["identifier"], Value("/Book/p1"));  // keys count per entity
    EXPECT_EQ(described["contextUuid"], Value(contextId));
    ASSERT_TRUE(described["uuid"].isString());
    EXPECT_EQ(builder.metadataForManagedObject(book.get())["uuid"], described["uuid"]);
    EXPECT_NE(builder.metadataForManagedObject(first.get())["uuid"], described["uuid"]);

    // Book's attributes although Author comes first with the same generic class name.
    Value values = described["values"];
    EXPECT_EQ(zt::test::keysOf(values), (std::set<std::string>{"code", "title", "pages", "cached", "author", "shelf"}));
    EXPECT_EQ(values["code"], Value("6F9619FF-8B86-D011-B42D-00CF4FC964FF"));
    EXPECT_EQ(values["title"], Value("Dune"));
    EXPECT_EQ(values["pages"], Value(100));  // the default, given at insertion
    EXPECT_TRUE(values["cached"].isNull());
    EXPECT_EQ(values["author"], Value("not implemented"));
    EXPECT_EQ(values["shelf"], Value("not implemented"));
}

TEST(ZTCDMetadataBuilder, ObjectOfAClassNoEntityNamesHasNoValues)
{
    Library library;
    auto coordinator = os::PersistentStoreCoordinator::make(library.model);
    auto context = os::ManagedObjectContext::make();
    context->setPersistentStoreCoordinator(coordinator);
    zentari::platform::runtime::ClassBuilder("LooseObject", os::ObjectStoreClasses::managedObject()).registerClass();
    auto loose = os::ManagedObject::make(library.shelf, context, "LooseObject");
    ASSERT_EQ(loose->className(), "LooseObject");
    untag(context.get(), &kCDOManagedObjectContextUUIDKey);

    Map described = ZTCDMetadataBuilder().metadataForManagedObject(loose.get());
    EXPECT_EQ(zt::test::keysOf(Value(described)), (std::set<std::string>{"uuid", "identifier"}));  // untagged context
}

}  // namespace
