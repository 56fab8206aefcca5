#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/dispatch/MainQueue.h"
#include "platform/standins/objectstore/ObjectStoreError.h"
#include "platform/standins/objectstore/OrderedSet.h"
#include "platform/standins/objectstore/QueryGenerationToken.h"
#include "platform/standins/objectstore/Set.h"
#include "platform/standins/runtime/ClassBuilder.h"
#include "tests/platform/objectstore/StoreFixture.h"

namespace zt::test {
namespace {

using zentari::platform::Error;
using zentari::platform::Value;

class ContextTest : public StoreTest {
protected:
    void SetUp() override { openStore(os::PersistentStore::kInMemoryStoreType); }
};

size_t elementCount(const Value& collection)
{
    if (auto set = collection.objectAs<os::Set>())
        return set->count();
    if (auto ordered = collection.objectAs<os::OrderedSet>())
        return ordered->count();
    return 0;
}

TEST_F(ContextTest, BlocksRunWhereTheConcurrencyTypeSays)
{
    auto privateContext = os::ManagedObjectContext::make(os::kPrivateQueueConcurrencyType);
    auto mainContext = os::ManagedObjectContext::make(os::kMainQueueConcurrencyType);
    std::thread::id caller = std::this_thread::get_id();
    std::thread::id confinedOn;
    bool onPrivateQueue = false, onMainQueue = false;
    context->performBlock([&] { confinedOn = std::this_thread::get_id(); });
    privateContext->performBlockAndWait([&] { onPrivateQueue = privateContext->dispatchQueue()->isCurrent(); });
    mainContext->performBlockAndWait([&] { onMainQueue = zentari::platform::MainQueue::queue()->isCurrent(); });
    EXPECT_EQ(confinedOn, caller);
    EXPECT_TRUE(onPrivateQueue);
    EXPECT_TRUE(onMainQueue);
    EXPECT_FALSE(context->dispatchQueue());

    std::atomic<bool> ran{false};
    privateContext->performBlock([] { throw std::runtime_error("host block"); });  // caught, the queue goes on
    privateContext->performBlock([&] { ran = true; });
    privateContext->performBlockAndWait([] {});
    EXPECT_TRUE(ran);
}

TEST_F(ContextTest, EntitiesAreFoundByNameThroughTheContext)
{
    EXPECT_EQ(os::EntityDescription::entityForName("Novel", context), library.novel);
    EXPECT_FALSE(os::EntityDescription::entityForName("Novel", os::ManagedObjectContext::make()));
    auto inserted = os::EntityDescription::insertNewObjectForEntityForName("Book", context);
    ASSERT_TRUE(inserted);
    EXPECT_EQ(inserted->entity(), library.book);
    EXPECT_EQ(context->insertedObjects(), (std::vector<std::shared_ptr<os::ManagedObject>>{inserted}));
    Error raised;
    EXPECT_FALSE(os::EntityDescription::insertNewObjectForEntityForName("Dragon", context, &raised));
    EXPECT_TRUE(raised.isRaised());
    EXPECT_EQ(raised.domain(), os::kInvalidArgumentException);
}

TEST_F(ContextTest, OneObjectPerIdAcrossFetches)
{
    book("Dune");
    ASSERT_TRUE(context->save());
    auto first = fetch("Book");
    auto second = fetch("Book");
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0], second[0]);

    auto other = os::ManagedObjectContext::make();
    other->setPersistentStoreCoordinator(coordinator);
    auto elsewhere = fetch("Book", other);
    ASSERT_EQ(elsewhere.size(), 1u);
    EXPECT_NE(elsewhere[0], first[0]);  // uniqued per context
    EXPECT_TRUE(elsewhere[0]->objectID()->isEqual(*first[0]->objectID()));
}

TEST_F(ContextTest, OffsetLimitAndCountFollowTheSortOrder)
{
    for (int i = 1; i <= 30; ++i)
        book("Book " + std::to_string(i), i);
    ASSERT_TRUE(context->save());
    auto sorted = request("Book");
    sorted->setSortDescriptors({os::SortDescriptor("pages", false)});
    sorted->setFetchOffset(10);
    sorted->setFetchLimit(5);
    auto page = context->executeFetchRequest(sorted);
    ASSERT_TRUE(page);
    EXPECT_EQ(titles(*page), (std::vector<std::string>{"Book 20", "Book 19", "Book 18", "Book 17", "Book 16"}));
    EXPECT_EQ(context->countForFetchRequest(sorted), 5u);
    sorted->setFetchOffset(28);
    EXPECT_EQ(context->countForFetchRequest(sorted), 2u);
    sorted->setFetchOffset(0);
    sorted->setFetchLimit(0);
    EXPECT_EQ(context->countForFetchRequest(sorted), 30u);
}

