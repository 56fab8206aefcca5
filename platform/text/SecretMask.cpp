#include "platform/text/SecretMask.h"

namespace zentari::platform {

namespace {

// Counts UTF-8 code points, so that a multi-byte character is masked as one.
size_t characterCount(std::string_view text)
{
    size_t count = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80)
            ++count;
    return count;
}

size_t byteOffsetOfCharacter(std::string_view text, size_t index)
{
    size_t count = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (count == index)
                return i;
            ++count;
        }
    }
    return text.size();
}

}  // namespace

std::string SecretMask::mask(std::string_view secret)
{
    size_t characters = characterCount(secret);
    if (characters <= 8)
        return "****";
    size_t shown = byteOffsetOfCharacter(secret, characters - 4);
    return std::string(characters - 4, '*') + std::string(secret.substr(shown));
}

}  // namespace zentari::platform
