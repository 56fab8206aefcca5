#include "platform/http/HttpTask.h"

#include "platform/http/HttpEngine.h"

namespace zentari::platform {

void HttpTask::cancel()
{
    if (auto engine = engine_.lock())
        engine->cancel(id_);
}

}  // namespace zentari::platform
