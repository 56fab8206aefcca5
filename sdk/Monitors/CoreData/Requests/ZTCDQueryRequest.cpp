#include "Monitors/CoreData/Requests/ZTCDQueryRequest.h"

#include "Monitors/CoreData/Requests/ZTCDRequestArguments.h"

ZTCDQueryRequest::ZTCDQueryRequest(const ZTPacket& packet)
    : ZTRequest(packet),
      contextUUID_(ZTCDRequestArguments::text(requestPayload(), "contextUUID")),
      entityName_(ZTCDRequestArguments::text(requestPayload(), "entityName")),
      predicate_(ZTCDRequestArguments::text(requestPayload(), "predicate")),
      sortKey_(ZTCDRequestArguments::text(requestPayload(), "sortKey")),
      ascending_(ZTCDRequestArguments::boolean(requestPayload(), "ascending", false)),
      offset_(ZTCDRequestArguments::unsignedInteger(requestPayload(), "offset", 0)),
      limit_(ZTCDRequestArguments::unsignedInteger(requestPayload(), "limit", kDefaultLimit))
{
}
