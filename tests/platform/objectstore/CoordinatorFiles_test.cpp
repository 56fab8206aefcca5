/*
 * Checks what a coordinator does to files on disk when it reads or writes store metadata, and when
 * it destroys, replaces, migrates or adds stores. Every test starts from a SQLite store with one
 * saved book, next to a plain text file that is not a store. Failures come back as a false or
 * empty result plus an Error out-parameter, so the tests look at the result and the error code,
 * and often at the files left behind as well.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/standins/objectstore/ObjectStoreError.h"
#include "tests/platform/objectstore/StoreFixture.h"

namespace zt::test {
namespace {

using zentari::platform::Error;
using zentari::platform::Map;
using zentari::platform::Url;
using zentari::platform::Value;

constexpr const char* kSQLite = os::PersistentStore::kSQLiteStoreType;

// Reads in binary mode, so a comparison covers the bytes as stored. A file that can't be opened
// gives an empty string, not a failure.
std::string contentsOf(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Opening for reading never creates a file, so the check can't disturb what it checks.
bool exists(const std::string& path)
{
    return std::ifstream(path).good();
}

class CoordinatorFilesTest : public StoreTest {
public:
    void SetUp() override
    {
        openStore();
        book("Dune");
        // Without this save the book would live only in the context, and the store file that the
        // tests copy and move would hold none.
        ASSERT_TRUE(context->save());
        // The temporary stream closes at the end of the statement, so the text is on disk before a
        // test reads it.
        std::ofstream(foreignPath()) << "not a store, the host's own notes";
    }
    std::string foreignPath() const { return folder.file("notes.txt"); }
    Url url(const std::string& name) const { return Url::fileUrl(folder.file(name)); }
};

TEST_F(CoordinatorFilesTest, MissingAndForeignFilesFailAndStayAsTheyWere)
{
    struct Case {
        const char* name;
        // The fixture is a parameter because the lambdas capture nothing; the replace case needs
        // it for its coordinator and for the path of the copy.
        std::function<bool(CoordinatorFilesTest&, const Url& target, Error* error)> operation;
    };
    std::vector<Case> cases = {
        {"metadata", [](auto&, const Url& target, Error* error) { return os::PersistentStoreCoordinator::metadataForPersistentStoreOfType(kSQLite, target, error).has_value(); }},
        {"metadata with options", [](auto&, const Url& target, Error* error) { return os::PersistentStoreCoordinator::metadataForPersistentStoreOfType(kSQLite, target, {}, error).has_value(); }},
        {"set metadata", [](auto&, const Url& target, Error* error) { return os::PersistentStoreCoordinator::setMetadata({{"k", "v"}}, kSQLite, target, error); }},
        {"set metadata with options", [](auto&, const Url& target, Error* error) { return os::PersistentStoreCoordinator::setMetadata({{"k", "v"}}, kSQLite, target, {}, error); }},
        {"replace from it", [](auto& test, const Url& target, Error* error) { return test.coordinator->replacePersistentStoreAtURL(test.url("copy.sqlite"), {}, target, {}, kSQLite, error); }},
    };
    for (const auto& operation : cases) {
        SCOPED_TRACE(operation.name);
        // Fresh errors for each operation: a code left over from the previous one could otherwise
        // satisfy the checks.
        Error missing, foreign;
        EXPECT_FALSE(operation.operation(*this, url("absent.sqlite"), &missing));
        EXPECT_EQ(missing.code(), os::kFileReadNoSuchFileError);
        // SQLite can create a missing database file when it opens one, so a failed operation must
        // not leave an empty file here.
        EXPECT_FALSE(exists(folder.file("absent.sqlite")));
        EXPECT_FALSE(operation.operation(*this, Url::fileUrl(foreignPath()), &foreign));
        EXPECT_EQ(foreign.code(), os::kFileReadCorruptFileError);
        EXPECT_EQ(contentsOf(foreignPath()), "not a store, the host's own notes");
    }
    Error error;
    EXPECT_FALSE(coordinator->addPersistentStore(kSQLite, Url::fileUrl(foreignPath()), {}, &error));
    EXPECT_EQ(error.code(), os::kFileReadCorruptFileError);
    // The foreign file is now the target of destructive calls. In the replace call it is the
    // destination and the good store the source, the reverse of the case in the table.
    EXPECT_FALSE(coordinator->destroyPersistentStoreAtURL(Url::fileUrl(foreignPath()), kSQLite, {}, &error));
    EXPECT_FALSE(coordinator->replacePersistentStoreAtURL(Url::fileUrl(foreignPath()), {}, Url::fileUrl(storePath()), {}, kSQLite, &error));
    EXPECT_EQ(contentsOf(foreignPath()), "not a store, the host's own notes");
    // The file is a good store, so only the unknown type can be the reason for failing. The error
    // still holds an earlier code, which this call has to overwrite.
    EXPECT_FALSE(os::PersistentStoreCoordinator::metadataForPersistentStoreOfType("Binary", Url::fileUrl(storePath()), &error));
    EXPECT_EQ(error.code(), os::kPersistentStoreInvalidTypeError);
}

TEST_F(CoordinatorFilesTest, MetadataIsWrittenAndReadBackWithTypeAndIdentifier)
{
    Error error;
    // The forged identifier is passed on purpose: reading back must give the store's real one,
    // while version and owner return as written.
    ASSERT_TRUE(os::PersistentStoreCoordinator::setMetadata({{"version", 3}, {"owner", "host"}, {"NSStoreUUID", "forged"}}, kSQLite,
                                                            Url::fileUrl(storePath()), &error))
        << error.description();
    auto metadata = os::PersistentStoreCoordinator::metadataForPersistentStoreOfType(kSQLite, Url::fileUrl(storePath()), &error);
    ASSERT_TRUE(metadata) << error.description();
    EXPECT_EQ(metadata->get("version"), Value(3));
    EXPECT_EQ(metadata->get("owner"), Value("host"));
    EXPECT_EQ(metadata->get("NSStoreType"), Value(kSQLite));
    EXPECT_EQ(metadata->get("NSStoreUUID"), Value(store->identifier()));
}

TEST_F(CoordinatorFilesTest, DestroyRemovesTheFileWithItsCompanions)
{
    // SQLite keeps these two files beside a WAL database while it is in use. Seeing them first
    // proves that the loop below has something to find removed.
    ASSERT_TRUE(exists(storePath() + "-wal"));
    ASSERT_TRUE(exists(storePath() + "-shm"));
    Error error;
    ASSERT_TRUE(coordinator->destroyPersistentStoreAtURL(Url::fileUrl(storePath()), kSQLite, {}, &error)) << error.description();
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        EXPECT_FALSE(exists(storePath() + suffix)) << suffix;
    EXPECT_TRUE(coordinator->persistentStores().empty());  // the store on that file is gone too
    EXPECT_TRUE(coordinator->destroyPersistentStoreAtURL(Url::fileUrl(storePath()), kSQLite));  // nothing left to destroy
}

TEST_F(CoordinatorFilesTest, ReplaceCopiesTheStoreAndMigrateMovesIt)
{
    Error error;
    // The destination comes first, the source second. The source is still open and its latest
    // pages may sit in the -wal file, so the copy has to include those for the count below to be
    // 1.
    ASSERT_TRUE(coordinator->replacePersistentStoreAtURL(url("copy.sqlite"), {}, Url::fileUrl(storePath()), {}, kSQLite, &error))
        << error.description();
    // A second coordinator opens the copy, so the count comes from the copied file and the first
    // coordinator keeps just its own store.
    auto reader = os::PersistentStoreCoordinator::make(library.model);
    auto copy = reader->addPersistentStore(kSQLite, url("copy.sqlite"), {}, &error);
    ASSERT_TRUE(copy) << error.description();
    EXPECT_EQ(copy->objectsOfEntities({"Book"}).size(), 1u);

    // The returned store takes the old one's place under the same identifier, and the existing
    // context goes on fetching and saving through it: one book before the next save, two after.
    auto moved = coordinator->migratePersistentStore(store, url("moved.sqlite"), {}, kSQLite, &error);
    ASSERT_TRUE(moved) << error.description();
    EXPECT_EQ(coordinator->persistentStores(), (std::vector<std::shared_ptr<os::PersistentStore>>{moved}));
    EXPECT_EQ(moved->identifier(), store->identifier());
    EXPECT_EQ(titles(fetch("Book")), (std::vector<std::string>{"Dune"}));
    book("Written after the move");
    ASSERT_TRUE(context->save(&error)) << error.description();
    EXPECT_EQ(moved->objectsOfEntities({"Book"}).size(), 2u);

    // The copy is a taken destination, so migration must fail, leave its bytes alone and keep the
    // coordinator's one store.
    std::string before = contentsOf(folder.file("copy.sqlite"));
    EXPECT_FALSE(coordinator->migratePersistentStore(moved, url("copy.sqlite"), {}, kSQLite, &error));
    EXPECT_EQ(error.code(), os::kFileWriteFileExistsError);
    EXPECT_EQ(contentsOf(folder.file("copy.sqlite")), before);
    EXPECT_EQ(coordinator->persistentStores().size(), 1u);
}

TEST_F(CoordinatorFilesTest, AddingByDescriptionCompletesWithTheDescriptionAndAnyError)
{
    // The checks follow the calls without waiting, so the completions must have run by the time
    // each call returns.
    std::vector<std::pair<std::string, bool>> completed;
    std::vector<size_t> storesSeen;
    auto record = [&](const zentari::platform::runtime::Id& description, const std::optional<Error>& error) {
        auto described = std::dynamic_pointer_cast<os::PersistentStoreDescription>(description);
        completed.emplace_back(described ? described->type() : "", !error.has_value());
        // The completion is the host's code: the coordinator holds no lock of its own while it runs.
        storesSeen.push_back(coordinator->persistentStores().size());
    };
    coordinator->addPersistentStoreWithDescription(os::PersistentStoreDescription::make(os::PersistentStore::kInMemoryStoreType), record);
    coordinator->addPersistentStoreWithDescription(os::PersistentStoreDescription::make("Binary"), record);
    // The thrown int is no std::exception, so a handler for that type alone would let it escape
    // into the test.
    coordinator->addPersistentStoreWithDescription(os::PersistentStoreDescription::make(kSQLite, url("second.sqlite")),
                                                   [](const zentari::platform::runtime::Id&, const std::optional<Error>&) { throw 1; });
    EXPECT_EQ(completed, (std::vector<std::pair<std::string, bool>>{{"InMemory", true}, {"Binary", false}}));
    // The store from SetUp and the in-memory one make 2. "Binary" fails and adds none, so its
    // completion sees 2 again.
    EXPECT_EQ(storesSeen, (std::vector<size_t>{2, 2}));
    EXPECT_EQ(coordinator->persistentStores().size(), 3u);  // the throwing completion's store was added
}

}  // namespace
}  // namespace zt::test
