// A host built against the installed package that calls the stand-ins the way an application does,
// so that their monitors can see it: a defaults suite, the notification center, a location manager
// fed by the host, the keychain, a URL-session data task and an object store it saves to and
// fetches from. Exits 0 when every call did its work.
//
//   standins-host <folder for the object store's file>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <zentari/Zentari.h>

namespace {

using zentari::platform::Map;
using zentari::platform::Value;

// Failed checks so far, which main turns into the exit status. It is a plain int because every
// check runs on main's thread: the server's thread and the data task's handler leave their results
// elsewhere and call no check.
int failures = 0;

void check(bool held, const char* what)
{
    if (!held) {
        std::fprintf(stderr, "standins host: %s\n", what);
        ++failures;
    }
}

void writesAndReadsADefault()
{
    auto defaults = zentari::platform::UserDefaultsObject::suiteNamed("com.example.package-host");
    // The `defaults &&` in front of each call turns a missing suite into three failed checks
    // instead of a null dereference.
    check(defaults && defaults->setObject(Value(std::string("blue")), Value(std::string("color"))), "a default was refused");
    check(defaults && defaults->objectForKey(Value(std::string("color"))) == Value(std::string("blue")), "a default did not read back");
    check(defaults && defaults->synchronize(), "a defaults suite was not written");
}

void postsToAnObserver()
{
    auto center = zentari::platform::NotificationCenter::defaultCenter();
    int received = 0;
    // The block captures a local by reference, so it has to be unregistered before this function
    // returns. The count is read below without any wait, which holds only if a post has run its
    // observers by the time it returns.
    auto token = center->addObserverForName(std::string("host.ready"), nullptr, nullptr,
                                            [&received](const std::shared_ptr<zentari::platform::Notification>&) { ++received; });
    center->postNotificationName("host.ready", nullptr);
    center->removeObserver(token);
    // This post tests the removal: if the observer were still registered, the count would be 2,
    // and if the first post had been lost it would be 0. Only 1 passes.
    center->postNotificationName("host.ready", nullptr);
    check(received == 1, "the observer did not get exactly the one post made while it was registered");
}

void feedsALocation()
{
    zentari::platform::Location position;
    position.coordinate = {52.52, 13.405};
    position.horizontalAccuracy = 5;
    auto manager = zentari::platform::LocationManager::create();
    manager->deliverLocations({position});
    check(manager->location() == position, "the manager does not hold the position the host delivered");
}

void keepsAKeychainItem()
{
    namespace keychain = zentari::platform::keychain;
    // One map serves both as the item to add and as the query, so the lookup has to match on
    // class, service and account together. What lands in `found` is not compared; the status alone
    // decides.
    Map item{{keychain::kSecClass, Value(std::string(keychain::kSecClassGenericPassword))},
             {keychain::kSecAttrService, Value(std::string("package-host"))},
             {keychain::kSecAttrAccount, Value(std::string("user"))}};
    check(keychain::SecItemAdd(item) == keychain::errSecSuccess, "the keychain refused an item");
    Value found;
    check(keychain::SecItemCopyMatching(item, &found) == keychain::errSecSuccess, "the keychain did not find its item");
}

// Answers one HTTP request on a loopback port with "hello".
class OneShotServer {
public:
    // Leaves port_ at 0 and starts no thread when the socket cannot be set up, which callers see
    // through port(). Otherwise the socket is already listening when the constructor returns, so a
    // client may connect before the thread has reached accept.
    OneShotServer()
    {
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The address still has port 0 here, which makes the kernel pick a free one. getsockname
        // then writes the chosen port back into `address`, so it has to come after bind.
        if (bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(listener_, 1) != 0 ||
            getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { answerOne(); });
    }
    // The order matters: shutdown wakes a thread still blocked in accept when no client ever came,
    // join waits for it, and only then is the descriptor closed, so the thread cannot use a number
    // that has been given to another file.
    ~OneShotServer()
    {
        shutdown(listener_, SHUT_RDWR);
        if (thread_.joinable())
            thread_.join();
        close(listener_);
    }

