#include "Core/Networking/WebSocket/ZTWebSocketBuilder.h"

#include "Core/Networking/WebSocket/ZTWebSocketErrorMapping.h"
#include "platform/text/Format.h"

namespace {

bool safeForRequestLine(const std::string& text)
{
    for (unsigned char c : text)
        if (c <= 0x20 || c == 0x7f || c == '#')
            return false;
    return true;
}

}  // namespace

ZTWebSocketBuilder::ZTWebSocketBuilder(std::shared_ptr<ZTSessionHeaderBuilder> headersBuilder, platform::WebSocketOptions options)
    : headersBuilder_(std::move(headersBuilder)), options_(std::move(options))
{
}

std::optional<std::string> ZTWebSocketBuilder::socketURLText(const ZTStartSessionResponse& response)
{
    if (!response.dispatcherAddress || !response.connectionToken)
        return std::nullopt;
    if (!safeForRequestLine(*response.dispatcherAddress) || !safeForRequestLine(*response.connectionToken))
        return std::nullopt;
    return platform::format("%@/%@?%@=%@", *response.dispatcherAddress, "create", "connectionToken", *response.connectionToken);
}

std::shared_ptr<platform::WebSocketClient> ZTWebSocketBuilder::socketFromResponse(const ZTStartSessionResponse& response,
                                                                                  const ZTInstallationInfo&, platform::Error* error) const
{
    auto text = socketURLText(response);
    auto url = text ? platform::Url::parse(*text) : std::nullopt;
    if (!url || (url->scheme() != "ws" && url->scheme() != "wss")) {
        platform::assignError(error, platform::Error(kZTWebSocketDomain, -1, "Unusable dispatcher address or connection token"));
        return nullptr;
    }
    platform::WebSocketOptions options = options_;
    for (const auto& [name, value] : headersBuilder_->defaultHeaders())
        options.headers.emplace_back(name, value);
    return platform::WebSocketClient::make(*url, options);
}
