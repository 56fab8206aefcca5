#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "zentari/platform/values/Map.h"

namespace zentari::platform {

// A failure as a value: a domain, a code and a user-info map whose "NSLocalizedDescription"
// carries the text, optionally with the error that caused it.
class Error {
public:
    static constexpr const char* kLocalizedDescriptionKey = "NSLocalizedDescription";

    Error() = default;
    Error(std::string domain, int64_t code, Map userInfo = {});
    Error(std::string domain, int64_t code, const std::string& description, std::optional<Error> underlying = std::nullopt);
    // A failed system call's error number in the POSIX domain, with the system's text for it.
    static Error posix(int errorNumber);
    // What the platform would raise as an exception, returned as a value instead: the domain is the
    // exception's name ("NSInvalidArgumentException"), the description its reason.
    static Error raised(std::string exceptionName, const std::string& reason);

    const std::string& domain() const { return domain_; }
    int64_t code() const { return code_; }
    const Map& userInfo() const { return userInfo_; }
    // The text under the localized-description key, or the platform's generic text.
    std::string localizedDescription() const;
    const Error* underlyingError() const { return underlying_.get(); }
    void setUnderlyingError(const Error& underlying);
    // True for an error made by raised(): callers that would have seen an exception unwind past them.
    bool isRaised() const { return raised_; }

    // The form logged under the extra key "ERROR" and sent in reports.
    Value toValue() const;
    std::string description() const;

    bool operator==(const Error& other) const { return domain_ == other.domain_ && code_ == other.code_; }

private:
    std::string domain_;
    int64_t code_ = 0;
    Map userInfo_;
    std::shared_ptr<const Error> underlying_;
    bool raised_ = false;
};

// Fills an error out-argument when the caller asked for one.
inline void assignError(Error* out, Error error)
{
    if (out)
        *out = std::move(error);
}

}  // namespace zentari::platform
