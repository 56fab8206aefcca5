#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Core/ObjectMapping/ZTModel.h"
#include "Core/Protocol/MessageCodec/ZTPayloadInfoProtocol.h"
#include "Core/Utilities/ZTStackFrame.h"
#include "Monitors/NotificationCenter/ZTNotificationEvent.h"
#include "platform/values/Date.h"
#include "platform/values/Map.h"

// "notification-posted": a post on the default center, who posted it (the class of the posting
// frame) and from where. A post whose stack passes through the SDK names no sender ("") and no frames.
class ZTNotificationPost final : public ZTModel<ZTNotificationPost, "ZTNotificationPost">,
                                 public ZTPayloadInfoProtocol,
                                 public ZTNotificationEvent {
public:
    using Frames = std::vector<std::shared_ptr<const ZTStackFrame>>;

    // Takes the next process-wide order number and the present moment.
    ZTNotificationPost(std::string name, std::optional<std::string> sender, std::string object,
                       std::optional<zentari::platform::Map> userInfo, Frames callStack);

    static ZTEKObjectMapping objectMapping();
    std::string payloadId() const override { return "notification-posted"; }
    std::optional<std::string> notificationName() const override { return name; }
    std::string description() const override;

    // Private when the platform's own classes posted it or are its object.
    void updatePrivateState();
    // Whether a frame names the SDK's own image (in its image, class, method or function).
    static bool callStackContainsSDKFrame(const Frames& frames);

    std::string name;
    std::optional<std::string> sender;
    std::string object;
    std::optional<zentari::platform::Map> userInfo;
    bool privateNotification = false;
    zentari::platform::Date date;
    int32_t order = 0;
    Frames callStack;
};
