/*
 * Feeds header lines to the head parser and checks which line completes the head and what response
 * comes out, then checks how a response derives its media type, charset and redirect target from
 * its fields. The first test goes through a helper that puts the line endings back; the second
 * fills responses by hand and needs no parser. Both walk tables and trace the row, so a failure
 * names its case.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/http/HttpResponseHeadParser.h"

using zentari::platform::HttpResponse;
using zentari::platform::HttpResponseHeadParser;
using zentari::platform::HttpVersion;

namespace {

// Feeds the lines as libcurl hands them over; the index of the line that completed the head, or -1.
int feed(HttpResponseHeadParser& parser, const std::vector<std::string>& lines)
{
    // The loop goes on after completion, so a trailer behind the head still reaches the parser. If
    // that line completed a head again, its later index would replace the right one and the
    // comparison would fail.
    int completedAt = -1;
    for (size_t i = 0; i < lines.size(); ++i)
        if (parser.take(lines[i] + "\r\n"))
            completedAt = int(i);
    return completedAt;
}

}  // namespace

TEST(HttpResponseHeadParser, AssemblesTheFinalHeadFromCurlsLines)
{
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        // Zero-based index into the lines, or -1. In the interim case the blank line at index 2
        // ends just the 100 answer, so the head completes at index 5.
        int completedAt;
        // 0 where the status line holds no acceptable code: 2000 and 050 both give 0, though the
        // head still completes.
        long status;
        HttpVersion version;
        std::vector<std::pair<std::string, std::string>> fields;
        // -1 means no usable length: absent, negative, or sent twice even with equal values. A
        // sent length of 0 stays 0.
        int64_t expectedLength;
    } cases[] = {
        {"plain", {"HTTP/1.1 200 OK", "Content-Length: 12", "X-A: 1", ""}, 3, 200, HttpVersion::Http11,
         {{"Content-Length", "12"}, {"X-A", "1"}}, 12},
        {"interim answers dropped", {"HTTP/1.1 100 Continue", "X-Interim: yes", "", "HTTP/1.1 201 Created", "X-Final: yes", ""}, 5,
         201, HttpVersion::Http11, {{"X-Final", "yes"}}, -1},
        {"folded value joined", {"HTTP/1.0 404 Not Found", "X-Long: first", "\tsecond", ""}, 3, 404, HttpVersion::Http10,
         {{"X-Long", "first second"}}, -1},
        {"trailers ignored", {"HTTP/2 200", "content-length: 0", "", "X-Trailer: late"}, 2, 200, HttpVersion::Http2,
         {{"content-length", "0"}}, 0},
        {"lengths that are not one number", {"HTTP/1.1 200 OK", "Content-Length: 5", "Content-Length: 5", ""}, 3, 200,
         HttpVersion::Http11, {{"Content-Length", "5"}, {"Content-Length", "5"}}, -1},
        {"negative length", {"HTTP/1.1 200 OK", "Content-Length: -3", ""}, 2, 200, HttpVersion::Http11, {{"Content-Length", "-3"}}, -1},
        {"no blank line yet", {"HTTP/1.1 200 OK", "X-A: 1"}, -1, 200, HttpVersion::Http11, {{"X-A", "1"}}, -1},
        {"status of four digits", {"HTTP/1.1 2000 Odd", "X-A: 1", ""}, 2, 0, HttpVersion::Http11, {{"X-A", "1"}}, -1},
        {"status below 100", {"HTTP/1.1 050 Odd", ""}, 1, 0, HttpVersion::Http11, {}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HttpResponseHeadParser parser("http://example.org/a/b");
        EXPECT_EQ(feed(parser, c.lines), c.completedAt);
        // A head without its blank line is incomplete, yet the status, version and fields taken so
        // far can already be read, so they are compared below in that case too.
        EXPECT_EQ(parser.isComplete(), c.completedAt >= 0);
        const HttpResponse& head = parser.response();
        EXPECT_EQ(head.url, "http://example.org/a/b");
        EXPECT_EQ(head.statusCode, c.status);
        EXPECT_EQ(head.version, c.version);
        EXPECT_EQ(head.headers.fields(), c.fields);
        if (c.completedAt >= 0) {
            EXPECT_EQ(head.expectedContentLength, c.expectedLength);
        }
    }
}

TEST(HttpResponseHeadParser, ReadsTypeAndCharsetAndResolvesLocationsAgainstTheAnswersUrl)
{
    // The type keeps its letter case but loses the blanks around it, while the charset parameter
    // is found in any case and behind other parameters. An empty type or charset gives nullopt,
    // not an empty string.
    struct Case {
        std::string contentType;
        std::optional<std::string> mimeType;
        std::optional<std::string> charset;
    } types[] = {
        {"Image/PNG", "Image/PNG", std::nullopt},
        {" text/html ; charset=\"UTF-8\"", "text/html", "UTF-8"},
        {"text/plain; format=flowed; CHARSET=iso-8859-1", "text/plain", "iso-8859-1"},
        {"; charset=", std::nullopt, std::nullopt},
    };
    for (const auto& c : types) {
        SCOPED_TRACE(c.contentType);
        HttpResponse response;
        response.headers.add("Content-Type", c.contentType);
        EXPECT_EQ(response.mimeType(), c.mimeType);
        EXPECT_EQ(response.textEncodingName(), c.charset);
    }

    // Relative paths replace the last segment of /a/b, so sibling becomes /a/sibling and ../up
    // climbs to /up. A query alone keeps the whole path, and an empty field gives no target.
    struct Location {
        std::string location;
        std::optional<std::string> resolved;
    } locations[] = {
        {"/root?q=1", "https://example.org/root?q=1"},
        {"../up", "https://example.org/up"},
        {"sibling", "https://example.org/a/sibling"},
        {"//other.example/p", "https://other.example/p"},
        {"http://absolute.example:8080/x", "http://absolute.example:8080/x"},
        {"?only-query", "https://example.org/a/b?only-query"},
        {"", std::nullopt},
    };
    for (const auto& c : locations) {
        SCOPED_TRACE(c.location);
        HttpResponse response;
        response.url = "https://example.org/a/b";
        response.headers.add("Location", c.location);
        EXPECT_EQ(response.resolvedLocation(), c.resolved);
    }
}
