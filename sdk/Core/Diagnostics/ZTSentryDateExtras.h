#pragma once

#include <string>

#include "platform/text/DateFormatter.h"
#include "platform/values/Date.h"

// The one formatter of report dates, made once for the whole process: UTC, whole seconds
// ("2021-03-04T05:06:07Z"). It keeps no state between calls, so any thread may use it.
const zentari::platform::DateFormatter& getIso8601Formatter();

std::string zt_sentry_toIso8601String(zentari::platform::Date date);
