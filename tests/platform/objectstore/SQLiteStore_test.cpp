/*
 * Checks the SQLite store from both sides: through the object interface, and by opening its file
 * with SQLite's own C functions to see the tables and the journal mode. Tests of what was stored
 * end the session and load again through a new one, so the values compared come from disk. Others
 * make a save fail at a chosen write step or push quotes and SQL through names and values. A trace
 * hook gathers the statements run in a global vector, because SQLite calls back plain functions.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <set>

#include "platform/standins/objectstore/ObjectStoreError.h"
#include "platform/standins/objectstore/OrderedSet.h"
#include "platform/standins/objectstore/Set.h"
#include "tests/platform/objectstore/StoreFixture.h"

namespace zt::test {
namespace {

using namespace std::string_literals;
using zentari::platform::Error;
using zentari::platform::Value;

Value object(const std::shared_ptr<const zentari::platform::Object>& value)
{
    return Value(value);
}

// What the connections opened while a test traces them ran, as SQLite's profile trace reports it
// (the statement's text, with its parameters as placeholders).
std::vector<std::string> tracedStatements;

int traceStatement(unsigned, void*, void* statement, void*)
{
    // The text belongs to the statement and goes away with it, so the vector keeps a copy.
    tracedStatements.emplace_back(sqlite3_sql(static_cast<sqlite3_stmt*>(statement)));
    return 0;
}

// Has the signature of an extension entry point, which SQLite calls for each new connection once
// it is registered. A result other than SQLITE_OK would make that open fail.
int traceConnection(sqlite3* database, char**, const sqlite3_api_routines*)
{
    sqlite3_trace_v2(database, SQLITE_TRACE_PROFILE, traceStatement, nullptr);
    return SQLITE_OK;
}

class SQLiteStoreTest : public StoreTest {
protected:
    void SetUp() override { openStore(); }
    // Drops every object of the old session, as a host that quits would, and opens the file again.
    void reopen()
    {
        // All three members have to let go, or part of the old session would live on while the
        // file is opened again. openStore() then fills them anew, so pointers taken from them
        // before this call belong to the old session.
        context.reset();
        store.reset();
        coordinator.reset();
        openStore();
    }
    // Uses a read-only connection of its own, so looking at the file neither creates it nor
    // changes its schema.
    std::vector<std::string> tables() const
    {
        sqlite3* database = nullptr;
        EXPECT_EQ(sqlite3_open_v2(storePath().c_str(), &database, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(database, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", -1, &statement, nullptr);
        std::vector<std::string> names;
        while (sqlite3_step(statement) == SQLITE_ROW)
            names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        // Finalizing comes first: sqlite3_close refuses to close a connection that still has an
        // open statement.
        sqlite3_finalize(statement);
        sqlite3_close(database);
        return names;
    }
};

TEST_F(SQLiteStoreTest, EveryAttributeTypeAndRelationshipKindSurvivesAReopen)
{
    auto referenced = book("Referenced");
    // The reference attribute below stores this book's id. A temporary id would not name the book
    // in the next session, so it gets its permanent one before it is used as a value.
    ASSERT_TRUE(context->obtainPermanentIDsForObjects({referenced}));
    // Several values are picked to expose a lossy path. 9007199254740993 is 2^53 + 1 and would
    // come back as ...992 after passing through a double; the date has microseconds that
    // milliseconds would drop; the s suffix keeps the text behind the nul, which reading as a C
    // string would cut off.
    const std::vector<std::pair<std::string, Value>> values = {
        {"i16", Value(-7)},
        {"i32", Value(70000)},
        {"i64", Value(9007199254740993LL)},
        {"decimal", Value(12.25)},
        {"dbl", Value(3.141592653589793)},
        {"flt", Value(1.5f)},
        {"text", Value("multi\nline, \"quoted\"'; DROP TABLE zt_object; --\0nul"s)},
        {"flag", Value(true)},
        {"when", Value(zentari::platform::Date::fromMicroseconds(1700000000123456))},
        {"bytes", Value(zentari::platform::Bytes{0, 1, 2, 255})},
        {"uuid", Value("6F9619FF-8B86-D011-B42D-00CF4FC964FF")},
        {"link", Value(*zentari::platform::Url::parse("https://example.com/a?b=c"))},
        {"custom", Value(zentari::platform::Map{{"list", Value{Value(1), Value("two")}}, {"empty", Value(zentari::platform::Array{})}})},
        {"reference", object(referenced->objectID())},
    };
    auto sample = insert(library.sample);
    for (const auto& [key, value] : values)
        sample->setValueForKey(key, value);
    auto author = insert(library.author);
    author->setValueForKey("name", Value("O'Brien \"The Author\""));
    auto first = book("First");
    auto second = book("Second");
    first->setValueForKey("author", object(author));
    second->setValueForKey("author", object(author));
    // The order is the reverse of creation, so a store that returned the books by key would give
    // First before Second and fail.
    author->setValueForKey("favourites", object(os::OrderedSet::make({object(second), object(first)})));
    Error error;
    ASSERT_TRUE(context->save(&error)) << error.description();
    std::string storeId = store->identifier();
    auto sampleID = sample->objectID();  // ids are values: they outlive the objects and the store
    auto authorID = author->objectID();

    reopen();
    EXPECT_EQ(store->identifier(), storeId);
    auto reloaded = context->existingObjectWithID(sampleID, &error);
    ASSERT_TRUE(reloaded) << error.description();
    for (const auto& [key, value] : values) {
        SCOPED_TRACE(key);
        Value read = reloaded->valueForKey(key);
        // The kind is checked on its own, so a flag that came back as the number 1 would be
        // reported as such.
        EXPECT_EQ(read.kind(), value.kind());
        // Ids are compared by uri, which names the same book in both sessions.
        if (key == "reference")
            EXPECT_EQ(os::ManagedObjectID::in(read)->uri(), referenced->objectID()->uri());
        else
            EXPECT_EQ(read, value);
    }
    auto writer = context->existingObjectWithID(authorID);
    ASSERT_TRUE(writer);
    EXPECT_EQ(writer->valueForKey("name"), Value("O'Brien \"The Author\""));
    auto books = writer->valueForKey("books").objectAs<os::Set>();
    ASSERT_TRUE(books);
    EXPECT_EQ(books->count(), 2u);
    auto favourites = writer->valueForKey("favourites").objectAs<os::OrderedSet>();
    ASSERT_TRUE(favourites);
    EXPECT_EQ(titles({std::const_pointer_cast<os::ManagedObject>(favourites->array().at(0).objectAs<os::ManagedObject>()),
                      std::const_pointer_cast<os::ManagedObject>(favourites->array().at(1).objectAs<os::ManagedObject>())}),
              (std::vector<std::string>{"Second", "First"}));
    auto backToAuthor = std::const_pointer_cast<os::ManagedObject>(favourites->array().at(0).objectAs<os::ManagedObject>())->valueForKey("author");
    // Compares pointers: the author reached through a book must be the very object fetched by id,
    // not a second instance.
    EXPECT_EQ(backToAuthor.objectAs<os::ManagedObject>(), writer);
}

TEST_F(SQLiteStoreTest, KeysGoOnFromWhereTheyStoppedAndTheFileHoldsOnlyOurTables)
{
    book("One");
    book("Two");
    ASSERT_TRUE(context->save());
    reopen();
    // One and Two took keys 1 and 2 in the earlier session. Getting p3 shows that the last key is
    // kept in the file; a counter starting afresh would hand out p1 again.
    auto third = book("Three");
    ASSERT_TRUE(context->save());
    EXPECT_EQ(third->objectIDURIPath(), "/Book/p3");
    EXPECT_EQ(tables(), (std::vector<std::string>{"zt_metadata", "zt_object", "zt_sequence", "zt_value"}));
    sqlite3* database = nullptr;
    sqlite3_open_v2(storePath().c_str(), &database, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* statement = nullptr;
    // WAL mode is recorded in the database file, so a new connection reports what the store has
    // set.
    sqlite3_prepare_v2(database, "PRAGMA journal_mode", -1, &statement, nullptr);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)), "wal");
    sqlite3_finalize(statement);
    sqlite3_close(database);
}

TEST_F(SQLiteStoreTest, ASaveThatFailsMidwayChangesNothing)
{
    auto kept = book("Kept");
    ASSERT_TRUE(context->save());
    kept->setValueForKey("title", Value("Renamed"));
    auto added = book("Added");
    // Step 3 lies inside the save, so what was written before it has to be rolled back. Passing 0
    // further down turns the failure off.
    store->failSaveWriteStep(3);
    Error error;
    EXPECT_FALSE(context->save(&error));
    EXPECT_EQ(error.code(), os::kPersistentStoreSaveError);
    // The context keeps its changes and the new object its temporary id, so the caller can simply
    // save again.
    EXPECT_TRUE(context->hasChanges());
    EXPECT_TRUE(added->objectID()->isTemporaryID());
    EXPECT_EQ(store->objectsOfEntities({"Book"}).size(), 1u);

    store->failSaveWriteStep(0);
    ASSERT_TRUE(context->save(&error)) << error.description();  // the same changes, now written
    EXPECT_EQ(added->objectIDURIPath(), "/Book/p2");             // the failed save used no key

    // Now the very first write fails. The reopen that follows drops what the session had in
    // memory, so the titles found are those in the file: Renamed and Added, without Lost.
    store->failSaveWriteStep(1);
    book("Lost");
    EXPECT_FALSE(context->save());
    reopen();
    std::set<std::string> stored;
    for (const auto& title : titles(fetch("Book")))
        stored.insert(title);
    EXPECT_EQ(stored, (std::set<std::string>{"Renamed", "Added"}));
}

TEST_F(SQLiteStoreTest, EntityAndPropertyNamesWithQuotesAndSQLRoundTrip)
{
    // Pasted into a statement, these quotes would end a string or an identifier early and let the
    // rest run as SQL. Names and value must come back unchanged instead.
    const std::string entityName = "Odd \"Entity'); DROP TABLE zt_object; --";
    const std::string attributeName = "it's \"name\"";
    auto odd = std::make_shared<os::EntityDescription>(entityName);
    odd->addProperty(LibraryModel::attribute(attributeName, os::kStringAttributeType));
    auto model = os::ManagedObjectModel::make({odd});
    // Declared outside the block because the block ends the writer's session. The reader opens the
    // file afterwards, so a matching uri was read from disk.
    std::string objectURI;
    {
        auto writer = os::PersistentStoreCoordinator::make(model);
        ASSERT_TRUE(writer->addPersistentStore(os::PersistentStore::kSQLiteStoreType, zentari::platform::Url::fileUrl(folder.file("odd.sqlite"))));
        auto scratch = os::ManagedObjectContext::make();
        scratch->setPersistentStoreCoordinator(writer);
        auto object = os::ManagedObject::make(odd, scratch);
        object->setValueForKey(attributeName, Value("'; DELETE FROM zt_value; --"));
        Error error;
        ASSERT_TRUE(scratch->save(&error)) << error.description();
        objectURI = object->objectID()->uri();
    }
    auto reader = os::PersistentStoreCoordinator::make(model);
    ASSERT_TRUE(reader->addPersistentStore(os::PersistentStore::kSQLiteStoreType, zentari::platform::Url::fileUrl(folder.file("odd.sqlite"))));
    auto scratch = os::ManagedObjectContext::make();
    scratch->setPersistentStoreCoordinator(reader);
    auto found = scratch->executeFetchRequest(request(entityName));
    ASSERT_TRUE(found);
    ASSERT_EQ(found->size(), 1u);
    EXPECT_EQ(found->at(0)->objectID()->uri(), objectURI);
    EXPECT_EQ(found->at(0)->valueForKey(attributeName), Value("'; DELETE FROM zt_value; --"));
}

TEST_F(SQLiteStoreTest, StatementsAreFixedTextsWhateverTheModelAndValuesSay)
{
    // The vector is global and could still hold statements from an earlier trace.
    tracedStatements.clear();
    // Registration reaches only connections opened later, so reopen() has to follow it; the one
    // opened in SetUp stays untraced.
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(&traceConnection));
    reopen();
    book("Robert'); DROP TABLE zt_value; --");
    ASSERT_TRUE(context->save());
    // Cancelled before tables() opens its own connection, and so that later tests run untraced.
    sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&traceConnection));
    bool wroteValues = false;
    for (const auto& statement : tracedStatements) {
        // Proves that the trace caught the inserts. With an empty list the loop would pass without
        // having checked a thing.
        wroteValues = wroteValues || statement.rfind("INSERT INTO zt_value", 0) == 0;
        // The value, the entity name and the attribute name must each travel as a bound parameter,
        // so none of them may show up in a statement's text.
        EXPECT_EQ(statement.find("Robert"), std::string::npos) << statement;
        EXPECT_EQ(statement.find("Book"), std::string::npos) << statement;
        EXPECT_EQ(statement.find("title"), std::string::npos) << statement;
    }
    EXPECT_TRUE(wroteValues);
    EXPECT_EQ(tables(), (std::vector<std::string>{"zt_metadata", "zt_object", "zt_sequence", "zt_value"}));
}

}  // namespace
}  // namespace zt::test
