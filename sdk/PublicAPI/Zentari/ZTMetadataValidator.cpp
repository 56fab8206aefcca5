#include "PublicAPI/Zentari/ZTMetadataValidator.h"

namespace {

// Bytes of the UTF-8 sequence that starts with this byte.
size_t sequenceLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if ((lead >> 5) == 0x6)
        return 2;
    if ((lead >> 4) == 0xe)
        return 3;
    if ((lead >> 3) == 0x1e)
        return 4;
    return 1;
}

}  // namespace

std::string ZTMetadataValidator::truncatedToUTF16Units(const std::string& text, size_t units)
{
    size_t used = 0;
    size_t offset = 0;
    while (offset < text.size()) {
        size_t length = sequenceLength(static_cast<unsigned char>(text[offset]));
        // A character beyond the basic plane is a surrogate pair: two units that stay together.
        size_t needed = length == 4 ? 2 : 1;
        if (used + needed > units || offset + length > text.size())
            break;
        used += needed;
        offset += length;
    }
    return text.substr(0, offset);
}

zentari::platform::Map ZTMetadataValidator::validatedMetadata(const zentari::platform::Map& metadata)
{
    zentari::platform::Map validated;
    if (const std::string* name = metadata.get(ZT_DEVICE_NAME_KEY).string())
        validated.set(ZT_DEVICE_NAME_KEY, truncatedToUTF16Units(*name, kMaximumDeviceNameLength));
    return validated;
}
