#include "platform/system/CallStackSymbols.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/system/ImageSymbolLookup.h"

namespace zentari::platform {

namespace {

constexpr std::string_view kOperator = "operator";

bool isIdentifierCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Whether the keyword "operator" starts a name component at index.
bool startsOperator(std::string_view text, size_t index)
{
    if (text.substr(index, kOperator.size()) != kOperator)
        return false;
    bool startsComponent = index == 0 || text[index - 1] == ':' || text[index - 1] == ' ';
    size_t after = index + kOperator.size();
    return startsComponent && (after == text.size() || !isIdentifierCharacter(text[after]));
}

// The end of an operator's name that starts at index: "operator()" or everything up to its call
// arguments ("operator<<", "operator new[]", "operator bool"). Its spaces become underscores, so
// the name stays one column.
size_t appendOperator(std::string_view text, size_t index, std::string& out)
{
    size_t end = index + kOperator.size();
    if (text.substr(end, 2) == "()")
        end += 2;
    while (end < text.size() && text[end] != '(')
        ++end;
    for (char c : text.substr(index, end - index))
        out += c == ' ' ? '_' : c;
    return end;
}

std::string replacingAll(std::string text, std::string_view from, std::string_view to)
{
    for (size_t found = text.find(from); found != std::string::npos; found = text.find(from, found + to.size()))
        text.replace(found, from.size(), to);
    return text;
}

// "void ns::Box<int>::put(int) const" -> "ns::Box::put": template and call arguments, ABI tags, a
// return type before the name and the qualifiers after the call arguments are dropped.
std::string qualifiedName(std::string_view demangled)
{
    std::string text = replacingAll(std::string(demangled), "(anonymous namespace)", "{anonymous}");
    std::string out;
    int depth = 0;
    int braces = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (depth == 0 && braces == 0 && startsOperator(text, i)) {
            i = appendOperator(text, i, out) - 1;
            continue;
        }
        if (c == '<' || c == '(') {
            ++depth;
            continue;
        }
        if (c == '>' || c == ')') {
            if (depth > 0)
                --depth;
            // The call arguments of the function itself end here unless a local name follows.
            if (c == ')' && depth == 0 && braces == 0 && text.compare(i + 1, 2, "::") != 0)
                break;
            continue;
        }
        if (depth > 0)
            continue;
        if (c == '[' && text.compare(i, 5, "[abi:") == 0) {
            size_t close = text.find(']', i);
            if (close == std::string::npos)
                break;
            i = close;
            continue;
        }
        if (c == '{')
            ++braces;
        else if (c == '}' && braces > 0)
            --braces;
        if (c == ' ' && braces == 0) {
            out.clear();
            continue;
        }
        out += c == ' ' ? '_' : c;
    }
    return out;
}

std::string reducedName(std::string_view demangled)
{
    std::string name = qualifiedName(demangled);
    size_t separator = name.rfind("::");
    if (separator == std::string::npos || separator == 0 || separator + 2 == name.size())
        return name;
    return "-[" + name.substr(0, separator) + " " + name.substr(separator + 2) + "]";
}

std::string demangled(const std::string& linkerName)
{
    if (linkerName.rfind("_Z", 0) != 0)
        return "";
    int status = 0;
    char* text = abi::__cxa_demangle(linkerName.c_str(), nullptr, nullptr, &status);
    std::string result = status == 0 && text ? text : "";
    std::free(text);
    return result;
}

std::string replacingAny(std::string text, std::string_view characters, char replacement)
{
    std::replace_if(text.begin(), text.end(), [&](char c) { return characters.find(c) != std::string_view::npos; },
                    replacement);
    return text;
}

// Readers split the first columns at runs of whitespace, so the image column holds none.
std::string imageName(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return replacingAny(slash ? slash + 1 : path, " \t\n\r\v\f", '_');
}

// Readers split the symbol column at every one of " -[]+,": an image name standing in for a
// missing symbol ("demo-host", "libstdc++.so.6") must stay one part, or it reads as a class and
// a method.
std::string imageAsSymbol(const std::string& image)
{
    return replacingAny(image, " -[]+,", '_');
}

std::string formatted(size_t frameNumber, const std::string& image, uintptr_t address, const std::string& symbol,
                      uintptr_t offset)
{
    // "%-3zu " rather than "%-4zu": a frame number of four digits still leaves a column gap.
    const char* format = "%-3zu %-35s 0x%016" PRIxPTR " %s + %" PRIuPTR;
    int length = std::snprintf(nullptr, 0, format, frameNumber, image.c_str(), address, symbol.c_str(), offset);
    if (length <= 0)
        return "";
    std::string text(size_t(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, frameNumber, image.c_str(), address, symbol.c_str(), offset);
    text.resize(size_t(length));
    return text;
}

// Room for the frames above the caller's: the public function's, this one's, and those of a
// sanitizer that intercepts backtrace.
constexpr size_t kOwnFramesAllowance = 8;

// The stack from the frame that returns to returnAddress on. Counting frames would be off when a
// sanitizer puts its own frames in between; when the address is missing, the first frame goes.
std::vector<uintptr_t> framesReturningTo(void* returnAddress)
{
    std::vector<void*> buffer(CallStackSymbols::kMaximumFrames + kOwnFramesAllowance);
    size_t count = size_t(std::max(::backtrace(buffer.data(), int(buffer.size())), 0));
    size_t first = 1;
    for (size_t i = 0; i < count && i < kOwnFramesAllowance; ++i) {
        if (buffer[i] == returnAddress) {
            first = i;
            break;
        }
    }
    std::vector<uintptr_t> addresses;
    for (size_t i = first; i < count && addresses.size() < CallStackSymbols::kMaximumFrames; ++i)
        addresses.push_back(reinterpret_cast<uintptr_t>(buffer[i]));
    return addresses;
}

}  // namespace

__attribute__((noinline)) std::vector<uintptr_t> CallStackSymbols::returnAddresses()
{
    try {
        return framesReturningTo(__builtin_extract_return_addr(__builtin_return_address(0)));
    } catch (...) {
        return {};
    }
}

std::vector<std::string> CallStackSymbols::lines(const std::vector<uintptr_t>& addresses)
{
    try {
        std::vector<std::string> result;
        result.reserve(addresses.size());
        for (size_t i = 0; i < addresses.size(); ++i)
            result.push_back(line(i, addresses[i]));
        return result;
    } catch (...) {
        return {};
    }
}

__attribute__((noinline)) std::vector<std::string> CallStackSymbols::current()
{
    try {
        return lines(framesReturningTo(__builtin_extract_return_addr(__builtin_return_address(0))));
    } catch (...) {
        return {};
    }
}

std::string CallStackSymbols::line(size_t frameNumber, uintptr_t address)
{
    try {
        Dl_info info{};
        if (::dladdr(reinterpret_cast<void*>(address), &info) == 0 || !info.dli_fname)
            return formatted(frameNumber, "???", address, "0x0", address);
        std::string image = imageName(info.dli_fname);
        if (info.dli_sname) {
            uintptr_t start = reinterpret_cast<uintptr_t>(info.dli_saddr);
            return formatted(frameNumber, image, address, symbolName(info.dli_sname), address >= start ? address - start : 0);
        }
        // Not exported (a host linked without -rdynamic, a hidden or static function): the image's
        // own symbol table may still name it.
        if (auto symbol = ImageSymbolLookup::symbolAt(address))
            return formatted(frameNumber, image, address, symbolName(symbol->linkerName), address - symbol->start);
        uintptr_t base = reinterpret_cast<uintptr_t>(info.dli_fbase);
        return formatted(frameNumber, image, address, imageAsSymbol(image), address >= base ? address - base : 0);
    } catch (...) {
        return "";
    }
}

std::string CallStackSymbols::symbolName(const std::string& linkerName)
{
    std::string text = demangled(linkerName);
    if (text.empty())
        return linkerName;
    std::string reduced = reducedName(text);
    return reduced.empty() ? linkerName : reduced;
}

}  // namespace zentari::platform
