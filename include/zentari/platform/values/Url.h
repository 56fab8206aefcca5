#pragma once

#include <optional>
#include <string>

namespace zentari::platform {

// An absolute URL kept as its text, with the parts the SDK reads. File URLs are "file://" + path.
class Url {
public:
    Url() = default;
    // Nil for text that has no scheme ("scheme:..."), like the platform's URL parser.
    static std::optional<Url> parse(const std::string& text);
    static Url fileUrl(const std::string& path);

    const std::string& absoluteString() const { return text_; }
    std::string scheme() const;
    std::string host() const;
    std::optional<int> port() const;
    // Percent-decoded path; for a file URL the file's path.
    std::string path() const;
    std::string query() const;
    bool isFileUrl() const;
    std::string lastPathComponent() const;
    Url appendingPathComponent(const std::string& component) const;

    bool operator==(const Url& other) const { return text_ == other.text_; }

private:
    explicit Url(std::string text) : text_(std::move(text)) {}
    struct Parts {
        std::string scheme, authority, path, query;
    };
    Parts split() const;

    std::string text_;
};

}  // namespace zentari::platform
