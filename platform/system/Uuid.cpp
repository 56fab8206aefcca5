#include "platform/system/Uuid.h"

#include <uuid/uuid.h>

namespace platform {

std::string Uuid::randomString()
{
    uuid_t bytes;
    uuid_generate_random(bytes);
    char text[37];
    uuid_unparse_upper(bytes, text);
    return text;
}

}  // namespace platform
