#include "Core/Utilities/ZTHashes.h"

#include "platform/system/Digest.h"

std::string md5(std::string_view text)
{
    return zentari::platform::Digest::md5(text);
}

std::string sha1(std::string_view text)
{
    return zentari::platform::Digest::sha1(text);
}

std::optional<std::string> fileMD5(const zentari::platform::Url& fileUrl)
{
    return zentari::platform::Digest::fileMD5(fileUrl.path());
}
