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

ZTWebSocketBuilder::ZTWebSocketBuilder(std::shared_ptr<ZTSessionHeaderBuilder> headersBuilder, zentari::platform::WebSocketOptions options)
    : headersBuilder_(std::move(headersBuilder)), options_(std::move(options))
{
}

std::optional<std::string> ZTWebSocketBuilder::socketURLText(const ZTStartSessionResponse& response)
{
    if (!response.dispatcherAddress || !response.connectionToken)
        return std::nullopt;
    if (!safeForRequestLine(*response.dispatcherAddress) || !safeForRequestLine(*response.connectionToken))
        return std::nullopt;
    return zentari::platform::format("%@/%@?%@=%@", *response.dispatcherAddress, "create", "connectionToken", *response.connectionToken);
}

std::shared_ptr<zentari::platform::WebSocketClient> ZTWebSocketBuilder::socketFromResponse(const ZTStartSessionResponse& response,
                                                                                  const ZTInstallationInfo&, zentari::platform::Error* error) const
{
    auto text = socketURLText(response);
    auto url = text ? zentari::platform::Url::parse(*text) : std::nullopt;
    if (!url || (url->scheme() != "ws" && url->scheme() != "wss")) {
        zentari::platform::assignError(error, zentari::platform::Error(kZTWebSocketDomain, -1, "Unusable dispatcher address or connection token"));
        return nullptr;
    }
    zentari::platform::WebSocketOptions options = options_;
    for (const auto& [name, value] : headersBuilder_->defaultHeaders())
        options.headers.emplace_back(name, value);
    return zentari::platform::WebSocketClient::make(*url, options);
}
