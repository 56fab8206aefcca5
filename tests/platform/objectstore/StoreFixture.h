/*
 * Builds a small object schema in code and gives a test the stack to use it: a coordinator, one
 * store at a path in a temporary folder, and a context. A test calls openStore first, because
 * insert, book and fetch fall back to the fixture's context, which is null until then. The entity
 * descriptions in library are the ones the model was made from, so tests pass them straight to
 * insert, while requests name entities by string.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/standins/objectstore/AttributeDescription.h"
#include "platform/standins/objectstore/FetchRequest.h"
#include "platform/standins/objectstore/ManagedObject.h"
#include "platform/standins/objectstore/ManagedObjectContext.h"
#include "platform/standins/objectstore/ManagedObjectModel.h"
#include "platform/standins/objectstore/PersistentStore.h"
#include "platform/standins/objectstore/PersistentStoreCoordinator.h"
#include "platform/standins/objectstore/RelationshipDescription.h"
#include "tests/support/TempDir.h"

namespace zt::test {

namespace os = zentari::platform::objectstore;

// Author.books <-> Book.author (to-many, cascade / to-one, nullify); Author.favourites, ordered,
// without inverse; Shelf.books <-> Book.shelf (deny / nullify); Novel is a Book; Sample holds one
// attribute of every type.
struct LibraryModel {
    // The entities are made by member initialisers, before the constructor body runs, so
    // relationships can point in both directions: books needs book as its destination, and
    // bookAuthor needs author.
    std::shared_ptr<os::EntityDescription> author = std::make_shared<os::EntityDescription>("Author");
    std::shared_ptr<os::EntityDescription> book = std::make_shared<os::EntityDescription>("Book");
    std::shared_ptr<os::EntityDescription> novel = std::make_shared<os::EntityDescription>("Novel");
    std::shared_ptr<os::EntityDescription> shelf = std::make_shared<os::EntityDescription>("Shelf");
    std::shared_ptr<os::EntityDescription> sample = std::make_shared<os::EntityDescription>("Sample");
    std::shared_ptr<os::ManagedObjectModel> model;

    static std::shared_ptr<os::AttributeDescription> attribute(const std::string& name, int64_t type, bool optional = true)
    {
        auto made = std::make_shared<os::AttributeDescription>(name, type);
        made->setOptional(optional);
        return made;
    }
    // A max of 0 makes the relationship to-many and 1 makes it to-one, as the constructor uses it.
    static std::shared_ptr<os::RelationshipDescription> relationship(const std::string& name, const std::shared_ptr<os::EntityDescription>& to,
                                                                     uint64_t max, int64_t rule)
    {
        auto made = std::make_shared<os::RelationshipDescription>(name);
        made->setDestinationEntity(to);
        made->setMaxCount(max);
        made->setDeleteRule(rule);
        return made;
    }
    // Sets both directions, so one call is enough for a pair. Both relationships must exist by
    // then, which is why books is paired only after bookAuthor is made.
    static void inverses(const std::shared_ptr<os::RelationshipDescription>& a, const std::shared_ptr<os::RelationshipDescription>& b)
    {
        a->setInverseRelationship(b);
        b->setInverseRelationship(a);
    }

    LibraryModel()
    {
        author->addProperty(attribute("name", os::kStringAttributeType, false));
        auto books = relationship("books", book, 0, os::kCascadeDeleteRule);
        auto favourites = relationship("favourites", book, 0, os::kNullifyDeleteRule);
        favourites->setOrdered(true);
        author->addProperty(books);
        author->addProperty(favourites);

        book->addProperty(attribute("title", os::kStringAttributeType, false));
        auto pages = attribute("pages", os::kInteger32AttributeType);
        // The same number as the default argument of book(); keep the two equal if tests are to
        // see one default page count.
        pages->setDefaultValue(zentari::platform::Value(100));
        book->addProperty(pages);
        auto bookAuthor = relationship("author", author, 1, os::kNullifyDeleteRule);
        auto bookShelf = relationship("shelf", shelf, 1, os::kNullifyDeleteRule);
        book->addProperty(bookAuthor);
        book->addProperty(bookShelf);
        inverses(books, bookAuthor);
        // Novel declares only genre itself. Title, pages, author and shelf are declared once, on
        // Book.
        os::EntityDescription::makeSubentity(book, novel);
        novel->addProperty(attribute("genre", os::kStringAttributeType));

        shelf->addProperty(attribute("label", os::kStringAttributeType));
        auto shelved = relationship("books", book, 0, os::kDenyDeleteRule);
        shelf->addProperty(shelved);
        inverses(shelved, bookShelf);

        // Each attribute is optional, as attribute() is called without its third argument, so a
        // test may fill in just the one it is about.
        for (auto [name, type] : std::vector<std::pair<const char*, int64_t>>{
                 {"i16", os::kInteger16AttributeType}, {"i32", os::kInteger32AttributeType}, {"i64", os::kInteger64AttributeType},
                 {"decimal", os::kDecimalAttributeType}, {"dbl", os::kDoubleAttributeType}, {"flt", os::kFloatAttributeType},
                 {"text", os::kStringAttributeType}, {"flag", os::kBooleanAttributeType}, {"when", os::kDateAttributeType},
                 {"bytes", os::kBinaryDataAttributeType}, {"uuid", os::kUUIDAttributeType}, {"link", os::kURIAttributeType},
                 {"custom", os::kTransformableAttributeType}, {"reference", os::kObjectIDAttributeType}})
            sample->addProperty(attribute(name, type));
        // Made last, when the properties, inverses and the subentity link of the entities are
        // complete.
        model = os::ManagedObjectModel::make({author, book, novel, shelf, sample});
    }
};

// A coordinator over the library model with one store, and a confinement context on it.
class StoreTest : public ::testing::Test {
public:
    // A second call builds a new coordinator, store and context over the same path, so a test can
    // reopen the file. ASSERT_TRUE returns from this function only: after a failure the context is
    // not replaced, and the calling test runs on unless it checks HasFatalFailure().
    void openStore(const std::string& type = os::PersistentStore::kSQLiteStoreType)
    {
        coordinator = os::PersistentStoreCoordinator::make(library.model);
        zentari::platform::Error error;
        store = coordinator->addPersistentStore(type, zentari::platform::Url::fileUrl(storePath()), {}, &error);
        ASSERT_TRUE(store) << error.description();
        context = os::ManagedObjectContext::make();
        context->setPersistentStoreCoordinator(coordinator);
    }
    std::string storePath() const { return folder.file("Library.sqlite"); }

    // A null `into` selects the fixture's own context; pass another one to work with two contexts
    // on the same coordinator.
    std::shared_ptr<os::ManagedObject> insert(const std::shared_ptr<os::EntityDescription>& entity,
                                              const std::shared_ptr<os::ManagedObjectContext>& into = nullptr)
    {
        return os::ManagedObject::make(entity, into ? into : context);
    }
    // Sets pages even when the caller leaves it out, so the value comes from the argument and not
    // from the model's default. The book is inserted but not saved.
    std::shared_ptr<os::ManagedObject> book(const std::string& title, int pages = 100)
    {
        auto made = insert(library.book);
        made->setValueForKey("title", zentari::platform::Value(title));
        made->setValueForKey("pages", zentari::platform::Value(pages));
        return made;
    }
    static std::shared_ptr<os::FetchRequest> request(const std::string& entity)
    {
        return os::FetchRequest::fetchRequestWithEntityName(entity);
    }
    // A failed fetch is recorded as a non-fatal failure and gives an empty list, so the test goes
    // on and a later size check may fail as well.
    std::vector<std::shared_ptr<os::ManagedObject>> fetch(const std::string& entity,
                                                          const std::shared_ptr<os::ManagedObjectContext>& from = nullptr)
    {
        zentari::platform::Error error;
        auto found = (from ? from : context)->executeFetchRequest(request(entity), &error);
        EXPECT_TRUE(found) << error.description();
        return found.value_or(std::vector<std::shared_ptr<os::ManagedObject>>());
    }
    // Keeps the order and length of the input: an object whose value yields no string gives
    // "<nil>" instead of being skipped. Two books, one titled "A" and one without a title, give
    // {"A", "<nil>"}.
    static std::vector<std::string> titles(const std::vector<std::shared_ptr<os::ManagedObject>>& objects, const std::string& key = "title")
    {
        std::vector<std::string> result;
        for (const auto& object : objects) {
            zentari::platform::Value value = object->valueForKey(key);
            result.push_back(value.string() ? *value.string() : "<nil>");
        }
        return result;
    }

    // Declared first and so destroyed last: context, store and coordinator drop their references
    // before the folder's destructor runs.
    TempDir folder;
    LibraryModel library;
    std::shared_ptr<os::PersistentStoreCoordinator> coordinator;
    std::shared_ptr<os::PersistentStore> store;
    std::shared_ptr<os::ManagedObjectContext> context;
};

}  // namespace zt::test
