#include "Core/Utilities/ZTStackFrame.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view kSeparators = " -[]+,";
constexpr size_t kLeadingColumns = 3;

void appendParts(std::string_view text, std::vector<std::string>& parts)
{
    size_t start = text.find_first_not_of(kSeparators);
    while (start != std::string_view::npos) {
        size_t end = text.find_first_of(kSeparators, start);
        parts.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        start = end == std::string_view::npos ? end : text.find_first_not_of(kSeparators, end);
    }
}

// The frame number, the image and the address are columns that only spaces separate, since image
// names hold "-" and "+" ("libzentari-platform.so", "libstdc++.so.6", "demo-host"); a column of
// separators alone gives no part. The symbol after them is split at every one of " -[]+,", so a
// method symbol gives its class and its method as parts of their own.
std::vector<std::string> nonEmptyParts(const std::string& line)
{
    std::vector<std::string> parts;
    std::string_view rest = line;
    while (parts.size() < kLeadingColumns) {
        size_t start = rest.find_first_not_of(' ');
        if (start == std::string_view::npos)
            return parts;
        size_t end = std::min(rest.find(' ', start), rest.size());
        std::string_view column = rest.substr(start, end - start);
        if (column.find_first_not_of(kSeparators) != std::string_view::npos)
            parts.emplace_back(column);
        rest.remove_prefix(end);
    }
    appendParts(rest, parts);
    return parts;
}

std::string trimmingSpaces(const std::string& text)
{
    size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

ZTStackFrame::ZTStackFrame(const std::string& line) : originalFrame_(line)
{
    std::vector<std::string> parts = nonEmptyParts(line);
    size_t count = parts.size();
    if (count >= 1) {
        stack_ = parts[0];
        entryOffset_ = parts.back();
    }
    if (count >= 2)
        framework_ = parts[1];
    if (count >= 3)
        address_ = parts[2];
    if (count >= 5)
        callSignature_ = signatureIn(line);
    if (count >= 6) {
        klass_ = parts[3];
        method_ = parts[4];
    } else if (count >= 4) {
        function_ = parts[3];
    }
}

// The text after the first occurrence of the address up to the offset, taken as the line's last
// characters, without the " + " before the offset.
std::optional<std::string> ZTStackFrame::signatureIn(const std::string& line) const
{
    size_t start = line.find(*address_) + address_->size();
    size_t end = line.size() - entryOffset_->size();
    std::string signature = end > start ? line.substr(start, end - start) : "";
    if (signature.size() >= 2 && signature.compare(signature.size() - 2, 2, "+ ") == 0)
        signature.resize(signature.size() - 2);
    return trimmingSpaces(signature);
}

ZTEKObjectMapping ZTStackFrame::objectMapping()
{
    return ZTEKObjectMapping::mappingForClass<ZTStackFrame>([](auto& mapping) {
        mapping.map("framework", &Self::framework_);
        mapping.map("address", &Self::address_);
        mapping.map("method", &Self::method_);
        mapping.map("function", &Self::function_);
        mapping.map("class", &Self::klass_);
    });
}