TEST_F(ContextTest, FetchSeesUnsavedChangesSubentitiesAndSortsNilFirst)
{
    auto saved = book("Saved");
    auto doomed = book("Doomed");
    ASSERT_TRUE(context->save());
    context->deleteObject(doomed);
    auto novel = insert(library.novel);
    novel->setValueForKey("title", Value("Novel"));
    auto untitled = insert(library.book);  // no title yet
    auto sorted = request("Book");
    sorted->setSortDescriptors({os::SortDescriptor("title", true)});
    auto found = context->executeFetchRequest(sorted);
    ASSERT_TRUE(found);
    EXPECT_EQ(titles(*found), (std::vector<std::string>{"<nil>", "Novel", "Saved"}));
    EXPECT_EQ(fetch("Novel").size(), 1u);
    EXPECT_TRUE(context->hasChanges());
}

TEST_F(ContextTest, ChildSavesIntoItsParentAndTheParentIntoTheStore)
{
    auto child = os::ManagedObjectContext::make(os::kPrivateQueueConcurrencyType);
    child->setParentContext(context);
    std::shared_ptr<os::ManagedObject> written;
    Error error;
    bool saved = false;
    child->performBlockAndWait([&] {
        written = insert(library.book, child);
        written->setValueForKey("title", Value("From the child"));
        saved = child->save(&error);
    });
    ASSERT_TRUE(saved) << error.description();
    EXPECT_FALSE(child->hasChanges());
    EXPECT_TRUE(context->hasChanges());
    EXPECT_EQ(titles(fetch("Book")), (std::vector<std::string>{"From the child"}));
    EXPECT_TRUE(store->objectsOfEntities({"Book"}).empty());  // not in the store until the parent saves

    ASSERT_TRUE(context->save(&error)) << error.description();
    ASSERT_EQ(store->objectsOfEntities({"Book"}).size(), 1u);
    EXPECT_EQ(titles(fetch("Book", child)), (std::vector<std::string>{"From the child"}));
    EXPECT_EQ(fetch("Book", child)[0], written);  // the child still knows its object under its first id
}

TEST_F(ContextTest, IdsBecomePermanentAtSaveOrWhenAskedAndRelationshipsFollow)
{
    auto author = insert(library.author);
    author->setValueForKey("name", Value("Herbert"));
    auto first = book("Dune");
    auto second = book("Children of Dune");
    EXPECT_TRUE(first->objectID()->isTemporaryID());
    EXPECT_EQ(first->objectIDURIPath().rfind("/Book/t", 0), 0u);
    ASSERT_TRUE(context->obtainPermanentIDsForObjects({second}));
    EXPECT_EQ(second->objectIDURIPath(), "/Book/p1");
    first->setValueForKey("author", Value(std::shared_ptr<const zentari::platform::Object>(author)));
    second->setValueForKey("author", Value(std::shared_ptr<const zentari::platform::Object>(author)));
    EXPECT_EQ(elementCount(author->valueForKey("books")), 2u);  // the inverse follows

    ASSERT_TRUE(context->save());
    EXPECT_EQ(first->objectIDURIPath(), "/Book/p2");
    EXPECT_EQ(author->objectIDURIPath(), "/Author/p1");
    EXPECT_EQ(elementCount(author->valueForKey("books")), 2u);
    EXPECT_EQ(first->valueForKey("author").objectAs<os::ManagedObject>(), author);
    Error error;
    EXPECT_EQ(context->existingObjectWithID(first->objectID(), &error), first);
    EXPECT_FALSE(context->existingObjectWithID(os::ManagedObjectID::permanent("Book", store->identifier(), 99), &error));
    EXPECT_EQ(error.code(), os::kManagedObjectReferentialIntegrityError);
}

