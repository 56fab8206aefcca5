#include "platform/standins/defaults/UserDefaultsObject.h"

#include <unistd.h>

#include <climits>

#include "platform/standins/runtime/ClassBuilder.h"
#include "platform/standins/runtime/MessageSend.h"
#include "platform/standins/runtime/Runtime.h"
#include "platform/system/Bundle.h"
#include "platform/standins/defaults/KeyedArchive.h"

namespace zentari::platform {

using runtime::Class;
using runtime::msgSend;
using runtime::Selector;

namespace {

Selector selector(const char* name)
{
    return Selector::named(name);
}

std::string executableName()
{
    char path[PATH_MAX];
    ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return "";
    std::string text(path, static_cast<size_t>(length));
    return text.substr(text.rfind('/') + 1);
}

std::string standardSuiteName()
{
    if (const std::string* identifier = Bundle::mainBundle().objectForInfoDictionaryKey("CFBundleIdentifier").string();
        identifier && !identifier->empty())
        return *identifier;
    std::string name = executableName();
    return name.empty() ? "standard" : name;
}

bool isPropertyListMap(const Map& map)
{
    for (const auto& [key, value] : map) {
        if (!key.isString() || !UserDefaultsObject::isPropertyList(value))
            return false;
    }
    return true;
}

}  // namespace

// The class's methods, over the private primitives.
struct UserDefaultsMethods {
    static UserDefaultsObject* defaults(runtime::Object* self) { return dynamic_cast<UserDefaultsObject*>(self); }

    static bool store(runtime::Object* self, const Value& value, const Value& key)
    {
        auto* object = defaults(self);
        return object && object->store(value, key);
    }

    static bool storeURL(runtime::Object* self, const Value& url, const Value& key)
    {
        if (url.isNil())
            return store(self, url, key);
        const Url* link = url.url();
        return link && store(self, Value(KeyedArchive::archivedData(*link)), key);
    }

    static bool remove(runtime::Object* self, const Value& key)
    {
        auto* object = defaults(self);
        return object && object->remove(key);
    }

    static bool synchronize(runtime::Object* self)
    {
        auto* object = defaults(self);
        return object && object->suite_ && object->suite_->synchronize();
    }

    static Value objectForKey(runtime::Object* self, const Value& key)
    {
        auto* object = defaults(self);
        return object ? object->storedObject(key) : Value();
    }

    static Value URLForKey(runtime::Object* self, const Value& key)
    {
        Value stored = objectForKey(self, key);
        const Bytes* archive = stored.data();
        if (!archive)
            return Value();
        auto root = KeyedArchive::unarchivedRoot(*archive);
        return root && root->isUrl() ? *root : Value();
    }

    static Map dictionaryRepresentation(runtime::Object* self)
    {
        auto* object = defaults(self);
        return object && object->suite_ ? object->suite_->dictionaryRepresentation() : Map();
    }

