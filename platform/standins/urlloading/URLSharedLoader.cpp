#include "platform/standins/urlloading/URLSharedLoader.h"

#include "platform/http/URLHopLoader.h"

namespace zentari::platform {

std::shared_ptr<URLHopLoader> URLSharedLoader::loader()
{
    // Never destroyed: tasks may still run while the process exits.
    static auto* const shared = new std::shared_ptr<URLHopLoader>(std::make_shared<URLHopLoader>());
    return *shared;
}

}  // namespace zentari::platform
