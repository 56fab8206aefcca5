#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/values/Error.h"
#include "platform/values/Map.h"

namespace platform {

// A named defaults suite: key-value pairs persisted as a property list in
// "<config>/preferences/<suite>.plist" (folder 0700, file 0600). Thread-safe. One instance per
// suite name and folder in the process, so every opener sees the same values.
class UserDefaults {
public:
    static std::shared_ptr<UserDefaults> suite(const std::string& name);

    const std::string& suiteName() const { return name_; }
    Value objectForKey(const std::string& key) const;
    std::optional<std::string> stringForKey(const std::string& key) const;
    bool boolForKey(const std::string& key) const;
    void setObject(const std::string& key, const Value& value);
    void removeObjectForKey(const std::string& key);
    Map dictionaryRepresentation() const;
    // Re-reads the file (another process may have written it).
    void reload();
    // Writes the values to the file now; false when the file cannot be written (or the suite has
    // none).
    bool synchronize(Error* error = nullptr);
    const std::string& filePath() const { return path_; }

    UserDefaults(std::string name, std::string path);

private:
    bool persist(Error* error = nullptr);

    std::string name_;
    std::string path_;
    mutable std::mutex mutex_;
    Map values_;
};

}  // namespace platform
