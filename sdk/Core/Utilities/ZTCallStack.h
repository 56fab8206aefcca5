#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Core/Utilities/ZTStackFrame.h"

// A whole call stack in the platform's text form, one frame per line, and the class and method of
// its first frame (the caller, when the stack was taken inside the called function).
class ZTCallStack {
public:
    explicit ZTCallStack(const std::vector<std::string>& lines);

    const std::vector<std::shared_ptr<const ZTStackFrame>>& frames() const { return frames_; }
    const std::optional<std::string>& callerClass() const { return callerClass_; }
    const std::optional<std::string>& callerMethod() const { return callerMethod_; }
    // The lines as given, each followed by "\n".
    std::string description() const;

private:
    std::vector<std::shared_ptr<const ZTStackFrame>> frames_;
    std::optional<std::string> callerClass_;
    std::optional<std::string> callerMethod_;
};
