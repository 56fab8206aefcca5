// A small desktop application with the SDK inside: it starts the SDK against the service named on
// the command line, then for a few seconds does what applications do (prints, logs, keeps notes in a
// SQLite database and tasks in an object store, writes a file, keeps settings in defaults, posts a
// notification, offers a command, makes HTTP requests with libcurl and a URL session) while the service watches it
// and asks it things. Nothing here is written for the SDK's sake except the calls to Zentari::.
//
//     demo-host <endpoint> [seconds]        the API key comes from ZENTARI_API_KEY
//
// It works in the home folder it is given ($HOME and the XDG folders): scripts/demo gives it a
// temporary one.

#include <curl/curl.h>
#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "PublicAPI/Zentari/Zentari.h"
#include "platform/standins/notifications/NotificationCenter.h"
#include "platform/standins/objectstore/AttributeDescription.h"
#include "platform/standins/objectstore/EntityDescription.h"
#include "platform/standins/objectstore/FetchRequest.h"
#include "platform/standins/objectstore/ManagedObject.h"
#include "platform/standins/objectstore/ManagedObjectContext.h"
#include "platform/standins/objectstore/ManagedObjectModel.h"
#include "platform/standins/objectstore/PersistentStore.h"
#include "platform/standins/objectstore/PersistentStoreCoordinator.h"
#include "platform/standins/runtime/ClassBuilder.h"
#include "platform/system/StandardFolders.h"
#include "platform/standins/defaults/UserDefaultsObject.h"
#include "platform/standins/urlloading/URLResponse.h"
#include "platform/standins/urlloading/URLSession.h"
#include "platform/standins/urlloading/URLSessionTask.h"
#include "platform/values/Url.h"

namespace {

namespace fs = std::filesystem;
namespace os = zentari::platform::objectstore;

constexpr const char* kDemoAPIKey = "demo-api-key-0000";

void say(const std::string& line)
{
    std::printf("demo-host: %s\n", line.c_str());
    std::fflush(stdout);
}

// --- HTTP with libcurl: the HTTP monitor captures these without any change to the calls. ---

size_t countBody(char*, size_t size, size_t count, void* total)
{
    *static_cast<size_t*>(total) += size * count;
    return size * count;
}

void request(const std::string& url, const std::string* uploadBody = nullptr)
{
    CURL* handle = curl_easy_init();
    if (!handle)
        return;
    size_t received = 0;
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &countBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &received);
    if (uploadBody) {
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, uploadBody->data());
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE, long(uploadBody->size()));
    }
    CURLcode result = curl_easy_perform(handle);
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(handle);
    say(std::string(uploadBody ? "POST " : "GET ") + url + " -> " + curl_easy_strerror(result) + ", " + std::to_string(status) + ", " +
        std::to_string(received) + " bytes");
}

// --- HTTP through the URL-session classes: a data task on the shared session. ---

// The handler runs on the session's queue, possibly after the host stopped waiting: it owns what it uses.
struct Completion {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
};

void fetchWithURLSession(const std::string& url)
{
    auto parsed = zentari::platform::Url::parse(url);
    if (!parsed)
        return;
    auto completion = std::make_shared<Completion>();
    auto task = zentari::platform::URLSession::sharedSession()->dataTaskWithURL(
        *parsed, [completion, url](std::optional<zentari::platform::Bytes> data, zentari::platform::runtime::Id response, std::optional<zentari::platform::Error> error) {
            auto http = std::dynamic_pointer_cast<zentari::platform::URLResponse>(response);
            say("URL session GET " + url + " -> " + (error ? error->description() : "no error") + ", " +
                std::to_string(http ? http->statusCode() : 0) + ", " + std::to_string(data ? data->size() : 0) + " bytes");
            std::lock_guard lock(completion->mutex);
            completion->finished = true;
            completion->done.notify_all();
        });
    if (!task)
        return;
    task->resume();
    std::unique_lock lock(completion->mutex);
    completion->done.wait_for(lock, std::chrono::seconds(10), [&] { return completion->finished; });
}

