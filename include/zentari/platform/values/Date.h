/*
 * Wraps one signed 64-bit microsecond count, so equality and ordering are exact integer
 * comparisons, and seconds as a double appear only at the edges.
 */
#pragma once

#include <chrono>
#include <cstdint>

namespace zentari::platform {

// A moment in time, microseconds since 1970-01-01 00:00 UTC.
class Date {
public:
    constexpr Date() = default;
    static constexpr Date fromMicroseconds(int64_t micros) { return Date(micros); }
    static Date fromSeconds(double seconds);
    static Date now();

    constexpr int64_t microsecondsSince1970() const { return micros_; }
    // Dividing as a double keeps the fraction: 1500000 microseconds give 1.5.
    double timeIntervalSince1970() const { return static_cast<double>(micros_) / 1e6; }
    Date addingSeconds(double seconds) const;

    constexpr bool operator==(const Date& other) const { return micros_ == other.micros_; }
    constexpr bool operator!=(const Date& other) const { return micros_ != other.micros_; }
    constexpr bool operator<(const Date& other) const { return micros_ < other.micros_; }
    constexpr bool operator<=(const Date& other) const { return micros_ <= other.micros_; }
    constexpr bool operator>(const Date& other) const { return micros_ > other.micros_; }
    constexpr bool operator>=(const Date& other) const { return micros_ >= other.micros_; }

private:
    // Private and explicit, so a bare integer cannot become a Date without the caller naming its
    // unit.
    constexpr explicit Date(int64_t micros) : micros_(micros) {}
    // A default Date equals the epoch itself, so it cannot mark a missing date.
    int64_t micros_ = 0;
};

}  // namespace zentari::platform
