#pragma once

// What a host calls, in one include: the facade and its configuration, the SDK's version, the
// monitor ids, custom events and host-reported events, the host log call, commands and the runtime
// class builder that declares them, the HTTP and log filters, and the stand-ins a host calls so that
// their monitors see it: defaults, notification center, location manager, keychain, URL sessions and
// connections, and the object store.
#include "zentari/ZentariVersion.h"

#include "zentari/Core/Monitors/ZTMonitorIds.h"
#include "zentari/Monitors/Commands/ZTCommand.h"
#include "zentari/Monitors/CustomEvents/ZTCustomEventPayload.h"
#include "zentari/Monitors/CustomEvents/ZTExternalEvent.h"
#include "zentari/Monitors/HTTP/ZTHTTPMonitorSanitizer.h"
#include "zentari/Monitors/Log/ZTLogSanitizer.h"
#include "zentari/Monitors/Log/ZTRLog.h"
#include "zentari/PublicAPI/Zentari/Zentari.h"
#include "zentari/PublicAPI/Zentari/ZentariConfig.h"
#include "zentari/platform/standins/defaults/UserDefaultsObject.h"
#include "zentari/platform/standins/keychain/KeychainKeys.h"
#include "zentari/platform/standins/keychain/SecItem.h"
#include "zentari/platform/standins/location/LocationManager.h"
#include "zentari/platform/standins/notifications/NotificationCenter.h"
#include "zentari/platform/standins/objectstore/AttributeDescription.h"
#include "zentari/platform/standins/objectstore/FetchRequest.h"
#include "zentari/platform/standins/objectstore/FetchedPropertyDescription.h"
#include "zentari/platform/standins/objectstore/ManagedObject.h"
#include "zentari/platform/standins/objectstore/ManagedObjectContext.h"
#include "zentari/platform/standins/objectstore/OrderedSet.h"
#include "zentari/platform/standins/objectstore/PersistentStoreCoordinator.h"
#include "zentari/platform/standins/objectstore/QueryGenerationToken.h"
#include "zentari/platform/standins/objectstore/RelationshipDescription.h"
#include "zentari/platform/standins/objectstore/Set.h"
#include "zentari/platform/standins/runtime/ClassBuilder.h"
#include "zentari/platform/standins/urlloading/URLConnection.h"
#include "zentari/platform/standins/urlloading/URLLoadingDelegates.h"
#include "zentari/platform/standins/urlloading/URLRequest.h"
#include "zentari/platform/standins/urlloading/URLResponse.h"
#include "zentari/platform/standins/urlloading/URLSession.h"
#include "zentari/platform/standins/urlloading/URLSessionConfiguration.h"
#include "zentari/platform/standins/urlloading/URLSessionTask.h"
