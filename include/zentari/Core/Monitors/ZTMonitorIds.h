#pragma once

inline constexpr const char* ZT_HTTP_MONITOR = "http";
inline constexpr const char* ZT_COREDATA_MONITOR = "ios-core-data";
inline constexpr const char* ZT_LOG_MONITOR = "logs";
inline constexpr const char* ZT_PERFORMANCE_MONITOR = "performance";
inline constexpr const char* ZT_SCREENSHOT_MONITOR = "screenshot";
inline constexpr const char* ZT_SQLITE_MONITOR = "sqlite";
inline constexpr const char* ZT_LOCATION_MONITOR = "location";
inline constexpr const char* ZT_ENVIRONMENT_MONITOR = "environment";
inline constexpr const char* ZT_DEFAULTS_MONITOR = "user-defaults";
inline constexpr const char* ZT_NOTIFICATION_MONITOR = "notification-center";
inline constexpr const char* ZT_ANALYTICS_MONITOR = "analytics";
inline constexpr const char* ZT_COMMANDS_MONITOR = "commands";
inline constexpr const char* ZT_CUSTOMEVENTS_MONITOR = "custom-events";
inline constexpr const char* ZT_FS_MONITOR = "file-system";
