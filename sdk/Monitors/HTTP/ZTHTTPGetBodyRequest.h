/*
 * Reads the two fields of a body request out of the packet at construction, so that the handler
 * works with plain members. An id that is not text stays empty, and the handler has to check for
 * it.
 */
#pragma once

#include <optional>
#include <string>

#include "Core/RequestHandling/ZTRequest.h"
#include "Monitors/HTTP/Model/ZTHTTPType.h"

// "http.get-body" {"requestUid", "httpType"}: asks for the cached body of one side of an exchange.
class ZTHTTPGetBodyRequest : public ZTRequest {
public:
    static ZTMessageID requestName() { return ZTMessageID("http.get-body"); }

    explicit ZTHTTPGetBodyRequest(const ZTPacket& packet)
        : ZTRequest(packet), requestUid(textOf(requestPayload()["requestUid"])), httpType(ZTHTTPTypeFromString(textOf(requestPayload()["httpType"])))
    {
    }

    std::optional<std::string> requestUid;
    ZTHTTPType httpType;

private:
    static std::optional<std::string> textOf(const zentari::platform::Value& value)
    {
        // A value of another kind gives nullopt instead of an error.
        const std::string* text = value.string();
        return text ? std::optional<std::string>(*text) : std::nullopt;
    }
};
