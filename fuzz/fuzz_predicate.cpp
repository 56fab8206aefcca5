// Feeds arbitrary text to the object store's predicate parser. Besides finding crashes, hangs and
// large allocations, it checks that whatever parses evaluates on real objects (a to-one and a
// to-many relationship included) and that its canonical text parses again.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/standins/objectstore/AttributeDescription.h"
#include "platform/standins/objectstore/ManagedObject.h"
#include "platform/standins/objectstore/ManagedObjectContext.h"
#include "platform/standins/objectstore/ManagedObjectModel.h"
#include "platform/standins/objectstore/PersistentStore.h"
#include "platform/standins/objectstore/PersistentStoreCoordinator.h"
#include "platform/standins/objectstore/Predicate.h"
#include "platform/standins/objectstore/RelationshipDescription.h"

namespace os = zentari::platform::objectstore;
using zentari::platform::Value;

namespace {

void check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "check failed: %s\n", what);
        std::abort();
    }
}

// An author with two books and a book without author, in an in-memory store.
struct Library {
    std::shared_ptr<os::ManagedObjectContext> context = os::ManagedObjectContext::make();
    std::vector<Value> objects;

    Library()
    {
        auto author = std::make_shared<os::EntityDescription>("Author");
        auto book = std::make_shared<os::EntityDescription>("Book");
        author->addProperty(std::make_shared<os::AttributeDescription>("name", os::kStringAttributeType));
        book->addProperty(std::make_shared<os::AttributeDescription>("title", os::kStringAttributeType));
        book->addProperty(std::make_shared<os::AttributeDescription>("pages", os::kInteger32AttributeType));
        book->addProperty(std::make_shared<os::AttributeDescription>("when", os::kDateAttributeType));
        auto books = std::make_shared<os::RelationshipDescription>("books");
        auto writer = std::make_shared<os::RelationshipDescription>("author");
        books->setDestinationEntity(book);
        books->setMaxCount(0);
        writer->setDestinationEntity(author);
        books->setInverseRelationship(writer);
        writer->setInverseRelationship(books);
        author->addProperty(books);
        book->addProperty(writer);
        auto coordinator = os::PersistentStoreCoordinator::make(os::ManagedObjectModel::make({author, book}));
        coordinator->addPersistentStore(os::PersistentStore::kInMemoryStoreType);
        context->setPersistentStoreCoordinator(coordinator);

        auto herbert = os::ManagedObject::make(author, context);
        herbert->setValueForKey("name", Value("Frank \xC3\x89. Herbert"));
        for (auto [title, pages] : {std::pair{"Dune", 412}, std::pair{"Dune Messiah", 256}, std::pair{"Notes", 0}}) {
            auto written = os::ManagedObject::make(book, context);
            written->setValueForKey("title", Value(title));
            written->setValueForKey("pages", Value(pages));
            written->setValueForKey("when", Value(zentari::platform::Date::fromSeconds(1e9)));
            if (pages > 0)
                written->setValueForKey("author", Value(std::shared_ptr<const zentari::platform::Object>(herbert)));
            objects.push_back(Value(std::shared_ptr<const zentari::platform::Object>(written)));
        }
        objects.push_back(Value(std::shared_ptr<const zentari::platform::Object>(herbert)));
        objects.push_back(Value("plain text"));
        objects.push_back(Value());
        check(context->save(), "the fixture saves");
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Library library;
    std::string text(reinterpret_cast<const char*>(data), size);
    auto predicate = os::Predicate::predicateWithFormat(text);
    if (!predicate)
        return 0;
    auto reparsed = os::Predicate::predicateWithFormat(predicate->predicateFormat());
    check(reparsed != nullptr, "the canonical text parses again");
    for (const Value& object : library.objects) {
        predicate->evaluateWithObject(object);
        reparsed->evaluateWithObject(object);
    }
    return 0;
}
