#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/values/Date.h"

namespace zentari::platform {

// Dates to text and back with fixed patterns in the platform's notation: yyyy MM dd HH mm ss,
// S.. (fraction, one digit per letter), Z/ZZ/ZZZ (+hhmm), ZZZZ (GMT+hh:mm), ZZZZZ (+hh:mm, or Z),
// 'quoted' literals, and any other non-letter as itself. Locale-free (the POSIX locale).
class DateFormatter {
public:
    enum class Zone { Utc, Local };

    explicit DateFormatter(std::string pattern, Zone zone = Zone::Utc);

    std::string format(Date date) const;
    // Nullopt when the text does not match the pattern exactly.
    std::optional<Date> parse(const std::string& text) const;

    const std::string& pattern() const { return pattern_; }

private:
    struct Token {
        char letter;  // 0 for a literal
        int count;
        std::string literal;
    };
    static std::vector<Token> tokenize(const std::string& pattern);
    long offsetSeconds(int64_t epochSeconds) const;

    std::string pattern_;
    Zone zone_;
    std::vector<Token> tokens_;
};

}  // namespace zentari::platform
