/*
 * Turns the values of events and answers into short lines of text for display. The event and
 * answer functions choose a layout by the event's id or the request's name, and fall back to a
 * compact rendering for the rest. That rendering walks nested values recursively and stops soon
 * after a size limit, and the final cut then marks the loss with dots. Nothing is kept between
 * calls.
 */
#include "tests/support/DemoLines.h"

#include <cstdio>
#include <ctime>

#include "platform/values/Map.h"

namespace zt::test {

namespace {

using zentari::platform::Value;

// Strings come back bare, without the quotes that appendCompact adds, and nil becomes empty text.
// Other values go through compact, which calls back here for map keys.
std::string textOf(const Value& value)
{
    if (const std::string* text = value.string())
        return *text;
    return value.isNil() ? "" : DemoLines::compact(value, 60);
}

std::string cut(std::string text, size_t limit)
{
    if (text.size() <= limit)
        return text;
    // The dots count towards the limit: 12 characters with a limit of 10 become the first 7 and
    // three dots. With a limit of 3 or less only the dots remain.
    text.resize(limit > 3 ? limit - 3 : 0);
    return text + "...";
}

// One line of a message: its line breaks would break the stream's one-line-per-event form.
std::string oneLine(std::string text, size_t limit)
{
    // Trailing breaks go first so that they don't turn into trailing spaces; those inside the text
    // become one space each.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    for (char& c : text)
        if (c == '\n' || c == '\r' || c == '\t')
            c = ' ';
    return cut(std::move(text), limit);
}

// A value that isn't a number shows as a question mark, so a missing field can be told from a
// zero. The default format rounds to whole numbers: 12.6 gives 13.
std::string number(const Value& value, const char* format = "%.0f")
{
    std::optional<double> real = value.float64();
    if (!real)
        return "?";
    char text[32];
    std::snprintf(text, sizeof text, format, *real);
    return text;
}

// The limit is soft: out may run past it by the last piece added. compact relies on that
// overshoot, since text longer than the limit is what makes cut add its dots. Calls that find out
// already too long add nothing.
void appendCompact(const Value& value, std::string& out, size_t limit)
{
    if (out.size() > limit)
        return;
    if (const std::string* text = value.string()) {
        // Each nested string has its own cap of 60, so one long text can't crowd out the fields
        // after it.
        out += '"' + cut(*text, 60) + '"';
    } else if (const zentari::platform::Bytes* bytes = value.data()) {
        out += "<" + std::to_string(bytes->size()) + " bytes>";
    } else if (const zentari::platform::Map* map = value.map()) {
        out += '{';
        bool first = true;
        for (const auto& [key, element] : *map) {
            out += (first ? "" : ", ") + textOf(key) + ": ";
            first = false;
            appendCompact(element, out, limit);
            // Leaving without the closing brace does no harm, because compact cuts off everything
            // past the limit anyway.
            if (out.size() > limit)
                return;
        }
        out += '}';
    } else if (value.isArray()) {
        out += '[';
        for (size_t i = 0; i < value.count() && out.size() <= limit; ++i) {
            out += i ? ", " : "";
            appendCompact(value.at(i), out, limit);
        }
        out += ']';
    } else if (value.isNil()) {
        out += "nil";
    } else {
        out += value.description();
    }
}

std::string httpRequestLine(const Value& request)
{
    return textOf(request["method"]) + " " + textOf(request["url"]);
}

std::string httpResponseLine(const Value& response)
{
    return "status " + textOf(response["code"]) + " in " + number(response["tookMs"]) + " ms, " + textOf(response["size"]) + " bytes";
}

std::string performanceLine(const Value& payload)
{
    const Value& memory = payload["memoryInfo"];
    // Memory is divided by 1048576 to get MiB, so 157286400 prints as 150.0. A missing memory
    // figure counts as 0, while a missing cpu figure prints as a question mark.
    return "cpu " + number(payload["cpu"]["processUsage"], "%.1f") + "% of the process, " + number(payload["cpu"]["totalUsage"], "%.1f") +
           "% in all; memory " + number(Value(memory["used"].float64().value_or(0) / 1048576), "%.1f") + " MiB used of " +
           number(Value(memory["total"].float64().value_or(0) / 1048576), "%.0f") + " MiB";
}

// The first line holds the column names and each later line one row, every line cut at 200 on its
// own.
std::vector<std::string> tableOf(const Value& columns, const Value& rows)
{
    std::vector<std::string> lines{DemoLines::compact(columns, 200)};
    for (size_t i = 0; i < rows.count(); ++i)
        lines.push_back(DemoLines::compact(rows.at(i), 200));
    return lines;
}

std::vector<std::string> itemsOf(const Value& items)
{
    std::vector<std::string> lines;
    for (size_t i = 0; i < items.count(); ++i) {
        const Value& item = items.at(i);
        bool folder = item["directory"].boolValue();
        // The padding after "file" makes both words seven characters wide, so the paths line up.
        // Folders get no size.
        lines.push_back((folder ? "folder " : "file   ") + textOf(item["path"]) + (folder ? "" : ", " + textOf(item["size"]) + " bytes"));
    }
    return lines;
}

}  // namespace

std::string DemoLines::compact(const Value& value, size_t limit)
{
    std::string out;
    appendCompact(value, out, limit);
    return cut(std::move(out), limit);
}

// Gives the time of day in UTC, so the text doesn't depend on the machine's time zone: 3723004
// becomes 01:02:03.004. A value that isn't an integer counts as 0 and gives 00:00:00.000.
std::string DemoLines::clock(const Value& epochMilliseconds)
{
    int64_t milliseconds = epochMilliseconds.int64().value_or(0);
    std::time_t seconds = std::time_t(milliseconds / 1000);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", parts.tm_hour, parts.tm_min, parts.tm_sec, int(milliseconds % 1000));
    return text;
}

std::string DemoLines::event(const Value& event)
{
    const std::string id = textOf(event["id"]);
    const Value& payload = event["payload"];
    // The tag and its colon appear only when there is a tag, so an untagged message follows the
    // level directly.
    if (id == "logs.log")
        return "[" + textOf(payload["level"]) + "] " + (payload["tag"].isNil() ? "" : textOf(payload["tag"]) + ": ") +
               oneLine(textOf(payload["message"]), 100);
    if (id == "sqlite.query-log")
        return oneLine(textOf(payload["query"]["sql"]), 100) + " (" + textOf(payload["database"]) + ")";
    if (id == "http.http-request")
        return httpRequestLine(payload["request"]);
    if (id == "http.http-response")
        return httpResponseLine(payload["response"]);
    if (id == "performance.performance")
        return performanceLine(payload);
    return compact(payload, 120);
}

// Returns one string per display line. A listing with no entries gives no lines at all, whereas a
// table still has its column line and an object query its count.
std::vector<std::string> DemoLines::answer(const std::string& requestName, const Value& data)
{
    if (requestName == "sqlite.get-databases") {
        std::vector<std::string> lines;
        for (size_t i = 0; i < data["databases"].count(); ++i)
            lines.push_back(compact(data["databases"].at(i), 160));
        return lines;
    }
    if (requestName == "sqlite.exec-query")
        return tableOf(data["columns"], data["rows"]);
    if (requestName == "file-system.list-items")
        return itemsOf(data["items"]);
    // The check on the content matters because the next line dereferences it; an answer without
    // bytes falls through to the compact form at the end.
    if (requestName == "file-system.download-item" && data["content"].data())
        return {std::to_string(data["content"].data()->size()) + " bytes: \"" + printable(*data["content"].data(), 100) + "\""};
    if (requestName == "http.get-body" && data["bytes"].data())
        return {std::to_string(data["bytes"].data()->size()) + " bytes, starting \"" + printable(*data["bytes"].data(), 60) + "\""};
    if (requestName == "environment.get-env-info")
        return {std::to_string(data["env_variables"].count()) + " environment variables, " + std::to_string(data["cli_arguments"].count()) +
                    " arguments " + compact(data["cli_arguments"], 100),
                "device " + compact(data["device_info"], 150), "app " + compact(data["app_info"], 150)};
    if (requestName == "ios-core-data.execute-request") {
        std::vector<std::string> lines{textOf(data["count"]) + " objects in all"};
        for (size_t i = 0; i < data["info"].count(); ++i)
            lines.push_back(compact(data["info"].at(i), 160));
        return lines;
    }
    if (requestName == "commands.get-available-commands") {
        std::vector<std::string> lines;
        for (size_t i = 0; i < data["commands"].count(); ++i) {
            const Value& command = data["commands"].at(i);
            lines.push_back(textOf(command["category"]) + " / " + textOf(command["name"]) + " " + compact(command["arguments"], 100));
        }
        return lines;
    }
    return {compact(data, 200)};
}

// Each byte gives exactly one character, so the result stays on one line: the bytes of "Hi", a
// newline and a zero become "Hi" followed by a space and a dot. A character of two bytes in UTF-8
// shows as two dots. Text that stops at the limit gets no mark, but the callers here print the
// full size in front.
std::string DemoLines::printable(const zentari::platform::Bytes& bytes, size_t limit)
{
    std::string text;
    for (size_t i = 0; i < bytes.size() && text.size() < limit; ++i) {
        char c = char(bytes[i]);
        text += (c >= 32 && c < 127) ? c : (c == '\n' ? ' ' : '.');
    }
    return text;
}

}  // namespace zt::test
