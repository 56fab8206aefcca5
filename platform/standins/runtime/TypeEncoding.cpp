/*
 * Turns a signature's type_info into readable text and compares signatures.
 */
#include "platform/standins/runtime/TypeEncoding.h"

#include <cxxabi.h>

#include <cstdlib>

namespace zentari::platform::runtime {

std::string TypeEncoding::demangle(const std::type_info& type)
{
    int status = 0;
    // The buffer comes from malloc, hence the free below.
    char* readable = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    if (status != 0 || !readable)
        return type.name();
    std::string name(readable);
    std::free(readable);
    static const std::string longString = "std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >";
    // The search resumes where the replacement was put, which cannot match again.
    for (size_t at = name.find(longString); at != std::string::npos; at = name.find(longString, at))
        name.replace(at, longString.size(), "std::string");
    return name;
}

std::string TypeEncoding::signatureName() const
{
    return signature_ ? demangle(*signature_) : "(none)";
}

bool TypeEncoding::operator==(const TypeEncoding& other) const
{
    // With a signature missing, the two are equal only if both are missing.
    if (!signature_ || !other.signature_)
        return signature_ == other.signature_;
    return *signature_ == *other.signature_;
}

}  // namespace zentari::platform::runtime
