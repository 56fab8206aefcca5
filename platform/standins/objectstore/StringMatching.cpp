#include "platform/standins/objectstore/StringMatching.h"

namespace zentari::platform::objectstore {

namespace {

// Base letters of U+00C0 to U+00FF; 0 where there is none (×, ÷, and letters like æ kept as they are).
constexpr char kLatin1Base[64] = {'A', 'A', 'A', 'A', 'A', 'A', 0,   'C', 'E', 'E', 'E', 'E', 'I', 'I', 'I', 'I',
                                  'D', 'N', 'O', 'O', 'O', 'O', 'O', 0,   'O', 'U', 'U', 'U', 'U', 'Y', 0,   0,
                                  'a', 'a', 'a', 'a', 'a', 'a', 0,   'c', 'e', 'e', 'e', 'e', 'i', 'i', 'i', 'i',
                                  'd', 'n', 'o', 'o', 'o', 'o', 'o', 0,   'o', 'u', 'u', 'u', 'u', 'y', 0,   'y'};

// Decodes UTF-8; a byte that does not start a valid sequence stands for itself.
std::u32string decode(std::string_view text)
{
    std::u32string result;
    for (size_t index = 0; index < text.size();) {
        auto byte = static_cast<unsigned char>(text[index]);
        size_t length = byte < 0x80 ? 1 : (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xE ? 3 : (byte >> 3) == 0x1E ? 4 : 0;
        char32_t codePoint = length == 1 ? byte : length == 2 ? byte & 0x1F : length == 3 ? byte & 0x0F : byte & 0x07;
        bool valid = length > 0 && index + length <= text.size();
        for (size_t next = 1; valid && next < length; ++next) {
            auto continuation = static_cast<unsigned char>(text[index + next]);
            valid = (continuation & 0xC0) == 0x80;
            codePoint = (codePoint << 6) | (continuation & 0x3F);
        }
        if (!valid) {
            result.push_back(byte);
            ++index;
            continue;
        }
        result.push_back(codePoint);
        index += length;
    }
    return result;
}

char32_t folded(char32_t c, StringMatching::Options options)
{
    if (options.diacriticInsensitive && c >= 0xC0 && c <= 0xFF && kLatin1Base[c - 0xC0])
        c = static_cast<char32_t>(kLatin1Base[c - 0xC0]);
    if (options.caseInsensitive) {
        if (c >= 'A' && c <= 'Z')
            c += 'a' - 'A';
        else if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
            c += 0x20;
    }
    return c;
}

}  // namespace

std::u32string StringMatching::normalized(std::string_view text, Options options)
{
    std::u32string result;
    for (char32_t c : decode(text)) {
        if (options.diacriticInsensitive && c >= 0x300 && c <= 0x36F)
            continue;  // a combining mark
        result.push_back(folded(c, options));
    }
    return result;
}

bool StringMatching::equal(std::string_view left, std::string_view right, Options options)
{
    return normalized(left, options) == normalized(right, options);
}

bool StringMatching::beginsWith(std::string_view text, std::string_view prefix, Options options)
{
    return normalized(text, options).starts_with(normalized(prefix, options));
}

bool StringMatching::endsWith(std::string_view text, std::string_view suffix, Options options)
{
    return normalized(text, options).ends_with(normalized(suffix, options));
}

bool StringMatching::contains(std::string_view text, std::string_view part, Options options)
{
    return normalized(text, options).find(normalized(part, options)) != std::u32string::npos;
}

bool StringMatching::like(std::string_view text, std::string_view pattern, Options options)
{
    std::u32string subject = normalized(text, options);
    std::u32string wildcard = normalized(pattern, options);
    size_t s = 0, p = 0;
    size_t starAt = std::u32string::npos, resumeAt = 0;
    while (s < subject.size()) {
        if (p < wildcard.size() && (wildcard[p] == U'?' || (wildcard[p] != U'*' && wildcard[p] == subject[s]))) {
            ++s;
            ++p;
        } else if (p < wildcard.size() && wildcard[p] == U'*') {
            starAt = p++;
            resumeAt = s;
        } else if (starAt != std::u32string::npos) {
            p = starAt + 1;
            s = ++resumeAt;
        } else {
            return false;
        }
    }
    while (p < wildcard.size() && wildcard[p] == U'*')
        ++p;
    return p == wildcard.size();
}

}  // namespace zentari::platform::objectstore
