#include "platform/text/PercentEncoding.h"

#include "platform/text/Ascii.h"

namespace zentari::platform {

std::string PercentEncoding::encode(std::string_view text, std::string_view alsoKept)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (Ascii::isAlnum(c) || std::string_view("-._~").find(c) != std::string_view::npos ||
            alsoKept.find(c) != std::string_view::npos) {
            out.push_back(c);
            continue;
        }
        auto byte = static_cast<unsigned char>(c);
        out.push_back('%');
        out.push_back(kHex[byte >> 4]);
        out.push_back(kHex[byte & 15]);
    }
    return out;
}

std::string PercentEncoding::decode(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        int high = text[i] == '%' && i + 2 < text.size() ? Ascii::hexValue(text[i + 1]) : -1;
        int low = high >= 0 ? Ascii::hexValue(text[i + 2]) : -1;
        if (low < 0) {
            out.push_back(text[i]);
            continue;
        }
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return out;
}

}  // namespace zentari::platform
