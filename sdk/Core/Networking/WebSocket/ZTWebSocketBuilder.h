#pragma once

#include <memory>
#include <optional>

#include "Core/Networking/Session/InstallationInfo/ZTInstallationInfo.h"
#include "Core/Networking/Session/SessionStarter/ZTSessionHeaderBuilder.h"
#include "Core/Networking/Session/SessionStarter/ZTStartSessionResponse.h"
#include "platform/values/Error.h"
#include "platform/websocket/WebSocketClient.h"

// Makes the WebSocket client for a start-session answer: "<dispatcher>/create?connectionToken=<token>"
// with the default headers of the session API.
class ZTWebSocketBuilder {
public:
    explicit ZTWebSocketBuilder(std::shared_ptr<ZTSessionHeaderBuilder> headersBuilder, zentari::platform::WebSocketOptions options = {});
    virtual ~ZTWebSocketBuilder() = default;

    // Nullptr, with the reason, when the answer's address and token do not make a ws/wss URL whose
    // request line they cannot alter.
    virtual std::shared_ptr<zentari::platform::WebSocketClient> socketFromResponse(const ZTStartSessionResponse& response,
                                                                          const ZTInstallationInfo& installationInfo,
                                                                          zentari::platform::Error* error = nullptr) const;

    static std::optional<std::string> socketURLText(const ZTStartSessionResponse& response);

private:
    std::shared_ptr<ZTSessionHeaderBuilder> headersBuilder_;
    zentari::platform::WebSocketOptions options_;
};