TEST_F(ContextTest, ValidationFailuresKeepTheChanges)
{
    struct Case {
        const char* name;
        std::function<void(ContextTest&)> change;
        int64_t code;
    };
    std::vector<Case> cases = {
        {"missing mandatory attribute", [](ContextTest& test) { test.insert(test.library.author); }, os::kValidationMissingMandatoryPropertyError},
        {"deny rule with books on the shelf",
         [](ContextTest& test) {
             auto shelf = test.insert(test.library.shelf);
             test.book("Shelved")->setValueForKey("shelf", Value(std::shared_ptr<const zentari::platform::Object>(shelf)));
             ASSERT_TRUE(test.context->save());
             test.context->deleteObject(shelf);
         },
         os::kValidationRelationshipDeniedDeleteError},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        SetUp();
        test.change(*this);
        size_t storedBefore = store->objectsOfEntities({"Author", "Book", "Shelf"}).size();
        Error error;
        EXPECT_FALSE(context->save(&error));
        EXPECT_EQ(error.domain(), os::kCocoaErrorDomain);
        EXPECT_EQ(error.code(), test.code);
        EXPECT_FALSE(error.isRaised());
        EXPECT_TRUE(context->hasChanges());
        EXPECT_EQ(store->objectsOfEntities({"Author", "Book", "Shelf"}).size(), storedBefore);
    }
}

TEST_F(ContextTest, ValidateSelectorsAnswerWithTheirCodes)
{
    auto author = insert(library.author);
    Error error;
    Value missing;
    EXPECT_FALSE(author->validateValue(&missing, "name", &error));
    EXPECT_EQ(error.code(), os::kValidationMissingMandatoryPropertyError);
    EXPECT_FALSE(author->validateForInsert(&error));
    Value name("Le Guin");
    EXPECT_TRUE(author->validateValue(&name, "name"));
    EXPECT_TRUE(context->validateValue(&missing, "anything"));  // the root class's: every value is valid
    author->setValueForKey("name", name);
    EXPECT_TRUE(author->validateForInsert());
    EXPECT_TRUE(author->validateForUpdate());
    EXPECT_TRUE(author->validateForDelete());
}

TEST_F(ContextTest, DeleteRulesCascadeNullifyAndDeny)
{
    auto author = insert(library.author);
    author->setValueForKey("name", Value("Herbert"));
    auto shelf = insert(library.shelf);
    auto dune = book("Dune");
    auto messiah = book("Messiah");
    for (const auto& written : {dune, messiah})
        written->setValueForKey("author", Value(std::shared_ptr<const zentari::platform::Object>(author)));
    author->setValueForKey("favourites", Value(std::shared_ptr<const zentari::platform::Object>(os::OrderedSet::make(
                                             {Value(std::shared_ptr<const zentari::platform::Object>(messiah)), Value(std::shared_ptr<const zentari::platform::Object>(dune))}))));
    dune->setValueForKey("shelf", Value(std::shared_ptr<const zentari::platform::Object>(shelf)));
    ASSERT_TRUE(context->save());

    context->deleteObject(messiah);  // nullify: the author no longer lists it
    EXPECT_EQ(elementCount(author->valueForKey("books")), 1u);
    context->deleteObject(shelf);  // deny while Dune is on it
    Error error;
    EXPECT_FALSE(context->save(&error));
    EXPECT_EQ(error.code(), os::kValidationRelationshipDeniedDeleteError);

    auto fresh = os::ManagedObjectContext::make();
    fresh->setPersistentStoreCoordinator(coordinator);
    auto herbert = fetch("Author", fresh).at(0);
    fresh->deleteObject(herbert);  // cascade takes both books; Dune's shelf loses it, so no deny
    auto shelves = fetch("Shelf", fresh);
    ASSERT_EQ(shelves.size(), 1u);
    fresh->deleteObject(shelves[0]);
    ASSERT_TRUE(fresh->save(&error)) << error.description();
    EXPECT_TRUE(store->objectsOfEntities({"Book", "Author", "Shelf"}).empty());
}

