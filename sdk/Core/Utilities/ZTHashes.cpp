#include "Core/Utilities/ZTHashes.h"

#include "platform/system/Digest.h"

std::string md5(std::string_view text)
{
    return platform::Digest::md5(text);
}

std::string sha1(std::string_view text)
{
    return platform::Digest::sha1(text);
}

std::optional<std::string> fileMD5(const platform::Url& fileUrl)
{
    return platform::Digest::fileMD5(fileUrl.path());
}
