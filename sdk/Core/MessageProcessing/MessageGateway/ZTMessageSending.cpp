#include "Core/MessageProcessing/MessageGateway/ZTMessageSending.h"

ZTMessageSending::ZTMessageSending()
{
    // The link does not own what it points at: the gateway's owners decide when it goes.
    senderLink_->reset(std::shared_ptr<ZTMessageSending>(this, [](ZTMessageSending*) {}));
}

ZTMessageSending::~ZTMessageSending()
{
    disconnectSenders();
}

void ZTMessageSending::sendEventMessage(ZTMessage event)
{
    sendMessage(std::make_shared<ZTMessage>(std::move(event)));
}

void ZTMessageSending::disconnectSenders()
{
    senderLink_->reset();
}
