#include "platform/standins/runtime/MessageSend.h"

namespace zentari::platform::runtime {

bool respondsToSelector(Receiver receiver, Selector selector)
{
    static const Selector respondsToSelector = Selector::named("respondsToSelector:");
    return msgSend<bool>(receiver, respondsToSelector, selector);
}

}  // namespace zentari::platform::runtime
