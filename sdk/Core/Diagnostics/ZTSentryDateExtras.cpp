/*
 * Writes report dates as text; the formatter is a function-local static, so concurrent first calls
 * still construct it once.
 */
#include "Core/Diagnostics/ZTSentryDateExtras.h"

const zentari::platform::DateFormatter& getIso8601Formatter()
{
    static const zentari::platform::DateFormatter formatter("yyyy-MM-dd'T'HH:mm:ss'Z'", zentari::platform::DateFormatter::Zone::Utc);
    return formatter;
}

std::string zt_sentry_toIso8601String(zentari::platform::Date date)
{
    return getIso8601Formatter().format(date);
}
