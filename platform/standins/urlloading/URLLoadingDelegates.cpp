#include "platform/standins/urlloading/URLLoadingDelegates.h"

#include "platform/standins/runtime/ProtocolBuilder.h"
#include "platform/standins/runtime/Runtime.h"

namespace zentari::platform {

namespace {

template <class Method>
runtime::ProtocolBuilder& optional(runtime::ProtocolBuilder& builder)
{
    return builder.optionalInstanceMethod<typename Method::Signature>(Method::kSelector);
}

// A protocol registered elsewhere first under the same name is the one used.
const runtime::Protocol* registered(runtime::ProtocolBuilder& builder, const char* name)
{
    builder.registerProtocol();
    return runtime::lookUpProtocol(name);
}

}  // namespace

const runtime::Protocol* URLLoadingDelegates::connectionDelegate()
{
    static const runtime::Protocol* const protocol = [] {
        runtime::ProtocolBuilder builder(kConnectionDelegate);
        optional<ConnectionDidFailWithError>(builder);
        return registered(builder, kConnectionDelegate);
    }();
    return protocol;
}

const runtime::Protocol* URLLoadingDelegates::connectionDataDelegate()
{
    static const runtime::Protocol* const protocol = [] {
        runtime::ProtocolBuilder builder(kConnectionDataDelegate);
        optional<ConnectionWillSendRequest>(builder);
        optional<ConnectionDidReceiveResponse>(builder);
        optional<ConnectionDidReceiveData>(builder);
        optional<ConnectionDidFinishLoading>(builder);
        return registered(builder, kConnectionDataDelegate);
    }();
    return protocol;
}

const runtime::Protocol* URLLoadingDelegates::sessionTaskDelegate()
{
    static const runtime::Protocol* const protocol = [] {
        runtime::ProtocolBuilder builder(kSessionTaskDelegate);
        optional<TaskDidCompleteWithError>(builder);
        optional<TaskWillPerformHTTPRedirection>(builder);
        optional<TaskDidFinishCollectingMetrics>(builder);
        return registered(builder, kSessionTaskDelegate);
    }();
    return protocol;
}

const runtime::Protocol* URLLoadingDelegates::sessionDataDelegate()
{
    static const runtime::Protocol* const protocol = [] {
        runtime::ProtocolBuilder builder(kSessionDataDelegate);
        optional<DataTaskDidReceiveResponse>(builder);
        optional<DataTaskDidBecomeDownloadTask>(builder);
        optional<DataTaskDidReceiveData>(builder);
        return registered(builder, kSessionDataDelegate);
    }();
    return protocol;
}

const runtime::Protocol* URLLoadingDelegates::sessionDownloadDelegate()
{
    static const runtime::Protocol* const protocol = [] {
        runtime::ProtocolBuilder builder(kSessionDownloadDelegate);
        builder.requiredInstanceMethod<DidFinishDownloadingToURL::Signature>(DidFinishDownloadingToURL::kSelector);
        optional<DidWriteData>(builder);
        return registered(builder, kSessionDownloadDelegate);
    }();
    return protocol;
}

}  // namespace zentari::platform
