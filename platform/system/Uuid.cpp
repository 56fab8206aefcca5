#include "platform/system/Uuid.h"

#include <uuid/uuid.h>

namespace zentari::platform {

std::string Uuid::randomString()
{
    uuid_t bytes;
    uuid_generate_random(bytes);
    return string(bytes);
}

std::string Uuid::string(std::span<const uint8_t, 16> bytes)
{
    char text[37];
    uuid_unparse_upper(bytes.data(), text);
    return text;
}

}  // namespace zentari::platform
