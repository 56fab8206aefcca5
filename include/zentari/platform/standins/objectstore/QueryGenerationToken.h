#pragma once

#include <memory>

#include "zentari/platform/standins/runtime/Object.h"

namespace zentari::platform::objectstore {

// "NSQueryGenerationToken". Stores here always read their newest state, so the one token a
// context accepts (besides none) is the current one.
class QueryGenerationToken : public runtime::Object {
public:
    static const std::shared_ptr<QueryGenerationToken>& currentQueryGenerationToken();
};

}  // namespace zentari::platform::objectstore
