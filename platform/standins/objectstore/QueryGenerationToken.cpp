#include "platform/objectstore/QueryGenerationToken.h"

#include "platform/objectstore/ObjectStoreClasses.h"

namespace platform::objectstore {

const std::shared_ptr<QueryGenerationToken>& QueryGenerationToken::currentQueryGenerationToken()
{
    static const auto token = runtime::makeObject<QueryGenerationToken>(ObjectStoreClasses::queryGenerationToken());
    return token;
}

}  // namespace platform::objectstore
