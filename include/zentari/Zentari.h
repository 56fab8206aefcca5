#pragma once

// What a host calls, in one include: the facade and its configuration, the SDK's version, the
// monitor ids, custom events and host-reported events, the host log call, commands and the runtime
// class builder that declares them, and the HTTP and log filters.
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
#include "zentari/platform/standins/runtime/ClassBuilder.h"
