#include "platform/text/Utf8.h"

namespace zentari::platform {

bool Utf8::isValid(const uint8_t* bytes, size_t count)
{
    size_t i = 0;
    while (i < count) {
        uint8_t lead = bytes[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        size_t length;
        uint8_t low = 0x80, high = 0xbf;  // allowed range of the second byte
        if (lead >= 0xc2 && lead <= 0xdf) {
            length = 2;
        } else if (lead >= 0xe0 && lead <= 0xef) {
            length = 3;
            if (lead == 0xe0)
                low = 0xa0;
            else if (lead == 0xed)
                high = 0x9f;
        } else if (lead >= 0xf0 && lead <= 0xf4) {
            length = 4;
            if (lead == 0xf0)
                low = 0x90;
            else if (lead == 0xf4)
                high = 0x8f;
        } else {
            return false;
        }
        if (count - i < length || bytes[i + 1] < low || bytes[i + 1] > high)
            return false;
        for (size_t k = 2; k < length; ++k) {
            if ((bytes[i + k] & 0xc0) != 0x80)
                return false;
        }
        i += length;
    }
    return true;
}

namespace {

size_t validSequenceLength(const uint8_t* bytes, size_t left)
{
    uint8_t lead = bytes[0];
    size_t length = lead < 0x80 ? 1 : (lead >= 0xC2 && lead <= 0xDF) ? 2 : (lead >= 0xE0 && lead <= 0xEF) ? 3
                  : (lead >= 0xF0 && lead <= 0xF4) ? 4 : 0;
    if (length == 0 || length > left)
        return 0;
    return Utf8::isValid(bytes, length) ? length : 0;
}

}  // namespace

std::string Utf8::replacingInvalid(const std::string& text)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    if (isValid(bytes, text.size()))
        return text;
    std::string valid;
    valid.reserve(text.size() + 8);
    for (size_t at = 0; at < text.size();) {
        size_t length = validSequenceLength(bytes + at, text.size() - at);
        if (length == 0) {
            valid.append("\xEF\xBF\xBD");
            ++at;
        } else {
            valid.append(text, at, length);
            at += length;
        }
    }
    return valid;
}

}  // namespace zentari::platform
