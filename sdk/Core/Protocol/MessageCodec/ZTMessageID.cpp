/*
 * Splits a raw identifier into group and name, or takes the two as given.
 */
#include "Core/Protocol/MessageCodec/ZTMessageID.h"

ZTMessageID::ZTMessageID(const std::string& rawID)
{
    size_t point = rawID.find('.');
    if (point == std::string::npos) {
        messageGroup_ = messageName_ = rawID;
        return;
    }
    messageGroup_ = rawID.substr(0, point);
    size_t nextPoint = rawID.find('.', point + 1);
    // For "a.b.c" the points are at 1 and 3, so the name is substr(2, 1), "b"; "a." gives an empty
    // name.
    messageName_ = rawID.substr(point + 1, nextPoint == std::string::npos ? std::string::npos : nextPoint - point - 1);
}

ZTMessageID::ZTMessageID(std::string group, std::string name) : messageGroup_(std::move(group)), messageName_(std::move(name))
{
}
