#pragma once

// The numeric level of a log event. Any unsigned value may arrive from a producer; only these six
// have names of their own on the wire.
using ZTLogEventLevel = unsigned;

inline constexpr ZTLogEventLevel ZTLogEventLevelVerbose = 2;
inline constexpr ZTLogEventLevel ZTLogEventLevelDebug = 3;
inline constexpr ZTLogEventLevel ZTLogEventLevelInfo = 4;
inline constexpr ZTLogEventLevel ZTLogEventLevelWarn = 5;
inline constexpr ZTLogEventLevel ZTLogEventLevelError = 6;
inline constexpr ZTLogEventLevel ZTLogEventLevelAssert = 7;
