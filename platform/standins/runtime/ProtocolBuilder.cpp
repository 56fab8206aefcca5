#include "platform/standins/runtime/ProtocolBuilder.h"

#include <memory>

#include "platform/standins/runtime/Registry.h"

namespace zentari::platform::runtime {

const Protocol* ProtocolBuilder::registerProtocol(Error* error)
{
    return Registry::instance().registerProtocol(std::make_unique<Protocol>(name_, entries_), error);
}

}  // namespace zentari::platform::runtime