    int port() const { return port_; }

private:
    void answerOne()
    {
        int connection = accept(listener_, nullptr, nullptr);
        if (connection < 0)
            return;
        std::string request;
        char buffer[1024];
        ssize_t got;
        // The blank line that ends the headers may arrive split over two reads, so the search
        // covers everything gathered so far and not just the last piece. End of input or a read
        // error ends the loop too, and the answer is then sent all the same.
        while (request.find("\r\n\r\n") == std::string::npos && (got = read(connection, buffer, sizeof buffer)) > 0)
            request.append(buffer, static_cast<size_t>(got));
        // Content-Length has to equal the length of the body, 5 for "hello". The array also holds
        // a terminating null, which strlen keeps off the wire.
        const char answer[] = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello";
        (void)!write(connection, answer, std::strlen(answer));
        close(connection);
    }

    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
};

void loadsWithADataTask()
{
    // Lives until the function returns, on the early returns as well; its destructor ends the
    // thread even if no request was made.
    OneShotServer server;
    auto url = zentari::platform::Url::parse("http://127.0.0.1:" + std::to_string(server.port()) + "/hello");
    check(server.port() != 0 && url.has_value(), "no loopback server to load from");
    if (!url)
        return;
    // The handler runs on the session's queue and owns what it touches.
    struct Outcome {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        std::string body;
        int64_t status = 0;
    };
    // Shared with the handler, so a completion that comes after the wait below has given up still
    // writes to live memory and not to a stack frame that is gone.
    auto outcome = std::make_shared<Outcome>();
    auto task = zentari::platform::URLSession::sharedSession()->dataTaskWithURL(
        *url, [outcome](std::optional<zentari::platform::Bytes> data, zentari::platform::runtime::Id response,
                        std::optional<zentari::platform::Error>) {
            // A response of another type casts to null and gives status 0, and missing data gives
            // an empty body. Either one fails the last check, so the error argument needs no look
            // of its own.
            auto http = std::dynamic_pointer_cast<zentari::platform::URLResponse>(response);
            std::lock_guard<std::mutex> lock(outcome->mutex);
            outcome->body = data ? std::string(data->begin(), data->end()) : std::string();
            outcome->status = http ? http->statusCode() : 0;
            outcome->finished = true;
            outcome->done.notify_all();
        });
    check(task != nullptr, "the shared session made no data task");
    if (!task)
        return;
    task->resume();
    // The handler may have finished before this lock is taken. The predicate is tested before any
    // sleep, so a notification sent too early is not missed.
    std::unique_lock<std::mutex> lock(outcome->mutex);
    // A bound for a broken build only; the loopback answer comes at once.
    outcome->done.wait_for(lock, std::chrono::seconds(30), [&] { return outcome->finished; });
    check(outcome->finished, "the data task never completed");
    check(outcome->status == 200 && outcome->body == "hello", "the data task did not get the server's answer");
}

void savesAndFetchesObjects(const std::string& folder)
{
    namespace os = zentari::platform::objectstore;
    // Built from the inside out: the entity gets its property, the model takes the entity, the
    // coordinator takes the model, and a context can save once its coordinator has a store.
    auto note = std::make_shared<os::EntityDescription>("Note");
    note->addProperty(std::make_shared<os::AttributeDescription>("title", os::kStringAttributeType));
    auto coordinator = os::PersistentStoreCoordinator::make(os::ManagedObjectModel::make({note}));
    zentari::platform::Error error;
    check(coordinator->addPersistentStore(os::PersistentStore::kSQLiteStoreType,
                                          zentari::platform::Url::fileUrl(folder + "/notes.sqlite"), {}, &error) != nullptr,
          "the object store did not open its SQLite file");
    auto context = os::ManagedObjectContext::make();
    context->setPersistentStoreCoordinator(coordinator);
    // Two objects, so that the predicate has one to leave out: a fetch that ignored it would
    // return 2 and fail the size check.
    for (const char* title : {"milk", "bread"})
        os::ManagedObject::make(note, context)->setValueForKey("title", Value(std::string(title)));
    check(context->save(&error), "the object store did not save");

    // A second context reads what the first saved, through the store.
    auto reader = os::ManagedObjectContext::make();
    reader->setPersistentStoreCoordinator(coordinator);
    auto request = os::FetchRequest::fetchRequestWithEntityName("Note");
    request->setPredicate(os::Predicate::predicateWithFormat("title == 'bread'"));
    auto found = reader->executeFetchRequest(request, &error);
    check(found && found->size() == 1 && found->front()->valueForKey("title") == Value(std::string("bread")),
          "the fetch did not find the one saved object it asked for");
}

}  // namespace

int main(int argc, char** argv)
{
    // Exit status 2 marks a wrong call, apart from 1 for a failed check. argv[0] is the program,
    // so one folder makes argc 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: standins-host <folder for the object store's file>\n");
        return 2;
    }
    writesAndReadsADefault();
    postsToAnObserver();
    feedsALocation();
    keepsAKeychainItem();
    loadsWithADataTask();
    savesAndFetchesObjects(argv[1]);
    return failures == 0 ? 0 : 1;
}
