#include "platform/text/DateFormatter.h"

#include <cctype>
#include <cstdio>
#include <ctime>

namespace zentari::platform {

namespace {

struct Fields {
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    int64_t micros = 0;
    std::optional<long> offset;
};

std::string padded(long value, int width)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%0*ld", width, value);
    return buffer;
}

std::string offsetText(long offset, int count)
{
    char sign = offset < 0 ? '-' : '+';
    long magnitude = offset < 0 ? -offset : offset;
    long hours = magnitude / 3600, minutes = (magnitude % 3600) / 60;
    if (count == 4)
        return offset == 0 ? "GMT" : "GMT" + std::string(1, sign) + padded(hours, 2) + ":" + padded(minutes, 2);
    if (count >= 5)
        return offset == 0 ? "Z" : std::string(1, sign) + padded(hours, 2) + ":" + padded(minutes, 2);
    return std::string(1, sign) + padded(hours, 2) + padded(minutes, 2);
}

bool readDigits(const std::string& text, size_t& pos, int count, long& out)
{
    if (pos + static_cast<size_t>(count) > text.size())
        return false;
    out = 0;
    for (int i = 0; i < count; ++i) {
        char c = text[pos + static_cast<size_t>(i)];
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
        out = out * 10 + (c - '0');
    }
    pos += static_cast<size_t>(count);
    return true;
}

bool readOffset(const std::string& text, size_t& pos, long& offset)
{
    if (text.compare(pos, 3, "GMT") == 0 || text.compare(pos, 3, "UTC") == 0) {
        pos += 3;
        if (pos >= text.size() || (text[pos] != '+' && text[pos] != '-')) {
            offset = 0;
            return true;
        }
    }
    if (pos < text.size() && text[pos] == 'Z') {
        ++pos;
        offset = 0;
        return true;
    }
    if (pos >= text.size() || (text[pos] != '+' && text[pos] != '-'))
        return false;
    int sign = text[pos++] == '-' ? -1 : 1;
    long hours = 0, minutes = 0;
    if (!readDigits(text, pos, 2, hours))
        return false;
    if (pos < text.size() && text[pos] == ':')
        ++pos;
    if (!readDigits(text, pos, 2, minutes))
        return false;
    offset = sign * (hours * 3600 + minutes * 60);
    return true;
}

int64_t daysFromCivil(int64_t y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

bool validFields(const Fields& f)
{
    return f.month >= 1 && f.month <= 12 && f.day >= 1 && f.day <= 31 && f.hour <= 23 && f.minute <= 59 && f.second <= 60;
}

}  // namespace

DateFormatter::DateFormatter(std::string pattern, Zone zone) : pattern_(std::move(pattern)), zone_(zone), tokens_(tokenize(pattern_)) {}

std::vector<DateFormatter::Token> DateFormatter::tokenize(const std::string& pattern)
{
    std::vector<Token> tokens;
    for (size_t i = 0; i < pattern.size();) {
        char c = pattern[i];
        if (c == '\'') {
            size_t close = pattern.find('\'', i + 1);
            std::string literal = pattern.substr(i + 1, close == std::string::npos ? std::string::npos : close - i - 1);
            tokens.push_back({0, 0, literal.empty() ? "'" : literal});
            i = close == std::string::npos ? pattern.size() : close + 1;
        } else if (std::isalpha(static_cast<unsigned char>(c))) {
            size_t j = i;
            while (j < pattern.size() && pattern[j] == c)
                ++j;
            tokens.push_back({c, static_cast<int>(j - i), ""});
            i = j;
        } else {
            tokens.push_back({0, 0, std::string(1, c)});
            ++i;
        }
    }
    return tokens;
}

long DateFormatter::offsetSeconds(int64_t epochSeconds) const
{
    if (zone_ == Zone::Utc)
        return 0;
    time_t t = static_cast<time_t>(epochSeconds);
    tm local{};
    localtime_r(&t, &local);
    return local.tm_gmtoff;
}

std::string DateFormatter::format(Date date) const
{
    int64_t micros = date.microsecondsSince1970();
    int64_t seconds = micros >= 0 ? micros / 1000000 : -((-micros + 999999) / 1000000);
    int64_t fraction = micros - seconds * 1000000;
    long offset = offsetSeconds(seconds);
    time_t shifted = static_cast<time_t>(seconds + offset);
    tm parts{};
    gmtime_r(&shifted, &parts);

    std::string out;
    for (const auto& token : tokens_) {
        switch (token.letter) {
        case 0: out += token.literal; break;
        case 'y': out += token.count == 2 ? padded((parts.tm_year + 1900) % 100, 2) : padded(parts.tm_year + 1900, token.count); break;
        case 'M': out += padded(parts.tm_mon + 1, token.count); break;
        case 'd': out += padded(parts.tm_mday, token.count); break;
        case 'H': out += padded(parts.tm_hour, token.count); break;
        case 'm': out += padded(parts.tm_min, token.count); break;
        case 's': out += padded(parts.tm_sec, token.count); break;
        case 'S': {
            std::string digits = padded(static_cast<long>(fraction), 6);
            digits.resize(static_cast<size_t>(token.count), '0');
            out += digits;
            break;
        }
        case 'Z': out += offsetText(offset, token.count); break;
        default: out += std::string(static_cast<size_t>(token.count), token.letter); break;
        }
    }
    return out;
}

std::optional<Date> DateFormatter::parse(const std::string& text) const
{
    Fields f;
    size_t pos = 0;
    for (const auto& token : tokens_) {
        long value = 0;
        switch (token.letter) {
        case 0:
            if (text.compare(pos, token.literal.size(), token.literal) != 0)
                return std::nullopt;
            pos += token.literal.size();
            break;
        case 'y':
            if (!readDigits(text, pos, token.count == 2 ? 2 : 4, value))
                return std::nullopt;
            f.year = static_cast<int>(token.count == 2 ? 2000 + value : value);
            break;
        case 'S': {
            if (!readDigits(text, pos, token.count, value))
                return std::nullopt;
            int64_t scaled = value;
            for (int i = token.count; i < 6; ++i)
                scaled *= 10;
            for (int i = 6; i < token.count; ++i)
                scaled /= 10;
            f.micros = scaled;
            break;
        }
        case 'Z': {
            long offset = 0;
            if (!readOffset(text, pos, offset))
                return std::nullopt;
            f.offset = offset;
            break;
        }
        default: {
            if (!readDigits(text, pos, 2, value))
                return std::nullopt;
            switch (token.letter) {
            case 'M': f.month = static_cast<int>(value); break;
            case 'd': f.day = static_cast<int>(value); break;
            case 'H': f.hour = static_cast<int>(value); break;
            case 'm': f.minute = static_cast<int>(value); break;
            case 's': f.second = static_cast<int>(value); break;
            default: return std::nullopt;
            }
        }
        }
    }
    if (pos != text.size() || !validFields(f))
        return std::nullopt;
    int64_t local = daysFromCivil(f.year, static_cast<unsigned>(f.month), static_cast<unsigned>(f.day)) * 86400 + f.hour * 3600 +
                    f.minute * 60 + f.second;
    long offset = f.offset ? *f.offset : offsetSeconds(local - offsetSeconds(local));
    return Date::fromMicroseconds((local - offset) * 1000000 + f.micros);
}

}  // namespace zentari::platform
