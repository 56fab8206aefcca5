#pragma once

#include <string>
#include <vector>

#include "platform/values/Value.h"

namespace zt::test {

// How the demo shows what the host sends, for a person reading along: values as short JSON-like
// text, each event as one line of its key fields, each answer as a few lines of what it holds.
class DemoLines {
public:
    // JSON-like and at most `limit` characters; bytes show as their count, long texts are cut.
    static std::string compact(const zentari::platform::Value& value, size_t limit = 140);
    // "hh:mm:ss.mmm" in UTC of an epoch time in milliseconds.
    static std::string clock(const zentari::platform::Value& epochMilliseconds);
    // The event's key fields after its id: a log line's text, a statement, an HTTP exchange, a sample.
    static std::string event(const zentari::platform::Value& event);
    // What an answer's data holds, one line per row, item or entry, for the request of that name.
    static std::vector<std::string> answer(const std::string& requestName, const zentari::platform::Value& data);
    // The text of bytes, with what cannot be shown as "." and cut at `limit` characters.
    static std::string printable(const zentari::platform::Bytes& bytes, size_t limit);
};

}  // namespace zt::test
