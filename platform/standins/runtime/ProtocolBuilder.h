#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/standins/runtime/Protocol.h"
#include "platform/values/Error.h"

namespace zentari::platform::runtime {

// Declares a protocol: method descriptions with the C++ signature of each method (after self),
// then registers it under its name.
//
//   ProtocolBuilder("NSURLSessionTaskDelegate")
//       .optionalInstanceMethod<void(Id, Id, std::optional<Error>)>("URLSession:task:didCompleteWithError:")
//       .registerProtocol();
class ProtocolBuilder {
public:
    explicit ProtocolBuilder(std::string name) : name_(std::move(name)) {}

    template <class Signature>
    ProtocolBuilder& method(std::string_view selector, bool isRequired, bool isInstance)
    {
        entries_.push_back({{Selector::named(selector), TypeEncoding::forSignature<Signature>()}, isRequired, isInstance});
        return *this;
    }
    template <class Signature>
    ProtocolBuilder& requiredInstanceMethod(std::string_view selector)
    {
        return method<Signature>(selector, true, true);
    }
    template <class Signature>
    ProtocolBuilder& optionalInstanceMethod(std::string_view selector)
    {
        return method<Signature>(selector, false, true);
    }

    // The registered protocol; nullptr when a protocol of that name exists already.
    const Protocol* registerProtocol(Error* error = nullptr);

private:
    std::string name_;
    std::vector<Protocol::Entry> entries_;
};

}  // namespace zentari::platform::runtime
