#include "platform/http/URLHopLoader.h"

#include "platform/http/HttpEngine.h"
#include "platform/http/HttpTransfer.h"

namespace zentari::platform {

namespace {

HttpClientOptions forHostTransfers(HttpClientOptions options)
{
    options.decodesContent = true;
    options.reportsUntrustedCertificate = true;
    return options;
}

}  // namespace

URLHopLoader::URLHopLoader(HttpClientOptions options)
    : engine_(std::make_shared<HttpEngine>(forHostTransfers(std::move(options))))
{
}

URLHopLoader::~URLHopLoader() = default;

std::shared_ptr<URLHop> URLHopLoader::start(HttpRequest request, std::shared_ptr<DispatchQueue> queue,
                                           URLHop::Callbacks callbacks, URLHop::Options options)
{
    auto refusal = HttpTransfer::validate(request);
    auto hop = std::make_shared<URLHop>(std::move(request), std::move(queue), std::move(callbacks), options);
    if (refusal)
        hop->fail(std::move(*refusal));
    else
        hop->start(engine_);
    return hop;
}

}  // namespace zentari::platform
