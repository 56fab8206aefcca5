#pragma once

#include <optional>
#include <string>

#include "Core/Environment/ZTEndpointEnvironment.h"
#include "platform/values/Url.h"

// What the connection controller's session request says of the session at one moment: the API key,
// the connection token and the endpoint with its kind. The controller replaces the whole snapshot
// on every change, so a reader gets one consistent state without taking any lock of the controller.
struct ZTSessionSnapshot {
    std::optional<std::string> apiKey;
    std::optional<std::string> token;
    std::optional<zentari::platform::Url> endpoint;
    ZTEndpointEnvironment endpointKind = ZTEndpointEnvironmentNone;
};
