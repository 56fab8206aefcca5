#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "zentari/platform/values/Error.h"
#include "zentari/platform/values/Map.h"

namespace zentari::platform {

class DispatchQueue;

// A named defaults suite: key-value pairs persisted as a property list in
// "<config>/preferences/<suite>.plist" (folder 0700, file 0600). Thread-safe. One instance per
// suite name and folder in the process, so every opener sees the same values.
//
// A write only changes the values in memory and marks the suite changed: rewriting the whole file
// on the writer's thread made every host write pay for it. The file is written by a flush on the
// flush queue, at most once per flush interval however many writes come, by synchronize(), when the
// last reference goes, and for every suite still changed when the process exits normally.
class UserDefaults : public std::enable_shared_from_this<UserDefaults> {
public:
    static constexpr std::chrono::seconds kFlushInterval{1};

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
    // Whether writes wait for a flush.
    bool hasUnsavedChanges() const;
    const std::string& filePath() const { return path_; }

    UserDefaults(std::string name, std::string path);
    // Flushes on the given queue (its clock measures the interval).
    UserDefaults(std::string name, std::string path, std::shared_ptr<DispatchQueue> flushQueue,
                 std::chrono::nanoseconds flushInterval);
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // Writes every suite of the process that has unsaved changes; run at a normal exit.
    static void flushAll();

private:
    static std::shared_ptr<DispatchQueue> sharedFlushQueue();
    void markChangedLocked();
    void flushIfChanged();
    bool persist(Error* error = nullptr);

    std::string name_;
    std::string path_;
    std::shared_ptr<DispatchQueue> flushQueue_;
    std::chrono::nanoseconds flushInterval_;
    mutable std::mutex mutex_;
    Map values_;
    bool changed_ = false;
    bool flushScheduled_ = false;
    // Held while the file is written, so that an older copy never overwrites a newer one; writers of
    // values never wait for it.
    std::mutex fileMutex_;
};

}  // namespace zentari::platform
