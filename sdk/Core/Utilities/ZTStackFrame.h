#pragma once

#include <optional>
#include <string>

#include "Core/ObjectMapping/ZTModel.h"

// One line of a platform call stack split into its fields:
// "3   Foundation   0x00000001a0f1f1f0 -[NSNotificationCenter postNotificationName:object:userInfo:] + 88".
// The first three columns (frame number, image, address) are cut at runs of spaces, the symbol after
// them at every run of the characters " -[]+,", so a method symbol gives its class and method as
// parts of their own; a field that the line has too few parts for is nil.
class ZTStackFrame final : public ZTModel<ZTStackFrame, "ZTStackFrame"> {
public:
    explicit ZTStackFrame(const std::string& line);

    static ZTEKObjectMapping objectMapping();

    const std::optional<std::string>& stack() const { return stack_; }
    const std::optional<std::string>& framework() const { return framework_; }
    const std::optional<std::string>& address() const { return address_; }
    // The class and method of a method symbol: the fourth and fifth parts of a line of six or more.
    const std::optional<std::string>& klass() const { return klass_; }
    const std::optional<std::string>& method() const { return method_; }
    // A plain function's name: the fourth part of a line of four or five parts.
    const std::optional<std::string>& function() const { return function_; }
    const std::string& originalFrame() const { return originalFrame_; }
    // The symbol as printed, between the address and the offset; for lines of five or more parts.
    const std::optional<std::string>& callSignature() const { return callSignature_; }
    // The last part: the offset into the symbol.
    const std::optional<std::string>& entryOffset() const { return entryOffset_; }

    std::string description() const override { return originalFrame_; }

private:
    std::optional<std::string> signatureIn(const std::string& line) const;

    std::optional<std::string> stack_;
    std::optional<std::string> framework_;
    std::optional<std::string> address_;
    std::optional<std::string> klass_;
    std::optional<std::string> method_;
    std::optional<std::string> function_;
    std::string originalFrame_;
    std::optional<std::string> callSignature_;
    std::optional<std::string> entryOffset_;
};
