#include "platform/text/Base64.h"

#include <array>

namespace zentari::platform {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int8_t kNotInAlphabet = -1;

constexpr std::array<int8_t, 256> decodingTable()
{
    std::array<int8_t, 256> table{};
    table.fill(kNotInAlphabet);
    for (int i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int8_t>(i);
    return table;
}

constexpr std::array<int8_t, 256> kDecoding = decodingTable();

size_t paddingLength(std::string_view text)
{
    if (text.empty() || text.back() != '=')
        return 0;
    return text[text.size() - 2] == '=' ? 2 : 1;
}

}  // namespace

std::string Base64::encode(const Bytes& bytes)
{
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        size_t available = bytes.size() - i;
        uint32_t group = uint32_t(bytes[i]) << 16;
        if (available > 1)
            group |= uint32_t(bytes[i + 1]) << 8;
        if (available > 2)
            group |= bytes[i + 2];
        out.push_back(kAlphabet[(group >> 18) & 63]);
        out.push_back(kAlphabet[(group >> 12) & 63]);
        out.push_back(available > 1 ? kAlphabet[(group >> 6) & 63] : '=');
        out.push_back(available > 2 ? kAlphabet[group & 63] : '=');
    }
    return out;
}

std::optional<Bytes> Base64::decode(std::string_view text)
{
    if (text.size() % 4 != 0)
        return std::nullopt;
    const size_t padding = paddingLength(text);
    const size_t significant = text.size() - padding;
    Bytes out;
    out.reserve(text.size() / 4 * 3);
    uint32_t group = 0;
    for (size_t i = 0; i < significant; ++i) {
        int8_t sextet = kDecoding[static_cast<unsigned char>(text[i])];
        if (sextet == kNotInAlphabet)
            return std::nullopt;
        group = (group << 6) | static_cast<uint32_t>(sextet);
        if (i % 4 == 3) {
            out.push_back(static_cast<uint8_t>(group >> 16));
            out.push_back(static_cast<uint8_t>(group >> 8));
            out.push_back(static_cast<uint8_t>(group));
            group = 0;
        }
    }
    if (padding == 2) {
        out.push_back(static_cast<uint8_t>(group >> 4));
    } else if (padding == 1) {
        out.push_back(static_cast<uint8_t>(group >> 10));
        out.push_back(static_cast<uint8_t>(group >> 2));
    }
    return out;
}

}  // namespace zentari::platform
