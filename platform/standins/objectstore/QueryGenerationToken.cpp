/*
 * Hands out one process-wide token, built on the first call and returned by reference, so every
 * caller gets the same object.
 */
#include "platform/standins/objectstore/QueryGenerationToken.h"

#include "platform/standins/objectstore/ObjectStoreClasses.h"

namespace zentari::platform::objectstore {

const std::shared_ptr<QueryGenerationToken>& QueryGenerationToken::currentQueryGenerationToken()
{
    static const auto token = runtime::makeObject<QueryGenerationToken>(ObjectStoreClasses::queryGenerationToken());
    return token;
}

}  // namespace zentari::platform::objectstore
