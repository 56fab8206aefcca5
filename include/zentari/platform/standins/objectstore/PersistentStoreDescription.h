#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "zentari/platform/standins/runtime/Object.h"
#include "zentari/platform/values/Map.h"
#include "zentari/platform/values/Url.h"

namespace zentari::platform::objectstore {

// "NSPersistentStoreDescription": the type, URL and options of a store to add. Safe from any thread.
class PersistentStoreDescription : public runtime::Object {
public:
    static std::shared_ptr<PersistentStoreDescription> make(std::string type, std::optional<Url> url = std::nullopt);

    std::string type() const;
    void setType(std::string type);
    std::optional<Url> URL() const;
    void setURL(std::optional<Url> url);
    Map options() const;
    void setOption(const std::string& key, Value value);

    std::string description() const override;

private:
    mutable std::mutex mutex_;
    std::string type_;
    std::optional<Url> url_;
    Map options_;
};

}  // namespace zentari::platform::objectstore
