#include "Monitors/HTTP/Curl/ZTCurlCapture.h"

#include "Monitors/HTTP/Curl/ZTCurlHandleRegistry.h"
#include "Monitors/HTTP/Recorder/ZTHTTPRecorder.h"
#include "Monitors/HTTP/ZTHTTPCaptureSwitch.h"

namespace {

ZTCurlHandleRegistry& registry()
{
    return ZTCurlHandleRegistry::shared();
}

}  // namespace

std::shared_ptr<ZTNetworkRecorder> ZTCurlCapture::recorder()
{
    return ZTHTTPRecorder::defaultRecorder();
}

void ZTCurlCapture::handleMade(CURL* handle) noexcept
{
    try {
        registry().track(handle);
    } catch (...) {
        // Without an entry the handle is simply not captured.
    }
}

// A copy made while a transfer runs has the exchange's callbacks: it gets the host's values back.
void ZTCurlCapture::handleCopied(CURL* source, CURL* copy) noexcept
{
    try {
        auto state = registry().stateFor(source);
        if (!state)
            return;
        if (auto exchange = registry().exchangeOf(*state))
            exchange->restoreOn(copy);
        auto copied = std::make_shared<ZTCurlHandleRegistry::HandleState>();
        *copied->options = *state->options;
        registry().track(copy, std::move(copied));
    } catch (...) {
    }
}

// After a reset every option is libcurl's default again, which is known: from here the handle can
// be followed even when its earlier options went unseen.
void ZTCurlCapture::handleReset(CURL* handle) noexcept
{
    transferAbandoned(handle);
    if (ZTHTTPCaptureSwitch::isEnabled())
        handleMade(handle);
    else
        registry().forget(handle);
}

void ZTCurlCapture::handleCleanedUp(CURL* handle) noexcept
{
    transferAbandoned(handle);
    registry().forget(handle);
}

bool ZTCurlCapture::optionHeld(CURL* handle, CURLoption option, const ZTCurlOptionArgument& argument) noexcept
{
    auto state = registry().stateFor(handle);
    if (!state)
        return false;
    auto exchange = registry().exchangeOf(*state);
    if (!exchange || !exchange->replaces(option))
        return false;
    state->options->take(option, argument);
    return true;
}

void ZTCurlCapture::optionSet(CURL* handle, CURLoption option, const ZTCurlOptionArgument& argument) noexcept
{
    try {
        if (auto state = registry().stateFor(handle))
            state->options->take(option, argument);
    } catch (...) {
        // Only the URL's copy can fail; the handle is forgotten rather than followed wrongly.
        registry().forget(handle);
    }
}

std::shared_ptr<ZTCurlExchange> ZTCurlCapture::transferStarting(CURL* handle) noexcept
{
    try {
        auto state = registry().stateFor(handle);
        if (!state)
            return nullptr;
        // A transfer whose end the host never let us see.
        if (registry().exchangeOf(*state))
            transferAbandoned(handle);
        if (!state->options->isHTTP())
            return nullptr;
        auto exchange = std::make_shared<ZTCurlExchange>(handle, state->options, recorder());
        if (!exchange->install())
            return nullptr;
        // Counted before it is attached, so a switch-off in between never sees it idle and uncounted.
        ZTHTTPCaptureSwitch::exchangeBegan();
        if (!registry().attach(handle, state, exchange)) {
            exchange->restore();
            ZTHTTPCaptureSwitch::exchangeEnded();
            return nullptr;
        }
        return exchange;
    } catch (...) {
        return nullptr;
    }
}

void ZTCurlCapture::transferNotStarted(CURL* handle, const std::shared_ptr<ZTCurlExchange>& exchange) noexcept
{
    if (!exchange)
        return;
    end(handle, [](ZTCurlExchange&) {});
}

void ZTCurlCapture::transferEnded(CURL* handle, CURLcode result) noexcept
{
    end(handle, [result](ZTCurlExchange& exchange) { exchange.finish(result); });
}

void ZTCurlCapture::transferAbandoned(CURL* handle) noexcept
{
    end(handle, [](ZTCurlExchange& exchange) { exchange.abandon(); });
}

void ZTCurlCapture::end(CURL* handle, const std::function<void(ZTCurlExchange&)>& conclude) noexcept
{
    try {
        auto state = registry().stateFor(handle);
        auto exchange = state ? registry().exchangeOf(*state) : nullptr;
        if (!exchange)
            return;
        registry().setExchange(*state, nullptr);
        conclude(*exchange);
        exchange->restore();
        ZTHTTPCaptureSwitch::exchangeEnded();
        // Options set while capture is off go unseen, so an idle handle is not followed then.
        if (!ZTHTTPCaptureSwitch::isEnabled())
            registry().forget(handle);
    } catch (...) {
    }
}

void ZTCurlCapture::switched(bool enabled)
{
    if (!enabled)
        registry().forgetIdle();
}
