#pragma once

// What a host calls, in one include: the facade and its configuration, the SDK's version, the
// monitor ids, custom events and host-reported events, the host log call, commands and the runtime
// class builder that declares them, and the HTTP and log filters.
#include "zentari/ZentariVersion.h"

#include "Core/Monitors/ZTMonitorIds.h"
#include "Monitors/Commands/ZTCommand.h"
#include "Monitors/CustomEvents/ZTCustomEventPayload.h"
#include "Monitors/CustomEvents/ZTExternalEvent.h"
#include "Monitors/HTTP/ZTHTTPMonitorSanitizer.h"
#include "Monitors/Log/ZTLogSanitizer.h"
#include "Monitors/Log/ZTRLog.h"
#include "PublicAPI/Zentari/Zentari.h"
#include "PublicAPI/Zentari/ZentariConfig.h"
#include "platform/standins/runtime/ClassBuilder.h"
