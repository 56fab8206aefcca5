/*
 * Builds ids from a timestamp that is unique in the process and a random part that stays fixed for
 * its lifetime. Calls from several threads need no lock: the random part is made once by a static
 * initializer, and the timestamp is claimed atomically.
 */
#include "Monitors/HTTP/ZTHTTPRequestID.h"

#include <time.h>

#include <atomic>
#include <cstdint>
#include <random>

namespace {

// 100-nanosecond intervals between 1582-10-15 (the UUID epoch) and 1970-01-01.
constexpr uint64_t kUuidEpochOffset = 0x01B21DD213814000ull;

struct ProcessPart {
    uint16_t clockSequence = 0;
    uint64_t node = 0;
};

const ProcessPart& processPart()
{
    static const ProcessPart part = [] {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device()};
        std::mt19937_64 generator(seed);
        ProcessPart made;
        made.clockSequence = uint16_t(generator() & 0x3FFF);
        made.node = (generator() & 0xFFFFFFFFFFFFull) | 0x010000000000ull;
        return made;
    }();
    return part;
}

uint64_t uniqueTimestamp()
{
    static std::atomic<uint64_t> last{0};
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // Seconds and nanoseconds become 100-nanosecond ticks, cut to the 60 bits a UUID has for time.
    uint64_t candidate = (uint64_t(now.tv_sec) * 10000000 + uint64_t(now.tv_nsec) / 100 + kUuidEpochOffset) & 0x0FFFFFFFFFFFFFFFull;
    uint64_t previous = last.load(std::memory_order_relaxed);
    while (true) {
        // With 1000 used last, a clock that reads 1000 again or has stepped back to 900 gives
        // 1001. If another thread claims first, the exchange reloads previous and the loop tries
        // again.
        uint64_t next = candidate > previous ? candidate : previous + 1;
        if (last.compare_exchange_weak(previous, next, std::memory_order_relaxed))
            return next;
    }
}

// Writes the highest digit first and keeps leading zeros: 0x2A with 4 digits gives "002A".
void appendHex(std::string& text, uint64_t value, int digits)
{
    static const char kDigits[] = "0123456789ABCDEF";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        text.push_back(kDigits[(value >> shift) & 0xF]);
}

}  // namespace

std::string ZTHTTPRequestID::next()
{
    const ProcessPart& part = processPart();
    uint64_t timestamp = uniqueTimestamp();
    std::string text;
    text.reserve(36);
    // The low bits of the time come first: 0x01EE123456789ABC gives "56789ABC-1234-11EE", where
    // the first digit of the last group is the version.
    appendHex(text, timestamp & 0xFFFFFFFF, 8);
    text.push_back('-');
    appendHex(text, (timestamp >> 32) & 0xFFFF, 4);
    text.push_back('-');
    appendHex(text, 0x1000 | ((timestamp >> 48) & 0x0FFF), 4);
    text.push_back('-');
    // Sets the variant bits above the 14-bit sequence: 0x2ABC becomes "AABC".
    appendHex(text, 0x8000 | part.clockSequence, 4);
    text.push_back('-');
    appendHex(text, part.node, 12);
    return text;
}