    static Class* registerClass()
    {
        return runtime::ClassBuilder(UserDefaultsObject::kClassName, runtime::rootClass())
            .instancesOf<UserDefaultsObject>()
            .instanceMethod("setValue:forKey:", &store)
            .instanceMethod("setObject:forKey:", &store)
            .instanceMethod("setFloat:forKey:",
                            [](runtime::Object* self, float value, const Value& key) { return store(self, value, key); })
            .instanceMethod("setDouble:forKey:",
                            [](runtime::Object* self, double value, const Value& key) { return store(self, value, key); })
            .instanceMethod("setInteger:forKey:",
                            [](runtime::Object* self, long long value, const Value& key) { return store(self, value, key); })
            .instanceMethod("setBool:forKey:",
                            [](runtime::Object* self, bool value, const Value& key) { return store(self, value, key); })
            .instanceMethod("setURL:forKey:", &storeURL)
            .instanceMethod("removeObjectForKey:", &remove)
            .instanceMethod("synchronize", &synchronize)
            .instanceMethod("objectForKey:", &objectForKey)
            .instanceMethod("URLForKey:", &URLForKey)
            .instanceMethod("dictionaryRepresentation", &dictionaryRepresentation)
            .registerClass();
    }
};

namespace {

// The outcome of a sent write, with the reason of a refusal.
bool written(bool stored, const Value& value, const Value& key, Error* error)
{
    if (!stored) {
        auto reason = UserDefaultsObject::refusal(value, key);
        assignError(error, reason ? *reason
                                  : Error(UserDefaultsObject::kErrorDomain, UserDefaultsObject::kErrorSendFailed,
                                          "The defaults object did not store the value"));
    }
    return stored;
}

}  // namespace

Class* UserDefaultsObject::defaultsClass()
{
    static Class* cls = UserDefaultsMethods::registerClass();
    return cls;
}

std::shared_ptr<UserDefaultsObject> UserDefaultsObject::standardUserDefaults()
{
    // Never destroyed: hooks may compare against it during the host's exit.
    static auto* standard = new std::shared_ptr<UserDefaultsObject>(suiteNamed(standardSuiteName()));
    return *standard;
}

std::shared_ptr<UserDefaultsObject> UserDefaultsObject::suiteNamed(const std::string& name)
{
    return withSuite(UserDefaults::suite(name));
}

std::shared_ptr<UserDefaultsObject> UserDefaultsObject::withSuite(std::shared_ptr<UserDefaults> suite)
{
    auto object = runtime::makeObject<UserDefaultsObject>(defaultsClass());
    object->suite_ = std::move(suite);
    return object;
}

std::optional<Error> UserDefaultsObject::refusal(const Value& value, const Value& key)
{
    if (!key.isString())
        return Error(kErrorDomain, kErrorKeyNotText, "Defaults keys are text");
    if (!value.isNil() && !isPropertyList(value))
        return Error(kErrorDomain, kErrorNotPropertyList, "Attempt to insert non-property list object " + value.description());
    return std::nullopt;
}

bool UserDefaultsObject::isPropertyList(const Value& value)
{
    if (value.isString() || value.isNumber() || value.isBool() || value.isDate() || value.isData())
        return true;
    if (const Array* array = value.array()) {
        for (const Value& element : *array) {
            if (!isPropertyList(element))
                return false;
        }
        return true;
    }
    const Map* map = value.map();
    return map && isPropertyListMap(*map);
}

bool UserDefaultsObject::setValue(const Value& value, const Value& key, Error* error)
{
    return written(msgSend<bool>(this, selector("setValue:forKey:"), value, key), value, key, error);
}

bool UserDefaultsObject::setObject(const Value& value, const Value& key, Error* error)
{
    return written(msgSend<bool>(this, selector("setObject:forKey:"), value, key), value, key, error);
}

bool UserDefaultsObject::setFloat(float value, const Value& key, Error* error)
{
    return written(msgSend<bool>(this, selector("setFloat:forKey:"), value, key), Value(value), key, error);
}

bool UserDefaultsObject::setDouble(double value, const Value& key, Error* error)
{
    return written(msgSend<bool>(this, selector("setDouble:forKey:"), value, key), Value(value), key, error);
}

bool UserDefaultsObject::setInteger(long long value, const Value& key, Error* error)
{
    return written(msgSend<bool>(this, selector("setInteger:forKey:"), value, key), Value(value), key, error);
}

bool UserDefaultsObject::setBool(bool value, const Value& key, Error* error)
{
    return written(msgSend<bool>(this, selector("setBool:forKey:"), value, key), Value(value), key, error);
}

bool UserDefaultsObject::setURL(const Value& url, const Value& key, Error* error)
{
    bool stored = msgSend<bool>(this, selector("setURL:forKey:"), url, key);
    if (!stored && key.isString() && !url.isNil() && !url.isUrl()) {
        assignError(error, Error(kErrorDomain, kErrorNotPropertyList, "setURL:forKey: takes a URL"));
        return false;
    }
    return written(stored, Value(), key, error);
}

bool UserDefaultsObject::removeObjectForKey(const Value& key, Error* error)
{
    return written(msgSend<bool>(this, selector("removeObjectForKey:"), key), Value(), key, error);
}

bool UserDefaultsObject::synchronize()
{
    return msgSend<bool>(this, selector("synchronize"));
}

Value UserDefaultsObject::objectForKey(const Value& key)
{
    return msgSend<Value>(this, selector("objectForKey:"), key);
}

Value UserDefaultsObject::URLForKey(const Value& key)
{
    return msgSend<Value>(this, selector("URLForKey:"), key);
}

Map UserDefaultsObject::dictionaryRepresentation()
{
    return msgSend<Map>(this, selector("dictionaryRepresentation"));
}

bool UserDefaultsObject::store(const Value& value, const Value& key)
{
    if (refusal(value, key) || !suite_)
        return false;
    if (value.isNil())
        suite_->removeObjectForKey(*key.string());
    else
        suite_->setObject(*key.string(), value);
    return true;
}

bool UserDefaultsObject::remove(const Value& key)
{
    if (!key.isString() || !suite_)
        return false;
    suite_->removeObjectForKey(*key.string());
    return true;
}

Value UserDefaultsObject::storedObject(const Value& key) const
{
    const std::string* text = key.string();
    return text && suite_ ? suite_->objectForKey(*text) : Value();
}

}  // namespace zentari::platform
