#pragma once

#include <string>
#include <string_view>

namespace zentari::platform::objectstore {

// The text comparisons of predicates, with the [c] (case) and [d] (diacritics) options. Texts are
// UTF-8; case folding covers ASCII and Latin-1 letters, and [d] drops combining marks and maps the
// accented Latin-1 letters to their base letters.
class StringMatching {
public:
    struct Options {
        bool caseInsensitive = false;
        bool diacriticInsensitive = false;
    };

    static std::u32string normalized(std::string_view text, Options options);
    static bool equal(std::string_view left, std::string_view right, Options options);
    static bool beginsWith(std::string_view text, std::string_view prefix, Options options);
    static bool endsWith(std::string_view text, std::string_view suffix, Options options);
    static bool contains(std::string_view text, std::string_view part, Options options);
    // "*" matches any run of characters, "?" one character. Greedy with a single back-off point (the
    // last star), so it needs no stack and its time is bounded by the product of the two lengths.
    static bool like(std::string_view text, std::string_view pattern, Options options);
};

}  // namespace zentari::platform::objectstore
