#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Core/Environment/ZTEnvironment.h"
#include "Core/Networking/Session/InstallationInfo/ZTInstallationInfo.h"
#include "Core/ObjectMapping/ZTModel.h"

// The body of the start-session call, which also carries the session's state between attempts.
// Not locked: its owner (the connection controller) reads and writes it under its own lock.
class ZTStartSessionRequest final : public ZTModel<ZTStartSessionRequest, "ZTStartSessionRequest"> {
public:
    ZTStartSessionRequest() = default;
    ZTStartSessionRequest(std::string apiKey, std::optional<std::string> publicKey, zentari::platform::Url endpoint,
                          std::shared_ptr<ZTInstallationInfo> installationInfo, zentari::platform::Array monitors, zentari::platform::Map metadata,
                          const ZTEnvironment& environment);

    static ZTEKObjectMapping objectMapping();

    void updateMetadata(zentari::platform::Map metadata) { this->metadata = std::move(metadata); }
    void updatePublicKey(std::optional<std::string> key) { publicKey = std::move(key); }

    std::string apiKey;
    std::optional<std::string> publicKey;
    zentari::platform::Url endpoint;
    std::shared_ptr<ZTInstallationInfo> installationInfo;
    // The monitor list as the service reads it, one {"id": ..., "enable": "true"} map per monitor, made
    // by whoever knows the monitors.
    zentari::platform::Array monitors;
    zentari::platform::Map metadata;
    std::optional<std::string> presentConnectionToken;
    std::optional<int64_t> lastSessionID;
    uint64_t protocolVersion = 0;
    std::optional<std::string> zstdDictHash;
};
