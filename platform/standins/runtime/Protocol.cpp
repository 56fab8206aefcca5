#include "platform/standins/runtime/Protocol.h"

namespace zentari::platform::runtime {

std::optional<MethodDescription> Protocol::methodDescription(Selector selector, bool isRequired, bool isInstance) const
{
    for (const Entry& entry : entries_)
        if (entry.description.selector == selector && entry.isRequired == isRequired && entry.isInstance == isInstance)
            return entry.description;
    return std::nullopt;
}

std::vector<MethodDescription> Protocol::methodDescriptions(bool isRequired, bool isInstance) const
{
    std::vector<MethodDescription> found;
    for (const Entry& entry : entries_)
        if (entry.isRequired == isRequired && entry.isInstance == isInstance)
            found.push_back(entry.description);
    return found;
}

}  // namespace zentari::platform::runtime
