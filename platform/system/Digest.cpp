#include "platform/system/Digest.h"

#include <fcntl.h>
// MD5 is taken with the digest's own functions, which keep no state of the library: the EVP route
// looks the algorithm up in tables that the library's exit handler frees, while the body cache's
// queue may still be naming files as the host exits.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/evp.h>
#include <openssl/md5.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace zentari::platform {

namespace {

using DigestContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

std::string hex(const unsigned char* bytes, unsigned length)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(length * 2);
    for (unsigned i = 0; i < length; ++i) {
        out.push_back(digits[bytes[i] >> 4]);
        out.push_back(digits[bytes[i] & 15]);
    }
    return out;
}

std::string finish(EVP_MD_CTX* context)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    EVP_DigestFinal_ex(context, digest, &length);
    return hex(digest, length);
}

std::string finishMD5(MD5_CTX* context)
{
    unsigned char digest[MD5_DIGEST_LENGTH];
    MD5_Final(digest, context);
    return hex(digest, MD5_DIGEST_LENGTH);
}

std::string digestOf(const EVP_MD* type, std::string_view bytes)
{
    DigestContext context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    EVP_DigestInit_ex(context.get(), type, nullptr);
    EVP_DigestUpdate(context.get(), bytes.data(), bytes.size());
    return finish(context.get());
}

}  // namespace

std::string Digest::md5(std::string_view bytes)
{
    MD5_CTX context;
    MD5_Init(&context);
    MD5_Update(&context, bytes.data(), bytes.size());
    return finishMD5(&context);
}

std::string Digest::sha1(std::string_view bytes)
{
    return digestOf(EVP_sha1(), bytes);
}

std::optional<std::string> Digest::fileMD5(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    MD5_CTX context;
    MD5_Init(&context);
    char chunk[1024];
    for (;;) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        MD5_Update(&context, chunk, static_cast<size_t>(n));
    }
    ::close(fd);
    return finishMD5(&context);
}

}  // namespace zentari::platform
