#include "Monitors/CoreData/Requests/ZTCDModelRequest.h"

#include "Monitors/CoreData/Requests/ZTCDRequestArguments.h"

ZTCDModelRequest::ZTCDModelRequest(const ZTPacket& packet)
    : ZTRequest(packet), pscUUID_(ZTCDRequestArguments::text(requestPayload(), "modelUuid"))
{
}
