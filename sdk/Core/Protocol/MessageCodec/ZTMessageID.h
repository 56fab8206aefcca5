#pragma once

#include <cstddef>
#include <functional>
#include <string>

// A message or request identifier: a group and a name, joined by a point on the wire
// ("sqlite.exec-query"). The group "system" marks system messages.
class ZTMessageID {
public:
    static constexpr const char* kSystemGroup = "system";

    // Split at every point: the group is the first part, the name the second, or the first again
    // when there is no second ("screenshot" is screenshot.screenshot); later parts are ignored.
    explicit ZTMessageID(const std::string& rawID);
    ZTMessageID(std::string group, std::string name);
    static ZTMessageID messageIDWithRawID(const std::string& rawID) { return ZTMessageID(rawID); }

    const std::string& messageGroup() const { return messageGroup_; }
    const std::string& messageName() const { return messageName_; }
    bool isSystemMessage() const { return messageGroup_ == kSystemGroup; }
    // Group and name joined by a point.
    std::string rawID() const { return messageGroup_ + "." + messageName_; }
    // "ID: group.name".
    std::string description() const { return "ID: " + rawID(); }

    bool operator==(const ZTMessageID& other) const = default;

private:
    std::string messageGroup_;
    std::string messageName_;
};

template <>
struct std::hash<ZTMessageID> {
    size_t operator()(const ZTMessageID& id) const { return std::hash<std::string>()(id.rawID()); }
};
