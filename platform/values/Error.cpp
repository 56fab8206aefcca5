#include "platform/values/Error.h"

#include <cstring>

namespace zentari::platform {

Error::Error(std::string domain, int64_t code, Map userInfo)
    : domain_(std::move(domain)), code_(code), userInfo_(std::move(userInfo))
{
}

Error::Error(std::string domain, int64_t code, const std::string& description, std::optional<Error> underlying)
    : domain_(std::move(domain)), code_(code)
{
    userInfo_.set(kLocalizedDescriptionKey, description);
    if (underlying)
        setUnderlyingError(*underlying);
}

Error Error::posix(int errorNumber)
{
    return Error("NSPOSIXErrorDomain", errorNumber, std::strerror(errorNumber));
}

Error Error::raised(std::string exceptionName, const std::string& reason)
{
    Error error(std::move(exceptionName), 0, reason);
    error.raised_ = true;
    return error;
}

std::string Error::localizedDescription() const
{
    if (auto text = userInfo_.get(kLocalizedDescriptionKey).string())
        return *text;
    return "The operation couldn\u2019t be completed. (" + domain_ + " error " + std::to_string(code_) + ".)";
}

void Error::setUnderlyingError(const Error& underlying)
{
    underlying_ = std::make_shared<const Error>(underlying);
}

Value Error::toValue() const
{
    Map map{{"domain", domain_}, {"code", code_}, {"description", localizedDescription()}};
    if (underlying_)
        map.set("underlying", underlying_->toValue());
    return map;
}

std::string Error::description() const
{
    std::string text = "Error Domain=" + domain_ + " Code=" + std::to_string(code_) + " \"" + localizedDescription() + "\"";
    if (underlying_)
        text += " (underlying: " + underlying_->description() + ")";
    return text;
}

}  // namespace zentari::platform
