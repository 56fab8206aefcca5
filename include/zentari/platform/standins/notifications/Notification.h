#pragma once

#include <memory>
#include <optional>
#include <string>

#include "zentari/platform/standins/runtime/Class.h"
#include "zentari/platform/standins/runtime/Object.h"
#include "zentari/platform/values/Map.h"

namespace zentari::platform {

// "NSNotification": a name, the object it concerns (may be nil) and an optional user-info map.
// Immutable once made; its runtime methods "name", "object" and "userInfo" read the same fields.
class Notification : public runtime::Object {
public:
    static constexpr const char* kClassName = "NSNotification";

    static std::shared_ptr<Notification> make(std::string name, runtime::Id object = nullptr,
                                              std::optional<Map> userInfo = std::nullopt);
    // The registered class (registered on first use).
    static runtime::Class* notificationClass();

    const std::string& name() const { return name_; }
    const runtime::Id& object() const { return object_; }
    const std::optional<Map>& userInfo() const { return userInfo_; }

private:
    std::string name_;
    runtime::Id object_;
    std::optional<Map> userInfo_;
};

}  // namespace zentari::platform
