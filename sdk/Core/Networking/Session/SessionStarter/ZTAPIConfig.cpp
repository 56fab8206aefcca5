#include "Core/Networking/Session/SessionStarter/ZTAPIConfig.h"

#ifndef ZT_PRODUCTION_ENDPOINT
#define ZT_PRODUCTION_ENDPOINT "https://api.zentari.invalid"
#endif

zentari::platform::Url ZTAPIConfig::endpointURL()
{
    return zentari::platform::Url::parse(ZT_PRODUCTION_ENDPOINT).value_or(zentari::platform::Url());
}
