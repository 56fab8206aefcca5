#include "platform/runtime/MessageSend.h"

namespace platform::runtime {

bool respondsToSelector(Receiver receiver, Selector selector)
{
    static const Selector respondsToSelector = Selector::named("respondsToSelector:");
    return msgSend<bool>(receiver, respondsToSelector, selector);
}

}  // namespace platform::runtime