TEST_F(ContextTest, WithoutAStoreFetchAndCountFailWithoutRaising)
{
    auto bare = os::ManagedObjectContext::make();
    bare->setPersistentStoreCoordinator(os::PersistentStoreCoordinator::make(library.model));
    Error fetchError, countError, saveError;
    EXPECT_FALSE(bare->executeFetchRequest(request("Book"), &fetchError));
    EXPECT_EQ(bare->countForFetchRequest(request("Book"), &countError), os::ManagedObjectContext::kNotFound);
    insert(library.shelf, bare);
    EXPECT_FALSE(bare->save(&saveError));
    for (const Error* error : {&fetchError, &countError, &saveError}) {
        EXPECT_EQ(error->domain(), os::kCocoaErrorDomain);
        EXPECT_EQ(error->code(), os::kCoreDataError);
        EXPECT_FALSE(error->isRaised());
    }
}

TEST_F(ContextTest, WhatThePlatformRaisesComesBackMarkedRaised)
{
    auto unknownSort = request("Book");
    unknownSort->setSortDescriptors({os::SortDescriptor("colour", true)});
    auto throughToOne = request("Book");
    throughToOne->setSortDescriptors({os::SortDescriptor("author.name", true)});
    Error error;
    EXPECT_FALSE(context->executeFetchRequest(request("Dragon"), &error));
    EXPECT_TRUE(error.isRaised());
    EXPECT_EQ(error.domain(), os::kInvalidArgumentException);
    EXPECT_EQ(context->countForFetchRequest(unknownSort, &error), os::ManagedObjectContext::kNotFound);
    EXPECT_EQ(error.domain(), os::kInvalidArgumentException);
    EXPECT_EQ(error.localizedDescription(), "keypath colour not found in entity Book");
    EXPECT_TRUE(context->executeFetchRequest(throughToOne));

    auto written = book("Dune");
    written->valueForKey("colour", &error);
    EXPECT_TRUE(error.isRaised());
    EXPECT_EQ(error.domain(), os::kUnknownKeyException);
    {
        auto gone = os::ManagedObjectContext::make();
        gone->setPersistentStoreCoordinator(coordinator);
        written = book("Orphan");
        gone->insertObject(written);
    }
    EXPECT_TRUE(written->valueForKey("author", &error).isAbsent());
    EXPECT_EQ(error.domain(), os::kObjectInaccessibleException);
    EXPECT_EQ(written->valueForKey("title"), Value("Orphan"));  // attributes stay readable
}

TEST_F(ContextTest, InjectedStoreFailureIsNotRaised)
{
    store->setFetchFailure(Error("NSSQLiteErrorDomain", 10, "disk I/O error"));
    Error error;
    EXPECT_FALSE(context->executeFetchRequest(request("Book"), &error));
    EXPECT_EQ(error.code(), 10);
    EXPECT_FALSE(error.isRaised());
    store->setFetchFailure(std::nullopt);
    EXPECT_EQ(context->countForFetchRequest(request("Book")), 0u);
}

TEST_F(ContextTest, RequestsTokensAndTheCoordinatorsExecute)
{
    book("Dune");
    Error error;
    Value result = context->executeRequest(request("Book"), &error);
    ASSERT_TRUE(result.array());
    EXPECT_EQ(result.array()->size(), 1u);
    auto plain = os::ObjectStoreClasses::storeRequest()->createInstance();
    EXPECT_TRUE(context->executeRequest(plain, &error).isAbsent());
    EXPECT_EQ(error.code(), os::kPersistentStoreUnsupportedRequestTypeError);
    EXPECT_EQ(coordinator->executeRequest(request("Book"), context).count(), 1u);
    EXPECT_TRUE(coordinator->executeRequest(plain, context, &error).isAbsent());

    EXPECT_TRUE(context->setQueryGenerationFromToken(nullptr));
    EXPECT_TRUE(context->setQueryGenerationFromToken(os::QueryGenerationToken::currentQueryGenerationToken()));
    EXPECT_FALSE(context->setQueryGenerationFromToken(plain, &error));
    EXPECT_EQ(error.domain(), os::kCocoaErrorDomain);
}

TEST_F(ContextTest, DescriptionOfAFetchRequestNamesItsParts)
{
    auto described = request("Book");
    described->setSortDescriptors({os::SortDescriptor("title", true)});
    described->setFetchOffset(10);
    described->setFetchLimit(5);
    std::string text = described->description();
    for (const char* part : {"entity: Book", "(title, ascending)", "offset: 10", "limit: 5"})
        EXPECT_NE(text.find(part), std::string::npos) << text;
}

}  // namespace
}  // namespace zt::test
