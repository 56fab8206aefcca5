#pragma once

namespace zentari::platform {

// Character classes of ASCII alone. The C library's classes follow the host's locale: under
// "de_DE.ISO-8859-1" the byte 0xE9 ("é") is a letter, so texts built with them would change with
// whatever locale the host sets.
class Ascii {
public:
    static constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }
    static constexpr bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    static constexpr bool isAlnum(char c) { return isAlpha(c) || isDigit(c); }
    static constexpr char toLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
    // The value of a hexadecimal digit in either case; -1 for any other character.
    static constexpr int hexValue(char c)
    {
        if (isDigit(c))
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }
};

}  // namespace zentari::platform
