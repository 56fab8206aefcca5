#pragma once

#include <set>
#include <string>

namespace zt::test {

// Every key of a request and of a response description, always written.
inline const std::set<std::string> kRequestKeys{"uid", "url", "method", "body", "size", "headers"};
inline const std::set<std::string> kResponseKeys{"requestUid",   "code",          "body",       "headers", "protocol",
                                                 "tookMs",       "size",          "localAddress", "remoteAddress",
                                                 "isCellular",   "error",         "timings",    "requestSizes",
                                                 "responseSizes", "tlsInfo"};

}  // namespace zt::test
