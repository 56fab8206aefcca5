#pragma once

#include <cstdint>
#include <string>

#include "Core/ObjectMapping/ZTModel.h"

// The TLS parameters of the transaction that produced a response, by name:
// {"tlsVersion": "TLSv13", "tlsCypherSuite": "AES_128_GCM_SHA256"}. Numbers without a name
// (0 on plain HTTP among them) are "Unknown".
class ZTHTTPTLSInfo final : public ZTModel<ZTHTTPTLSInfo, "ZTHTTPTLSInfo"> {
public:
    ZTHTTPTLSInfo() : ZTHTTPTLSInfo(0, 0) {}
    // Only the low 16 bits of each number count.
    ZTHTTPTLSInfo(uint64_t tlsVersion, uint64_t tlsSuite);

    static ZTEKObjectMapping objectMapping();

    const std::string& tlsVersion() const { return tlsVersion_; }
    const std::string& tlsCypherSuite() const { return tlsCypherSuite_; }

private:
    std::string tlsVersion_;
    std::string tlsCypherSuite_;
};
