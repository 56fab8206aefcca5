#include "Monitors/HTTP/Curl/ZTCurlCapturedBody.h"

void ZTCurlCapturedBody::append(const char* data, size_t length) noexcept
{
    count_ += length;
    if (capped_)
        return;
    if (count_ > kMaximumBytes) {
        capped_ = true;
        zentari::platform::Bytes().swap(bytes_);
        return;
    }
    try {
        auto first = reinterpret_cast<const uint8_t*>(data);
        bytes_.insert(bytes_.end(), first, first + length);
    } catch (...) {
        capped_ = true;
        zentari::platform::Bytes().swap(bytes_);
    }
}

zentari::platform::Bytes ZTCurlCapturedBody::take() noexcept
{
    zentari::platform::Bytes taken;
    if (!capped_)
        taken.swap(bytes_);
    clear();
    return taken;
}

void ZTCurlCapturedBody::clear() noexcept
{
    zentari::platform::Bytes().swap(bytes_);
    count_ = 0;
    capped_ = false;
}