// --- Notes in SQLite: the SQLite monitor sees every statement, and the service can query the file. ---

class Notes {
public:
    explicit Notes(const std::string& path)
    {
        if (sqlite3_open(path.c_str(), &database_) != SQLITE_OK)
            return;
        // With a write-ahead log the service's queries read while the host writes, instead of
        // failing with "database is locked".
        sqlite3_exec(database_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        sqlite3_exec(database_, "CREATE TABLE IF NOT EXISTS notes(id INTEGER PRIMARY KEY, title TEXT, done INTEGER)", nullptr, nullptr,
                     nullptr);
    }
    ~Notes() { sqlite3_close(database_); }

    void add(const std::string& title)
    {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(database_, "INSERT INTO notes(title, done) VALUES(?, 0)", -1, &statement, nullptr);
        sqlite3_bind_text(statement, 1, title.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(statement);
        sqlite3_finalize(statement);
    }
    int count()
    {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(database_, "SELECT count(*) FROM notes", -1, &statement, nullptr);
        int rows = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int(statement, 0) : 0;
        sqlite3_finalize(statement);
        return rows;
    }

private:
    sqlite3* database_ = nullptr;
};

// --- Tasks in an object store kept in its own SQLite file. ---

struct Tasks {
    std::shared_ptr<os::EntityDescription> task = std::make_shared<os::EntityDescription>("Task");
    std::shared_ptr<os::PersistentStoreCoordinator> coordinator;
    std::shared_ptr<os::ManagedObjectContext> context = os::ManagedObjectContext::make();

    explicit Tasks(const std::string& path)
    {
        task->addProperty(std::make_shared<os::AttributeDescription>("title", os::kStringAttributeType));
        task->addProperty(std::make_shared<os::AttributeDescription>("done", os::kBooleanAttributeType));
        coordinator = os::PersistentStoreCoordinator::make(os::ManagedObjectModel::make({task}));
        zentari::platform::Error error;
        if (!coordinator->addPersistentStore(os::PersistentStore::kSQLiteStoreType, zentari::platform::Url::fileUrl(path), {}, &error))
            say("the task store did not open: " + error.description());
        context->setPersistentStoreCoordinator(coordinator);
    }

    void add(const std::string& title, bool done)
    {
        auto made = os::ManagedObject::make(task, context);
        made->setValueForKey("title", zentari::platform::Value(title));
        made->setValueForKey("done", zentari::platform::Value(done));
    }
    size_t saveAndCount()
    {
        zentari::platform::Error error;
        if (!context->save(&error))
            say("saving the tasks failed: " + error.description());
        auto all = context->executeFetchRequest(os::FetchRequest::fetchRequestWithEntityName("Task"), &error);
        return all ? all->size() : 0;
    }
};

// --- A command the service can run: its properties are its arguments. ---

class GreetCommand : public ZTCommand {
public:
    std::optional<std::string> who;
};

zentari::platform::runtime::Class* greetCommandClass()
{
    using zentari::platform::runtime::ClassBuilder;
    using zentari::platform::runtime::Object;
    static zentari::platform::runtime::Class* made = ClassBuilder("DemoGreetCommand", ZTCommand::commandClass())
                                                .instancesOf<GreetCommand>()
                                                .classMethod("category", [](Object*) -> std::string { return "Demo"; })
                                                .classMethod("name", [](Object*) -> std::string { return "Greet"; })
                                                .property("who", "T@\"NSString\",C,N,V_who", &GreetCommand::who)
                                                .registerClass();
    return made;
}

void writeDocument(const std::string& folder)
{
    fs::create_directories(folder);
    std::ofstream(folder + "/demo-note.txt") << "Written by the demo host: the service can list this folder and download me.\n";
}

void keepSettings()
{
    auto defaults = zentari::platform::UserDefaultsObject::standardUserDefaults();
    defaults->setObject(zentari::platform::Value("Ada"), zentari::platform::Value("userName"));
    defaults->setInteger(3, zentari::platform::Value("launchCount"));
    defaults->setBool(true, zentari::platform::Value("showWelcome"));
    defaults->removeObjectForKey(zentari::platform::Value("showWelcome"));
    defaults->synchronize();
}

// Waits, a bounded time, for the SDK's session to open, so that the service sees all of the work.
class SessionGate {
public:
    void open()
    {
        std::lock_guard lock(mutex_);
        open_ = true;
        opened_.notify_all();
    }
    bool wait(std::chrono::seconds timeout)
    {
        std::unique_lock lock(mutex_);
        return opened_.wait_for(lock, timeout, [&] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <endpoint> [seconds]\n", argv[0]);
        return 2;
    }
    auto endpoint = zentari::platform::Url::parse(argv[1]);
    if (!endpoint) {
        std::fprintf(stderr, "demo-host: not a URL: %s\n", argv[1]);
        return 2;
    }
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 10;
    const char* key = std::getenv("ZENTARI_API_KEY");
    const std::string base = endpoint->absoluteString();

    // All fourteen monitors. The start callback runs on an SDK queue: keep it short.
    SessionGate session;
    ZentariConfig config = ZentariConfig::configWithAPIKey(key && *key ? key : kDemoAPIKey);
    config.storedEndpoint = *endpoint;
    config.metadata.set("userSpecifiedDeviceName", "demo-host");
    config.startCallback = [&session](const zentari::platform::Url& sessionURL) {
        say("session open at " + sessionURL.absoluteString());
        session.open();
    };
    // A command may be added before or after the SDK starts.
    Zentari::addCommand(greetCommandClass(), [](const std::shared_ptr<ZTCommand>& command) {
        auto greet = std::static_pointer_cast<GreetCommand>(command);
        command->complete()(zentari::platform::Value("hello, " + greet->who.value_or("stranger")));
    });
    Zentari::runWithConfig(config);
    if (!session.wait(std::chrono::seconds(10)))
        say("no session after 10 s; working anyway");

    // Someone listens for the service's notification: posting it on request reaches host observers.
    auto center = zentari::platform::NotificationCenter::defaultCenter();
    center->addObserverForName(std::string("DemoServiceSaysHello"), nullptr, nullptr,
                               [](const std::shared_ptr<zentari::platform::Notification>& note) { say("got the notification " + note->name()); });

    const std::string home = zentari::platform::StandardFolders::home();
    const std::string data = home + "/.local/share/demo-host";
    fs::create_directories(data);
    Notes notes(data + "/notes.db");
    notes.add("buy milk");
    notes.add("call the plumber");
    Tasks tasks(data + "/Tasks.sqlite");
    tasks.add("write the demo", true);
    tasks.add("read the stream", false);
    say("tasks in the store: " + std::to_string(tasks.saveAndCount()));
    writeDocument(zentari::platform::StandardFolders::documents());
    keepSettings();
    center->postNotificationName("DemoHostDidLoad", nullptr, zentari::platform::Map{{"notes", notes.count()}});

    request(base + "/demo-host/hello");
    // Above 204,800 bytes a body is not sent with its event; the service fetches it when it wants it.
    const std::string upload(250 * 1024, 'u');
    request(base + "/demo-host/upload", &upload);
    fetchWithURLSession(base + "/demo-host/url-session");

    // Events of the host's own: one for its own log (as if the log monitor had seen it) and one custom.
    Zentari::sendEvent(ZTExternalEvent("logs", "log", zentari::platform::Map{{"message", "a log line the host reported itself"}, {"logLevel", 4}}));
    // The demo service starts asking once it sees this event.
    Zentari::sendCustomEventWith({"demo-host ready", "lifecycle", zentari::platform::Map{{"notes", notes.count()}}});

    for (int second = 1; second <= seconds; ++second) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        notes.add("note of second " + std::to_string(second));
        std::printf("demo-host: second %d, %d notes\n", second, notes.count());
        std::fflush(stdout);
        std::fprintf(stderr, "demo-host: a line on stderr\n");
        ZTRLog(4, "demo", "still working, second %d", second);
    }
    say("stopping the SDK");
    Zentari::stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    return 0;
}
