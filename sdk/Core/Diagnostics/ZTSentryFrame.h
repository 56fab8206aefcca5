/*
 * Carries what is known of one stack frame, as optional texts, from the code that fills it in to
 * serialize(). Addresses are held as finished strings, so formatting them is the caller's job.
 */
#pragma once

#include <optional>
#include <string>

#include "Core/Diagnostics/ZTSentrySerializable.h"

// One call of a report's stack trace.
class ZTSentryFrame : public ZTSentrySerializable {
public:
    // The function reads "<redacted>" until it is set.
    ZTSentryFrame();

    const std::optional<std::string>& symbolAddress() const { return symbolAddress_; }
    void setSymbolAddress(std::optional<std::string> address) { symbolAddress_ = std::move(address); }
    const std::optional<std::string>& function() const { return function_; }
    // Passing nullopt removes the placeholder as well, and the frame then has no function to
    // write.
    void setFunction(std::optional<std::string> function) { function_ = std::move(function); }
    const std::optional<std::string>& package() const { return package_; }
    void setPackage(std::optional<std::string> package) { package_ = std::move(package); }
    const std::optional<std::string>& instructionAddress() const { return instructionAddress_; }
    void setInstructionAddress(std::optional<std::string> address) { instructionAddress_ = std::move(address); }

    zentari::platform::Map serialize() override;

private:
    // Unlike function_, this starts out unset, as do the package and the instruction address.
    std::optional<std::string> symbolAddress_;
    std::optional<std::string> function_;
    std::optional<std::string> package_;
    std::optional<std::string> instructionAddress_;
};
