#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Core/ObjectMapping/ZTModel.h"
#include "Core/Protocol/MessageCodec/ZTPayloadInfoProtocol.h"
#include "Monitors/CoreLocation/ZTLocationModel.h"

// "location-updated": {"timestamp" (local time, "yyyy-MM-dd HH:mm:ss ZZZ"), "mock" (a mock id was
// given), "mockID", "location"}; timestamp and location are nil without a location.
class ZTLocationEvent final : public ZTModel<ZTLocationEvent, "ZTLocationEvent">, public ZTPayloadInfoProtocol {
public:
    static constexpr const char* kTimestampFormat = "yyyy-MM-dd HH:mm:ss ZZZ";

    ZTLocationEvent() = default;
    ZTLocationEvent(const std::optional<zentari::platform::Location>& location, std::optional<std::string> mockID);

    static ZTEKObjectMapping objectMapping();
    std::string payloadId() const override { return "location-updated"; }

    const std::shared_ptr<ZTLocationModel>& location() const { return location_; }
    const std::optional<std::string>& mockID() const { return mockID_; }

private:
    zentari::platform::Value timestampText() const;

    std::shared_ptr<ZTLocationModel> location_;
    std::optional<std::string> mockID_;
};
