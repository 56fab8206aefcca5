#include "Core/Diagnostics/ZTSentryDateExtras.h"

const platform::DateFormatter& getIso8601Formatter()
{
    static const platform::DateFormatter formatter("yyyy-MM-dd'T'HH:mm:ss'Z'", platform::DateFormatter::Zone::Utc);
    return formatter;
}

std::string zt_sentry_toIso8601String(platform::Date date)
{
    return getIso8601Formatter().format(date);
}
