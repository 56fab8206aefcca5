#pragma once

#include <memory>
#include <optional>
#include <string>

#include "zentari/platform/standins/runtime/Object.h"
#include "zentari/platform/standins/defaults/UserDefaults.h"
#include "zentari/platform/values/Error.h"

namespace zentari::platform {

// The runtime class "NSUserDefaults": a defaults object over one UserDefaults suite. Its writers
// are methods of the class, and the C++ calls below send their selectors, so a method exchanged on
// the class sees every write:
//   setValue:forKey:, setObject:forKey:  B(@, @)      setFloat:forKey:    B(f, @)
//   setDouble:forKey:   B(d, @)                        setInteger:forKey:  B(q, @)
//   setBool:forKey:     B(B, @)                        setURL:forKey:      B(@, @)
//   removeObjectForKey: B(@)                           synchronize         B()
// Writers answer whether they stored: a key that is not text or a value that is not a property
// list (text, number or boolean, date, data, arrays and text-keyed dictionaries of them) is
// refused, nothing is raised. A nil object or URL removes the key. The methods reach the suite
// through private primitives that send nothing, so no method calls another hooked one.
class UserDefaultsObject : public runtime::Object {
public:
    static constexpr const char* kClassName = "NSUserDefaults";
    static constexpr const char* kErrorDomain = "PlatformUserDefaultsErrorDomain";
    enum ErrorCode : int64_t { kErrorKeyNotText = 1, kErrorNotPropertyList = 2, kErrorSendFailed = 3 };

    // The registered class (registered on first use).
    static runtime::Class* defaultsClass();
    // The process's one standard object ("standardUserDefaults"), over the suite named by the main
    // bundle's identifier, or the executable's name when it has none.
    static std::shared_ptr<UserDefaultsObject> standardUserDefaults();
    // A new object over the named suite ("initWithSuiteName:"); objects of one suite share values.
    static std::shared_ptr<UserDefaultsObject> suiteNamed(const std::string& name);
    // A new object over the given suite.
    static std::shared_ptr<UserDefaultsObject> withSuite(std::shared_ptr<UserDefaults> suite);

    // Why a write of value under key would be refused, or nullopt when it would be stored.
    static std::optional<Error> refusal(const Value& value, const Value& key);
    static bool isPropertyList(const Value& value);

    bool setValue(const Value& value, const Value& key, Error* error = nullptr);
    bool setObject(const Value& value, const Value& key, Error* error = nullptr);
    bool setFloat(float value, const Value& key, Error* error = nullptr);
    bool setDouble(double value, const Value& key, Error* error = nullptr);
    bool setInteger(long long value, const Value& key, Error* error = nullptr);
    bool setBool(bool value, const Value& key, Error* error = nullptr);
    // Stores the URL's keyed archive (KeyedArchive::archivedData).
    bool setURL(const Value& url, const Value& key, Error* error = nullptr);
    bool removeObjectForKey(const Value& key, Error* error = nullptr);
    bool synchronize();

    Value objectForKey(const Value& key);
    // The URL whose keyed archive is stored under the key; absent for anything else.
    Value URLForKey(const Value& key);
    Map dictionaryRepresentation();

    const std::shared_ptr<UserDefaults>& suite() const { return suite_; }

private:
    friend struct UserDefaultsMethods;

    bool store(const Value& value, const Value& key);
    bool remove(const Value& key);
    Value storedObject(const Value& key) const;

    std::shared_ptr<UserDefaults> suite_;
};

}  // namespace zentari::platform
