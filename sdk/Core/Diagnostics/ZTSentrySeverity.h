#pragma once

#include <array>
#include <cstdint>

enum ZTSentrySeverity : int64_t {
    ZTSentrySeverityFatal = 0,
    ZTSentrySeverityError = 1,
    ZTSentrySeverityWarning = 2,
    ZTSentrySeverityInfo = 3,
    ZTSentrySeverityDebug = 4,
};

// The report's "level" text of each severity, indexed by its value.
inline constexpr std::array<const char*, 5> ZTSentrySeverityNames{"fatal", "error", "warning", "info", "debug"};

// A value outside the table is written as "error", so that no report goes out without a level.
inline const char* ZTSentrySeverityName(ZTSentrySeverity severity)
{
    bool known = severity >= 0 && static_cast<uint64_t>(severity) < ZTSentrySeverityNames.size();
    return known ? ZTSentrySeverityNames[static_cast<size_t>(severity)] : ZTSentrySeverityNames[ZTSentrySeverityError];
}
