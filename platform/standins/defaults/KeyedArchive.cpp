#include "platform/standins/defaults/KeyedArchive.h"

#include <cstring>

namespace zentari::platform {

namespace {

constexpr char kMagic[] = {'Z', 'T', 'K', 'A'};
constexpr uint8_t kVersion = 1;
constexpr char kUrlRoot = 'U';
constexpr char kStringRoot = 'S';
constexpr size_t kHeaderLength = sizeof kMagic + 1 + 1 + 4;

uint32_t readBigEndian32(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | uint32_t(bytes[3]);
}

std::optional<Value> corrupt(Error* error)
{
    assignError(error, Error(KeyedArchive::kErrorDomain, KeyedArchive::kCorruptArchiveCode,
                             "The data couldn't be read because it isn't in the correct format."));
    return std::nullopt;
}

}  // namespace

Bytes KeyedArchive::archivedData(const Url& root)
{
    return archive(kUrlRoot, root.absoluteString());
}

Bytes KeyedArchive::archivedData(const std::string& root)
{
    return archive(kStringRoot, root);
}

Bytes KeyedArchive::archive(char kind, const std::string& text)
{
    Bytes out(std::begin(kMagic), std::end(kMagic));
    out.push_back(kVersion);
    out.push_back(static_cast<uint8_t>(kind));
    const auto length = static_cast<uint32_t>(text.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(length >> shift));
    out.insert(out.end(), text.begin(), text.end());
    return out;
}

std::optional<Value> KeyedArchive::unarchivedRoot(const Bytes& data, Error* error)
{
    if (data.size() < kHeaderLength || std::memcmp(data.data(), kMagic, sizeof kMagic) != 0 || data[sizeof kMagic] != kVersion)
        return corrupt(error);
    const char kind = static_cast<char>(data[sizeof kMagic + 1]);
    const uint64_t declaredLength = readBigEndian32(data.data() + sizeof kMagic + 2);
    if (declaredLength != data.size() - kHeaderLength)
        return corrupt(error);
    std::string text(data.begin() + kHeaderLength, data.end());
    if (kind == kStringRoot)
        return Value(std::move(text));
    if (kind == kUrlRoot) {
        if (auto url = Url::parse(text))
            return Value(*url);
    }
    return corrupt(error);
}

}  // namespace zentari::platform
