#include "Core/Networking/Session/SessionStarter/ZTAPIConfig.h"

#ifndef ZT_PRODUCTION_ENDPOINT
#define ZT_PRODUCTION_ENDPOINT "https://api.zentari.invalid"
#endif

platform::Url ZTAPIConfig::endpointURL()
{
    return platform::Url::parse(ZT_PRODUCTION_ENDPOINT).value_or(platform::Url());
}
