#include "Core/Utilities/ZTCallStack.h"

ZTCallStack::ZTCallStack(const std::vector<std::string>& lines)
{
    frames_.reserve(lines.size());
    for (const auto& line : lines)
        frames_.push_back(std::make_shared<const ZTStackFrame>(line));
    if (frames_.empty())
        return;
    callerClass_ = frames_.front()->klass();
    callerMethod_ = frames_.front()->method();
}

std::string ZTCallStack::description() const
{
    std::string text;
    for (const auto& frame : frames_)
        text += frame->originalFrame() + "\n";
    return text;
}
