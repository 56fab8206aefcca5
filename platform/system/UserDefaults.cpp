#include "platform/system/UserDefaults.h"

#include <sys/stat.h>

#include <cerrno>

#include <map>

#include "platform/system/PropertyList.h"
#include "platform/system/StandardFolders.h"

namespace platform {

namespace {

std::string suiteFolder()
{
    return StandardFolders::config() + "/preferences";
}

bool safeSuiteName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

}  // namespace

UserDefaults::UserDefaults(std::string name, std::string path) : name_(std::move(name)), path_(std::move(path))
{
    reload();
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
    persist();
}

void UserDefaults::removeObjectForKey(const std::string& key)
{
    std::lock_guard lock(mutex_);
    if (values_.remove(Value(key)))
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
    std::lock_guard lock(mutex_);
    return persist(error);
}

bool UserDefaults::persist(Error* error)
{
    if (path_.empty()) {
        assignError(error, Error::posix(ENOENT));
        return false;
    }
    std::string folder = path_.substr(0, path_.rfind('/'));
    ::mkdir(StandardFolders::config().c_str(), 0700);
    ::mkdir(folder.c_str(), 0700);
    return PropertyList::writeFile(path_, Value(values_), 0600, error);
}

}  // namespace platform
