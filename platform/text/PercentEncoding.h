#pragma once

#include <string>
#include <string_view>

namespace zentari::platform {

// Percent-encoding of URL parts (RFC 3986), the same whatever locale the host sets: only ASCII
// letters and digits and "-._~" stand for themselves, with the characters a caller also keeps.
class PercentEncoding {
public:
    // The delimiters a path keeps besides the unreserved characters.
    static constexpr std::string_view kPathDelimiters = "/!$&'()*+,;=:@";

    // Every byte but the unreserved characters and those in alsoKept becomes "%XX" (upper case).
    static std::string encode(std::string_view text, std::string_view alsoKept = {});
    // "%XX" of two hexadecimal digits becomes its byte; anything else stays as it is.
    static std::string decode(std::string_view text);
};

}  // namespace zentari::platform
