#include "Monitors/CoreData/Requests/ZTCDRelationsRequest.h"

#include "Monitors/CoreData/Requests/ZTCDRequestArguments.h"

ZTCDRelationsRequest::ZTCDRelationsRequest(const ZTPacket& packet)
    : ZTRequest(packet),
      contextUUID_(ZTCDRequestArguments::text(requestPayload(), "contextUuid")),
      entityUUID_(ZTCDRequestArguments::text(requestPayload(), "entityUuid")),
      entityRelationKey_(ZTCDRequestArguments::text(requestPayload(), "relationName"))
{
}
