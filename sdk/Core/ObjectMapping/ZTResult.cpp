#include "Core/ObjectMapping/ZTResult.h"

ZTResult ZTResult::success(std::shared_ptr<const zentari::platform::Bytes> data)
{
    ZTResult result;
    result.success_ = true;
    result.data_ = std::move(data);
    return result;
}

ZTResult ZTResult::failure(zentari::platform::Error error)
{
    ZTResult result;
    result.error_ = std::move(error);
    return result;
}
