#pragma once

// Where a log line came from: the process's own output ("system") or the host's deliberate calls
// ("user"). The log monitor lets through only the source types it is told to.
inline constexpr const char* ZTLogEventSourceTypeSystem = "system";
inline constexpr const char* ZTLogEventSourceTypeUser = "user";
