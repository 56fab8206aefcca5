#include "Monitors/HTTP/Model/ZTHTTPTLSInfo.h"

#include <algorithm>
#include <iterator>

namespace {

struct NamedNumber {
    uint16_t number;
    const char* name;
};

constexpr const char* kUnknownName = "Unknown";

constexpr NamedNumber kVersionNames[] = {
    {0x0301, "TLSv10"}, {0x0302, "TLSv11"}, {0x0303, "TLSv12"},
    {0x0304, "TLSv13"}, {0xFEFF, "DTLSv10"}, {0xFEFD, "DTLSv12"},
};

// IANA names without their "TLS_" prefix.
constexpr NamedNumber kCipherSuiteNames[] = {
    {0x000A, "RSA_WITH_3DES_EDE_CBC_SHA"},
    {0x002F, "RSA_WITH_AES_128_CBC_SHA"},
    {0x0035, "RSA_WITH_AES_256_CBC_SHA"},
    {0x003C, "RSA_WITH_AES_128_CBC_SHA256"},
    {0x003D, "RSA_WITH_AES_256_CBC_SHA256"},
    {0x009C, "RSA_WITH_AES_128_GCM_SHA256"},
    {0x009D, "RSA_WITH_AES_256_GCM_SHA384"},
    {0x1301, "AES_128_GCM_SHA256"},
    {0x1302, "AES_256_GCM_SHA384"},
    {0x1303, "CHACHA20_POLY1305_SHA256"},
    {0xC008, "ECDHE_ECDSA_WITH_3DES_EDE_CBC_SHA"},
    {0xC009, "ECDHE_ECDSA_WITH_AES_128_CBC_SHA"},
    {0xC00A, "ECDHE_ECDSA_WITH_AES_256_CBC_SHA"},
    {0xC012, "ECDHE_RSA_WITH_3DES_EDE_CBC_SHA"},
    {0xC013, "ECDHE_RSA_WITH_AES_128_CBC_SHA"},
    {0xC014, "ECDHE_RSA_WITH_AES_256_CBC_SHA"},
    {0xC023, "ECDHE_ECDSA_WITH_AES_128_CBC_SHA256"},
    {0xC024, "ECDHE_ECDSA_WITH_AES_256_CBC_SHA384"},
    {0xC027, "ECDHE_RSA_WITH_AES_128_CBC_SHA256"},
    {0xC028, "ECDHE_RSA_WITH_AES_256_CBC_SHA384"},
    {0xC02B, "ECDHE_ECDSA_WITH_AES_128_GCM_SHA256"},
    {0xC02C, "ECDHE_ECDSA_WITH_AES_256_GCM_SHA384"},
    {0xC02F, "ECDHE_RSA_WITH_AES_128_GCM_SHA256"},
    {0xC030, "ECDHE_RSA_WITH_AES_256_GCM_SHA384"},
    {0xCCA8, "ECDHE_RSA_WITH_CHACHA20_POLY1305_SHA256"},
    {0xCCA9, "ECDHE_ECDSA_WITH_CHACHA20_POLY1305_SHA256"},
};

template <size_t N>
std::string nameOf(uint64_t number, const NamedNumber (&table)[N])
{
    auto low = uint16_t(number & 0xFFFF);
    auto found = std::find_if(std::begin(table), std::end(table), [low](const NamedNumber& entry) { return entry.number == low; });
    return found != std::end(table) ? found->name : kUnknownName;
}

}  // namespace

ZTHTTPTLSInfo::ZTHTTPTLSInfo(uint64_t tlsVersion, uint64_t tlsSuite)
    : tlsVersion_(nameOf(tlsVersion, kVersionNames)), tlsCypherSuite_(nameOf(tlsSuite, kCipherSuiteNames))
{
}

ZTEKObjectMapping ZTHTTPTLSInfo::objectMapping()
{
    return ZTEKObjectMapping::mappingForClass<Self>([](auto& mapping) {
        mapping.map("tlsVersion", &Self::tlsVersion_);
        mapping.map("tlsCypherSuite", &Self::tlsCypherSuite_);
    });
}
