#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Environment/Logger/ZTLogger.h"
#include "platform/values/Map.h"
#include "platform/values/Value.h"

namespace zt::test {

// "cc 80" -> {0xcc, 0x80}; spaces are ignored.
inline zentari::platform::Bytes bytesFromHex(std::string_view hex)
{
    zentari::platform::Bytes bytes;
    std::string digits;
    for (char c : hex) {
        if (c == ' ')
            continue;
        digits += c;
        if (digits.size() == 2) {
            bytes.push_back(uint8_t(std::stoul(digits, nullptr, 16)));
            digits.clear();
        }
    }
    return bytes;
}

inline std::string hexFromBytes(const zentari::platform::Bytes& bytes, size_t limit = SIZE_MAX)
{
    static const char* digits = "0123456789abcdef";
    std::string hex;
    for (size_t i = 0; i < bytes.size() && i < limit; ++i) {
        if (i)
            hex += ' ';
        hex += digits[bytes[i] >> 4];
        hex += digits[bytes[i] & 0xf];
    }
    return hex;
}

inline zentari::platform::Bytes concat(std::initializer_list<zentari::platform::Bytes> parts)
{
    zentari::platform::Bytes all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Equal and of the same kinds all the way down (Value's own equality lets 1 equal 1u and 1.0).
inline ::testing::AssertionResult identical(const zentari::platform::Value& actual, const zentari::platform::Value& expected)
{
    if (!(actual == expected) || actual.kind() != expected.kind())
        return ::testing::AssertionFailure() << actual.description() << " (kind " << int(actual.kind()) << ") is not "
                                             << expected.description() << " (kind " << int(expected.kind()) << ")";
    if (auto array = actual.array()) {
        for (size_t i = 0; i < array->size(); ++i) {
            if (auto inner = identical((*array)[i], expected.at(i)); !inner)
                return inner;
        }
    }
    if (auto map = actual.map()) {
        for (const auto& [key, value] : *map) {
            if (auto inner = identical(value, expected.map()->get(key)); !inner)
                return inner << " under key " << key.description();
        }
    }
    return ::testing::AssertionSuccess();
}

// Collects what the default logger reports (levels 8, 16, 32) while it lives.
class LogCapture : public ZTLogReporter {
public:
    static std::shared_ptr<LogCapture> start()
    {
        auto capture = std::make_shared<LogCapture>();
        capture->reportedBefore_ = ZTLogger::defaultLogger().shouldReportLogs();
        ZTLogger::defaultLogger().setReporter(capture);
        ZTLogger::defaultLogger().setShouldReportLogs(true);
        return capture;
    }
    void stop()
    {
        ZTLogger::defaultLogger().setShouldReportLogs(reportedBefore_);
        ZTLogger::defaultLogger().setReporter(nullptr);
    }
    void logEntry(const ZTLogEntry& entry) override
    {
        std::lock_guard lock(mutex_);
        entries_.push_back(entry);
    }
    std::vector<ZTLogEntry> entries() const
    {
        std::lock_guard lock(mutex_);
        return entries_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<ZTLogEntry> entries_;
    bool reportedBefore_ = false;
};

}  // namespace zt::test
