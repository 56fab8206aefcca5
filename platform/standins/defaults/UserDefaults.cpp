#include "platform/standins/defaults/UserDefaults.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <set>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/system/PropertyList.h"
#include "platform/system/StandardFolders.h"

namespace zentari::platform {

namespace {

std::string suiteFolder()
{
    return StandardFolders::config() + "/preferences";
}

bool safeSuiteName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// Every suite alive in the process, for the flush at exit. Never destroyed: the exit handler and
// suites destroyed late in the exit still use it.
struct LiveSuites {
    std::mutex mutex;
    std::set<UserDefaults*> suites;
};

LiveSuites& liveSuites()
{
    static auto* live = new LiveSuites;
    return *live;
}

void registerExitFlush()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // What the flush uses is made first, so that it is destroyed only after the flush has run.
        StandardFolders::config();
        std::atexit([] { UserDefaults::flushAll(); });
    });
}

}  // namespace

UserDefaults::UserDefaults(std::string name, std::string path)
    : UserDefaults(std::move(name), std::move(path), sharedFlushQueue(), kFlushInterval)
{
}

UserDefaults::UserDefaults(std::string name, std::string path, std::shared_ptr<DispatchQueue> flushQueue,
                           DispatchClock::Duration flushInterval)
    : name_(std::move(name)), path_(std::move(path)), flushQueue_(std::move(flushQueue)), flushInterval_(flushInterval)
{
    reload();
    registerExitFlush();
    std::lock_guard lock(liveSuites().mutex);
    liveSuites().suites.insert(this);
}

UserDefaults::~UserDefaults()
{
    {
        std::lock_guard lock(liveSuites().mutex);
        liveSuites().suites.erase(this);
    }
    flushIfChanged();
}

void UserDefaults::flushAll()
{
    std::lock_guard lock(liveSuites().mutex);
    for (UserDefaults* suite : liveSuites().suites)
        suite->flushIfChanged();
}

std::shared_ptr<DispatchQueue> UserDefaults::sharedFlushQueue()
{
    static const auto* queue =
        new std::shared_ptr<DispatchQueue>(DispatchQueue::serial("com.zentari.defaults-flush", {.qos = DispatchQualityOfService::Utility, .relativePriority = 0, .clock = nullptr}));
    return *queue;
}

std::shared_ptr<UserDefaults> UserDefaults::suite(const std::string& name)
{
    static std::mutex registryMutex;
    static std::map<std::string, std::weak_ptr<UserDefaults>> registry;
    std::string folder = suiteFolder();
    std::string path = safeSuiteName(name) ? folder + "/" + name + ".plist" : "";
    std::lock_guard lock(registryMutex);
    auto& slot = registry[path.empty() ? "\n" + name : path];
    if (auto existing = slot.lock())
        return existing;
    auto made = std::make_shared<UserDefaults>(name, path);
    slot = made;
    return made;
}

Value UserDefaults::objectForKey(const std::string& key) const
{
    std::lock_guard lock(mutex_);
    return values_.get(key);
}

std::optional<std::string> UserDefaults::stringForKey(const std::string& key) const
{
    Value value = objectForKey(key);
    if (auto s = value.string())
        return *s;
    if (value.isNumber())
        return value.description();
    return std::nullopt;
}

bool UserDefaults::boolForKey(const std::string& key) const
{
    return objectForKey(key).boolValue();
}

void UserDefaults::setObject(const std::string& key, const Value& value)
{
    if (value.isNil()) {
        removeObjectForKey(key);
        return;
    }
    std::lock_guard lock(mutex_);
    values_.set(key, value);
    markChangedLocked();
}

void UserDefaults::removeObjectForKey(const std::string& key)
{
    std::lock_guard lock(mutex_);
    if (values_.remove(Value(key)))
        markChangedLocked();
}

bool UserDefaults::hasUnsavedChanges() const
{
    std::lock_guard lock(mutex_);
    return changed_;
}

// One flush is scheduled at a time; writes that come before it runs are written by it.
void UserDefaults::markChangedLocked()
{
    if (path_.empty())
        return;
    changed_ = true;
    if (flushScheduled_ || !flushQueue_)
        return;
    std::weak_ptr<UserDefaults> weakSelf = weak_from_this();
    if (weakSelf.expired())
        return;
    flushScheduled_ = true;
    flushQueue_->after(flushInterval_, [weakSelf] {
        if (auto self = weakSelf.lock())
            self->flushIfChanged();
    });
}

void UserDefaults::flushIfChanged()
{
    std::lock_guard fileLock(fileMutex_);
    {
        std::lock_guard lock(mutex_);
        flushScheduled_ = false;
        if (!changed_)
            return;
    }
    persist();
}

Map UserDefaults::dictionaryRepresentation() const
{
    std::lock_guard lock(mutex_);
    return values_;
}

void UserDefaults::reload()
{
    if (path_.empty())
        return;
    auto stored = PropertyList::readFile(path_);
    std::lock_guard lock(mutex_);
    values_ = stored && stored->map() ? *stored->map() : Map();
}

bool UserDefaults::synchronize(Error* error)
{
    std::lock_guard fileLock(fileMutex_);
    return persist(error);
}

// Called with the file lock held. The values are copied and the lock on them is released before the
// file is written; a write that fails leaves the suite changed, for the next flush.
bool UserDefaults::persist(Error* error)
{
    Map values;
    {
        std::lock_guard lock(mutex_);
        values = values_;
        changed_ = false;
    }
    bool written = false;
    if (path_.empty()) {
        assignError(error, Error::posix(ENOENT));
    } else {
        std::string folder = path_.substr(0, path_.rfind('/'));
        ::mkdir(StandardFolders::config().c_str(), 0700);
        ::mkdir(folder.c_str(), 0700);
        written = PropertyList::writeFile(path_, Value(values), 0600, error);
    }
    if (!written) {
        std::lock_guard lock(mutex_);
        changed_ = true;
    }
    return written;
}

}  // namespace zentari::platform
