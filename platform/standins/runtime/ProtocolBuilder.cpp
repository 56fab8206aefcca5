#include "platform/runtime/ProtocolBuilder.h"

#include <memory>

#include "platform/runtime/Registry.h"

namespace platform::runtime {

const Protocol* ProtocolBuilder::registerProtocol(Error* error)
{
    return Registry::instance().registerProtocol(std::make_unique<Protocol>(name_, entries_), error);
}

}  // namespace platform::runtime
